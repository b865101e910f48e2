// The one small interface every SQL backend offers the data services:
// prepare a statement, bind values to its parameters, step through typed
// rows. SQLite (sqlite_backend.h) is the embedded default.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/dataset/field.h"
#include "host/sysutils/date_time.h"
#include "host/sysutils/variant.h"

namespace nrw::data {

// A prepared statement. Parameters are numbered from 0 in the order in which
// the statement's `:Name` parameters first appear in its text.
class Statement {
 public:
  virtual ~Statement() = default;

  // The distinct parameter names, in order of first appearance.
  virtual const std::vector<std::string>& ParameterNames() const = 0;
  // Binds a value (kept until the next Bind of that index). Dates bind in the
  // backend's date form.
  virtual void Bind(int index, const Variant& value) = 0;
  // Runs the statement from the start with the bound values; rows then come
  // through Step. Raises Exception with the backend's message (and the
  // statement's name when it has one).
  virtual void Execute() = 0;
  // Moves to the next row; false at the end.
  virtual bool Step() = 0;

  virtual int ColumnCount() const = 0;
  virtual const std::string& ColumnName(int column) const = 0;
  // The type the backend declares for the column (SQLite: the declared type
  // of a table column; ftUnknown for an expression).
  virtual TFieldType DeclaredType(int column) const = 0;
  // The value of the column on the current row, in the backend's own kind:
  // integer, float, text or null (SQLite), or already typed (PostgreSQL).
  virtual Variant Column(int column) const = 0;
};

class Connection {
 public:
  virtual ~Connection() = default;

  // Prepares `sql` (already translated to this backend's dialect, with
  // `:Name` parameters). `name` names the statement in errors.
  virtual std::unique_ptr<Statement> Prepare(const std::string& sql, const std::string& name) = 0;
  // Runs a statement without results (schema, transactions).
  virtual void ExecuteDirect(const std::string& sql) = 0;

  // "sqlite" or "postgresql": selects the dialect of macros and literals.
  virtual std::string Dialect() const = 0;
  // A date as an SQL literal of this backend.
  virtual std::string DateLiteral(TDateTime d) const = 0;

  // Statements prepared on this connection so far: lets tests prove that a
  // refresh does not prepare again.
  int64_t PrepareCount() const { return prepareCount_; }

 protected:
  int64_t prepareCount_ = 0;
};

}  // namespace nrw::data
