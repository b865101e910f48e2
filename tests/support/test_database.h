// The databases a test suite runs on: SQLite in memory, and PostgreSQL on
// the server that CTPS_PG_CONNINFO names (scripts/pg_test_server.sh starts
// one for the test command). Each test gets an empty database of its own:
// on PostgreSQL a schema of its own, dropped afterwards, so tests running
// side by side never see each other's tables.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "host/data/backend.h"
#include "host/data/backends/postgres/postgres_backend.h"
#include "host/data/backends/sqlite/sqlite_backend.h"
#include "host/sysutils/sysutils.h"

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
      connection_ = nrw::data::OpenSqlite(":memory:");
      return std::nullopt;
    }
    const char* conninfo = std::getenv("CTPS_PG_CONNINFO");
    if (!conninfo || !*conninfo)
      return "CTPS_PG_CONNINFO is not set: no PostgreSQL server for this test (scripts/test.sh starts one)";
    connection_ = nrw::data::OpenPostgres(conninfo);
    static int serial = 0;
    schema_ = "t" + std::to_string(::getpid()) + "_" + std::to_string(++serial);
    connection_->ExecuteDirect("CREATE SCHEMA " + schema_ + "; SET search_path TO " + schema_);
    return std::nullopt;
  }

  void Close() {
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
};

// Under CI a missing server is a failure, so a run that quietly tested only
// SQLite cannot pass there; on a developer's machine the test is skipped.
inline bool InContinuousIntegration() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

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
