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
  // The dataset that owns the field.
  TDataSet& DataSet() const { return *dataset_; }

  // Reads of the current row. A null reads as "" / 0 / the zero date. The text
  // of a date is the short date; a date-time adds " hh:nn:ss" unless its time
  // is 0; a float has up to 15 significant digits and no grouping. Reading
  // text that is not a number as a number raises Exception as Variant's
  // conversions do. Reading on an empty dataset or at its end raises
  // Exception ("Não é possível ler um campo de um conjunto de dados vazio",
  // "... no fim do conjunto de dados").
  bool IsNull() const;
  std::string AsString() const;
  int64_t AsInteger() const;
  double AsFloat() const;
  TDateTime AsDateTime() const;
  Variant Value() const;

  // Writes to the current row, the value converted to the field's type
  // (field_value.h). Raise Exception outside an edit ("O conjunto de dados
  // não está em edição"; see TDataSet::Edit) and for a value the type
  // cannot take, the row then unchanged.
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
