// The in-memory client dataset: rows held in memory, ordered and keyed by a
// key list, with key ranges, key search and in-memory edits.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/dataset/column_store.h"
#include "host/dataset/dataset.h"

struct TFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::ftString;
};

using TRow = std::vector<Variant>;

class TCustomClientDataSet : public TDataSet {
 public:
  TCustomClientDataSet();
  ~TCustomClientDataSet() override;

  // Defines the columns and takes the rows (each row one value per column,
  // already of the column's type or null). The dataset is then open, on its
  // first row in key order; a pending edit is dropped. Replaces any earlier
  // columns (their TField objects go), rows and range. Raises Exception,
  // leaving the dataset as it was, when a row's width is not the number of
  // columns ("Linha com N valores para M campos"). A key list set before
  // applies to the new columns; when it names a field they lack, the rows
  // are taken in arrival order and the error is raised as
  // SetIndexFieldNames raises it.
  void Open(std::vector<TFieldDef> defs, const std::vector<TRow>& rows);
  // The same with the rows already by column, as the data services fill
  // them; raises Exception, leaving the dataset as it was, unless the
  // store's column types are the definitions' types.
  void OpenStore(std::vector<TFieldDef> defs, nrw::dataset::ColumnStore rows);
  // New rows for the same columns: the key list stays, an active range and
  // a pending edit are dropped, the cursor goes to the first row. Raises
  // Exception, leaving the dataset as it was, before the first Open or for
  // rows that do not fit the columns, as Open does.
  void ReplaceRows(const std::vector<TRow>& rows);
  // The same by column. `spent`, when given, receives the store given up, so
  // that a caller refilling often can reuse its memory.
  void ReplaceStore(nrw::dataset::ColumnStore rows, nrw::dataset::ColumnStore* spent = nullptr);
  bool Active() const { return state_ != TDataSetState::dsInactive; }

  // Key list "A;B;C": names trimmed, order significant, ascending on every
  // field; text compares case-sensitively, nulls sort first, equal keys keep
  // their arrival order. Setting the list it already has does nothing (range
  // and current row kept); a different list drops an active range and keeps
  // the current row. An unknown name raises like a missing field. A pending
  // edit is posted first. The empty text means arrival order. Before the
  // first Open the list is only kept, and applied to the columns Open brings.
  const std::string& GetIndexFieldNames() const { return indexFieldNames_; }
  void SetIndexFieldNames(const std::string& names);

  // Restricts the view to the rows whose leading key fields lie between
  // start and end (both inclusive); key fields beyond the number of values
  // given are not compared. The cursor goes to the first row of the range.
  // Binary search, not a scan. Raises Exception, leaving the view as it
  // was, without a key list, for more values than key fields, or for a value
  // a key field cannot take (as TField's setters raise).
  void SetRange(const std::vector<Variant>& start, const std::vector<Variant>& end);
  // Lifts the range; the current row stays current.
  void CancelRange();
  // Exact match on the leading key fields given, inside an active range: true
  // and the cursor on the first match, or false and the cursor where it was.
  // Raises Exception as SetRange does.
  bool FindKey(const std::vector<Variant>& values);

  void First() override;
  void Next() override;
  bool Eof() const override;
  bool IsEmpty() const override;
  int RecordCount() const override;
  void Edit() override;
  void Post() override;
  void Cancel() override;
  void Delete() override;
  // The reference stays valid until the cursor moves or the rows change.
  const Variant& CurrentValue(int index) const override;
  // The cursor's place among the rows in view, 0 on the first.
  std::size_t Position() const;
  // The value of field `index` on the row `ahead` places after the current
  // one in view, the cursor left where it is; false past the last row.
  // It only reads: several threads may call it at once while nothing moves
  // the cursor or changes the rows.
  bool ValueAhead(int index, std::size_t ahead, Variant& out) const;
  void SetCurrentValue(int index, const Variant& value) override;

 private:
  // Raises unless the dataset is open.
  void CheckActive() const;
  // The rows by column; raises unless every row has a value per type.
  nrw::dataset::ColumnStore StoreOf(const std::vector<TFieldType>& types, const std::vector<TRow>& rows) const;
  // Raises unless the store's columns have these types.
  void CheckStore(const nrw::dataset::ColumnStore& rows, const std::vector<TFieldType>& types) const;
  // Leading key values as the key fields hold them, into `out`; raises for
  // a value a field cannot take.
  void KeyValues(const std::vector<Variant>& values, std::vector<Variant>& out) const;

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string indexFieldNames_;
};

// The host's client dataset: a client dataset that also carries what the
// data services need to run its query again (RefreshSQL).
class TnClientDataSet : public TCustomClientDataSet {
 public:
  TnClientDataSet();
  ~TnClientDataSet() override;

  // The data services' link to the prepared statement behind the rows;
  // opaque to the dataset, which owns it: the pointer stays valid until the
  // next SetProvider or the dataset goes. nullptr for a dataset the services
  // did not make.
  TObject* Provider() const { return provider_.get(); }
  void SetProvider(std::unique_ptr<TObject> provider);

 private:
  std::unique_ptr<TObject> provider_;
};
