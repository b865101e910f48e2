// The SQLite connection and its statements, for the SQLite backend's own
// files; the rest of the host opens one through sqlite_backend.h.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/data/backend.h"

namespace nrw::data::sqlite {

struct StatementCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementCloser>;

struct DatabaseCloser {
  // close_v2 waits for statements still alive instead of failing.
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;

// A compiled statement no longer in use, kept by its connection for the
// next Prepare of the same text.
struct IdleStatement {
  StatementHandle stmt;
  std::string text;  // as the engine parsed it, for the log
  std::vector<std::string> parameters;
  // Its columns, read once: a statement kept in the pool keeps them, as it
  // keeps its plan (IdlePool keeps none that could have other columns).
  std::vector<std::string> columnNames;
  std::vector<TFieldType> declared;
};

// The statements released on a connection, by the text they were prepared
// from. A payroll routine that builds a fresh dataset for every contract
// (the vacation list) would otherwise have SQLite parse and plan the same
// text thousands of times in one run.
class IdlePool {
 public:
  // Only statements that cannot change the schema are kept, and only those
  // made since something else last ran on the connection (Clear): a kept
  // statement then never has columns that a fresh prepare would not, not
  // even one that was alive while the schema changed and is released after.
  //
  // Keeps `idle`, made (prepared, or taken off the pool) in `generation`;
  // one of an earlier generation, or beyond kMaxIdle, is finalized instead.
  void Keep(const std::string& sql, IdleStatement idle, uint64_t generation);
  // Moves a statement kept for `sql` into `out`; false when none is.
  bool Take(const std::string& sql, IdleStatement& out);
  // Something ran that may have changed the schema: empties the pool and
  // starts the next generation.
  void Clear();
  // The generation a statement made now belongs to.
  uint64_t Generation() const { return generation_; }

 private:
  static constexpr std::size_t kMaxIdle = 64;
  std::unordered_map<std::string, std::vector<IdleStatement>> byText_;
  std::size_t size_ = 0;
  uint64_t generation_ = 0;
};

class SqliteStatement final : public Statement {
 public:
  // `db`, `log` and `pool` are the connection's, which outlives the
  // statement; `sql` is the text as given to Prepare, the pool's key.
  SqliteStatement(sqlite3* db, StatementLog& log, IdlePool& pool, std::string sql, std::string name,
                  IdleStatement compiled);
  // Hands the compiled statement back to the pool.
  ~SqliteStatement() override;

  const std::vector<std::string>& ParameterNames() const override { return parameters_; }
  // Between runs the value goes to the engine at once, so that one it
  // refuses raises here. During a run SQLite takes none (it calls that a
  // misuse): the value is held, and the next Execute binds it with the
  // others.
  void Bind(int index, const Variant& value) override;
  // The first step happens here, so a write is done and an error raised
  // by Execute, as a server backend does; its row is handed out by the
  // first Step.
  void Execute() override;
  bool Step() override;
  void Reset() override;

  int ColumnCount() const override { return static_cast<int>(columnNames_.size()); }
  const std::string& ColumnName(int column) const override { return columnNames_.at(static_cast<std::size_t>(column)); }
  TFieldType DeclaredType(int column) const override { return declared_.at(static_cast<std::size_t>(column)); }
  Variant Column(int column) const override;
  std::string_view ColumnText(int column) const override;
  bool Peek(int column, Cell& out) const override;

 private:
  // Steps the engine's statement; at the end of the run, or on an error,
  // resets it and ends the run.
  bool Advance();
  // Binds every value of bound_ to the engine's statement, reset.
  void BindHeldValues();

  sqlite3* db_;
  StatementLog& log_;
  IdlePool& pool_;
  std::string sql_;
  std::string name_;
  StatementHandle stmt_;
  std::string text_;
  std::vector<std::string> parameters_;
  std::vector<Variant> bound_;
  std::vector<std::string> columnNames_;
  std::vector<TFieldType> declared_;
  bool readOnly_;
  uint64_t generation_;  // the pool's, when the statement was made
  // Where the run is. Idle: there is none (before the first Execute, after
  // the last row, Reset or a failure), and the engine's statement is reset:
  // Step returns false, where sqlite3_step would start the statement over.
  // FirstRow: Execute stepped to the first row, which the next Step hands
  // out. Rows: the next Step steps the engine.
  enum class Run : std::uint8_t { Idle, FirstRow, Rows };
  Run run_ = Run::Idle;
  // A Bind during a run left a value in bound_ for the next Execute.
  bool held_ = false;
};

class SqliteConnection final : public Connection {
 public:
  // Owns the open database from then on.
  explicit SqliteConnection(DatabaseHandle db) : db_(std::move(db)) {}

  std::unique_ptr<Statement> Prepare(const std::string& sql, const std::string& name) override;
  void ExecuteDirect(const std::string& sql) override;
  std::string Dialect() const override { return "sqlite"; }
  std::string DateLiteral(TDateTime d) const override;

 private:
  // Only blanks and comments may follow the one command: a text that
  // carries a second one is a mistake, never something to run quietly.
  void RefuseSecondCommand(const char* tail, const std::string& name);

  DatabaseHandle db_;
  // After db_, so that it is emptied first and the database closes with no
  // statement left open.
  IdlePool pool_;
};

}  // namespace nrw::data::sqlite
