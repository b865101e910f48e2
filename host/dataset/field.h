// TField: one column of a dataset, read and written on the dataset's current
// row.
#pragma once

#include <cstdint>
#include <string>

#include "host/sysutils/date_time.h"
#include "host/sysutils/sysutils.h"
#include "host/sysutils/variant.h"

class TDataSet;

enum class TFieldType { ftUnknown, ftInteger, ftFloat, ftString, ftDate, ftDateTime, ftBoolean };

class TField : public TObject {
 public:
  TField(TDataSet& dataset, std::string name, TFieldType type, int index);

  const std::string& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  // Position of the column in the dataset's rows (0-based).
  int Index() const { return index_; }
  TDataSet& DataSet() const { return *dataset_; }

  // Reads of the current row. A null reads as "" / 0 / the zero date. The text
  // of a date is the short date; a date-time adds " hh:nn:ss" unless its time
  // is 0; a float has up to 15 significant digits and no grouping. Reading
  // text that is not a number as a number raises Exception. Reading on an
  // empty dataset or at the end raises Exception.
  bool IsNull() const;
  std::string AsString() const;
  int64_t AsInteger() const;
  double AsFloat() const;
  TDateTime AsDateTime() const;
  Variant Value() const;

  // Writes to the current row; the dataset must be in edit state (Edit()).
  void SetAsInteger(int64_t v);
  void SetAsFloat(double v);
  void SetAsString(const std::string& v);
  void SetAsDateTime(TDateTime v);
  void SetValue(const Variant& v);
  void Clear();

 private:
  TDataSet* dataset_;
  std::string name_;
  TFieldType type_;
  int index_;
};
