// nFormatStr masks: the two the report uses, each directive, and the masks
// and values that must be refused.
#include "host/payroll/nformat_mask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>

#include "host/payroll/Xelosfuncoes_u.h"
#include "host/sysutils/date_time.h"
#include "host/sysutils/format_settings.h"
#include "host/sysutils/sysutils.h"

namespace {

using Xelosfuncoes_u::nFormatStr;

// Eleven whole places and two decimals: the picture has 2+3+3+3 places before the comma and two
// after it, and the counts must agree with TR or the mask is refused. The Z in the units place is
// what makes zero print as "0,00", and ED drops the blanks that suppressed places would leave.
// Directives may be parted by ';' or ','.
const std::string kMoney = "TR(11,2);AR;ED;FSM,JD;MP(99.999.999.99Z,ZZ)";
// SL turns a null or zero date into empty text, PL pads the month with a zero, and CDT=/ fixes the
// separator whatever the locale's is.
const std::string kCompetence = "TD;FJT,SL,PL;MP(MM/CCYY);CDT=/";

// Tells the kinds apart in failure messages, so that the text '12' and the integer 12 do not look
// alike.
std::string Describe(const Variant& v) {
  std::ostringstream os;
  switch (v.kind()) {
    case Variant::Kind::Null: return "null";
    // Seventeen significant digits identify a double exactly. The stream's default of six would
    // show 129809.495 as 129809 and hide the digits that decide the rounding.
    case Variant::Kind::Float: os << "float " << std::setprecision(17) << v.AsFloat(); return os.str();
    case Variant::Kind::String: return "text '" + v.AsString() + "'";
    case Variant::Kind::Date: return "date " + v.AsString();
    default: return v.AsString();
  }
}

struct Case {
  std::string mask;
  Variant value;
  std::string expected;
};

// The try stands inside the loop, so a case that raises is reported with its mask and value and
// the rest of the table still runs.
void ExpectAll(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    try {
      EXPECT_EQ(nFormatStr(c.mask, c.value), c.expected) << c.mask << " with " << Describe(c.value);
    } catch (const Exception& e) {
      ADD_FAILURE() << c.mask << " with " << Describe(c.value) << " raised: " << e.Message();
    }
  }
}

// Null counts as zero here, and text is read with the decimal comma. 99999999999.99 fills all
// eleven whole places, the largest amount the mask takes, and -0.5 must keep its sign although its
// whole part is zero.
TEST(MoneyMask, WritesGroupedAmountsWithoutLeadingBlanks) {
  ExpectAll({
      {kMoney, Variant(1234.5), "1.234,50"},
      {kMoney, Variant(0.0), "0,00"},
      {kMoney, Variant(), "0,00"},
      {kMoney, Variant(0.5), "0,50"},
      {kMoney, Variant(12.0), "12,00"},
      {kMoney, Variant(999.0), "999,00"},
      {kMoney, Variant(1000.0), "1.000,00"},
      {kMoney, Variant(1234567.891), "1.234.567,89"},
      {kMoney, Variant(99999999999.99), "99.999.999.999,99"},
      {kMoney, Variant(1500), "1.500,00"},
      {kMoney, Variant("1234,5"), "1.234,50"},
      {kMoney, Variant(-1234.5), "-1.234,50"},
      {kMoney, Variant(-0.5), "-0,50"},
      {kMoney, Variant(-7), "-7,00"},
  });
}

// AR rounds as FormatFloat does: on the double's own value, ties away from
// zero; and a negative amount that rounds to nothing loses its sign.
TEST(MoneyMask, RoundsLikeFormatFloat) {
  // 0.125 is exact in binary, so it is a real tie and goes up to 0,13. 129809.495 is not: its
  // double lies just below the tie and gives 49. The last case rounds down and so stays within
  // eleven whole digits, whereas 99999999999.996 would carry into a twelfth and is refused in a
  // later test.
  ExpectAll({
      {kMoney, Variant(129809.495), "129.809,49"},
      {kMoney, Variant(0.125), "0,13"},
      {kMoney, Variant(-0.125), "-0,13"},
      {kMoney, Variant(999.995), "1.000,00"},
      {kMoney, Variant(-0.001), "0,00"},
      {kMoney, Variant(99999999999.994), "99.999.999.999,99"},
  });
}

// The time of day must be dropped, not rounded. 31 March 2020 at 18:00 is day 43921.75; rounded to
// the nearest day it would be 43922, which is 1 April, and the wrong month would be printed.
TEST(CompetenceMask, EveryDayOfAMonthIsTheSameMonth) {
  for (int day = 1; day <= 31; ++day) {
    const TDateTime d = EncodeDate(2020, 3, day);
    EXPECT_EQ(nFormatStr(kCompetence, Variant::FromDate(d)), "03/2020") << DateToStr(d);
    EXPECT_EQ(nFormatStr(kCompetence, Variant::FromDate(d + 0.75)), "03/2020") << DateTimeToStr(d + 0.75);
  }
  // A date may also come as text, year first or day first, or as a plain day number: 43905 is 15
  // March 2020. Null and the zero date give empty text because of SL; without it null is written
  // as 30/12/1899.
  ExpectAll({
      {kCompetence, Variant::FromDate(EncodeDate(1999, 12, 31)), "12/1999"},
      {kCompetence, Variant::FromDate(EncodeDate(2001, 1, 1)), "01/2001"},
      {kCompetence, Variant("2020-03-15"), "03/2020"},
      {kCompetence, Variant("15/03/2020"), "03/2020"},
      {kCompetence, Variant(43905.0), "03/2020"},
      {kCompetence, Variant(), ""},
      {kCompetence, Variant::FromDate(ZeroDate), ""},
  });
}

TEST(NumberMasks, PictureWidthSignsAndTruncation) {
  // In 99.99Z,ZZ the amount 12.5 leaves three digit places empty, and the point among them is
  // blanked too, hence four blanks before "12,50". A minus adds one column: nine characters become
  // ten. Cutting works on decimal text because 0.29 * 100 is 28.999999999999996 in binary and
  // would give 0,28. A Z makes the whole places after it print, and the decimals before it. The
  // eighteen-digit TI case must not pass through a double, which would turn it into -10^18, one
  // digit too many.
  ExpectAll({
      // Without ED suppressed places stay as blanks, keeping columns aligned.
      {"TR(5,2);MP(99.99Z,ZZ)", Variant(12.5), "    12,50"},
      {"TR(5,2);MP(99.99Z,ZZ)", Variant(12345.0), "12.345,00"},
      {"TR(5,2);ED;MP(99.99Z,ZZ)", Variant(12.5), "12,50"},
      {"TR(5,2);AR", Variant(1234.5), " 1.234,50"},
      {"TR(5,2);ED", Variant(1234.5), "1.234,50"},
      // The sign beside the digits or at the edge of the field.
      {"TR(5,2);FSM,JD", Variant(-3.0), "     -3,00"},
      {"TR(5,2);FSM,JE", Variant(-3.0), "-     3,00"},
      {"TR(5,2);ED;FSP", Variant(-3.0), "(3,00)"},
      {"TR(5,2);ED;FSP", Variant(3.0), "3,00"},
      // Without AR the digits are cut from the shortest decimal text.
      {"TR(5,2);ED", Variant(1.999), "1,99"},
      {"TR(5,2);ED", Variant(0.29), "0,29"},
      {"TR(5,2);ED", Variant(-1.999), "-1,99"},
      {"TR(5,2);ED;AR", Variant(1.999), "2,00"},
      // '9' decimals print only up to the last significant digit.
      {"TR(3,2);ED;MP(99Z,99)", Variant(1.5), "1,5"},
      {"TR(3,2);ED;MP(99Z,99)", Variant(1.05), "1,05"},
      {"TR(3,2);ED;MP(99Z,99)", Variant(1.0), "1"},
      {"TR(3,2);MP(99Z,99)", Variant(1.0), "  1   "},
      {"TR(3,2);ED;MP(99Z,9Z)", Variant(1.0), "1,00"},
      {"TR(3,2);ED;MP(999,99)", Variant(0.0), ""},
      {"TR(3,0);MP(ZZZ)", Variant(7), "007"},
      {"TR(3,0);MP(Z99)", Variant(7), "007"},
      // Which separator is the point depends on the decimals, not the character.
      {"TR(4,2);ED;MP(9,99Z.ZZ)", Variant(1234.5), "1.234,50"},
      {"TR(6,0);ED;MP(999,99Z)", Variant(123456), "123.456"},
      {"TI(4);ED", Variant(1234), "1.234"},
      {"TI(4)", Variant(12), "   12"},
      {"ti(4); ed ;;", Variant(12), "12"},
      {"TI(18);ED", Variant(int64_t{-999999999999999999}), "-999.999.999.999.999.999"},
  });
}

// Without PL, day and month are padded with blanks, which ED removes; with both, PL's zeros stay.
// An empty CDT joins the parts, and CDT leaves a '-' written in the picture as it is. With FAM the
// value is year and month in one number, 202003, or the same as text, where a leading blank is
// allowed.
TEST(DateMasks, PicturesPaddingAndSeparators) {
  const Variant d = Variant::FromDate(EncodeDate(2020, 3, 5));
  ExpectAll({
      {"TD", d, " 5/ 3/2020"},
      {"TD;PL", d, "05/03/2020"},
      {"TD;ED", d, "5/3/2020"},
      {"TD;PL;ED", d, "05/03/2020"},
      {"TD;PL;CDT=-", d, "05-03-2020"},
      {"TD;PL;CDT=", d, "05032020"},
      {"TD;PL;MP(CCYY-MM-DD);CDT=.", d, "2020-03-05"},
      {"TD;PL;MP(YYYY/MM)", d, "2020/03"},
      {"TD;PL;MP(DD/MM/YY)", Variant::FromDate(EncodeDate(1999, 11, 25)), "25/11/99"},
      {"TD;PL;MP(CC)", Variant::FromDate(EncodeDate(1999, 11, 25)), "19"},
      {"TD;PL;MP(dd.mm.ccyy)", d, "05.03.2020"},
      {"TD;PL", Variant(), "30/12/1899"},
      {"TD;FAM;PL;MP(MM/CCYY)", Variant(202003), "03/2020"},
      {"TD;FAM;PL;MP(MM/CCYY)", Variant(" 202012"), "12/2020"},
      {"TD;FAM;SL;PL;MP(MM/CCYY)", Variant(), ""},
  });
}

// FormatSettings is global, so a test that changes it has to put it back or later tests would read
// and write numbers and dates with the wrong separators.
class LocaleSettings : public ::testing::Test {
 protected:
  void TearDown() override { FormatSettings = saved_; }
  // Copied while the fixture is being built, before the test body can change the global.
  TFormatSettings saved_ = FormatSettings;
};

TEST_F(LocaleSettings, PictureSeparatorsAreWrittenAsTheLocalesOwn) {
  // The separators are swapped against the picture in kMoney, which is itself written with '.' for
  // thousands and ',' for decimals. The output must follow these settings and not the characters
  // of the picture.
  FormatSettings.DecimalSeparator = '.';
  FormatSettings.ThousandSeparator = ',';
  FormatSettings.DateSeparator = '-';
  EXPECT_EQ(nFormatStr(kMoney, Variant(1234567.891)), "1,234,567.89");
  EXPECT_EQ(nFormatStr("TD;PL", Variant::FromDate(EncodeDate(2020, 3, 5))), "05-03-2020");
  // An explicit CDT outranks the locale.
  EXPECT_EQ(nFormatStr(kCompetence, Variant::FromDate(EncodeDate(2020, 3, 5))), "03/2020");
}

TEST(MaskErrors, UnreadableMasksAreRefusedNamingTheMask) {
  const char* bad[] = {
      "",
      "AR;ED",
      "TR(11,2);XX",
      "TR(11,2);TD",
      "TR(11)",
      "TR(0,2)",
      "TR(19,2)",
      "TR(11,10)",
      "TR(a,2)",
      "TI(4,1)",
      "TD(1)",
      "TR(11,2);AR(1)",
      "TR(11,2);MP(99.999.999.99ZZZ)",
      "TR(11,2);MP(999,99)",
      "TR(11,2);MP(99.999.999.99Z,ZZZ)",
      "TR(2,2);MP(9Z,Z,Z)",
      "TR(3,0);MP(9X9)",
      "TR(3,0);MP(999.)",
      "TR(6,0);MP(999..999)",
      "TR(11,2);MP()",
      "TR(11,2);MP",
      "TR(11,2);MP(99.999.999.99Z,ZZ",
      "TR(11,2);MP(9(9)",
      "TR(11,2);MP(99Z,ZZ);MP(99Z,ZZ)",
      "TR(11,2);FSM;FSP",
      "TR(11,2);JE,JD",
      "TR(11,2);CDT=/",
      "TR(11,2);SL",
      "TD;AR",
      "TD;FSM",
      "TD;FJT,FAM",
      "TD;MP(MM/CCYYY)",
      "TD;MP(QQ/MM)",
      "TD;MP(D/M)",
      "TD;MP(DD_MM)",
      "TD;CDT=//",
      "TD;CDT",
      "TD;CDT=/;CDT=-",
      "TD x",
      "TD;1",
  };
  for (const char* mask : bad) {
    try {
      nFormatStr(mask, Variant(1.0));
      ADD_FAILURE() << "'" << mask << "' was accepted";
    } catch (const Exception& e) {
      // The start of the message matters as much as the raise. A refused value begins with
      // "Valor", so a mask that was wrongly read and failed only when writing 1.0 would still be
      // caught here.
      const std::string prefix = std::string("Máscara de formatação '") + mask + "' inválida: ";
      EXPECT_EQ(e.Message().substr(0, prefix.size()), prefix) << e.Message();
    }
  }
}

TEST(MaskErrors, MessagesSayWhatIsWrong) {
  try {
    // Parse is called without a value, which shows that the fault is found while reading the mask.
    nrw::payroll::NFormatMask::Parse("TR(11,2);XY");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Máscara de formatação 'TR(11,2);XY' inválida: diretiva desconhecida 'XY'.");
  }
  try {
    nrw::payroll::NFormatMask::Parse("TR(11,2);MP(999,99)");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "Máscara de formatação 'TR(11,2);MP(999,99)' inválida: figura '999,99': tem 5 posições de dígito; "
              "o tipo pede 11 inteiras e 2 decimais.");
  }
}

TEST(MaskErrors, ValuesOfTheWrongKindOrTooLarge) {
  // These masks are all readable, so the refusal must come from the value. Empty text is refused
  // although null is written as zero. 99999999999.996 is within range until AR rounds it to
  // 100000000000.00, which has twelve whole digits. 202013 has no such month, and 2020.5 is not a
  // whole number.
  const std::vector<std::pair<std::string, Variant>> bad = {
      {kMoney, Variant("abc")},
      {kMoney, Variant("")},
      {kMoney, Variant(true)},
      {kMoney, Variant::FromDate(EncodeDate(2020, 3, 1))},
      {kMoney, Variant(100000000000.0)},
      {kMoney, Variant(-100000000000.0)},
      {kMoney, Variant(99999999999.996)},
      {kMoney, Variant(std::numeric_limits<double>::quiet_NaN())},
      {kMoney, Variant(std::numeric_limits<double>::infinity())},
      {"TI(4)", Variant(12345)},
      {kCompetence, Variant("ontem")},
      {kCompetence, Variant(true)},
      {kCompetence, Variant(1e12)},
      {"TD;FAM", Variant(202013)},
      {"TD;FAM", Variant(2020.5)},
      {"TD;FAM", Variant("março")},
  };
  for (const auto& [mask, value] : bad) {
    try {
      const std::string text = nFormatStr(mask, value);
      ADD_FAILURE() << mask << " wrote " << Describe(value) << " as '" << text << "'";
    } catch (const Exception& e) {
      // Searched for anywhere in the message and not at its start, since the value's own text
      // comes first.
      const std::string prefix = "' não pode ser formatado pela máscara '" + mask + "': ";
      EXPECT_NE(e.Message().find(prefix), std::string::npos) << e.Message();
    }
  }
  try {
    // The table above already fails if this value is accepted; here the complete wording is
    // compared.
    nFormatStr(kMoney, Variant("abc"));
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Valor 'abc' não pode ser formatado pela máscara '" + kMoney + "': não é um número.");
  }
}

}  // namespace
