// FormatFloat and FloatToStr against the texts the platform prints.
#include "host/sysutils/format_float.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "host/sysutils/format_settings.h"

namespace {

// Seventeen significant digits tell any two doubles apart, so a failure shows the value really
// passed: 1.005 appears as 1.0049999999999999.
std::string Show(double v) {
  std::ostringstream os;
  os << std::setprecision(17) << v;
  return os.str();
}

struct PatternCase {
  const char* pattern;
  double value;
  const char* expected;
};

// Among these, 999.999 carries through its nines into a new group (1.000,00), and a minus sign
// goes before the literal text, not before the digits (-R$ 1.234,50).
TEST(FormatFloat, ReportPatterns) {
  const PatternCase cases[] = {
      {"#,##0.00", 1234.5, "1.234,50"},
      {"#,##0.00", 0, "0,00"},
      {"#,##0.00", 0.5, "0,50"},
      {"#,##0.00", 1234567.891, "1.234.567,89"},
      {"#,##0.00", 999.999, "1.000,00"},
      {"#,##0.00", -1234.5, "-1.234,50"},
      {"#,##0.00", 123456789012.0, "123.456.789.012,00"},
      {"#0.0000", 12.5, "12,5000"},
      {"#0.0000", 0.00004, "0,0000"},
      {"#0.0000", 0.00005, "0,0001"},
      {"R$ ##,###,###,##0.00", 1234.5, "R$ 1.234,50"},
      {"R$ ##,###,###,##0.00", 0, "R$ 0,00"},
      {"R$ ##,###,###,##0.00", -1234.5, "-R$ 1.234,50"},
      {"R$ ##,###,###,##0.00", 98765432109.876, "R$ 98.765.432.109,88"},
      // More digits than placeholders: all of them still come out.
      {"R$ ##,###,###,##0.00", 123456789012345.0, "R$ 123.456.789.012.345,00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " with " << Show(c.value);
}

// Half away from zero on the value the double really holds: exact ties round
// up in magnitude (a half-to-even library routine would give 534 and 0,12),
// and a literal that sits just below a tie rounds down.
TEST(FormatFloat, RoundsTheBinaryValueHalfAwayFromZero) {
  // Two cases catch rounding done by adding a half: in double arithmetic 0.49999999999999994 + 0.5
  // gives 1, and 4503599627370497 + 0.5 gives 4503599627370498. The right results are 0 and the
  // number unchanged.
  const PatternCase cases[] = {
      {"0", 534.5, "535"},         {"0", 533.5, "534"},   {"0", 0.5, "1"},
      {"0", -2.5, "-3"},           {"0.00", 0.125, "0,13"}, {"0.00", -0.125, "-0,13"},
      {"#,##0.00", 129809.495, "129.809,49"},               // 129809.49499999999...
      {"#,##0.00", 1.005, "1,00"},                          // 1.00499999999999989...
      {"#,##0.00", 0.005, "0,01"},                          // 0.00500000000000000010...
      {"0.0", 0.25, "0,3"},        {"0", 0.49999999999999994, "0"},
      {"0", 4503599627370497.0, "4503599627370497"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " with " << Show(c.value);
}

// The rounding of "0.000..." checked against the C library's exact decimal
// expansion of the binary value: digits to `decimals` places, one up when
// the next digit is 5 or more.
std::string ExpectedFixed(double value, int decimals) {
  // Room for the 309 integer digits of the largest double, the point and the 1100 decimals asked
  // for below.
  std::vector<char> buffer(1500);
  // A double has at most 1074 decimals, so 1100 print its value in full and the library has
  // nothing left to round.
  std::snprintf(buffer.data(), buffer.size(), "%.1100f", std::fabs(value));
  const std::string exact(buffer.data());
  const std::size_t point = exact.find('.');
  // The digits are kept without the point. For 2.675 to two places the expansion starts 2.674, so
  // this holds 267 and the next digit, 4, leaves it so: 2,67.
  std::string digits = exact.substr(0, point) + exact.substr(point + 1, static_cast<std::size_t>(decimals));
  if (exact[point + 1 + static_cast<std::size_t>(decimals)] >= '5') {
    // The carry turns trailing nines into zeros. For 9.5 to no places, 9 becomes 0 and no digit is
    // left to raise, so a 1 is put in front: 10.
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[i - 1];
  }
  // Cut from the end, because a carry may have made the integer part one digit longer.
  std::string integer = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
  const std::string fraction = digits.substr(integer.size());
  // For a lone 0 the search finds nothing, and the minimum with size - 1 keeps that 0 from being
  // erased.
  integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size() - 1));
  // The sign is judged after rounding: -0.001 to two places leaves only zeros and gives 0,00
  // without a minus.
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  return (value < 0 && !zero ? "-" : "") + integer + (decimals > 0 ? "," + fraction : "");
}

TEST(FormatFloat, RoundingAgreesWithTheExactExpansionAtEveryScale) {
  // The large values sit at the limits of exact storage: 4503599627370495.5 still holds its half,
  // while 4503599627370496.5 is already stored as a whole number. Those from 2^63 on no longer fit
  // a signed 64-bit integer.
  std::vector<double> values = {0.0,
                                0.5,
                                2.5,
                                0.045,
                                2.675,
                                1.0049999999999999,
                                1.005,
                                999999.995,
                                4503599627370495.5,
                                4503599627370496.5,
                                9007199254740993.0,
                                9223372036854774784.0,  // the largest double below 2^63
                                9223372036854775808.0,  // 2^63
                                18446744073709551616.0,
                                1e-7,
                                5e-16,
                                4.9999999999999996e-16,
                                1.5e-300};
  // Decimal halves at many scales: the binary value lies just above or
  // just below each, which is what the rounding must see.
  for (double scale = 1; scale < 1e18; scale *= 10) {
    // `scale` runs from 1 to 1e17 in powers of ten, so the same digits are tried with the rounding
    // place far to the left and, divided below, far to the right.
    for (const double k : {0.5, 1.5, 2.5, 12.345, 0.125, 1234567.125, 0.005, 0.015}) values.push_back(k * scale);
    for (const double k : {0.5, 1.5, 2.5, 12.345, 0.005, 0.015}) values.push_back(k / scale);
  }
  // A fixed start gives the same values in each run, so a failure can be repeated.
  uint64_t state = 0x9e3779b97f4a7c15ull;
  for (int i = 0; i < 2000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The shift leaves 53 bits, as many as a double holds; divided by 2^53 they give a number from
    // 0 up to but not including 1, without rounding.
    const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
    // The exponent runs from -30 to 59, which spreads the values from tiny fractions to nearly
    // 2^59.
    values.push_back(std::ldexp(unit, static_cast<int>(state % 90) - 30));
  }
  for (const double v : values) {
    for (int decimals = 0; decimals <= 17; ++decimals) {
      const std::string pattern = decimals == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(decimals), '0');
      // Zero is tried as -0.0 too, which must print without a sign.
      for (const double signed_value : {v, -v}) {
        // ASSERT stops at the first mismatch; some 80,000 comparisons could otherwise each report
        // one.
        ASSERT_EQ(FormatFloat(pattern, signed_value), ExpectedFixed(signed_value, decimals))
            << pattern << " with " << Show(signed_value);
      }
    }
  }
}

TEST(FormatFloat, ReportPatternsRoundAtTheirLastPlace) {
  // -0.005 is stored slightly beyond the half and rounds to -0,01, whereas -0.004 rounds to zero
  // and drops its sign. 1e19 is larger than a signed 64-bit integer can hold.
  const PatternCase cases[] = {
      {"#,##0.00", 1234567.125, "1.234.567,13"},      // exactly half
      {"#,##0.00", 2.675, "2,67"},                    // 2.67499999999999982...
      {"#,##0.00", 999999999999.995, "999.999.999.999,99"},  // 999999999999.994995...
      {"#,##0.00", -0.005, "-0,01"},
      {"#,##0.00", -0.004, "0,00"},
      {"#0.0000", 1.00005, "1,0001"},                 // 1.0000500000000001055...
      {"#0.0000", 0.00015, "0,0001"},                 // 0.000149999999999999986...
      {"#0.0000", 123.45675, "123,4567"},             // 123.456749999999999545...
      {"R$ ##,###,###,##0.00", 0.125, "R$ 0,13"},
      {"R$ ##,###,###,##0.00", 1e15 + 0.125, "R$ 1.000.000.000.000.000,13"},  // exactly half
      {"R$ ##,###,###,##0.00", 1e19, "R$ 10.000.000.000.000.000.000,00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " with " << Show(c.value);
}

TEST(FormatFloat, OptionalDigitsAndLiterals) {
  // A # prints a digit only where the value has one, so 0.5 loses its leading zero and 0 gives an
  // empty text, while a 0 always prints. The semicolon inside the quotes is literal and starts no
  // new section.
  const PatternCase cases[] = {
      {"#.##", 0.5, ",5"},
      {"#.##", 0, ""},
      {"0.0#", 1.5, "1,5"},
      {"0.0#", 1.25, "1,25"},
      {"0.0#", 2, "2,0"},
      {"000", 7, "007"},
      {"#,##0", 1000000, "1.000.000"},
      {"0 'h'", 7, "7 h"},
      {"0\" kg;x\"", 3, "3 kg;x"},
      // A negative value that rounds to zero has no sign left to show.
      {"0.00", -0.001, "0,00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " with " << Show(c.value);
}

TEST(FormatFloat, Sections) {
  // The sections serve positive, negative and zero values in that order. The negative one brings
  // its own marks, so no minus is added; left empty, the first is used with a minus. The choice
  // follows the rounded value: 0.001 is zero at two places and takes the third. Without a third
  // section, zero takes the first.
  const PatternCase cases[] = {
      {"0.00;(0.00);'zero'", 1.5, "1,50"},
      {"0.00;(0.00);'zero'", -1.5, "(1,50)"},
      {"0.00;(0.00);'zero'", 0, "zero"},
      {"0.00;(0.00);'zero'", 0.001, "zero"},
      {"0.00;;'zero'", -1.5, "-1,50"},
      {"0.00;(0.00)", 0, "0,00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " with " << Show(c.value);
}

// A pattern is read once and kept: more patterns than are kept, taken in
// turn, and a pattern's text changed in place, still give what each says.
TEST(FormatFloat, KeptPatternsGiveWhatEachPatternSays) {
  const PatternCase cases[] = {
      {"#,##0.00", 1234.5, "1.234,50"},      {"0.0", 1234.5, "1234,5"},
      {"R$ ##,###,###,##0.00", 7, "R$ 7,00"}, {"0.00;(0.00);'zero'", -2, "(2,00)"},
      {"#0.0000", 12.5, "12,5000"},           {"000", 7, "007"},
      {"", 1234.5, "1234,5"},                 {"#", 0.4, ""},
  };
  // From the second round on, each pattern comes back after the others have been used in between.
  for (int round = 0; round < 3; ++round)
    for (const auto& c : cases)
      EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << ", round " << round;
  // The same string object with a new text: a kept pattern found by the string's address instead
  // of its content would still give 1.234,50.
  std::string pattern = "#,##0.00";
  EXPECT_EQ(FormatFloat(pattern, 1234.5), "1.234,50");
  pattern = "0.0";
  EXPECT_EQ(FormatFloat(pattern, 1234.5), "1234,5");
}

// FormatSettings is shared by the whole process. The copy is taken when the fixture is built,
// before the test body changes anything, and TearDown puts it back even after a failed
// expectation, so later tests see the usual separators.
class FloatSettings : public ::testing::Test {
 protected:
  void TearDown() override { FormatSettings = saved_; }
  TFormatSettings saved_ = FormatSettings;
};

TEST_F(FloatSettings, SeparatorsComeFromTheSettingsNotThePattern) {
  // In a pattern the comma only asks for grouping and the point only marks the decimals; the
  // characters printed for them are these two.
  FormatSettings.DecimalSeparator = '.';
  FormatSettings.ThousandSeparator = ',';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891), "1,234,567.89");
  EXPECT_EQ(FloatToStr(1234.5), "1234.5");
  // A pattern read under other settings is written with the settings of now.
  FormatSettings = saved_;
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891), "1.234.567,89");
}

TEST(FloatToStr, FifteenSignificantDigitsWithoutTrailingZeros) {
  // Fifteen digits hide the binary error, so 129809.495 comes back as typed although FormatFloat
  // rounds it down to 129.809,49. A whole number of 15 digits is written out, while 1e15, with 16,
  // goes over to the exponent form.
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {1234.5, "1234,5"},
      {0, "0"},
      {-0.0, "0"},
      {100, "100"},
      {-2.5, "-2,5"},
      {0.1, "0,1"},
      {1.0 / 3, "0,333333333333333"},
      {2.0 / 3, "0,666666666666667"},
      {123456789012345.0, "123456789012345"},
      {0.0001, "0,0001"},
      {1e15, "1E15"},
      {1.5e-7, "1,5E-7"},
      {129809.495, "129809,495"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << Show(c.value);
}

}  // namespace
