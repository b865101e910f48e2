// The steps of a run taken in the process, as a second front end takes
// them: several runs at once, each with its own cancel token, one of them
// cancelled alone.
#include "app/report_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/commands.h"
#include "app/program_fixture.h"
#include "app/run_request.h"
#include "support/shipped_definition.h"

namespace ctps::cli {
namespace {

class ReportRunTest : public ctps::test::ProgramTest {
 protected:
  RunRequest Request() const {
    RunRequest request;
    request.definition = ctps::test::ShippedReportDefinition();
    request.database = nrw::data::DatabaseName::File(db_);
    request.plugin = std::string(CTPS_BINARY_DIR) + "/lib/ctps-report/" + PluginFileName();
    return request;
  }
};

// The JSON lines of a run of `request`; `cancelAt` (> 0) cancels the
// run's token once that many cards are done.
std::string Printed(const RunRequest& request, nrw::CancelToken& token, int cancelAt = 0) {
  const nrw::report::GivenParams checked = CheckRequest(request);
  EXPECT_TRUE(checked.problems.empty());
  std::ostringstream out;
  ReportRun run(request, checked.values);
  try {
    run.LoadPlugin();
    run.OpenDatabase();
    run.OpenOutput(out);
    run.BuildReport();
    run.WriteOutput(run.Print(token, [&token, cancelAt](int done, int) {
      if (cancelAt > 0 && done >= cancelAt) token.Cancel();
    }));
  } catch (const std::exception& e) {
    ADD_FAILURE() << run.Failed(e);
  }
  return out.str();
}

std::string LastLine(const std::string& text) {
  std::istringstream in(text);
  std::string last;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) last = line;
  return last;
}

TEST_F(ReportRunTest, ACancelStopsItsRunAloneAmongSeveralInTheProcess) {
  AddContracts(400);
  const RunRequest request = Request();
  nrw::CancelToken alone;
  const std::string whole = Printed(request, alone);
  ASSERT_EQ(LastLine(whole), "{\"end\": \"completed\"}");

  nrw::CancelToken cancelled;
  nrw::CancelToken going;
  std::string stopped;
  std::string printed;
  std::thread first([&] { stopped = Printed(request, cancelled, 20); });
  std::thread second([&] { printed = Printed(request, going); });
  first.join();
  second.join();
  EXPECT_EQ(LastLine(stopped), "{\"end\": \"cancelled\"}");
  EXPECT_LT(stopped.size(), whole.size());
  EXPECT_FALSE(going.Cancelled());
  EXPECT_EQ(printed, whole) << "the other run printed every card";
}

// On PostgreSQL a run's cancel reaches the statement the server is
// running for it: a run waiting half a minute on every card's annotations
// ends as cancelled at once, while another run in the process, waiting on
// its own statements at that moment, prints every card. (The query folder
// is the process's, so the runs' waits differ by their schemas' data.)
TEST_F(ReportRunTest, ACancelEndsItsRunsStatementOnTheServerAndNoOther) {
  namespace fs = std::filesystem;
  ctps::test::ServerSchema stuckSchema;
  ctps::test::ServerSchema goingSchema;
  if (!stuckSchema.Open("cancela_run_") || !goingSchema.Open("segue_run_")) CTPS_SKIP_WITHOUT_SERVER();
  const struct {
    ctps::test::ServerSchema* schema;
    const char* seconds;
  } waits[] = {{&stuckSchema, "30"}, {&goingSchema, "0.6"}};
  for (const auto& wait : waits) {
    ASSERT_EQ(Ctps({"demo", "--pg", wait.schema->Conninfo(), "--contracts", "3"}).status, 0);
    wait.schema->Admin().ExecuteDirect(std::string("Create Table Espera (Segundos Float); Insert Into Espera Values (") +
                                       wait.seconds + ")");
  }
  std::string slow = ctps::test::ReadAll(std::string(CTPS_SOURCE_DIR) + "/queries/FuncAnotacao02.sql");
  const std::size_t where = slow.find(" Where ");
  ASSERT_NE(where, std::string::npos);
  slow.insert(where + 7, "(Select pg_sleep(Segundos) From Espera) Is Not Null And ");
  fs::create_directories(dir_ / "sql");
  std::ofstream(dir_ / "sql" / "FuncAnotacao02.sql") << slow;

  RunRequest going = Request();
  going.database = nrw::data::DatabaseName::Server(goingSchema.Conninfo());
  going.params = {{"pDataInicial", "01/01/2024"}, {"pDataFinal", "31/12/2024"}};
  nrw::CancelToken alone;
  const std::string whole = Printed(going, alone);
  ASSERT_EQ(LastLine(whole), "{\"end\": \"completed\"}");
  going.sqlDir = (dir_ / "sql").string();
  // One connection, and a split run's two, each slice waiting on its own.
  for (const int jobs : {1, 2}) {
    SCOPED_TRACE("--jobs " + std::to_string(jobs));
    RunRequest stuck = going;
    stuck.database = nrw::data::DatabaseName::Server(stuckSchema.Conninfo());
    stuck.jobs = jobs;
    nrw::CancelToken cancelled;
    nrw::CancelToken goingToken;
    std::string stopped;
    std::string printed;
    std::thread first([&] { stopped = Printed(stuck, cancelled); });
    std::thread second([&] { printed = Printed(going, goingToken); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const auto asked = std::chrono::steady_clock::now();
    cancelled.Cancel();
    first.join();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    second.join();
    EXPECT_EQ(LastLine(stopped), "{\"end\": \"cancelled\"}");
    EXPECT_LT(took, 1.5) << "the run went on waiting on the server after its cancel";
    EXPECT_EQ(printed, whole) << "the other run printed every card";
  }
  stuckSchema.Drop();
  goingSchema.Drop();
}

}  // namespace
}  // namespace ctps::cli
