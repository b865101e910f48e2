// The field types of a query's result columns and the values the client
// dataset receives, whatever form the backend hands them over in.
//
// A column the backend declares keeps that type, except that an integer
// column holding a fraction becomes a float column. A column without one (an
// SQLite expression) takes its type from its values: integers only give
// ftInteger, any fraction ftFloat, text that is all ISO dates ftDate (with a
// time of day, ftDateTime), other text ftString. A column whose values are
// all null is undecided (ftUnknown) until a later run brings values; a later
// run may also widen a type (integer to float, date to date-time, anything
// else mixed to text).
#pragma once

#include <string>
#include <vector>

#include "host/dataset/client_dataset.h"

namespace nrw::data {

struct ResultColumn {
  std::string name;
  TFieldType declared = TFieldType::ftUnknown;  // ftUnknown: an expression
  TFieldType type = TFieldType::ftUnknown;      // ftUnknown: not decided yet
};

// Whether the column's type waits for all the values of a run: an
// expression column not yet text, whose values are then kept as the backend
// gave them until the run's last row. Any other column converts each value
// as it comes.
bool TypedByAllValues(const ResultColumn& column);

// Settles the type of a column that waits for all its values against those
// of one run; true when the type changed.
bool SettleColumnType(ResultColumn& column, const std::vector<Variant>& values);

// A declared integer column becomes a float column on a value with a
// fraction; true when `value` made it one.
bool WidenForValue(ResultColumn& column, const Variant& value);

// True when the value is already what ToColumnValue would make of it, so
// the fill can leave it where it is.
inline bool HoldsAsIs(const Variant& value, const ResultColumn& column) {
  using K = Variant::Kind;
  switch (value.kind()) {
    case K::Null: return true;
    case K::Integer: return column.type == TFieldType::ftInteger || column.type == TFieldType::ftUnknown;
    case K::Float: return column.type == TFieldType::ftFloat || column.type == TFieldType::ftUnknown;
    case K::String: return column.type == TFieldType::ftString || column.type == TFieldType::ftUnknown;
    case K::Boolean: return column.type == TFieldType::ftBoolean || column.type == TFieldType::ftUnknown;
    case K::Date: return column.type == TFieldType::ftUnknown;
  }
  return false;
}

// The value as a column of `column.type` holds it. Raises Exception "Erro na
// consulta 'Q': o valor 'V' da coluna 'C' não é ..." for a value that type
// cannot hold (text that is no ISO date in a date column, say). Taken by
// value: a value that is already of the column's type moves through without
// a copy of its text.
Variant ToColumnValue(Variant value, const ResultColumn& column, const std::string& queryName);

}  // namespace nrw::data
