// The report engine as the plug-in drives it: bands placed on pages with the
// engine's page header and footer, page ends and page numbers, cells
// resolved at the moment a band prints, the fit question, progress, and a
// sink that throws.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/data/Nutildb.h"
#include "host/data/backends/sqlite/sqlite_backend.h"
#include "host/report/report.h"
#include "report/fixed_pitch.h"

namespace nrw::report {
namespace {

// Writes every call as one line, so a test reads the whole conversation.
class LogSink : public BandSink {
 public:
  void BeginDocument(const PageDef&) override { log.push_back("document"); }
  void BeginPage(int page, int physical) override { log.push_back(Format("begin", page, physical)); }
  void Band(const PrintedBand& band) override {
    std::ostringstream line;
    line << (band.pageHeaderOrFooter ? (band.number == -1 ? "header" : "footer") : "band " + std::to_string(band.number))
         << " p" << band.page << "/" << band.physicalPage << " @" << band.topMm << "+" << band.heightMm
         << (band.continuation ? " again" : "");
    log.push_back(line.str());
    if (band.number == failOnce) {
      failOnce = 0;
      throw Exception("disco cheio");
    }
    printed.push_back(band);
    std::string lines;
    for (const PrintedCell& cell : band.cells)
      for (const PlacedLine& line : cell.lines) lines += line.text;
    placed.push_back(std::move(lines));
  }
  void EndPage(int page, int physical) override { log.push_back(Format("end", page, physical)); }
  void Progress(int done, int total) override { log.push_back(Format("progress", done, total)); }
  bool ReadsPlacedCells() const override { return readsCells; }
  void EndDocument(RunEnd end, const std::string& message) override {
    log.push_back(std::string("finish ") + (end == RunEnd::Completed ? "completed" : end == RunEnd::Cancelled ? "cancelled" : "error") +
                  (message.empty() ? "" : " " + message));
  }
  static std::string Format(const char* what, int a, int b) {
    return std::string(what) + " " + std::to_string(a) + "/" + std::to_string(b);
  }
  // The lines logged since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> out(log.begin() + static_cast<long>(taken), log.end());
    taken = log.size();
    return out;
  }
  std::vector<std::string> log;
  std::vector<PrintedBand> printed;
  std::vector<std::string> placed;  // per band printed, its placed lines' texts
  size_t taken = 0;
  int failOnce = 0;  // a band whose first print throws, as a full disk would
  bool readsCells = true;
};

BandDef Band(int number, double height, std::vector<CellDef> cells = {}) {
  BandDef band;
  band.number = number;
  band.heightMm = height;
  band.cells = std::move(cells);
  return band;
}

CellDef Cell(CellSource source, std::string value, std::string prefix = "") {
  CellDef cell;
  cell.source = source;
  cell.value = std::move(value);
  cell.prefix = std::move(prefix);
  return cell;
}

// A page of 100 mm with 10 mm margins, a 10 mm header and a 5 mm footer:
// a body of 65 mm starting 20 mm from the top, the footer at 85 mm.
Layout SmallPage() {
  Layout layout;
  layout.page.heightMm = 100;
  layout.page.marginTopMm = 10;
  layout.page.marginBottomMm = 10;
  layout.hasPageHeader = true;
  layout.pageHeader = Band(-1, 10, {Cell(CellSource::PageNumber, "", "Página ")});
  layout.hasPageFooter = true;
  layout.pageFooter = Band(-2, 5);
  for (const BandDef& band : {Band(1, 20), Band(2, 30), Band(3, 200), Band(4, 10), Band(5, 15)})
    layout.bands.emplace(band.number, band);
  return layout;
}

using Lines = std::vector<std::string>;

TEST(TnrwReport, PrintsTheEnginesHeaderAndFooterAroundTheBandsOfEveryPage) {
  LogSink sink;
  TnrwReport report(SmallPage(), sink);
  report.RepPrintSection(1);
  report.RepPrintSection(2);
  EXPECT_EQ(sink.Take(), (Lines{"document", "begin 1/1", "header p1/1 @10+10", "band 1 p1/1 @20+20",
                                "band 2 p1/1 @40+30"}));
  // 50 mm used; 20 more would pass the 65 mm body.
  report.RepPrintSection(1);
  EXPECT_EQ(sink.Take(), (Lines{"footer p1/1 @85+5", "end 1/1", "begin 2/2", "header p2/2 @10+10",
                                "band 1 p2/2 @20+20"}));
  report.Finish(RunEnd::Completed, "");
  EXPECT_EQ(sink.Take(), (Lines{"footer p2/2 @85+5", "end 2/2", "finish completed"}));
  EXPECT_EQ(report.BandsPrinted(), 3);
}

// Band 3 (200 mm, no text) on a 65 mm body: it begins in the 45 mm left
// below band 1 and goes on over the pages it needs; band 4 follows its end.
TEST(TnrwReport, PrintsABandTallerThanThePageOverThePagesItNeeds) {
  LogSink sink;
  TnrwReport report(SmallPage(), sink);
  report.RepPrintSection(1);
  report.RepPrintSection(3);
  report.RepPrintSection(4);
  report.Finish(RunEnd::Completed, "");
  const Lines bands = [&] {
    Lines out;
    for (const auto& line : sink.log)
      if (line.rfind("band", 0) == 0 || line.rfind("end", 0) == 0) out.push_back(line);
    return out;
  }();
  EXPECT_EQ(bands, (Lines{"band 1 p1/1 @20+20", "band 3 p1/1 @40+45", "end 1/1", "band 3 p2/2 @20+65", "end 2/2",
                          "band 3 p3/3 @20+65", "end 3/3", "band 3 p4/4 @20+25", "band 4 p4/4 @45+10", "end 4/4"}));
  EXPECT_EQ(report.BandsPrinted(), 3) << "a band in pieces is one band";
}

// A sink that reads no placed cells hears of the same bands at the same
// places, with their texts, and gets no cells: the layout still decides
// the pages.
TEST(TnrwReport, ASinkThatReadsNoCellsHearsOfTheSameBandsWithoutThem) {
  Layout layout = SmallPage();
  layout.bands[6] = Band(6, 10, {Cell(CellSource::Text, "um texto que passa da linha e continua", "")});
  layout.bands[6].cells[0].widthMm = 30;
  layout.bands[6].cells[0].wrap = true;
  const auto run = [&layout](bool readsCells) {
    LogSink sink;
    sink.readsCells = readsCells;
    TnrwReport report(layout, sink);
    for (int band : {6, 1, 6, 2, 6, 3, 6}) report.RepPrintSection(band);
    report.Finish(RunEnd::Completed, "");
    return sink;
  };
  const LogSink reads = run(true);
  const LogSink skips = run(false);
  EXPECT_EQ(skips.log, reads.log);
  ASSERT_EQ(skips.printed.size(), reads.printed.size());
  for (size_t i = 0; i < reads.printed.size(); ++i) {
    EXPECT_EQ(skips.printed[i].cellTexts, reads.printed[i].cellTexts) << i;
    EXPECT_TRUE(skips.printed[i].cells.empty()) << i;
  }
  EXPECT_NE(reads.placed[0], "") << "the reading sink got the band's lines";
}

TEST(TnrwReport, PageEndsAndPageNumbersFollowTheCards) {
  LogSink sink;
  TnrwReport report(SmallPage(), sink);
  // Card 1: two pages; card 2 restarts at page 1 while the document goes on.
  report.SetPageNo(0);
  report.RepPrintSection(2);
  report.RepPrintSection(2);
  report.SetCSLIsPageEnd(true);
  report.SetCSLIsPageEnd(true);  // nothing open: no empty page
  report.SetPageNo(0);
  report.RepPrintSection(1);
  report.SetCSLIsPageEnd(false);  // does nothing
  report.RepPrintSection(4);
  report.SetCSLIsPageEnd(true);
  report.Finish(RunEnd::Cancelled, "");
  Lines pages;
  for (const auto& line : sink.log)
    if (line.rfind("band", 0) == 0 || line.rfind("header", 0) == 0 || line.rfind("end", 0) == 0 ||
        line.rfind("finish", 0) == 0)
      pages.push_back(line);
  EXPECT_EQ(pages, (Lines{"header p1/1 @10+10", "band 2 p1/1 @20+30", "band 2 p1/1 @50+30", "end 1/1",
                          "header p1/2 @10+10", "band 1 p1/2 @20+20", "band 4 p1/2 @40+10", "end 1/2",
                          "finish cancelled"}));
  ASSERT_EQ(sink.printed.size(), 8u);  // four bands, two headers, two footers
  EXPECT_EQ(sink.printed[4].cellTexts, (std::vector<std::string>{"Página 1"})) << "header of card 2";
}

TEST(TnrwReport, SetPageNoDuringAPageNumbersTheNextOne) {
  LogSink sink;
  TnrwReport report(SmallPage(), sink);
  report.RepPrintSection(1);
  report.SetPageNo(0);
  report.RepPrintSection(1);  // still page 1, already open
  report.RepPrintSection(2);  // passes the foot: the new page is 1 again
  report.Finish(RunEnd::Completed, "");
  std::vector<int> pages;
  for (const auto& band : sink.printed)
    if (!band.pageHeaderOrFooter) pages.push_back(band.page);
  EXPECT_EQ(pages, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(sink.printed.back().physicalPage, 2);
}

// A sink that, as the band log, leaves out page headers and footers.
class FramelessLogSink : public LogSink {
 public:
  bool PrintsPageFrames() const override { return false; }
};

// The header and footer show the card's page count: a card's pages reach
// the sink when the card ends (the plug-in reports progress, the next card
// begins, the run ends), the count written into each page's frames, with
// every call in its order.
TEST(TnrwReport, ACardsPageCountReachesItsPagesWhenTheCardEnds) {
  Layout layout = SmallPage();
  layout.pageHeader.cells[0].ofPages = " de ";
  layout.pageFooter.cells = {Cell(CellSource::PageNumber, "", "Folha ")};
  layout.pageFooter.cells[0].ofPages = "/";
  LogSink sink;
  TnrwReport report(layout, sink);
  report.SetPageNo(0);
  for (int i = 0; i < 3; ++i) report.RepPrintSection(2);  // 30 mm each: two on a page
  report.SetCSLIsPageEnd(true);
  EXPECT_EQ(sink.Take(), (Lines{"document"})) << "card 1 is held until it ends";
  report.CSLShowProgress(1, 2);
  EXPECT_EQ(sink.Take(), (Lines{"begin 1/1", "header p1/1 @10+10", "band 2 p1/1 @20+30", "band 2 p1/1 @50+30",
                                "footer p1/1 @85+5", "end 1/1", "begin 2/2", "header p2/2 @10+10",
                                "band 2 p2/2 @20+30", "footer p2/2 @85+5", "end 2/2", "progress 1/2"}));
  report.SetPageNo(0);
  report.RepPrintSection(1);
  report.Finish(RunEnd::Cancelled, "");  // a card cut short counts the pages it printed
  EXPECT_EQ(sink.Take(), (Lines{"begin 1/3", "header p1/3 @10+10", "band 1 p1/3 @20+20", "footer p1/3 @85+5",
                                "end 1/3", "finish cancelled"}));
  std::vector<std::string> frames;
  for (size_t i = 0; i < sink.printed.size(); ++i)
    if (sink.printed[i].pageHeaderOrFooter) {
      frames.push_back(sink.printed[i].cellTexts.at(0));
      EXPECT_EQ(sink.placed[i], frames.back()) << "the lines drawn say what the cell says";
    }
  EXPECT_EQ(frames, (Lines{"Página 1 de 2", "Folha 1/2", "Página 2 de 2", "Folha 2/2", "Página 1 de 1", "Folha 1/1"}));

  // A sink that prints no frames hears of every band as it prints.
  FramelessLogSink live;
  TnrwReport unheld(layout, live);
  unheld.SetPageNo(0);
  unheld.RepPrintSection(2);
  EXPECT_EQ(live.Take(), (Lines{"document", "begin 1/1", "header p1/1 @10+10", "band 2 p1/1 @20+30"}));
  unheld.Finish(RunEnd::Completed, "");
}

class EngineCells : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = nrw::data::OpenSqlite(":memory:");
    Nutildb::SetDefaultConnection(db_.get());
  }
  void TearDown() override { Nutildb::SetDefaultConnection(nullptr); }
  std::unique_ptr<nrw::data::Connection> db_;
};

TEST_F(EngineCells, ResolvesEachCellWhenItsBandPrints) {
  Layout layout = SmallPage();
  layout.bands[1].cells = {Cell(CellSource::Text, "Nome:"), Cell(CellSource::Field, "nomefunc", "Sr(a). "),
                           Cell(CellSource::Parameter, "C1"), Cell(CellSource::Parameter, "pNuncaDefinido"),
                           Cell(CellSource::PageNumber, "")};
  LogSink sink;
  TnrwReport report(layout, sink);
  report.AddQuery(std::make_unique<TnpqQuery>(Nutildb::ExecutarSQL(
      "Select 'Ana' As NomeFunc Union All Select 'Bia'", nullptr, true, false, -1, "", nullptr, true)));
  TDataSet& main = *report.GetQueries(0)->GetDataQuery();

  report.GetParams().SetValues("C1", "primeiro");
  report.RepPrintSection(1);
  report.GetParams().SetValues("C1", "segundo");
  main.Next();
  report.RepPrintSection(1);

  std::vector<std::vector<std::string>> texts;
  for (const auto& band : sink.printed)
    if (!band.pageHeaderOrFooter) texts.push_back(band.cellTexts);
  EXPECT_EQ(texts, (std::vector<std::vector<std::string>>{{"Nome:", "Sr(a). Ana", "primeiro", "", "1"},
                                                          {"Nome:", "Sr(a). Bia", "segundo", "", "1"}}));
  // Past the last row (a footer after the loop) a field cell is blank.
  main.Next();
  report.RepPrintSection(1);
  EXPECT_EQ(sink.printed.back().cellTexts[1], "Sr(a). ");
  // The query opened again with its columns elsewhere: the cell finds its
  // field by name again, not where it was.
  Nutildb::CDS(&main).Open({{"Outra", TFieldType::ftString}, {"NomeFunc", TFieldType::ftString}},
                           {{Variant("x"), Variant("Cida")}});
  report.RepPrintSection(1);
  EXPECT_EQ(sink.printed.back().cellTexts[1], "Sr(a). Cida");
}

TEST_F(EngineCells, CarriesTheOutputParametersTheLayoutNamesEmptyWhenNeverSet) {
  Layout layout = SmallPage();
  layout.outputs = {"C1", "C9", "RMatricula"};
  LogSink sink;
  TnrwReport report(layout, sink);
  report.GetParams().SetValues("C9", "nove");
  report.GetParams().SetValues("rmatricula", "Ficha 12");
  report.GetParams().SetValues("C2", "não listado");
  report.RepPrintSection(4);
  report.GetParams().SetValues("C9", "");
  report.RepPrintSection(4);
  ASSERT_EQ(sink.printed.size(), 3u);  // header, two bands
  for (const PrintedBand& band : sink.printed) EXPECT_EQ(band.outputNames, &report.GetLayout().outputs);
  EXPECT_EQ(sink.printed[0].outputValues, (std::vector<std::string>{"", "nove", "Ficha 12"})) << "the page header";
  EXPECT_EQ(sink.printed[1].outputValues, (std::vector<std::string>{"", "nove", "Ficha 12"}));
  EXPECT_EQ(sink.printed[2].outputValues, (std::vector<std::string>{"", "", "Ficha 12"}));

  LogSink none;
  TnrwReport without(SmallPage(), none);
  without.GetParams().SetValues("C9", "nove");
  without.RepPrintSection(4);
  EXPECT_TRUE(none.printed.back().outputValues.empty()) << "a layout that names none carries none";
}

// The engine keeps the parameter items it found by name from band to band;
// a parameter that appears, goes or comes back between two bands must still
// print as it is at the moment each band prints.
TEST_F(EngineCells, SeesParametersAddedAndRemovedBetweenBands) {
  Layout layout = SmallPage();
  layout.bands[1].cells = {Cell(CellSource::Parameter, "pExtra", "x="), Cell(CellSource::Parameter, "C9")};
  layout.outputs = {"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9"};
  LogSink sink;
  TnrwReport report(layout, sink);
  TnpqPowerParam& params = report.GetParams();
  const auto print = [&] {
    report.RepPrintSection(1);
    const PrintedBand& band = sink.printed.back();
    return band.cellTexts[0] + "|" + band.cellTexts[1] + "|" + band.outputValues[8];
  };

  EXPECT_EQ(print(), "x=||");
  params.SetValues("pExtra", "1");
  params.SetValues("C9", "nove");
  EXPECT_EQ(print(), "x=1|nove|nove");
  ASSERT_TRUE(params.Remove("pExtra"));
  ASSERT_TRUE(params.Remove("C9"));
  EXPECT_EQ(print(), "x=||");
  params.Add("C9", TnpqParamKind::Text, "de novo");
  params.Add("PEXTRA", TnpqParamKind::Integer, "2");
  EXPECT_EQ(print(), "x=2|de novo|de novo");
  // A parameter given anew in its place, and one set to the text it has.
  params.Add("c9", TnpqParamKind::Text, "outra vez");
  params.SetValues("pExtra", "2");
  EXPECT_EQ(print(), "x=2|outra vez|outra vez");
  // A text kept while its value stays, written again when it changes, even
  // back to what it was.
  EXPECT_EQ(print(), "x=2|outra vez|outra vez");
  params.SetValues("C9", "mudou");
  EXPECT_EQ(print(), "x=2|mudou|mudou");
  params.SetValues("C9", "outra vez");
  params.SetValues("pExtra", "");
  EXPECT_EQ(print(), "x=|outra vez|outra vez");
}

// Each card names the characters no font draws that it printed, however
// often the same text printed them on the cards before.
TEST_F(EngineCells, EveryCardNamesTheCharactersNoFontDrawsItPrinted) {
  class NoticeLog : public LogSink {
   public:
    void Notice(const std::string& text) override { notices.push_back(text); }
    std::vector<std::string> notices;
  };
  Layout layout = SmallPage();
  const std::string box = "\xF4\x8F\xBF\xBD";     // U+10FFFD
  const std::string other = "\xF4\x8F\xBF\xBC";   // U+10FFFC
  layout.bands[1].cells = {Cell(CellSource::Text, "Caixa " + box), Cell(CellSource::Parameter, "C1")};
  layout.bands[2].cells = {Cell(CellSource::Parameter, "C1")};
  NoticeLog sink;
  TnrwReport report(layout, sink);
  const std::vector<std::pair<int, std::string>> cards = {
      {1, "Ana"}, {1, "Ana " + other}, {2, "Bia"}, {1, "Ana " + other}, {2, "Ana " + other}, {2, "Cida"}};
  for (const auto& [band, value] : cards) {
    report.SetPageNo(0);
    report.GetParams().SetValues("C1", value);
    report.RepPrintSection(band);
    report.RepPrintSection(band);
    report.SetCSLIsPageEnd(true);  // as the plug-in ends each card
  }
  report.Finish(RunEnd::Completed, "");
  const std::string one = "o caractere \"" + box + "\" (U+10FFFD), impresso como caixa.";
  const std::string two = "os caracteres \"" + box + "\" (U+10FFFD), \"" + other + "\" (U+10FFFC), impressos como caixas.";
  const std::string alone = "o caractere \"" + other + "\" (U+10FFFC), impresso como caixa.";
  const std::string card = "Aviso: registro em impressão: nenhuma fonte instalada tem ";
  EXPECT_EQ(sink.notices, (Lines{card + one, card + two, card + two, card + alone}));
}

TEST(TnrwReport, CanPrintSectionMeasuresTheBandsAndDetailRowsGiven) {
  LogSink sink;
  TnrwReport report(SmallPage(), sink);
  report.RepPrintSection(1);  // 20 of 65 mm used: 45 left
  struct Case {
    std::vector<int> list;
    bool fits;
    const char* why;
  };
  const Case cases[] = {
      {{3, 0}, false, "band 3 alone (200 mm) passes the foot"},
      {{4, 1}, true, "band 4 (10) and one row of band 5 (15): 25 of 45"},
      {{4, 2}, true, "band 4 and two rows of band 5: 40 of 45"},
      {{4, 3}, false, "three rows: 55 passes the 45 left"},
      {{2, 0, 4, 0}, true, "pairs add up: 30 + 10 = 40"},
      {{2, 0, 1, 0}, false, "30 + 20 = 50"},
      {{}, true, "nothing asked fits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(report.CanPrintSection(c.list), c.fits);
  }
  EXPECT_THROW(report.CanPrintSection({4}), Exception) << "an odd list has no row count";
  EXPECT_THROW(report.CanPrintSection({5, 1}), Exception) << "band 6 does not exist";
  EXPECT_THROW(report.CanPrintSection({9, 0}), Exception);
}

// SmallPage with a section: header band 6 (10 mm: its title and a caption)
// and band 7, its rows (15 mm), whose C1 wraps in 19 mm of text room and
// whose C2, the row's date, repeats where the row goes on. The fixed pitch
// makes a 10 pt character 1 mm wide and a line 5 mm tall.
class Sections : public ::testing::Test {
 protected:
  Sections() {
    Layout layout = SmallPage();
    BandDef header = Band(6, 10, {Cell(CellSource::Text, "Salários"), Cell(CellSource::Text, "Data")});
    header.cells[0].title = true;
    header.cells[0].widthMm = 60;
    header.cells[1].xMm = 60;
    header.cells[1].widthMm = 40;
    BandDef rows = Band(7, 15, {Cell(CellSource::Parameter, "C1"), Cell(CellSource::Parameter, "C2")});
    rows.cells[0].widthMm = 20.6;
    rows.cells[0].fontSizePt = 10;
    rows.cells[0].wrap = true;
    rows.cells[1].xMm = 30;
    rows.cells[1].widthMm = 20;
    rows.cells[1].fontSizePt = 10;
    rows.cells[1].repeat = true;
    rows.continues = 6;
    layout.bands.emplace(6, header);
    layout.bands.emplace(7, rows);
    report_ = std::make_unique<TnrwReport>(layout, sink_, std::make_unique<ctps::test::FixedPitch>());
  }
  // The bands and page ends logged, without page headers and footers.
  Lines Bands() {
    Lines out;
    for (const auto& line : sink_.Take())
      if (line.rfind("band", 0) == 0 || line.rfind("end", 0) == 0) out.push_back(line);
    return out;
  }
  LogSink sink_;
  std::unique_ptr<TnrwReport> report_;
};

TEST_F(Sections, RowsThatGoOnToANewPageGoUnderTheirHeaderAgain) {
  report_->GetParams().SetValues("C1", "01/01/2024");
  report_->RepPrintSection(6);
  for (int row = 0; row < 4; ++row) report_->RepPrintSection(7);
  // 10 + 3 x 15 = 55 of 65: the fourth row opens page 2, under the header.
  EXPECT_EQ(Bands(), (Lines{"band 6 p1/1 @20+10", "band 7 p1/1 @30+15", "band 7 p1/1 @45+15", "band 7 p1/1 @60+15",
                            "end 1/1", "band 6 p2/2 @20+10 again", "band 7 p2/2 @30+15"}));
  const PrintedBand& again = sink_.printed[sink_.printed.size() - 2];
  EXPECT_EQ(again.cells[0].text, "Salários (continuação)");
  EXPECT_EQ(again.cells[1].text, "Data") << "the captions as they printed";
  EXPECT_EQ(report_->BandsPrinted(), 5) << "the header printed again is not the plug-in's band";

  // A page the plug-in ended, as between cards, starts with no header.
  report_->SetCSLIsPageEnd(true);
  report_->RepPrintSection(7);
  EXPECT_EQ(Bands(), (Lines{"end 2/2", "band 7 p3/3 @20+15"}));
}

TEST_F(Sections, ARowTallerThanThePageGoesOnUnderItsHeaderOnEveryPage) {
  // 30 words of 9 characters, two to a line: 15 lines of 5 mm, 5 mm of
  // padding above and below: an 85 mm row on a 65 mm body.
  std::string text;
  for (int word = 0; word < 30; ++word) text += (word ? " " : "") + std::string("palavra") + std::to_string(10 + word);
  report_->GetParams().SetValues("C1", text);
  report_->GetParams().SetValues("C2", "05/03/2024");
  report_->RepPrintSection(6);
  report_->RepPrintSection(7);
  // Page 1 holds the header and the 55 mm below it: 5 of padding and ten
  // lines; the other five and the padding go on below the header again,
  // a line's 5 mm below its rule.
  EXPECT_EQ(Bands(), (Lines{"band 6 p1/1 @20+10", "band 7 p1/1 @30+55", "end 1/1", "band 6 p2/2 @20+10 again",
                            "band 7 p2/2 @30+35"}));
  std::string printed;
  for (const PrintedBand& band : sink_.printed)
    if (band.number == 7)
      for (const PlacedLine& line : band.cells[0].lines) printed += (printed.empty() ? "" : " ") + std::string(line.text);
  EXPECT_EQ(printed, text) << "every word, once, in order";
  EXPECT_EQ(report_->BandsPrinted(), 2);

  std::vector<const PrintedBand*> rows;
  for (const PrintedBand& band : sink_.printed)
    if (band.number == 7) rows.push_back(&band);
  ASSERT_EQ(rows.size(), 2U);
  const PrintedCell& first = rows[0]->cells[1];
  const PrintedCell& goesOn = rows[1]->cells[0];
  const PrintedCell& key = rows[1]->cells[1];
  ASSERT_EQ(first.lines.size(), 1U);
  EXPECT_EQ(first.lines[0].topMm, 35) << "the date beside the row's first line";
  ASSERT_FALSE(goesOn.lines.empty());
  EXPECT_EQ(goesOn.lines[0].topMm, 35) << "the continued text: the header's rule at 30 and a 5 mm line";
  ASSERT_EQ(key.lines.size(), 1U) << "the date again on the page the row goes on to";
  EXPECT_EQ(key.lines[0].text, "05/03/2024");
  EXPECT_EQ(key.lines[0].topMm, goesOn.lines[0].topMm);
  EXPECT_EQ(key.lines[0].baselineMm - key.lines[0].topMm, first.lines[0].baselineMm - first.lines[0].topMm);
  EXPECT_EQ(key.lines[0].xMm, first.lines[0].xMm);
  EXPECT_GE(key.topMm, 30);
  EXPECT_LE(key.topMm + key.heightMm, 30 + 35 + 1e-9) << "its box within the piece";
}

TEST_F(Sections, OnlyAKeyWhoseLinesAllPrintedEarlierIsRepeated) {
  // A date that wraps over the split itself goes on as any text does, and
  // a row that fits its page shows its date once.
  std::string text;
  for (int word = 0; word < 30; ++word) text += (word ? " " : "") + std::string("palavra") + std::to_string(10 + word);
  report_->GetParams().SetValues("C1", "01/01/2024");
  report_->GetParams().SetValues("C2", text);
  report_->RepPrintSection(6);
  report_->RepPrintSection(7);
  std::string printed;
  for (const PrintedBand& band : sink_.printed)
    if (band.number == 7)
      for (const PlacedLine& line : band.cells[1].lines) printed += (printed.empty() ? "" : " ") + std::string(line.text);
  EXPECT_EQ(printed, text) << "every word once: a cell that goes on is not printed again";
}

TEST_F(Sections, AHeaderDoesNotStandAloneAtThePageFoot) {
  report_->RepPrintSection(2);  // 30
  report_->RepPrintSection(4);  // 40
  report_->RepPrintSection(4);  // 50: 15 left, the header and one row need 25
  report_->RepPrintSection(6);
  EXPECT_EQ(Bands(), (Lines{"band 2 p1/1 @20+30", "band 4 p1/1 @50+10", "band 4 p1/1 @60+10", "end 1/1",
                            "band 6 p2/2 @20+10"}));
}

TEST_F(Sections, CanPrintSectionMeasuresTheRowsWithTheValuesSetNow) {
  report_->RepPrintSection(1);  // 20 of 65 used: 45 left
  struct Case {
    const char* value;
    std::vector<int> list;
    bool fits;
    const char* why;
  };
  const Case cases[] = {
      {"01/01/2024", {6, 2}, true, "the header and two rows of one line: 10 + 2 x 15"},
      {"01/01/2024", {6, 3}, false, "three rows: 55"},
      {"uma linha longa de motivo que se quebra em tres", {6, 1}, true,
       "three lines make the row 25 mm: 10 + 25"},
      {"uma linha longa de motivo que se quebra em tres", {6, 2}, false,
       "two such rows: 60, where their defined height would say 40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    report_->GetParams().SetValues("C1", c.value);
    EXPECT_EQ(report_->CanPrintSection(c.list), c.fits);
  }
  EXPECT_EQ(Bands(), (Lines{"band 1 p1/1 @20+20"})) << "asking prints nothing";
}

// SmallPage whose header shows pEmpresa and whose footer shows pRodape,
// each 20.6 mm wide (19 mm of text room at the fixed pitch): a value of 21
// characters takes two lines, the header grows from 10 to 15 mm and the
// footer from 5 to 10, and that page's body shrinks from 65 to 55 mm.
TEST(TnrwReport, APageHeaderAndFooterGrowWithTheirValuesAndThePageBodyShrinks) {
  Layout layout = SmallPage();
  CellDef company = Cell(CellSource::Parameter, "pEmpresa");
  CellDef name = Cell(CellSource::Parameter, "pRodape");
  for (CellDef* cell : {&company, &name}) {
    cell->widthMm = 20.6;
    cell->fontSizePt = 10;
  }
  layout.pageHeader.cells = {company};
  layout.pageFooter.cells = {name};
  LogSink sink;
  TnrwReport report(layout, sink, std::make_unique<ctps::test::FixedPitch>());
  const auto card = [&](const char* company, const char* name) {
    report.GetParams().SetValues("pEmpresa", company);
    report.GetParams().SetValues("pRodape", name);
    report.SetPageNo(0);
  };
  card("aaaaaaaaaa bbbbbbbbbb", "cccccccccc dddddddddd");
  EXPECT_TRUE(report.CanPrintSection({1, 0, 2, 0})) << "50 of the 55 mm the next page will have";
  EXPECT_FALSE(report.CanPrintSection({1, 0, 2, 0, 4, 0})) << "60 would fit the defined 65, not this page";
  report.RepPrintSection(1);
  report.RepPrintSection(2);
  EXPECT_FALSE(report.CanPrintSection({4, 0})) << "10 mm, and 5 are left";
  report.RepPrintSection(4);  // 60 of 55: a new page
  report.RepPrintSection(3);  // 200: 45 here, then pages of 55
  EXPECT_EQ(sink.Take(),
            (Lines{"document", "begin 1/1", "header p1/1 @10+15", "band 1 p1/1 @25+20", "band 2 p1/1 @45+30",
                   "footer p1/1 @80+10", "end 1/1", "begin 2/2", "header p2/2 @10+15", "band 4 p2/2 @25+10",
                   "band 3 p2/2 @35+45", "footer p2/2 @80+10", "end 2/2", "begin 3/3", "header p3/3 @10+15",
                   "band 3 p3/3 @25+55", "footer p3/3 @80+10", "end 3/3", "begin 4/4", "header p4/4 @10+15",
                   "band 3 p4/4 @25+55", "footer p4/4 @80+10", "end 4/4", "begin 5/5", "header p5/5 @10+15",
                   "band 3 p5/5 @25+45"}));
  // The next card's short values give its pages the defined body again.
  report.SetCSLIsPageEnd(true);
  card("aaaa", "cccc");
  report.RepPrintSection(2);
  report.RepPrintSection(2);
  report.Finish(RunEnd::Completed, "");
  EXPECT_EQ(sink.Take(), (Lines{"footer p5/5 @80+10", "end 5/5", "begin 1/6", "header p1/6 @10+10",
                                "band 2 p1/6 @20+30", "band 2 p1/6 @50+30", "footer p1/6 @85+5", "end 1/6",
                                "finish completed"}));
}

// A header and footer whose values leave no body on the page: the band that
// would open it fails with the run, it does not loop.
TEST(TnrwReport, RefusesAPageWhoseHeaderAndFooterGrewToFillIt) {
  Layout layout = SmallPage();
  CellDef company = Cell(CellSource::Parameter, "pEmpresa");
  company.widthMm = 20.6;
  company.fontSizePt = 10;
  layout.pageHeader.cells = {company};
  LogSink sink;
  TnrwReport report(layout, sink, std::make_unique<ctps::test::FixedPitch>());
  std::string words;
  for (int i = 0; i < 40; ++i) words += "palavra ";  // 20 lines of 5 mm
  report.GetParams().SetValues("pEmpresa", words);
  EXPECT_THROW(report.RepPrintSection(1), Exception);
}

TEST(TnrwReport, RefusesABandTheLayoutLacks) {
  LogSink sink;
  TnrwReport report(SmallPage(), sink);
  try {
    report.RepPrintSection(31);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Banda 31 não existe no layout do relatório.");
  }
  EXPECT_EQ(sink.log, (Lines{"document"})) << "nothing printed, no page opened";
}

TEST(TnrwReport, ShowsProgressThenTellsTheSinkThenAsksWhetherToStop) {
  LogSink sink;
  TnrwReport report(SmallPage(), sink);
  std::vector<std::string>& log = sink.log;
  int askCount = 0;
  report.SetProgressDisplay([&](int done, int total) { log.push_back(LogSink::Format("display", done, total)); });
  report.SetCancelProbe([&] {
    log.push_back("probe");
    return ++askCount == 2;
  });
  EXPECT_FALSE(report.CSLShowProgress(1, 3));
  EXPECT_TRUE(report.CSLShowProgress(2, 3));
  EXPECT_EQ(sink.Take(), (Lines{"document", "display 1/3", "progress 1/3", "probe", "display 2/3", "progress 2/3",
                                "probe"}));
}

// The plug-in asks for progress only after a card's last copy; the engine
// asks the probe before every band too, so a card of many copies or many
// lines stops as soon as the user asks, with what was printed kept.
TEST(TnrwReport, ACancelAskedInTheMiddleOfACardStopsItBeforeTheNextBand) {
  LogSink sink;
  TnrwReport report(SmallPage(), sink);
  int asked = 0;
  report.SetCancelProbe([&] { return ++asked > 2; });
  report.RepPrintSection(1);
  report.RepPrintSection(4);
  EXPECT_THROW(report.RepPrintSection(4), RunCancelled);
  EXPECT_THROW(report.RepPrintSection(1), RunCancelled) << "and every band after it";
  EXPECT_EQ(report.BandsPrinted(), 2);
  report.Finish(RunEnd::Cancelled, "");
  EXPECT_EQ(sink.Take(), (Lines{"document", "begin 1/1", "header p1/1 @10+10", "band 1 p1/1 @20+20",
                                "band 4 p1/1 @40+10", "footer p1/1 @85+5", "end 1/1", "finish cancelled"}));
  try {
    throw RunCancelled();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Relatório cancelado pelo usuário.") << "a cancel is the host's one error class";
  }
}

TEST(TnrwReport, WithoutAProbeNeverStopsAndFinishesOnce) {
  LogSink sink;
  TnrwReport report(SmallPage(), sink);
  EXPECT_FALSE(report.CSLShowProgress(1, 1));
  report.Finish(RunEnd::Error, "falhou");
  report.Finish(RunEnd::Completed, "");
  EXPECT_EQ(sink.Take(), (Lines{"document", "progress 1/1", "finish error falhou"}));
}

TEST(TnrwReport, ASinkThatThrowsStopsTheCallAndLeavesTheReportFitForFinish) {
  Layout layout = SmallPage();
  layout.bands.emplace(6, Band(6, 5, {Cell(CellSource::Text, "fixo")}));
  LogSink sink;
  sink.failOnce = 6;
  TnrwReport report(layout, sink);
  report.RepPrintSection(1);
  try {
    report.RepPrintSection(6);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "disco cheio") << "the sink's error reaches the caller unchanged";
  }
  EXPECT_EQ(report.BandsPrinted(), 1) << "the band that failed is not counted";
  // The band that failed prints whole the next time.
  report.RepPrintSection(6);
  ASSERT_FALSE(sink.printed.empty());
  EXPECT_EQ(sink.printed.back().cellTexts, (Lines{"fixo"}));
  report.Finish(RunEnd::Error, "disco cheio");
  EXPECT_EQ(sink.Take(), (Lines{"document", "begin 1/1", "header p1/1 @10+10", "band 1 p1/1 @20+20",
                                "band 6 p1/1 @40+5", "band 6 p1/1 @45+5", "footer p1/1 @85+5", "end 1/1",
                                "finish error disco cheio"}));
}

// An error raised in a card comes out of RunPlugin naming the card by the
// main query's key fields and the band it was at; outside a card, and for
// a cancel, it passes unchanged.
TEST_F(EngineCells, RunPluginPutsTheCardAndTheBandBeforeAnError) {
  Layout layout = SmallPage();
  layout.bands[1].name = "salários: cabeçalho";
  layout.bands.emplace(6, Band(6, 5, {Cell(CellSource::Text, "fixo")}));
  layout.bands[6].name = "salários: linha";
  const auto mainQuery = [] {
    return Nutildb::ExecutarSQL("Select 3 As CodigoEmpresa, 42 As CodigoFuncContr", nullptr, true, false, -1, "",
                                nullptr, true);
  };
  // A card that printed band 1, then failed.
  const auto afterBand1 = [](const char* message) {
    return [message](TnrwReport& r, LogSink&) {
      r.SetPageNo(0);
      r.RepPrintSection(1);
      throw Exception(message);
    };
  };
  const struct {
    const char* what;
    bool keys;
    std::function<void(TnrwReport&, LogSink&)> run;
    std::string message;
  } cases[] = {
      {"before the first card", true, [](TnrwReport&, LogSink&) { throw Exception("sem dados"); }, "sem dados"},
      {"a card before its first band", true,
       [](TnrwReport& r, LogSink&) {
         r.SetPageNo(0);
         throw Exception("sem dados");
       },
       "Empresa 3, contrato 42, antes da primeira banda: sem dados"},
      {"between bands", true, afterBand1("Valor '1E11' não cabe"),
       "Empresa 3, contrato 42, depois da banda 1 (salários: cabeçalho): Valor '1E11' não cabe"},
      {"while a band prints", true,
       [](TnrwReport& r, LogSink& sink) {
         r.SetPageNo(0);
         r.RepPrintSection(1);
         sink.failOnce = 6;
         r.RepPrintSection(6);
       },
       "Empresa 3, contrato 42, na banda 6 (salários: linha): disco cheio"},
      {"a new card forgets the last one's band", true,
       [](TnrwReport& r, LogSink&) {
         r.SetPageNo(0);
         r.RepPrintSection(1);
         r.SetPageNo(0);
         throw Exception("x");
       },
       "Empresa 3, contrato 42, antes da primeira banda: x"},
      {"past the last card", true,
       [](TnrwReport& r, LogSink&) {
         r.SetPageNo(0);
         r.RepPrintSection(1);
         r.GetQueries(0)->GetDataQuery()->Next();
         throw Exception("no fim");
       },
       "no fim"},
      {"without key columns", false, afterBand1("x"),
       "No registro em impressão, depois da banda 1 (salários: cabeçalho): x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogSink sink;
    TnrwReport report(layout, sink);
    if (c.keys) report.SetCardKeys("FC.CodigoEmpresa", "CodigoFuncContr");
    report.AddQuery(std::make_unique<TnpqQuery>(mainQuery()));
    try {
      report.RunPlugin([&](TObject* given) {
        EXPECT_EQ(given, &report);
        c.run(report, sink);
      });
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }

  LogSink sink;
  TnrwReport report(layout, sink);
  report.SetCardKeys("CodigoEmpresa", "CodigoFuncContr");
  report.AddQuery(std::make_unique<TnpqQuery>(mainQuery()));
  report.SetCancelProbe([] { return true; });
  EXPECT_THROW(report.RunPlugin([&](TObject*) {
    report.SetPageNo(0);
    report.RepPrintSection(1);
  }),
               RunCancelled);
}

TEST(TnpqPowerQuery, RefusesAQueryIndexItLacks) {
  LogSink sink;
  TnrwReport report(SmallPage(), sink);
  EXPECT_THROW(report.GetQueries(0), Exception);
  EXPECT_THROW(report.GetQueries(-1), Exception);
}

}  // namespace
}  // namespace nrw::report
