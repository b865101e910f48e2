/*
 * Sets up a small database, prints the report over it and gathers the outcome in a RunResult.
 * Populate lays down the schema, the shipped queries and company 1; a test then adds contracts and
 * history, may override queries, and calls Run. Run turns a cancel or an Exception into fields of
 * the result, so a test checks values instead of catching. TearDown undoes the query override.
 */
#include "support/report_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "demo/demo_database.h"
#include "host/data/Nutildb.h"
#include "host/data/next_card_ahead.h"
#include "host/data/sql_repository.h"
#include "host/report/base_dll.h"
#include "host/report/report_builder.h"
#include "host/report/report_definition.h"
#include "host/sysutils/sysutils.h"
#include "plugin/nrwBaseDllReg.h"
#include "support/shipped_queries.h"

namespace ctps::test {

// Loaded once, on first use, and shared by the tests of the process; Run adjusts a copy of it.
const nrw::report::ReportDefinition& ReportFixture::ShippedDefinition() {
  static const nrw::report::ReportDefinition definition =
      nrw::report::LoadReportDefinition(std::string(CTPS_SOURCE_DIR) + "/reports/atualizacao_ctps.json");
  return definition;
}

// For example, a 297 mm page with margins of 10 and 10, a 30 mm header and a 7 mm footer leaves
// 240 mm.
double ReportFixture::BodyHeight(const nrw::report::ReportDefinition& definition) {
  const auto& layout = definition.layout;
  double body = layout.page.heightMm - layout.page.marginTopMm - layout.page.marginBottomMm;
  if (layout.hasPageHeader) body -= layout.pageHeader.heightMm;
  if (layout.hasPageFooter) body -= layout.pageFooter.heightMm;
  return body;
}

std::vector<int> RunResult::Numbers() const {
  std::vector<int> numbers;
  for (const auto& band : bands) numbers.push_back(band.number);
  return numbers;
}

std::vector<RecordedBand> RunResult::Of(int number) const {
  std::vector<RecordedBand> out;
  for (const auto& band : bands)
    if (band.number == number) out.push_back(band);
  return out;
}

// Both ends are left out: bands 1, 5, 6, 2 asked from 1 to 2 give 5, 6. Without `from` the result
// is empty; without a later `to` it runs to the last band.
std::vector<int> RunResult::NumbersBetween(int from, int to) const {
  std::vector<int> out;
  bool inside = false;
  for (const auto& band : bands) {
    if (!inside) {
      inside = band.number == from;
      continue;
    }
    if (band.number == to) break;
    out.push_back(band.number);
  }
  return out;
}

void ReportFixture::Populate() {
  Db().ExecuteDirect(nrw::demo::DemoSchemaText(Db().Dialect()));
  nrw::data::SetRepository(nrw::data::SqlRepository({ctps::test::ShippedQueryFolder()}));
  Exec("INSERT INTO Empresa (CodigoEmpresa, NomeEmpresa) VALUES (1, 'Empresa de Teste Ltda');");
}

void ReportFixture::TearDown() {
  DatabaseTest::TearDown();
  // The shipped queries alone are put back before the overlay folder is deleted, so the next test
  // does not start with this one's overrides.
  nrw::data::SetRepository(nrw::data::SqlRepository({ctps::test::ShippedQueryFolder()}));
  if (!overlayDir_.empty()) std::filesystem::remove_all(overlayDir_);
  overlayDir_.clear();
}

std::string ReportFixture::DateLiteral(const std::string& iso) const {
  TDateTime d = 0;
  // This is a std::invalid_argument, for a mistake in the test itself, and not the Exception that
  // Run records as a failed run.
  if (!TryParseIsoDateTime(iso, d)) throw std::invalid_argument("no ISO date: " + iso);
  return Db().DateLiteral(d);
}

void ReportFixture::OverrideQuery(const std::string& name, const std::string& text) {
  // The first override of a test creates the folder and later ones add to it, so they all hold
  // together. The process id and test name keep tests running side by side in separate folders.
  if (overlayDir_.empty()) {
    // A parameterised test's name holds a '/'.
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : test)
      if (c == '/') c = '_';
    overlayDir_ = (std::filesystem::temp_directory_path() / ("ctps-sql-" + std::to_string(::getpid()) + "-" + test))
                      .string();
    std::filesystem::create_directories(overlayDir_);
  }
  // The temporary stream closes at the end of this statement, so the whole text is in the file
  // before the repository is set again.
  std::ofstream(overlayDir_ + "/" + name + ".sql") << text;
  nrw::data::SetRepository(
      nrw::data::SqlRepository({ctps::test::ShippedQueryFolder(), overlayDir_}));
}

void ReportFixture::AddContract(int company, int contract, const std::string& admission,
                                const std::map<std::string, std::string>& extra) {
  // Values are SQL literals, so texts carry their own quotes. Contract 7 gets book 'L7', page '70'
  // and card 'F7'.
  std::map<std::string, std::string> columns = {
      {"CodigoEmpresa", std::to_string(company)},
      {"CodigoFuncContr", std::to_string(contract)},
      {"NomeFunc", "'Funcionário " + std::to_string(contract) + "'"},
      {"DataAdm", "'" + admission + "'"},
      {"FormaCalculo", "1"},
      {"REGISTROINFORMAT", "2"},
      {"LIVROREG", "'L" + std::to_string(contract) + "'"},
      {"FOLHALIVROREG", "'" + std::to_string(contract * 10) + "'"},
      {"FICHAREG", "'F" + std::to_string(contract) + "'"},
      {"CodigoConselho", "0"},
  };
  // An entry in `extra` replaces the default of the same column or adds a new column.
  for (const auto& [name, value] : extra) columns[name] = value;
  std::string names, values;
  // One walk over the map builds both lists, which keeps each value in its column's position.
  for (const auto& [name, value] : columns) {
    names += (names.empty() ? "" : ", ") + name;
    values += (values.empty() ? "" : ", ") + value;
  }
  // Company 1 is already there from Populate, and several contracts may share a company, so a
  // repeated insert has to pass quietly.
  Exec("INSERT INTO Empresa (CodigoEmpresa, NomeEmpresa) VALUES (" + std::to_string(company) + ", 'Empresa " +
       std::to_string(company) + "') ON CONFLICT DO NOTHING;");
  Exec("INSERT INTO FuncContrato (" + names + ") VALUES (" + values + ");");
}

void ReportFixture::AddHistoryInEverySection(const std::vector<int>& contracts) {
  Exec("INSERT INTO Motivo VALUES (1, 'Reajuste');"
       "INSERT INTO Situacao VALUES (10, 'Doença');"
       "INSERT INTO Cargo VALUES (1, 10, 'Auxiliar', '411005');"
       "INSERT INTO Escala VALUES (1, 1, 'Comercial', 13200, 2640, 528);"
       "INSERT INTO Estabelecimento VALUES (1, 1, 'Matriz', '12.345.678/0001-90', NULL, NULL);"
       "INSERT INTO Estabilidade VALUES (1, 'Cipa');"
       "INSERT INTO Anotacao VALUES (1, 'Nota');"
       "INSERT INTO Sindicato VALUES (1, 'Sindicato', NULL);"
       "INSERT INTO PeriodoCalculo VALUES (1, 1, '2020-03-01', 1, NULL);"
       "INSERT INTO CausaRescisao VALUES (1, 'Pedido de demissão', 40);");
  for (int contract : contracts) {
    // The leading company and contract values of each history row: contract 7 gives "1, 7".
    const std::string k = "1, " + std::to_string(contract);
    Exec("INSERT INTO FuncSalario VALUES (" + k + ", '2020-03-01', 1, 2000, 1, 3, 1, NULL, NULL, NULL);"
         "INSERT INTO Afastamento VALUES (" + k + ", '2020-03-02', 10, '2020-03-03');"
         "INSERT INTO PeriodoAquisitivo VALUES (" + k + ", '2019-01-01', '2019-12-31', 30, 3);"
         "INSERT INTO GRCS VALUES (" + k + ", 1, 1, 1, 15);"
         "INSERT INTO FuncCargo VALUES (" + k + ", '2020-03-04', 10, 1);"
         "INSERT INTO FuncEscala VALUES (" + k + ", '2020-03-05', 1);"
         "INSERT INTO FuncLocal VALUES (" + k + ", '2020-03-06', 1, NULL);"
         "INSERT INTO FuncEstabil VALUES (" + k + ", '2020-03-07', 1, NULL);"
         "INSERT INTO FuncAnotacao VALUES (" + k + ", '2020-03-08', 1, 'Texto');");
  }
}

RunResult ReportFixture::Run(const Params& params, const std::vector<std::string>& removed, int cancelAt) {
  RunResult result;
  RecordingSink sink;
  {
    std::vector<std::pair<std::string, std::string>> set(params.begin(), params.end());
    // Declared outside the try so that the handlers can still finish the report.
    std::unique_ptr<TnrwReport> report;
    try {
      nrw::report::ReportDefinition definition = ShippedDefinition();
      if (adjustDefinition) adjustDefinition(definition);
      report = nrw::report::BuildReport(definition, set, removed, sink);
      // With cancelAt 2 the probe answers yes once two progress calls are recorded, and keeps
      // saying so from then on. It reads the sink live, so cancelWhen sees what has printed up to
      // that moment.
      if (cancelAt > 0 || cancelWhen)
        report->SetCancelProbe([this, &sink, cancelAt] {
          return (cancelAt > 0 && static_cast<int>(sink.progress.size()) >= cancelAt) ||
                 (cancelWhen && cancelWhen(sink));
        });
      report->SetSendAhead(sendAhead);
      {
        // Held only while the report prints: the scope releases it before Finish, also when
        // Imprimir throws.
        const std::unique_ptr<nrw::data::NextCardAhead> ahead = report->SendNextCardAhead();
        Imprimir(report.get());
      }
      report->Finish(nrw::report::RunEnd::Completed, "");
    } catch (const nrw::report::RunCancelled&) {
      result.cancelled = true;
      report->Finish(nrw::report::RunEnd::Cancelled, "");
    } catch (const Exception& e) {
      result.failed = true;
      result.error = e.Message();
      // The report is still null when loading, adjusting or building failed, and then there is
      // nothing to finish.
      if (report) report->Finish(nrw::report::RunEnd::Error, e.Message());
    }
  }
  result.bands = std::move(sink.bands);
  result.progress = std::move(sink.progress);
  result.pageEnds = sink.pageEnds;
  // Counted after the block above has destroyed the report, so what it owned is no longer included
  // and a leftover shows up in the count.
  result.liveDatasetsAfter = TDataSet::LiveCount();
  result.liveInstancesAfter = TnrwBaseDll::LiveCount();
  return result;
}

}  // namespace ctps::test
