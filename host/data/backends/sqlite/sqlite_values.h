// Values between Variant and SQLite's own forms: what a bound value becomes
// in the engine, how a column's value reads back, and a date written as an
// SQL literal.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "host/data/backend.h"

namespace nrw::data::sqlite {

// Binds `value` to the parameter `at` (1-based, as SQLite counts) of `stmt`
// and returns SQLite's result code. A boolean binds as 0 or 1, a date as
// its ISO text, the form the date columns hold.
int BindValue(sqlite3_stmt* stmt, int at, const Variant& value);

// The value of `column` on the current row of `stmt`, in the kind SQLite
// stored: integer, float, text (a blob reads as its bytes) or null.
Variant ColumnValue(sqlite3_stmt* stmt, int column);

// The same value into `out` without making a Variant; false for a blob or
// when SQLite could not give the text (out of memory), which ColumnValue
// then reads. A text points into the row: valid until the next step.
bool PeekValue(sqlite3_stmt* stmt, int column, Statement::Cell& out);

// The value as SQLite writes it as text ("" for null), pointing into the
// row: valid until the next step.
std::string_view ColumnText(sqlite3_stmt* stmt, int column);

// A date as an SQL literal: its ISO text quoted ('2024-03-01').
std::string DateLiteral(TDateTime d);

}  // namespace nrw::data::sqlite
