#include "app/report_run.h"

#include <filesystem>
#include <future>
#include <optional>
#include <system_error>
#include <utility>

#include "app/commands.h"
#include "host/data/Nutildb.h"
#include "host/data/open_database.h"
#include "host/data/shared_read.h"
#include "host/data/sql_repository.h"
#include "host/platform/platform.h"
#include "host/report/report_builder.h"
#include "host/report/split/row_slices.h"
#include "host/report/split/sliced_run.h"
#include "host/sysutils/sysutils.h"

namespace ctps::cli {

namespace {

// How many slices a split run cuts for each of its threads.
constexpr int kSlicesPerThread = 4;

// The folder a split run's spools spill into: beside the output file, whose
// disk the output takes anyway, or the system's temporary folder.
std::string SpoolFolder(const nrw::platform::OutputFile* file) {
  if (file != nullptr) return nrw::platform::Utf8String(nrw::platform::Utf8Path(file->TempPath()).parent_path());
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  return ec ? std::string(".") : nrw::platform::Utf8String(temp);
}

// While it lives, a cancel of the run also cancels the statements its
// connections are running on a server; untied before the transactions end,
// so that their COMMIT is not cancelled.
class CancelFollowed {
 public:
  CancelFollowed(const Connections& connections, const nrw::CancelToken& token) : connections_(connections) {
    connections_.FollowCancel(&token);
  }
  ~CancelFollowed() { connections_.FollowCancel(nullptr); }
  CancelFollowed(const CancelFollowed&) = delete;
  CancelFollowed& operator=(const CancelFollowed&) = delete;

 private:
  const Connections& connections_;
};

}  // namespace

std::vector<nrw::data::Connection*> Connections::All() const {
  std::vector<nrw::data::Connection*> all;
  for (const auto& connection : open) all.push_back(connection.get());
  return all;
}

void Connections::FollowCancel(const nrw::CancelToken* token) const {
  for (const auto& connection : open) connection->FollowCancel(token);
}

void Connections::Commit(bool cancelledOnServer) {
  inTransaction = false;
  for (const auto& connection : open) {
    try {
      connection->ExecuteDirect("COMMIT");
    } catch (const Exception&) {
      if (!cancelledOnServer) throw;
    }
  }
}

void Connections::RollBack() noexcept {
  if (!inTransaction) return;
  inTransaction = false;
  for (const auto& connection : open) {
    try {
      connection->ExecuteDirect("ROLLBACK");
    } catch (const std::exception&) {
    }
  }
}

ReportRun::ReportRun(const RunRequest& request, nrw::report::GivenValues given)
    : request_(request), given_(std::move(given)) {}

ReportRun::~ReportRun() {
  // The default connection points at the run's database only while it runs.
  if (defaultConnectionSet_) Nutildb::SetDefaultConnection(nullptr);
}

void ReportRun::LoadPlugin() {
  // The stored queries the program ships (a copy of queries/), under the
  // request's own folder.
  std::vector<std::string> queryFolders{nrw::platform::DataDir() + "/sql"};
  if (!request_.sqlDir.empty()) queryFolders.push_back(request_.sqlDir);
  nrw::data::SqlRepository queries(std::move(queryFolders));
  // A query file that cannot be read is named now, before anything opens.
  queries.List();
  nrw::data::SetRepository(std::move(queries));
  plugin_ = std::make_unique<PluginEntry>(request_.plugin.empty() ? DefaultPluginPath() : request_.plugin);
}

// One read transaction: every query of the run sees one snapshot, and
// SQLite takes its read lock once instead of once per statement. A server
// gives one snapshot only from repeatable read on, and read only keeps the
// run from writing as SQLite's read-only file does.
void ReportRun::OpenDatabase() {
  const int count = request_.Sliced() ? request_.jobs : 1;
  // The slices' connections open side by side (a server's takes a round
  // trip or more each), the first here, so that a database that cannot be
  // opened is named by its error.
  std::vector<std::future<std::unique_ptr<nrw::data::Connection>>> opening;
  for (int i = 1; i < count; ++i)
    opening.push_back(std::async(std::launch::async, [this] {
      return nrw::data::OpenDatabase(request_.database, request_.open);
    }));
  connections_.open.push_back(nrw::data::OpenDatabase(request_.database, request_.open));
  for (auto& connection : opening) connections_.open.push_back(connection.get());
  // SQLite's check that no commit came between the slices' first reads
  // asks a connection outside every transaction.
  std::unique_ptr<nrw::data::Connection> watcher;
  if (count > 1 && !request_.database.server) watcher = nrw::data::OpenDatabase(request_.database, request_.open);
  nrw::data::BeginSharedRead(connections_.All(), request_.snapshot, watcher.get());
  connections_.inTransaction = true;
  Nutildb::SetDefaultConnection(connections_.open.front().get());
  defaultConnectionSet_ = true;
}

void ReportRun::OpenOutput(std::ostream& stream) {
  if (!request_.out.empty()) file_ = std::make_unique<nrw::platform::OutputFile>(request_.out);
  sink_ = nrw::render::MakeSink(request_.format, {.stream = file_ ? &file_->Stream() : &stream,
                                                  .path = file_ ? file_->Target() : "",
                                                  .title = request_.definition.title,
                                                  .keywords = request_.definition.keywords,
                                                  .renderThreads = request_.renderThreads,
                                                  .creationTime = request_.creationTime});
}

void ReportRun::BuildReport() {
  documentBegun_ = true;
  nrw::report::BeforeMainQuery setUpAhead;
  if (request_.Sliced() && connections_.open.size() > 1) {
    setUpAhead = [this](const TnrwReport& report, const std::string& mainSql) {
      const std::vector<nrw::data::Connection*> all = connections_.All();
      setUpResults_ = std::make_unique<nrw::data::SharedResults>();
      setUpAhead_ = std::make_unique<nrw::report::SetUpAhead>(
          report, mainSql, [this](TObject* instance) { plugin_->Imprimir(instance); },
          std::vector<nrw::data::Connection*>(all.begin() + 1, all.end()), *setUpResults_);
    };
  }
  report_ = nrw::report::BuildReport(request_.definition, given_, request_.removed, *sink_, setUpAhead);
}

nrw::report::RunEnd ReportRun::Print(const nrw::CancelToken& token, const ProgressDisplay& progress) {
  bool cancelled = false;
  bool cancelledOnServer = false;
  std::optional<CancelFollowed> followed(std::in_place, connections_, token);
  if (request_.Sliced() && report_->QueryCount() > 0) {
    cancelled = PrintSliced(token, progress) == nrw::report::RunEnd::Cancelled;
    cancelledOnServer = token.Cancelled();
    setUpAhead_.reset();
    setUpResults_.reset();
  } else {
    report_->SetProgressDisplay(progress);
    report_->SetCancelProbe([&cancelled, &token] { return cancelled = token.Cancelled(); });
    try {
      report_->RunPlugin([this](TObject* report) { plugin_->Imprimir(report); });
    } catch (const nrw::report::RunCancelled&) {
      // The engine stopped the run in the middle of a card: a cancel as
      // the plug-in's own, which the probe has already recorded.
    } catch (const Exception&) {
      // A cancel (the token's, or Ctrl-C) also asks the server to cancel
      // the statement it is running, which then fails: that failure is the cancel the user
      // asked for. A write that failed stays a failure.
      if (!token.Cancelled() || (file_ && file_->Failed())) throw;
      cancelled = cancelledOnServer = true;
    }
  }
  followed.reset();
  connections_.Commit(cancelledOnServer);
  return cancelled ? nrw::report::RunEnd::Cancelled : nrw::report::RunEnd::Completed;
}

// Prints the report's rows (or the slice asked for) in slices on the
// request's threads with their own connections, joined into the sink in
// order.
nrw::report::RunEnd ReportRun::PrintSliced(const nrw::CancelToken& token,
                                           const ProgressDisplay& progress) {
  const int rows = report_->GetQueries(0)->GetDataQuery()->RecordCount();
  const nrw::report::RowRange whole =
      request_.sliceCount > 0 ? nrw::report::SliceRows(rows, request_.sliceIndex, request_.sliceCount)
                              : nrw::report::RowRange{0, rows};
  nrw::report::SlicedRun run;
  // Slices finer than the threads, taken as threads free up, so that a
  // stretch of dear cards does not hold the run (sliced_run.h).
  run.ranges = nrw::report::SplitRange(whole, request_.jobs > 1 ? request_.jobs * kSlicesPerThread : 1);
  run.connections = connections_.All();
  run.imprimir = [this](TObject* slice) { plugin_->Imprimir(slice); };
  run.interrupted = [&token] { return token.Cancelled(); };
  run.progress = progress;
  run.spoolFolder = SpoolFolder(file_.get());
  run.results = setUpResults_.get();
  run.takeConnection = [this](nrw::data::Connection* connection) {
    if (setUpAhead_) setUpAhead_->Release(connection);
  };
  return nrw::report::RunSliced(*report_, *sink_, run);
}

void ReportRun::WriteOutput(nrw::report::RunEnd end) {
  report_->Finish(end, "");
  if (file_) file_->Commit();
}

std::string ReportRun::Failed(const std::exception& e) {
  const std::string message = file_ && file_->Failed() ? file_->FailureMessage() : std::string(e.what());
  // The output says how it ended even on failure; the error that stopped
  // the run is what the user must see, whatever this adds.
  if (documentBegun_) {
    documentBegun_ = false;
    try {
      if (report_)
        report_->Finish(nrw::report::RunEnd::Error, message);
      else
        sink_->EndDocument(nrw::report::RunEnd::Error, message);
    } catch (const std::exception&) {
    }
  }
  setUpAhead_.reset();
  connections_.RollBack();
  return message;
}

}  // namespace ctps::cli
