// The key list: the order it gives the rows and what changing it keeps.
#include <gtest/gtest.h>

#include "dataset_fixture.h"
#include "host/dataset/client_dataset.h"
#include "host/sysutils/sysutils.h"

using namespace dataset_test;

namespace {

// Id records arrival; Emp and Start make a two-field key with ties and nulls.
void OpenContracts(TnClientDataSet& ds) {
  // Emp 1 has two rows with a null Start (Ids 2 and 7), Emp 2 has two equal keys (1 and 5), and Id
  // 6 has a null Emp. By "Emp;Start" the Ids run 6, 2, 7, 4, 1, 5, 3.
  ds.Open({{"Id", TFieldType::ftInteger}, {"Emp", TFieldType::ftInteger}, {"Start", TFieldType::ftDate}},
          {
              {1, 2, D(2020, 3, 1)},
              {2, 1, Null()},
              {3, 10, D(2020, 1, 1)},
              {4, 1, D(2019, 12, 31)},
              {5, 2, D(2020, 3, 1)},
              {6, Null(), D(2020, 1, 1)},
              {7, 1, Null()},
          });
}

}  // namespace

TEST(KeyOrder, SeveralFieldsNullsFirstEqualKeysInArrivalOrder) {
  TnClientDataSet ds;
  OpenContracts(ds);
  ds.SetIndexFieldNames("Emp;Start");
  // Open left the cursor on Id 1. In key order that row is fifth of seven, so only 1, 5 and 3
  // remain from it on.
  EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 1) << "a new key list keeps the current row";
  EXPECT_EQ(Rest(ds, "Id"), (Texts{"1", "5", "3"}));
  // 10 after 2: numbers compare as numbers, not as their text.
  EXPECT_EQ(Column(ds, "Id"), (Texts{"6", "2", "7", "4", "1", "5", "3"}));
}

// The numeric cases are chosen so that text order would fail: as text "10,5" comes before "9,25"
// and "100" before "20". In the text case null and the empty string both read as "", so their
// relative order is not checked.
TEST(KeyOrder, EachTypeComparesByItsOwnRule) {
  struct Case {
    const char* what;
    TFieldType type;
    std::vector<Variant> arrival;
    Texts ordered;
  } cases[] = {
      // Byte order: upper case before lower case, accented letters after both.
      {"text", TFieldType::ftString, {"b", "B", "ä", "a", "", Null(), "A"}, {"", "", "A", "B", "a", "b", "ä"}},
      // The short date's text would put 05/01/2021 before 20/12/2020.
      {"date", TFieldType::ftDate, {D(2021, 1, 5), D(2020, 12, 20), Null(), D(2020, 6, 1)},
       {"", "01/06/2020", "20/12/2020", "05/01/2021"}},
      {"date-time", TFieldType::ftDateTime,
       {Variant::FromDate(EncodeDate(2020, 1, 1) + EncodeTime(9, 0, 0)), D(2020, 1, 1)},
       {"01/01/2020", "01/01/2020 09:00:00"}},
      {"float", TFieldType::ftFloat, {10.5, 9.25, -1.0, 0.0}, {"-1", "0", "9,25", "10,5"}},
      {"integer", TFieldType::ftInteger, {100, -3, 20, 3}, {"-3", "3", "20", "100"}},
      // Already in order except the last row: the in-order shortcut must not
      // stop at the first pairs.
      {"almost sorted", TFieldType::ftInteger, {1, 2, 3, 4, 0}, {"0", "1", "2", "3", "4"}},
  };
  for (const Case& c : cases) {
    std::vector<TRow> rows;
    for (const Variant& v : c.arrival) rows.push_back({v});
    TnClientDataSet ds;
    // The rows can be moved into Open because the loop builds a new list for each case.
    ds.Open({{"K", c.type}}, std::move(rows));
    ds.SetIndexFieldNames("K");
    EXPECT_EQ(Column(ds, "K"), c.ordered) << c.what;
  }
}

TEST(KeyOrder, NamesAreTrimmedAndFoundWithoutRegardToCase) {
  TnClientDataSet ds;
  OpenContracts(ds);
  ds.SetIndexFieldNames(" emp ; START ");
  // The list is reported exactly as it was given, blanks and case included, although the fields
  // were matched without them.
  EXPECT_EQ(ds.GetIndexFieldNames(), " emp ; START ");
  EXPECT_EQ(Column(ds, "Id"), (Texts{"6", "2", "7", "4", "1", "5", "3"}));
}

TEST(KeyOrder, UnknownNameRaisesAndKeepsTheOrder) {
  TnClientDataSet ds;
  OpenContracts(ds);
  ds.SetName("FuncLocal07");
  ds.SetIndexFieldNames("Start");
  try {
    // Emp exists and Fim does not, so every name must be resolved before anything changes. Taking
    // over Emp first would leave a half-changed key.
    ds.SetIndexFieldNames("Emp;Fim");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "FuncLocal07: Campo 'Fim' não encontrado");
  }
  EXPECT_EQ(ds.GetIndexFieldNames(), "Start");
  // Start puts the null dates first (2, 7), then 31/12/2019 (4), 01/01/2020 (3, 6) and 01/03/2020
  // (1, 5), ties in arrival order.
  EXPECT_EQ(Column(ds, "Id"), (Texts{"2", "7", "4", "3", "6", "1", "5"}));
}

TEST(KeyOrder, EmptyListIsArrivalOrderEvenAfterEditsAndDeletes) {
  TnClientDataSet ds;
  OpenContracts(ds);
  ds.SetIndexFieldNames("Emp;Start");
  // One value for a two-field key compares Emp alone, so 10 finds Id 3. The search also puts the
  // cursor on the row that Delete removes.
  ASSERT_TRUE(ds.FindKey({10}));
  ds.Delete();  // Id 3
  ASSERT_TRUE(ds.FindKey({Null()}));
  ds.Edit();
  ds.FieldByName("Emp").SetAsInteger(5);  // Id 6 moves to the end of the key order
  ds.Post();
  ds.SetIndexFieldNames("");
  EXPECT_EQ(ds.GetIndexFieldNames(), "");
  // Id 6 is back between 5 and 7 although its key moved it, and the deleted 3 leaves no gap.
  // Arrival order must therefore be kept apart from key order.
  EXPECT_EQ(Column(ds, "Id"), (Texts{"1", "2", "4", "5", "6", "7"}));
}

TEST(KeyOrder, SameListKeepsRangeAndRow) {
  TnClientDataSet ds;
  OpenContracts(ds);
  ds.SetIndexFieldNames("Emp;Start");
  // The range on Emp 1 to 2 holds Ids 2, 7, 4, 1 and 5. Next steps to 7, so a reset of the cursor
  // would show as 2 and a lost range as a count of 7.
  ds.SetRange({1}, {2});
  ds.Next();
  ASSERT_EQ(ds.FieldByName("Id").AsInteger(), 7);
  ds.SetIndexFieldNames("Emp;Start");
  EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 7);
  EXPECT_EQ(ds.RecordCount(), 5);
  // The same fields spelled differently are the same list.
  ds.SetIndexFieldNames("EMP; start");
  EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 7);
  EXPECT_EQ(ds.RecordCount(), 5);
}

TEST(KeyOrder, DifferentListDropsRangeAndKeepsRow) {
  TnClientDataSet ds;
  OpenContracts(ds);
  ds.SetIndexFieldNames("Emp;Start");
  ds.SetRange({1}, {1});
  ds.Next();
  ds.Next();
  ASSERT_EQ(ds.FieldByName("Id").AsInteger(), 4);
  // The range on Emp 1 showed 2, 7, 4. Under the new list all seven rows are back, and Id 4 is
  // third, followed by 3, 6, 1, 5.
  ds.SetIndexFieldNames("Start;Id");
  EXPECT_EQ(ds.RecordCount(), 7);
  EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 4);
  EXPECT_EQ(Rest(ds, "Id"), (Texts{"4", "3", "6", "1", "5"}));
}

TEST(KeyOrder, ChangingTheListPostsAPendingEdit) {
  TnClientDataSet ds;
  OpenContracts(ds);
  ds.SetIndexFieldNames("Emp;Start");
  ds.First();
  ds.Edit();
  ds.FieldByName("Emp").SetAsInteger(99);  // Id 6
  // The post has to come before the sort: with Emp still null, Id 6 would stay first, while 99
  // puts it last. Start is no longer part of the key, so 4 comes before 7 again.
  ds.SetIndexFieldNames("Emp");
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 6);
  EXPECT_EQ(ds.FieldByName("Emp").AsInteger(), 99);
  EXPECT_EQ(Column(ds, "Id"), (Texts{"2", "4", "7", "1", "5", "3", "6"}));
}

TEST(KeyOrder, NewRowsKeepTheListAndLoseTheRange) {
  TnClientDataSet ds;
  OpenContracts(ds);
  ds.SetIndexFieldNames("Emp;Start");
  ds.SetRange({2}, {2});
  // ReplaceRows changes the rows but not the columns or the key list. Had the range on Emp 2
  // survived, only Id 10 would be visible.
  ds.ReplaceRows({{8, 3, D(2020, 1, 1)}, {9, 1, D(2020, 1, 1)}, {10, 2, Null()}});
  EXPECT_EQ(ds.GetIndexFieldNames(), "Emp;Start");
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 9) << "the cursor is on the first row in key order";
  EXPECT_EQ(Column(ds, "Id"), (Texts{"9", "10", "8"}));
  EXPECT_THROW(ds.ReplaceRows({{1, 2}}), Exception) << "a row must have a value for every field";
}

TEST(KeyOrder, ListGivenBeforeTheRowsTakesEffectOnOpen) {
  TnClientDataSet ds;
  // No columns exist yet, so the name cannot be checked here; it is matched to a field when Open
  // supplies them.
  ds.SetIndexFieldNames("Emp");
  OpenContracts(ds);
  EXPECT_EQ(ds.GetIndexFieldNames(), "Emp");
  EXPECT_EQ(Column(ds, "Id"), (Texts{"6", "2", "4", "7", "1", "5", "3"}));
}

// Enough rows that a sort falls out of the small-range insertion sort that
// is stable by accident.
TEST(KeyOrder, EqualKeysKeepArrivalOrderInALargeSet) {
  std::vector<TRow> rows;
  // The keys fall as the Ids rise: Ids 0 to 4 get 3, 2, 1, 0, 6. Each of the seven keys is shared
  // by about 71 rows, so both sorting and ties are exercised.
  for (int id = 0; id < 500; ++id) rows.push_back({id, (500 - id) % 7});
  TnClientDataSet ds;
  ds.Open({{"Id", TFieldType::ftInteger}, {"K", TFieldType::ftInteger}}, std::move(rows));
  ds.SetIndexFieldNames("K");
  // Keys and Ids start at 0, so -1 lies below both and the first row passes without a special
  // case.
  int64_t lastKey = -1;
  int64_t lastId = -1;
  int count = 0;
  for (ds.First(); !ds.Eof(); ds.Next(), ++count) {
    const int64_t key = ds.FieldByName("K").AsInteger();
    const int64_t id = ds.FieldByName("Id").AsInteger();
    ASSERT_GE(key, lastKey) << "at Id " << id;
    // Ids must rise only within one key; when the key changes they start again from a low value.
    if (key == lastKey) {
      ASSERT_GT(id, lastId) << "key " << key;
    }
    lastKey = key;
    lastId = id;
  }
  // The order checks would also pass if rows were lost, so the count proves that the walk met all
  // 500.
  EXPECT_EQ(count, 500);
}
