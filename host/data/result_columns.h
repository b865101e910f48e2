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

// Settles the types against the rows of one run (values as the backend
// gave them); true when any column's type changed.
bool SettleColumnTypes(std::vector<ResultColumn>& columns, const std::vector<TRow>& rows);

// The value as a column of `column.type` holds it. Raises Exception naming
// the query and the column for a value that type cannot hold (text that is
// no ISO date in a date column, say). Taken by value: a value that is
// already of the column's type moves through without a copy of its text.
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

Variant ToColumnValue(Variant value, const ResultColumn& column, const std::string& queryName);

}  // namespace nrw::data
