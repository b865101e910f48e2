/*
 * Builds one INSERT with a named parameter per column, then binds and runs it for each row.
 * Columns A and B give "(A, B) VALUES (:A, :B)". Names go into the SQL text as they are, so they
 * must be valid identifiers.
 */
#include "demo/table_writer.h"

#include "host/sysutils/sysutils.h"

namespace nrw::demo {

TableWriter::TableWriter(nrw::data::Connection& connection, const std::string& table,
                         const std::vector<std::string>& columns)
    : table_(table), columns_(static_cast<int>(columns.size())) {
  std::string names;
  std::string values;
  for (const std::string& column : columns) {
    if (!names.empty()) {
      names += ", ";
      values += ", ";
    }
    names += column;
    values += ":" + column;
  }
  statement_ = connection.Prepare("INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")",
                                  "demo: " + table);
}

void TableWriter::Insert(std::initializer_list<Variant> values) {
  // Checked before binding, so a short row cannot run with values left from the previous one.
  if (static_cast<int>(values.size()) != columns_)
    throw Exception("demo: " + table_ + " recebeu " + std::to_string(values.size()) + " valores para " +
                    std::to_string(columns_) + " colunas");
  int index = 0;
  for (const Variant& value : values) statement_->Bind(index++, value);
  // A statement without rows has done its work when Execute returns.
  statement_->Execute();
  // Reached only when Execute did not raise, so refused rows are not counted.
  ++rows_;
}

}  // namespace nrw::demo
