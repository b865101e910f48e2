// Builds the report object of one run from a report definition: the
// parameters, the main query over the default connection, the layout and
// the sink. The command-line host and the tests build reports the same way.
#pragma once

#include <functional>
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
// replaced by the selection filter over its key columns (mainQueryKeys): the
// company's (the companies of pCodigoEmpresa within group pCodigoGrupoProc)
// and the contract's (pCodigoFuncContr), opened on the default connection. A definition without
// a main query gets no query.
//
// The report is the caller's and prints into `sink`, which must outlive it;
// its main dataset runs on the default connection, which must outlive it
// too. The document is begun on the sink (BeginDocument) before the query
// runs. Raises Exception "Parâmetro 'X' não existe no relatório." for a
// removed name the parameters lack, "A consulta 'Q' deve ter exatamente um
// %s para o filtro da seleção." for a stored text without exactly one "%s",
// "Intervalo inválido: 'TEXT'" for a bad selection list, "Grupo de cálculo
// inválido: 'TEXT'." for a pCodigoGrupoProc that is neither empty nor a
// whole number, and as TnrwReport's constructor and the data services
// raise; the report made so far is then freed.
//
// `beforeMainQuery`, when given, is called with the report (its parameters
// set, no query yet) and the main query's text (as ExecutarSQL takes it)
// just before that query runs: a split run starts the plug-in's set-up
// there, to run beside it (set_up_ahead.h).
using BeforeMainQuery = std::function<void(const TnrwReport& report, const std::string& mainSql)>;
std::unique_ptr<TnrwReport> BuildReport(const ReportDefinition& def,
                                        const std::vector<std::pair<std::string, std::string>>& setParams,
                                        const std::vector<std::string>& removeParams, BandSink& sink,
                                        const BeforeMainQuery& beforeMainQuery = {});

// A report like `report` (its layout and its parameters with their values
// of this moment, in their order) whose query 0 is `main`, printing into
// `sink`, which must outlive it: the report a slice of a split run prints.
// Raises as TnrwReport's constructor does.
std::unique_ptr<TnrwReport> CopyReportOver(const TnrwReport& report, BandSink& sink, std::unique_ptr<TDataSet> main);

// The selection filter over the main query's `keys` for the report's
// parameters (a parameter the report lacks counts as empty). Raises Exception as
// BuildReport does for the selection parameters; reads the database only
// for a calculation group.
std::string MainQueryFilter(const MainQueryKeys& keys, const TnpqPowerParam& params);

}  // namespace nrw::report
