// Reading and applying nFormatStr masks; the grammar is in the header.
#include "host/payroll/nformat_mask.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "host/sysutils/date_time.h"
#include "host/sysutils/format_float.h"
#include "host/sysutils/format_settings.h"
#include "host/sysutils/sysutils.h"

namespace nrw::payroll {

namespace {

enum class Form { Bare, Parens, Equals };

struct Directive {
  std::string name;  // upper case
  std::string argument;
  Form form = Form::Bare;
};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool ParseCount(std::string_view text, int low, int high, int& out) {
  const std::string t = Trim(text);
  const auto res = std::from_chars(t.data(), t.data() + t.size(), out);
  return !t.empty() && res.ec == std::errc() && res.ptr == t.data() + t.size() && out >= low && out <= high;
}

// The default number picture: grouped by three, units and decimals always
// printed.
std::string DefaultNumberPicture(int integerDigits, int decimals) {
  std::string p;
  for (int i = integerDigits; i > 0; --i) {
    p += i == 1 ? 'Z' : '9';
    if (i > 1 && (i - 1) % 3 == 0) p += '.';
  }
  if (decimals > 0) p += ',' + std::string(static_cast<std::size_t>(decimals), 'Z');
  return p;
}

// The value's magnitude as integer digits without leading zeros and exactly
// `decimals` decimal digits.
struct Digits {
  std::string integer;
  std::string fraction;
};

Digits SplitFixed(const std::string& fixed, int decimals) {
  Digits d;
  const std::size_t point = fixed.find('.');
  d.integer = fixed.substr(0, point);
  if (point != std::string::npos) d.fraction = fixed.substr(point + 1);
  d.fraction.resize(static_cast<std::size_t>(decimals), '0');
  const std::size_t first = d.integer.find_first_not_of('0');
  d.integer.erase(0, first == std::string::npos ? d.integer.size() : first);
  return d;
}

}  // namespace

NFormatMask NFormatMask::Parse(std::string_view text) {
  NFormatMask mask;
  mask.text_ = std::string(text);
  const auto fail = [&](const std::string& reason) -> void {
    throw Exception("Máscara de formatação '" + mask.text_ + "' inválida: " + reason + ".");
  };

  std::vector<Directive> directives;
  std::size_t pos = 0;
  const auto skipBlanks = [&] {
    while (pos < text.size() && text[pos] == ' ') ++pos;
  };
  while (true) {
    skipBlanks();
    if (pos >= text.size()) break;
    if (text[pos] == ';' || text[pos] == ',') {
      ++pos;
      continue;
    }
    Directive d;
    while (pos < text.size() && IsLetter(text[pos])) d.name += Upper(text[pos++]);
    if (d.name.empty()) fail(std::string("caractere inesperado '") + text[pos] + "'");
    skipBlanks();
    if (pos < text.size() && text[pos] == '(') {
      const std::size_t close = text.find(')', pos);
      if (close == std::string_view::npos) fail("parêntese não fechado em " + d.name);
      d.argument = std::string(text.substr(pos + 1, close - pos - 1));
      if (d.argument.find('(') != std::string::npos) fail("parêntese dentro do argumento de " + d.name);
      d.form = Form::Parens;
      pos = close + 1;
    } else if (pos < text.size() && text[pos] == '=') {
      const std::size_t end = text.find_first_of(";,", pos + 1);
      d.argument = std::string(text.substr(pos + 1, end == std::string_view::npos ? std::string_view::npos : end - pos - 1));
      d.form = Form::Equals;
      pos = end == std::string_view::npos ? text.size() : end;
    }
    skipBlanks();
    if (pos < text.size() && text[pos] != ';' && text[pos] != ',')
      fail("diretiva " + d.name + " seguida de '" + std::string(text.substr(pos, 1)) + "'");
    directives.push_back(std::move(d));
  }

  // The type first, since it decides which other directives apply.
  const Directive* type = nullptr;
  for (const Directive& d : directives) {
    if (d.name != "TR" && d.name != "TI" && d.name != "TD") continue;
    if (type) fail("mais de um tipo (" + type->name + " e " + d.name + ")");
    type = &d;
  }
  if (!type) fail("falta o tipo (TR, TI ou TD)");
  if (type->name == "TD") {
    if (type->form != Form::Bare) fail("TD não tem argumentos");
    mask.type_ = Type::Date;
  } else if (type->name == "TI") {
    if (type->form != Form::Parens || !ParseCount(type->argument, 1, 18, mask.integerDigits_))
      fail("TI pede o número de dígitos, de 1 a 18: TI(n)");
  } else {
    const std::size_t comma = type->argument.find(',');
    if (type->form != Form::Parens || comma == std::string::npos ||
        !ParseCount(std::string_view(type->argument).substr(0, comma), 1, 18, mask.integerDigits_) ||
        !ParseCount(std::string_view(type->argument).substr(comma + 1), 0, 9, mask.decimals_))
      fail("TR pede dígitos inteiros (1 a 18) e decimais (0 a 9): TR(n,d)");
  }
  const bool isDate = mask.type_ == Type::Date;

  const Directive* picture = nullptr;
  std::string seen;  // the options of one concern already given, to refuse a contradiction
  const auto exclusive = [&](const Directive& d, const char* group, const char* other) {
    if (seen.find(std::string(group) + "=" + other + ";") != std::string::npos)
      fail(d.name + " contradiz " + other);
    seen += std::string(group) + "=" + d.name + ";";
  };
  for (const Directive& d : directives) {
    if (&d == type) continue;
    const bool numberOnly = d.name == "AR" || d.name == "FSM" || d.name == "FSP" || d.name == "JD" || d.name == "JE";
    const bool dateOnly = d.name == "FJT" || d.name == "FAM" || d.name == "SL" || d.name == "PL" || d.name == "CDT";
    const bool both = d.name == "ED" || d.name == "MP";
    if (!numberOnly && !dateOnly && !both) fail("diretiva desconhecida '" + d.name + "'");
    if (numberOnly && isDate) fail("a diretiva " + d.name + " não se aplica a datas (TD)");
    if (dateOnly && !isDate) fail("a diretiva " + d.name + " só se aplica a datas (TD)");
    if (d.name == "MP") {
      if (d.form != Form::Parens || Trim(d.argument).empty()) fail("MP pede a figura entre parênteses: MP(figura)");
      if (picture) fail("mais de uma figura (MP)");
      picture = &d;
      continue;
    }
    if (d.name == "CDT") {
      if (d.form != Form::Equals || d.argument.size() > 1)
        fail("CDT pede um caractere de separação: CDT=x");
      if (mask.hasDateSeparator_) fail("CDT repetida");
      mask.hasDateSeparator_ = true;
      mask.dateSeparator_ = d.argument;
      continue;
    }
    if (d.form != Form::Bare) fail("a diretiva " + d.name + " não tem argumentos");
    if (d.name == "AR") mask.round_ = true;
    if (d.name == "ED") mask.dropBlanks_ = true;
    if (d.name == "SL") mask.zeroDateBlank_ = true;
    if (d.name == "PL") mask.zeroPad_ = true;
    if (d.name == "FSM") exclusive(d, "sinal", "FSP");
    if (d.name == "FSP") {
      exclusive(d, "sinal", "FSM");
      mask.parentheses_ = true;
    }
    if (d.name == "JD") exclusive(d, "lugar", "JE");
    if (d.name == "JE") {
      exclusive(d, "lugar", "JD");
      mask.signAtStart_ = true;
    }
    if (d.name == "FJT") exclusive(d, "valor", "FAM");
    if (d.name == "FAM") {
      exclusive(d, "valor", "FJT");
      mask.competence_ = true;
    }
  }

  const std::string figure = picture ? Trim(picture->argument)
                                     : isDate ? std::string("DD/MM/CCYY")
                                              : DefaultNumberPicture(mask.integerDigits_, mask.decimals_);
  const auto failPicture = [&](const std::string& reason) { fail("figura '" + figure + "': " + reason); };
  if (isDate) {
    for (std::size_t i = 0; i < figure.size();) {
      const char c = Upper(figure[i]);
      if (IsLetter(c)) {
        std::size_t run = 1;
        while (i + run < figure.size() && Upper(figure[i + run]) == c) ++run;
        Slot slot = Slot::Literal;
        if (c == 'D' && run == 2) slot = Slot::Day;
        else if (c == 'M' && run == 2) slot = Slot::Month;
        else if (c == 'C' && run == 2) slot = Slot::Century;
        else if (c == 'Y' && run == 2) slot = Slot::YearOfCentury;
        else if (c == 'Y' && run == 4) slot = Slot::Year;
        else failPicture("'" + std::string(figure.substr(i, run)) + "' não é DD, MM, CC, YY nem CCYY");
        mask.picture_.push_back({slot});
        i += run;
        continue;
      }
      if (c == '/') mask.picture_.push_back({Slot::DateSep});
      else if (c == '-' || c == '.' || c == ':' || c == ' ') mask.picture_.push_back({Slot::Literal, c});
      else failPicture(std::string("caractere '") + figure[i] + "' não é permitido");
      ++i;
    }
    return mask;
  }

  int digits = 0;
  for (char c : figure) {
    if (c == '9') mask.picture_.push_back({Slot::Suppressed});
    else if (c == 'Z' || c == 'z') mask.picture_.push_back({Slot::Always});
    else if (c == '.' || c == ',') mask.picture_.push_back({Slot::Group});
    else failPicture(std::string("caractere '") + c + "' não é permitido (só 9, Z, '.' e ',')");
    if (c != '.' && c != ',') ++digits;
  }
  // The separator right before the decimal positions is the point.
  int seenDigits = 0;
  bool afterPoint = false;
  for (std::size_t i = 0; i < mask.picture_.size(); ++i) {
    Element& e = mask.picture_[i];
    if (e.slot != Slot::Group) {
      ++seenDigits;
      continue;
    }
    const bool last = i + 1 == mask.picture_.size();
    if (last || mask.picture_[i + 1].slot == Slot::Group) failPicture("separador sem dígito depois dele");
    if (mask.decimals_ > 0 && seenDigits == digits - mask.decimals_) {
      e.slot = Slot::Point;
      afterPoint = true;
    } else if (afterPoint) {
      failPicture("separador entre as casas decimais");
    }
  }
  if (mask.decimals_ > 0 && !afterPoint)
    failPicture("falta o separador decimal antes das " + std::to_string(mask.decimals_) + " casas decimais");
  if (digits - mask.decimals_ != mask.integerDigits_)
    failPicture("tem " + std::to_string(digits) + " posições de dígito; o tipo pede " +
                std::to_string(mask.integerDigits_) + " inteiras e " + std::to_string(mask.decimals_) + " decimais");
  return mask;
}

void NFormatMask::RefuseValue(const Variant& value, const std::string& reason) const {
  throw Exception("Valor '" + value.AsString() + "' não pode ser formatado pela máscara '" + text_ + "': " + reason +
                  ".");
}

std::string NFormatMask::Format(const Variant& value) const {
  return type_ == Type::Date ? FormatDate(value) : FormatNumber(value);
}

std::string NFormatMask::FormatNumber(const Variant& value) const {
  Digits digits;
  bool negative = false;
  switch (value.kind()) {
    case Variant::Kind::Null:
      digits = SplitFixed("0", decimals_);
      break;
    case Variant::Kind::Integer: {
      const int64_t v = value.AsInteger();
      negative = v < 0;
      // Through unsigned so that the most negative value has a magnitude.
      const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
      digits = SplitFixed(std::to_string(magnitude), decimals_);
      break;
    }
    case Variant::Kind::Float:
    case Variant::Kind::String: {
      double v = 0;
      try {
        v = value.AsFloat();
      } catch (const Exception&) {
        RefuseValue(value, "não é um número");
      }
      if (!std::isfinite(v)) RefuseValue(value, "não é um número finito");
      negative = v < 0;
      if (round_) {
        const std::string pattern = decimals_ > 0 ? "0." + std::string(static_cast<std::size_t>(decimals_), '0') : "0";
        std::string plain;
        for (char c : FormatFloat(pattern, std::fabs(v)))
          if (c >= '0' && c <= '9') plain += c;
        plain.insert(plain.size() - static_cast<std::size_t>(decimals_), 1, '.');
        digits = SplitFixed(plain, decimals_);
      } else {
        char buf[400];
        const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed);
        digits = SplitFixed(std::string(buf, res.ptr), decimals_);
      }
      break;
    }
    default:
      RefuseValue(value, "não é um número");
  }
  if (static_cast<int>(digits.integer.size()) > integerDigits_)
    RefuseValue(value, "tem mais de " + std::to_string(integerDigits_) + " dígitos inteiros");
  if (digits.integer.empty() && digits.fraction.find_first_not_of('0') == std::string::npos) negative = false;

  // The last decimal position that prints: a 'Z', or a non-zero digit.
  int lastDecimal = -1;
  {
    int j = 0;
    bool afterPoint = false;
    for (const Element& e : picture_) {
      if (e.slot == Slot::Point) afterPoint = true;
      if (!afterPoint || (e.slot != Slot::Always && e.slot != Slot::Suppressed)) continue;
      if (e.slot == Slot::Always || digits.fraction[static_cast<std::size_t>(j)] != '0') lastDecimal = j;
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
  const int leadingZeros = integerDigits_ - static_cast<int>(digits.integer.size());
  bool started = false;
  bool afterPoint = false;
  int i = 0;  // integer position
  int j = 0;  // decimal position
  for (const Element& e : picture_) {
    switch (e.slot) {
      case Slot::Point:
        afterPoint = true;
        if (lastDecimal >= 0) print(FormatSettings.DecimalSeparator);
        else blank();
        break;
      case Slot::Group:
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
          started = started || e.slot == Slot::Always || i >= leadingZeros;
          if (started) print(i >= leadingZeros ? digits.integer[static_cast<std::size_t>(i - leadingZeros)] : '0');
          else blank();
          ++i;
        }
        break;
      default:
        break;
    }
  }
  if (negative) {
    const std::size_t at = signAtStart_ ? 0 : std::min(firstPrinted, out.size());
    out.insert(at, 1, parentheses_ ? '(' : '-');
    if (parentheses_) out += ')';
  }
  return out;
}

std::string NFormatMask::FormatDate(const Variant& value) const {
  // The calendar's ends: 01/01/0001 and 31/12/9999.
  constexpr double kFirstDay = -693593, kLastDay = 2958465;
  TDateTime date = ZeroDate;
  switch (value.kind()) {
    case Variant::Kind::Null:
      break;
    case Variant::Kind::Boolean:
      RefuseValue(value, competence_ ? "não é uma competência (ano e mês)" : "não é uma data");
    default:
      if (competence_) {
        int64_t yearMonth = 0;
        bool ok = true;
        if (value.kind() == Variant::Kind::String) {
          ok = TryStrToInt64(Trim(value.AsString()), yearMonth);
        } else if (value.kind() == Variant::Kind::Integer) {
          yearMonth = value.AsInteger();
        } else {
          const double v = value.AsFloat();
          ok = std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e9;
          if (ok) yearMonth = static_cast<int64_t>(v);
        }
        if (!ok || yearMonth < 0 || yearMonth > 999912 ||
            !TryEncodeDate(static_cast<int>(yearMonth / 100), static_cast<int>(yearMonth % 100), 1, date))
          RefuseValue(value, "não é uma competência (ano e mês, como 202003)");
      } else {
        try {
          date = value.AsDateTime();
        } catch (const Exception&) {
          RefuseValue(value, "não é uma data");
        }
        if (!std::isfinite(date) || date < kFirstDay || date >= kLastDay + 1)
          RefuseValue(value, "está fora do calendário");
      }
  }
  if (zeroDateBlank_ && (value.IsNull() || DateOf(date) == ZeroDate)) return "";

  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  std::string out;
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
      default: break;
    }
  }
  return out;
}

}  // namespace nrw::payroll
