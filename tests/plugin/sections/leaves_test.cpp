// Leaves: the plainest key-range section.
#include <gmock/gmock.h>

#include "plugin/bands.h"
#include "support/report_fixture.h"

namespace ctps::test {
namespace {

using ::testing::ElementsAre;

// Checks which leaves reach the card and how their columns print. SetUp stores two leave reasons
// and two contracts without leaves, and each test adds its own rows before calling Run. Salaries
// are selected along with leaves and print first, which matters twice: their empty band shows up
// in the expected sequences, and their row leaves values behind that a later leave row still
// carries.
class LeavesTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    Exec("INSERT INTO Situacao VALUES (10, 'Doença'), (20, 'Acidente de trabalho');");
    AddContract(1, 1, "2015-01-01");
    AddContract(1, 2, "2015-01-01");
  }
  Params params_ = MarchOf2020("1;2");
};

TEST_P(LeavesTest, PrintsTheLeavesDatedInThePeriodBothEndsIncluded) {
  // The start date alone decides: the leave of 29 February is out although it lasts until 5 March,
  // and the one of 31 March is in although it ends in April.
  Exec("INSERT INTO Afastamento VALUES"
       " (1, 1, '2020-02-29', 10, '2020-03-05'),"  // began the day before: out
       " (1, 1, '2020-03-01', 10, '2020-03-04'),"
       " (1, 1, '2020-03-15', 20, NULL),"          // still away
       " (1, 1, '2020-03-31', 10, '2020-04-02'),"
       " (1, 1, '2020-04-01', 10, '2020-04-03');");
  RunResult run = Run(params_);
  ASSERT_FALSE(run.failed) << run.error;
  auto rows = run.Of(band::kLeaveRow);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["C1"], "01/03/2020");
  EXPECT_EQ(rows[0]["C2"], "04/03/2020");
  EXPECT_EQ(rows[0]["C3"], "10");
  EXPECT_EQ(rows[0]["C4"], "Doença");
  // A leave without an end date prints an empty text, not the end date of the row before.
  EXPECT_EQ(rows[1]["C2"], "");
  EXPECT_EQ(rows[1]["C4"], "Acidente de trabalho");
  EXPECT_EQ(rows[2]["C1"], "31/03/2020");
  // The first card has its header and rows; the second, no leave at all,
  // only the empty band.
  EXPECT_THAT(run.NumbersBetween(band::kEmployeeHeader, band::kCardClosing),
              ElementsAre(band::kEmptySection, band::kLeaveHeader, band::kLeaveRow, band::kLeaveRow, band::kLeaveRow));
  EXPECT_EQ(run.Of(band::kEmptySection).back()["C1"], "Afastamentos");
  EXPECT_EQ(run.Of(band::kEmptySection).size(), 3u);  // salaries twice, then leaves of contract 2
}

// One leave ends before March and one starts after it, so the query has rows but none in the
// period, and the leave header must stay away too.
TEST_P(LeavesTest, OnlyRowsOutsideThePeriodGiveTheEmptyBand) {
  Exec("INSERT INTO Afastamento VALUES (1, 1, '2020-02-01', 10, '2020-02-10'), (1, 1, '2020-04-01', 10, NULL);");
  RunResult run = Run(params_);
  EXPECT_TRUE(run.Of(band::kLeaveHeader).empty());
  EXPECT_TRUE(run.Of(band::kLeaveRow).empty());
}

TEST_P(LeavesTest, ParametersTheSectionDoesNotWriteKeepWhatAnEarlierBandLeft) {
  // The salary row fills C5 to C9, which the leave section does not set. Both rows belong to
  // contract 1, so the leave prints right after the salary on the same card.
  Exec("INSERT INTO Motivo VALUES (7, 'Promoção');"
       "INSERT INTO FuncSalario VALUES (1, 1, '2020-03-10', 1, 2500, 1, 5.5, 7, 3, 4, '2020-03-15');"
       "INSERT INTO Afastamento VALUES (1, 1, '2020-03-20', 10, '2020-03-25');");
  RunResult run = Run(params_);
  auto salary = run.Of(band::kSalaryRow).at(0);
  auto leave = run.Of(band::kLeaveRow).at(0);
  for (const char* name : {"C5", "C6", "C7", "C8", "C9"})
    EXPECT_EQ(leave[name], salary[name]) << name;
  // Pins one real value, since the loop above would also pass if both bands were empty.
  EXPECT_EQ(leave["C6"], "Promoção");
}

TEST_P(LeavesTest, DateWithATimeOfDayPrintsTheDayOnly) {
  // The literal row carries times in both dates. Its Where clause admits contract 1 only, so the
  // second card adds no row and the count stays at one.
  OverrideQuery("Afastamento16",
                "-- key: afDataAfast\n"
                "Select " + DateLiteral("2020-03-02 08:30:00") + " afDataAfast, " +
                    DateLiteral("2020-03-03 17:00:00") + " afDataTermino, 10 afCodigoSit, 'Doença' sitDescrSit "
                "Where :CodigoEmpresa = 1 And :CodigoFuncContr = 1");
  RunResult run = Run(params_);
  ASSERT_FALSE(run.failed) << run.error;
  ASSERT_EQ(run.Of(band::kLeaveRow).size(), 1u);
  EXPECT_EQ(run.Of(band::kLeaveRow)[0]["C1"], "02/03/2020");
  EXPECT_EQ(run.Of(band::kLeaveRow)[0]["C2"], "03/03/2020");
}

}  // namespace
CTPS_ON_EVERY_DATABASE(LeavesTest);

}  // namespace ctps::test
