// The one small interface every SQL backend offers the data services:
// prepare a statement, bind values to its parameters, step through typed
// rows. SQLite (sqlite_backend.h) is the embedded default; PostgreSQL
// (postgres_backend.h) runs on a server.
//
// Errors raise Exception (host/sysutils/sysutils.h) with the engine's own
// message, worded as query_errors.h words it: "Erro na consulta 'NAME': ..."
// for a statement, "Erro no comando SQL: ..." for a command run directly.
// A connection and its statements are used from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/dataset/field.h"
#include "host/sysutils/date_time.h"
#include "host/sysutils/variant.h"

namespace nrw {
class CancelToken;
}  // namespace nrw

namespace nrw::data {

// What a connection was asked to do, kept only while logging is on: lets a
// test show which texts reached the database engine and that every outside
// value travelled as a bound value.
struct StatementLogEntry {
  // Guess: an execution sent for a statement that may come
  // (Connection::SendGuesses); one taken spares that statement its Execute.
  enum class Kind { Prepare, Execute, Direct, Guess };
  Kind kind = Kind::Prepare;
  std::string name;             // the statement's name ("" for Direct)
  std::string sql;              // Prepare, Direct: the text the engine parsed
  std::vector<Variant> values;  // Execute, Guess: the bound values, by parameter index
};

class StatementLog {
 public:
  // Off by default: a run of thousands of contracts should not grow a log.
  void Enable(bool on) { enabled_ = on; }
  bool Enabled() const { return enabled_; }
  // Keeps `entry` while logging is on; drops it otherwise.
  void Add(StatementLogEntry entry) {
    if (enabled_) entries_.push_back(std::move(entry));
  }
  // The entries kept so far, oldest first; the reference stays valid for
  // the log's life, its elements until the next Add or Clear.
  const std::vector<StatementLogEntry>& Entries() const { return entries_; }
  void Clear() { entries_.clear(); }

 private:
  bool enabled_ = false;
  std::vector<StatementLogEntry> entries_;
};

// A prepared statement. Parameters are numbered from 0 in the order in which
// the statement's `:Name` parameters first appear in its text. Made by
// Connection::Prepare and owned by its caller; the connection that made it
// must outlive it. Destroying it releases what the engine holds for it (a
// backend may keep the compiled text for the next Prepare of it).
class Statement {
 public:
  virtual ~Statement() = default;

  // The distinct parameter names, in order of first appearance; the
  // reference stays valid for the statement's life.
  virtual const std::vector<std::string>& ParameterNames() const = 0;
  // Binds a copy of `value` to the parameter `index` for the next Execute
  // or Send (kept until the next Bind of that index; a parameter never
  // bound is null). A Bind during a run leaves that run alone: its rows are
  // those of the values it started with. Dates bind in the backend's date
  // form. An index outside [0, ParameterNames().size()) raises Exception
  // "Erro na consulta 'NAME': parâmetro de índice N não existe"; an engine
  // that refuses the value raises with its message, at the Bind or at the
  // latest at the next Execute.
  virtual void Bind(int index, const Variant& value) = 0;
  // Runs the statement from the start with the bound values; rows then come
  // through Step, and a statement without rows has done its work when
  // Execute returns. The rows of an earlier run, and every text read from
  // them, are gone. Raises Exception "Erro na consulta 'NAME': the
  // engine's message" when the engine refuses the text (PostgreSQL parses
  // it on the server here, at the first Execute) or the run.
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
  // Moves to the next row of the run Execute started; false at the end,
  // and from then on until the next Execute, as after Reset, after a run
  // that raised and before the first Execute: a statement runs once for
  // each Execute, never again through Step. Raises
  // Exception "Erro na consulta 'NAME': the engine's message" when the
  // engine fails on the way (SQLite reads rows as it steps; PostgreSQL has
  // them all by the end of Execute and never raises here).
  virtual bool Step() = 0;
  // Ends a run before its last row, releasing what the engine holds for it
  // (read locks included); Execute starts afresh anyway.
  virtual void Reset() {}

  // The columns (PostgreSQL: known once the statement is on the server; asked
  // for before the first Execute, they prepare it there for the values bound
  // so far, so callers read them after it, and raise as Execute does when
  // the server refuses the text). `column` is in [0, ColumnCount()); a name
  // returned stays valid until the next Execute or Send of the statement.
  virtual int ColumnCount() const = 0;
  virtual const std::string& ColumnName(int column) const = 0;
  // The type the backend declares for the column (SQLite: the declared type
  // of a table column; ftUnknown for an expression).
  virtual TFieldType DeclaredType(int column) const = 0;
  // The value of the column on the current row (after Step returned true),
  // in the backend's own kind: integer, float, text or null (SQLite), or
  // already typed (PostgreSQL). PostgreSQL raises Exception "Erro na
  // consulta 'NAME': nenhuma linha corrente" when there is no current row.
  virtual Variant Column(int column) const = 0;

  // The same value read without making a Variant, for the common kinds: a
  // fill reads every value of every row, and most are a whole number, a
  // float, a text or null. False when the backend does not offer it for
  // this value: Column reads it then. A text points into the engine's row:
  // valid until the next Step, Execute or Reset, or the statement's end.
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
  // readers that want every column as text. The view points into the
  // engine's row: valid until the next Step, Execute or Reset, or the
  // statement's end. On no current row as Column.
  virtual std::string_view ColumnText(int column) const = 0;
};

// A statement that hands every call to another one: the base of wrappers
// that watch a statement (fault injection, tracing) and override only the
// calls they watch. It owns `inner` (whose connection must outlive both),
// and returns and raises whatever `inner` does.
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

// How a database is opened (OpenDatabase, open_database.h); a server's
// session takes neither.
inline constexpr int kDefaultBusyTimeoutMs = 5000;
struct OpenOptions {
  // SQLite: opens the file for reading and writing and makes it when
  // missing (the demo generator, the tests' fixtures); without, an existing
  // file is opened read-only (the report never writes).
  bool create = false;
  // SQLite: how long the open and every statement wait for a lock another
  // program holds on the file before they fail.
  int busyTimeoutMs = kDefaultBusyTimeoutMs;
};

// A session with one database, made by OpenDatabase (open_database.h) and
// owned by its caller. Destroying it closes the session; it must outlive every
// statement it prepared.
class Connection {
 public:
  virtual ~Connection() = default;

  // Prepares `sql` (already translated to this backend's dialect, with
  // `:Name` parameters), one SQL command, and returns the statement, owned
  // by the caller. `name` names the statement in errors. Both texts are
  // copied. Raises Exception "Erro na consulta 'NAME': o texto não contém um
  // comando SQL" for a text of blanks and comments, "...: o texto contém
  // mais de um comando SQL" for a second command, or "...: the engine's
  // message" when SQLite refuses the text (PostgreSQL parses it at the
  // statement's first Execute).
  virtual std::unique_ptr<Statement> Prepare(const std::string& sql, const std::string& name) = 0;
  // Runs `sql`, one command or several, without results (schema,
  // transactions). Raises Exception "Erro no comando SQL: the engine's
  // message" when the engine refuses one.
  virtual void ExecuteDirect(const std::string& sql) = 0;
  // Whether Statement::Send spares anything here (PostgreSQL: a round trip
  // per statement); false where it does nothing, so callers need not bind
  // for it.
  virtual bool SendsAhead() const { return false; }
  // Sends the executions of these statements (this connection's), each
  // with the values bound now, as guesses at what other statements of the
  // same texts will run: one of those that executes (or sends) with the
  // same values takes the result sent for the guess instead of running,
  // and a guess nobody takes is thrown away. Whether a guess was right can
  // never show: one that fails is not taken (the statement that needs it
  // runs and raises for itself) and leaves the session and its transaction
  // as they were. Each runs when it is sent, as with Send, and one taken
  // after a command other than a query changed data on the connection is
  // not taken. For a host that sends what the next card will run while
  // this one prints. A backend without round trips to spare, or a wrapper
  // that does not pass it on, does nothing.
  virtual void SendGuesses(const std::vector<Statement*>& statements) { (void)statements; }
  // Whether the server has ended the session (an idle timeout, an
  // administrator's pg_terminate_backend, a connection cut), as far as can
  // be told without a round trip: only what the server sent meanwhile is
  // read, so the call never waits. For a session held open while nothing
  // runs on it. When it has ended, `why` (when given) gets the server's or
  // the client library's word on it. A database in a file has no session to
  // lose: false.
  virtual bool SessionEnded(std::string* why = nullptr) {
    (void)why;
    return false;
  }

  // Ties the connection's statements to a run's cancel (nullptr unties;
  // the token must outlive the tie): once `token` is cancelled, the
  // statement the server runs then, and any begun until the tie ends, is
  // cancelled there and raises, as the process's Ctrl-C does (PostgreSQL).
  // Only this connection's: another run's go on. SQLite runs a statement
  // inside the process, between the run's polls of the token: nothing.
  virtual void FollowCancel(const CancelToken* token) { (void)token; }

  // "sqlite" or "postgresql": selects the dialect of macros and literals.
  virtual std::string Dialect() const = 0;
  // A date as an SQL literal of this backend (with its time of day when it
  // has one): '2024-03-01' (SQLite), DATE '2024-03-01' or TIMESTAMP
  // '2024-03-01 08:30:00' (PostgreSQL).
  virtual std::string DateLiteral(TDateTime d) const = 0;

  // Statements prepared on this connection so far: lets tests prove that a
  // refresh does not prepare again.
  int64_t PrepareCount() const { return prepareCount_; }

  // What the connection was asked to do (StatementLog); the reference
  // stays valid for the connection's life.
  StatementLog& Log() { return log_; }
  const StatementLog& Log() const { return log_; }

 protected:
  int64_t prepareCount_ = 0;
  StatementLog log_;
};

}  // namespace nrw::data
