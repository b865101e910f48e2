// Reading and applying date masks; the grammar is in the header.
#include "host/payroll/date_mask.h"

#include <cmath>

#include "host/sysutils/date_time.h"
#include "host/sysutils/format_settings.h"
#include "host/sysutils/sysutils.h"

namespace nrw::payroll {

bool DateMask::HasOption(std::string_view name) {
  return CommonOptions::Has(name) || name == "FJT" || name == "FAM" || name == "SL" || name == "PL" || name == "CDT";
}

// Offers each directive to the shared options first and then to this mask's own. The picture is
// read after the loop, because its option may stand anywhere in the list.
DateMask DateMask::Parse(const MaskSyntax& mask, const MaskDirective& type, const ForeignOption& foreign) {
  DateMask date(mask.Text());
  if (type.form != DirectiveForm::Bare) mask.Refuse("TD não tem argumentos");

  CommonOptions common;
  OptionPair value("FJT", "FAM");
  for (const MaskDirective& d : mask.Directives()) {
    // The type directive is recognised by its address, so `type` must refer to the element inside
    // mask.Directives(), not to a copy of it.
    if (&d == &type || common.Read(mask, d)) continue;
    if (!HasOption(d.name)) mask.Refuse(foreign(d.name));
    if (d.name == "CDT") {
      if (d.form != DirectiveForm::Equals || d.argument.size() > 1)
        mask.Refuse("CDT pede um caractere de separação: CDT=x");
      if (date.hasDateSeparator_) mask.Refuse("CDT repetida");
      // A flag of its own is needed because an empty argument is a valid choice: '/' then prints
      // nothing, and 5 March 2020 under PL becomes "05032020".
      date.hasDateSeparator_ = true;
      date.dateSeparator_ = d.argument;
      continue;
    }
    mask.RequireBare(d);
    if (d.name == "SL") date.zeroDateBlank_ = true;
    else if (d.name == "PL") date.zeroPad_ = true;
    else value.Read(mask, d);
  }
  date.dropBlanks_ = common.DropBlanks();
  date.competence_ = value.Second();
  date.ReadPicture(mask, common.Picture("DD/MM/CCYY"));
  return date;
}

void DateMask::ReadPicture(const MaskSyntax& mask, const std::string& figure) {
  const auto fail = [&](const std::string& reason) { mask.Refuse("figura '" + figure + "': " + reason); };
  for (std::size_t i = 0; i < figure.size();) {
    const char c = MaskUpper(figure[i]);
    if (IsMaskLetter(c)) {
      // A run of one letter is judged as a whole: "CCYY" gives a Century and a YearOfCentury
      // element, "YYYY" a single Year, and "DDD" is refused rather than split.
      std::size_t run = 1;
      while (i + run < figure.size() && MaskUpper(figure[i + run]) == c) ++run;
      Slot slot = Slot::Literal;
      if (c == 'D' && run == 2) slot = Slot::Day;
      else if (c == 'M' && run == 2) slot = Slot::Month;
      else if (c == 'C' && run == 2) slot = Slot::Century;
      else if (c == 'Y' && run == 2) slot = Slot::YearOfCentury;
      else if (c == 'Y' && run == 4) slot = Slot::Year;
      else fail("'" + figure.substr(i, run) + "' não é DD, MM, CC, YY nem CCYY");
      picture_.push_back({slot});
      i += run;
      continue;
    }
    if (c == '/') picture_.push_back({Slot::DateSep});
    else if (c == '-' || c == '.' || c == ':' || c == ' ') picture_.push_back({Slot::Literal, c});
    else fail(std::string("caractere '") + figure[i] + "' não é permitido");
    ++i;
  }
}

TDateTime DateMask::ValueDate(const Variant& value) const {
  // The calendar's ends: 01/01/0001 and 31/12/9999.
  constexpr double kFirstDay = -693593, kLastDay = 2958465;
  TDateTime date = ZeroDate;
  switch (value.kind()) {
    case Variant::Kind::Null:
      return date;
    case Variant::Kind::Boolean:
      RefuseValue(text_, value, competence_ ? "não é uma competência (ano e mês)" : "não é uma data");
    default:
      break;
  }
  if (competence_) {
    int64_t yearMonth = 0;
    bool ok = true;
    if (value.kind() == Variant::Kind::String) {
      ok = TryStrToInt64(Trim(value.AsString()), yearMonth);
    } else if (value.kind() == Variant::Kind::Integer) {
      yearMonth = value.AsInteger();
    } else {
      const double v = value.AsFloat();
      // The size test must come before the cast, since converting a double outside the range of
      // int64_t is undefined. 202003.5 fails here as not whole.
      ok = std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e9;
      if (ok) yearMonth = static_cast<int64_t>(v);
    }
    // 202003 splits into year 2020 and month 3; 202013 passes the range test, but month 13 does
    // not encode as a date.
    if (!ok || yearMonth < 0 || yearMonth > 999912 ||
        !TryEncodeDate(static_cast<int>(yearMonth / 100), static_cast<int>(yearMonth % 100), 1, date))
      RefuseValue(text_, value, "não é uma competência (ano e mês, como 202003)");
    return date;
  }
  // The conversion's own error is replaced by one that also names the mask.
  try {
    date = value.AsDateTime();
  } catch (const Exception&) {
    RefuseValue(text_, value, "não é uma data");
  }
  // The upper bound is the midnight after the last day, so 2958465.75, an evening of 31/12/9999,
  // still passes. The bounds also keep the year within four digits, which the digit arithmetic in
  // Format relies on.
  if (!std::isfinite(date) || date < kFirstDay || date >= kLastDay + 1)
    RefuseValue(text_, value, "está fora do calendário");
  return date;
}

std::string DateMask::Format(const Variant& value) const {
  const TDateTime date = ValueDate(value);
  // The time of day is ignored, so 0.5, noon on the zero date, is blank too.
  if (zeroDateBlank_ && (value.IsNull() || DateOf(date) == ZeroDate)) return "";

  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  std::string out;
  // Writes a number from 0 to 99: 5 gives "05" when padded, " 5" when not, and "5" when blanks are
  // dropped. The year parts pass true, so 2005 keeps its inner zero whatever PL says.
  const auto two = [&](int v, bool padded) {
    if (v >= 10 || padded) out += static_cast<char>('0' + v / 10);
    else if (!dropBlanks_) out += ' ';
    out += static_cast<char>('0' + v % 10);
  };
  for (const Element& e : picture_) {
    switch (e.slot) {
      case Slot::Day: two(d, zeroPad_); break;
      case Slot::Month: two(m, zeroPad_); break;
      case Slot::Century: two(y / 100, true); break;
      case Slot::YearOfCentury: two(y % 100, true); break;
      case Slot::Year:
        two(y / 100, true);
        two(y % 100, true);
        break;
      case Slot::DateSep:
        if (hasDateSeparator_) out += dateSeparator_;
        else out += FormatSettings.DateSeparator;
        break;
      case Slot::Literal: out += e.literal; break;
    }
  }
  return out;
}

}  // namespace nrw::payroll
