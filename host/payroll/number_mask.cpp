// Reading and applying number masks; the grammar is in the header.
#include "host/payroll/number_mask.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "host/sysutils/format_float.h"
#include "host/sysutils/format_settings.h"
#include "host/sysutils/sysutils.h"

namespace nrw::payroll {

namespace {

// The whole trimmed text must be one number in the range: "5x", "" and an overflowing number all
// fail. `out` may be changed even on failure, so callers must drop the result then.
bool ParseCount(std::string_view text, int low, int high, int& out) {
  const std::string t = Trim(text);
  const auto res = std::from_chars(t.data(), t.data() + t.size(), out);
  return !t.empty() && res.ec == std::errc() && res.ptr == t.data() + t.size() && out >= low && out <= high;
}

// The default picture: grouped by three, units and decimals always printed.
std::string DefaultPicture(int integerDigits, int decimals) {
  std::string p;
  // `i` counts the integer positions left, this one included, so a dot falls wherever a multiple
  // of three remains after it. Four digits give '9', a dot (3 remain), '9', '9', 'Z': "9.99Z".
  for (int i = integerDigits; i > 0; --i) {
    p += i == 1 ? 'Z' : '9';
    if (i > 1 && (i - 1) % 3 == 0) p += '.';
  }
  if (decimals > 0) p += ',' + std::string(static_cast<std::size_t>(decimals), 'Z');
  return p;
}

}  // namespace

bool NumberMask::HasOption(std::string_view name) {
  return CommonOptions::Has(name) || name == "AR" || name == "FSM" || name == "FSP" || name == "JD" || name == "JE";
}

NumberMask NumberMask::Parse(const MaskSyntax& mask, const MaskDirective& type, const ForeignOption& foreign) {
  NumberMask number(mask.Text());
  if (type.name == "TI") {
    // decimals_ keeps its initial 0 for TI, so the rest of the class treats it as TR(n,0).
    if (type.form != DirectiveForm::Parens || !ParseCount(type.argument, 1, 18, number.integerDigits_))
      mask.Refuse("TI pede o número de dígitos, de 1 a 18: TI(n)");
  } else {
    const std::size_t comma = type.argument.find(',');
    // The form and the comma are tested before the argument is split; with no comma, as in
    // "TR(5)", the second substr would otherwise start from npos + 1.
    if (type.form != DirectiveForm::Parens || comma == std::string::npos ||
        !ParseCount(std::string_view(type.argument).substr(0, comma), 1, 18, number.integerDigits_) ||
        !ParseCount(std::string_view(type.argument).substr(comma + 1), 0, 9, number.decimals_))
      mask.Refuse("TR pede dígitos inteiros (1 a 18) e decimais (0 a 9): TR(n,d)");
  }

  CommonOptions common;
  OptionPair sign("FSM", "FSP");
  OptionPair place("JD", "JE");
  for (const MaskDirective& d : mask.Directives()) {
    // The type is skipped by address, and MP and ED are taken here, before the options that only
    // numbers have.
    if (&d == &type || common.Read(mask, d)) continue;
    // Past this test only AR and the two pairs remain, which is why the last else below can hand
    // the directive to `place` without asking its name. An option added to HasOption needs its own
    // branch.
    if (!HasOption(d.name)) mask.Refuse(foreign(d.name));
    mask.RequireBare(d);
    if (d.name == "AR") number.round_ = true;
    else if (sign.Names(d.name)) sign.Read(mask, d);
    else place.Read(mask, d);
  }
  number.dropBlanks_ = common.DropBlanks();
  number.parentheses_ = sign.Second();
  number.signAtStart_ = place.Second();
  // Must come after the type's arguments are read: both the default picture and the checks in
  // ReadPicture depend on integerDigits_ and decimals_.
  number.ReadPicture(mask, common.Picture(DefaultPicture(number.integerDigits_, number.decimals_)));
  return number;
}

void NumberMask::ReadPicture(const MaskSyntax& mask, const std::string& figure) {
  const auto fail = [&](const std::string& reason) { mask.Refuse("figura '" + figure + "': " + reason); };
  int digits = 0;
  // First pass: classify the characters and count the digit positions. The point can't be told
  // yet, because it is found by counting back from the total.
  for (char c : figure) {
    if (c == '9') picture_.push_back(Slot::Suppressed);
    else if (c == 'Z' || c == 'z') picture_.push_back(Slot::Always);
    else if (c == '.' || c == ',') picture_.push_back(Slot::Group);
    else fail(std::string("caractere '") + c + "' não é permitido (só 9, Z, '.' e ',')");
    if (c != '.' && c != ',') ++digits;
  }
  // The separator right before the decimal positions is the point.
  int seenDigits = 0;
  bool afterPoint = false;
  for (std::size_t i = 0; i < picture_.size(); ++i) {
    Slot& slot = picture_[i];
    if (slot != Slot::Group) {
      ++seenDigits;
      continue;
    }
    const bool last = i + 1 == picture_.size();
    // Two separators in a row are refused, so seenDigits differs at each separator and at most one
    // of them can become the point.
    if (last || picture_[i + 1] == Slot::Group) fail("separador sem dígito depois dele");
    // For TR(3,2) and "99Z,ZZ" there are 5 digit positions; at the comma 3 have been seen, and 3
    // == 5 - 2 makes it the point. Whether it was written '.' or ',' does not matter.
    if (decimals_ > 0 && seenDigits == digits - decimals_) {
      slot = Slot::Point;
      afterPoint = true;
    } else if (afterPoint) {
      fail("separador entre as casas decimais");
    }
  }
  if (decimals_ > 0 && !afterPoint)
    fail("falta o separador decimal antes das " + std::to_string(decimals_) + " casas decimais");
  // Format indexes the digits by picture position, so the picture must have exactly the positions
  // that the type promises.
  if (digits - decimals_ != integerDigits_)
    fail("tem " + std::to_string(digits) + " posições de dígito; o tipo pede " + std::to_string(integerDigits_) +
         " inteiras e " + std::to_string(decimals_) + " decimais");
}

// Takes plain digits with an optional '.', without a sign. With two decimals "1234.5" becomes
// "1234" and "50", and "0.299" becomes "" and "29".
NumberMask::Digits NumberMask::SplitFixed(const std::string& fixed, bool negative) const {
  Digits d;
  d.negative = negative;
  const std::size_t point = fixed.find('.');
  d.integer = fixed.substr(0, point);
  if (point != std::string::npos) d.fraction = fixed.substr(point + 1);
  // Pads a short fraction and cuts a long one; this cut is the truncation that masks without AR
  // get.
  d.fraction.resize(static_cast<std::size_t>(decimals_), '0');
  const std::size_t first = d.integer.find_first_not_of('0');
  // An integer part of zeros becomes empty, so its size counts significant digits only.
  d.integer.erase(0, first == std::string::npos ? d.integer.size() : first);
  return d;
}

NumberMask::Digits NumberMask::DigitsOf(const Variant& value) const {
  switch (value.kind()) {
    case Variant::Kind::Null:
      return SplitFixed("0", false);
    case Variant::Kind::Integer: {
      const int64_t v = value.AsInteger();
      // Through unsigned so that the most negative value has a magnitude.
      const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
      return SplitFixed(std::to_string(magnitude), v < 0);
    }
    case Variant::Kind::Float:
    case Variant::Kind::String: {
      double v = 0;
      try {
        v = value.AsFloat();
      } catch (const Exception&) {
        RefuseValue(text_, value, "não é um número");
      }
      // Infinity and NaN have no digits for the picture to place, so they stop here.
      if (!std::isfinite(v)) RefuseValue(text_, value, "não é um número finito");
      if (round_) {
        // The zeros in the pattern force every decimal and a units digit to be written, so the
        // insert below has enough characters to count back over.
        const std::string pattern = decimals_ > 0 ? "0." + std::string(static_cast<std::size_t>(decimals_), '0') : "0";
        std::string plain;
        // Only the digits are kept and the '.' is put back by position, whatever decimal mark
        // FormatFloat writes: "1234,50" becomes "123450", then "1234.50". With no decimals the '.'
        // lands at the end and the fraction is empty.
        for (char c : FormatFloat(pattern, std::fabs(v)))
          if (c >= '0' && c <= '9') plain += c;
        plain.insert(plain.size() - static_cast<std::size_t>(decimals_), 1, '.');
        return SplitFixed(plain, v < 0);
      }
      // Large enough for any finite double in fixed form: up to 309 integer digits, or somewhat
      // over 320 characters for the smallest fractions.
      char buf[400];
      const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed);
      return SplitFixed(std::string(buf, res.ptr), v < 0);
    }
    default:
      RefuseValue(text_, value, "não é um número");
  }
}

std::string NumberMask::Format(const Variant& value) const {
  Digits digits = DigitsOf(value);
  // Also keeps leadingZeros below from going negative, which would misplace the digits.
  if (static_cast<int>(digits.integer.size()) > integerDigits_)
    RefuseValue(text_, value, "tem mais de " + std::to_string(integerDigits_) + " dígitos inteiros");
  // Tested on the digits after cutting or rounding: -0.004 with two decimals is written as zero
  // and loses its sign.
  if (digits.integer.empty() && digits.fraction.find_first_not_of('0') == std::string::npos) digits.negative = false;

  // The last decimal position that prints: a 'Z', or a non-zero digit.
  int lastDecimal = -1;
  {
    int j = 0;
    bool afterPoint = false;
    for (Slot slot : picture_) {
      if (slot == Slot::Point) afterPoint = true;
      if (!afterPoint || (slot != Slot::Always && slot != Slot::Suppressed)) continue;
      // Found before printing because a '9' depends on what follows it. With "Z,99", 1.50 stops at
      // decimal 0 and prints "1,5", 1.05 keeps its inner zero, and 1.00 leaves -1, so the point is
      // suppressed too.
      if (slot == Slot::Always || digits.fraction[static_cast<std::size_t>(j)] != '0') lastDecimal = j;
      ++j;
    }
  }

  std::string out;
  std::size_t firstPrinted = std::string::npos;
  const auto print = [&](char c) {
    if (firstPrinted == std::string::npos) firstPrinted = out.size();
    out += c;
  };
  const auto blank = [&] {
    if (!dropBlanks_) out += ' ';
  };
  // Picture positions that come before the value's first digit: 1234 under eleven integer digits
  // leaves 7, so position 7 prints integer[0].
  const int leadingZeros = integerDigits_ - static_cast<int>(digits.integer.size());
  bool started = false;
  bool afterPoint = false;
  int i = 0;  // integer position
  int j = 0;  // decimal position
  for (Slot slot : picture_) {
    switch (slot) {
      case Slot::Point:
        afterPoint = true;
        if (lastDecimal >= 0) print(FormatSettings.DecimalSeparator);
        else blank();
        break;
      case Slot::Group:
        // 1234 through "9.999.99Z" reaches the first dot with nothing started and leaves a blank;
        // the second dot follows the '1' and prints.
        if (started) print(FormatSettings.ThousandSeparator);
        else blank();
        break;
      case Slot::Always:
      case Slot::Suppressed:
        if (afterPoint) {
          if (j <= lastDecimal) print(digits.fraction[static_cast<std::size_t>(j)]);
          else blank();
          ++j;
        } else {
          // Once started, every later integer position prints. Through "9Z9" a 5 gives a blank,
          // then '0' from the 'Z', then '5'.
          started = started || slot == Slot::Always || i >= leadingZeros;
          if (started) print(i >= leadingZeros ? digits.integer[static_cast<std::size_t>(i - leadingZeros)] : '0');
          else blank();
          ++i;
        }
        break;
    }
  }
  if (digits.negative) {
    // The sign is inserted, not written over a blank, so a negative result is wider than the
    // picture. By default the blanks stay outside, as in "    (1.234,50)"; with JE they fall
    // inside, as in "(    1.234,50)".
    const std::size_t at = signAtStart_ ? 0 : std::min(firstPrinted, out.size());
    out.insert(at, 1, parentheses_ ? '(' : '-');
    if (parentheses_) out += ')';
  }
  return out;
}

}  // namespace nrw::payroll
