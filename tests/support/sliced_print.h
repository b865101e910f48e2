// A report printed in slices in this process, as ctps-report run --jobs
// prints it: the main query on the first connection, then one slice on each
// connection, joined into one sink.
#pragma once

#include <functional>
#include <vector>

#include "host/data/backend.h"
#include "host/data/shared_results.h"
#include "host/report/band_sink.h"
#include "host/report/report_definition.h"
#include "support/report_params.h"

namespace ctps::test {

// Prints `definition` with `params` in `slices` slices (0: one for each
// connection; never more than there are contracts) on one thread for each
// of `connections` (each already in its read transaction) into `sink`, and
// finishes the document. `interrupted` stands for the user's
// Ctrl-C. Returns how the run ended; a failure is raised after the
// document was finished with it. The data services' default connection is
// the first connection during the call and as it was afterwards. As the
// program does, the plug-in's set-up starts beside the main query on the
// other connections (set_up_ahead.h), into `results` when given.
nrw::report::RunEnd PrintInSlices(const nrw::report::ReportDefinition& definition, const Params& params,
                                  const std::vector<nrw::data::Connection*>& connections,
                                  nrw::report::BandSink& sink, std::function<bool()> interrupted = {},
                                  int slices = 0, nrw::data::SharedResults* results = nullptr);

}  // namespace ctps::test
