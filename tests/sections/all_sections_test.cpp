// A whole work card with every section selected.
#include <gmock/gmock.h>

#include "support/report_fixture.h"

namespace ctps::test {
namespace {

using ::testing::ElementsAre;

// Two contracts of company 1 with the same history, so what differs between their cards comes only
// from the termination: contract 1 has a DataDem and a Rescisao row, contract 2 has neither.
class AllSectionsTest : public ReportFixture {
 protected:
  // The base SetUp has to run first, since the inserts below need its open database.
  void SetUp() override {
    ReportFixture::SetUp();
    AddContract(1, 1, "2015-01-01", {{"DataDem", "'2020-03-20'"}});
    AddContract(1, 2, "2015-01-01");
    // The history rows below carry the codes entered here, such as Cargo 10 and Escala 1, so these
    // rows are entered once and before the loop.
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
    // k is the company and contract pair that starts each history row: "1, 1", then "1, 2".
    for (const char* c : {"1", "2"}) {
      const std::string k = std::string("1, ") + c;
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
    Exec("INSERT INTO Rescisao VALUES (1, 1, '2020-03-20', 1, '2020-03-25', 1, 1, '2020-03-01', 19, 0, 0, 1);");
  }
  // The period covers the history dates of March 2020, from the 1st to the 8th, as well as the
  // termination on the 20th.
  Params params_ = {{"pDataInicial", "01/03/2020"}, {"pDataFinal", "31/03/2020"},
                    {"pDataEmissao", "31/12/2020"}, {"pTipoCons", ";1;2;3;4;5;6;7;8;9;11;"}};
};

// Bands 8 to 26 come alike in both cards and 27 closes each. Between them the terminated contract
// 1 prints 29 and 30, where contract 2 prints 28.
TEST_P(AllSectionsTest, BandsComeInTheOrderOfTheSections) {
  RunResult run = Run(params_);
  ASSERT_FALSE(run.failed) << run.error;
  EXPECT_THAT(run.Numbers(),
              ElementsAre(8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 29, 30, 27,  //
                          8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 27));
  EXPECT_EQ(run.liveDatasetsAfter, 0);
}

// Each case replaces one section's query with one that lacks columns. The checks are EXPECT and
// name the query, so one failing case does not hide those after it.
TEST_P(AllSectionsTest, MissingColumnInAnySectionEndsTheRunWithEverythingReleased) {
  struct Case {
    const char* query;
    const char* text;
  };
  // The texts keep their parameters and give a row, so the run gets as far as reading the missing
  // column. GRCS02 selects from Rescisao, which has a row for contract 1 only.
  const std::vector<Case> cases = {
      {"FuncSalario05", "-- key: fsDataInicial\nSelect '2020-03-01' fsDataInicial Where :CodigoEmpresa > 0"},
      {"Afastamento16", "-- key: afDataAfast\nSelect '2020-03-01' afDataAfast Where :CodigoEmpresa > 0"},
      {"ListarFerias01", "Select '2020-03-01' DataInicial Where :CodigoEmpresa > 0 And :CodigoFuncContr > 0"},
      {"GRCS02", "Select %s pcCompet From Rescisao R Where R.CodigoEmpresa = :CodigoEmpresa "
                 "And R.CodigoFuncContr = :CodigoFuncContr"},
      {"FuncCargo06", "-- key: fcDataInicial\nSelect '2020-03-01' fcDataInicial Where :CodigoEmpresa > 0"},
      {"FuncEscala06", "Select '2020-03-01' feDataInicial Where :CodigoEmpresa > 0"},
      {"FuncLocal07", "-- key: flDataTransf\nSelect '2020-03-01' flDataTransf Where :CodigoEmpresa > 0"},
      {"FuncEstabil05", "Select '2020-03-01' feDataInicial Where :CodigoEmpresa > 0"},
      {"FuncAnotacao02", "-- key: faDataAnot\nSelect '2020-03-01' faDataAnot Where :CodigoEmpresa > 0"},
      {"Rescisao14", "Select 1 CODIGOCAUSA Where :CodigoEmpresa > 0 And :CodigoFuncContr > 0"},
  };
  for (const auto& c : cases) {
    // The test framework has already called SetUp, and calls TearDown after the last case.
    // Starting each case with this pair keeps the calls balanced and drops the previous case's
    // query, so just one is broken at a time.
    TearDown();
    SetUp();
    OverrideQuery(c.query, c.text);
    RunResult run = Run(params_);
    EXPECT_TRUE(run.failed) << c.query;
    EXPECT_FALSE(run.error.empty()) << c.query;
    EXPECT_EQ(run.liveDatasetsAfter, 0) << c.query;
    EXPECT_EQ(run.liveInstancesAfter, 0) << c.query;
  }
}

}  // namespace
// The tests are TEST_P, so they run only through this instantiation.
CTPS_REPORT_ON_EVERY_DATABASE(AllSectionsTest);

}  // namespace ctps::test
