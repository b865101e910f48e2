// The steps of one run of the report, in the order a front end takes them:
// the plug-in, the database, the output, the report over the main query,
// the printing under a cancel token, and the output written out. Each step
// raises Exception with the message the user must see; Failed then ends
// what was begun.
#pragma once

#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/plugin_entry.h"
#include "app/run_request.h"
#include "host/data/backend.h"
#include "host/data/shared_results.h"
#include "host/platform/platform.h"
#include "host/report/band_sink.h"
#include "host/report/report.h"
#include "host/report/split/set_up_ahead.h"
#include "host/sysutils/cancel_token.h"

namespace ctps::cli {

// The run's connections, every one in its read transaction on one state of
// the database: the first for the main query (and the first slice), one
// more for each further slice a split run may print.
struct Connections {
  std::vector<std::unique_ptr<nrw::data::Connection>> open;
  bool inTransaction = false;

  std::vector<nrw::data::Connection*> All() const;
  // Ties every connection's statements to `token`, nullptr unties
  // (Connection::FollowCancel).
  void FollowCancel(const nrw::CancelToken* token) const;
  // Ends every transaction. A server that answered neither a statement nor
  // the cancel had its connection cut; the run only read, so nothing is
  // lost, and after a cancel that failure is no error.
  void Commit(bool cancelledOnServer);
  void RollBack() noexcept;
};

class ReportRun {
 public:
  // `request` checked (CheckRequest) with `given` its checked values; the
  // request must outlive the run.
  ReportRun(const RunRequest& request, nrw::report::GivenValues given);
  ~ReportRun();
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;

  // Lays the request's query folder over the shipped ones, refusing a query
  // file there that cannot be read (SqlRepository::List), and loads the
  // plug-in.
  void LoadPlugin();
  // Opens the run's connections (one per slice thread) and begins their
  // read transactions on one state of the database; the first is the data
  // services' default connection while the run lives.
  void OpenDatabase();
  // The output file the request names (written whole at WriteOutput), or
  // `stream` when it names none, and the sink of the request's format.
  void OpenOutput(std::ostream& stream);
  // Begins the document and runs the main query for the report.
  void BuildReport();
  // Prints every card, or the slice asked for, while `token` allows;
  // `progress` (may be empty) is shown the cards done. Ends the read
  // transactions. Completed, or Cancelled when the token stopped it.
  nrw::report::RunEnd Print(const nrw::CancelToken& token, const ProgressDisplay& progress);
  // Ends the document as `end` says and writes the output file out.
  void WriteOutput(nrw::report::RunEnd end);

  // After a step raised `e`: the document, once begun, ends as failed, and
  // the transactions are rolled back. Returns what the user must see: the
  // error that stopped the run, or the output file's failure when a write
  // to it failed, whatever the sink made of that.
  std::string Failed(const std::exception& e);

 private:
  nrw::report::RunEnd PrintSliced(const nrw::CancelToken& token, const ProgressDisplay& progress);

  const RunRequest& request_;
  nrw::report::GivenValues given_;
  // Declared in the order they must outlive each other: the plug-in's code
  // and the database outlast the report and its datasets.
  std::unique_ptr<PluginEntry> plugin_;
  Connections connections_;
  bool defaultConnectionSet_ = false;
  std::unique_ptr<nrw::platform::OutputFile> file_;
  std::unique_ptr<nrw::report::BandSink> sink_;
  std::unique_ptr<TnrwReport> report_;
  bool documentBegun_ = false;  // BuildReport started: the sink owes an end
  // A split run's set-up, started beside the main query on the slices'
  // connections but the first, and the results it keeps for the slices;
  // it lets go of those connections before the transactions end.
  std::unique_ptr<nrw::data::SharedResults> setUpResults_;
  std::unique_ptr<nrw::report::SetUpAhead> setUpAhead_;
};

}  // namespace ctps::cli
