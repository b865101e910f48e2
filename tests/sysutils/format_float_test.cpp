// FormatFloat and FloatToStr against the texts the platform prints.
#include "host/sysutils/format_float.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

#include "host/sysutils/format_settings.h"

namespace {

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

TEST(FormatFloat, OptionalDigitsAndLiterals) {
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

class FloatSettings : public ::testing::Test {
 protected:
  void TearDown() override { FormatSettings = saved_; }
  TFormatSettings saved_ = FormatSettings;
};

TEST_F(FloatSettings, SeparatorsComeFromTheSettingsNotThePattern) {
  FormatSettings.DecimalSeparator = '.';
  FormatSettings.ThousandSeparator = ',';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891), "1,234,567.89");
  EXPECT_EQ(FloatToStr(1234.5), "1234.5");
}

TEST(FloatToStr, FifteenSignificantDigitsWithoutTrailingZeros) {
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
