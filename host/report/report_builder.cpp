/*
 * Turns a report definition into a report ready to run, and copies such a report over another
 * dataset. The order in BuildReport matters: the parameters must be final before MainQueryFilter
 * reads the selection from them, and the filter must be complete before the main query's text can
 * run. CopyReportOver skips the query step, because its caller brings the dataset already made.
 */
#include "host/report/report_builder.h"

#include <cstdint>

#include "host/data/Nutildb.h"
#include "host/data/Nutilinclusao.h"
#include "host/sysutils/date_time.h"
#include "host/sysutils/sysutils.h"

namespace nrw::report {

namespace {

std::string ValueOrEmpty(const TnpqPowerParam& params, const std::string& name) {
  const TnpqParamItem* item = params.ParamUnCheck(name);
  return item == nullptr ? std::string() : item->GetAsString();
}

std::string CompleteMainQuery(const std::string& name, const std::string& text, const std::string& filter) {
  // The second search starts past the first marker, so "%s%s" is refused as well. Both searches
  // read the stored text before the filter goes in, so a "%s" inside the filter is not counted.
  const size_t marker = text.find("%s");
  if (marker == std::string::npos || text.find("%s", marker + 2) != std::string::npos)
    throw Exception("A consulta '" + name + "' deve ter exatamente um %s para o filtro da seleção.");
  std::string sql = text;
  // Replaces by position instead of formatting, so other percent signs, as in LIKE 'A%', stay as
  // they are.
  sql.replace(marker, 2, filter);
  return sql;
}

// Group 0 means no group, that is every company of pCodigoEmpresa: a code
// that does not read as a number is refused rather than widened to that.
int GroupCode(const TnpqPowerParam& params) { return Nutildb::GrupoCalculo(ValueOrEmpty(params, "pCodigoGrupoProc")); }

}  // namespace

std::string MainQueryFilter(const MainQueryKeys& keys, const TnpqPowerParam& params) {
  const std::string companies =
      Nutildb::EmpresasGrupoCalculo(GroupCode(params), Trim(ValueOrEmpty(params, "pCodigoEmpresa")), true);
  // The two pieces are joined with nothing between them: no AND is added here, so each must bring
  // its own.
  return Nutilinclusao::FilterInterval({keys.company}, companies, {1}, true, 0) +
         Nutilinclusao::FilterInterval({keys.contract}, Trim(ValueOrEmpty(params, "pCodigoFuncContr")), {1}, true,
                                       0);
}

std::unique_ptr<TnrwReport> BuildReport(const ReportDefinition& def,
                                        const std::vector<std::pair<std::string, std::string>>& setParams,
                                        const std::vector<std::string>& removeParams, BandSink& sink,
                                        const BeforeMainQuery& beforeMainQuery) {
  auto report = std::make_unique<TnrwReport>(def.layout, sink);
  report->SetCardKeys(def.mainQueryKeys.company, def.mainQueryKeys.contract);
  TnpqPowerParam& params = report->GetParams();
  for (const ParamDef& param : def.params)
    params.Add(param.name, param.kind, param.defaultToday ? DateToStr(Date()) : param.defaultValue);
  for (const auto& [name, value] : setParams) params.SetValues(name, value);
  // Removal comes last, so it also takes away a name that setParams has just added. A removed
  // selection parameter reads as empty in the filter below.
  for (const std::string& name : removeParams)
    if (!params.Remove(name)) throw Exception("Parâmetro '" + name + "' não existe no relatório.");

  // Without a main query, QueryCount() stays 0 and beforeMainQuery is not called.
  if (!def.mainQuery.empty()) {
    const std::string sql = CompleteMainQuery(def.mainQuery, Nutildb::PegarSQL(def.mainQuery),
                                             MainQueryFilter(def.mainQueryKeys, params));
    // The text is complete by now, so a bad selection raises before the callback starts anything.
    if (beforeMainQuery) beforeMainQuery(*report, sql);
    // Named after the stored query, whose text it was made from; so are its errors.
    std::unique_ptr<TDataSet> main = Nutildb::ExecutarSQL(sql, nullptr, true, false, -1, "", nullptr, true);
    report->AddQuery(std::make_unique<TnpqQuery>(std::move(main)));
  }
  return report;
}

// Takes over `main`, which is freed with the copy. The cancel probe and the progress display are
// not carried over: a caller that needs them sets them on the copy.
std::unique_ptr<TnrwReport> CopyReportOver(const TnrwReport& report, BandSink& sink, std::unique_ptr<TDataSet> main) {
  auto copy = std::make_unique<TnrwReport>(report.GetLayout(), sink);
  auto [company, contract] = report.CardKeys();
  copy->SetCardKeys(std::move(company), std::move(contract));
  copy->SetSendAhead(report.SendsAhead());
  const TnpqPowerParam& params = report.GetParams();
  for (int i = 0; i < params.Count(); ++i) {
    const TnpqParamItem& item = params.Items(i);
    copy->GetParams().Add(item.Name(), item.Kind(), item.GetAsString());
  }
  copy->AddQuery(std::make_unique<TnpqQuery>(std::move(main)));
  return copy;
}

}  // namespace nrw::report
