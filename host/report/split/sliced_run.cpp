#include "host/report/split/sliced_run.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "host/data/Nutildb.h"
#include "host/report/report_builder.h"
#include "host/report/split/spool.h"
#include "host/report/split/spool_sink.h"
#include "host/sysutils/sysutils.h"

namespace nrw::report {

namespace {

constexpr size_t kNoSlice = static_cast<size_t>(-1);

// What every slice shares: the stops, the earliest failure, and the
// progress of all.
struct Shared {
  const SlicedRun& run;
  const TnrwReport* report = nullptr;
  const RowTable* table = nullptr;
  int total = 0;
  // Every slice stops: the sink failed, or the run is over.
  std::atomic<bool> stop{false};
  // The first slice (in row order) that failed: the slices after it stop,
  // those before it print to their end, as the one run printing every row
  // would have before it failed, so that what the sink receives before the
  // error does not depend on which thread failed first.
  std::atomic<size_t> failedSlice{kNoSlice};
  std::mutex mutex;
  std::exception_ptr firstError;
  int cardsDone = 0;

  bool Stops(size_t slice) const {
    return stop.load(std::memory_order_relaxed) || failedSlice.load(std::memory_order_relaxed) < slice;
  }
  // The error of the earliest slice wins, whenever it came.
  void Fail(size_t slice, std::exception_ptr error) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (slice >= failedSlice) return;
    firstError = std::move(error);
    failedSlice = slice;
  }
  void CardDone() {
    const std::lock_guard<std::mutex> lock(mutex);
    ++cardsDone;
    if (run.progress) run.progress(cardsDone, total);
  }
};

struct Slice {
  size_t index = 0;
  RowRange range;
  std::unique_ptr<Spool> spool;
  std::unique_ptr<SpoolSink> sink;
  // Set on the slice's thread before its spool closes, read after.
  RunEnd end = RunEnd::Completed;
};

// Where a lookback run has not set an output parameter yet: no text the
// plug-in writes holds a control character.
const std::string kNotSet = "\x01\x02";

class NoSink : public BandSink {
 public:
  void Band(const PrintedBand&) override {}
  void EndPage(int, int) override {}
  void Progress(int, int) override {}
  // The slice before says it, for the cards it prints.
  void Notice(const std::string&) override {}
  void EndDocument(RunEnd, const std::string&) override {}
};

// The plug-in leaves the output parameters (C1 to C9 above all) as the last
// card that set them did, and a band may show one its own card did not
// set: a slice begins with them as the cards before it leave them. A
// lookback run prints the cards just before the slice into nothing, from
// every output parameter marked as not set; one it leaves unset comes from
// further back, so the lookback doubles until it sets all or starts at the
// first row, where the run's own start is. Whatever it raises, the run
// printing those cards would have raised too. Returns false when the run
// was stopped meanwhile.
bool CarryOver(Shared& shared, RowRange range, const CancelProbe& probe, TnrwReport& slice) {
  const std::vector<std::string>& names = shared.report->GetLayout().outputs;
  for (int back = 1; range.begin > 0; back *= 2) {
    const int from = back >= range.begin ? 0 : range.begin - back;
    NoSink nothing;
    std::unique_ptr<TnrwReport> lookback =
        CopyReportOver(*shared.report, nothing, shared.table->Range({from, range.begin}));
    if (from > 0)
      for (const std::string& name : names) lookback->GetParams().SetValues(name, kNotSet);
    bool stopped = false;
    lookback->SetCancelProbe([&probe, &stopped] { return stopped = probe(); });
    try {
      lookback->RunPlugin(shared.run.imprimir);
    } catch (const RunCancelled&) {
      return false;
    }
    if (stopped) return false;
    bool all = true;
    for (const std::string& name : names) {
      const TnpqParamItem* item = lookback->GetParams().ParamUnCheck(name);
      all = all && (item == nullptr || item->GetAsString() != kNotSet);
    }
    if (!all && from > 0) continue;
    for (const std::string& name : names)
      if (const TnpqParamItem* item = lookback->GetParams().ParamUnCheck(name))
        slice.GetParams().SetValues(name, item->GetAsString());
    return true;
  }
  return true;
}

void CloseSpool(Shared& shared, Slice& slice) {
  try {
    slice.sink->Close();
  } catch (...) {
    slice.end = RunEnd::Error;
    shared.Fail(slice.index, std::current_exception());
  }
}

void PrintSlice(Shared& shared, Slice& slice) {
  const SlicedRun& run = shared.run;
  bool cancelled = false;
  try {
    std::unique_ptr<TnrwReport> report;
    report = CopyReportOver(*shared.report, *slice.sink, shared.table->Range(slice.range));
    slice.sink->SetLayout(&report->GetLayout());
    const CancelProbe probe = [&shared, &run, index = slice.index] {
      return shared.Stops(index) || (run.interrupted && run.interrupted());
    };
    report->SetCancelProbe([&probe, &cancelled] { return cancelled = probe(); });
    report->SetProgressDisplay([&shared](int, int) { shared.CardDone(); });
    try {
      if (!CarryOver(shared, slice.range, probe, *report))
        cancelled = true;
      else
        report->RunPlugin(run.imprimir);
    } catch (const RunCancelled&) {
      cancelled = true;
    } catch (const Exception&) {
      // The first Ctrl-C also cancels the statement the server runs, which
      // then fails: that failure is the cancel the user asked for.
      if (!(run.interrupted && run.interrupted())) throw;
      cancelled = true;
    }
    slice.end = cancelled ? RunEnd::Cancelled : RunEnd::Completed;
  } catch (...) {
    slice.end = RunEnd::Error;
    shared.Fail(slice.index, std::current_exception());
  }
  CloseSpool(shared, slice);
}

// Thread `thread` of `threads`, over its connection: slices thread,
// thread + threads, ... in turn, so that which connection prints a slice
// does not depend on timing. Once the run is stopped, its slices left are
// closed as cancelled without printing, so that the replay never waits for
// them.
void Work(Shared& shared, std::vector<Slice>& slices, size_t thread, size_t threads,
          nrw::data::Connection* connection) {
  Nutildb::SetDefaultConnection(connection);
  for (size_t i = thread; i < slices.size(); i += threads) {
    if (shared.Stops(i)) {
      slices[i].end = RunEnd::Cancelled;
      CloseSpool(shared, slices[i]);
    } else {
      PrintSlice(shared, slices[i]);
    }
  }
  Nutildb::SetDefaultConnection(nullptr);
}

}  // namespace

RunEnd RunSliced(TnrwReport& report, BandSink& sink, const SlicedRun& run) {
  if (run.connections.empty() || run.ranges.empty()) throw Exception("Uma execução em fatias precisa de uma conexão e de uma fatia.");
  const size_t count = run.ranges.size();
  Shared shared{run};
  shared.report = &report;
  shared.total = run.ranges.back().end - run.ranges.front().begin;

  const RowTable table(*report.GetQueries(0)->GetDataQuery());
  shared.table = &table;
  std::vector<Slice> slices(count);
  for (size_t i = 0; i < count; ++i) {
    slices[i].index = i;
    slices[i].range = run.ranges[i];
    slices[i].spool = std::make_unique<Spool>(run.spoolFolder, run.spoolMemoryBytes / count);
    slices[i].sink = std::make_unique<SpoolSink>(*slices[i].spool);
    slices[i].sink->SetPrintsPageFrames(sink.PrintsPageFrames());
  }
  // Every thread is joined however the replay ends: a slice holds its
  // report, its datasets and its connection until it returns.
  std::vector<std::thread> threads;
  struct JoinAll {
    Shared& shared;
    std::vector<std::thread>& threads;
    ~JoinAll() {
      shared.stop = true;
      for (std::thread& thread : threads)
        if (thread.joinable()) thread.join();
    }
  } joinAll{shared, threads};
  const size_t threadCount = std::min(run.connections.size(), count);
  for (size_t i = 0; i < threadCount; ++i)
    threads.emplace_back(Work, std::ref(shared), std::ref(slices), i, threadCount, run.connections[i]);

  SpoolReplay replay(sink, report.GetLayout(), shared.total);
  RunEnd end = RunEnd::Completed;
  size_t replaying = 0;
  try {
    for (; replaying < count; ++replaying) {
      replay.Replay(*slices[replaying].spool, run.ranges[replaying].begin - run.ranges.front().begin);
      end = slices[replaying].end;
      if (end != RunEnd::Completed) {
        replay.Drop();
        break;
      }
      replay.Flush();
    }
  } catch (...) {
    // The sink failed in the cards of this slice: nothing after them can
    // go out.
    shared.stop = true;
    shared.Fail(replaying, std::current_exception());
  }
  shared.stop = true;
  for (std::thread& thread : threads) thread.join();
  if (shared.firstError) std::rethrow_exception(shared.firstError);
  return end;
}

}  // namespace nrw::report
