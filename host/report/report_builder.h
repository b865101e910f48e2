// Builds the report object of one run from a report definition: the
// parameters, the main query over the default connection, the layout and
// the sink. The command-line host and the tests build reports the same way.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/report/band_sink.h"
#include "host/report/report.h"
#include "host/report/report_definition.h"

namespace nrw::report {

// The parameters are the definition's, with their defaults (a date
// parameter with defaultToday gets today's date, in the short date form),
// then `setParams` in order (a name the definition lacks is added as a text
// parameter), then `removeParams` taken away.
//
// Query 0 is the definition's main query: its stored text with the one "%s"
// replaced by the selection filter over FC.CodigoEmpresa (the companies of
// pCodigoEmpresa within group pCodigoGrupoProc) and FC.CodigoFuncContr
// (pCodigoFuncContr), opened on the default connection. A definition without
// a main query gets no query.
//
// The report prints into `sink`, which must outlive it. Raises Exception for
// a removed name the parameters lack, a stored text without exactly one
// "%s", a bad selection list, a pCodigoGrupoProc that is neither empty nor
// a whole number, or any failure of the data services.
std::unique_ptr<TnrwReport> BuildReport(const ReportDefinition& def,
                                        const std::vector<std::pair<std::string, std::string>>& setParams,
                                        const std::vector<std::string>& removeParams, BandSink& sink);

// The selection filter of the main query for the report's parameters (a
// parameter the report lacks counts as empty).
std::string MainQueryFilter(const TnpqPowerParam& params);

}  // namespace nrw::report
