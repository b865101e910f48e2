// Class names, the error class and the text helpers.
#include "host/sysutils/sysutils.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace nrw::sample {
// Sits in a named, nested namespace so that the name has a qualifier to lose. The body overrides
// nothing, so the expected "TSampleReport" must come from the object's own type.
class TSampleReport : public TObject {};
}  // namespace nrw::sample

namespace {

// The unnamed namespace gives this class a qualifier too, one whose spelling differs between
// compilers; it must be dropped just as a named one is.
class TLocalThing : public TObject {};

TEST(TObject, ClassNameIsTheDynamicClassWithoutNamespace) {
  // Held through a pointer to the base, so a name taken from the static type would give "TObject"
  // and fail the next check.
  const std::unique_ptr<TObject> report = std::make_unique<nrw::sample::TSampleReport>();
  EXPECT_EQ(report->ClassName(), "TSampleReport");
  EXPECT_EQ(TObject().ClassName(), "TObject");
  EXPECT_EQ(TLocalThing().ClassName(), "TLocalThing");
}

TEST(Exception, CarriesTheMessageBothWays) {
  try {
    throw Exception("Período inválido: a data final é anterior à inicial.");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Período inválido: a data final é anterior à inicial.");
    // The reference cast throws std::bad_cast if the object caught as a runtime_error is not an
    // Exception, so this line checks the type as well as the text.
    EXPECT_EQ(dynamic_cast<const Exception&>(e).Message(), e.what());
  }
}

TEST(Trim, RemovesControlCodesAndBlanksOnly) {
  // Texts with a NUL inside are built with an explicit length, since a plain literal would end at
  // the NUL: the six bytes are tab, CR, LF, NUL, x and 0x1F. Trimming the left leaves two of them,
  // trimming the right five. 0x7F stays, though it is a control code too.
  const struct {
    std::string in, both, left, right;
  } cases[] = {
      {"  abc  ", "abc", "abc  ", "  abc"},
      {std::string("\t\r\n\0x\x1f", 6), "x", std::string("x\x1f", 2), std::string("\t\r\n\0x", 5)},
      {"   ", "", "", ""},
      {"", "", "", ""},
      {" a b ", "a b", "a b ", " a b"},
      // UTF-8 bytes are above 127 and stay, "ç" included.
      {" \xC3\xA7\xC3\xA3o ", "\xC3\xA7\xC3\xA3o", "\xC3\xA7\xC3\xA3o ", " \xC3\xA7\xC3\xA3o"},
      {"\x7f", "\x7f", "\x7f", "\x7f"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trim(c.in), c.both) << "'" << c.in << "'";
    EXPECT_EQ(TrimLeft(c.in), c.left) << "'" << c.in << "'";
    EXPECT_EQ(TrimRight(c.in), c.right) << "'" << c.in << "'";
  }
}

TEST(StrToInt, AcceptedAndRefusedTexts) {
  const struct {
    const char* text;
    bool ok;
    // Read only where ok is true; the zeros of the refused rows are fillers. Blanks are accepted
    // before the number and refused after it: "  -17" passes, "12 " does not.
    int64_t value;
  } cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"  -17", true, -17},
      {"+5", true, 5},
      {"007", true, 7},
      {"9223372036854775807", true, std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"", false, 0},
      {"  ", false, 0},
      {"-", false, 0},
      {"12a", false, 0},
      {"1 2", false, 0},
      {"12 ", false, 0},
      {"1.5", false, 0},
      {"--1", false, 0},
      {"0x10", false, 0},
  };
  for (const auto& c : cases) {
    int64_t out = -99;
    EXPECT_EQ(TryStrToInt64(c.text, out), c.ok) << "'" << c.text << "'";
    // No row has -99 as its value, so getting it back can only mean the default was used, even for
    // a text that might be misread as 0.
    EXPECT_EQ(StrToInt64Def(c.text, -99), c.ok ? c.value : -99) << "'" << c.text << "'";
    if (c.ok) EXPECT_EQ(StrToInt64(c.text), c.value) << "'" << c.text << "'";
    else EXPECT_THROW(StrToInt64(c.text), Exception) << "'" << c.text << "'";
  }
}

TEST(StrToInt, IntDefRefusesWhatDoesNotFitAnInt) {
  EXPECT_EQ(StrToIntDef("2147483647", -1), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so the plain literal with a
  // minus would not be an int expression.
  EXPECT_EQ(StrToIntDef("-2147483648", -1), -2147483647 - 1);
  // One past the largest int still fits in 64 bits, so it is the narrower range that refuses it,
  // not the syntax.
  EXPECT_EQ(StrToIntDef("2147483648", -1), -1);
  EXPECT_EQ(StrToIntDef("x", 3), 3);
}

TEST(StrToInt, MessageNamesTheText) {
  try {
    StrToInt64("abc");
    // Reached only if nothing was thrown; without it the test would pass having compared no
    // message.
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "'abc' não é um valor inteiro válido");
  }
}

TEST(StrToFloat, OnlyFiniteNumbersAsSqlWritesThem) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1.25", true, 1.25},   {" -3 ", true, -3},   {"+0.5", true, 0.5},     {"1e3", true, 1000},
      {"1,25", false, 0},     {"", false, 0},       {"1.2.3", false, 0},     {"1e400", false, 0},
      // What the C library would read as not-a-number or infinity.
      {"NaN", false, 0},      {"nan", false, 0},    {"-nan", false, 0},      {"+NAN", false, 0},
      {"nan(1)", false, 0},   {"inf", false, 0},    {"-INF", false, 0},      {"+Inf", false, 0},
      {"Infinity", false, 0}, {"-infinity", false, 0}, {" inf ", false, 0},
  };
  for (const auto& c : cases) {
    double out = -99;
    EXPECT_EQ(TryStrToFloat(c.text, out), c.ok) << "'" << c.text << "'";
    // A refused text must leave out as it was, so the -99 set above has to survive. Exact
    // comparison holds because the accepted values, such as 1.25 and 0.5, have exact binary forms.
    EXPECT_EQ(out, c.ok ? c.value : -99) << "'" << c.text << "'";
  }
}

TEST(IntToHex, MinimumDigitsUpperCaseNeverCut) {
  const struct {
    uint64_t value;
    // A minimum, not a width: 255 with 8 is padded to "000000FF", 0xABCDEF with 2 keeps its six
    // digits, and 0 with 0 still gives one digit.
    int digits;
    const char* expected;
  } cases[] = {
      {0, 8, "00000000"},        {255, 8, "000000FF"},          {0xABCDEF, 2, "ABCDEF"},
      {0, 0, "0"},               {0x123456789ULL, 8, "123456789"}, {~0ULL, 1, "FFFFFFFFFFFFFFFF"},
      {10, 1, "A"},
  };
  for (const auto& c : cases) EXPECT_EQ(IntToHex(c.value, c.digits), c.expected) << c.value << ", " << c.digits;
}

TEST(CaseFolding, AsciiOnly) {
  EXPECT_EQ(UpperCase("CodigoEmpresa_1"), "CODIGOEMPRESA_1");
  EXPECT_EQ(LowerCase("CodigoEmpresa_1"), "codigoempresa_1");
  // Only the first and last letters change; the two bytes each of ç and ã pass through untouched.
  EXPECT_EQ(UpperCase("ação"), "AçãO");
  EXPECT_TRUE(SameText("fsValorSal", "FSVALORSAL"));
  // One letter short: a text that is merely the start of the other is not the same.
  EXPECT_FALSE(SameText("fsValorSal", "fsValorSa"));
  EXPECT_FALSE(SameText("[", "{"));  // 0x5B and 0x7B differ by the case bit
}

}  // namespace
