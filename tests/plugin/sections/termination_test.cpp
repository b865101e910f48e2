// Termination: the gate on the dismissal date, the cause and notice texts and
// the notice end date.
#include <gmock/gmock.h>

#include "plugin/bands.h"
#include "support/report_fixture.h"

namespace ctps::test {
namespace {

using ::testing::ElementsAre;

// Checks when the termination section prints at all and how it words a row. The gate test stores
// real terminations for three contracts that differ in their dismissal date. The text test
// replaces the Rescisao14 query through TerminationRows with literal rows built by Row, because it
// needs odd values such as padded codes, negative notice types and missing dates. Both then run
// section 11 over 2020 and compare the recorded bands.
class TerminationTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    Exec("INSERT INTO CausaRescisao VALUES (1, 'Dispensa sem justa causa', 31), (2, 'Justa causa', 32),"
         " (3, 'Outra', 320);");
  }
  // Rescisao14 over literal rows, so each column can hold what a case needs.
  void TerminationRows(const std::string& selects) {
    // The rows become a derived table so that one Where clause can use both parameters for all of
    // them. The filter admits any contract with positive codes, so a test with two contracts would
    // get the rows on both cards.
    OverrideQuery("Rescisao14", "Select * From (" + selects +
                                    ") R Where :CodigoEmpresa > 0 And :CodigoFuncContr > 0");
  }
  // Arguments are pieces of SQL, not values: texts bring their own quotes and a missing date is
  // passed as NULL. Cause 7 and its description are fixed, so differences in C1 come from the
  // first argument alone.
  static std::string Row(const std::string& tipo, const std::string& aviso, const std::string& data,
                         const std::string& trab, const std::string& inden, const std::string& reav,
                         const std::string& inicio) {
    return "Select " + tipo + " TIPOAFASTCAGED, 7 CODIGOCAUSA, 'Dispensa sem justa causa' DESCRCAUSA, " + aviso +
           " AVISOPREVIO, " + data + " DATAAVPREVIO, " + trab + " DIASAVISOTRAB, " + inden + " DIASAVINDEN, " +
           reav + " DIASAVREAV, " + inicio + " INICIOCONTAGEM";
  }
  Params params_ = YearOf2020("11");
};

// Three outcomes are told apart: rows, nothing at all, and the empty band. A contract stopped at
// the gate does not even get the empty band, though contract 2 has a termination stored.
TEST_P(TerminationTest, GateOnTheDismissalDateAgainstTheEmissionDate) {
  AddContract(1, 1, "2015-01-01", {{"DataDem", "'2020-12-30'"}});  // before: printed
  AddContract(1, 2, "2015-01-01", {{"DataDem", "'2020-12-31'"}});  // on the emission date: nothing
  AddContract(1, 3, "2015-01-01");                                  // never dismissed: passes, no rows
  Exec("INSERT INTO Rescisao VALUES (1, 1, '2020-12-30', 1, '2021-01-05', 1, 2, '2020-12-01', 0, 30, 0, 1),"
       " (1, 2, '2020-12-31', 1, '2021-01-05', 1, 2, '2020-12-01', 0, 30, 0, 1);");
  RunResult run = Run(params_);
  ASSERT_FALSE(run.failed) << run.error;
  EXPECT_THAT(run.Numbers(), ElementsAre(band::kEmployeeHeader, band::kTerminationHeader, band::kTerminationRow,
                                         band::kCardClosing, band::kEmployeeHeader, band::kCardClosing,
                                         band::kEmployeeHeader, band::kEmptySection, band::kCardClosing));
  EXPECT_EQ(run.Of(band::kEmptySection)[0]["C1"], "Rescisão");
  auto row = run.Of(band::kTerminationRow)[0];
  EXPECT_EQ(row["C1"], "1 - Dispensa sem justa causa");
  EXPECT_EQ(row["C2"], "Indenizado");
  EXPECT_EQ(row["C3"], "01/12/2020");
  EXPECT_EQ(row["C5"], "30");
  // The 30 days count from 1 December itself, so they end on the 30th and not on the 31st.
  EXPECT_EQ(row["C6"], "30/12/2020");

  // A blank selection falls back to the default list. Changing params_ here affects no other test,
  // since GoogleTest builds a new fixture object for each.
  params_["pTipoCons"] = " ";  // the default list leaves termination out
  EXPECT_TRUE(Run(params_).Of(band::kTerminationHeader).empty());
}

TEST_P(TerminationTest, CauseNoticeAndEndDateTexts) {
  AddContract(1, 1, "2015-01-01");
  const std::string day = DateLiteral("2020-03-01");
  // Each row varies one or two points: the padded 32 against 320, the notice types including 0, 7
  // and -1, the flag with and without a leading blank, a date with a time, and no date.
  TerminationRows(Row("' 32 '", "1", day, "30", "0", "0", "'1'") + " Union All " +
                  Row("'320'", "1", day, "30", "0", "0", "'0'") + " Union All " +
                  Row("'32'", "3", day, "30", "0", "0", "'1'") + " Union All " +
                  Row("'31'", "0", day, "0", "10", "0", "' 1'") + " Union All " +
                  Row("'31'", "7", day, "0", "10", "5", "'0'") + " Union All " +
                  Row("'31'", "-1", DateLiteral("2020-03-01 10:30:00"), "0", "10", "0", "'0'") + " Union All " +
                  Row("'31'", "4", "NULL", "30", "0", "0", "'0'"));
  RunResult run = Run(params_);
  ASSERT_FALSE(run.failed) << run.error;
  auto rows = run.Of(band::kTerminationRow);
  ASSERT_EQ(rows.size(), 7u);
  // Collects one column over all rows, so each expectation below reads downwards in the order of
  // the selects above.
  const auto texts = [&rows](const char* name) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row[name]);
    return out;
  };
  // Type 32 shortens the text to "Dispensa" even with blanks around it, while 320 keeps the full
  // description, so the code is compared whole and not by its beginning.
  EXPECT_THAT(texts("C1"), ElementsAre("7 - Dispensa", "7 - Dispensa sem justa causa", "7 - Dispensa",
                                       "7 - Dispensa sem justa causa", "7 - Dispensa sem justa causa",
                                       "7 - Dispensa sem justa causa", "7 - Dispensa sem justa causa"));
  EXPECT_THAT(texts("C2"), ElementsAre("Trabalhado", "Trabalhado", "Ausência/Dispensa", "", "Outros", "Outros",
                                       "Trabalhado Parcial"));
  EXPECT_THAT(texts("C3"), ElementsAre("01/03/2020", "01/03/2020", "01/03/2020", "01/03/2020", "01/03/2020",
                                       "01/03/2020 10:30:00", ""));
  // C5 leaves out days worked: the rows with 30 of them show 0. The fifth row has 10 indemnified
  // and 5 further days and shows the 5, but its end date counts both: 1 March plus 15 is 16 March.
  EXPECT_THAT(texts("C5"), ElementsAre("0", "0", "0", "10", "5", "10", "0"));
  // 30 days counted from the notice date itself end a day earlier; notice
  // type 3 has no end; a blank before the 1 is no "1"; no notice date, no end.
  EXPECT_THAT(texts("C6"), ElementsAre("30/03/2020", "31/03/2020", "", "11/03/2020", "16/03/2020", "11/03/2020",
                                       ""));
}

}  // namespace
CTPS_ON_EVERY_DATABASE(TerminationTest);

}  // namespace ctps::test
