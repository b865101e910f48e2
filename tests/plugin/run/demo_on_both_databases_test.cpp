// The demo report printed from the same demo data on SQLite and on
// PostgreSQL: the JSON lines must be the same, byte for byte, so a site can
// move its database without its work cards changing.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "demo/demo_database.h"
#include "host/data/Nutildb.h"
#include "host/data/shared_read.h"
#include "host/data/sql_repository.h"
#include "host/render/json_lines_sink.h"
#include "host/render/sink_factory.h"
#include "host/report/report_builder.h"
#include "host/report/report_definition.h"
#include "host/sysutils/sysutils.h"
#include "plugin/nrwBaseDllReg.h"
#include "support/shipped_queries.h"
#include "support/sliced_print.h"
#include "support/test_database.h"

namespace ctps::test {
namespace {

const nrw::report::ReportDefinition& Definition() {
  static const nrw::report::ReportDefinition definition =
      nrw::report::LoadReportDefinition(std::string(CTPS_SOURCE_DIR) + "/reports/atualizacao_ctps.json");
  return definition;
}

Params DemoParams() {
  return {{"pDataInicial", nrw::demo::kDemoPeriodStart}, {"pDataFinal", nrw::demo::kDemoPeriodEnd},
          {"pDataEmissao", nrw::demo::kDemoEmissionDate}, {"pTipoCons", ";1;2;3;4;5;6;7;8;9;11;"},
          {"pTipoGRCSCHeck", "1;2;3;4;5"}};
}

// The output of one run of the shipped report over the demo data, as
// the program runs it (RunPlugin), with the next card's statements sent
// ahead or not, in a transaction block or not.
std::string DemoReport(nrw::data::Connection& db, bool sendAhead = true, bool inBlock = false,
                       nrw::render::OutputFormat format = nrw::render::OutputFormat::Bands) {
  Nutildb::SetDefaultConnection(&db);
  if (inBlock) db.ExecuteDirect("BEGIN");
  std::ostringstream out;
  {
    const std::unique_ptr<nrw::report::BandSink> made = nrw::render::MakeSink(
        format, {.stream = &out, .path = "demo", .title = "Demo", .renderThreads = 1, .creationTime = 0});
    nrw::report::BandSink& sink = *made;
    const Params params = DemoParams();
    std::unique_ptr<TnrwReport> report =
        nrw::report::BuildReport(Definition(), {params.begin(), params.end()}, {}, sink);
    report->SetSendAhead(sendAhead);
    report->RunPlugin([](TObject* r) { Imprimir(r); });
    report->Finish(nrw::report::RunEnd::Completed, "");
  }
  if (inBlock) db.ExecuteDirect("COMMIT");
  Nutildb::SetDefaultConnection(nullptr);
  return out.str();
}

// Line by line, so a difference shows where it is.
void ExpectSameLines(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected), b(actual);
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

int64_t Logged(const nrw::data::Connection& db, nrw::data::StatementLogEntry::Kind kind) {
  const auto& entries = db.Log().Entries();
  return std::count_if(entries.begin(), entries.end(), [kind](const auto& e) { return e.kind == kind; });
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
  nrw::demo::CreateDemoDatabase(sqlite_.Db(), nrw::demo::DemoOptions{});
  nrw::demo::CreateDemoDatabase(postgres_.Db(), nrw::demo::DemoOptions{});
  const std::string onSqlite = DemoReport(sqlite_.Db());
  const std::string onPostgres = DemoReport(postgres_.Db());
  // A report of every section of many cards, not an empty run that matches.
  ASSERT_GT(onSqlite.size(), 10000u);
  ASSERT_NE(onSqlite.find("{\"band\": 8,"), std::string::npos) << onSqlite.substr(0, 400);
  EXPECT_NE(onSqlite.find("{\"end\": \"completed\"}"), std::string::npos);

  ExpectSameLines(onSqlite, onPostgres);
}

// The next card's statements sent while a card prints: the same report as
// without them, in every format and split in slices, and on the demo's cards the guesses are right nearly every
// time (each one taken spares a statement its own execution; one not
// taken is a query the server ran for nothing).
TEST_F(DemoOnBothDatabases, SendingTheNextCardAheadChangesNothingAndIsRightOnTheDemo) {
  nrw::data::Connection& db = postgres_.Db();
  nrw::demo::CreateDemoDatabase(db, nrw::demo::DemoOptions{});
  using Kind = nrw::data::StatementLogEntry::Kind;
  for (const bool inBlock : {true, false}) {
    SCOPED_TRACE(inBlock ? "in a transaction block" : "one statement a transaction");
    db.Log().Clear();
    db.Log().Enable(true);
    const std::string plain = DemoReport(db, false, inBlock);
    const int64_t executions = Logged(db, Kind::Execute);
    EXPECT_EQ(Logged(db, Kind::Guess), 0);
    db.Log().Clear();
    const std::string ahead = DemoReport(db, true, inBlock);
    const int64_t guesses = Logged(db, Kind::Guess);
    const int64_t taken = executions - Logged(db, Kind::Execute);
    db.Log().Enable(false);
    ASSERT_GT(plain.size(), 10000u);
    ExpectSameLines(plain, ahead);
    ASSERT_GT(guesses, 0);
    RecordProperty(inBlock ? "guessesInBlock" : "guesses", std::to_string(taken) + " of " + std::to_string(guesses));
    EXPECT_GE(taken * 10, guesses * 9) << taken << " of " << guesses << " guesses taken";
  }
  // Every format, byte for byte.
  for (const auto format : {nrw::render::OutputFormat::Text, nrw::render::OutputFormat::Html,
                            nrw::render::OutputFormat::Pdf}) {
    SCOPED_TRACE(nrw::render::FormatName(format));
    const std::string plain = DemoReport(db, false, true, format);
    ASSERT_GT(plain.size(), 10000u);
    EXPECT_TRUE(DemoReport(db, true, true, format) == plain);
  }
  // Split as --jobs splits it, each slice guessing on its own connection.
  std::vector<std::unique_ptr<nrw::data::Connection>> open;
  std::vector<nrw::data::Connection*> slices;
  for (int i = 0; i < 3; ++i) {
    open.push_back(postgres_.OpenAnother());
    slices.push_back(open.back().get());
    slices.back()->Log().Enable(true);
  }
  const auto watcher = postgres_.OpenAnother();
  nrw::data::BeginSharedRead(slices, "", watcher.get());
  std::ostringstream split;
  {
    nrw::render::JsonLinesSink sink(split);
    EXPECT_EQ(PrintInSlices(Definition(), DemoParams(), slices, sink), nrw::report::RunEnd::Completed);
  }
  for (nrw::data::Connection* slice : slices) EXPECT_GT(Logged(*slice, Kind::Guess), 0);
  ExpectSameLines(DemoReport(db, false, true), split.str());
}

}  // namespace
}  // namespace ctps::test
