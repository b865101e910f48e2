// A whole work card with every section selected.
#include <gmock/gmock.h>

#include "plugin/bands.h"
#include "support/report_fixture.h"

namespace ctps::test {
namespace {

using ::testing::ElementsAre;

// Prints March 2020 work cards for two contracts with ten sections selected, then breaks the
// sections' queries one at a time. SetUp gives both contracts history but only contract 1 a
// termination, so their cards differ in the last section alone. Both tests read the outcome from
// the RunResult of Run: the recorded band numbers, the error, and the datasets and instances still
// alive afterwards.
class AllSectionsTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    AddContract(1, 1, "2015-01-01", {{"DataDem", "'2020-03-20'"}});
    AddContract(1, 2, "2015-01-01");
    AddHistoryInEverySection({1, 2});
    // Its date matches the DataDem of contract 1. Contract 2 has neither, so its termination
    // section ends in the empty band.
    Exec("INSERT INTO Rescisao VALUES (1, 1, '2020-03-20', 1, '2020-03-25', 1, 1, '2020-03-01', 19, 0, 0, 1);");
  }
  Params params_ = MarchOf2020(";1;2;3;4;5;6;7;8;9;11;");
};

TEST_P(AllSectionsTest, BandsComeInTheOrderOfTheSections) {
  RunResult run = Run(params_);
  ASSERT_FALSE(run.failed) << run.error;
  // ElementsAre fixes order and length: 22 bands for the first card (header, ten header-and-row
  // pairs, closing) and 21 for the second, where one empty band replaces the termination pair.
  EXPECT_THAT(run.Numbers(),
              ElementsAre(band::kEmployeeHeader, band::kSalaryHeader, band::kSalaryRow, band::kLeaveHeader,
                          band::kLeaveRow, band::kVacationHeader, band::kVacationRow, band::kUnionContributionHeader,
                          band::kUnionContributionRow, band::kPositionHeader, band::kPositionRow,
                          band::kWorkScheduleHeader, band::kWorkScheduleRow, band::kWorkplaceHeader,
                          band::kWorkplaceRow, band::kStabilityHeader, band::kStabilityRow, band::kAnnotationHeader,
                          band::kAnnotationRow, band::kTerminationHeader, band::kTerminationRow, band::kCardClosing,  //
                          band::kEmployeeHeader, band::kSalaryHeader, band::kSalaryRow, band::kLeaveHeader,
                          band::kLeaveRow, band::kVacationHeader, band::kVacationRow, band::kUnionContributionHeader,
                          band::kUnionContributionRow, band::kPositionHeader, band::kPositionRow,
                          band::kWorkScheduleHeader, band::kWorkScheduleRow, band::kWorkplaceHeader,
                          band::kWorkplaceRow, band::kStabilityHeader, band::kStabilityRow, band::kAnnotationHeader,
                          band::kAnnotationRow, band::kEmptySection, band::kCardClosing));
  EXPECT_EQ(run.liveDatasetsAfter, 0);
}

TEST_P(AllSectionsTest, MissingColumnInAnySectionEndsTheRunWithEverythingReleased) {
  struct Case {
    const char* query;
    const char* text;
  };
  // Each text returns a row holding one column, so the section has something to print but lacks
  // the other columns it reads. Where a key comment opens the text, it names that one column.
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
    // GoogleTest has already called SetUp before the body and calls TearDown after it, so this
    // order keeps the calls paired while each case starts with its own override.
    TearDown();
    SetUp();
    OverrideQuery(c.query, c.text);
    RunResult run = Run(params_);
    // EXPECT rather than ASSERT lets the remaining queries run after a mismatch, and the streamed
    // name tells which one it was.
    EXPECT_TRUE(run.failed) << c.query;
    EXPECT_FALSE(run.error.empty()) << c.query;
    EXPECT_EQ(run.liveDatasetsAfter, 0) << c.query;
    EXPECT_EQ(run.liveInstancesAfter, 0) << c.query;
  }
}

}  // namespace
CTPS_ON_EVERY_DATABASE(AllSectionsTest);

}  // namespace ctps::test
