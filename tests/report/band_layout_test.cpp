// The band layout alone, with a fixed pitch (fixed_pitch.h): where a cell's
// lines go for each alignment, how a wrapping cell breaks and grows its
// band, how frames and the cells below follow a grown box, and what each
// piece of a band split between pages shows.
#include "host/report/engine/band_layout.h"
#include "host/report/engine/printable_text.h"

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/fixed_pitch.h"

namespace nrw::report {
namespace {

CellDef Cell(double x, double y, double width, double height, double sizePt = 10, Align align = Align::Left) {
  CellDef cell;
  cell.source = CellSource::Parameter;
  cell.xMm = x;
  cell.yMm = y;
  cell.widthMm = width;
  cell.heightMm = height;
  cell.fontSizePt = sizePt;
  cell.align = align;
  return cell;
}

BandDef Band(double height, std::vector<CellDef> cells) {
  BandDef band;
  band.heightMm = height;
  band.cells = std::move(cells);
  return band;
}

// The lines of a cell as "text@x,top" (baseline left out: always top + 4).
std::vector<std::string> LinesOf(const LaidOutCell& cell) {
  std::vector<std::string> lines;
  for (const LaidOutLine& line : cell.lines) {
    std::ostringstream out;
    out << cell.text.substr(line.begin, line.length) << "@" << line.xMm << "," << line.topMm;
    EXPECT_DOUBLE_EQ(line.baselineMm, line.topMm + 4);
    lines.push_back(out.str());
  }
  return lines;
}

const ctps::test::FixedPitch kPitch;

// 10 pt: 1 mm a character, lines of 5 mm. A box 7 mm tall centres its one
// line 1 mm below its top, and keeps 0.8 mm of padding at each side of its
// 18.4 mm of text room.
TEST(BandLayout, PlacesOneLineByItsAlignmentCentredInItsBox) {
  struct Case {
    Align align;
    std::string line;
  };
  const Case cases[] = {{Align::Left, "abcd@10.8,2"}, {Align::Right, "abcd@25.2,2"}, {Align::Center, "abcd@18,2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    BandLayout layout;
    layout.LayOut(Band(8, {Cell(10, 1, 20, 7, 10, c.align)}), {"abcd"}, PageDef{}, kPitch);
    EXPECT_EQ(LinesOf(layout.Cells()[0]), std::vector<std::string>{c.line});
    EXPECT_EQ(layout.HeightMm(), 8) << "one line in its box: the band keeps its height";
  }
}

TEST(BandLayout, BreaksAWideTextIntoLinesAndGrowsTheRowToHoldThem) {
  // 9 mm of text room: "aaa bbb" (7) and "ccc dd" (6). A 6 mm box keeps
  // 0.5 mm above and below its lines, so two lines need 11 mm.
  BandLayout layout;
  const BandDef band = Band(6, {Cell(0, 0, 10.6, 0), Cell(20, 0, 20, 0)});
  layout.LayOut(band, {"aaa bbb ccc dd", "x"}, PageDef{}, kPitch);
  EXPECT_EQ(LinesOf(layout.Cells()[0]), (std::vector<std::string>{"aaa bbb@0.8,0.5", "ccc dd@0.8,5.5"}));
  EXPECT_DOUBLE_EQ(layout.HeightMm(), 11);
  EXPECT_DOUBLE_EQ(layout.Cells()[1].heightMm, 11) << "the neighbour's box grows with its row";
  EXPECT_EQ(LinesOf(layout.Cells()[1]), std::vector<std::string>{"x@20.8,0.5"}) << "its line stays at the top";
  EXPECT_EQ(layout.Lines().size(), 3u);

  layout.LayOut(band, {"aaa", ""}, PageDef{}, kPitch);
  EXPECT_DOUBLE_EQ(layout.HeightMm(), 6) << "laid out again with a short text: the band is as defined";
}

TEST(BandLayout, AFrameAroundAGrownValueGrowsAndWhatLiesBelowMovesDown) {
  // A framed field as band 8 has them: a frame, a small caption at its top
  // and the value below it; another row of fields under it.
  std::vector<CellDef> cells = {Cell(0, 2, 40, 8), Cell(0, 2, 40, 2, 4), Cell(0, 4, 10.6, 5), Cell(0, 12, 40, 5)};
  cells[0].box = true;
  cells[2].wrap = true;
  BandLayout layout;
  layout.LayOut(Band(20, cells), {"", "Nome", "aaa bbb ccc", "z"}, PageDef{}, kPitch);
  const auto& out = layout.Cells();
  // The value's two lines need 10 mm of its 5: 5 more at its foot (9 mm).
  EXPECT_DOUBLE_EQ(out[2].heightMm, 10);
  EXPECT_EQ(LinesOf(out[2]), (std::vector<std::string>{"aaa bbb@0.8,4", "ccc@0.8,9"}));
  EXPECT_DOUBLE_EQ(out[0].topMm, 2) << "the frame keeps its top";
  EXPECT_DOUBLE_EQ(out[0].heightMm, 13) << "and reaches 5 mm lower, around the value";
  EXPECT_DOUBLE_EQ(out[1].topMm, 2);
  EXPECT_DOUBLE_EQ(out[1].heightMm, 2) << "the caption above the value is untouched";
  EXPECT_DOUBLE_EQ(out[3].topMm, 17) << "the row below moves down by as much";
  EXPECT_DOUBLE_EQ(out[3].heightMm, 5);
  EXPECT_DOUBLE_EQ(layout.HeightMm(), 25);
}

TEST(BandLayout, KeepsLineFeedsOnlyInACellThatWraps) {
  struct Case {
    bool wrap;
    std::vector<std::string> lines;
  };
  const Case cases[] = {{true, {"a@0.8,0.5", "b@0.8,5.5"}}, {false, {"a  b@0.8,0.5"}}};  // each control character a blank
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wrap);
    CellDef cell = Cell(0, 0, 40, 6);
    cell.wrap = c.wrap;
    BandLayout layout;
    layout.LayOut(Band(6, {cell}), {"a\r\nb"}, PageDef{}, kPitch);
    EXPECT_EQ(LinesOf(layout.Cells()[0]), c.lines);
  }
}

// The printable copy of a cell's text, read eight bytes at a time where it
// can: each control character a blank wherever it falls in the word, line
// feeds kept only for a cell that wraps, UTF-8 kept, a broken byte U+FFFD.
TEST(PrintableText, ReplacesWhatCannotPrintWhereverItFalls) {
  struct Case {
    std::string text;
    bool keepLineFeeds;
    std::string printed;
  };
  const std::string letters = "abcdefghijklmnop";
  std::vector<Case> cases = {
      {"", false, ""},
      {letters, false, letters},
      {" ~ ~ ~ ~ ~ ~ ~ ~", false, " ~ ~ ~ ~ ~ ~ ~ ~"},
      {"S\xC3\xA3o Jos\xC3\xA9 dos Campos", false, "S\xC3\xA3o Jos\xC3\xA9 dos Campos"},
      {"abcdefghij\xFFklm", false, "abcdefghij\xEF\xBF\xBDklm"},
      {"linha um\r\nlinha dois", true, "linha um\nlinha dois"},
      {"linha um\r\nlinha dois", false, "linha um  linha dois"},
  };
  for (const char odd : {'\x01', '\x1F', '\t', '\x7F'})
    for (size_t at = 0; at < letters.size(); ++at) {
      std::string text = letters;
      std::string printed = letters;
      text[at] = odd;
      printed[at] = ' ';
      cases.push_back({text, false, printed});
    }
  for (const Case& c : cases) {
    std::string line = "what was there";
    PrintableText(c.text, c.keepLineFeeds, line);
    EXPECT_EQ(line, c.printed) << c.text;
  }
}

// Everything a layout gives, as text, to compare two layouts.
std::string Dump(const BandLayout& layout) {
  std::ostringstream out;
  out << "height " << layout.HeightMm() << "\n";
  for (const LaidOutCell& cell : layout.Cells()) {
    out << cell.xMm << " " << cell.topMm << " " << cell.widthMm << " " << cell.heightMm << " [" << cell.text << "]"
        << (cell.repeat ? " repeat" : "") << "\n";
    for (const LaidOutLine& line : cell.lines)
      out << "  " << line.begin << "+" << line.length << " " << line.xMm << " " << line.widthMm << " " << line.topMm
          << " " << line.baselineMm << "\n";
  }
  for (const LineExtent& extent : layout.Lines()) out << "line " << extent.topMm << "-" << extent.bottomMm << "\n";
  std::vector<PrintedCell> printed;
  layout.Place(0, layout.HeightMm(), true, 30, 10, printed);
  for (const PrintedCell& cell : printed) {
    out << "printed " << cell.xMm << " " << cell.topMm << " " << cell.heightMm << " [" << cell.text << "]";
    for (const PlacedLine& line : cell.lines) out << " {" << line.text << " " << line.xMm << " " << line.topMm << "}";
    out << "\n";
  }
  return out.str();
}

// A layout keeps what each band's cells were laid out from, and lays out
// again only what changed: band after band, whatever came before, it must
// give what a layout that never saw the band gives.
TEST(BandLayout, AWarmLayoutGivesWhatAFreshOneGives) {
  std::vector<CellDef> cells = {Cell(0, 2, 40, 8), Cell(0, 2, 40, 2, 4), Cell(0, 4, 10.6, 5), Cell(0, 12, 40, 5),
                                Cell(40, 2, 20, 5, 10, Align::Right), Cell(60, 2, 30, 5, 10, Align::Center)};
  cells[0].box = true;
  cells[2].wrap = true;
  cells[3].repeat = true;
  const BandDef band = Band(20, cells);
  const BandDef other = Band(9, {Cell(0, 1, 30, 5), Cell(30, 1, 30, 5, 10, Align::Right)});
  const std::vector<std::vector<std::string>> rounds = {
      {"", "Nome", "aaa bbb ccc", "z", "12", "x"},
      {"", "Nome", "aaa bbb ddd", "z", "12", "x"},      // the same count of lines, other words
      {"", "Nome", "aaa", "z", "123", "xy"},            // one line fewer: the band shrinks
      {"", "Nome", "aaa bbb ccc ddd eee", "z", "1", ""},  // more lines, an empty cell
      {"", "Nome", "aaa", "zz", "12", "x"},
      {"", "Nome"},                                      // cells without a text
      {"", "Nome", "aaa bbb ccc", "z", "12", "x"},
      {"", "Nome", "aaa\nbbb", "z\tz", "12", "x"},
  };
  BandLayout warm;
  // And random texts, each cell's from a few that fit its box, wrap to
  // more lines or are empty, so that lines come and go in every order.
  const std::vector<std::string> pool = {"", "a", "aaa bbb", "aaa bbb ccc ddd", "z\nz", "1234567890 12"};
  std::mt19937 random(27);
  std::vector<std::vector<std::string>> shuffled = rounds;
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> texts(cells.size());
    for (std::string& text : texts) text = pool[random() % pool.size()];
    shuffled.push_back(texts);
  }
  for (size_t round = 0; round < shuffled.size(); ++round) {
    SCOPED_TRACE(round);
    warm.LayOut(band, shuffled[round], PageDef{}, kPitch);
    BandLayout fresh;
    fresh.LayOut(band, shuffled[round], PageDef{}, kPitch);
    ASSERT_EQ(Dump(warm), Dump(fresh));
  }
  for (size_t round = 0; round < 2 * rounds.size(); ++round) {
    const std::vector<std::string>& texts = rounds[round % rounds.size()];
    SCOPED_TRACE(round);
    warm.LayOut(band, texts, PageDef{}, kPitch);
    BandLayout fresh;
    fresh.LayOut(band, texts, PageDef{}, kPitch);
    EXPECT_EQ(Dump(warm), Dump(fresh));
    if (round % 3 == 0) {
      warm.LayOut(other, {texts[1], round % 2 == 0 ? "a" : "b c"}, PageDef{}, kPitch);
      BandLayout freshOther;
      freshOther.LayOut(other, {texts[1], round % 2 == 0 ? "a" : "b c"}, PageDef{}, kPitch);
      EXPECT_EQ(Dump(warm), Dump(freshOther));
    }
  }
  // A band whose definition changed where it stands (a test's, a report
  // read again) is laid out from its new cells, the texts alike.
  BandDef changing = Band(20, cells);
  const std::vector<std::string>& texts = rounds[0];
  warm.LayOut(changing, texts, PageDef{}, kPitch);
  const auto change = [&](const char* what, const std::function<void(BandDef&)>& edit) {
    SCOPED_TRACE(what);
    edit(changing);
    warm.LayOut(changing, texts, PageDef{}, kPitch);
    BandLayout fresh;
    fresh.LayOut(changing, texts, PageDef{}, kPitch);
    EXPECT_EQ(Dump(warm), Dump(fresh));
  };
  change("narrower", [](BandDef& b) { b.cells[2].widthMm = 6; });
  change("aligned", [](BandDef& b) { b.cells[4].align = Align::Left; });
  change("bold", [](BandDef& b) { b.cells[5].bold = true; });
  change("larger", [](BandDef& b) { b.cells[3].fontSizePt = 14; });
  change("not wrapping", [](BandDef& b) { b.cells[2].wrap = false; });
  change("not repeated", [](BandDef& b) { b.cells[3].repeat = false; });
  change("lower", [](BandDef& b) { b.cells[1].yMm = 6; });
  change("taller band", [](BandDef& b) { b.heightMm = 30; });
  change("a cell less", [](BandDef& b) { b.cells.pop_back(); });
  // And so is a band on a page of other margins.
  PageDef narrow;
  narrow.marginRightMm = narrow.widthMm - 70;  // the cells past 70 mm run into the margin
  warm.LayOut(changing, texts, narrow, kPitch);
  BandLayout fresh;
  fresh.LayOut(changing, texts, narrow, kPitch);
  EXPECT_EQ(Dump(warm), Dump(fresh));
}

TEST(BandLayout, EachPieceOfASplitBandHasTheLinesThatLandedOnIt) {
  BandLayout layout;
  CellDef framed = Cell(0, 0, 10.6, 0);
  framed.box = true;
  layout.LayOut(Band(6, {framed}), {"aaa bbb ccc dd"}, PageDef{}, kPitch);
  std::vector<PrintedCell> cells;

  layout.Place(0, 5.5, false, 100, 12, cells);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_DOUBLE_EQ(cells[0].xMm, 12) << "from the page's left edge";
  EXPECT_DOUBLE_EQ(cells[0].topMm, 100);
  EXPECT_DOUBLE_EQ(cells[0].heightMm, 5.5) << "the frame cut to the piece";
  ASSERT_EQ(cells[0].lines.size(), 1u);
  EXPECT_EQ(cells[0].lines[0].text, "aaa bbb");
  EXPECT_DOUBLE_EQ(cells[0].lines[0].topMm, 100.5);
  EXPECT_DOUBLE_EQ(cells[0].lines[0].baselineMm, 104.5);
  EXPECT_DOUBLE_EQ(cells[0].lines[0].xMm, 12.8);

  layout.Place(5.5, 11, true, 20, 12, cells);
  EXPECT_DOUBLE_EQ(cells[0].topMm, 20);
  EXPECT_DOUBLE_EQ(cells[0].heightMm, 5.5);
  ASSERT_EQ(cells[0].lines.size(), 1u);
  EXPECT_EQ(cells[0].lines[0].text, "ccc dd");
  EXPECT_DOUBLE_EQ(cells[0].lines[0].topMm, 20);
}

}  // namespace
}  // namespace nrw::report
