/*
 * Compiles SQL for one SQLite connection, runs it row by row and reuses compiled statements.
 * Prepare takes a matching one from the pool or parses the text, and hands it to a
 * SqliteStatement; destroying that offers it back to the pool. In between, the order is Bind,
 * Execute, then Step until it returns false, with columns read after a Step that returned true.
 * The pool's generation number ties these together: a direct command or a statement that can write
 * raises it, so statements made earlier are finalized on release rather than reused.
 */
#include "host/data/backends/sqlite/sqlite_connection.h"

#include "host/data/backends/sqlite/sqlite_backend.h"
#include "host/data/backends/sqlite/sqlite_values.h"
#include "host/data/query_errors.h"
#include "host/data/sql_text.h"
#include "host/sysutils/sysutils.h"

namespace nrw::data::sqlite {

// `idle` is owned here, so the early return finalizes it. A statement made in generation 3 and
// released in generation 4 goes that way even when the pool has room.
void IdlePool::Keep(const std::string& sql, IdleStatement idle, uint64_t generation) {
  if (generation != generation_ || size_ >= kMaxIdle || !sqlite3_stmt_readonly(idle.stmt.get())) return;
  // The reset ends an unfinished run and its read lock. It leaves the parameters bound, so they
  // are cleared separately to keep old values from the next user.
  sqlite3_reset(idle.stmt.get());
  sqlite3_clear_bindings(idle.stmt.get());
  byText_[sql].push_back(std::move(idle));
  ++size_;
}

bool IdlePool::Take(const std::string& sql, IdleStatement& out) {
  const auto it = byText_.find(sql);
  if (it == byText_.end() || it->second.empty()) return false;
  out = std::move(it->second.back());
  it->second.pop_back();
  --size_;
  return true;
}

void IdlePool::Clear() {
  // Counted up even when the pool is empty: statements still in use carry the old number, and Keep
  // must turn them away later.
  ++generation_;
  if (size_ == 0) return;
  byText_.clear();
  size_ = 0;
}

SqliteStatement::SqliteStatement(sqlite3* db, StatementLog& log, IdlePool& pool, std::string sql, std::string name,
                                 IdleStatement compiled)
    : db_(db), log_(log), pool_(pool), sql_(std::move(sql)), name_(std::move(name)),
      stmt_(std::move(compiled.stmt)), text_(std::move(compiled.text)),
      parameters_(std::move(compiled.parameters)), bound_(parameters_.size()),
      columnNames_(std::move(compiled.columnNames)), declared_(std::move(compiled.declared)),
      readOnly_(sqlite3_stmt_readonly(stmt_.get()) != 0), generation_(pool_.Generation()) {
  const int columns = sqlite3_column_count(stmt_.get());
  // A statement from the pool brings its column names and types along; a fresh one arrives with
  // none and reads them here.
  if (static_cast<int>(columnNames_.size()) == columns) return;
  columnNames_.clear();
  declared_.clear();
  for (int c = 0; c < columns; ++c) {
    const char* columnName = sqlite3_column_name(stmt_.get(), c);
    columnNames_.emplace_back(columnName ? columnName : "");
    declared_.push_back(SqliteDeclaredType(sqlite3_column_decltype(stmt_.get(), c)));
  }
}

SqliteStatement::~SqliteStatement() {
  pool_.Keep(sql_,
             {std::move(stmt_), std::move(text_), std::move(parameters_), std::move(columnNames_),
              std::move(declared_)},
             generation_);
}

void SqliteStatement::Bind(int index, const Variant& value) {
  if (index < 0 || index >= static_cast<int>(parameters_.size()))
    throw Exception(QueryError(name_, NoParameterMessage(index)));
  if (run_ != Run::Idle) {
    held_ = true;
  } else if (BindValue(stmt_.get(), index + 1, value) != SQLITE_OK) {
    throw Exception(QueryError(name_, sqlite3_errmsg(db_)));
  }
  // Recorded in both cases, for the log and for BindHeldValues; a value the engine refused has
  // thrown above and leaves the old one here.
  bound_[static_cast<std::size_t>(index)] = value;
}

void SqliteStatement::BindHeldValues() {
  for (std::size_t i = 0; i < bound_.size(); ++i)
    if (BindValue(stmt_.get(), static_cast<int>(i) + 1, bound_[i]) != SQLITE_OK)
      throw Exception(QueryError(name_, sqlite3_errmsg(db_)));
  held_ = false;
}

void SqliteStatement::Execute() {
  if (!readOnly_) pool_.Clear();
  // The reset comes before BindHeldValues, because SQLite refuses to bind to a statement that is
  // mid-run.
  sqlite3_reset(stmt_.get());
  run_ = Run::Idle;
  if (held_) BindHeldValues();
  // Built only when logging is on: copying the values costs every run.
  if (log_.Enabled()) log_.Add({StatementLogEntry::Kind::Execute, name_, "", bound_});
  run_ = Run::Rows;
  if (Advance()) run_ = Run::FirstRow;
}

// With two rows, Execute fetches the first, Step returns it without touching the engine, the
// second Step fetches the other, and the third gets false and leaves the run Idle.
bool SqliteStatement::Step() {
  if (run_ == Run::Rows) return Advance();
  if (run_ == Run::Idle) return false;
  run_ = Run::Rows;
  return true;
}

void SqliteStatement::Reset() {
  run_ = Run::Idle;
  sqlite3_reset(stmt_.get());
}

Variant SqliteStatement::Column(int column) const { return ColumnValue(stmt_.get(), column); }

std::string_view SqliteStatement::ColumnText(int column) const { return sqlite::ColumnText(stmt_.get(), column); }

bool SqliteStatement::Peek(int column, Cell& out) const { return PeekValue(stmt_.get(), column, out); }

bool SqliteStatement::Advance() {
  const int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  // Reset at once: a finished statement must not hold its read lock
  // until the next run (a COMMIT would wait on it).
  sqlite3_reset(stmt_.get());
  run_ = Run::Idle;
  if (rc == SQLITE_DONE) return false;
  throw Exception(QueryError(name_, sqlite3_errmsg(db_)));
}

std::unique_ptr<Statement> SqliteConnection::Prepare(const std::string& sql, const std::string& name) {
  IdleStatement idle;
  if (pool_.Take(sql, idle)) {
    // Still a prepare for the caller, the count and the log; only the
    // engine's parse is spared.
    ++prepareCount_;
    log_.Add({StatementLogEntry::Kind::Prepare, name, idle.text, {}});
    return std::make_unique<SqliteStatement>(db_.get(), log_, pool_, sql, name, std::move(idle));
  }
  // Parameters become ?1, ?2 and so on, numbered from 1 where Bind counts from 0.
  ParameterScan scan = RewriteParameters(sql, [](int i) { return "?" + std::to_string(i + 1); });
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(db_.get(), scan.text.c_str(), static_cast<int>(scan.text.size()),
                                    SQLITE_PREPARE_PERSISTENT, &raw, &tail);
  StatementHandle stmt(raw);
  if (rc != SQLITE_OK) throw Exception(QueryError(name, sqlite3_errmsg(db_.get())));
  // SQLite reports success with a null statement for a text of only blanks or comments.
  if (!stmt) throw Exception(QueryError(name, kNoCommandMessage));
  // `tail` points into scan.text, so this check must come before that string is moved away below.
  RefuseSecondCommand(tail, name);
  ++prepareCount_;
  log_.Add({StatementLogEntry::Kind::Prepare, name, scan.text, {}});
  return std::make_unique<SqliteStatement>(db_.get(), log_, pool_, sql, name,
                                           IdleStatement{std::move(stmt), std::move(scan.text), std::move(scan.names), {}, {}});
}

void SqliteConnection::ExecuteDirect(const std::string& sql) {
  pool_.Clear();
  log_.Add({StatementLogEntry::Kind::Direct, "", sql, {}});
  char* message = nullptr;
  const int rc = sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    const std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw Exception(CommandError(text));
  }
}

std::string SqliteConnection::DateLiteral(TDateTime d) const { return sqlite::DateLiteral(d); }

void SqliteConnection::RefuseSecondCommand(const char* tail, const std::string& name) {
  if (!tail || !*tail) return;
  sqlite3_stmt* raw = nullptr;
  sqlite3_prepare_v2(db_.get(), tail, -1, &raw, nullptr);
  StatementHandle rest(raw);
  if (rest) throw Exception(QueryError(name, kSecondCommandMessage));
}

}  // namespace nrw::data::sqlite
