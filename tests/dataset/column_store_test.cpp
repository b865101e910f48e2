// The column store: every value reads back as it was given, whatever form
// its column had to take on the way, and rows compare as their values do.
#include "host/dataset/column_store.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "host/dataset/field_value.h"
#include "host/sysutils/sysutils.h"

namespace {

using nrw::dataset::ColumnStore;
using nrw::dataset::CompareValues;

// Same kind and same bits: a float's NaN and -0 included.
bool Identical(const Variant& a, const Variant& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Variant::Kind::Null: return true;
    case Variant::Kind::Integer:
    case Variant::Kind::Boolean: return a.AsInteger() == b.AsInteger();
    case Variant::Kind::String: return a.Text() == b.Text();
    case Variant::Kind::Float:
    case Variant::Kind::Date:
      return std::bit_cast<uint64_t>(a.AsFloat()) == std::bit_cast<uint64_t>(b.AsFloat());
  }
  return false;
}

std::string Show(const Variant& v) {
  if (v.IsNull()) return "null";
  if (v.kind() == Variant::Kind::String) return "'" + v.Text() + "' (" + std::to_string(v.Text().size()) + " bytes)";
  return v.AsString();
}

Variant Day(double d) { return Variant::FromDate(d); }

struct ColumnCase {
  const char* what;
  TFieldType type;
  std::vector<Variant> values;
};

// Each sequence walks its column through the forms it can take: a null
// before the first value, distances from the first value that need 1, 2,
// 4 and then 8 bytes, and values the compact forms cannot hold at all.
std::vector<ColumnCase> Cases() {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  std::vector<Variant> texts = {Variant(), Variant(""), Variant("SP"), Variant("SP"), Variant("RJ"), Variant("SP")};
  // Long texts push the offsets past one and then two bytes, and a length
  // past one byte of its prefix.
  for (int i = 0; i < 300; ++i) texts.emplace_back(std::string(static_cast<std::size_t>(i % 7) * 40, 'a' + i % 26));
  texts.emplace_back(std::string(70000, 'z'));
  texts.emplace_back("Empresa Modelo Ltda");
  texts.emplace_back("Ação");
  texts.emplace_back("");
  texts.emplace_back("Empresa Modelo Ltda");
  return {
      {"whole numbers", TFieldType::ftInteger,
       {Variant(), Variant(5), Variant(5 + 127), Variant(5 - 128), Variant(5 + 128), Variant(), Variant(5 + 32767),
        Variant(5 - 32768), Variant(5 + 32768), Variant(40000), Variant(-40000),
        Variant(int64_t{3000000000}), Variant(int64_t{-3000000000}), Variant(0)}},
      // From the largest whole number to the smallest the distance overflows.
      {"whole numbers at the ends of their range", TFieldType::ftInteger,
       {Variant(kMax), Variant(kMin), Variant(), Variant(int64_t{0}), Variant(kMax - 1)}},
      {"booleans", TFieldType::ftBoolean, {Variant(true), Variant(), Variant(false), Variant(true)}},
      {"floats", TFieldType::ftFloat,
       {Variant(1.25), Variant(), Variant(-0.0), Variant(std::nan("")), Variant(1e300), Variant(3.0)}},
      {"days, then a day with a time", TFieldType::ftDate,
       {Variant(), Day(45000), Day(45001), Day(-700000), Day(2958465), Day(0), Day(45000.5), Day(45000), Variant()}},
      {"a minus-zero day keeps its sign", TFieldType::ftDateTime, {Day(-0.0), Day(1)}},
      // Found by fuzzing: the column turned to 8-byte cells before it had any.
      {"a day with a time first", TFieldType::ftDateTime, {Day(45000.25), Day(45000)}},
      {"texts", TFieldType::ftString, texts},
      // A value of another kind (as a test or an untyped column gives) turns
      // the column into plain values, the earlier ones unchanged.
      {"an integer column given text", TFieldType::ftInteger,
       {Variant(7), Variant(1000), Variant("7"), Variant(), Variant(8)}},
      {"an undecided column", TFieldType::ftUnknown, {Variant(), Variant(), Variant(1), Variant("x")}},
  };
}

ColumnStore Filled(const ColumnCase& c) {
  ColumnStore store({c.type});
  for (const Variant& v : c.values) store.Append(0, v);
  store.Seal(c.values.size());
  return store;
}

// The same values through the appends a fill uses, each by its own kind.
ColumnStore FilledByKind(const ColumnCase& c) {
  ColumnStore store({c.type});
  for (const Variant& v : c.values) {
    switch (v.kind()) {
      case Variant::Kind::Null: store.AppendNull(0); break;
      case Variant::Kind::Integer: store.AppendWhole(0, v.AsInteger()); break;
      case Variant::Kind::Float: store.AppendReal(0, v.AsFloat()); break;
      case Variant::Kind::Date: store.AppendDay(0, v.AsDateTime()); break;
      case Variant::Kind::String: store.AppendText(0, v.Text()); break;
      case Variant::Kind::Boolean: store.Append(0, v); break;
    }
  }
  store.Seal(c.values.size());
  return store;
}

TEST(ColumnStore, EveryValueReadsBackAsItWasGiven) {
  for (const ColumnCase& c : Cases()) {
    const ColumnStore byKind = FilledByKind(c);
    for (std::size_t row = 0; row < c.values.size(); ++row) {
      EXPECT_TRUE(Identical(byKind.Value(0, row), c.values[row]))
          << c.what << ", row " << row << " appended by kind: " << Show(byKind.Value(0, row)) << " for "
          << Show(c.values[row]);
    }
    const ColumnStore store = Filled(c);
    ASSERT_EQ(store.RowCount(), c.values.size()) << c.what;
    Variant reused("a text whose buffer the reads reuse");
    for (std::size_t row = 0; row < c.values.size(); ++row) {
      EXPECT_TRUE(Identical(store.Value(0, row), c.values[row]))
          << c.what << ", row " << row << ": " << Show(store.Value(0, row)) << " for " << Show(c.values[row]);
      store.ReadInto(0, row, reused);
      EXPECT_TRUE(Identical(reused, c.values[row])) << c.what << ", row " << row << " read into a used value";
    }
  }
}

TEST(ColumnStore, RowsCompareAsTheirValuesDo) {
  for (const ColumnCase& c : Cases()) {
    const ColumnStore store = Filled(c);
    for (std::size_t a = 0; a < c.values.size(); ++a) {
      for (std::size_t b = 0; b < c.values.size(); ++b) {
        const int expected = CompareValues(c.values[a], c.values[b]);
        EXPECT_EQ(store.Compare(0, a, b), expected) << c.what << ": rows " << a << " and " << b;
        EXPECT_EQ(store.CompareTo(0, a, c.values[b]), expected) << c.what << ": row " << a << " and value " << b;
      }
    }
  }
}

TEST(ColumnStore, ASetValueMayWidenTheColumnAndLeavesTheOthers) {
  for (const ColumnCase& c : Cases()) {
    ColumnStore store = Filled(c);
    std::vector<Variant> expected = c.values;
    // Every value written over its neighbour's row, back to front, then a
    // null over the first: each write may need a wider form than the rows
    // had.
    for (std::size_t row = expected.size(); row-- > 1;) {
      store.Set(0, row, expected[row - 1]);
      expected[row] = expected[row - 1];
    }
    store.Set(0, 0, Variant());
    expected[0] = Variant();
    for (std::size_t row = 0; row < expected.size(); ++row) {
      EXPECT_TRUE(Identical(store.Value(0, row), expected[row]))
          << c.what << ", row " << row << ": " << Show(store.Value(0, row)) << " for " << Show(expected[row]);
    }
  }
}

TEST(ColumnStore, AConvertedColumnHoldsItsValuesAsTheNewType) {
  ColumnStore store({TFieldType::ftInteger, TFieldType::ftString});
  const std::vector<int64_t> numbers = {1, 300, -70000, int64_t{1} << 40};
  for (int64_t n : numbers) {
    store.Append(0, Variant(n));
    store.Append(1, Variant(std::to_string(n)));
  }
  store.Append(0, Variant());
  store.Append(1, Variant());
  store.Seal(numbers.size() + 1);

  store.Convert(0, TFieldType::ftFloat);
  EXPECT_EQ(store.Type(0), TFieldType::ftFloat);
  for (std::size_t row = 0; row < numbers.size(); ++row) {
    EXPECT_TRUE(Identical(store.Value(0, row), Variant(static_cast<double>(numbers[row])))) << row;
    EXPECT_EQ(store.Value(1, row).Text(), std::to_string(numbers[row])) << "the other column is left alone";
  }
  EXPECT_TRUE(store.Value(0, numbers.size()).IsNull());
}

TEST(ColumnStore, RowsAreCompleteOnlyWhenEveryColumnHasItsValue) {
  ColumnStore store({TFieldType::ftInteger, TFieldType::ftString});
  store.Append(0, Variant(1));
  store.Append(1, Variant("a"));
  store.Append(0, Variant(2));
  EXPECT_THROW(store.Seal(2), Exception);
  store.Append(1, Variant("b"));
  store.Seal(2);
  EXPECT_EQ(store.RowCount(), 2u);

  // A reset store is empty for its new columns, and fills as a new one.
  store.Reset({TFieldType::ftDate});
  EXPECT_EQ(store.ColumnCount(), 1);
  EXPECT_EQ(store.RowCount(), 0u);
  store.Append(0, Day(45000));
  store.Seal(1);
  EXPECT_TRUE(Identical(store.Value(0, 0), Day(45000)));
}

}  // namespace
