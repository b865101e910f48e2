// A run split into slices: contiguous runs of the main dataset's rows, each
// printed by its own plug-in instance, over its own report and connection,
// on its own thread, into its own spool; the spools are handed to the run's
// real sink in order as they fill, so the output is the one a single
// instance printing every row would have made.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "host/data/backend.h"
#include "host/report/band_sink.h"
#include "host/report/report.h"
#include "host/report/row_slices.h"

namespace nrw::report {

struct SlicedRun {
  // The plug-in's entry (Imprimir), called once per slice, on its thread,
  // with the slice's report.
  std::function<void(TObject*)> imprimir;
  // One connection per slice, each already in a read transaction on the
  // run's one snapshot (shared_read.h). On its thread a slice's data
  // services take it for their default connection. Not owned; they must
  // outlive the call, and each is used by its slice alone while it runs.
  std::vector<nrw::data::Connection*> connections;
  // The rows each slice prints, one range per connection, in order and
  // contiguous (SplitRange).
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
// printed whole, and nothing after. An error in a slice (or in the sink)
// stops the others at their next band, and once every slice has ended and
// released what it opened, it is raised here unchanged; the earliest when
// several failed. The sink may have received the cards before the failing
// one.
RunEnd RunSliced(TnrwReport& report, BandSink& sink, const SlicedRun& run);

}  // namespace nrw::report
