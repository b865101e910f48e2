// Inputs from the fuzz targets (fuzz/) that reach an edge of these units,
// checked on every test run.

#include <gtest/gtest.h>

#include "host/data/sql_macros.h"
#include "host/data/open_database.h"

namespace {

// A line comment at the end of a macro argument keeps the line break that
// ends it: without it the comment would swallow what the dialect writes
// after the argument, and "strftime('%d', a -- c) AS INTEGER)" is no
// expression.
TEST(MacroFuzzRegression, LineCommentClosingAnArgumentKeepsItsLineBreak) {
  const std::string sql = "SELECT {EXTRACT(DAY, '2020-03-15' -- the day\n)}, {TIMESTAMPADD(DAY, 1 -- one\n, "
                          "'2020-03-15' -- from\n)}";
  const std::string sqlite = nrw::data::TranslateMacrosSqlite(sql);
  EXPECT_EQ(sqlite,
            "SELECT CAST(strftime('%d', '2020-03-15' -- the day\n) AS INTEGER), "
            "date('2020-03-15' -- from\n, (1 -- one\n) || ' days')");
  EXPECT_EQ(nrw::data::TranslateMacrosPostgres(sql),
            "SELECT CAST(EXTRACT(DAY FROM '2020-03-15' -- the day\n) AS INTEGER), "
            "CAST(('2020-03-15' -- from\n) + ((1 -- one\n) * INTERVAL '1 day') AS DATE)");

  // And the engine reads it as meant.
  const auto db = nrw::data::OpenDatabase(":memory:");
  const auto statement = db->Prepare(sqlite, "macro");
  statement->Execute();
  ASSERT_TRUE(statement->Step());
  EXPECT_EQ(statement->Column(0).AsInteger(), 15);
  EXPECT_EQ(statement->Column(1).AsString(), "2020-03-16");
}

}  // namespace
