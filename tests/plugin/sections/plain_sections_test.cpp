// Positions, workplaces, annotations and stability periods: sections that are
// data for the one procedure.
#include <gmock/gmock.h>

#include "plugin/bands.h"
#include "support/report_fixture.h"

namespace ctps::test {
namespace {

using ::testing::ElementsAre;

// Covers four sections, each run alone through its number in the selection: 5 positions, 7
// workplaces, 8 stability periods and 9 annotations. SetUp stores one contract and the lookup rows
// that supply names, and the tests add the dated history. Most tests run twice or more on the same
// data, deleting rows in between, to see the rows first and then what prints once they are gone.
// Stability follows its own rules for the period and for the header.
class PlainSectionsTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    AddContract(1, 1, "2015-01-01");
    // Establishment 3 has NULL in its name and the columns after it, which the workplace test
    // needs to see how missing values print.
    Exec("INSERT INTO Motivo VALUES (3, 'Promoção');"
         "INSERT INTO Cargo VALUES (1, 10, 'Analista de Departamento Pessoal', '252405');"
         "INSERT INTO Estabelecimento VALUES (1, 2, 'Filial Centro', '12.345.678/0002-90', 'Campinas', 'SP'),"
         " (1, 3, NULL, NULL, NULL, NULL);"
         "INSERT INTO Organograma VALUES (1, '01.02', 'Recursos Humanos');"
         "INSERT INTO Anotacao VALUES (5, 'Alteração de nome');"
         "INSERT INTO Estabilidade VALUES (1, 'Acidente de trabalho'), (2, 'Gestante');");
  }
};

TEST_P(PlainSectionsTest, PositionsOnBothEndsOfThePeriod) {
  // The four dates sit on and just outside both ends of March: 29 February and 1 April are out, 1
  // and 31 March are in.
  Exec("INSERT INTO FuncCargo VALUES (1, 1, '2020-02-29', 10, 3), (1, 1, '2020-03-01', 10, 3),"
       " (1, 1, '2020-03-31', 10, 3), (1, 1, '2020-04-01', 10, 3);");
  RunResult run = Run(MarchOf2020("5"));
  EXPECT_THAT(run.NumbersBetween(band::kEmployeeHeader, band::kCardClosing),
              ElementsAre(band::kPositionHeader, band::kPositionRow, band::kPositionRow));
  auto row = run.Of(band::kPositionRow)[0];
  EXPECT_EQ(row["C1"], "01/03/2020");
  EXPECT_EQ(row["C2"], "10");
  EXPECT_EQ(row["C3"], "Analista de Departamento Pessoal");
  EXPECT_EQ(row["C4"], "3");
  EXPECT_EQ(row["C5"], "Promoção");
  EXPECT_EQ(row["C6"], "252405");
  EXPECT_EQ(run.Of(band::kPositionRow)[1]["C1"], "31/03/2020");

  // The two rows outside March stay in the table, so this shows that the empty band depends on
  // rows in the period and not on rows in the table.
  Exec("DELETE FROM FuncCargo WHERE DataInicial BETWEEN '2020-03-01' AND '2020-03-31';");
  run = Run(MarchOf2020("5"));
  EXPECT_THAT(run.NumbersBetween(band::kEmployeeHeader, band::kCardClosing), ElementsAre(band::kEmptySection));
  EXPECT_EQ(run.Of(band::kEmptySection)[0]["C1"], "Cargos");
}

TEST_P(PlainSectionsTest, WorkplacesPrintEmptyColumnsAsEmpty) {
  // The second row points to the establishment full of NULLs and has no organisation code itself,
  // so C3 to C6 have nothing to show.
  Exec("INSERT INTO FuncLocal VALUES (1, 1, '2020-03-01', 2, '01.02'), (1, 1, '2020-03-31', 3, NULL);");
  RunResult run = Run(MarchOf2020("7"));
  auto rows = run.Of(band::kWorkplaceRow);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["C2"], "2");
  EXPECT_EQ(rows[0]["C3"], "Filial Centro");
  EXPECT_EQ(rows[0]["C4"], "01.02");
  EXPECT_EQ(rows[0]["C5"], "Recursos Humanos");
  EXPECT_EQ(rows[0]["C6"], "12.345.678/0002-90");
  // Gathering the four texts into one vector makes a mismatch show them all at once.
  EXPECT_THAT(std::vector<std::string>({rows[1]["C3"], rows[1]["C4"], rows[1]["C5"], rows[1]["C6"]}),
              ElementsAre("", "", "", ""));
  Exec("DELETE FROM FuncLocal;");
  // With at(0), a run that printed no empty band throws and fails the test, where an index on an
  // empty vector would be undefined.
  EXPECT_EQ(Run(MarchOf2020("7")).Of(band::kEmptySection).at(0)["C1"], "Locais/Filiais");
}

TEST_P(PlainSectionsTest, AnnotationsKeepLongTextsWhole) {
  const std::string text(300, 'x');
  // The override takes the text from the history row itself under the name printed in C3, so the
  // 300 characters come from the insert below and not from the description in Anotacao.
  OverrideQuery("FuncAnotacao02",
                "-- key: faDataAnot\n"
                "Select FA.DataAnot faDataAnot, FA.CodigoAnot faCodigoAnot, FA.TextoAnot anotDescrAnot "
                "From FuncAnotacao FA Where FA.CodigoEmpresa = :CodigoEmpresa "
                "And FA.CodigoFuncContr = :CodigoFuncContr Order By FA.DataAnot");
  Exec("INSERT INTO FuncAnotacao VALUES (1, 1, '2020-03-31', 5, '" + text + "');");
  RunResult run = Run(MarchOf2020("9"));
  ASSERT_FALSE(run.failed) << run.error;
  ASSERT_EQ(run.Of(band::kAnnotationRow).size(), 1u);
  EXPECT_EQ(run.Of(band::kAnnotationRow)[0]["C1"], "31/03/2020");
  EXPECT_EQ(run.Of(band::kAnnotationRow)[0]["C3"], text);
  Exec("DELETE FROM FuncAnotacao;");
  EXPECT_EQ(Run(MarchOf2020("9")).Of(band::kEmptySection).at(0)["C1"], "Anotações");
}

TEST_P(PlainSectionsTest, StabilityPeriodsThatMeetThePeriod) {
  // A period with an end date counts when it overlaps March, even by a single day: the first row
  // ends on 1 March and is in. Without an end date the start must lie inside March, so the open
  // row of 2019 is out although nothing ended it.
  Exec("INSERT INTO FuncEstabil VALUES"
       " (1, 1, '2019-01-01', 1, '2020-03-01'),"  // ends on period start
       " (1, 1, '2019-06-01', 2, '2021-06-01'),"  // spans the period
       " (1, 1, '2020-03-10', 1, NULL),"          // no end, starts inside
       " (1, 1, '2019-01-02', 2, NULL),"          // no end, started before: out
       " (1, 1, '2020-04-01', 1, '2020-05-01');");  // after: out
  RunResult run = Run(MarchOf2020("8"));
  EXPECT_THAT(run.NumbersBetween(band::kEmployeeHeader, band::kCardClosing),
              ElementsAre(band::kStabilityHeader, band::kStabilityRow, band::kStabilityRow, band::kStabilityRow));
  auto rows = run.Of(band::kStabilityRow);
  // Rows come by start date, which is why the open period of 10 March, stored third, is also last
  // here.
  EXPECT_EQ(rows[0]["C1"], "01/01/2019");
  EXPECT_EQ(rows[0]["C2"], "01/03/2020");
  EXPECT_EQ(rows[0]["C4"], "Acidente de trabalho");
  EXPECT_EQ(rows[1]["C1"], "01/06/2019");
  EXPECT_EQ(rows[2]["C1"], "10/03/2020");
  EXPECT_EQ(rows[2]["C2"], "");

  // Only the period that starts in April is left. Its header still prints without a row, unlike
  // positions, where rows outside the period give the empty band. The empty band needs a contract
  // with no stability rows, as after the next delete.
  Exec("DELETE FROM FuncEstabil WHERE DataInicial <> '2020-04-01';");
  EXPECT_THAT(Run(MarchOf2020("8")).NumbersBetween(band::kEmployeeHeader, band::kCardClosing),
              ElementsAre(band::kStabilityHeader));
  Exec("DELETE FROM FuncEstabil;");
  EXPECT_EQ(Run(MarchOf2020("8")).Of(band::kEmptySection).at(0)["C1"], "Estabilidade");
}

TEST_P(PlainSectionsTest, StabilityEndDateKeepsItsTime) {
  // Both dates carry a time, but only the end date prints it: C1 shows the day alone and C2 shows
  // 20/03/2020 18:30:00.
  OverrideQuery("FuncEstabil05",
                "Select " + DateLiteral("2020-03-02 08:00:00") + " feDataInicial, " +
                    DateLiteral("2020-03-20 18:30:00") + " feDataFinal, "
                "1 feCodigoEstabil, 'Acidente de trabalho' estDescrEstabil "
                "Where :CodigoEmpresa > 0 And :CodigoFuncContr > 0");
  auto rows = Run(MarchOf2020("8")).Of(band::kStabilityRow);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["C1"], "02/03/2020");
  EXPECT_EQ(rows[0]["C2"], "20/03/2020 18:30:00");
}

}  // namespace
CTPS_ON_EVERY_DATABASE(PlainSectionsTest);

}  // namespace ctps::test
