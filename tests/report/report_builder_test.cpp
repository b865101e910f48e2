// Building a run's report from a definition: parameters from defaults and
// the command line, and the main query filtered by the selection.
#include "host/report/report_builder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "host/data/Nutildb.h"
#include "host/data/backends/sqlite/sqlite_backend.h"
#include "host/data/sql_repository.h"
#include "host/sysutils/date_time.h"
#include "support/counting_sink.h"
#include "support/shipped_queries.h"

namespace nrw::report {
namespace {

// The default connection and the query repository are set for the whole process, so SetUp puts
// this test's own in place and TearDown takes them out. Reports are locals of the test bodies and
// are gone before either is withdrawn.
class BuildReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = nrw::data::OpenSqlite(":memory:");
    db_->ExecuteDirect(
        "Create Table FuncContrato (CodigoEmpresa Integer, CodigoFuncContr Integer);"
        "Insert Into FuncContrato Values (1, 1), (1, 2), (1, 3), (2, 1), (3, 7);");
    // Handed over as a raw pointer while db_ keeps ownership, hence the reset to null in TearDown,
    // before the fixture's members are destroyed.
    Nutildb::SetDefaultConnection(db_.get());
    // The process id keeps test processes running side by side out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() / ("ctps-builder-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // The filter takes the place of %s and begins with " And", so the "Where 1 = 1" gives it
    // something to follow and leaves valid SQL when it is empty.
    Store("Contratos01",
          "Select FC.CodigoEmpresa, FC.CodigoFuncContr From FuncContrato FC Where 1 = 1 %s "
          "Order By FC.CodigoEmpresa, FC.CodigoFuncContr");
    Store("SemMarcador01", "Select 1 As A");
    nrw::data::SetRepository(nrw::data::SqlRepository({ctps::test::ShippedQueryFolder(), folder_.string()}));
    def_.mainQuery = "Contratos01";
    // The keys are pasted into the query's text, so they must use its alias FC.
    def_.mainQueryKeys = {.company = "FC.CodigoEmpresa", .contract = "FC.CodigoFuncContr"};
    def_.params = {{.name = "pCodigoEmpresa", .kind = TnpqParamKind::Text, .defaultValue = ""},
                   {.name = "pCodigoGrupoProc", .kind = TnpqParamKind::Integer, .defaultValue = "0"},
                   {.name = "pCodigoFuncContr", .kind = TnpqParamKind::Text, .defaultValue = ""},
                   {.name = "pRelatorioProfessor", .kind = TnpqParamKind::Text, .defaultValue = "S"}};
  }
  void TearDown() override {
    // Back to the shipped folder alone before the temporary one is deleted, so that no later test
    // looks for queries there.
    nrw::data::SetRepository(nrw::data::SqlRepository({ctps::test::ShippedQueryFolder()}));
    Nutildb::SetDefaultConnection(nullptr);
    std::filesystem::remove_all(folder_);
  }
  // The stream is a temporary, closed at the end of the statement, so the file is complete when
  // the repository is built.
  void Store(const std::string& name, const std::string& text) { std::ofstream(folder_ / (name + ".sql")) << text; }

  // The (company, contract) pairs of the main dataset.
  static std::string Rows(TnrwReport& report) {
    // Query 0 must exist, so a caller checks QueryCount first.
    TDataSet& main = *report.GetQueries(0)->GetDataQuery();
    std::string rows;
    for (main.First(); !main.Eof(); main.Next())
      rows += main.FieldByName("CodigoEmpresa").AsString() + "/" + main.FieldByName("CodigoFuncContr").AsString() + " ";
    return rows;
  }

  std::unique_ptr<nrw::data::Connection> db_;
  std::filesystem::path folder_;
  // A new fixture is made for each test, so tests may change the definition freely.
  ReportDefinition def_;
  ctps::test::CountingSink sink_;
};

TEST_F(BuildReportTest, ParametersAreTheDefaultsThenTheGivenValuesLessTheRemoved) {
  def_.params.push_back({.name = "pDataEmissao", .kind = TnpqParamKind::Date, .defaultToday = true});
  // The date is taken before and after the build, so a run that crosses midnight still matches one
  // of the two.
  const std::string before = DateToStr(Date());
  // "pcodigoempresa" differs from the declared name in case only and must find it; pNovo is
  // undeclared and given twice, so it is added once and then overwritten.
  auto report = BuildReport(def_, {{"pcodigoempresa", "1"}, {"pNovo", "x"}, {"pNovo", "y"}}, {"pRelatorioProfessor"},
                            sink_);
  const std::string after = DateToStr(Date());
  const TnpqPowerParam& params = report->GetParams();
  EXPECT_EQ(params.GetValues("pCodigoEmpresa"), "1");
  EXPECT_EQ(params.Param("pCodigoEmpresa").Name(), "pCodigoEmpresa") << "a given value keeps the declared name";
  EXPECT_EQ(params.GetValues("pCodigoGrupoProc"), "0");
  EXPECT_EQ(params.Param("pCodigoGrupoProc").Kind(), TnpqParamKind::Integer);
  EXPECT_EQ(params.GetValues("pNovo"), "y") << "the last value given wins";
  EXPECT_EQ(params.ParamUnCheck("pRelatorioProfessor"), nullptr);
  const std::string today = params.GetValues("pDataEmissao");
  EXPECT_TRUE(today == before || today == after) << today;
}

TEST_F(BuildReportTest, RemovingAParameterTheReportLacksIsAnError) {
  try {
    BuildReport(def_, {}, {"pNaoExiste"}, sink_);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Parâmetro 'pNaoExiste' não existe no relatório.");
  }
}

TEST_F(BuildReportTest, TheMainQuerySelectsTheCompaniesAndContractsGiven) {
  struct Case {
    const char* companies;
    const char* contracts;
    const char* rows;
  };
  // For "1-2" with "2-7", companies 1 and 2 leave 1/1 1/2 1/3 2/1, and contracts 2 to 7 keep 1/2
  // and 1/3 of these; 3/7 has a fitting contract but the wrong company. "1-0" ends before it
  // starts and must select nothing, not everything.
  const Case cases[] = {
      {"", "", "1/1 1/2 1/3 2/1 3/7 "},
      {"1", "", "1/1 1/2 1/3 "},
      {" 1 ; 3", "", "1/1 1/2 1/3 3/7 "},
      {"", "1", "1/1 2/1 "},
      {"1-2", "2-7", "1/2 1/3 "},
      {"1", "1-0", ""},  // an empty selection
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.companies) + " | " + c.contracts);
    auto report = BuildReport(def_, {{"pCodigoEmpresa", c.companies}, {"pCodigoFuncContr", c.contracts}}, {}, sink_);
    // An assertion that stops the test, since Rows reads query 0 without checking.
    ASSERT_EQ(report->QueryCount(), 1);
    EXPECT_EQ(Rows(*report), c.rows);
  }
}

TEST_F(BuildReportTest, SelectionFilterIsBuiltFromTheParametersOverTheDeclaredKeys) {
  TnpqPowerParam params;
  params.Add("pCodigoEmpresa", TnpqParamKind::Text, "1;3");
  params.Add("pCodigoFuncContr", TnpqParamKind::Text, "5-9");
  const MainQueryKeys keys{.company = "C.Emp", .contract = "C.Contr"};
  // The parentheses hold the Or together; without them "C.Emp = 3" would escape the contract
  // condition and any other joined by And.
  EXPECT_EQ(MainQueryFilter(keys, params), " And (C.Emp = 1 Or C.Emp = 3) And (C.Contr Between 5 And 9)");
  EXPECT_EQ(MainQueryFilter(keys, TnpqPowerParam{}), "") << "a report without the selection parameters selects all";
}

TEST_F(BuildReportTest, RefusesWhatWouldChangeTheQuery) {
  // Still run against Contratos01, which has its %s, so the refusal is of the value: pasted in, it
  // would close the parenthesis and add a condition that is true for each row.
  EXPECT_THROW(BuildReport(def_, {{"pCodigoEmpresa", "1) Or (1=1"}}, {}, sink_), Exception);
  def_.mainQuery = "SemMarcador01";
  try {
    BuildReport(def_, {}, {}, sink_);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "A consulta 'SemMarcador01' deve ter exatamente um %s para o filtro da seleção.");
  }
}

TEST_F(BuildReportTest, ADefinitionWithoutAMainQueryGetsNoQuery) {
  // With no main query the keys and selection parameters stay in the definition, and must be left
  // unused without an error.
  def_.mainQuery.clear();
  auto report = BuildReport(def_, {}, {}, sink_);
  EXPECT_EQ(report->QueryCount(), 0);
}

}  // namespace
}  // namespace nrw::report
