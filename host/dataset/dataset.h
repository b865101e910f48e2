// TDataSet: a result set walked with a cursor (first, next, end test), with
// its columns by name and by position. The in-memory client dataset is the
// one concrete kind (client_dataset.h).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/dataset/field.h"
#include "host/sysutils/variant.h"

enum class TDataSetState { dsInactive, dsBrowse, dsEdit };

class TDataSet : public TObject {
 public:
  TDataSet();
  ~TDataSet() override;
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  // Datasets alive in this process: tests use it to prove a run released
  // everything it opened.
  static int LiveCount();

  // The name used in error messages (the stored query's name, say).
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Navigation over the current view (the rows inside an active range).
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() const = 0;
  virtual bool IsEmpty() const = 0;
  virtual int RecordCount() const = 0;

  // Columns. Names match without regard to case; of two columns of one name
  // the first is found. FieldByName raises Exception "Campo 'X' não
  // encontrado" and Fields "Campo de índice N não existe: o total de campos
  // é M" (each prefixed by "Name: " when the dataset has a name); FindField
  // gives nullptr. A field belongs to the dataset and stays valid until its
  // columns are defined again (an Open, or a refresh that changes a
  // column's type) or the dataset goes.
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField& Fields(int index) const;
  TField& FieldByName(const std::string& name) const;
  TField* FindField(const std::string& name) const;

  // In-memory editing; nothing is written to any database. Edit raises
  // Exception without a current row; Post and Cancel do nothing outside an
  // edit.
  virtual void Edit() = 0;
  virtual void Post() = 0;
  virtual void Cancel() = 0;
  // Raises Exception on an empty view or at its end; afterwards the
  // following row is current, or the end is reached when the deleted row was
  // the last.
  virtual void Delete() = 0;
  TDataSetState State() const { return state_; }

  // Row access for TField: the value of column `index` on the current row.
  // Raises Exception when there is no current row or no such column; the
  // setter also outside an edit.
  virtual const Variant& CurrentValue(int index) const = 0;
  virtual void SetCurrentValue(int index, const Variant& value) = 0;

 protected:
  TField& AddField(const std::string& name, TFieldType type);
  void ClearFields();
  // Raises Exception with `message`, prefixed by "Name: " when the dataset
  // has a name, as every error of a dataset is worded.
  [[noreturn]] void Fail(const std::string& message) const;
  // Fail for a column index the dataset does not have.
  [[noreturn]] void FailFieldIndex(int index) const;
  TDataSetState state_ = TDataSetState::dsInactive;

 private:
  std::string name_;
  std::vector<std::unique_ptr<TField>> fields_;
  // A look-up walks the names of a dataset of a few columns, the common
  // case, where a hash would cost more to build and to take down than it
  // saves. A wide dataset gets an index by name, built at its first look-up:
  // any spelling of a name then finds its field for one hash, with no copy.
  static constexpr int kFieldsWalked = 24;
  mutable std::unordered_map<std::string, int, TextHashIgnoreCase, TextEqualIgnoreCase> fieldIndex_;
};
