// In-memory edits: delete during a walk, post moving an edited key, cancel,
// and the edit state's rules.
#include <gtest/gtest.h>

#include <set>

#include "dataset_fixture.h"
#include "host/dataset/client_dataset.h"
#include "host/sysutils/sysutils.h"

using namespace dataset_test;

namespace {

// Rows 1 to `count` in that order, with no key list set. A count of 0 gives an open dataset that
// has its column but no rows.
void OpenNumbers(TnClientDataSet& ds, int count) {
  std::vector<TRow> rows;
  for (int i = 1; i <= count; ++i) rows.push_back({i});
  ds.Open({{"N", TFieldType::ftInteger}}, std::move(rows));
}

// Same rows as the range suite: key order "Emp;Start".
void OpenContracts(TnClientDataSet& ds) {
  ds.Open({{"Id", TFieldType::ftString}, {"Emp", TFieldType::ftInteger}, {"Start", TFieldType::ftDate}},
          {
              {"a", 1, D(2020, 1, 1)},
              {"b", 1, D(2020, 2, 1)},
              {"c", 1, D(2020, 3, 1)},
              {"d", 2, D(2020, 1, 15)},
              {"e", 2, D(2020, 2, 1)},
          });
  // The rows were given in key order already, so the view still reads a, b, c, d, e, and that is
  // also the arrival order that settles equal keys.
  ds.SetIndexFieldNames("Emp;Start");
}

}  // namespace

// The normalising walk: "while not Eof: if condition Delete else Next".
TEST(Delete, WalkSeesEveryRowOnce) {
  struct Case {
    const char* what;
    std::set<int> doomed;
    Texts left;
  } cases[] = {
      {"a middle row", {3}, {"1", "2", "4", "5"}},
      {"the last row", {5}, {"1", "2", "3", "4"}},
      {"the first row", {1}, {"2", "3", "4", "5"}},
      {"neighbours, up to the end", {2, 4, 5}, {"1", "3"}},
      {"every row", {1, 2, 3, 4, 5}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TnClientDataSet ds;
    OpenNumbers(ds, 5);
    std::vector<int> seen;
    // The loop header has no step because Delete already makes the following row current. A Next
    // after it would skip one: with 2 deleted, 3 is current, and moving on would reach 4 with 3
    // never seen.
    for (ds.First(); !ds.Eof();) {
      const int n = static_cast<int>(ds.Fields(0).AsInteger());
      seen.push_back(n);
      if (c.doomed.count(n)) {
        ds.Delete();
      } else {
        ds.Next();
      }
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Column(ds, "N"), c.left);
    EXPECT_EQ(ds.RecordCount(), static_cast<int>(c.left.size()));
    EXPECT_EQ(ds.IsEmpty(), c.left.empty());
  }
}

TEST(Delete, NextRowBecomesCurrentOrTheEnd) {
  TnClientDataSet ds;
  OpenContracts(ds);
  ASSERT_TRUE(ds.FindKey({1, D(2020, 2, 1)}));
  ds.Delete();
  EXPECT_EQ(ds.FieldByName("Id").AsString(), "c");
  // The bounds give only Emp, the first key field, so both remaining rows of Emp 1 are in view.
  // The range starts on a, and Next reaches c.
  ds.SetRange({1}, {1});
  ds.Next();
  ds.Delete();  // c, the last row of the range
  // d still follows in key order, but it lies outside the range, so the cursor is at the end.
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecordCount(), 1);
  // Row a is still in view, so this is the error for no current row, not the one for an empty
  // dataset.
  EXPECT_EQ(ErrorOf([&] { ds.Delete(); }), "Não é possível excluir: nenhuma linha corrente")
      << "at the end there is no row to delete";
  // Lifting the range shows that b and c left the dataset itself, not just the view.
  ds.CancelRange();
  EXPECT_EQ(Column(ds, "Id"), (Texts{"a", "d", "e"}));
}

TEST(Delete, EmptyDataSetRaises) {
  TnClientDataSet ds;
  OpenNumbers(ds, 0);
  EXPECT_EQ(ErrorOf([&] { ds.Delete(); }), "Não é possível excluir de um conjunto de dados vazio");
  EXPECT_EQ(ErrorOf([&] { ds.Edit(); }), "Não é possível editar: nenhuma linha corrente");
}

TEST(Delete, PendingEditIsDroppedWithTheRow) {
  TnClientDataSet ds;
  OpenNumbers(ds, 2);
  ds.Edit();
  ds.Fields(0).SetAsInteger(9);
  ds.Delete();
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
  // Row 1 is gone along with its unposted 9; neither value may show up in row 2.
  EXPECT_EQ(Column(ds, "N"), (Texts{"2"}));
}

TEST(Post, EditedKeyMovesTheRowAndTheCursorFollows) {
  TnClientDataSet ds;
  OpenContracts(ds);
  ds.First();
  ds.Edit();
  ds.FieldByName("Emp").SetAsInteger(2);  // a: (2, 01/01/2020), before d
  ds.Post();
  EXPECT_EQ(ds.FieldByName("Id").AsString(), "a");
  EXPECT_EQ(Rest(ds, "Id"), (Texts{"a", "d", "e"}));
  EXPECT_EQ(Column(ds, "Id"), (Texts{"b", "c", "a", "d", "e"}));

  // Onto b's key from below: b arrived first, so it stays first.
  ASSERT_TRUE(ds.FindKey({2, D(2020, 2, 1)}));
  ds.Edit();
  ds.FieldByName("Emp").SetAsInteger(1);  // e
  ds.Post();
  // e now has the key (1, 01/02/2020), equal to b's, and sits right after it. Rest starts at the
  // cursor, so b is missing from the list, which proves the cursor followed e.
  EXPECT_EQ(Rest(ds, "Id"), (Texts{"e", "c", "a", "d"}));
  // Onto d's key from above: c arrived first, so it goes before d.
  ASSERT_TRUE(ds.FindKey({1, D(2020, 3, 1)}));
  ds.Edit();
  ds.FieldByName("Emp").SetAsInteger(2);
  ds.FieldByName("Start").SetAsDateTime(EncodeDate(2020, 1, 15));
  ds.Post();
  EXPECT_EQ(Column(ds, "Id"), (Texts{"b", "e", "a", "c", "d"}));
  // And a moved row is found by key where it now is.
  ASSERT_TRUE(ds.FindKey({2, D(2020, 1, 15)}));
  // c and d share this key; the search stops on the first of them in view order.
  EXPECT_EQ(ds.FieldByName("Id").AsString(), "c");
}

TEST(Post, RowEditedOutOfTheRangeLeavesTheView) {
  TnClientDataSet ds;
  OpenContracts(ds);
  ds.SetRange({1}, {1});
  ds.Edit();
  ds.FieldByName("Emp").SetAsInteger(3);  // a
  ds.Post();
  // a moved to the end of the key order with Emp 3, yet the cursor does not follow it there,
  // because it left the range.
  EXPECT_EQ(ds.FieldByName("Id").AsString(), "b") << "the row that followed is current";
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(Column(ds, "Id"), (Texts{"b", "c"}));

  // Leaving through the top of the range while staying in key order.
  ASSERT_TRUE(ds.FindKey({1, D(2020, 3, 1)}));
  ds.Edit();
  ds.FieldByName("Emp").SetAsInteger(2);
  ds.FieldByName("Start").SetAsDateTime(EncodeDate(2020, 1, 2));
  ds.Post();
  // c's new key (2, 02/01/2020) still sorts between b and d, so its place is unchanged. It is out
  // of range all the same, and no row of the range follows it.
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(Column(ds, "Id"), (Texts{"b"}));
  ds.CancelRange();
  // a comes last with Emp 3, and c keeps its place ahead of d.
  EXPECT_EQ(Column(ds, "Id"), (Texts{"b", "c", "d", "e", "a"}));
}

TEST(Post, RowEditedBelowTheRangeInPlaceLeavesTheView) {
  TnClientDataSet ds;
  OpenContracts(ds);
  // Full keys as bounds, both inclusive: b and c are in view, and b is current.
  ds.SetRange({1, D(2020, 2, 1)}, {1, D(2020, 3, 1)});
  ds.Edit();
  // The new key (1, 15/01/2020) falls between a and c, so the row does not move, but it is now
  // under the lower bound. Checking the range only for rows that move would leave b in view.
  ds.FieldByName("Start").SetAsDateTime(EncodeDate(2020, 1, 15));  // b, still after a
  ds.Post();
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.FieldByName("Id").AsString(), "c");
  EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(Post, WithoutAKeyListARowNeverMoves) {
  TnClientDataSet ds;
  ds.Open({{"N", TFieldType::ftInteger}}, {{3}, {1}, {2}});
  ds.Next();
  ds.Edit();
  // A 9 would sort last under a key on N; here it must stay second, with 2 still next.
  ds.Fields(0).SetAsInteger(9);
  ds.Post();
  EXPECT_EQ(ds.Fields(0).AsInteger(), 9);
  ds.Next();
  EXPECT_EQ(ds.Fields(0).AsInteger(), 2);
  EXPECT_EQ(Column(ds, "N"), (Texts{"3", "9", "2"}));
}

TEST(Post, MovingOnPostsThePendingEdit) {
  TnClientDataSet ds;
  OpenNumbers(ds, 3);
  ds.Edit();
  ds.Fields(0).SetAsInteger(7);
  // Moving with an edit open stores the row first, so the 7 is kept and the state is back to
  // browse.
  ds.Next();
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
  ds.First();
  EXPECT_EQ(ds.Fields(0).AsInteger(), 7);
}

TEST(Cancel, RestoresTheRowAndItsPlace) {
  TnClientDataSet ds;
  OpenContracts(ds);
  ds.First();
  ds.Edit();
  // With Emp 9 the row would sort last, so the final order also shows that the cancelled key never
  // moved it.
  ds.FieldByName("Emp").SetAsInteger(9);
  ds.FieldByName("Id").SetAsString("z");
  ds.Cancel();
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(ds.FieldByName("Id").AsString(), "a");
  EXPECT_EQ(ds.FieldByName("Emp").AsInteger(), 1);
  EXPECT_EQ(Column(ds, "Id"), (Texts{"a", "b", "c", "d", "e"}));
}

TEST(Edit, NeedsACurrentRow) {
  TnClientDataSet ds;
  OpenNumbers(ds, 1);
  // With a single row, Next reaches the end: the dataset has a row but none is current, and Edit
  // must refuse.
  ds.Next();
  EXPECT_THROW(ds.Edit(), Exception);
  EXPECT_EQ(ErrorOf([&] { ds.SetCurrentValue(0, Variant(1)); }), "O conjunto de dados não está em edição");
}

TEST(LiveCount, FollowsConstructionAndRelease) {
  // Counts are compared with this starting value, so datasets alive elsewhere in the process do
  // not disturb the test.
  const int before = TDataSet::LiveCount();
  {
    auto first = std::make_unique<TnClientDataSet>();
    // Held through the base type, so its release is counted when destroyed by way of TDataSet.
    std::unique_ptr<TDataSet> second = std::make_unique<TnClientDataSet>();
    EXPECT_EQ(TDataSet::LiveCount(), before + 2);
    second.reset();
    EXPECT_EQ(TDataSet::LiveCount(), before + 1);
  }
  EXPECT_EQ(TDataSet::LiveCount(), before);
}

TEST(Provider, IsOwnedByTheDataSet) {
  struct Probe : TObject {
    explicit Probe(bool& gone) : gone_(gone) {}
    ~Probe() override { gone_ = true; }
    bool& gone_;
  };
  // Declared outside the block because the probe keeps a reference to it and writes to it while
  // the dataset is being destroyed.
  bool gone = false;
  {
    TnClientDataSet ds;
    auto probe = std::make_unique<Probe>(gone);
    // Taken before the move, which leaves `probe` empty.
    TObject* raw = probe.get();
    ds.SetProvider(std::move(probe));
    EXPECT_EQ(ds.Provider(), raw);
  }
  EXPECT_TRUE(gone);
}
