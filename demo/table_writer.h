// Rows into one table through one prepared INSERT, bound and run again for
// every row: the bulk path of the demo generator.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host/data/backend.h"

namespace nrw::demo {

class TableWriter {
 public:
  // Prepares the INSERT of `columns` into `table`. Raises Exception when the
  // backend refuses it (a table or column the schema lacks).
  TableWriter(nrw::data::Connection& connection, const std::string& table,
              const std::vector<std::string>& columns);

  // One row, values in the order of the columns; a null Variant writes NULL.
  // Raises Exception for a wrong number of values or a refused row.
  void Insert(std::initializer_list<Variant> values);

  int64_t RowsWritten() const { return rows_; }

 private:
  std::string table_;
  std::unique_ptr<nrw::data::Statement> statement_;
  int columns_;
  int64_t rows_ = 0;
};

}  // namespace nrw::demo
