// The demo report printed from the same demo data on SQLite and on
// PostgreSQL: the JSON lines must be the same, byte for byte, so a site can
// move its database without its work cards changing.
#include <gtest/gtest.h>

#include <sstream>

#include "host/data/Nutildb.h"
#include "host/data/sql_repository.h"
#include "host/render/json_lines_sink.h"
#include "host/sysutils/sysutils.h"
#include "support/demo_print.h"
#include "support/shipped_queries.h"
#include "support/test_database.h"

namespace ctps::test {
namespace {

// The JSON lines of one run of the shipped report over the demo data.
std::string DemoReport(nrw::data::Connection& db) {
  std::ostringstream out;
  {
    nrw::render::JsonLinesSink sink(out);
    PrintDemo(db, sink);
  }
  return out.str();
}

class DemoOnBothDatabases : public ::testing::Test {
 protected:
  void SetUp() override {
    nrw::data::SetRepository(nrw::data::SqlRepository({ctps::test::ShippedQueryFolder()}));
    CTPS_OPEN_TEST_DATABASE(sqlite_, Database::Sqlite);
    CTPS_OPEN_TEST_DATABASE(postgres_, Database::Postgres);
  }
  void TearDown() override { Nutildb::SetDefaultConnection(nullptr); }

  TestDatabase sqlite_;
  TestDatabase postgres_;
};

TEST_F(DemoOnBothDatabases, PrintTheSameJsonLines) {
  const std::string onSqlite = DemoReport(sqlite_.Db());
  const std::string onPostgres = DemoReport(postgres_.Db());
  // A report of every section of many cards, not an empty run that matches.
  ASSERT_GT(onSqlite.size(), 10000u);
  ASSERT_NE(onSqlite.find("{\"band\": 8,"), std::string::npos) << onSqlite.substr(0, 400);
  EXPECT_NE(onSqlite.find("{\"end\": \"completed\"}"), std::string::npos);

  // Line by line, so a difference shows where it is.
  std::istringstream a(onSqlite), b(onPostgres);
  std::string lineA, lineB;
  int line = 0;
  while (true) {
    const bool moreA = static_cast<bool>(std::getline(a, lineA));
    const bool moreB = static_cast<bool>(std::getline(b, lineB));
    ++line;
    if (!moreA || !moreB) {
      EXPECT_EQ(moreA, moreB) << "one report ends at line " << line;
      break;
    }
    ASSERT_EQ(lineA, lineB) << "line " << line;
  }
}

}  // namespace
}  // namespace ctps::test
