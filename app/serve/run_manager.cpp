#include "app/serve/run_manager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/report_run.h"
#include "host/platform/platform.h"
#include "host/render/sink_factory.h"
#include "host/sysutils/date_time.h"

namespace ctps::cli::serve {

struct RunManager::Run {
  RunState state;
  RunRequest request;
  nrw::CancelToken token;
  // When the waiters last heard of its progress.
  std::chrono::steady_clock::time_point told{};
};

namespace {

std::string Now() { return FormatDateTime("dd/mm/yyyy hh:nn:ss", ::Now()); }

void RemoveFile(const std::string& path) {
  std::error_code ec;
  if (!path.empty()) std::filesystem::remove(nrw::platform::Utf8Path(path), ec);
}

// The pages of a finished document, told by the mark each page of the
// format begins with; 0 for a format without pages.
int CountPages(const std::string& path, nrw::render::OutputFormat format) {
  const char* mark = format == nrw::render::OutputFormat::Pdf    ? "<< /Type /Page /Parent"
                     : format == nrw::render::OutputFormat::Html ? "<section class=\"page\""
                                                                 : nullptr;
  if (mark == nullptr) return 0;
  // Read a piece at a time: the document of thousands of cards is tens of
  // megabytes, which the server need not hold at once.
  const std::string_view wanted(mark);
  std::ifstream in(nrw::platform::Utf8Path(path), std::ios::binary);
  std::string piece;
  std::vector<char> read(1 << 20);
  int pages = 0;
  while (in) {
    in.read(read.data(), static_cast<std::streamsize>(read.size()));
    // What could begin a mark cut by the piece's end stays for the next.
    const size_t kept = std::min(piece.size(), wanted.size() - 1);
    piece.erase(0, piece.size() - kept);
    piece.append(read.data(), static_cast<size_t>(in.gcount()));
    for (size_t at = piece.find(wanted); at != std::string::npos; at = piece.find(wanted, at + 1)) ++pages;
  }
  return pages;
}

}  // namespace

RunManager::RunManager(RunRequest base, std::string folder, int slowMs)
    : base_(std::move(base)), folder_(std::move(folder)), slowMs_(slowMs) {}

RunManager::~RunManager() {
  CancelAll();
  if (thread_.joinable()) thread_.join();
  for (const auto& run : runs_) RemoveFile(run->request.out);
}

std::optional<std::string> RunManager::Start(nrw::report::GivenValues params, std::vector<std::string> removed,
                                             nrw::render::OutputFormat format) {
  std::unique_lock lock(mutex_);
  if (current_) return std::nullopt;
  if (thread_.joinable()) thread_.join();  // the last run's thread has ended its work
  auto run = std::make_shared<Run>();
  run->state.id = "r" + std::to_string(next_++);
  run->state.params = params;
  run->state.format = format;
  run->state.started = Now();
  run->request = base_;
  run->request.params = std::move(params);
  run->request.removed = std::move(removed);
  run->request.format = format;
  run->request.out = folder_ + "/" + run->state.id + "." + nrw::render::FormatName(format);
  runs_.push_back(run);
  current_ = run;
  DropOld();
  thread_ = std::thread([this, run] { Carry(*run); });
  return run->state.id;
}

void RunManager::DropOld() {
  while (runs_.size() > kKeptRuns && runs_.front() != current_) {
    RemoveFile(runs_.front()->request.out);
    runs_.pop_front();
  }
}

// The waiters (the page's event stream) hear of a run's progress at most
// this often, and of its last card and its end at once: an event for every
// card cost the server a tenth more processor time than the run itself on
// 10,000 cards, for a bar no eye follows that fast.
constexpr auto kProgressEvery = std::chrono::milliseconds(100);

void RunManager::Update(Run& run, const std::function<void(RunState&)>& change) {
  const auto now = std::chrono::steady_clock::now();
  {
    const std::lock_guard lock(mutex_);
    change(run.state);
    if (now - run.told < kProgressEvery && run.state.done < run.state.total) return;
    run.told = now;
    ++run.state.version;
  }
  changed_.notify_all();
}

// The steps of `ctps-report run` (run_command.cpp), into the run's file.
void RunManager::Carry(Run& run) {
  const nrw::report::GivenParams given = CheckRequest(run.request);
  ReportRun report(run.request, given.values);
  const auto start = std::chrono::steady_clock::now();
  std::string outcome = "completed";
  std::string message;
  try {
    report.LoadPlugin();
    report.OpenDatabase();
    std::ostringstream unused;
    report.OpenOutput(unused);
    report.BuildReport();
    const nrw::report::RunEnd end = report.Print(run.token, [&](int done, int total) {
      if (slowMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(slowMs_));
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      Update(run, [&](RunState& s) {
        s.done = done;
        s.total = total;
        s.secondsLeft = done > 0 ? elapsed / done * (total - done) : 0;
      });
    });
    report.WriteOutput(end);
    if (end == nrw::report::RunEnd::Cancelled) {
      outcome = "cancelled";
      message = "Relatório cancelado.";
    }
  } catch (const std::exception& e) {
    outcome = "error";
    message = report.Failed(e);
  }
  const int pages = outcome == "error" ? 0 : CountPages(run.request.out, run.request.format);
  {
    const std::lock_guard lock(mutex_);
    run.state.ended = true;
    run.state.outcome = outcome;
    run.state.message = message;
    run.state.secondsLeft = 0;
    if (outcome != "error") {
      run.state.output = run.request.out;
      run.state.pages = pages;
    }
    ++run.state.version;
    current_.reset();
  }
  changed_.notify_all();
}

bool RunManager::Cancel(const std::string& id) {
  const std::lock_guard lock(mutex_);
  if (!current_ || current_->state.id != id) return false;
  current_->token.Cancel();
  return true;
}

void RunManager::CancelAll() {
  const std::lock_guard lock(mutex_);
  if (current_) current_->token.Cancel();
}

std::optional<RunState> RunManager::Find(const std::string& id) const {
  const std::lock_guard lock(mutex_);
  for (const auto& run : runs_)
    if (run->state.id == id) return run->state;
  return std::nullopt;
}

std::vector<RunState> RunManager::All() const {
  const std::lock_guard lock(mutex_);
  std::vector<RunState> all;
  for (const auto& run : runs_) all.push_back(run->state);
  return all;
}

std::optional<RunState> RunManager::Wait(const std::string& id, long version,
                                         std::chrono::milliseconds patience) const {
  std::unique_lock lock(mutex_);
  for (const auto& run : runs_) {
    if (run->state.id != id) continue;
    const std::shared_ptr<Run> kept = run;
    changed_.wait_for(lock, patience, [&] { return kept->state.version > version; });
    return kept->state;
  }
  return std::nullopt;
}

}  // namespace ctps::cli::serve
