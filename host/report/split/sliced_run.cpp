#include "host/report/split/sliced_run.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "host/data/Nutildb.h"
#include "host/data/shared_results.h"
#include "host/report/report_builder.h"
#include "host/report/split/spool.h"
#include "host/report/split/spool_sink.h"
#include "host/sysutils/sysutils.h"
#include "host/typeset/shaping.h"

namespace nrw::report {

namespace {

constexpr size_t kNoSlice = static_cast<size_t>(-1);

// The runs a slice thread's own shaping cache keeps: every caption and the
// values of the cards lately printed, a sixteenth of what the shared cache
// keeps. A split run has two such caches a thread or more (its formatting
// threads'), and with 16,384 runs each the PDF of 100,000 cards on eight
// threads peaked at 470 MB against 310 MB with 4,096, in the same time.
constexpr size_t kShapedRunsPerThread = size_t{1} << 12;

// A slice whose output is formatted apart (BandSink::FormatsPiecesApart):
// its calls go to the formatting thread in small chunks, so that it starts
// soon and ends soon after the report, and what it has not read yet waits
// in memory up to a bound.
constexpr size_t kCallChunkBytes = size_t{32} << 10;
constexpr size_t kCallMemoryBytes = size_t{2} << 20;

// What every slice shares: the stops, the earliest failure, and the
// progress of all.
struct Shared {
  explicit Shared(const SlicedRun& sliced)
      : run(sliced), results(sliced.results != nullptr ? *sliced.results : ownResults) {}
  const SlicedRun& run;
  const TnrwReport* report = nullptr;
  // The run's real sink, which a slice may ask for a piece of its own.
  const BandSink* sink = nullptr;
  const RowTable* table = nullptr;
  int total = 0;
  // Every slice stops: the sink failed, or the run is over.
  std::atomic<bool> stop{false};
  // The first slice (in row order) that failed: the slices after it stop,
  // those before it print to their end, as the one run printing every row
  // would have before it failed, so that what the sink receives before the
  // error does not depend on which thread failed first.
  std::atomic<size_t> failedSlice{kNoSlice};
  // The next slice a thread takes.
  std::atomic<size_t> nextSlice{0};
  // The set-up's results, read by the first slice that needs them
  // (SlicedRun::results, or `ownResults`).
  nrw::data::SharedResults ownResults;
  nrw::data::SharedResults& results;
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
  // What the run's sink is handed.
  std::unique_ptr<Spool> spool;
  // Formatted apart: the calls of the slice's report, which its formatting
  // thread reads and formats into `spool`.
  std::unique_ptr<Spool> calls;
  // Where the slice's report prints: into `calls` or `spool`.
  std::unique_ptr<SpoolSink> sink;
  // Set on the slice's thread before the spool it prints into closes, read
  // after.
  RunEnd end = RunEnd::Completed;
  // Set by the formatting thread when it failed, before `spool` closes; it
  // also stops the slice's report.
  std::atomic<bool> formatFailed{false};

  Spool& PrintsInto() { return calls ? *calls : *spool; }
  // How the slice ended, once `spool` is closed.
  RunEnd End() const { return formatFailed.load() ? RunEnd::Error : end; }
};

// Where the lookback has not set an output parameter yet: no text the
// plug-in writes holds a control character.
const std::string kNotSet = "\x01\x02";

// Whether the lookback set every output parameter of `report`.
bool AllSet(const std::vector<std::string>& names, TnrwReport& report) {
  for (const std::string& name : names) {
    const TnpqParamItem* item = report.GetParams().ParamUnCheck(name);
    if (item != nullptr && item->GetAsString() == kNotSet) return false;
  }
  return true;
}

void CloseSpool(Shared& shared, Slice& slice) {
  try {
    if (!slice.sink) slice.sink = std::make_unique<SpoolSink>(slice.PrintsInto());
    slice.sink->Close();
  } catch (...) {
    slice.end = RunEnd::Error;
    shared.Fail(slice.index, std::current_exception());
  }
}

// The plug-in leaves the output parameters (C1 to C9 above all) as the last
// card that set them did, and a band may show one its own card did not
// set: a slice's cards begin with them as the cards before it leave them.
// So the slice's run first prints a lookback, the cards just before its
// own, into nothing (the spool sink leaves them out), from every output
// parameter marked as not set. One the lookback leaves unset comes from
// further back: the run stops there and starts again with a lookback twice
// as long, until it sets all or starts at the first row, where the run's
// own start is. Whatever the lookback raises, the run printing those cards
// would have raised too. The set-up's queries come from the run's shared
// results, so a run started again, like every slice after the first to
// read them, runs none of them.
void PrintSlice(Shared& shared, Slice& slice, nrw::data::SharedResults& results) {
  const SlicedRun& run = shared.run;
  const std::vector<std::string>& names = shared.report->GetLayout().outputs;
  bool cancelled = false;
  try {
    for (int back = 1;; back *= 2) {
      const int from = back >= slice.range.begin ? 0 : slice.range.begin - back;
      const int lookback = slice.range.begin - from;
      bool longer = false;
      if (slice.calls) {
        slice.sink = std::make_unique<SpoolSink>(*slice.calls, kCallChunkBytes);
        slice.sink->RecordFor(*shared.sink);
      } else {
        slice.sink = std::make_unique<SpoolSink>(*slice.spool);
        slice.sink->FormatFor(*shared.sink, slice.range.begin - run.ranges.front().begin, shared.total);
      }
      slice.sink->LeaveOut(lookback);
      std::unique_ptr<TnrwReport> report =
          CopyReportOver(*shared.report, *slice.sink, shared.table->Range({from, slice.range.end}));
      slice.sink->SetLayout(&report->GetLayout());
      if (from > 0)
        for (const std::string& name : names) report->GetParams().SetValues(name, kNotSet);
      // Asked before every band: what the plug-in reads before it prints
      // its first is its set-up, the same for every slice.
      report->SetCancelProbe([&] {
        Nutildb::SetSharedResults(nullptr);
        return longer || (cancelled = shared.Stops(slice.index) || slice.formatFailed.load() ||
                                      (run.interrupted && run.interrupted()));
      });
      report->SetProgressDisplay([&](int done, int) {
        if (done > lookback)
          shared.CardDone();
        else if (done == lookback && from > 0 && !AllSet(names, *report))
          longer = true;
      });
      Nutildb::SetSharedResults(&results);
      try {
        report->RunPlugin(run.imprimir);
      } catch (const RunCancelled&) {
        if (!longer) cancelled = true;
      } catch (const Exception&) {
        // The first Ctrl-C also cancels the statement the server runs, which
        // then fails: that failure is the cancel the user asked for.
        Nutildb::SetSharedResults(nullptr);
        if (!(run.interrupted && run.interrupted())) throw;
        cancelled = true;
      }
      Nutildb::SetSharedResults(nullptr);
      if (!longer || cancelled) break;
    }
    slice.end = cancelled ? RunEnd::Cancelled : RunEnd::Completed;
  } catch (...) {
    Nutildb::SetSharedResults(nullptr);
    slice.end = RunEnd::Error;
    shared.Fail(slice.index, std::current_exception());
  }
  CloseSpool(shared, slice);
}

// The formatting thread of a slice formatted apart: the calls its report
// makes, as they come, into a piece of the run's sink, which writes the
// slice's spool. The calls of a card go out when the card ends, so a card
// the slice left unfinished is never formatted, as the run's sink would
// never have been given it.
void FormatSlice(Shared& shared, Slice& slice) {
  typeset::ShapeCache cache(kShapedRunsPerThread);
  const typeset::ShapeCache::ThreadScope ownCache(cache);
  const Layout& layout = shared.report->GetLayout();
  SpoolSink piece(*slice.spool);
  const auto fail = [&] {
    slice.formatFailed = true;
    shared.Fail(slice.index, std::current_exception());
  };
  try {
    piece.FormatFor(*shared.sink, slice.range.begin - shared.run.ranges.front().begin, shared.total);
    piece.SetLayout(&layout);
    SpoolReplay replay(piece, layout, shared.total);
    replay.Replay(*slice.calls, 0);
    if (slice.end == RunEnd::Completed)
      replay.Flush();
    else
      replay.Drop();
  } catch (...) {
    fail();
  }
  try {
    piece.Close();
  } catch (...) {
    fail();
  }
}

// A thread over its connection: takes the next slice no thread has taken,
// in order, until none is left, so that a dear stretch of rows holds only
// the thread that took it. Which connection prints a slice cannot show:
// every connection reads the one state of the database, and the spools are
// replayed in slice order. Once the run is stopped, the slices left are
// closed as cancelled without printing, so that the replay never waits for
// them. Each thread shapes its texts through a cache of its own, as a
// process of its own would: sharing one, the threads waited on its locks
// and freed each other's runs.
void Work(Shared& shared, std::vector<Slice>& slices, nrw::data::Connection* connection) {
  typeset::ShapeCache cache(kShapedRunsPerThread);
  const typeset::ShapeCache::ThreadScope ownCache(cache);
  if (shared.run.takeConnection) shared.run.takeConnection(connection);
  Nutildb::SetDefaultConnection(connection);
  // The formatting threads of this thread's slices, joined at the end: a
  // slice's report need not wait for its pages to take the next slice.
  std::vector<std::thread> formatting;
  struct JoinFormatting {
    std::vector<std::thread>& threads;
    ~JoinFormatting() {
      for (std::thread& thread : threads) thread.join();
    }
  } joinFormatting{formatting};
  for (size_t i; (i = shared.nextSlice.fetch_add(1)) < slices.size();) {
    Slice& slice = slices[i];
    if (shared.Stops(i)) {
      slice.end = RunEnd::Cancelled;
      CloseSpool(shared, slice);
      continue;
    }
    if (shared.sink->FormatsPiecesApart()) {
      try {
        slice.calls = std::make_unique<Spool>(shared.run.spoolFolder, kCallMemoryBytes);
        formatting.emplace_back(FormatSlice, std::ref(shared), std::ref(slice));
      } catch (...) {
        slice.calls.reset();
        slice.end = RunEnd::Error;
        shared.Fail(i, std::current_exception());
        CloseSpool(shared, slice);
        continue;
      }
    }
    PrintSlice(shared, slice, shared.results);
  }
  Nutildb::SetDefaultConnection(nullptr);
}

}  // namespace

RunEnd RunSliced(TnrwReport& report, BandSink& sink, const SlicedRun& run) {
  if (run.connections.empty() || run.ranges.empty()) throw Exception("Uma execução em fatias precisa de uma conexão e de uma fatia.");
  const size_t count = run.ranges.size();
  Shared shared(run);
  shared.report = &report;
  shared.sink = &sink;
  shared.total = run.ranges.back().end - run.ranges.front().begin;

  // The main dataset's rows are read where they are (RowTable): each slice
  // copies its own on its thread, so no thread waits for a copy of them
  // all, and nothing here moves the dataset until every thread is joined.
  const RowTable table(*report.GetQueries(0)->GetDataQuery());
  shared.table = &table;
  std::vector<Slice> slices(count);
  for (size_t i = 0; i < count; ++i) {
    slices[i].index = i;
    slices[i].range = run.ranges[i];
    slices[i].spool = std::make_unique<Spool>(run.spoolFolder, run.spoolMemoryBytes / count);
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
    threads.emplace_back(Work, std::ref(shared), std::ref(slices), run.connections[i]);

  SpoolReplay replay(sink, report.GetLayout(), shared.total);
  RunEnd end = RunEnd::Completed;
  size_t replaying = 0;
  try {
    for (; replaying < count; ++replaying) {
      replay.Replay(*slices[replaying].spool, run.ranges[replaying].begin - run.ranges.front().begin);
      end = slices[replaying].End();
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
