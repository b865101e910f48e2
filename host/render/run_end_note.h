// The line that closes a report which did not run to its end, so that what
// was printed never passes for the whole report.
#pragma once

#include <string>

#include "host/report/band_sink.h"

namespace nrw::render {

// "" for a run that completed.
std::string RunEndNote(report::RunEnd end, const std::string& message);

}  // namespace nrw::render
