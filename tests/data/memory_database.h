// A fresh SQLite database in memory, set as the data services' default
// connection for the length of one test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/data/Nutildb.h"
#include "host/data/sqlite_backend.h"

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
