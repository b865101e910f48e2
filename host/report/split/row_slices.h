// How a run's main dataset is split for printing in slices: contiguous runs
// of its rows in its order, and a dataset of any run of them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/dataset/client_dataset.h"
#include "host/dataset/column_store.h"
#include "host/dataset/dataset.h"

namespace nrw::report {

// Rows [begin, end) of a dataset, counted from 0 in its order.
struct RowRange {
  int begin = 0;
  int end = 0;
  int Size() const { return end - begin; }
  bool operator==(const RowRange&) const = default;
};

// The `index`-th (from 0) of `count` contiguous slices of `rows` rows:
// slices in order, their sizes differing by at most one, the larger ones
// first. Raises Exception "Fatia K/N inválida." unless 0 <= index < count.
RowRange SliceRows(int rows, int index, int count);

// `range` cut into at most `count` parts, each of at least one row (a range
// of no rows gives one empty part), as SliceRows cuts it.
std::vector<RowRange> SplitRange(RowRange range, int count);

// The rows of a dataset, from which a dataset of any run of them is made,
// from any number of threads at once. A client dataset's rows are read where
// they are, so that each slice copies only its own rows, on its own thread;
// the rows of any other dataset are copied once, here.
class RowTable {
 public:
  // Takes `from`'s columns and rows, in the order a walk from First meets
  // them; `from`'s cursor moves to its first row. A client dataset is read
  // again by Range: until the table goes, nothing may move its cursor or
  // change its rows.
  explicit RowTable(TDataSet& from);

  int Rows() const { return rows_; }
  // A new client dataset with the table's columns and the rows of `range`
  // (inside the table), on its first row. It carries the name of the
  // dataset copied and no query: nothing refreshes a main dataset.
  std::unique_ptr<TDataSet> Range(RowRange range) const;

 private:
  std::string name_;
  std::vector<TFieldDef> defs_;
  std::vector<TFieldType> types_;
  int rows_ = 0;
  // The client dataset read in place, on its first row, or nullptr.
  const TCustomClientDataSet* source_ = nullptr;
  // The copied rows of any other dataset.
  nrw::dataset::ColumnStore copied_;
};

}  // namespace nrw::report
