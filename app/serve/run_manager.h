// The runs of the report a server starts for its page: one at a time, each
// on a thread of its own through ReportRun under a CancelToken, its output
// in the server's private folder, the last few kept and the older ones
// removed with their files.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/run_request.h"
#include "host/report/given_params.h"
#include "host/sysutils/cancel_token.h"

namespace ctps::cli::serve {

// How many finished runs keep their output.
inline constexpr std::size_t kKeptRuns = 5;

// What a run has done so far, as its page sees it.
struct RunState {
  std::string id;
  nrw::report::GivenValues params;
  nrw::render::OutputFormat format = nrw::render::OutputFormat::Bands;
  std::string started;  // dd/mm/aaaa hh:mm:ss, local time
  int done = 0;
  int total = 0;
  int pages = 0;  // known once the document ended (PDF, HTML); 0 until then
  double secondsLeft = 0;
  bool ended = false;
  std::string outcome;  // "completed", "cancelled", "error" once ended
  std::string message;
  std::string output;  // the output file, once completed or cancelled
  // Bumped on every change, for the waiters of Wait.
  long version = 0;
};

class RunManager {
 public:
  // `base` gives every run its definition, database, plug-in and query
  // folder; `folder` is where the outputs go (private to the server).
  // `slowMs` makes each card take that long more (for tests that cancel).
  RunManager(RunRequest base, std::string folder, int slowMs);
  ~RunManager();  // cancels the run under way and waits for it
  RunManager(const RunManager&) = delete;
  RunManager& operator=(const RunManager&) = delete;

  // Starts a run of checked values; nothing when one is under way.
  std::optional<std::string> Start(nrw::report::GivenValues params, std::vector<std::string> removed,
                                   nrw::render::OutputFormat format);
  // Asks the run to stop; false when no such run is under way.
  bool Cancel(const std::string& id);
  // Cancels the run under way, if any.
  void CancelAll();
  // A copy of the run's state, or nothing for an id unknown (or dropped).
  std::optional<RunState> Find(const std::string& id) const;
  // Every kept run, the newest last.
  std::vector<RunState> All() const;
  // Waits until the run's state is past `version`, or `patience` passed;
  // the state then.
  std::optional<RunState> Wait(const std::string& id, long version, std::chrono::milliseconds patience) const;

  const RunRequest& Base() const { return base_; }

 private:
  struct Run;
  void Carry(Run& run);
  void Update(Run& run, const std::function<void(RunState&)>& change);
  void DropOld();

  RunRequest base_;
  std::string folder_;
  int slowMs_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<std::shared_ptr<Run>> runs_;
  std::shared_ptr<Run> current_;
  std::thread thread_;
  int next_ = 1;
};

}  // namespace ctps::cli::serve
