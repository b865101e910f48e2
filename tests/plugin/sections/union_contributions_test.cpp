// Union contributions: lines by month and guide type from the union values
// of the period, then from the union-guide rows of terminations.
#include <gmock/gmock.h>

#include "plugin/bands.h"
#include "plugin/sections/union_queries.h"
#include "support/report_fixture.h"

namespace ctps::test {
namespace {

using ::testing::ElementsAre;

// A printed line: month, the five amounts, the union.
std::vector<std::string> Line(const RecordedBand& band) {
  return {band["C1"], band["C2"], band["C3"], band["C4"], band["C5"], band["C6"], band["C7"]};
}

class UnionContributionsTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    AddContract(1, 1, "2015-01-01");
    Exec("INSERT INTO Sindicato VALUES (1, 'Sindicato A', NULL), (2, 'Sindicato B', NULL);"
         "INSERT INTO PeriodoCalculo VALUES (1, 1, '2020-02-01', 1, NULL), (1, 2, '2020-03-01', 1, NULL),"
         " (1, 3, '2020-04-01', 1, NULL), (1, 4, '2020-06-01', 1, NULL);");
  }
  void AddValue(int period, int union_, int type, const std::string& value) {
    Exec("INSERT INTO GRCS VALUES (1, 1, " + std::to_string(period) + ", " + std::to_string(union_) + ", " +
         std::to_string(type) + ", " + value + ");");
  }
  // A termination of type 1 on `date` with one union-guide row.
  void AddGuide(const std::string& date, int union_, int type, const std::string& value) {
    Exec("INSERT INTO Rescisao VALUES (1, 1, '" + date + "', 1, '" + date +
         "', 1, 0, NULL, 0, 0, 0, 0) ON CONFLICT DO NOTHING;"
         "INSERT INTO RescisaoGRCS VALUES (1, 1, '" + date + "', 1, " + std::to_string(union_) + ", " +
         std::to_string(type) + ", " + value + ");");
  }
  Params params_ = With(PeriodRun("01/03/2020", "30/04/2020", "4"), {{"pTipoGRCSCHeck", ""}});
};

TEST_P(UnionContributionsTest, QueryTextsAreTheFixedPiecesAroundTheFilter) {
  const std::string head = kUnionValuesHead;
  EXPECT_EQ(head.size(), 339u);
  EXPECT_EQ(std::string(kTerminationMonthExpression).size(), 189u);
  const std::string sql = BuildUnionValuesSql("(gc.TipoGRCS In (1,2))");
  EXPECT_EQ(sql, head + "(gc.TipoGRCS In (1,2))" +
                     " and pc.CodigoEmpresa = gc.CodigoEmpresa and pc.CodigoPerCalculo = gc.CodigoPerCalculo "
                     "group by s.NomeSind, pc.Compet, gc.TipoGRCS order by 2 ");
}

TEST_P(UnionContributionsTest, RowsOfOneMonthGatherIntoLines) {
  AddValue(1, 1, 1, "99");        // February: outside the period
  AddValue(2, 1, 1, "1234.5");    // March, union A, types 1 and 3: one line
  AddValue(2, 1, 3, "0");
  AddValue(3, 1, 2, "10");        // April: union A type 2 then union B type 2: two lines
  AddValue(3, 2, 2, "20");
  RunResult run = Run(params_);
  ASSERT_FALSE(run.failed) << run.error;
  EXPECT_THAT(run.NumbersBetween(band::kEmployeeHeader, band::kCardClosing),
              ElementsAre(band::kUnionContributionHeader, band::kUnionContributionRow, band::kUnionContributionRow,
                          band::kUnionContributionRow));
  auto lines = run.Of(band::kUnionContributionRow);
  EXPECT_THAT(Line(lines[0]), ElementsAre("03/2020", "1.234,50", "", "0,00", "", "", "Sindicato A"));
  EXPECT_THAT(Line(lines[1]), ElementsAre("04/2020", "", "10,00", "", "", "", "Sindicato A"));
  EXPECT_THAT(Line(lines[2]), ElementsAre(" ", "", "20,00", "", "", "", "Sindicato B"));
}

TEST_P(UnionContributionsTest, DifferentUnionsOfOneMonthShareALineWhenTheirTypesDiffer) {
  AddValue(2, 1, 1, "5");
  AddValue(2, 2, 2, "7");
  RunResult run = Run(params_);
  auto lines = run.Of(band::kUnionContributionRow);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(Line(lines[0]), ElementsAre("03/2020", "5,00", "7,00", "", "", "", "Sindicato B"));
}

TEST_P(UnionContributionsTest, GuideRowsFillMonthsWithoutUnionValues) {
  AddValue(2, 1, 1, "5");
  AddGuide("2020-03-17", 1, 4, "1");   // March has union values: not printed
  AddGuide("2020-06-17", 2, 2, "30");  // June: printed though outside the period, 2 -> column of 3
  AddGuide("2020-06-17", 1, 3, "40");  // 3 -> column of 2
  RunResult run = Run(params_);
  ASSERT_FALSE(run.failed) << run.error;
  EXPECT_THAT(run.NumbersBetween(band::kEmployeeHeader, band::kCardClosing),
              ElementsAre(band::kUnionContributionHeader, band::kUnionContributionRow, band::kUnionContributionRow));
  auto lines = run.Of(band::kUnionContributionRow);
  EXPECT_THAT(Line(lines[0]), ElementsAre("03/2020", "5,00", "", "", "", "", "Sindicato A"));
  // The guide source starts with a fresh month memory; its rows come in the
  // stored query's order (month, union, type), and A's type 3, printed in
  // the column of type 2, and B's type 2, printed in that of type 3, gather
  // into one line.
  EXPECT_THAT(Line(lines[1]), ElementsAre("06/2020", "", "40,00", "30,00", "", "", "Sindicato B"));
}

// What opens the section, by what each source prints: the header once when
// either prints a line, the empty-section band only when neither does (the
// header stays when the union values have rows that place nothing).
TEST_P(UnionContributionsTest, TheEmptyBandPrintsOnlyWhenNeitherSourcePrintsALine) {
  struct Guide {
    std::string date;
    int type;
  };
  struct Case {
    const char* why;
    std::string guideTypes;     // pTipoGRCSCHeck
    std::vector<int> values;    // guide types of union values in March (period 2)
    std::vector<Guide> guides;  // union-guide rows of union A
    std::vector<int> bands;     // between the card's header band and its closing band
  };
  // The bands the section prints: its header, its rows, or the caption of a
  // section without rows.
  constexpr int kHeader = band::kUnionContributionHeader;
  constexpr int kRow = band::kUnionContributionRow;
  constexpr int kNone = band::kEmptySection;
  const Case cases[] = {
      {"neither source", "", {}, {}, {kNone}},
      {"union values only", "", {1}, {}, {kHeader, kRow}},
      {"guide rows only: one header, then their lines", "", {}, {{"2020-06-17", 1}, {"2020-07-10", 4}},
       {kHeader, kRow, kRow}},
      {"both", "", {1}, {{"2020-06-17", 1}}, {kHeader, kRow, kRow}},
      {"both, the guide row of a month with union values dropped", "", {1}, {{"2020-03-17", 1}}, {kHeader, kRow}},
      {"guide rows only, of a type not listed", "1", {}, {{"2020-06-17", 4}}, {kNone}},
      {"guide rows only, listed once type 2 is read as 3", "3", {}, {{"2020-06-17", 2}}, {kHeader, kRow}},
      {"guide rows only, not listed once type 2 is read as 3", "2", {}, {{"2020-06-17", 2}}, {kNone}},
      {"guide rows only, no type listed (blanks)", "  ", {}, {{"2020-06-17", 1}}, {kNone}},
      {"union values that place nothing (no type listed), no guide rows", "  ", {1}, {}, {kHeader}},
      {"union values of a type without a column, no guide rows", "6;1", {6}, {}, {kHeader}},
      {"union values of a type without a column, guide rows that place: no second header", "6;1", {6},
       {{"2020-06-17", 1}}, {kHeader, kRow}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Exec("DELETE FROM GRCS; DELETE FROM RescisaoGRCS; DELETE FROM Rescisao;");
    for (const int type : c.values) AddValue(2, 1, type, "5");
    for (const Guide& guide : c.guides) AddGuide(guide.date, 1, guide.type, "12");
    Params params = params_;
    params["pTipoGRCSCHeck"] = c.guideTypes;
    const RunResult run = Run(params);
    ASSERT_FALSE(run.failed) << run.error;
    EXPECT_EQ(run.NumbersBetween(band::kEmployeeHeader, band::kCardClosing), c.bands);
    for (const RecordedBand& empty : run.Of(band::kEmptySection)) EXPECT_EQ(empty["C1"], "Valores Sindicais");
  }
}

TEST_P(UnionContributionsTest, GuideTypeSelectionDecidesWhichAmountsShow) {
  AddValue(2, 1, 1, "5");
  AddValue(2, 1, 2, "6");
  Params params = params_;
  params["pTipoGRCSCHeck"] = "2";
  auto lines = Run(params).Of(band::kUnionContributionRow);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(Line(lines[0]), ElementsAre("03/2020", "", "6,00", "", "", "", "Sindicato A"));

  // Blanks only: the query admits every type, but no type is listed for the
  // columns, so no line prints; the header still does.
  params["pTipoGRCSCHeck"] = "  ";
  RunResult run = Run(params);
  EXPECT_THAT(run.NumbersBetween(band::kEmployeeHeader, band::kCardClosing),
              ElementsAre(band::kUnionContributionHeader));

  // The amount gathered before a last row of an unlisted type is kept.
  params["pTipoGRCSCHeck"] = "1";
  lines = Run(params).Of(band::kUnionContributionRow);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["C2"], "5,00");

  params["pTipoGRCSCHeck"] = "1;x";
  run = Run(params);
  EXPECT_TRUE(run.failed);
  EXPECT_THAT(run.error, ::testing::HasSubstr("1;x"));
  EXPECT_EQ(run.liveDatasetsAfter, 0);
}

}  // namespace
CTPS_ON_EVERY_DATABASE(UnionContributionsTest);

}  // namespace ctps::test
