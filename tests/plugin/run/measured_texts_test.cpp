// Every text the demo report prints, measured by the faces' advance tables
// where they hold it: the figure must be harfbuzz's own, to the last unit,
// or the engine's line breaks and band heights would move.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "host/data/sql_repository.h"
#include "host/report/band_sink.h"
#include "host/typeset/advance_table.h"
#include "host/typeset/font_family.h"
#include "host/typeset/shaping.h"
#include "support/demo_print.h"
#include "support/shipped_queries.h"
#include "support/test_database.h"

namespace ctps::test {
namespace {

// The distinct texts printed, each with whether its cell is bold: whole
// cell texts and the lines they were broken into.
class TextCollector : public nrw::report::BandSink {
 public:
  void Band(const nrw::report::PrintedBand& band) override {
    for (size_t i = 0; i < band.cells.size() && i < band.band->cells.size(); ++i) {
      const bool bold = band.band->cells[i].bold;
      texts.emplace(band.cells[i].text, bold);
      for (const nrw::report::PlacedLine& line : band.cells[i].lines) texts.emplace(std::string(line.text), bold);
    }
  }
  void EndPage(int, int) override {}
  void Progress(int, int) override {}
  void EndDocument(nrw::report::RunEnd, const std::string&) override {}

  std::set<std::pair<std::string, bool>> texts;
};

TEST(MeasuredTexts, TheAdvanceTablesGiveHarfbuzzsFigureForEveryTextOfTheDemo) {
  nrw::data::SetRepository(nrw::data::SqlRepository({ShippedQueryFolder()}));
  TestDatabase db;
  CTPS_OPEN_TEST_DATABASE(db, Database::Sqlite);
  TextCollector collector;
  PrintDemo(db.Db(), collector);

  const auto family = nrw::typeset::FontFamily::Find("DejaVu Sans");
  size_t held = 0;
  for (const auto& [text, bold] : collector.texts) {
    const nrw::typeset::Face& face = family->ForStyle(bold);
    const auto advance = face.Advances().Advance(text);
    if (!advance) continue;
    ++held;
    EXPECT_EQ(*advance, nrw::typeset::ShapeCache::Shared().Shape(face, text)->advance)
        << "\"" << text << "\"" << (bold ? " (bold)" : "");
  }
  // A demo of names, dates and amounts: most of it is plain Latin text.
  ASSERT_GT(collector.texts.size(), 500u);
  EXPECT_GT(held, collector.texts.size() / 2) << held << " of " << collector.texts.size();
}

}  // namespace
}  // namespace ctps::test
