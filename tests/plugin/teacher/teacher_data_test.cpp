// Teacher data: which contracts count as teachers of the run.
#include <gmock/gmock.h>

#include "host/report/report_builder.h"
#include "host/sysutils/sysutils.h"
#include "plugin/bands.h"
#include "plugin/xeloORAtualizacaoCTPS.h"
#include "support/report_fixture.h"

namespace ctps::test {
namespace {

class TeacherDataTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    Exec("INSERT INTO Motivo VALUES (1, 'Admissão');"
         "INSERT INTO ProfTipoAula VALUES (1, 1, 'Ensino Médio');");
  }
  // A teacher with one class type, its hours and its rate.
  void AddTeacher(int contract, const std::string& admission, int form) {
    AddContract(1, contract, admission, {{"FormaCalculo", std::to_string(form)}});
    const std::string key = "1, " + std::to_string(contract) + ", '2019-02-01'";
    Exec("INSERT INTO FuncContratoProf VALUES (" + key + ", 1, 600, 120);"
         "INSERT INTO FuncSalario VALUES (" + key + ", 1, 0, 3, 0, 1, NULL, NULL, '2019-02-01');"
         "INSERT INTO FuncSalarioProf VALUES (" + key + ", 1, 1, 45.5);");
  }
  static Params Period() {
    return YearOf2020("1;6");
  }
  // How many cards printed the teacher tables.
  static size_t TeacherCards(const RunResult& run) { return run.Of(band::kTeacherSalaryHeader).size(); }
};

TEST_P(TeacherDataTest, OnlyTeachersAdmittedInsideTheDateBoundsAreLoaded) {
  AddTeacher(1, "2019-06-01", 2);  // admitted before pDataInicial
  AddTeacher(2, "2020-03-01", 3);
  AddTeacher(3, "2021-02-01", 2);  // admitted after pDataFinal
  RunResult run = Run(Period());
  ASSERT_FALSE(run.failed) << run.error;
  EXPECT_EQ(TeacherCards(run), 1u);
  EXPECT_EQ(run.Of(band::kTeacherLessonsHeader).size(), 1u);
  // The others print the general variants.
  EXPECT_EQ(run.Of(band::kEmptySection).size(), 4u);

  Params open = Period();
  open["pDataInicial"] = "";
  open["pDataFinal"] = "";
  EXPECT_EQ(TeacherCards(Run(open)), 3u);
}

TEST_P(TeacherDataTest, CalculationFormOtherThanTwoOrThreeIsNoTeacher) {
  AddTeacher(1, "2020-03-01", 1);
  AddTeacher(2, "2020-03-01", 4);
  EXPECT_EQ(TeacherCards(Run(Period())), 0u);
}

TEST_P(TeacherDataTest, SelectionParametersNarrowTheTeachersAndRefuseSqlText) {
  AddTeacher(1, "2020-03-01", 2);
  AddTeacher(2, "2020-03-01", 2);
  Params params = Period();
  params["pCodigoFuncContr"] = "2";
  RunResult run = Run(params);
  EXPECT_EQ(TeacherCards(run), 1u);
  EXPECT_EQ(run.Of(band::kEmployeeHeader).size(), 1u);

  params["pCodigoFuncContr"] = "1) or (1=1";
  run = Run(params);
  EXPECT_TRUE(run.failed);
  EXPECT_THAT(run.error, ::testing::HasSubstr("1) or (1=1"));
  EXPECT_TRUE(run.bands.empty());
  EXPECT_EQ(run.liveDatasetsAfter, 0);
}

// The loop's clean-up is not reached when the set-up fails: the teacher
// datasets opened before the failing query are released by the set-up
// itself, before the error leaves the run.
TEST_P(TeacherDataTest, TeacherQueryThatFailsLeavesNoTeacherDatasetOpen) {
  AddTeacher(1, "2020-03-01", 2);
  Exec("DROP TABLE FuncSalarioProf;");  // the second teacher query fails
  RecordingSink sink;
  auto report = nrw::report::BuildReport(ShippedDefinition(), {{"pTipoCons", "1"}}, {}, sink);
  const int withMainQuery = TDataSet::LiveCount();
  TxeloORAtualizaCart cart(report.get());
  EXPECT_THROW(cart.ImprimirInterno(), Exception);
  EXPECT_EQ(TDataSet::LiveCount(), withMainQuery);
}

}  // namespace

CTPS_ON_EVERY_DATABASE(TeacherDataTest);

}  // namespace ctps::test
