// The shipped report printed over the demo data (every section, the demo
// period), as the program prints the demo.
#pragma once

#include "host/data/backend.h"
#include "host/report/band_sink.h"

namespace ctps::test {

// Fills `db` with the demo data and prints the report into `sink`, `db`
// being the default connection for the run alone.
void PrintDemo(nrw::data::Connection& db, nrw::report::BandSink& sink);

}  // namespace ctps::test
