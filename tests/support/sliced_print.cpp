/*
 * Prints a report in slices over several connections into one sink. Building the report runs its
 * main query on the first connection, and the build's callback starts the plug-in's set-up on the
 * others. RunSliced then prints the row ranges, asking for each connection through takeConnection,
 * before the report is finished with the run's end.
 */
#include "support/sliced_print.h"

#include <filesystem>
#include <memory>

#include "host/data/Nutildb.h"
#include "host/report/report_builder.h"
#include "host/report/split/row_slices.h"
#include "host/report/split/set_up_ahead.h"
#include "host/report/split/sliced_run.h"
#include "host/sysutils/sysutils.h"
#include "plugin/nrwBaseDllReg.h"

namespace ctps::test {

nrw::report::RunEnd PrintInSlices(const nrw::report::ReportDefinition& definition, const Params& params,
                                  const std::vector<nrw::data::Connection*>& connections,
                                  nrw::report::BandSink& sink, std::function<bool()> interrupted, int slices,
                                  nrw::data::SharedResults* results) {
  nrw::data::Connection* before = nullptr;
  // When DefaultConnection raises, `before` stays null and the default is set back to null at the
  // end.
  try {
    before = Nutildb::DefaultConnection();
  } catch (const Exception&) {
  }
  // A destructor, so the default connection is put back on return and on a raised failure alike.
  struct Restore {
    nrw::data::Connection* before;
    ~Restore() { Nutildb::SetDefaultConnection(before); }
  } restore{before};
  Nutildb::SetDefaultConnection(connections.front());
  const auto imprimir = [](TObject* instance) { Imprimir(instance); };
  nrw::data::SharedResults ownResults;
  nrw::data::SharedResults& setUpResults = results != nullptr ? *results : ownResults;
  std::unique_ptr<nrw::report::SetUpAhead> setUpAhead;
  std::unique_ptr<TnrwReport> report;
  try {
    report = nrw::report::BuildReport(
        definition, {params.begin(), params.end()}, {}, sink,
        [&](const TnrwReport& bare, const std::string& mainSql) {
          // A single connection leaves none to set up on: setUpAhead stays null, which
          // takeConnection checks.
          if (connections.size() > 1)
            setUpAhead = std::make_unique<nrw::report::SetUpAhead>(
                bare, mainSql, imprimir,
                std::vector<nrw::data::Connection*>(connections.begin() + 1, connections.end()), setUpResults);
        });
    nrw::report::SlicedRun run;
    run.results = &setUpResults;
    run.takeConnection = [&setUpAhead](nrw::data::Connection* connection) {
      if (setUpAhead) setUpAhead->Release(connection);
    };
    const int rows = report->GetQueries(0)->GetDataQuery()->RecordCount();
    // With `slices` 0 and three connections, the rows are split for three slices.
    run.ranges = nrw::report::SplitRange({0, rows}, slices > 0 ? slices : static_cast<int>(connections.size()));
    run.connections = connections;
    run.imprimir = imprimir;
    run.interrupted = std::move(interrupted);
    run.spoolFolder = std::filesystem::temp_directory_path().string();
    // Small enough that the spools of a test's few cards go to their files.
    run.spoolMemoryBytes = 4096;
    const nrw::report::RunEnd end = nrw::report::RunSliced(*report, sink, run);
    // Ended before the report is finished. It is declared before `report` and was given a
    // reference to the bare report, so left alone it would be destroyed after it.
    setUpAhead.reset();
    report->Finish(end, "");
    return end;
  } catch (const Exception& e) {
    setUpAhead.reset();
    // `report` is still null when BuildReport itself raised, and there is then nothing to finish.
    if (report) report->Finish(nrw::report::RunEnd::Error, e.Message());
    throw;
  }
}

}  // namespace ctps::test
