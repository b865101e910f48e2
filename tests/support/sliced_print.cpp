#include "support/sliced_print.h"

#include <filesystem>
#include <memory>

#include "host/data/Nutildb.h"
#include "host/report/report_builder.h"
#include "host/report/split/row_slices.h"
#include "host/report/split/sliced_run.h"
#include "host/sysutils/sysutils.h"
#include "plugin/nrwBaseDllReg.h"

namespace ctps::test {

nrw::report::RunEnd PrintInSlices(const nrw::report::ReportDefinition& definition, const Params& params,
                                  const std::vector<nrw::data::Connection*>& connections,
                                  nrw::report::BandSink& sink, std::function<bool()> interrupted, int slices) {
  nrw::data::Connection* before = nullptr;
  try {
    before = Nutildb::DefaultConnection();
  } catch (const Exception&) {
  }
  struct Restore {
    nrw::data::Connection* before;
    ~Restore() { Nutildb::SetDefaultConnection(before); }
  } restore{before};
  Nutildb::SetDefaultConnection(connections.front());
  std::unique_ptr<TnrwReport> report;
  try {
    report = nrw::report::BuildReport(definition, {params.begin(), params.end()}, {}, sink);
    nrw::report::SlicedRun run;
    const int rows = report->GetQueries(0)->GetDataQuery()->RecordCount();
    run.ranges = nrw::report::SplitRange({0, rows}, slices > 0 ? slices : static_cast<int>(connections.size()));
    run.connections = connections;
    run.imprimir = [](TObject* slice) { Imprimir(slice); };
    run.interrupted = std::move(interrupted);
    run.spoolFolder = std::filesystem::temp_directory_path().string();
    // Small enough that the spools of a test's few cards go to their files.
    run.spoolMemoryBytes = 4096;
    const nrw::report::RunEnd end = nrw::report::RunSliced(*report, sink, run);
    report->Finish(end, "");
    return end;
  } catch (const Exception& e) {
    if (report) report->Finish(nrw::report::RunEnd::Error, e.Message());
    throw;
  }
}

}  // namespace ctps::test
