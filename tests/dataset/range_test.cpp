// Key ranges and key search on the key list.
#include <gtest/gtest.h>

#include "dataset_fixture.h"
#include "host/dataset/client_dataset.h"
#include "host/sysutils/sysutils.h"

using namespace dataset_test;

namespace {

// Already in key order "Emp;Start", as a stored query delivers its rows.
class RangeTest : public ::testing::Test {
 protected:
  // Ids a to f follow the key order, so the expected lists can be read straight off this table.
  // Row f has a null date, to show where nulls fall in ranges and searches.
  void SetUp() override {
    ds.Open({{"Id", TFieldType::ftString}, {"Emp", TFieldType::ftInteger}, {"Start", TFieldType::ftDate}},
            {
                {"a", 1, D(2020, 1, 1)},
                {"b", 1, D(2020, 2, 1)},
                {"c", 1, D(2020, 3, 1)},
                {"d", 2, D(2020, 1, 15)},
                {"e", 2, D(2020, 2, 1)},
                {"f", 3, Null()},
            });
    ds.SetIndexFieldNames("Emp;Start");
  }
  std::string Current() { return ds.FieldByName("Id").AsString(); }

  TnClientDataSet ds;
};

}  // namespace

// The given values are compared with the leading key fields, in order, as one composite key. From
// (1, 15 Feb) to (2, 15 Jan) gives c and d: c has Emp 1 and a later date, d equals the end, and e
// is past it. A start after the end gives an empty view, not an error.
TEST_F(RangeTest, RowsBetweenBothEndsInclusive) {
  // Dates are held as day numbers, so the bare number finds the same row as the date value.
  const double feb1 = EncodeDate(2020, 2, 1);
  struct Case {
    const char* what;
    std::vector<Variant> start, end;
    Texts rows;
  } cases[] = {
      {"both ends on rows", {1, D(2020, 2, 1)}, {1, D(2020, 3, 1)}, {"b", "c"}},
      {"fewer values than key fields", {1}, {2}, {"a", "b", "c", "d", "e"}},
      {"one key value", {2}, {2}, {"d", "e"}},
      {"a null date is compared as a value", {3}, {3}, {"f"}},
      {"null start is below every date", {1, Null()}, {1, D(2020, 1, 1)}, {"a"}},
      {"across the first field", {1, D(2020, 2, 15)}, {2, D(2020, 1, 15)}, {"c", "d"}},
      {"between rows", {1, D(2020, 1, 2)}, {1, D(2020, 1, 31)}, {}},
      {"beyond the last row", {4}, {9}, {}},
      {"start after end", {2}, {1}, {}},
      {"text for a whole number", {"2"}, {"2"}, {"d", "e"}},
      {"a plain number for a date", {1, feb1}, {1, feb1}, {"b"}},
      {"text for a date", {1, "01/02/2020"}, {1, "2020-03-01"}, {"b", "c"}},
      {"no values", {}, {}, {"a", "b", "c", "d", "e", "f"}},
  };
  // Each range is set over the previous one without CancelRange, so a leftover bound would show up
  // in the next case.
  for (const Case& c : cases) {
    ds.SetRange(c.start, c.end);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ds.RecordCount(), static_cast<int>(c.rows.size()));
    EXPECT_EQ(ds.IsEmpty(), c.rows.empty());
    // Positioned on the first row of the range without a First.
    EXPECT_EQ(Rest(ds, "Id"), c.rows);
    // Column calls First, which must go to the first row of the range and not of the dataset.
    EXPECT_EQ(Column(ds, "Id"), c.rows);
  }
}

TEST_F(RangeTest, EmptyRangeHasNoCurrentRow) {
  // The range falls between rows a and b. With no current row, reading a field raises an error
  // just as Edit and Delete do.
  ds.SetRange({1, D(2020, 1, 2)}, {1, D(2020, 1, 31)});
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_THROW(ds.FieldByName("Id").AsString(), Exception);
  EXPECT_THROW(ds.Edit(), Exception);
  EXPECT_THROW(ds.Delete(), Exception);
}

TEST_F(RangeTest, NewRangeReplacesTheOldOne) {
  ds.SetRange({1}, {1});
  ds.SetRange({2}, {3});
  EXPECT_EQ(Column(ds, "Id"), (Texts{"d", "e", "f"}));
  // A range refused for its end value, and a key search in between, leave
  // the range in force as it was.
  EXPECT_THROW(ds.SetRange({1}, {"y"}), Exception);
  // The search moves the cursor to f but must leave the bounds alone. In the refused call above,
  // the start value 1 is valid by itself; had it been stored before the end was checked, rows a to
  // c would join the view.
  EXPECT_TRUE(ds.FindKey({3}));
  ds.First();
  EXPECT_EQ(Column(ds, "Id"), (Texts{"d", "e", "f"}));
}

TEST_F(RangeTest, CancelRangeKeepsTheCurrentRow) {
  ds.SetRange({2}, {2});
  ds.Next();
  // Row e is second of two inside the range but fifth of six outside it, so the cursor has to
  // follow the row and not its position.
  ds.CancelRange();
  EXPECT_EQ(Current(), "e");
  EXPECT_EQ(ds.RecordCount(), 6);
  EXPECT_EQ(Rest(ds, "Id"), (Texts{"e", "f"}));
}

TEST_F(RangeTest, NeedsAKeyListAndNoMoreValuesThanKeys) {
  EXPECT_THROW(ds.SetRange({1, D(2020, 1, 1), 3}, {1}), Exception);
  EXPECT_THROW(ds.SetRange({"x"}, {"y"}), Exception) << "text that is no number on a whole-number key";
  EXPECT_THROW(ds.FindKey({1, D(2020, 1, 1), 3}), Exception);
  // Without a key list there is nothing to compare with, so even a single value is refused.
  ds.SetIndexFieldNames("");
  EXPECT_THROW(ds.SetRange({1}, {1}), Exception);
  EXPECT_THROW(ds.FindKey({1}), Exception);
}

TEST_F(RangeTest, FindKeyGoesToTheFirstMatchOrStays) {
  ds.First();
  ds.Next();
  EXPECT_TRUE(ds.FindKey({2}));
  EXPECT_EQ(Current(), "d");
  // The cursor stands on d and the match lies before it, so the search covers the whole view, not
  // just the rows ahead.
  EXPECT_TRUE(ds.FindKey({1, D(2020, 2, 1)}));
  EXPECT_EQ(Current(), "b");
  EXPECT_TRUE(ds.FindKey({3, Null()}));
  EXPECT_EQ(Current(), "f");

  ds.FindKey({1, D(2020, 2, 1)});
  // 2 February falls between b and c. There is no move to the nearest row: the call returns false
  // and the cursor stays on b, as it does for values below the first key (0) and above the last
  // (4).
  EXPECT_FALSE(ds.FindKey({1, D(2020, 2, 2)}));
  EXPECT_EQ(Current(), "b");
  EXPECT_FALSE(ds.FindKey({0}));
  EXPECT_FALSE(ds.FindKey({4}));
  EXPECT_EQ(Current(), "b");
}

TEST_F(RangeTest, FindKeyLooksOnlyInsideTheRange) {
  // The view holds b, c and d. Rows a and e, searched for below, exist in the dataset but lie just
  // outside the two ends.
  ds.SetRange({1, D(2020, 2, 1)}, {2, D(2020, 1, 15)});
  ds.Next();
  ASSERT_EQ(Current(), "c");
  EXPECT_FALSE(ds.FindKey({1, D(2020, 1, 1)}));
  EXPECT_FALSE(ds.FindKey({2, D(2020, 2, 1)}));
  EXPECT_EQ(Current(), "c");
  // The first match of the range, not of the whole dataset.
  EXPECT_TRUE(ds.FindKey({1}));
  EXPECT_EQ(Current(), "b");
}

TEST_F(RangeTest, RangeOnTheLeadingDateAsTheSectionsUseIt) {
  // The new key list sorts the rows again: f, a, d, b, e, c. Rows b and e share 1 February and are
  // ordered by Emp.
  ds.SetIndexFieldNames("Start;Emp");
  ds.SetRange({D(2020, 1, 15)}, {D(2020, 2, 1)});
  EXPECT_EQ(Column(ds, "Id"), (Texts{"d", "b", "e"}));
  // A refill for the next contract drops the range.
  ds.ReplaceRows({{"g", 1, D(2019, 1, 1)}, {"h", 1, D(2021, 1, 1)}});
  // Neither new date lies between 15 January and 1 February 2020, so a range still in force would
  // count 0 rows here.
  EXPECT_EQ(ds.RecordCount(), 2);
  // The key list outlives the refill, so a new range can be set at once; it falls between g and h
  // and is empty.
  ds.SetRange({D(2020, 1, 1)}, {D(2020, 12, 31)});
  EXPECT_TRUE(ds.IsEmpty());
}

// The rows ahead of the cursor, read without moving it, in the view's order
// and inside its range only.
TEST_F(RangeTest, ValuesAheadFollowTheViewAndStopAtItsEnd) {
  const int id = ds.FieldByName("Id").Index();
  // ValueAhead returns false when no row lies that far ahead; the dash stands for that in the
  // expectations.
  const auto ahead = [&](std::size_t n) {
    Variant value;
    return ds.ValueAhead(id, n, value) ? value.AsString() : std::string("-");
  };
  ds.SetIndexFieldNames("Start");  // the null first, then by date
  ds.First();
  ds.Next();
  // Positions count from zero within the view: f is 0 and a is 1.
  EXPECT_EQ(ds.Position(), 1u);
  EXPECT_EQ(ahead(0), "a");
  EXPECT_EQ(ahead(1), "d");
  // Position 1 plus 4 is 5, the last of the six rows, so one step more gives nothing.
  EXPECT_EQ(ahead(4), "c");
  EXPECT_EQ(ahead(5), "-");
  EXPECT_EQ(Current(), "a") << "the cursor moved";

  ds.SetIndexFieldNames("Emp;Start");
  ds.SetRange({1}, {1});
  ds.Next();
  EXPECT_EQ(ds.Position(), 1u);
  EXPECT_EQ(ahead(1), "c");
  // The cursor is on b and the range holds a, b and c. Two rows ahead is d, which exists in the
  // dataset but not in the view.
  EXPECT_EQ(ahead(2), "-") << "a row past the range";
}
