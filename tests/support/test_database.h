// A test that runs on every database: SQLite in memory, and PostgreSQL on
// the server that CTPS_PG_CONNINFO names (scripts/pg_test_server.sh starts
// one for the test command). Each test gets an empty database of its own:
// on PostgreSQL a schema of its own, dropped afterwards, so tests running
// side by side never see each other's tables. What the engines word or do
// differently is told by DialectTexts, so one test body serves both.
// Header-only: the module tests, which link no test library, use it too.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/data/Nutildb.h"
#include "host/data/backend.h"
#include "host/data/open_database.h"
#include "host/data/sql_repository.h"
#include "host/sysutils/date_time.h"
#include "host/sysutils/sysutils.h"
#include "support/exception_message.h"
#include "support/shipped_queries.h"

namespace ctps::test {

enum class Database { Sqlite, Postgres };

inline const auto kAllDatabases = ::testing::Values(Database::Sqlite, Database::Postgres);

// The database in the test's name: "Db/Salaries.RefreshRuns.../Postgres".
inline std::string DatabaseName(const ::testing::TestParamInfo<Database>& info) {
  return info.param == Database::Sqlite ? "Sqlite" : "Postgres";
}

class TestDatabase {
 public:
  ~TestDatabase() { Close(); }

  // Opens an empty database; the reason when there is none to open (no
  // server given). A server that is given but fails raises.
  std::optional<std::string> Open(Database kind) {
    Close();
    if (kind == Database::Sqlite) {
      connection_ = nrw::data::OpenDatabase(":memory:");
      return std::nullopt;
    }
    const char* conninfo = std::getenv("CTPS_PG_CONNINFO");
    if (!conninfo || !*conninfo)
      return "CTPS_PG_CONNINFO is not set: no PostgreSQL server for this test (scripts/test.sh starts one)";
    connection_ = nrw::data::OpenDatabase(nrw::data::DatabaseName::Server(conninfo));
    // The process id and a count tell the schemas of tests running at once
    // apart; the clock, those of a process whose id an earlier one had (wine
    // gives ids out again soon) should that one have left its schema.
    static int serial = 0;
    schema_ = "t" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + "_" +
              std::to_string(std::chrono::system_clock::now().time_since_epoch().count() % 1000000000);
    connection_->ExecuteDirect("CREATE SCHEMA " + schema_ + "; SET search_path TO " + schema_);
    return std::nullopt;
  }

  // Another connection to the test's database, the caller's: on
  // PostgreSQL to its schema; on SQLite, whose memory database no other
  // connection reaches, to a file copy of it as it is at the first call,
  // which every later call opens too (removed at Close).
  std::unique_ptr<nrw::data::Connection> OpenAnother() {
    if (!schema_.empty()) {
      auto another = nrw::data::OpenDatabase(nrw::data::DatabaseName::Server(std::getenv("CTPS_PG_CONNINFO")));
      another->ExecuteDirect("SET search_path TO " + schema_);
      return another;
    }
    if (copy_.empty()) {
      static int copies = 0;
      copy_ = (std::filesystem::temp_directory_path() /
               ("ctps-copy-" + std::to_string(::getpid()) + "-" + std::to_string(++copies) + ".db"))
                  .string();
      std::filesystem::remove(copy_);
      connection_->ExecuteDirect("VACUUM INTO '" + copy_ + "'");
    }
    return nrw::data::OpenDatabase(copy_);
  }

  void Close() {
    if (!copy_.empty()) std::filesystem::remove(copy_);
    copy_.clear();
    if (connection_ && !schema_.empty()) {
      // A test that failed inside a transaction leaves it open and broken.
      try {
        connection_->ExecuteDirect("ROLLBACK");
      } catch (const Exception&) {
      }
      try {
        connection_->ExecuteDirect("DROP SCHEMA " + schema_ + " CASCADE");
      } catch (const Exception& e) {
        ADD_FAILURE() << "schema " << schema_ << " left behind: " << e.Message();
      }
    }
    schema_.clear();
    connection_.reset();
  }

  bool IsOpen() const { return connection_ != nullptr; }
  nrw::data::Connection& Db() { return *connection_; }
  const nrw::data::Connection& Db() const { return *connection_; }

 private:
  std::unique_ptr<nrw::data::Connection> connection_;
  std::string schema_;
  std::string copy_;
};

// Under CI a missing server is a failure, so a run that quietly tested only
// SQLite cannot pass there; on a developer's machine the test is skipped.
inline bool InContinuousIntegration() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

// What the same test expects differently on each database: the engines' own
// error texts, parameter markers, literals and column names, and what a
// server does that an embedded engine has no need for.
struct DialectTexts {
  Database database;

  // Connection::Dialect.
  std::string Name() const { return database == Database::Sqlite ? "sqlite" : "postgresql"; }
  // Whether executions sent ahead spare a round trip (Connection::SendsAhead).
  bool SendsAhead() const { return database == Database::Postgres; }

  // The marker a :Name becomes in the text the engine parses.
  std::string Placeholder(int index) const {
    return (database == Database::Sqlite ? "?" : "$") + std::to_string(index + 1);
  }
  // An unquoted name as the engine gives it back (PostgreSQL folds it to
  // lower case).
  std::string ColumnName(const std::string& name) const {
    if (database == Database::Sqlite) return name;
    std::string folded = name;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
  }
  // A column the table does not have.
  std::string UnknownColumn(const std::string& name) const {
    if (database == Database::Sqlite) return "no such column: " + name;
    return "column \"" + ColumnName(name) + "\" does not exist";
  }
  std::string UnknownTable(const std::string& name) const {
    if (database == Database::Sqlite) return "no such table: " + name;
    return "relation \"" + ColumnName(name) + "\" does not exist";
  }
  std::string SyntaxErrorNear(const std::string& token) const {
    if (database == Database::Sqlite) return "near \"" + token + "\": syntax error";
    return "syntax error at or near \"" + token + "\"";
  }
  // A row refused by the check `Check (condition)` on `column` of `table`
  // (PostgreSQL names the constraint after both).
  std::string CheckFailed(const std::string& table, const std::string& column, const std::string& condition) const {
    if (database == Database::Sqlite) return "CHECK constraint failed: " + condition;
    return "new row for relation \"" + ColumnName(table) + "\" violates check constraint \"" + ColumnName(table) +
           "_" + ColumnName(column) + "_check\"";
  }
  // Arithmetic beyond a 64-bit whole number.
  std::string IntegerOverflow() const {
    return database == Database::Sqlite ? "integer overflow" : "bigint out of range";
  }
  // The literal of an ISO date ("2020-03-01") or date and time.
  std::string DateLiteral(const std::string& iso) const {
    return (database == Database::Sqlite ? "'" : "DATE '") + iso + "'";
  }
  std::string DateTimeLiteral(const std::string& iso) const {
    return (database == Database::Sqlite ? "'" : "TIMESTAMP '") + iso + "'";
  }
  // The value Statement::Column gives for a date column holding the ISO
  // date `iso`: SQLite keeps the text, PostgreSQL types it.
  Variant DateValue(const std::string& iso) const {
    if (database == Database::Sqlite) return Variant(iso);
    TDateTime d = 0;
    if (!TryParseIsoDateTime(iso, d)) throw std::invalid_argument("no ISO date: " + iso);
    return Variant::FromDate(d);
  }
};

}  // namespace ctps::test

// In a fixture's SetUp: opens `database` on `kind`, or skips (fails under CI)
// and returns when that database is not at hand.
#define CTPS_OPEN_TEST_DATABASE(database, kind)                                   \
  do {                                                                            \
    if (const std::optional<std::string> why_ = (database).Open(kind)) {          \
      if (::ctps::test::InContinuousIntegration()) FAIL() << *why_ << " (CI=true)"; \
      GTEST_SKIP() << *why_;                                                      \
    }                                                                             \
  } while (false)

namespace ctps::test {

// The fixture of a test on a database of its own, set as the data services'
// default connection for the test's length, with the shipped stored queries
// as their repository. A TEST_P runs on the database
// of its parameter (CTPS_ON_EVERY_DATABASE), a TEST_F on SQLite in memory;
// a fixture for what one engine alone does names that engine.
class DatabaseTest : public ::testing::TestWithParam<Database> {
 protected:
  DatabaseTest() = default;
  explicit DatabaseTest(Database only) : only_(only) {}

  void SetUp() override {
    CTPS_OPEN_TEST_DATABASE(database_, Kind());
    Nutildb::SetDefaultConnection(&database_.Db());
    nrw::data::SetRepository(nrw::data::SqlRepository({ShippedQueryFolder()}));
    Populate();
  }
  void TearDown() override {
    if (database_.IsOpen()) Depopulate();
    Nutildb::SetDefaultConnection(nullptr);
    database_.Close();
  }
  // The tables and state of a fixture, on the open database: not called in
  // a test skipped for want of its database.
  virtual void Populate() {}
  virtual void Depopulate() {}

  Database Kind() const {
    if (only_) return *only_;
    const bool parameterised = ::testing::UnitTest::GetInstance()->current_test_info()->value_param() != nullptr;
    return parameterised ? GetParam() : Database::Sqlite;
  }
  nrw::data::Connection& Db() { return database_.Db(); }
  const nrw::data::Connection& Db() const { return database_.Db(); }
  // Another connection to the test's database (TestDatabase::OpenAnother).
  std::unique_ptr<nrw::data::Connection> OpenAnother() { return database_.OpenAnother(); }
  // Runs SQL on the test's database (several statements allowed). Does
  // nothing in a test that has no database (skipped for want of a server),
  // so a derived fixture's SetUp need not check.
  void Exec(const std::string& sql) {
    if (!database_.IsOpen() && (IsSkipped() || HasFatalFailure())) return;
    Db().ExecuteDirect(sql);
  }
  DialectTexts Texts() const { return {Kind()}; }

  // A text query with the arguments every caller of the report passes.
  std::unique_ptr<TDataSet> Open(const std::string& sql, TParams* params = nullptr) {
    return Nutildb::ExecutarSQL(sql, params, true, true, -1, "", nullptr, true);
  }

 private:
  std::optional<Database> only_;
  TestDatabase database_;
};

}  // namespace ctps::test

// Runs every TEST_P of a suite on each database, the database in the name.
#define CTPS_ON_EVERY_DATABASE(suite) \
  INSTANTIATE_TEST_SUITE_P(Db, suite, ::ctps::test::kAllDatabases, ::ctps::test::DatabaseName)
