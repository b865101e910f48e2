// The split of a run's rows: contiguous slices in order that cover every
// row once, sizes within one row of each other, never an empty slice but
// for no rows at all; and datasets of any run of the rows.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/dataset/client_dataset.h"
#include "host/report/split/row_slices.h"
#include "support/exception_message.h"

namespace {

using nrw::report::RowRange;

TEST(RowSlices, SlicesCoverEveryRowOnceInOrderAndEvenly) {
  struct Case {
    RowRange range;
    int count;
    std::vector<RowRange> expected;
  };
  const Case cases[] = {
      {{0, 10}, 3, {{0, 4}, {4, 7}, {7, 10}}},
      {{0, 9}, 3, {{0, 3}, {3, 6}, {6, 9}}},
      {{0, 2}, 8, {{0, 1}, {1, 2}}},     // no slice without a row
      {{0, 0}, 4, {{0, 0}}},             // no rows: one slice, which still runs the set-up
      {{5, 12}, 2, {{5, 9}, {9, 12}}},   // --slice's range split further by --jobs
      {{0, 7}, 1, {{0, 7}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nrw::report::SplitRange(c.range, c.count), c.expected) << c.range.begin << ".." << c.range.end << " / "
                                                                      << c.count;
  }
  for (int rows = 0; rows < 30; ++rows)
    for (int count = 1; count < 9; ++count) {
      int next = 0;
      for (int k = 0; k < count; ++k) {
        const RowRange slice = nrw::report::SliceRows(rows, k, count);
        EXPECT_EQ(slice.begin, next) << rows << " " << k << "/" << count;
        EXPECT_LE(slice.Size() - nrw::report::SliceRows(rows, count - 1, count).Size(), 1);
        next = slice.end;
      }
      EXPECT_EQ(next, rows);
    }
  EXPECT_EXCEPTION_MESSAGE(nrw::report::SliceRows(10, 3, 3), "Fatia 4/3 inválida.");
  EXPECT_EXCEPTION_MESSAGE(nrw::report::SliceRows(10, -1, 3), "Fatia 0/3 inválida.");
}

TEST(RowSlices, ARangeOfTheTableIsADatasetOfThoseRows) {
  TnClientDataSet main;
  main.SetName("ContratosCTPS01");
  std::vector<TRow> rows;
  for (int i = 0; i < 6; ++i) rows.push_back({Variant(int64_t{i}), i == 2 ? Variant() : Variant("n" + std::to_string(i))});
  main.Open({{"Codigo", TFieldType::ftInteger}, {"Nome", TFieldType::ftString}}, rows);
  const nrw::report::RowTable table(main);
  EXPECT_EQ(table.Rows(), 6);
  const auto slice = table.Range({2, 5});
  EXPECT_EQ(slice->Name(), "ContratosCTPS01");
  EXPECT_EQ(slice->RecordCount(), 3);
  EXPECT_EQ(slice->FieldByName("Nome").DataType(), TFieldType::ftString);
  std::vector<std::string> seen;
  for (slice->First(); !slice->Eof(); slice->Next())
    seen.push_back(slice->Fields(0).AsString() + ":" + slice->Fields(1).AsString());
  EXPECT_EQ(seen, (std::vector<std::string>{"2:", "3:n3", "4:n4"}));
  EXPECT_TRUE(table.Range({3, 3})->IsEmpty());
}

// The table reads a client dataset where it is: in the order of its key
// list, inside its range, and from several threads at once, each slice
// getting the rows a walk of the dataset meets.
TEST(RowSlices, ATableOfAKeyedDatasetInARangeGivesItsRowsInKeyOrder) {
  TnClientDataSet main;
  std::vector<TRow> rows;
  for (int i = 0; i < 40; ++i) rows.push_back({Variant(int64_t{(i * 17) % 40}), Variant("n" + std::to_string(i))});
  main.Open({{"Codigo", TFieldType::ftInteger}, {"Nome", TFieldType::ftString}}, rows);
  main.SetIndexFieldNames("Codigo");
  main.SetRange({Variant(int64_t{5})}, {Variant(int64_t{34})});
  std::vector<std::string> walked;
  for (main.First(); !main.Eof(); main.Next())
    walked.push_back(main.Fields(0).AsString() + ":" + main.Fields(1).AsString());
  main.Next();  // the table starts from the first row wherever the cursor is
  const nrw::report::RowTable table(main);
  ASSERT_EQ(table.Rows(), 30);
  const std::vector<RowRange> parts = nrw::report::SplitRange({0, 30}, 7);
  std::vector<std::vector<std::string>> seen(parts.size());
  std::vector<std::thread> threads;
  for (size_t k = 0; k < parts.size(); ++k)
    threads.emplace_back([&, k] {
      for (int pass = 0; pass < 50; ++pass) {
        const auto slice = table.Range(parts[k]);
        std::vector<std::string> got;
        for (slice->First(); !slice->Eof(); slice->Next())
          got.push_back(slice->Fields(0).AsString() + ":" + slice->Fields(1).AsString());
        seen[k] = std::move(got);
      }
    });
  for (std::thread& thread : threads) thread.join();
  std::vector<std::string> joined;
  for (const auto& part : seen) joined.insert(joined.end(), part.begin(), part.end());
  EXPECT_EQ(joined, walked);
}

}  // namespace
