#include "host/data/backends/sqlite/sqlite_values.h"

#include "host/data/date_text.h"

namespace nrw::data::sqlite {

int BindValue(sqlite3_stmt* stmt, int at, const Variant& value) {
  switch (value.kind()) {
    case Variant::Kind::Null:
      return sqlite3_bind_null(stmt, at);
    case Variant::Kind::Integer:
    case Variant::Kind::Boolean:
      return sqlite3_bind_int64(stmt, at, value.AsInteger());
    case Variant::Kind::Float:
      return sqlite3_bind_double(stmt, at, value.AsFloat());
    case Variant::Kind::String: {
      const std::string& text = value.Text();
      return sqlite3_bind_text(stmt, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    case Variant::Kind::Date: {
      const std::string text = IsoDateText(value.AsDateTime());
      return sqlite3_bind_text(stmt, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
  }
  return SQLITE_OK;
}

Variant ColumnValue(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      return Variant(static_cast<int64_t>(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
      return Variant(sqlite3_column_double(stmt, column));
    case SQLITE_NULL:
      return Variant();
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      return Variant(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))));
    }
  }
}

bool PeekValue(sqlite3_stmt* stmt, int column, Statement::Cell& out) {
  using Kind = Statement::Cell::Kind;
  // One call that takes the connection's lock, then plain reads of the
  // value: the sqlite3_column_* calls would each take it again. The value
  // is read at once, on this thread, before the next step, as SQLite
  // allows for the values of a row.
  sqlite3_value* value = sqlite3_column_value(stmt, column);
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      out.kind = Kind::Integer;
      out.integer = sqlite3_value_int64(value);
      return true;
    case SQLITE_FLOAT:
      out.kind = Kind::Float;
      out.real = sqlite3_value_double(value);
      return true;
    case SQLITE_NULL:
      out.kind = Kind::Null;
      return true;
    case SQLITE_TEXT: {
      // The text first, then its length, as SQLite asks. No text (out of
      // memory) leaves the value to ColumnValue.
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      if (text == nullptr) return false;
      out.kind = Kind::Text;
      out.text = std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value)));
      return true;
    }
    default:
      return false;
  }
}

std::string_view ColumnText(sqlite3_stmt* stmt, int column) {
  // The text first, then its length, as SQLite asks.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string_view();
}

std::string DateLiteral(TDateTime d) { return "'" + IsoDateText(d) + "'"; }

}  // namespace nrw::data::sqlite
