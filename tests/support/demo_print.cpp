/*
 * Fills the caller's database with the demo data, builds the shipped report for the demo period
 * and prints it straight into the caller's sink.
 */
#include "support/demo_print.h"

#include <memory>
#include <string>

#include "demo/demo_database.h"
#include "host/data/Nutildb.h"
#include "host/report/report_builder.h"
#include "host/report/report_definition.h"
#include "plugin/nrwBaseDllReg.h"

namespace ctps::test {

void PrintDemo(nrw::data::Connection& db, nrw::report::BandSink& sink) {
  nrw::demo::CreateDemoDatabase(db, nrw::demo::DemoOptions{});
  Nutildb::SetDefaultConnection(&db);
  {
    // Definition and report live in this block, so both are destroyed while `db` is still the
    // default connection, which is reset to null only afterwards.
    const nrw::report::ReportDefinition definition =
        nrw::report::LoadReportDefinition(std::string(CTPS_SOURCE_DIR) + "/reports/atualizacao_ctps.json");
    std::unique_ptr<TnrwReport> report = nrw::report::BuildReport(
        definition,
        {{"pDataInicial", nrw::demo::kDemoPeriodStart},
         {"pDataFinal", nrw::demo::kDemoPeriodEnd},
         {"pDataEmissao", nrw::demo::kDemoEmissionDate},
         {"pTipoCons", ";1;2;3;4;5;6;7;8;9;11;"},
         {"pTipoGRCSCHeck", "1;2;3;4;5"}},
        {}, sink);
    Imprimir(report.get());
    report->Finish(nrw::report::RunEnd::Completed, "");
  }
  Nutildb::SetDefaultConnection(nullptr);
}

}  // namespace ctps::test
