// The one small interface every SQL backend offers the data services:
// prepare a statement, bind values to its parameters, step through typed
// rows. SQLite (sqlite_backend.h) is the embedded default; PostgreSQL
// (postgres_backend.h) runs on a server.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/dataset/field.h"
#include "host/sysutils/date_time.h"
#include "host/sysutils/variant.h"

namespace nrw::data {

// What a connection was asked to do, kept only while logging is on: lets a
// test show which texts reached the database engine and that every outside
// value travelled as a bound value.
struct StatementLogEntry {
  enum class Kind { Prepare, Execute, Direct };
  Kind kind = Kind::Prepare;
  std::string name;             // the statement's name ("" for Direct)
  std::string sql;              // Prepare, Direct: the text the engine parsed
  std::vector<Variant> values;  // Execute: the bound values, by parameter index
};

class StatementLog {
 public:
  // Off by default: a run of thousands of contracts should not grow a log.
  void Enable(bool on) { enabled_ = on; }
  bool Enabled() const { return enabled_; }
  void Add(StatementLogEntry entry) {
    if (enabled_) entries_.push_back(std::move(entry));
  }
  const std::vector<StatementLogEntry>& Entries() const { return entries_; }
  void Clear() { entries_.clear(); }

 private:
  bool enabled_ = false;
  std::vector<StatementLogEntry> entries_;
};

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
  // through Step, and a statement without rows has done its work when
  // Execute returns. Raises Exception with the backend's message (and the
  // statement's name when it has one).
  virtual void Execute() = 0;
  // Sends the execution with the values bound now to the engine without
  // waiting for its rows, so that the executions of several statements can
  // be on their way together. The statement runs when it is sent; the next
  // Execute takes its rows, or runs it anew when a Bind since gave a
  // parameter another value or a command other than a query changed data on
  // the connection in between. Raises nothing: an execution that fails
  // raises at that Execute, worded as Execute words it. A backend without
  // round trips to spare does nothing (Connection::SendsAhead).
  virtual void Send() {}
  // Moves to the next row; false at the end.
  virtual bool Step() = 0;
  // Ends a run before its last row, releasing what the engine holds for it
  // (read locks included); Execute starts afresh anyway.
  virtual void Reset() {}

  // The columns (PostgreSQL: known once the statement is on the server; asked
  // for before the first Execute, they prepare it there for the values bound
  // so far, so callers read them after it).
  virtual int ColumnCount() const = 0;
  virtual const std::string& ColumnName(int column) const = 0;
  // The type the backend declares for the column (SQLite: the declared type
  // of a table column; ftUnknown for an expression).
  virtual TFieldType DeclaredType(int column) const = 0;
  // The value of the column on the current row, in the backend's own kind:
  // integer, float, text or null (SQLite), or already typed (PostgreSQL).
  virtual Variant Column(int column) const = 0;

  // The same value read without making a Variant, for the common kinds: a
  // fill reads every value of every row, and most are a whole number, a
  // float, a text or null. False when the backend does not offer it for
  // this value: Column reads it then. A text stays valid until the next
  // Step.
  struct Cell {
    enum class Kind : std::uint8_t { Null, Integer, Float, Text } kind = Kind::Null;
    int64_t integer = 0;
    double real = 0;
    std::string_view text;
  };
  virtual bool Peek(int column, Cell& out) const {
    (void)column;
    (void)out;
    return false;
  }
  // The value as the engine itself writes it as text ("" for null), for
  // readers that want every column as text; valid until the next Step.
  virtual std::string_view ColumnText(int column) const = 0;
};

// A statement that hands every call to another one: the base of wrappers
// that watch a statement (fault injection, tracing) and override only the
// calls they watch.
class ForwardingStatement : public Statement {
 public:
  explicit ForwardingStatement(std::unique_ptr<Statement> inner) : inner_(std::move(inner)) {}

  const std::vector<std::string>& ParameterNames() const override { return inner_->ParameterNames(); }
  void Bind(int index, const Variant& value) override { inner_->Bind(index, value); }
  void Execute() override { inner_->Execute(); }
  void Send() override { inner_->Send(); }
  bool Step() override { return inner_->Step(); }
  void Reset() override { inner_->Reset(); }
  int ColumnCount() const override { return inner_->ColumnCount(); }
  const std::string& ColumnName(int column) const override { return inner_->ColumnName(column); }
  TFieldType DeclaredType(int column) const override { return inner_->DeclaredType(column); }
  Variant Column(int column) const override { return inner_->Column(column); }
  bool Peek(int column, Cell& out) const override { return inner_->Peek(column, out); }
  std::string_view ColumnText(int column) const override { return inner_->ColumnText(column); }

 private:
  std::unique_ptr<Statement> inner_;
};

class Connection {
 public:
  virtual ~Connection() = default;

  // Prepares `sql` (already translated to this backend's dialect, with
  // `:Name` parameters), one SQL command. `name` names the statement in
  // errors. The connection must outlive the statements it prepared.
  virtual std::unique_ptr<Statement> Prepare(const std::string& sql, const std::string& name) = 0;
  // Runs a statement without results (schema, transactions).
  virtual void ExecuteDirect(const std::string& sql) = 0;
  // Whether Statement::Send spares anything here (PostgreSQL: a round trip
  // per statement); false where it does nothing, so callers need not bind
  // for it.
  virtual bool SendsAhead() const { return false; }

  // "sqlite" or "postgresql": selects the dialect of macros and literals.
  virtual std::string Dialect() const = 0;
  // A date as an SQL literal of this backend (with its time of day when it
  // has one).
  virtual std::string DateLiteral(TDateTime d) const = 0;

  // Statements prepared on this connection so far: lets tests prove that a
  // refresh does not prepare again.
  int64_t PrepareCount() const { return prepareCount_; }

  StatementLog& Log() { return log_; }
  const StatementLog& Log() const { return log_; }

 protected:
  int64_t prepareCount_ = 0;
  StatementLog log_;
};

}  // namespace nrw::data
