// The bands the plug-in prints by name (plugin/bands.h) against the shipped
// definition: each is there, of the kind its name says, and no band of the
// definition goes without a name.
#include "plugin/bands.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "host/report/report_definition.h"

namespace ctps::test {
namespace {

using nrw::report::BandDef;

struct Section {
  int header;
  int row;
};

const Section kSections[] = {
    {band::kSalaryHeader, band::kSalaryRow},
    {band::kLeaveHeader, band::kLeaveRow},
    {band::kVacationHeader, band::kVacationRow},
    {band::kUnionContributionHeader, band::kUnionContributionRow},
    {band::kPositionHeader, band::kPositionRow},
    {band::kWorkScheduleHeader, band::kWorkScheduleRow},
    {band::kWorkplaceHeader, band::kWorkplaceRow},
    {band::kStabilityHeader, band::kStabilityRow},
    {band::kAnnotationHeader, band::kAnnotationRow},
    {band::kTerminationHeader, band::kTerminationRow},
    {band::kTeacherSalaryHeader, band::kTeacherSalaryRow},
    {band::kTeacherLessonsHeader, band::kTeacherLessonsRow},
};

// The card's own bands, outside any section.
const int kCardBands[] = {band::kEmployeeHeader, band::kCardClosing, band::kEmptySection};

TEST(Bands, EachNamedBandIsInTheShippedDefinitionOfTheKindItsNameSays) {
  const nrw::report::Layout layout =
      nrw::report::LoadReportDefinition(std::string(CTPS_SOURCE_DIR) + "/reports/atualizacao_ctps.json").layout;
  std::set<int> named;
  for (const Section& section : kSections) {
    SCOPED_TRACE(section.header);
    named.insert({section.header, section.row});
    const BandDef* header = layout.Find(section.header);
    const BandDef* row = layout.Find(section.row);
    ASSERT_NE(header, nullptr);
    ASSERT_NE(row, nullptr);
    // CanPrintSection measures a header's rows as the band after it.
    EXPECT_EQ(section.row, section.header + 1);
    // The definition names them "salários: cabeçalho", "salários: linha".
    const std::string topic = header->name.substr(0, header->name.find(':'));
    EXPECT_TRUE(header->name.starts_with(topic + ": cabeçalho")) << header->name;
    EXPECT_TRUE(row->name.starts_with(topic + ": linha")) << row->name;
    EXPECT_EQ(header->continues, 0) << "a header band prints no other band's rows";
    EXPECT_TRUE(row->continues == 0 || row->continues == section.header) << "a row band continues its own header";
  }
  for (const int number : kCardBands) {
    SCOPED_TRACE(number);
    named.insert(number);
    const BandDef* card = layout.Find(number);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->continues, 0);
    for (const auto& [other, band] : layout.bands) EXPECT_NE(band.continues, number) << "band " << other;
  }
  for (const auto& [number, band] : layout.bands)
    EXPECT_TRUE(named.contains(number)) << "band " << number << " (" << band.name << ") has no name in plugin/bands.h";
}

}  // namespace
}  // namespace ctps::test
