// Variant conversions between the kinds parameters and fields carry.
#include "host/sysutils/variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sysutils/sysutils.h"

namespace {

// Puts the kind in front of the text, since AsString alone can't tell Variant(7) from
// Variant("7"), or null from an empty string. The quotes make blanks visible in failure messages.
std::string KindOf(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::Null: return "null";
    case Variant::Kind::Integer: return "integer " + v.AsString();
    case Variant::Kind::Float: return "float " + v.AsString();
    case Variant::Kind::String: return "string '" + v.AsString() + "'";
    case Variant::Kind::Date: return "date " + v.AsString();
    case Variant::Kind::Boolean: return "boolean " + v.AsString();
  }
  // Reached only by a value outside the listed kinds. With no default label in the switch,
  // compilers can warn when a new kind is not handled.
  return "?";
}

// Null converts quietly, unlike an empty string, which raises when read as a number or a date.
TEST(Variant, NullReadsAsZeroEmptyAndTheZeroDate) {
  const Variant v;
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.AsInteger(), 0);
  EXPECT_EQ(v.AsFloat(), 0);
  EXPECT_EQ(v.AsString(), "");
  EXPECT_EQ(v.AsDateTime(), ZeroDate);
  EXPECT_FALSE(v.AsBoolean());
}

TEST(Variant, AsString) {
  // Floats print with a decimal comma and here stop at 15 significant digits, as 1/3 shows. A date
  // prints its time only when the day has a fraction: adding 0.5 appends 12:00:00.
  const struct {
    Variant value;
    const char* expected;
  } cases[] = {
      {Variant(42), "42"},
      {Variant(int64_t{-9000000000}), "-9000000000"},
      {Variant(1234.5), "1234,5"},
      {Variant(1.0 / 3), "0,333333333333333"},
      {Variant(true), "True"},
      {Variant("texto"), "texto"},
      {Variant::FromDate(EncodeDate(2020, 3, 1)), "01/03/2020"},
      {Variant::FromDate(EncodeDate(2020, 3, 1) + 0.5), "01/03/2020 12:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.AsString(), c.expected) << KindOf(c.value);
}

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3; rounding to even would give 2 and
// -2. Dates round as well: 43891.75 becomes 43892, the following day. Text may have blanks on both
// sides, although StrToInt64 refuses "12 ".
TEST(Variant, AsInteger) {
  const struct {
    Variant value;
    int64_t expected;
  } cases[] = {
      {Variant(7), 7},          {Variant(2.5), 3},          {Variant(-2.5), -3},     {Variant(2.4999), 2},
      {Variant(" 12"), 12},     {Variant("-3 "), -3},       {Variant(true), 1},      {Variant(false), 0},
      {Variant::FromDate(43891.75), 43892},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.AsInteger(), c.expected) << KindOf(c.value);
}

TEST(Variant, NumberReadsOfTextThatIsNoNumberRaise) {
  // "1,5" is a valid float text but is not rounded to an integer, and 1e300 is a number far
  // outside int64_t.
  for (const Variant& v : {Variant("abc"), Variant(""), Variant("1,5"), Variant("12x"), Variant(1e300)})
    EXPECT_THROW(v.AsInteger(), Exception) << KindOf(v);
  // One separator is the limit: "1.234,5" is refused because the point is not taken as a thousands
  // mark.
  for (const Variant& v : {Variant("abc"), Variant(""), Variant("1,5.0"), Variant("1.234,5")})
    EXPECT_THROW(v.AsFloat(), Exception) << KindOf(v);
  try {
    Variant("abc").AsInteger();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "'abc' não é um valor inteiro válido");
  }
}

// Text may use either a comma or a point for decimals. The expected values are exact in binary,
// which is why plain equality works here.
TEST(Variant, AsFloat) {
  const struct {
    Variant value;
    double expected;
  } cases[] = {
      {Variant(3), 3},        {Variant(1.25), 1.25},   {Variant("1,25"), 1.25}, {Variant("1.25"), 1.25},
      {Variant(" -2 "), -2},  {Variant::FromDate(43891.5), 43891.5},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.AsFloat(), c.expected) << KindOf(c.value);
}

// Numbers count as days: 43891 is 1 March 2020, and the fraction is the time of day, so 43891.5 is
// noon.
TEST(Variant, AsDateTimeReadsTheShortFormAndIso) {
  const TDateTime day = EncodeDate(2020, 3, 1);
  const struct {
    Variant value;
    TDateTime expected;
  } cases[] = {
      {Variant::FromDate(day), day},  {Variant("01/03/2020"), day},  {Variant("1/3/2020 "), day},
      {Variant("2020-03-01"), day},   {Variant("2020-03-01 12:00:00"), day + 0.5},
      {Variant(43891), day},          {Variant(43891.5), day + 0.5},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.AsDateTime(), c.expected) << KindOf(c.value);
  // 31/02/2020 is refused rather than rolled over into March.
  for (const Variant& v : {Variant("31/02/2020"), Variant("ontem"), Variant("")})
    EXPECT_THROW(v.AsDateTime(), Exception) << KindOf(v);
}

TEST(Variant, AsBoolean) {
  EXPECT_TRUE(Variant("true").AsBoolean());
  EXPECT_FALSE(Variant("False").AsBoolean());
  EXPECT_TRUE(Variant("1").AsBoolean());
  EXPECT_FALSE(Variant(0.0).AsBoolean());
  // Unknown words raise instead of reading as false.
  EXPECT_THROW(Variant("talvez").AsBoolean(), Exception);
}

// Integer and float compare by value, so 2 equals 2.0. Other mixed pairs differ even where a
// conversion would agree: Variant(true).AsInteger() is 1, yet the boolean is not equal to 1.
// String comparison is case-sensitive.
TEST(Variant, Equality) {
  EXPECT_EQ(Variant(), Variant());
  EXPECT_EQ(Variant(2), Variant(int64_t{2}));
  EXPECT_EQ(Variant(2), Variant(2.0));
  EXPECT_EQ(Variant("a"), Variant(std::string("a")));
  EXPECT_EQ(Variant::FromDate(10), Variant::FromDate(10));
  EXPECT_FALSE(Variant() == Variant(0));
  EXPECT_FALSE(Variant("2") == Variant(2));
  EXPECT_FALSE(Variant::FromDate(10) == Variant(10.0));
  EXPECT_FALSE(Variant(true) == Variant(1));
  EXPECT_FALSE(Variant("a") == Variant("A"));
}

// Values share one payload between the kinds, so every copy, move and
// assignment that changes the kind must carry the right payload across;
// the texts are long enough to live on the heap, where a slip leaks or
// frees twice under the sanitizers.
TEST(Variant, CopiesMovesAndAssignmentsAcrossKindsKeepTheValue) {
  const std::string longText(40, 'x');
  const std::vector<Variant> all = {Variant(),     Variant(7),    Variant(2.5), Variant(longText),
                                    Variant("ab"), Variant(true), Variant::FromDate(45000.25)};
  for (const Variant& from : all) {
    // Pairs each value with each starting value, itself included, so assignment is also tried
    // within one kind and between a long and a short string.
    for (const Variant& to : all) {
      Variant copied = to;
      copied = from;
      EXPECT_EQ(KindOf(copied), KindOf(from));
      Variant moved = to;
      // The move takes from a copy, because the list is const and its values are needed again in
      // later rounds.
      Variant source = from;
      moved = std::move(source);
      EXPECT_EQ(KindOf(moved), KindOf(from));
      Variant self = from;
      const Variant& alias = self;
      // Self-assignment: an operator that released the old text before copying would read freed
      // memory.
      self = alias;
      EXPECT_EQ(KindOf(self), KindOf(from));
    }
    const Variant copy(from);
    EXPECT_EQ(KindOf(copy), KindOf(from));
    // Construction is checked apart from assignment because there is no earlier payload to
    // release.
    Variant source = from;
    const Variant moved(std::move(source));
    EXPECT_EQ(KindOf(moved), KindOf(from));
  }
}

// Text() does not convert: Variant(12).AsString() is "12", but its Text() is empty.
TEST(Variant, TextIsTheTextOfAStringAndEmptyForOtherKinds) {
  EXPECT_EQ(Variant(" a b ").Text(), " a b ");
  EXPECT_EQ(Variant(12).Text(), "");
  EXPECT_EQ(Variant(1.5).Text(), "");
  EXPECT_EQ(Variant::FromDate(45000).Text(), "");
  EXPECT_EQ(Variant().Text(), "");
}

}  // namespace
