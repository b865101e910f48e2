// One whole run of the work-card report over a demo database, built the way
// the tests and the program build it, into a sink that is timed but whose
// output goes nowhere.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/data/backend.h"

namespace ctps::bench {

enum class Output { JsonLines, Pdf, None };

struct ReportFigures {
  double seconds = 0;      // processor time
  double wallSeconds = 0;
  int64_t cards = 0;
  int64_t bands = 0;
  int64_t pages = 0;
  int64_t bytes = 0;  // of the output
};

// Every section, the demo's report period.
inline constexpr const char* kAllSections = ";1;2;3;4;5;6;7;8;9;11;";

// Runs the report on `conn` (made the default connection for the run) in
// one read transaction: the main query, the set-up, every card. JSON lines
// and the PDF (its pages built by `renderThreads` threads) are written into
// a stream that counts their bytes and drops them; None counts the bands
// and formats nothing. Raises
// Exception as the run does. `cardStarts`, when given, hears the index of
// each work card as it begins (0 with the first band printed, then after
// each card's progress call).
ReportFigures RunReport(nrw::data::Connection& conn, Output output,
                        const std::function<void(int64_t)>& cardStarts = {}, int renderThreads = 1);

// Peak resident memory of this process so far, in kilobytes.
long PeakResidentKb();

// Processor time of this process (user and system), in seconds. The runs
// are single-threaded but for the PDF's page-building threads, so on an
// idle machine it is the elapsed time; on a busy one it is what the run
// cost, without the time spent waiting for a core.
double CpuSeconds();

}  // namespace ctps::bench
