// The work-card layout as shipped: which output parameters each band shows,
// and cells that stay inside the page and off each other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/report/report_definition.h"
#include "plugin/bands.h"
#include "support/shipped_definition.h"

namespace nrw::report {
namespace {

namespace band = ctps::band;

const ReportDefinition& Shipped() { return ctps::test::ShippedReportDefinition(); }

bool IsOutputColumn(const CellDef& cell) {
  return cell.source == CellSource::Parameter && cell.value.size() == 2 && cell.value[0] == 'C' &&
         cell.value[1] >= '1' && cell.value[1] <= '9';
}

// The C parameters a band shows, left to right as they are defined, each
// followed by ">" when right-aligned and by "*" when it repeats on the
// pages its row goes on to.
std::string OutputColumns(const BandDef& band) {
  std::string shown;
  for (const CellDef& cell : band.cells) {
    if (!IsOutputColumn(cell)) continue;
    if (!shown.empty()) shown += ' ';
    shown += cell.value + (cell.align == Align::Right ? ">" : "") + (cell.repeat ? "*" : "");
  }
  return shown;
}

// The plug-in never clears C1..C9, so a band showing a parameter its own
// section did not write prints whatever an earlier section left there. Each
// detail band shows exactly what its section writes, with amounts and
// counts right-aligned, and the date that opens a dated row printed again
// where a long row goes on to a new page; header bands show none, except the
// work schedules, whose captions the plug-in writes into C1..C5.
TEST(ShippedLayout, EachBandShowsOnlyTheParametersItsSectionWrites) {
  struct Case {
    int band;
    const char* shown;
  };
  const Case cases[] = {
      {band::kEmployeeHeader, ""},
      {band::kSalaryHeader, ""},
      {band::kSalaryRow, "C1* C2> C3> C4 C5 C6 C7 C8 C9"},
      {band::kLeaveHeader, ""},
      {band::kLeaveRow, "C1* C2 C3 C4"},
      {band::kVacationHeader, ""},
      {band::kVacationRow, "C1* C2 C3 C4 C5> C6> C7"},
      {band::kUnionContributionHeader, ""},
      {band::kUnionContributionRow, "C1* C2> C3> C4> C5> C6> C7"},
      {band::kPositionHeader, ""},
      {band::kPositionRow, "C1* C2 C3 C4 C5 C6"},
      {band::kWorkScheduleHeader, "C1 C2 C3 C4> C5>"},
      {band::kWorkScheduleRow, "C1* C2 C3 C4> C5>"},
      {band::kWorkplaceHeader, ""},
      {band::kWorkplaceRow, "C1* C2 C3 C4 C5 C6"},
      {band::kStabilityHeader, ""},
      {band::kStabilityRow, "C1* C2 C3 C4"},
      {band::kAnnotationHeader, ""},
      {band::kAnnotationRow, "C1* C2 C3"},
      {band::kCardClosing, ""},
      {band::kEmptySection, "C1"},
      {band::kTerminationHeader, ""},
      {band::kTerminationRow, "C1 C2 C3 C4> C5> C6"},
      {band::kTeacherSalaryHeader, ""},
      {band::kTeacherSalaryRow, "C1* C2 C3> C5 C6 C9"},
      {band::kTeacherLessonsHeader, ""},
      {band::kTeacherLessonsRow, "C1* C2 C3"},
  };
  const Layout& layout = Shipped().layout;
  for (const Case& c : cases) {
    SCOPED_TRACE("band " + std::to_string(c.band));
    const BandDef* band = layout.Find(c.band);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(OutputColumns(*band), c.shown);
  }
  EXPECT_EQ(OutputColumns(layout.pageHeader), "");
  EXPECT_EQ(OutputColumns(layout.pageFooter), "");
}

// A cell that only draws a frame (no text) may hold the cells written on it.
bool IsFrame(const CellDef& cell) { return cell.box && cell.source == CellSource::Text && cell.value.empty(); }

TEST(ShippedLayout, CellsStayInsideThePageAndOffEachOther) {
  const Layout& layout = Shipped().layout;
  const PageDef& page = layout.page;
  EXPECT_EQ(page.widthMm, 210);
  EXPECT_EQ(page.heightMm, 297);
  EXPECT_EQ(page.fontFamily, "DejaVu Sans");
  const double width = page.widthMm - page.marginLeftMm - page.marginRightMm;

  std::vector<const BandDef*> bands = {&layout.pageHeader, &layout.pageFooter};
  for (const auto& [number, band] : layout.bands) bands.push_back(&band);
  for (const BandDef* band : bands) {
    SCOPED_TRACE(band->name);
    for (size_t i = 0; i < band->cells.size(); ++i) {
      const CellDef& a = band->cells[i];
      SCOPED_TRACE("cell " + std::to_string(i) + " " + a.value);
      const double height = a.heightMm > 0 ? a.heightMm : band->heightMm - a.yMm;
      // A width of 0 would run to the margin and hide how much room the text has.
      EXPECT_GT(a.widthMm, 0);
      EXPECT_GE(a.xMm, 0);
      EXPECT_LE(a.xMm + a.widthMm, width + 1e-9) << "past the right margin";
      EXPECT_LE(a.yMm + height, band->heightMm + 1e-9) << "past the band's foot";
      EXPECT_GE(a.fontSizePt, 6);
      EXPECT_LE(a.fontSizePt, 11);
      // DejaVu Sans needs about 1.17 em per line; a shorter cell cuts its text.
      if (!IsFrame(a)) {
        EXPECT_GE(height, a.fontSizePt * 1.17 * 25.4 / 72) << "too short for its font";
      }
      for (size_t k = i + 1; k < band->cells.size(); ++k) {
        const CellDef& b = band->cells[k];
        if (IsFrame(a) || IsFrame(b)) continue;
        const double bHeight = b.heightMm > 0 ? b.heightMm : band->heightMm - b.yMm;
        const bool rows = a.yMm < b.yMm + bHeight - 1e-9 && b.yMm < a.yMm + height - 1e-9;
        const bool columns = a.xMm < b.xMm + b.widthMm - 1e-9 && b.xMm < a.xMm + a.widthMm - 1e-9;
        EXPECT_FALSE(rows && columns) << "overlaps cell " << k << " " << b.value;
      }
    }
  }
}

}  // namespace
}  // namespace nrw::report
