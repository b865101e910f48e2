// FormatFloat and FloatToStr, rounding on the exact binary value so a report
// prints what the platform prints.
#include "host/sysutils/format_float.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/sysutils/format_settings.h"

namespace {

// The value's magnitude as decimal digits, rounded half away from zero to
// `decimals` places: the integer digits (no leading zeros, possibly empty)
// and exactly `decimals` fraction digits.
struct Decimal {
  std::string integer;
  std::string fraction;
  bool IsZero() const {
    return integer.find_first_not_of('0') == std::string::npos &&
           fraction.find_first_not_of('0') == std::string::npos;
  }
};

// The digits of a value below 2^63 to at most 15 places, from its integer
// significand: m*2^e*10^d fits in 128 bits, so the quotient and the
// remainder of the shift are exact and the remainder alone decides the
// rounding, without the decimal expansion of every bit.
__extension__ typedef unsigned __int128 Wide;

bool RoundDecimalFast(double magnitude, int decimals, Decimal& out) {
  if (!(magnitude < 9223372036854775808.0) || decimals < 0 || decimals > 15) return false;
  // The significand and the exponent from the bits (a subnormal has no
  // implicit leading bit): magnitude = significand / 2^shift exactly.
  const auto bits = std::bit_cast<uint64_t>(magnitude);
  const auto biased = static_cast<int>(bits >> 52);
  const uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  const uint64_t significand = biased == 0 ? mantissa : mantissa | uint64_t{1} << 52;
  const int shift = biased == 0 ? 1074 : 1075 - biased;
  Wide scaled = significand;
  for (int i = 0; i < decimals; ++i) scaled *= 10;  // below 2^103
  Wide quotient = 0;
  if (shift <= 0) {
    quotient = scaled << -shift;  // an integer below 2^63 times 10^d: below 2^113
  } else if (shift < 104) {
    quotient = scaled >> shift;
    const Wide remainder = scaled - (quotient << shift);
    if (remainder >= (Wide{1} << (shift - 1))) ++quotient;
  }  // else below half a unit of the last place: rounds to zero
  char digits[48];
  char* end = digits + sizeof digits;
  char* p = end;
  // The digits below 10^19 come from 64 bits: a division of 128 is a call.
  while (quotient > UINT64_MAX) {
    *--p = static_cast<char>('0' + static_cast<int>(quotient % 10));
    quotient /= 10;
  }
  auto low = static_cast<uint64_t>(quotient);
  while (low != 0 || end - p <= decimals) {
    *--p = static_cast<char>('0' + static_cast<int>(low % 10));
    low /= 10;
  }
  char* point = end - decimals;
  while (p < point && *p == '0') ++p;
  out.integer.assign(p, point);
  out.fraction.assign(point, end);
  return true;
}

Decimal RoundDecimal(double magnitude, int decimals) {
  Decimal fast;
  if (RoundDecimalFast(magnitude, decimals, fast)) return fast;
  // A double m*2^e has at most max(0, -e) fraction digits; asking for that
  // many (plus one for the rounding digit) gives its exact expansion, which
  // then rounds half away from zero by looking at one digit.
  int exponent = 0;
  std::frexp(magnitude, &exponent);
  const int exact = std::min(1100, std::max(0, 53 - exponent));
  const int precision = std::max(decimals + 1, exact);
  std::vector<char> buf(static_cast<std::size_t>(precision) + 330);
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::fixed, precision);
  std::string text(buf.data(), res.ptr);
  const std::size_t point = text.find('.');
  std::string digits = text.substr(0, point) + text.substr(point + 1, static_cast<std::size_t>(decimals));
  const bool up = text[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
  if (up) {
    std::size_t i = digits.size();
    while (i > 0) {
      --i;
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        break;
      }
      if (i == 0) digits.insert(digits.begin(), '1');
    }
  }
  Decimal out;
  const std::size_t intLength = digits.size() - static_cast<std::size_t>(decimals);
  out.integer = digits.substr(0, intLength);
  out.fraction = digits.substr(intLength);
  const std::size_t first = out.integer.find_first_not_of('0');
  out.integer.erase(0, first == std::string::npos ? out.integer.size() : first);
  return out;
}

// The pattern's first three sections (positive; negative; zero), split at
// the semicolons outside quotes; any further section is never read.
struct Sections {
  std::string_view text[3];
  int count = 0;
};

Sections SplitSections(std::string_view pattern) {
  Sections sections;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i <= pattern.size(); ++i) {
    // The end of the pattern ends the last section, quoted or not.
    const bool atEnd = i == pattern.size();
    const char c = atEnd ? ';' : pattern[i];
    if (quote && !atEnd) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.text[sections.count++] = pattern.substr(start, i - start);
      if (sections.count == 3) break;
      start = i + 1;
    }
  }
  return sections;
}

// What one section asks for.
struct Layout {
  int integerPlaceholders = 0;  // '0' and '#' before the point
  int requiredInteger = 0;      // placeholders from the first '0' to the point
  int requiredDecimals = 0;     // up to the last '0' after the point
  int maxDecimals = 0;          // every placeholder after the point
  bool grouping = false;
  bool hasPlaceholder = false;
};

Layout Analyse(std::string_view section) {
  Layout l;
  bool afterPoint = false;
  int firstZero = -1;
  char quote = 0;
  for (char c : section) {
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    switch (c) {
      case '"':
      case '\'':
        quote = c;
        break;
      case '0':
      case '#':
        l.hasPlaceholder = true;
        if (afterPoint) {
          ++l.maxDecimals;
          if (c == '0') l.requiredDecimals = l.maxDecimals;
        } else {
          if (c == '0' && firstZero < 0) firstZero = l.integerPlaceholders;
          ++l.integerPlaceholders;
        }
        break;
      case '.':
        afterPoint = true;
        break;
      case ',':
        l.grouping = true;
        break;
      default:
        break;
    }
  }
  if (firstZero >= 0) l.requiredInteger = l.integerPlaceholders - firstZero;
  return l;
}

// What a pattern asks for, worked out once: a report formats every amount
// with the same few patterns. Kept per thread, a few patterns at a time.
struct AnalysedPattern {
  bool used = false;
  std::string pattern;
  Sections sections;  // views into `pattern`
  Layout layouts[3];
};

const AnalysedPattern& Analysed(std::string_view pattern) {
  constexpr std::size_t kKept = 4;
  thread_local AnalysedPattern kept[kKept];
  thread_local std::size_t next = 0;
  for (const AnalysedPattern& a : kept)
    if (a.used && a.pattern == pattern) return a;
  AnalysedPattern& a = kept[next++ % kKept];
  a.used = false;
  a.pattern.assign(pattern);
  a.sections = SplitSections(a.pattern);
  for (int i = 0; i < a.sections.count; ++i) a.layouts[i] = Analyse(a.sections.text[i]);
  a.used = true;
  return a;
}

std::string Render(std::string_view section, const Layout& l, const Decimal& value, bool minus) {
  // The integer digits with the zeros the pattern requires before them, and
  // the fraction without the trailing zeros it does not.
  const std::string_view digits = value.integer;
  const std::size_t zeros =
      static_cast<int>(digits.size()) < l.requiredInteger ? static_cast<std::size_t>(l.requiredInteger) - digits.size() : 0;
  const int length = static_cast<int>(zeros + digits.size());
  const auto digitAt = [&](int k) { return static_cast<std::size_t>(k) < zeros ? '0' : digits[static_cast<std::size_t>(k) - zeros]; };
  std::string_view fraction = value.fraction;
  while (static_cast<int>(fraction.size()) > l.requiredDecimals && fraction.back() == '0') fraction.remove_suffix(1);

  // Every character of the section, each integer digit with a separator
  // after it, the fraction and the sign: the most the text can hold.
  std::string out(1 + section.size() + 2 * static_cast<std::size_t>(length) + fraction.size(), '\0');
  char* p = out.data();
  if (minus) *p++ = '-';
  const auto emitDigit = [&](int k) {
    *p++ = digitAt(k);
    const int fromRight = length - 1 - k;
    if (l.grouping && fromRight > 0 && fromRight % 3 == 0) *p++ = FormatSettings.ThousandSeparator;
  };

  bool afterPoint = false;
  int integerIndex = 0;
  int fractionIndex = 0;
  char quote = 0;
  for (char c : section) {
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        *p++ = c;
      continue;
    }
    switch (c) {
      case '"':
      case '\'':
        quote = c;
        break;
      case '0':
      case '#':
        if (afterPoint) {
          if (fractionIndex < static_cast<int>(fraction.size())) *p++ = fraction[static_cast<std::size_t>(fractionIndex)];
          ++fractionIndex;
        } else {
          // Digits beyond the placeholders all come out at the first one.
          const int offset = length - l.integerPlaceholders;
          if (integerIndex == 0)
            for (int k = 0; k < offset; ++k) emitDigit(k);
          const int k = offset + integerIndex;
          if (k >= 0) emitDigit(k);
          ++integerIndex;
        }
        break;
      case '.':
        if (!afterPoint && !fraction.empty()) *p++ = FormatSettings.DecimalSeparator;
        afterPoint = true;
        break;
      case ',':
        break;
      default:
        *p++ = c;
        break;
    }
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
  return out;
}

}  // namespace

std::string FormatFloat(std::string_view pattern, double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  const AnalysedPattern& analysed = Analysed(pattern);
  const Sections& sections = analysed.sections;
  if (sections.text[0].empty() && sections.count == 1) return FloatToStr(value);

  int at = 0;
  bool useMinus = true;
  if (value < 0 && sections.count >= 2 && !sections.text[1].empty()) {
    at = 1;
    useMinus = false;
  }
  Decimal decimal = RoundDecimal(std::fabs(value), analysed.layouts[at].maxDecimals);
  if (decimal.IsZero() && sections.count >= 3 && !sections.text[2].empty()) {
    at = 2;
    useMinus = false;
    decimal = RoundDecimal(0.0, analysed.layouts[at].maxDecimals);
  }
  const std::string_view section = sections.text[at];
  const Layout& layout = analysed.layouts[at];
  // A negative value that rounds to zero prints as zero, without a sign.
  const bool minus = useMinus && value < 0 && !decimal.IsZero();
  return Render(section, layout, decimal, minus);
}

std::string FloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  const std::string text(buf, res.ptr);
  // text: [-]d.ddddddddddddddE±xx
  std::size_t i = 0;
  const bool negative = text[0] == '-';
  if (negative) ++i;
  const std::size_t e = text.find('e');
  std::string digits;
  for (std::size_t k = i; k < e; ++k)
    if (text[k] != '.') digits += text[k];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent = std::stoi(text.substr(e + 1));

  std::string out = negative ? "-" : "";
  if (exponent >= 15 || exponent < -5) {
    out += digits[0];
    if (digits.size() > 1) {
      out += FormatSettings.DecimalSeparator;
      out.append(digits, 1);
    }
    out += 'E';
    if (exponent < 0) out += '-';
    out += std::to_string(std::abs(exponent));
    return out;
  }
  if (exponent < 0) {
    out += '0';
    out += FormatSettings.DecimalSeparator;
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  const auto intLength = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= intLength) {
    out += digits;
    out.append(intLength - digits.size(), '0');
  } else {
    out.append(digits, 0, intLength);
    out += FormatSettings.DecimalSeparator;
    out.append(digits, intLength);
  }
  return out;
}
