/*
 * Cuts a range of rows into nearly equal contiguous parts and builds a separate dataset for any of
 * them. RowTable settles at construction where rows come from: a client dataset is read in place,
 * any other is walked once into a column store. Range then fills a new store from that source,
 * changing nothing in the table.
 */
#include "host/report/split/row_slices.h"

#include <string>

#include "host/sysutils/sysutils.h"

namespace nrw::report {

RowRange SliceRows(int rows, int index, int count) {
  if (count < 1 || index < 0 || index >= count)
    throw Exception("Fatia " + std::to_string(index + 1) + "/" + std::to_string(count) + " inválida.");
  const int base = rows / count;
  const int larger = rows % count;  // the first `larger` slices get one row more
  // Each earlier larger slice shifts the start by one row: 10 rows in 3 slices give [0, 4), [4, 7)
  // and [7, 10).
  const int begin = index * base + (index < larger ? index : larger);
  return {begin, begin + base + (index < larger ? 1 : 0)};
}

std::vector<RowRange> SplitRange(RowRange range, int count) {
  const int parts = range.Size() < 1 ? 1 : (count < range.Size() ? count : range.Size());
  std::vector<RowRange> out;
  for (int i = 0; i < parts; ++i) {
    const RowRange part = SliceRows(range.Size(), i, parts);
    // SliceRows counts from 0, so its result is shifted to where the range starts.
    out.push_back({range.begin + part.begin, range.begin + part.end});
  }
  return out;
}

RowTable::RowTable(TDataSet& from) : name_(from.Name()) {
  for (int c = 0; c < from.FieldCount(); ++c) {
    defs_.push_back({from.Fields(c).FieldName(), from.Fields(c).DataType()});
    types_.push_back(from.Fields(c).DataType());
  }
  // Comes before the choice of source, as both need the cursor on the first row.
  from.First();
  if (const auto* client = dynamic_cast<const TCustomClientDataSet*>(&from)) {
    source_ = client;
    rows_ = client->RecordCount();
    return;
  }
  copied_.Reset(types_);
  std::size_t rows = 0;
  for (; !from.Eof(); from.Next(), ++rows)
    for (int c = 0; c < from.FieldCount(); ++c) copied_.Append(c, from.CurrentValue(c));
  copied_.Seal(rows);
  rows_ = static_cast<int>(rows);
}

std::unique_ptr<TDataSet> RowTable::Range(RowRange range) const {
  nrw::dataset::ColumnStore store(types_);
  const int columns = static_cast<int>(types_.size());
  Variant value;
  for (int row = range.begin; row < range.end; ++row)
    for (int c = 0; c < columns; ++c) {
      if (source_ != nullptr)
        source_->ValueAhead(c, static_cast<std::size_t>(row), value);
      else
        copied_.ReadInto(c, static_cast<std::size_t>(row), value);
      store.Append(c, value);
    }
  // Values were appended column by column, so the number of rows is given here.
  store.Seal(static_cast<std::size_t>(range.Size()));
  auto dataset = std::make_unique<TnClientDataSet>();
  dataset->SetName(name_);
  dataset->OpenStore(defs_, std::move(store));
  return dataset;
}

}  // namespace nrw::report
