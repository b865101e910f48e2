#include "host/report/split/set_up_ahead.h"

#include <exception>
#include <utility>

#include "host/data/Nutildb.h"
#include "host/report/report_builder.h"

namespace nrw::report {

namespace {

// Where an instance run ahead prints: nowhere. It prints no band (its
// cancel probe stops it before the first) and no notice goes out twice.
class Discard final : public BandSink {
 public:
  void Band(const PrintedBand& /*band*/) override {}
  void EndPage(int /*page*/, int /*physicalPage*/) override {}
  void Progress(int /*done*/, int /*total*/) override {}
  void Notice(const std::string& /*text*/) override {}
  bool PrintsPageFrames() const override { return false; }
  void EndDocument(RunEnd /*end*/, const std::string& /*message*/) override {}
};

}  // namespace

struct SetUpAhead::Instance {
  nrw::data::Connection* connection = nullptr;
  Discard sink;
  std::unique_ptr<TnrwReport> report;
  std::thread thread;
};

SetUpAhead::SetUpAhead(const TnrwReport& report, const std::string& mainSql,
                       std::function<void(TObject*)> imprimir,
                       const std::vector<nrw::data::Connection*>& connections,
                       nrw::data::SharedResults& results) {
  // Room for all first: once a thread runs, nothing here may raise.
  instances_.reserve(connections.size());
  for (nrw::data::Connection* connection : connections) {
    // Made here, not on the instance's thread, which would read `report`
    // while the caller goes on with it: the main dataset's columns come
    // from the statement prepared on the instance's connection, which
    // nothing else uses yet. An instance that cannot be made is left out
    // (a text that fails fails the main query too, which reports it).
    std::unique_ptr<Instance> instance;
    try {
      instance = std::make_unique<Instance>();
      instance->connection = connection;
      nrw::data::Connection* const before = Nutildb::DefaultConnection();
      Nutildb::SetDefaultConnection(connection);
      struct Restore {
        nrw::data::Connection* before;
        ~Restore() { Nutildb::SetDefaultConnection(before); }
      } restore{before};
      instance->report = CopyReportOver(report, instance->sink, Nutildb::OpenEmpty(mainSql));
      instance->report->SetCancelProbe([] { return true; });
    } catch (...) {
      continue;
    }
    Instance& ahead = *instances_.emplace_back(std::move(instance));
    try {
      ahead.thread = std::thread([&ahead, imprimir, &results] {
        Nutildb::SetDefaultConnection(ahead.connection);
        Nutildb::SetSharedResults(&results, true);
        try {
          ahead.report->RunPlugin(imprimir);
        } catch (...) {
        }
        // Its datasets and statements let go of the connection before a
        // slice takes it.
        ahead.report.reset();
        Nutildb::SetSharedResults(nullptr);
        Nutildb::SetDefaultConnection(nullptr);
      });
    } catch (...) {
      // No thread to run it: the slices run the set-up themselves.
      instances_.pop_back();
    }
  }
}

SetUpAhead::~SetUpAhead() {
  for (const auto& instance : instances_)
    if (instance->thread.joinable()) instance->thread.join();
}

void SetUpAhead::Release(const nrw::data::Connection* connection) {
  for (const auto& instance : instances_)
    if (instance->connection == connection && instance->thread.joinable()) instance->thread.join();
}

}  // namespace nrw::report
