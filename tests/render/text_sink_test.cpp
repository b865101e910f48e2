// The plain-text output: cells on a grid of character columns, each cell in
// its own columns with a blank before the next, values that go on in
// further lines of their columns, rules for lines below bands and for page
// ends.
#include "host/render/text_sink.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/sink_test_support.h"

namespace nrw::render {
namespace {

// A cell `width` columns wide from column `x` (0: to the margin), in type
// small enough that the engine's lines hold more characters than the cell
// has columns: the text output then breaks them itself.
report::CellDef Cell(double x, double width, report::Align align = report::Align::Left, double y = 0) {
  report::CellDef cell;
  cell.fontSizePt = 1;
  cell.source = report::CellSource::Parameter;
  cell.xMm = x * TextSink::kMmPerColumn;
  cell.yMm = y;
  cell.widthMm = width * TextSink::kMmPerColumn;
  cell.align = align;
  return cell;
}

// A page 20 columns wide.
report::PageDef NarrowPage() {
  report::PageDef page;
  page.marginLeftMm = 10;
  page.marginRightMm = 10;
  // The first 20 mm are the two margins of 10 mm, which leaves 20 columns between them.
  page.widthMm = 20 + 20 * TextSink::kMmPerColumn;
  return page;
}

// The band as the text output prints it, laid out by the engine.
std::string Print(const report::BandDef& band, std::vector<std::string> texts) {
  std::ostringstream out;
  TextSink sink(out);
  // The sink and the feeder must get the same page, as one writes the grid and the other lays out
  // the cells. No page or document is ended here, so the result holds the band's own lines without
  // a page rule.
  sink.BeginDocument(NarrowPage());
  test::Feeder feed(sink, NarrowPage());
  feed.Print(band, 10, std::move(texts));
  return out.str();
}

TEST(TextSink, PlacesCellsOnColumnsByTheirMillimetres) {
  report::BandDef band;
  // Cells start at columns 0, 5, 10 and 15. The first three have 4 usable columns each, so "cd"
  // aligned right takes columns 7 and 8, and "ef" centred takes 11 and 12. The last has no blank
  // to keep, so "gh" ends in column 19.
  band.cells = {Cell(0, 5), Cell(5, 5, report::Align::Right), Cell(10, 5, report::Align::Center),
                Cell(15, 0, report::Align::Right)};
  struct Case {
    std::vector<std::string> texts;
    std::string line;
    const char* why;
  };
  // Expected lines end at their last character, without blanks up to the margin. The literal
  // "a\xE9" "b" is in two parts because a hex escape would otherwise take the b as one more digit.
  const Case cases[] = {
      {{"ab", "cd", "ef", "gh"}, "ab     cd  ef     gh\n",
       "each cell in its 5 columns less the blank before the next (centred: one blank before); the last runs to "
       "the margin"},
      {{"abcdefgh", "", "", ""}, "abcd\nefgh\n", "a text wider than its cell goes on in the next line, nothing cut"},
      {{"CNPJ 23.456.781/0001-29", "Rua", "", ""}, "CNPJ  Rua\n23.4\n56.7\n81/0\n001-\n29\n",
       "neighbours never run together, and a value goes on in its own columns"},
      {{"Férias", "ção", "", ""}, "Féri  ção\nas\n", "widths count characters, not bytes"},
      {{"a\nb", "", "", ""}, "a b\n", "a line break inside a cell that does not wrap is a blank"},
      {{"a\xE9" "b", "", "", ""}, "a\uFFFDb\n", "a Latin-1 byte is U+FFFD, one column"},
      {{"ab\xE9\xE9\xE9\xE9", "", "", ""}, "ab\uFFFD\uFFFD\n\uFFFD\uFFFD\n", "each malformed byte takes a column"},
      {{"", "x\xC3", "", ""}, "       x\uFFFD\n", "a sequence cut short by the end of the text, right-aligned"},
      {{"\xC0\xAF\xED\xA0\x80", "", "", ""}, "\uFFFD\uFFFD\uFFFD\uFFFD\n\uFFFD\n",
       "an overlong form and a surrogate: every byte is malformed"},
      {{"\xF0\x9F\x98\x80!", "", "", ""}, "\xF0\x9F\x98\x80!\n", "a well-formed four-byte sequence is one column"},
      {{"", "", "", ""}, "\n", "an empty row still takes its line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Print(band, c.texts), c.line);
  }
}

// A band of one cell whose lines the engine placed as `lines`, the cell's
// text being them joined by blanks, as a sink receives it.
std::string PrintPlaced(const report::BandDef& band, const std::vector<std::string>& lines) {
  std::ostringstream out;
  TextSink sink(out);
  sink.BeginDocument(NarrowPage());
  report::PrintedBand printed;
  printed.band = &band;
  printed.cells.resize(1);
  std::string& text = printed.cells[0].text;
  std::vector<size_t> starts;
  for (const std::string& line : lines) {
    if (!text.empty()) text += ' ';
    starts.push_back(text.size());
    text += line;
  }
  for (size_t i = 0; i < lines.size(); ++i)
    printed.cells[0].lines.push_back({std::string_view(text).substr(starts[i], lines[i].size())});
  sink.Band(printed);
  return out.str();
}

// The text output shows the lines the PDF prints; a line wider than its
// columns goes on at its blanks, so no run of non-blank characters is split
// unless it is wider than the whole column.
TEST(TextSink, KeepsTheEnginesLinesAndTheirRunsOfNonBlankCharacters) {
  report::BandDef band;
  band.cells = {Cell(0, 0)};
  struct Case {
    std::vector<std::string> lines;  // as the engine placed them
    std::string printed;
    const char* why;
  };
  const Case cases[] = {
      {{"São José dos Campos"}, "São José dos Campos\n", "a line the PDF prints whole is one line"},
      {{"São José", "dos Campos"}, "São José\ndos Campos\n", "and the engine's breaks are kept"},
      {{"CNPJ 23.456.781/0001-29 mais"}, "CNPJ\n23.456.781/0001-29\nmais\n",
       "a line wider than the column goes on at its blanks, the CNPJ whole"},
      {{"ab-cd-ef-gh-ij-kl-mn ab-cd"}, "ab-cd-ef-gh-ij-kl-mn\nab-cd\n", "only blanks break, not hyphens"},
      {{"___________________e\xCC\x81__"}, "___________________\ne\xCC\x81__\n",
       "a run wider than the whole column is broken between its characters, a letter and its mark together"},
      {{"um  dois", ""}, "um  dois\n\n", "blanks inside a line are kept, and an empty line its place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(PrintPlaced(band, c.lines), c.printed);
  }
}

// One blank line between sections: before each band of the body that does
// not continue a header, except the first of its page and the rest of a
// band that went on from the page before.
TEST(TextSink, PutsABlankLineBetweenSections) {
  report::BandDef header = test::MakeBand(0, 5, {Cell(0, 0)});
  report::BandDef first = test::MakeBand(9, 5, {Cell(0, 0)});
  report::BandDef row = test::MakeBand(10, 5, {Cell(0, 0)});
  row.continues = 9;
  report::BandDef next = test::MakeBand(11, 5, {Cell(0, 0)});
  std::ostringstream out;
  TextSink sink(out);
  sink.BeginDocument(NarrowPage());
  test::Feeder feed(sink, NarrowPage());
  const auto print = [&](const report::BandDef& band, const std::string& text, bool pageBand = false,
                         int piece = 0) {
    report::PrintedBand printed;
    printed.band = &band;
    printed.pageHeaderOrFooter = pageBand;
    printed.piece = piece;
    printed.cells.resize(1);
    printed.cells[0].text = text;
    printed.cells[0].lines.push_back({printed.cells[0].text});
    sink.Band(printed);
  };
  for (int page = 1; page <= 2; ++page) {
    feed.Page(page, page);
    print(header, "topo", true);
    print(page == 1 ? first : next, page == 1 ? "primeira" : "resto", false, page - 1);
    print(row, "linha");
    print(row, "linha");
    print(next, "segunda");
    print(header, "rodapé", true);
    feed.EndPage();
  }
  const std::string page1 = "topo\nprimeira\nlinha\nlinha\n\nsegunda\nrodapé\n====================\n\n";
  const std::string page2 = "topo\nresto\nlinha\nlinha\n\nsegunda\nrodapé\n====================\n\n";
  EXPECT_EQ(out.str(), page1 + page2);
}

TEST(TextSink, WritesOneLinePerRowOfCellsAndARuleBelowWhenAsked) {
  report::BandDef band;
  // The lower cell is listed first, so the rows must come out by their height in the band and not
  // by the order of the definition.
  band.cells = {Cell(0, 10, report::Align::Left, 5), Cell(0, 10, report::Align::Left, 0)};
  band.lineBelow = true;
  EXPECT_EQ(Print(band, {"segunda", "primeira"}), "primeira\nsegunda\n--------------------\n");
  report::BandDef empty;
  empty.lineBelow = true;
  EXPECT_EQ(Print(empty, {}), "--------------------\n") << "a band without cells prints only its rule";
}

TEST(TextSink, AWrappingCellKeepsItsLineBreaks) {
  report::BandDef band;
  band.cells = {Cell(0, 10), Cell(10, 10)};
  band.cells[0].wrap = true;
  // Only the first cell wraps. Its "\r\n" counts as one break, and "fim" stays on the first line
  // at column 10.
  EXPECT_EQ(Print(band, {"um\ndois\r\ntrês", "fim"}), "um        fim\ndois\ntrês\n");
}

TEST(TextSink, EndsPagesWithARuleAndSaysWhenARunDidNotComplete) {
  struct Case {
    report::RunEnd end;
    std::string tail;
  };
  const Case cases[] = {
      {report::RunEnd::Completed, ""},
      {report::RunEnd::Cancelled, "*** Relatório cancelado pelo usuário.\n"},
      {report::RunEnd::Error, "*** Erro: falhou\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    TextSink sink(out);
    sink.BeginDocument(NarrowPage());
    // Progress must leave no trace in the output, which starts with the page's rule.
    sink.Progress(1, 1);
    sink.EndPage(1, 1);
    // The message is passed for every kind of end, but only an error may show it.
    sink.EndDocument(c.end, "falhou");
    EXPECT_EQ(out.str(), "====================\n\n" + c.tail);
  }
}

// Hebrew and Arabic are written in the order they are shown, as a terminal
// or printer puts bytes left to right; a line is broken on the text as
// stored first, then laid out.
TEST(TextSink, RightToLeftLinesAreWrittenInTheOrderTheyAreShown) {
  struct Case {
    report::CellDef cell;
    std::string text;
    std::string printed;
    const char* why;
  };
  const std::vector<Case> cases = {
      {Cell(0, 0), "שלום עולם", "םלוע םולש\n", "a Hebrew line reads from the right"},
      {Cell(0, 0), "Nome: שלום 12", "Nome: 12 םולש\n", "Hebrew inside a Portuguese line, digits left to right"},
      {Cell(0, 0), "שלום ABC 12", "ABC 12 םולש\n", "Latin and digits inside a Hebrew line"},
      {Cell(0, 0), "عدد (مدرسة)", "(ةسردم) ددع\n", "Arabic, its brackets mirrored"},
      {Cell(0, 10), "שלום עולם טוב", "םלוע םולש\nבוט\n",
       "broken on the text as stored, the first words on the first line, then each line reversed"},
      {Cell(0, 10, report::Align::Right), "טוב", "      בוט\n", "alignment stays the cell's"},
  };
  for (const Case& c : cases) {
    report::BandDef band;
    band.cells = {c.cell};
    EXPECT_EQ(Print(band, {c.text}), c.printed) << c.why;
  }
}

}  // namespace
}  // namespace nrw::render
