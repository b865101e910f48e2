// The run's set-up: period, selected sections, copies, and the employee
// loop's header, progress, cancel and clean-up.
#include <algorithm>
#include <functional>

#include <gmock/gmock.h>

#include "plugin/bands.h"
#include "support/report_fixture.h"

namespace ctps::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Sets up the rows these tests share: the code 10 inserted here is the one the leave rows below
// carry. The base set-up runs first because the insert goes through its database.
class RunTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    Exec("INSERT INTO Situacao VALUES (10, 'Doença');");
  }
};

// Run hands a failure back as failed and error instead of letting it escape, so the test can also
// check that no band was printed and that no dataset or plug-in instance outlived the refusal.
TEST_P(RunTest, PeriodEndingBeforeItStartsIsRefusedBeforeAnythingPrints) {
  AddContract(1, 1, "2015-01-01");
  Params params = YearOf2020("2");
  params["pDataInicial"] = "02/01/2020";
  params["pDataFinal"] = "01/01/2020";
  RunResult run = Run(params);
  EXPECT_TRUE(run.failed);
  EXPECT_EQ(run.error, "Data Final não pode ser menor que a Data Inicial.");
  EXPECT_TRUE(run.bands.empty());
  EXPECT_EQ(run.liveDatasetsAfter, 0);
  EXPECT_EQ(run.liveInstancesAfter, 0);

  // The start is still 02/01/2020 from above, so this is a one-day period: only an end strictly
  // before the start is refused.
  params["pDataFinal"] = "02/01/2020";  // equal dates pass
  EXPECT_FALSE(Run(params).failed);
}

TEST_P(RunTest, EmptyStartAndEndFallBackToZeroDateAndEmissionDate) {
  AddContract(1, 1, "2015-01-01");
  // The three leaves pin both default bounds. The one of 1999 prints only if the start falls far
  // back, the one of 30/06/2020 lies on the emission date and is included, and the one a day later
  // is left out, hence two rows.
  Exec("INSERT INTO Afastamento VALUES (1, 1, '1999-03-01', 10, '1999-03-10'),"
       " (1, 1, '2020-06-30', 10, NULL), (1, 1, '2020-07-01', 10, NULL);");
  Params params = {{"pDataInicial", ""}, {"pDataFinal", ""}, {"pDataEmissao", "30/06/2020"},
                   {"pTipoCons", "2"}};
  RunResult run = Run(params);
  ASSERT_FALSE(run.failed) << run.error;
  auto rows = run.Of(band::kLeaveRow);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["C1"], "01/03/1999");
  EXPECT_EQ(rows[1]["C1"], "30/06/2020");
  // An empty period end leaves RDataFinal empty, while the sections still
  // end at the emission date.
  EXPECT_EQ(run.Of(band::kEmployeeHeader).at(0)["RDataFinal"], "");
  // Every contract was admitted after the zero date.
  EXPECT_EQ(run.Of(band::kEmployeeHeader).at(0)["RDataInicial"], "Admissão");

  // The end is still empty, so getting the same two rows, the 1999 one included, shows that the
  // bad start was replaced and not taken as a later date.
  params["pDataInicial"] = "not a date";  // unparsable: the same default, no message
  EXPECT_EQ(Run(params).Of(band::kLeaveRow).size(), 2u);
}

TEST_P(RunTest, SelectedSectionListDecidesWhatEachCardPrints) {
  // Dismissed before the emission date, so termination can print; no rows
  // anywhere, so every selected section prints its empty band.
  AddContract(1, 1, "2015-01-01", {{"DataDem", "'2020-05-31'"}});
  struct Case {
    std::string tipoCons;
    std::vector<std::string> captions;
  };
  // A single blank selects nine sections but not Rescisão, although this contract was dismissed:
  // termination must be asked for by its 11. An empty string selects none. Items are matched with
  // their blanks, so in "1; 2" the second item selects nothing.
  const std::vector<Case> cases = {
      {" ", {"Salários", "Afastamentos", "Férias", "Valores Sindicais", "Cargos", "Escalas",
             "Locais/Filiais", "Estabilidade", "Anotações"}},
      {"", {}},
      {"1;11", {"Salários", "Rescisão"}},
      {"11", {"Rescisão"}},
      {"1; 2", {"Salários"}},
  };
  for (const auto& c : cases) {
    RunResult run = Run(YearOf2020(c.tipoCons));
    ASSERT_FALSE(run.failed) << run.error;
    std::vector<std::string> captions;
    for (const auto& printed : run.Of(band::kEmptySection)) captions.push_back(printed["C1"]);
    EXPECT_THAT(captions, ElementsAreArray(c.captions)) << "pTipoCons '" << c.tipoCons << "'";
    // The header (8) and the closing band (27) frame the card even when no section is selected, so
    // front() and back() have a band to read in each case.
    EXPECT_EQ(run.Numbers().front(), 8) << c.tipoCons;
    EXPECT_EQ(run.Numbers().back(), 27) << c.tipoCons;
  }
}

TEST_P(RunTest, CopiesPrintEachRecordAgainAndReportProgressOncePerContract) {
  AddContract(1, 1, "2015-01-01");
  AddContract(1, 2, "2016-01-01");
  Params params = YearOf2020("");
  params["pNumeroCopias"] = "2";
  RunResult run = Run(params);
  // Two contracts in two copies make four cards, each with just a header and a closing band
  // because no section is selected: eight bands.
  EXPECT_THAT(run.Numbers(),
              ElementsAre(band::kEmployeeHeader, band::kCardClosing, band::kEmployeeHeader, band::kCardClosing,
                          band::kEmployeeHeader, band::kCardClosing, band::kEmployeeHeader, band::kCardClosing));
  std::vector<std::string> books;
  for (const auto& printed : run.Of(band::kEmployeeHeader)) books.push_back(printed["RMatricula"]);
  // The copies of one contract come one after the other, before the next contract starts; the
  // whole run is not repeated.
  EXPECT_THAT(books, ElementsAre("Livro L1 - Folha 10", "Livro L1 - Folha 10", "Livro L2 - Folha 20",
                                 "Livro L2 - Folha 20"));
  // The total counts contracts, not cards, so two copies still give 1 of 2 and 2 of 2, while the
  // page ends below count each copy: 2 x 2 = 4.
  EXPECT_THAT(run.progress, ElementsAre(std::pair(1, 2), std::pair(2, 2)));
  EXPECT_EQ(run.pageEnds, 4);

  // Not a whole number, or below one: a single copy (0 would never end).
  for (const char* copies : {"", "x", "0", "-3"}) {
    params["pNumeroCopias"] = copies;
    EXPECT_THAT(Run(params).Numbers(),
                ElementsAre(band::kEmployeeHeader, band::kCardClosing, band::kEmployeeHeader, band::kCardClosing))
        << "copies '" << copies << "'";
  }
}

TEST_P(RunTest, EmptyMainDatasetPrintsNothingAndStillReleasesEverything) {
  // A contract with a teacher's row exists and the sections are selected, so it is the filter on
  // contract 99 alone that leaves the run with nothing to print.
  AddContract(1, 1, "2015-01-01", {{"FormaCalculo", "2"}});
  Exec("INSERT INTO FuncContratoProf VALUES (1, 1, '2015-01-01', 1, 600, 0);");
  Params params = YearOf2020(";1;2;3;4;5;6;7;8;9;11;");
  params["pCodigoFuncContr"] = "99";  // selects nobody
  RunResult run = Run(params);
  ASSERT_FALSE(run.failed) << run.error;
  EXPECT_TRUE(run.bands.empty());
  EXPECT_TRUE(run.progress.empty());
  EXPECT_EQ(run.liveDatasetsAfter, 0);
}

TEST_P(RunTest, CancelEndsTheRunAfterTheContractThatAskedForIt) {
  for (int c = 1; c <= 4; ++c) AddContract(1, c, "2015-01-01");
  // The last argument makes the sink ask for the cancel at the second contract's progress call.
  // That card is already whole by then, so two of the four contracts print and the run does not
  // count as failed.
  RunResult run = Run(YearOf2020(""), {}, 2);
  ASSERT_FALSE(run.failed);
  EXPECT_THAT(run.Numbers(),
              ElementsAre(band::kEmployeeHeader, band::kCardClosing, band::kEmployeeHeader, band::kCardClosing));
  EXPECT_EQ(run.Of(band::kEmployeeHeader).back()["RMatricula"], "Livro L2 - Folha 20");
  EXPECT_EQ(run.progress.size(), 2u);
  EXPECT_EQ(run.liveDatasetsAfter, 0);
}

// The plug-in asks for progress only after a card's last copy; the engine
// refuses the next band once the user asked, so the copies still to come
// and the cards after them never print, and the run's datasets are freed.
TEST_P(RunTest, CancelAskedDuringACopyStopsTheRunBeforeTheNextBand) {
  AddContract(1, 1, "2015-01-01");
  AddContract(1, 2, "2016-01-01");
  // The three annotations make the first card long enough for a stop after three bands to fall
  // inside it.
  for (int k = 1; k <= 3; ++k)
    Exec("INSERT INTO FuncAnotacao VALUES (1, 1, '2020-03-0" + std::to_string(k) + "', 1, 'Texto');");
  Params params = YearOf2020(";2;9;");
  params["pNumeroCopias"] = "3";
  // The uncancelled run is the reference for both cases, so it must come before the loop sets
  // cancelWhen, which stays set on the fixture.
  const std::vector<int> whole = Run(params).Numbers();
  struct Case {
    const char* when;
    std::function<bool(const RecordingSink&)> cancel;
    std::vector<int> printed;
  };
  // The first case expects everything up to and including the first closing band, which is one
  // copy of three. The second turns true once three bands are recorded, so the fourth is refused
  // and exactly the first three remain.
  const std::vector<Case> cases = {
      {"between copies",
       [](const RecordingSink& s) { return !s.bands.empty() && s.bands.back().number == band::kCardClosing; },
       std::vector<int>(whole.begin(), std::find(whole.begin(), whole.end(), band::kCardClosing) + 1)},
      {"between bands", [](const RecordingSink& s) { return s.bands.size() >= 3; },
       std::vector<int>(whole.begin(), whole.begin() + 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    cancelWhen = c.cancel;
    const RunResult run = Run(params);
    EXPECT_TRUE(run.cancelled);
    EXPECT_FALSE(run.failed) << run.error;
    EXPECT_EQ(run.Numbers(), c.printed);
    EXPECT_TRUE(run.progress.empty()) << "no card was finished";
    EXPECT_EQ(run.liveDatasetsAfter, 0);
    EXPECT_EQ(run.liveInstancesAfter, 0);
  }
}

TEST_P(RunTest, HeaderShowsAdmissionDismissalAndRegistration) {
  AddContract(1, 1, "2020-01-01", {{"REGISTROINFORMAT", "1"}});                 // admitted on period start
  AddContract(1, 2, "2020-01-02", {{"DataDem", "'2020-06-30'"}});                // dismissed in the period
  AddContract(1, 3, "2015-01-01", {{"DataDem", "'2021-01-01'"}});                // dismissed later
  AddContract(1, 4, "2015-01-01", {{"REGISTROINFORMAT", "0"}});                  // never dismissed
  RunResult run = Run(YearOf2020(""));
  auto headers = run.Of(band::kEmployeeHeader);
  ASSERT_EQ(headers.size(), 4u);
  // The header names the admission only when it falls after the period start: 01/01/2020 on a
  // start of the same day prints the date, 02/01/2020 prints "Admissão".
  EXPECT_EQ(headers[0]["RDataInicial"], "01/01/2020");
  EXPECT_EQ(headers[1]["RDataInicial"], "Admissão");
  // The closing date is the dismissal when that falls within the period, otherwise the period end,
  // as for the contract dismissed on 01/01/2021 and the one never dismissed.
  EXPECT_EQ(headers[0]["RDataFinal"], "31/12/2020");
  EXPECT_EQ(headers[1]["RDataFinal"], "30/06/2020");
  EXPECT_EQ(headers[2]["RDataFinal"], "31/12/2020");
  EXPECT_EQ(headers[3]["RDataFinal"], "31/12/2020");
  EXPECT_EQ(headers[0]["RMatricula"], "Ficha F1");
  EXPECT_EQ(headers[3]["RMatricula"], "Livro L4 - Folha 40");

  Params early = YearOf2020("");
  early["pDataFinal"] = "30/06/2020";  // dismissed on the period end
  EXPECT_EQ(Run(early).Of(band::kEmployeeHeader).at(1)["RDataFinal"], "30/06/2020");
  early["pDataFinal"] = "29/06/2020";  // dismissed after it
  EXPECT_EQ(Run(early).Of(band::kEmployeeHeader).at(1)["RDataFinal"], "29/06/2020");
  // The end goes back to the year's last day so that only the start differs: one day earlier, the
  // first contract's admission of 01/01/2020 now falls after it.
  early["pDataFinal"] = "31/12/2020";
  early["pDataInicial"] = "31/12/2019";
  EXPECT_EQ(Run(early).Of(band::kEmployeeHeader).at(0)["RDataInicial"], "Admissão");
}

TEST_P(RunTest, FailureInsideTheLoopReleasesEveryDatasetAndPassesTheError) {
  AddContract(1, 1, "2015-01-01");
  // The replacement keeps the key line and the column name but reads a table that does not exist,
  // so the database itself raises the error. With the other sections selected too, more than the
  // failing dataset has to be released.
  OverrideQuery("FuncCargo06", "-- key: fcDataInicial\nSelect 1 fcDataInicial From NoSuchTable");
  RunResult run = Run(YearOf2020(";1;2;3;4;5;6;7;8;9;11;"));
  EXPECT_TRUE(run.failed);
  EXPECT_THAT(run.error, ::testing::HasSubstr("FuncCargo06"));
  EXPECT_EQ(run.liveDatasetsAfter, 0);
  EXPECT_EQ(run.liveInstancesAfter, 0);
}

TEST_P(RunTest, SectionQueryIsPreparedOnceAndRefreshedForLaterContracts) {
  // The plug-in's statements alone: the host's guesses at the next card
  // have statements of their own, prepared once a run.
  sendAhead = false;
  // Returns how many statements a run over that many contracts prepares. The count is read after
  // the inserts to leave them out, and the contracts are deleted so the next call can add the same
  // codes again.
  const auto preparesFor = [this](int contracts) {
    for (int c = 1; c <= contracts; ++c) AddContract(1, c, "2015-01-01");
    const int64_t before = Db().PrepareCount();
    RunResult run = Run(YearOf2020("2;5;11"));
    EXPECT_FALSE(run.failed) << run.error;
    Exec("DELETE FROM FuncContrato;");
    return Db().PrepareCount() - before;
  };
  // Equal counts for one and five contracts mean that no prepare is repeated per card. Each call
  // cleans up after itself, so the order in which the two arguments are evaluated does not matter.
  EXPECT_EQ(preparesFor(1), preparesFor(5));
}

}  // namespace
// The TEST_P bodies above run only through this instantiation, once for each database it supplies.
CTPS_ON_EVERY_DATABASE(RunTest);

}  // namespace ctps::test
