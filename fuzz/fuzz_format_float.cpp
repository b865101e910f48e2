// FormatFloat over any pattern and value: patterns come from report code,
// values from the database. Input: the pattern, a newline, then the value as
// text (strtod's forms, so "nan", "inf" and "1e308" are reachable).
// What must hold: no crash or undefined behaviour, and for a plain numeric
// pattern (only '0', '#', one '.', ',' before it) the text read back is the
// value rounded to the pattern's decimals.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_check.h"
#include "host/sysutils/format_float.h"
#include "host/sysutils/format_settings.h"

namespace {

using ctps_fuzz::Check;

// Decimals of a plain pattern, or -1 when the pattern is not plain.
int PlainDecimals(const std::string& pattern) {
  int decimals = 0;
  int before = 0;
  bool point = false;
  for (const char c : pattern) {
    if (c == '0' || c == '#') {
      (point ? decimals : before) += 1;
    } else if (c == '.' && !point) {
      point = true;
    } else if (c == ',' && !point) {
    } else {
      return -1;
    }
  }
  return before > 0 && decimals <= 6 ? decimals : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string pattern = input.substr(0, newline);
  const std::string valueText = newline == std::string::npos ? "" : input.substr(newline + 1);
  const double value = std::strtod(valueText.c_str(), nullptr);

  const std::string text = FormatFloat(pattern, value);
  Check(text == FormatFloat(pattern, value), "formatting is repeatable", input);
  (void)FloatToStr(value);

  const int decimals = PlainDecimals(pattern);
  if (decimals < 0 || !std::isfinite(value) || std::fabs(value) >= 1e12) return 0;
  // Read back: drop grouping separators, take the decimal separator for '.'.
  std::string plain;
  for (const char c : text) {
    if (c == FormatSettings.ThousandSeparator) continue;
    plain += c == FormatSettings.DecimalSeparator ? '.' : c;
  }
  // '#' shows only significant digits, so a value that rounds to zero under
  // "#" or "#.##" prints nothing at all.
  if (plain.empty()) plain = "0";
  char* end = nullptr;
  const double back = std::strtod(plain.c_str(), &end);
  Check(!plain.empty() && end == plain.c_str() + plain.size(), "a plain pattern prints a plain number", input, text);
  const double tolerance = 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + std::fabs(value) * 1e-15;
  Check(std::fabs(back - value) <= tolerance, "the printed number is the value rounded", input, text);
  return 0;
}
