#include "host/data/backends/sqlite/sqlite_backend.h"

#include <sqlite3.h>

#include <filesystem>
#include <unordered_map>

#include "host/data/sql_text.h"
#include "host/sysutils/sysutils.h"

namespace nrw::data {
namespace {

struct StatementCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementCloser>;

struct DatabaseCloser {
  // close_v2 waits for statements still alive instead of failing.
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;

std::string QueryError(const std::string& name, const std::string& message) {
  return "Erro na consulta '" + name + "': " + message;
}

// Dates bind as text, in the form the date columns hold.
std::string IsoText(TDateTime d) {
  return TimeOf(d) == 0 ? FormatIsoDate(d) : FormatIsoDateTime(d);
}

// A compiled statement no longer in use, kept by its connection for the
// next Prepare of the same text.
struct IdleStatement {
  StatementHandle stmt;
  std::string text;  // as the engine parsed it, for the log
  std::vector<std::string> parameters;
  // Its columns, read once: a statement kept in the pool keeps them, as it
  // keeps its plan (nothing that could change them runs meanwhile).
  std::vector<std::string> columnNames;
  std::vector<TFieldType> declared;
};

// The statements released on a connection, by the text they were prepared
// from. A payroll routine that builds a fresh dataset for every contract
// (the vacation list) would otherwise have SQLite parse and plan the same
// text thousands of times in one run.
class IdlePool {
 public:
  // Only statements that cannot change the schema are kept, and the pool is
  // emptied whenever something else runs on the connection: a kept
  // statement then never has columns that a fresh prepare would not.
  void Keep(const std::string& sql, IdleStatement idle) {
    if (size_ >= kMaxIdle || !sqlite3_stmt_readonly(idle.stmt.get())) return;
    sqlite3_reset(idle.stmt.get());
    sqlite3_clear_bindings(idle.stmt.get());
    byText_[sql].push_back(std::move(idle));
    ++size_;
  }
  bool Take(const std::string& sql, IdleStatement& out) {
    const auto it = byText_.find(sql);
    if (it == byText_.end() || it->second.empty()) return false;
    out = std::move(it->second.back());
    it->second.pop_back();
    --size_;
    return true;
  }
  void Clear() {
    if (size_ == 0) return;
    byText_.clear();
    size_ = 0;
  }

 private:
  static constexpr std::size_t kMaxIdle = 64;
  std::unordered_map<std::string, std::vector<IdleStatement>> byText_;
  std::size_t size_ = 0;
};

class SqliteStatement final : public Statement {
 public:
  SqliteStatement(sqlite3* db, StatementLog& log, IdlePool& pool, std::string sql, std::string name,
                  IdleStatement compiled)
      : db_(db), log_(log), pool_(pool), sql_(std::move(sql)), name_(std::move(name)),
        stmt_(std::move(compiled.stmt)), text_(std::move(compiled.text)),
        parameters_(std::move(compiled.parameters)), bound_(parameters_.size()),
        columnNames_(std::move(compiled.columnNames)), declared_(std::move(compiled.declared)),
        readOnly_(sqlite3_stmt_readonly(stmt_.get()) != 0) {
    const int columns = sqlite3_column_count(stmt_.get());
    if (static_cast<int>(columnNames_.size()) == columns) return;
    columnNames_.clear();
    declared_.clear();
    for (int c = 0; c < columns; ++c) {
      const char* columnName = sqlite3_column_name(stmt_.get(), c);
      columnNames_.emplace_back(columnName ? columnName : "");
      declared_.push_back(SqliteDeclaredType(sqlite3_column_decltype(stmt_.get(), c)));
    }
  }

  ~SqliteStatement() override {
    pool_.Keep(sql_, {std::move(stmt_), std::move(text_), std::move(parameters_), std::move(columnNames_),
                      std::move(declared_)});
  }

  const std::vector<std::string>& ParameterNames() const override { return parameters_; }

  void Bind(int index, const Variant& value) override {
    if (index < 0 || index >= static_cast<int>(parameters_.size()))
      throw Exception(QueryError(name_, "parâmetro de índice " + std::to_string(index) + " não existe"));
    sqlite3_stmt* s = stmt_.get();
    const int at = index + 1;
    int rc = SQLITE_OK;
    switch (value.kind()) {
      case Variant::Kind::Null:
        rc = sqlite3_bind_null(s, at);
        break;
      case Variant::Kind::Integer:
      case Variant::Kind::Boolean:
        rc = sqlite3_bind_int64(s, at, value.AsInteger());
        break;
      case Variant::Kind::Float:
        rc = sqlite3_bind_double(s, at, value.AsFloat());
        break;
      case Variant::Kind::String: {
        const std::string& text = value.Text();
        rc = sqlite3_bind_text(s, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
      }
      case Variant::Kind::Date: {
        const std::string text = IsoText(value.AsDateTime());
        rc = sqlite3_bind_text(s, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
      }
    }
    if (rc != SQLITE_OK) throw Exception(QueryError(name_, sqlite3_errmsg(db_)));
    bound_[static_cast<std::size_t>(index)] = value;
  }

  // The first step happens here, so a write is done and an error raised
  // by Execute, as a server backend does; its row is handed out by the
  // first Step.
  void Execute() override {
    if (!readOnly_) pool_.Clear();
    sqlite3_reset(stmt_.get());
    // Built only when logging is on: copying the values costs every run.
    if (log_.Enabled()) log_.Add({StatementLogEntry::Kind::Execute, name_, "", bound_});
    firstRowPending_ = Advance();
  }

  bool Step() override {
    if (firstRowPending_) {
      firstRowPending_ = false;
      return true;
    }
    return Advance();
  }

  void Reset() override {
    firstRowPending_ = false;
    sqlite3_reset(stmt_.get());
  }

  int ColumnCount() const override { return static_cast<int>(columnNames_.size()); }
  const std::string& ColumnName(int column) const override { return columnNames_.at(static_cast<std::size_t>(column)); }
  TFieldType DeclaredType(int column) const override { return declared_.at(static_cast<std::size_t>(column)); }

  Variant Column(int column) const override {
    sqlite3_stmt* s = stmt_.get();
    switch (sqlite3_column_type(s, column)) {
      case SQLITE_INTEGER:
        return Variant(static_cast<int64_t>(sqlite3_column_int64(s, column)));
      case SQLITE_FLOAT:
        return Variant(sqlite3_column_double(s, column));
      case SQLITE_NULL:
        return Variant();
      default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        return Variant(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, column))));
      }
    }
  }

  std::string_view ColumnText(int column) const override {
    sqlite3_stmt* s = stmt_.get();
    // The text first, then its length, as SQLite asks.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column))) : std::string_view();
  }

  bool Peek(int column, Cell& out) const override {
    // One call that takes the connection's lock, then plain reads of the
    // value: the sqlite3_column_* calls would each take it again. The value
    // is read at once, on this thread, before the next step, as SQLite
    // allows for the values of a row.
    sqlite3_value* value = sqlite3_column_value(stmt_.get(), column);
    switch (sqlite3_value_type(value)) {
      case SQLITE_INTEGER:
        out.kind = Cell::Kind::Integer;
        out.integer = sqlite3_value_int64(value);
        return true;
      case SQLITE_FLOAT:
        out.kind = Cell::Kind::Float;
        out.real = sqlite3_value_double(value);
        return true;
      case SQLITE_NULL:
        out.kind = Cell::Kind::Null;
        return true;
      case SQLITE_TEXT: {
        // The text first, then its length, as SQLite asks. No text (out of
        // memory) leaves the value to Column.
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        if (text == nullptr) return false;
        out.kind = Cell::Kind::Text;
        out.text = std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value)));
        return true;
      }
      default:
        return false;
    }
  }

 private:
  bool Advance() {
    const int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW) return true;
    // Reset at once: a finished statement must not hold its read lock
    // until the next run (a COMMIT would wait on it).
    sqlite3_reset(stmt_.get());
    if (rc == SQLITE_DONE) return false;
    throw Exception(QueryError(name_, sqlite3_errmsg(db_)));
  }

  sqlite3* db_;
  StatementLog& log_;
  IdlePool& pool_;
  std::string sql_;  // as given to Prepare: the pool's key
  std::string name_;
  StatementHandle stmt_;
  std::string text_;
  std::vector<std::string> parameters_;
  std::vector<Variant> bound_;
  std::vector<std::string> columnNames_;
  std::vector<TFieldType> declared_;
  bool readOnly_;
  bool firstRowPending_ = false;
};

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(DatabaseHandle db) : db_(std::move(db)) {}

  std::unique_ptr<Statement> Prepare(const std::string& sql, const std::string& name) override {
    IdleStatement idle;
    if (pool_.Take(sql, idle)) {
      // Still a prepare for the caller, the count and the log; only the
      // engine's parse is spared.
      ++prepareCount_;
      log_.Add({StatementLogEntry::Kind::Prepare, name, idle.text, {}});
      return std::make_unique<SqliteStatement>(db_.get(), log_, pool_, sql, name, std::move(idle));
    }
    ParameterScan scan = RewriteParameters(sql, [](int i) { return "?" + std::to_string(i + 1); });
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db_.get(), scan.text.c_str(), static_cast<int>(scan.text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &raw, &tail);
    StatementHandle stmt(raw);
    if (rc != SQLITE_OK) throw Exception(QueryError(name, sqlite3_errmsg(db_.get())));
    if (!stmt) throw Exception(QueryError(name, "o texto não contém um comando SQL"));
    RefuseSecondCommand(tail, name);
    ++prepareCount_;
    log_.Add({StatementLogEntry::Kind::Prepare, name, scan.text, {}});
    return std::make_unique<SqliteStatement>(db_.get(), log_, pool_, sql, name,
                                             IdleStatement{std::move(stmt), std::move(scan.text), std::move(scan.names), {}, {}});
  }

  void ExecuteDirect(const std::string& sql) override {
    pool_.Clear();
    log_.Add({StatementLogEntry::Kind::Direct, "", sql, {}});
    char* message = nullptr;
    const int rc = sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
      const std::string text = message ? message : sqlite3_errstr(rc);
      sqlite3_free(message);
      throw Exception("Erro no comando SQL: " + text);
    }
  }

  std::string Dialect() const override { return "sqlite"; }

  std::string DateLiteral(TDateTime d) const override { return "'" + IsoText(d) + "'"; }

 private:
  // Only blanks and comments may follow the one command: a text that
  // carries a second one is a mistake, never something to run quietly.
  void RefuseSecondCommand(const char* tail, const std::string& name) {
    if (!tail || !*tail) return;
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db_.get(), tail, -1, &raw, nullptr);
    StatementHandle rest(raw);
    if (rest) throw Exception(QueryError(name, "o texto contém mais de um comando SQL"));
  }

  DatabaseHandle db_;
  // After db_, so that it is emptied first and the database closes with no
  // statement left open.
  IdlePool pool_;
};

}  // namespace

TFieldType SqliteDeclaredType(const char* declared) {
  if (!declared || !*declared) return TFieldType::ftUnknown;
  const std::string type = UpperCase(declared);
  const auto has = [&type](const char* word) { return type.find(word) != std::string::npos; };
  // Date words first: "DATETIME" must not fall through to a numeric rule.
  if (has("DATETIME") || has("TIMESTAMP")) return TFieldType::ftDateTime;
  if (has("DATE")) return TFieldType::ftDate;
  if (has("INT")) return TFieldType::ftInteger;
  if (has("REAL") || has("FLOA") || has("DOUB") || has("NUMERIC") || has("DECIMAL"))
    return TFieldType::ftFloat;
  return TFieldType::ftString;
}

std::unique_ptr<Connection> OpenSqlite(const std::string& path) { return OpenSqlite(path, false); }

std::unique_ptr<Connection> OpenSqlite(const std::string& path, bool create) {
  const bool memory = path == ":memory:";
  if (!memory && !create) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
      throw Exception("Banco de dados '" + path + "' não encontrado.");
  }
  const int flags = memory || create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  DatabaseHandle db(raw);
  if (rc != SQLITE_OK) {
    const std::string message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    throw Exception("Não foi possível abrir o banco de dados '" + path + "': " + message);
  }
  sqlite3_extended_result_codes(db.get(), 1);
  // Another program writing the file (the demo generator) should make us
  // wait a little, not fail at once.
  sqlite3_busy_timeout(db.get(), 5000);
  // Opening reads nothing yet: a file that is no database (or a damaged one)
  // would fail only at the first query, under that query's name. Reading the
  // schema now names the file instead.
  char* error = nullptr;
  if (!memory && sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error != nullptr ? error : sqlite3_errmsg(db.get());
    sqlite3_free(error);
    throw Exception("O arquivo '" + path + "' não é um banco de dados SQLite legível: " + message);
  }
  return std::make_unique<SqliteConnection>(std::move(db));
}

}  // namespace nrw::data
