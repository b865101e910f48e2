// The database of one test, set as the data services' default connection for
// its length: MemoryDatabase is SQLite in memory (for what only SQLite
// shows); AnyDatabase runs the test on every database of test_database.h,
// with what the dialects write differently in DialectTexts.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "host/data/Nutildb.h"
#include "host/data/backends/sqlite/sqlite_backend.h"
#include "support/test_database.h"

class MemoryDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    connection_ = nrw::data::OpenSqlite(":memory:");
    Nutildb::SetDefaultConnection(connection_.get());
  }
  void TearDown() override { Nutildb::SetDefaultConnection(nullptr); }

  nrw::data::Connection& Db() { return *connection_; }
  void Exec(const std::string& sql) { connection_->ExecuteDirect(sql); }

  // A text query with the arguments every caller of the report passes.
  std::unique_ptr<TDataSet> Open(const std::string& sql, TParams* params = nullptr) {
    return Nutildb::ExecutarSQL(sql, params, true, true, -1, "", nullptr, true);
  }

 private:
  std::unique_ptr<nrw::data::Connection> connection_;
};

// What the same test expects to read differently on each database: the
// engines' own error texts, parameter markers and date literals.
struct DialectTexts {
  ctps::test::Database database;

  // The marker a :Name becomes in the text the engine parses.
  std::string Placeholder(int index) const {
    return (database == ctps::test::Database::Sqlite ? "?" : "$") + std::to_string(index + 1);
  }
  // A column the table does not have (PostgreSQL folds the name to lower case).
  std::string UnknownColumn(const std::string& name) const {
    if (database == ctps::test::Database::Sqlite) return "no such column: " + name;
    std::string folded = name;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "column \"" + folded + "\" does not exist";
  }
  std::string SyntaxErrorNear(const std::string& token) const {
    if (database == ctps::test::Database::Sqlite) return "near \"" + token + "\": syntax error";
    return "syntax error at or near \"" + token + "\"";
  }
  // The literal of an ISO date ("2020-03-01") or date and time.
  std::string DateLiteral(const std::string& iso) const {
    return (database == ctps::test::Database::Sqlite ? "'" : "DATE '") + iso + "'";
  }
  std::string DateTimeLiteral(const std::string& iso) const {
    return (database == ctps::test::Database::Sqlite ? "'" : "TIMESTAMP '") + iso + "'";
  }
};

class AnyDatabase : public ::testing::TestWithParam<ctps::test::Database> {
 protected:
  void SetUp() final {
    CTPS_OPEN_TEST_DATABASE(database_, GetParam());
    Nutildb::SetDefaultConnection(&database_.Db());
    Populate();
  }
  void TearDown() final {
    if (database_.IsOpen()) Depopulate();
    Nutildb::SetDefaultConnection(nullptr);
    database_.Close();
  }
  // The tables and state of a fixture, on the open database.
  virtual void Populate() {}
  virtual void Depopulate() {}

  nrw::data::Connection& Db() { return database_.Db(); }
  void Exec(const std::string& sql) { Db().ExecuteDirect(sql); }
  DialectTexts Texts() const { return {GetParam()}; }

  std::unique_ptr<TDataSet> Open(const std::string& sql, TParams* params = nullptr) {
    return Nutildb::ExecutarSQL(sql, params, true, true, -1, "", nullptr, true);
  }

 private:
  ctps::test::TestDatabase database_;
};

// Runs every TEST_P of a suite on each database, the database in the name.
#define CTPS_ON_EVERY_DATABASE(suite) \
  INSTANTIATE_TEST_SUITE_P(Db, suite, ctps::test::kAllDatabases, ctps::test::DatabaseName)

// Expects `body` to raise Exception with exactly `message`.
#define EXPECT_EXCEPTION_MESSAGE(body, message)                    \
  do {                                                             \
    try {                                                          \
      body;                                                        \
      ADD_FAILURE() << "no exception from " #body;                 \
    } catch (const Exception& e) {                                 \
      EXPECT_EQ(std::string(e.Message()), std::string(message));   \
    }                                                              \
  } while (false)
