// The steps of a run taken in the process, as a second front end takes
// them: several runs at once, each with its own cancel token, one of them
// cancelled alone.
#include "app/report_run.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ctps::cli
