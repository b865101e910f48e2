// Salary history: the general variant through the section procedure and
// the class-type rate table of teachers.
#include <gmock/gmock.h>

#include "plugin/bands.h"
#include "support/report_fixture.h"

namespace ctps::test {
namespace {

using ::testing::ElementsAre;

// Checks the two forms of the salary section over the year 2020. Ordinary contracts print the
// salary rows dated in the period, or the empty band. Teachers print a table of rates by class
// type, whatever the dates, under a different header. The derived fixture builds on this one's
// SetUp and AddSalary and adds a teacher contract with its rates. AddSalary only stores rows, so
// contracts are added separately and everything must be in place before Run.
class SalaryHistoryTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    Exec("INSERT INTO Motivo VALUES (1, 'Admissão'), (2, 'Reajuste coletivo');"
         "INSERT INTO ProfTipoAula VALUES (1, 1, 'Ensino Fundamental'), (1, 2, 'Ensino Médio');");
  }
  // The effect date is pasted into the SQL as it stands, so callers pass it with its own quotes,
  // and the default is the word NULL. Reason 2 and the codes 11 and 12 are fixed and come back in
  // C5, C7 and C8.
  void AddSalary(int contract, const std::string& date, int seq, double value, int type, double percent,
                 const std::string& effect = "NULL") {
    Exec("INSERT INTO FuncSalario VALUES (1, " + std::to_string(contract) + ", '" + date + "', " +
         std::to_string(seq) + ", " + std::to_string(value) + ", " + std::to_string(type) + ", " +
         std::to_string(percent) + ", 2, 11, 12, " + effect + ");");
  }
  Params params_ = YearOf2020("1");
};

TEST_P(SalaryHistoryTest, GeneralVariantFormatsEveryColumn) {
  AddContract(1, 1, "2015-01-01");
  AddSalary(1, "2019-12-31", 1, 1000, 1, 0);  // the day before the period
  AddSalary(1, "2020-01-01", 1, 1234.5, 2, 5.5, "'2020-01-15'");
  AddSalary(1, "2020-06-01", 1, 1500, 6, 0);
  // Type 9 has no name in the table, and the percentage has five decimals so that C3 must round:
  // 12.34567 becomes 12,3457.
  AddSalary(1, "2020-12-31", 1, 129809.495, 9, 12.34567);
  RunResult run = Run(params_);
  ASSERT_FALSE(run.failed) << run.error;
  EXPECT_THAT(run.NumbersBetween(band::kEmployeeHeader, band::kCardClosing),
              ElementsAre(band::kSalaryHeader, band::kSalaryRow, band::kSalaryRow, band::kSalaryRow));
  auto rows = run.Of(band::kSalaryRow);
  EXPECT_EQ(rows[0]["C1"], "01/01/2020");
  EXPECT_EQ(rows[0]["C2"], "1.234,50");
  EXPECT_EQ(rows[0]["C3"], "5,5000");
  EXPECT_EQ(rows[0]["C4"], "Comissão");
  EXPECT_EQ(rows[0]["C5"], "2");
  EXPECT_EQ(rows[0]["C6"], "Reajuste coletivo");
  EXPECT_EQ(rows[0]["C7"], "11");
  EXPECT_EQ(rows[0]["C8"], "12");
  EXPECT_EQ(rows[0]["C9"], "15/01/2020");
  EXPECT_EQ(rows[1]["C3"], "0,0000");
  EXPECT_EQ(rows[1]["C4"], "Tarefa");
  // Row 0 had an effect date and this one has none, so an empty C9 shows that the earlier value
  // was overwritten.
  EXPECT_EQ(rows[1]["C9"], "");
  EXPECT_EQ(rows[2]["C1"], "31/12/2020");
  EXPECT_EQ(rows[2]["C3"], "12,3457");
  // A type outside the table shows no name, not the one of the row before.
  EXPECT_EQ(rows[2]["C4"], "");
}

TEST_P(SalaryHistoryTest, NothingInThePeriodPrintsOnlyTheEmptyBand) {
  AddContract(1, 1, "2015-01-01");
  AddSalary(1, "2019-05-01", 1, 1000, 1, 0);
  RunResult run = Run(params_);
  EXPECT_THAT(run.NumbersBetween(band::kEmployeeHeader, band::kCardClosing), ElementsAre(band::kEmptySection));
  EXPECT_EQ(run.Of(band::kEmptySection)[0]["C1"], "Salários");
}

// A teacher contract whose rates date from 2018, well before the period, next to one plain salary
// entry in March 2020. The same data therefore serves both variants: the rate table must print the
// 2018 rates, the general one only the 2020 entry.
class TeacherSalaryTest : public SalaryHistoryTest {
 protected:
  void SetUp() override {
    SalaryHistoryTest::SetUp();
    AddContract(1, 1, "2020-01-01", {{"FormaCalculo", "2"}});
    Exec("INSERT INTO FuncContratoProf VALUES (1, 1, '2018-02-01', 1, 600, 0), (1, 1, '2018-02-01', 2, 300, 60);");
    // Two entries on one date: only the highest sequence counts.
    AddSalary(1, "2018-02-01", 1, 0, 3, 0, "'2018-02-05'");
    // The effect dates differ by a day so that C9 reveals which entry was used: 06/02/2018 belongs
    // to sequence 2.
    AddSalary(1, "2018-02-01", 2, 0, 3, 0, "'2018-02-06'");
    AddSalary(1, "2020-03-01", 1, 0, 3, 0);
    // The rate of 10 hangs on sequence 1 and must not print. The two of sequence 2 are stored with
    // class type 2 first, so the printed order has to come from sorting and not from insertion.
    Exec("INSERT INTO FuncSalarioProf VALUES (1, 1, '2018-02-01', 1, 1, 10),"
         " (1, 1, '2018-02-01', 2, 2, 1234.5), (1, 1, '2018-02-01', 2, 1, 45.25);");
  }
};

TEST_P(TeacherSalaryTest, TeacherPrintsItsRatesWhateverTheirDates) {
  RunResult run = Run(params_);
  ASSERT_FALSE(run.failed) << run.error;
  EXPECT_THAT(run.NumbersBetween(band::kEmployeeHeader, band::kCardClosing),
              ElementsAre(band::kTeacherSalaryHeader, band::kTeacherSalaryRow, band::kTeacherSalaryRow));
  auto rows = run.Of(band::kTeacherSalaryRow);
  // Key order: start date, then class-type description.
  EXPECT_EQ(rows[0]["C1"], "01/02/2018");
  EXPECT_EQ(rows[0]["C2"], "Ensino Fundamental");
  EXPECT_EQ(rows[0]["C3"], "R$ 45,25");
  EXPECT_EQ(rows[0]["C5"], "2");
  EXPECT_EQ(rows[0]["C6"], "Reajuste coletivo");
  EXPECT_EQ(rows[0]["C9"], "06/02/2018");
  EXPECT_EQ(rows[1]["C2"], "Ensino Médio");
  EXPECT_EQ(rows[1]["C3"], "R$ 1.234,50");
}

TEST_P(TeacherSalaryTest, ReportWithoutTheTeacherParameterTakesTheGeneralVariant) {
  // The second argument names a parameter the report is to lack. Without it the teacher contract
  // goes through the general variant, where the 2018 entries fall outside the year and one row is
  // left.
  RunResult run = Run(params_, {"pRelatorioProfessor"});
  ASSERT_FALSE(run.failed) << run.error;
  EXPECT_THAT(run.NumbersBetween(band::kEmployeeHeader, band::kCardClosing),
              ElementsAre(band::kSalaryHeader, band::kSalaryRow));
  EXPECT_EQ(run.Of(band::kSalaryRow)[0]["C1"], "01/03/2020");
}

TEST_P(TeacherSalaryTest, HeaderThatWouldStandAloneAtThePageFootMovesToTheNextPage) {
  // Band 32 still fits under the card's header, but not with one rate row
  // after it: the page-fit question says no and the page ends first.
  adjustDefinition = [](nrw::report::ReportDefinition& definition) {
    // Heights are derived from the layout, so the test holds for whatever sizes the bands have.
    // With a header of 10 mm and a row of 6 mm, 13 mm stay free: enough for the header, but not
    // for the 16 mm of header and row.
    auto& bands = definition.layout.bands;
    bands.at(band::kEmployeeHeader).heightMm = BodyHeight(definition) - bands.at(band::kTeacherSalaryHeader).heightMm -
                                               bands.at(band::kTeacherSalaryRow).heightMm / 2;
  };
  RunResult run = Run(params_);
  ASSERT_FALSE(run.failed) << run.error;
  EXPECT_EQ(run.Of(band::kEmployeeHeader).at(0).page, 1);
  EXPECT_EQ(run.Of(band::kTeacherSalaryHeader).at(0).page, 2);

  // With room for both, the header stays on the first page.
  adjustDefinition = [](nrw::report::ReportDefinition& definition) {
    auto& bands = definition.layout.bands;
    // Now one and a half rows stay free after the header, 19 mm in the same example, so the 16 mm
    // fit.
    bands.at(band::kEmployeeHeader).heightMm = BodyHeight(definition) - bands.at(band::kTeacherSalaryHeader).heightMm -
                                               bands.at(band::kTeacherSalaryRow).heightMm * 1.5;
  };
  EXPECT_EQ(Run(params_).Of(band::kTeacherSalaryHeader).at(0).page, 1);
}

TEST_P(TeacherSalaryTest, TeacherWithoutRatesPrintsTheHeaderAlone) {
  // The salary entries and the contract remain. A teacher with no rates gets a bare header and no
  // empty band, unlike the general variant without rows.
  Exec("DELETE FROM FuncSalarioProf;");
  RunResult run = Run(params_);
  EXPECT_THAT(run.NumbersBetween(band::kEmployeeHeader, band::kCardClosing), ElementsAre(band::kTeacherSalaryHeader));
}

}  // namespace
CTPS_ON_EVERY_DATABASE(SalaryHistoryTest);
// A TEST_P runs only for a suite that is instantiated, and the derived fixture is a suite of its
// own, so it needs its own line.
CTPS_ON_EVERY_DATABASE(TeacherSalaryTest);

}  // namespace ctps::test
