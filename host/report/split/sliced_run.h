// A run split into slices: contiguous runs of the main dataset's rows, each
// printed by its own plug-in instance over its own report, into its own
// spool, by one of a few threads that each have a connection of their own
// and take the next slice as they free up; the spools are handed to the
// run's real sink in order as they fill, so the output is the one a single
// instance printing every row would have made. Where the real sink makes
// pieces (BandSink::NewPiece) a slice's spool holds its formatted bytes,
// and the calling thread only writes them.
//
// Cards cost unevenly along the rows (in 8 equal slices of the demo's
// 100,000 cards the dearest took 3.5 times the cheapest): more slices than
// threads even that out. They pay little for it: the plug-in's set-up (its
// teacher datasets cover the whole selection: 0.15 s at 100,000 contracts)
// runs its queries once for the run, through shared results (started
// beside the main query by the caller: set_up_ahead.h), and the lookback
// that gives a slice its output parameters is printed by the slice's own
// run.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "host/data/backend.h"
#include "host/data/shared_results.h"
#include "host/report/band_sink.h"
#include "host/report/report.h"
#include "host/report/split/row_slices.h"

namespace nrw::report {

struct SlicedRun {
  // The plug-in's entry (Imprimir), called once per slice (again, over a
  // longer lookback, when the first left an output parameter unset), on
  // the thread that took it, through the slice's report (TnrwReport::RunPlugin, so an
  // error names the card it stopped).
  std::function<void(TObject*)> imprimir;
  // One connection per thread (at most one thread per slice), each already
  // in a read transaction on the run's one snapshot (shared_read.h). On its
  // thread the data services take it for their default connection. Not
  // owned; they must outlive the call, and each is used by its thread alone.
  std::vector<nrw::data::Connection*> connections;
  // The rows each slice prints, in order and contiguous (SplitRange); any
  // number of slices, one at least.
  std::vector<RowRange> ranges;
  // Whether the user asked to stop (the first Ctrl-C); asked by every slice,
  // from its thread, before each band and after each card.
  std::function<bool()> interrupted;
  // Shows the cards done by all the slices so far of all their cards;
  // called from the slices' threads, one call at a time. May be empty.
  ProgressDisplay progress;
  // Where the spools keep what does not fit in memory, and how many bytes
  // they may hold in memory together.
  std::string spoolFolder;
  std::size_t spoolMemoryBytes = std::size_t{64} << 20;
  // The results the slices' set-up shares, when the caller started it
  // ahead into them (set_up_ahead.h); nullptr: the run's own.
  nrw::data::SharedResults* results = nullptr;
  // Called on a slice thread before it first uses its connection, which
  // the set-up run ahead may still hold (SetUpAhead::Release). May be empty.
  std::function<void(nrw::data::Connection*)> takeConnection;
};

// Prints `report`'s main dataset (query 0, as the host built it) in the
// slices `run` gives into `sink` (the real one, whose BeginDocument the
// report made; EndDocument is left to the caller, through report.Finish).
// Each slice gets a report like `report` (CopyReportOver) over a dataset of
// its rows. The sink receives exactly what one instance printing the rows
// of all the ranges would give it: the cards in order, physical pages
// numbered through, progress counted over all the ranges' cards (from the
// first range's start) with their total.
//
// Returns RunEnd::Completed, or RunEnd::Cancelled when a slice stopped
// because the user asked (a statement the server cancelled then counts as
// the cancel): the sink then has every card before the first card not
// printed whole, and nothing after. An error in a slice stops the slices
// after it at their next band, while those before it print to their end;
// an error of the sink stops every slice. Once every slice has ended and
// released what it opened, the error is raised here unchanged: that of the
// earliest slice (in row order) when several failed. The sink has then
// received every card before the first card not printed whole of the
// failing slice, however the threads ran, and nothing after.
RunEnd RunSliced(TnrwReport& report, BandSink& sink, const SlicedRun& run);

}  // namespace nrw::report
