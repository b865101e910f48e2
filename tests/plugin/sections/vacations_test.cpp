// Vacations: the per-contract vacation list, the widened overlap test and
// the release of the list.
#include <gmock/gmock.h>

#include "plugin/bands.h"
#include "support/report_fixture.h"

namespace ctps::test {
namespace {

using ::testing::ElementsAre;

// Checks the vacation section end to end: rows are inserted into the database, the report runs for
// March 2020, and the tests read the bands it printed. SetUp gives each test two contracts and no
// vacation data, so a test adds its periods first and then the takings that name them. Most of the
// checks look at the card of contract 1, while contract 2 keeps no period and shows the case of an
// empty section.
class VacationsTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    AddContract(1, 1, "2015-01-01");
    AddContract(1, 2, "2015-01-01");
  }
  void AddPeriod(int contract, const std::string& from, const std::string& to, int situation) {
    Exec("INSERT INTO PeriodoAquisitivo VALUES (1, " + std::to_string(contract) + ", '" + from + "', '" + to +
         "', 30, " + std::to_string(situation) + ");");
  }
  // A taking belongs to a period through the contract and the period's start date, so period must
  // repeat the from value given to AddPeriod.
  void AddTaking(int contract, const std::string& period, const std::string& from, const std::string& to,
                 int days, int abono) {
    Exec("INSERT INTO Ferias VALUES (1, " + std::to_string(contract) + ", '" + period + "', '" + from + "', '" +
         to + "', " + std::to_string(days) + ", " + std::to_string(abono) + ", 1);");
  }
  Params params_ = MarchOf2020("3");
};

TEST_P(VacationsTest, PicksTakingsThatMeetThePeriodAndOwedPeriods) {
  AddPeriod(1, "2018-01-01", "2018-12-31", 2);
  AddTaking(1, "2018-01-01", "2020-02-20", "2020-03-01", 10, 0);  // ends on period start
  AddTaking(1, "2018-01-01", "2020-02-01", "2020-02-10", 10, 0);  // before: out
  AddPeriod(1, "2019-01-01", "2019-12-31", 2);
  // Neither end of this taking lies in March, so a check of its end dates alone would miss it.
  AddTaking(1, "2019-01-01", "2020-02-15", "2020-04-15", 20, 10);  // spans the period
  AddPeriod(1, "2020-01-01", "2020-12-31", 3);                       // owed, nothing taken
  RunResult run = Run(params_);
  ASSERT_FALSE(run.failed) << run.error;
  EXPECT_THAT(run.NumbersBetween(band::kEmployeeHeader, band::kCardClosing),
              ElementsAre(band::kVacationHeader, band::kVacationRow, band::kVacationRow, band::kVacationRow));
  auto rows = run.Of(band::kVacationRow);
  EXPECT_EQ(rows[0]["C1"], "01/01/2018");
  EXPECT_EQ(rows[0]["C2"], "31/12/2018");
  EXPECT_EQ(rows[0]["C3"], "20/02/2020");
  EXPECT_EQ(rows[0]["C4"], "01/03/2020");
  EXPECT_EQ(rows[0]["C5"], "10");
  EXPECT_EQ(rows[0]["C6"], "0");
  EXPECT_EQ(rows[0]["C7"], "Individual");
  EXPECT_EQ(rows[1]["C6"], "10");
  // The owed period has no taking: its missing dates print empty, not as
  // 30/12/1899.
  EXPECT_EQ(rows[2]["C1"], "01/01/2020");
  EXPECT_EQ(rows[2]["C3"], "");
  EXPECT_EQ(rows[2]["C4"], "");
  // Contract 2 has no period at all.
  EXPECT_EQ(run.Of(band::kEmptySection).at(0)["C1"], "Férias");
  EXPECT_EQ(run.liveDatasetsAfter, 0);
}

TEST_P(VacationsTest, RowsThatAllFailPrintTheHeaderAlone) {
  // The one taking ended in June 2019, so the list has a row but none that meets March 2020. That
  // differs from a contract without periods, which prints the empty section band.
  AddPeriod(1, "2018-01-01", "2018-12-31", 2);
  AddTaking(1, "2018-01-01", "2019-06-01", "2019-06-30", 30, 0);
  RunResult run = Run(params_);
  EXPECT_THAT(run.NumbersBetween(band::kEmployeeHeader, band::kCardClosing), ElementsAre(band::kVacationHeader));
}

TEST_P(VacationsTest, ListMissingAColumnFailsAndIsReleased) {
  // The replacement query returns two columns and leaves out DataInicialFerias, whose name the
  // error must carry.
  OverrideQuery("ListarFerias01",
                "Select DataInicial, DataFinal From PeriodoAquisitivo "
                "Where CodigoEmpresa = :CodigoEmpresa And CodigoFuncContr = :CodigoFuncContr");
  AddPeriod(1, "2018-01-01", "2018-12-31", 2);
  RunResult run = Run(params_);
  EXPECT_TRUE(run.failed);
  EXPECT_THAT(run.error, ::testing::HasSubstr("DataInicialFerias"));
  EXPECT_EQ(run.liveDatasetsAfter, 0);
}

}  // namespace
CTPS_ON_EVERY_DATABASE(VacationsTest);

}  // namespace ctps::test
