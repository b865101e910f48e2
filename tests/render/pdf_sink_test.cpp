// The PDF sink, fed bands by hand with their lines placed as the engine
// places them, and read back with qpdf and poppler's tools: the file's
// structure and fonts, pages, texts with accents, every word inside its
// cell, and the pixels of frames, rules, shading and margins.
#include "host/render/pdf_sink.h"

#include <gtest/gtest.h>
#include <hb.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/render/sink_factory.h"
#include "host/sysutils/sysutils.h"
#include "host/sysutils/utf8.h"
#include "host/typeset/font_family.h"
#include "support/grey_image.h"
#include "render/sink_test_support.h"

namespace nrw::render {
namespace {

using test::Cell;
using test::Feeder;
using test::ExpectPdfA1b;
using test::MakeBand;
using test::Quoted;
using test::RunCommand;

namespace fs = std::filesystem;

TEST(PdfSink, IsWhatTheFactoryMakesForAFile) {
  std::ostringstream out;
  EXPECT_NE(dynamic_cast<PdfSink*>(MakeSink(OutputFormat::Pdf, {.stream = &out, .path = "cartoes.pdf"}).get()),
            nullptr);
  EXPECT_EQ(out.str(), "") << "nothing is written before the document begins";
}
using report::Align;
using report::BandDef;
using report::CellDef;
using report::PageDef;
using report::PrintedBand;
using report::RunEnd;

constexpr double kPtPerMm = 72.0 / 25.4;

// What pdfinfo shows after a label ("Pages:"), as a stream to read from.
std::istringstream InfoField(const fs::path& pdf, const std::string& label, const std::string& options = "") {
  const std::string info = RunCommand("pdfinfo " + options + Quoted(pdf));
  const size_t at = info.find("\n" + label);
  if (at == std::string::npos) ADD_FAILURE() << "no " << label << " in:\n" << info;
  const size_t from = at == std::string::npos ? info.size() : at + 1 + label.size();
  std::istringstream field(info.substr(from, info.find('\n', from) - from));
  field.imbue(std::locale::classic());
  return field;
}

int PageCount(const fs::path& pdf) {
  int pages = -1;
  InfoField(pdf, "Pages:") >> pages;
  return pages;
}

std::string PageText(const fs::path& pdf, int sheet) {
  const std::string n = std::to_string(sheet);
  return RunCommand("pdftotext -enc UTF-8 -layout -f " + n + " -l " + n + " " + Quoted(pdf) + " -");
}

// A word as poppler places it, in points from the page's top-left corner.
struct Word {
  std::string text;
  double xMin, yMin, xMax, yMax;
};

std::vector<Word> PageWords(const fs::path& pdf, int sheet) {
  const std::string n = std::to_string(sheet);
  const std::string html =
      RunCommand("pdftotext -enc UTF-8 -bbox -f " + n + " -l " + n + " " + Quoted(pdf) + " -");
  // Lines like <word xMin="56.1" yMin="89.7" xMax="167.3" yMax="100.2">Araújo</word>
  const auto attribute = [&](size_t from, const std::string& name) {
    const size_t at = html.find(name + "=\"", from);
    return at == std::string::npos ? -1.0 : std::stod(html.substr(at + name.size() + 2, 16));
  };
  std::vector<Word> words;
  for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    const size_t textStart = html.find('>', at) + 1;
    const size_t textEnd = html.find("</word>", textStart);
    words.push_back({html.substr(textStart, textEnd - textStart), attribute(at, "xMin"),
                     attribute(at, "yMin"), attribute(at, "xMax"), attribute(at, "yMax")});
  }
  return words;
}

// qpdf finds nothing wrong, and pdffonts lists exactly `fonts`, each of
// `type`, embedded, subset (a tag of six capitals and "+") and with a
// ToUnicode map.
void ExpectSoundStructure(const fs::path& pdf, std::set<std::string> fonts, const std::string& type = "CID TrueType") {
  const std::string check = RunCommand("qpdf --check " + Quoted(pdf));
  EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
  std::istringstream table(RunCommand("pdffonts " + Quoted(pdf)));
  std::string line;
  std::getline(table, line);
  std::getline(table, line);  // the header and its rule
  std::set<std::string> seen;
  while (std::getline(table, line)) {
    SCOPED_TRACE(line);
    const std::regex row("([A-Z]{6})\\+(\\S+) +" + type + " +Identity-H +yes +yes +yes +\\d+ +0");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, row));
    seen.insert(match[2]);
  }
  EXPECT_EQ(seen, fonts);
}

const Word* FindWord(const std::vector<Word>& words, const std::string& text) {
  for (const Word& word : words) {
    if (word.text == text) return &word;
  }
  return nullptr;
}

// A page rendered in grey levels (0 black, 255 white) at a given
// resolution, its pixels found by millimetres from the page's top-left.
struct Grey : ctps::test::GreyImage {
  double pxPerMm = 0;
  int At(double xMm, double yMm) const {
    return GreyImage::At(static_cast<int>(xMm * pxPerMm), static_cast<int>(yMm * pxPerMm));
  }
};

Grey Rasterise(const fs::path& pdf, int sheet, int dpi) {
  // Named after the PDF: the tests of this file run at the same time, in
  // one folder.
  const fs::path prefix = pdf.parent_path() / (pdf.stem().string() + "-raster" + std::to_string(sheet));
  const std::string n = std::to_string(sheet);
  RunCommand("pdftoppm -gray -r " + std::to_string(dpi) + " -f " + n + " -l " + n +
             " -singlefile " + Quoted(pdf) + " " + Quoted(prefix));
  Grey grey;
  static_cast<ctps::test::GreyImage&>(grey) = ctps::test::ReadGreyImage(prefix.string() + ".pgm");
  grey.pxPerMm = dpi / 25.4;
  return grey;
}

// The cells of every band fed, as placed, with the sheet they went to and
// the text of the lines placed in them.
struct PlacedCell {
  int sheet;
  double xMin, yMin, xMax, yMax;  // points from the page's top-left corner
  std::string text;
};

// Keeps the cells of every band on its way to the sink it passes them to.
class CellLog : public report::BandSink {
 public:
  CellLog(report::BandSink& sink, std::vector<PlacedCell>& log) : sink_(sink), log_(log) {}
  void BeginPage(int page, int sheet) override { sink_.BeginPage(page, sheet); }
  void Band(const PrintedBand& band) override {
    for (const report::PrintedCell& cell : band.cells) {
      std::string drawn;
      for (const report::PlacedLine& line : cell.lines) drawn += std::string(line.text) + " ";
      if (!drawn.empty())
        log_.push_back({band.physicalPage, cell.xMm * kPtPerMm, cell.topMm * kPtPerMm,
                        (cell.xMm + cell.widthMm) * kPtPerMm, (cell.topMm + cell.heightMm) * kPtPerMm, drawn});
    }
    sink_.Band(band);
  }
  void EndPage(int page, int sheet) override { sink_.EndPage(page, sheet); }
  void Progress(int done, int total) override { sink_.Progress(done, total); }
  void EndDocument(RunEnd end, const std::string& message) override { sink_.EndDocument(end, message); }

 private:
  report::BandSink& sink_;
  std::vector<PlacedCell>& log_;
};

class PdfSinkTest : public ::testing::Test {
 protected:
  // Every word of every cell fed is on its sheet, inside its cell's box
  // (poppler's box of a word is its glyphs' advance and the font's ascent
  // to descent, so the height gets a little slack).
  void ExpectEveryWordInsideItsCell(const fs::path& pdf) {
    std::map<int, std::vector<Word>> sheets;
    for (const PlacedCell& cell : placed_) {
      if (!sheets.contains(cell.sheet)) sheets[cell.sheet] = PageWords(pdf, cell.sheet);
      std::istringstream words(cell.text);
      for (std::string word; words >> word;) {
        bool inside = false;
        for (const Word& found : sheets[cell.sheet]) {
          const double middle = (found.yMin + found.yMax) / 2;
          inside = inside || (found.text == word && found.xMin >= cell.xMin - 0.5 && found.xMax <= cell.xMax + 0.5 &&
                              middle >= cell.yMin && middle <= cell.yMax + 1);
        }
        EXPECT_TRUE(inside) << "\"" << word << "\" of \"" << cell.text << "\" not inside its cell on sheet "
                            << cell.sheet;
      }
    }
  }

  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("pdf_sink_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // One band printed at a top, with its texts.
  struct Printed {
    const BandDef* band;
    double topMm;
    std::vector<std::string> texts;
  };
  // A document of one page holding `bands`.
  void PrintOnePage(const fs::path& pdf, const std::vector<Printed>& bands) {
    PdfSink sink(pdf.string());
    CellLog log(sink, placed_);
    Feeder feed(log, page_);
    sink.BeginDocument(page_);
    feed.Page(1, 1);
    for (const Printed& printed : bands) feed.Print(*printed.band, printed.topMm, printed.texts);
    feed.EndPage();
    sink.EndDocument(RunEnd::Completed, "");
  }

  fs::path dir_;
  PageDef page_;
  std::vector<PlacedCell> placed_;
};

// A work card in miniature: a page header with the card's page number, the
// employee band, section headers with captions, money columns, and a card
// that runs onto a second page before the next card starts at page 1.
struct SampleForm {
  BandDef header = MakeBand(
      1, 14,
      {Cell(0, 0, 186, 7, Align::Center, true, 13), Cell(0, 7, 130, 6, Align::Left, true, 9),
       Cell(136, 7, 50, 6, Align::Right, false, 8)});
  BandDef employee = MakeBand(
      8, 12,
      {Cell(0, 0, 100, 4, Align::Left, false, 6.5), Cell(100, 0, 30, 4, Align::Left, false, 6.5),
       Cell(130, 0, 20, 4, Align::Left, false, 6.5), Cell(150, 0, 36, 4, Align::Left, false, 6.5),
       Cell(0, 4, 100, 7, Align::Left, true, 9), Cell(100, 4, 30, 7, Align::Right),
       Cell(130, 4, 20, 7, Align::Center), Cell(150, 4, 36, 7, Align::Center)});
  BandDef sectionHeader =
      MakeBand(10, 11,
               {Cell(0, 0, 186, 5, Align::Left, true, 10), Cell(0, 5, 24, 6, Align::Left, true, 8),
                Cell(24, 5, 86, 6, Align::Left, true, 8), Cell(110, 5, 46, 6, Align::Left, true, 8),
                Cell(156, 5, 30, 6, Align::Right, true, 8)});
  BandDef detail = MakeBand(11, 5,
                            {Cell(0, 0, 24, 5), Cell(24, 0, 86, 5), Cell(110, 0, 46, 5),
                             Cell(156, 0, 30, 5, Align::Right)});
  BandDef nothing = MakeBand(
      28, 10,
      {Cell(0, 0, 186, 5, Align::Left, true, 10), Cell(0, 5, 186, 5, Align::Left, false, 9)});
  BandDef closing = MakeBand(27, 24,
                             {Cell(0, 2, 90, 6), Cell(100, 12, 86, 6, Align::Center),
                              Cell(100, 18, 86, 5, Align::Center, false, 7.5)});

  SampleForm() {
    header.lineBelow = true;
    employee.shade = true;
    for (size_t i = 4; i < employee.cells.size(); ++i) employee.cells[i].box = true;
    sectionHeader.lineBelow = true;
    nothing.lineBelow = true;
  }

  void Card(Feeder& feed, int& sheet, const std::string& name, int salaryRows) const {
    int page = 1;
    double top = 0;
    const auto startPage = [&] {
      feed.Page(page, ++sheet);
      feed.Print(header, 12,
                 {"Atualização da CTPS", "Indústria e Comércio Exemplo Ltda.",
                  "Página " + std::to_string(page)});
      top = 26;
    };
    const auto fits = [&](double height) { return top + height <= 297 - 12; };
    const auto next = [&] {
      feed.EndPage();
      ++page;
      startPage();
    };
    startPage();
    feed.Print(employee, top,
               {"Empregado", "CTPS", "Série", "Admissão", name, "1234567", "001/SP", "02/05/2011"});
    top += 14;
    const std::vector<std::string> captions = {"Salários", "Data", "Motivo", "Cargo", "Salário"};
    feed.Print(sectionHeader, top, captions);
    top += 11;
    for (int row = 0; row < salaryRows; ++row) {
      if (!fits(5)) {
        next();
        feed.Print(sectionHeader, top, captions);
        top += 11;
      }
      const bool longReason = row % 7 == 3;
      feed.Print(detail, top,
                 {"01/" + std::string(row % 12 < 9 ? "0" : "") + std::to_string(row % 12 + 1) +
                      "/20" + std::to_string(12 + row / 12),
                  longReason ? "Reajuste salarial conforme convenção coletiva da categoria dos "
                               "comerciários da capital, cláusula terceira, parágrafo único"
                             : "Dissídio coletivo",
                  "Auxiliar de escritório", "R$ " + std::to_string(1200 + 37 * row) + ",50"});
      top += 5;
    }
    for (const std::string& caption :
         {std::string("Férias"), std::string("Rescisão"), std::string("Ausência/Dispensa")}) {
      if (!fits(10)) next();
      feed.Print(nothing, top, {caption, "Nada consta."});
      top += 12;
    }
    if (!fits(24)) next();
    feed.Print(closing, top,
               {"São Paulo, 31 de dezembro de 2024.", "______________________________",
                "Assinatura do empregador"});
    feed.EndPage();
  }
};

// Kept under the build folder so the form can be looked at after the run.
fs::path SampleFormPath() {
  const fs::path dir = fs::path(CTPS_BINARY_DIR) / "render-output";
  fs::create_directories(dir);
  return dir / "sample_form.pdf";
}

TEST_F(PdfSinkTest, SampleFormHasItsPagesNumbersAndAccentedCaptions) {
  const fs::path pdf = SampleFormPath();
  SampleForm form;
  {
    PdfSink sink(pdf.string(), "Atualização da CTPS");
    CellLog log(sink, placed_);
    Feeder feed(log, page_);
    int sheet = 0;
    sink.BeginDocument(page_);
    form.Card(feed, sheet, "Maria da Conceição Araújo", 60);
    form.Card(feed, sheet, "João Estêvão Gonçalves", 4);
    sink.EndDocument(RunEnd::Completed, "");
  }

  ASSERT_EQ(PageCount(pdf), 3);
  // The page number restarts with each card; the first card's salaries run
  // onto its second page, the second card fits on one.
  const std::vector<std::string> pageNumbers = {"Página 1", "Página 2", "Página 1"};
  for (int sheet = 1; sheet <= 3; ++sheet) {
    const std::string text = PageText(pdf, sheet);
    SCOPED_TRACE("sheet " + std::to_string(sheet) + ":\n" + text);
    EXPECT_NE(text.find(pageNumbers[sheet - 1]), std::string::npos);
    EXPECT_NE(text.find("Atualização da CTPS"), std::string::npos);
    EXPECT_NE(text.find("Indústria e Comércio Exemplo Ltda."), std::string::npos);
    EXPECT_NE(text.find("Salários"), std::string::npos);
  }
  const std::string first = PageText(pdf, 1);
  const std::string second = PageText(pdf, 2);
  const std::string third = PageText(pdf, 3);
  EXPECT_NE(first.find("Maria da Conceição Araújo"), std::string::npos);
  EXPECT_EQ(first.find("Férias"), std::string::npos) << "sections after the salaries moved";
  for (const std::string caption : {"Férias", "Rescisão", "Ausência/Dispensa", "Nada consta.",
                                    "São Paulo, 31 de dezembro de 2024."}) {
    EXPECT_NE(second.find(caption), std::string::npos) << caption;
    EXPECT_NE(third.find(caption), std::string::npos) << caption;
  }
  EXPECT_NE(third.find("João Estêvão Gonçalves"), std::string::npos);
  EXPECT_EQ(third.find("Maria"), std::string::npos);

  ExpectSoundStructure(pdf, {"DejaVuSans", "DejaVuSans-Bold"});
  ExpectPdfA1b(pdf);
  ExpectEveryWordInsideItsCell(pdf);
  EXPECT_NE(RunCommand("pdfinfo " + Quoted(pdf)).find("A4"), std::string::npos);
}

TEST_F(PdfSinkTest, NothingIsPrintedPastTheRightMarginOrOutsideItsCell) {
  const fs::path pdf = SampleFormPath().parent_path() / "margin_check.pdf";
  SampleForm form;
  // Cells drawn past the right margin, as a careless layout would have them.
  BandDef overhangLeft = MakeBand(40, 8, {Cell(100, 0, 100, 8, Align::Left)});
  overhangLeft.cells[0].box = true;
  overhangLeft.lineBelow = true;
  BandDef overhangRight = MakeBand(
      41, 8,
      {Cell(0, 0, 40, 8), Cell(150, 0, 80, 8, Align::Right), Cell(190, 0, 10, 8, Align::Left)});
  {
    PdfSink sink(pdf.string());
    CellLog log(sink, placed_);
    Feeder feed(log, page_);
    int sheet = 0;
    sink.BeginDocument(page_);
    form.Card(feed, sheet, "Maria da Conceição Araújo dos Santos Pereira de Albuquerque Neta", 30);
    feed.Page(1, ++sheet);
    feed.Print(overhangLeft, 20,
               {"Texto longo demais para a célula que passa da margem direita da folha"});
    feed.Print(overhangRight, 30, {"Total", "1.234,56", "Fora"});
    feed.EndPage();
    sink.EndDocument(RunEnd::Completed, "");
  }
  const double rightMarginPt = (210 - 12) * kPtPerMm;
  const int sheets = PageCount(pdf);
  ASSERT_EQ(sheets, 2);
  for (int sheet = 1; sheet <= sheets; ++sheet) {
    for (const Word& word : PageWords(pdf, sheet)) {
      EXPECT_LE(word.xMax, rightMarginPt + 0.5) << word.text << " on sheet " << sheet;
      EXPECT_GE(word.xMin, 12 * kPtPerMm - 0.5) << word.text << " on sheet " << sheet;
    }
    const Grey grey = Rasterise(pdf, sheet, 100);
    for (int y = 0; y < grey.height; ++y) {
      for (int x = static_cast<int>((210 - 12) * grey.pxPerMm) + 2; x < grey.width; ++x) {
        ASSERT_EQ(grey.pixels[static_cast<size_t>(y) * grey.width + x], 255)
            << "ink right of the margin at (" << x << ", " << y << ") on sheet " << sheet;
      }
    }
  }
  const std::vector<Word> overhangWords = PageWords(pdf, 2);
  EXPECT_EQ(FindWord(overhangWords, "Fora"), nullptr) << "a cell starting past the margin";
  const Word* amount = FindWord(overhangWords, "1.234,56");
  ASSERT_NE(amount, nullptr);
  EXPECT_NEAR(amount->xMax, rightMarginPt - 0.8 * kPtPerMm, 1.0)
      << "right alignment against the margin, not against the overhanging edge";

  // The long reason's lines stay in its own column.
  ExpectEveryWordInsideItsCell(pdf);
}

// Each alignment against the cell it sits in: x of the cell's inner edges
// (0.8 mm padding) on the page, in points.
TEST_F(PdfSinkTest, TextSitsInItsCellByAlignmentAndSize) {
  struct Case {
    Align align;
    double sizePt;
    bool bold;
    const char* text;
  };
  const std::vector<Case> cases = {{Align::Left, 9, false, "Esquerda"},
                                   {Align::Center, 9, true, "Centro"},
                                   {Align::Right, 9, false, "1.234,56"},
                                   {Align::Right, 14, true, "Grande"},
                                   {Align::Left, 6.5, false, "Miúdo"}};
  std::vector<BandDef> bands;
  for (const Case& c : cases) {
    bands.push_back(MakeBand(1, 8, {Cell(40, 1, 80, 7, c.align, c.bold, c.sizePt)}));
  }
  const fs::path pdf = dir_ / "align.pdf";
  std::vector<Printed> printed;
  for (size_t i = 0; i < cases.size(); ++i) printed.push_back({&bands[i], 20 + 10.0 * i, {cases[i].text}});
  PrintOnePage(pdf, printed);
  const std::vector<Word> words = PageWords(pdf, 1);
  const double left = (12 + 40 + 0.8) * kPtPerMm;
  const double right = (12 + 120 - 0.8) * kPtPerMm;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.text);
    const Word* word = FindWord(words, c.text);
    ASSERT_NE(word, nullptr);
    switch (c.align) {
      case Align::Left:
        EXPECT_NEAR(word->xMin, left, 1.0);
        break;
      case Align::Right:
        EXPECT_NEAR(word->xMax, right, 1.0);
        break;
      case Align::Center:
        EXPECT_NEAR((word->xMin + word->xMax) / 2, (left + right) / 2, 1.0);
        break;
    }
    // Poppler's box is the font's ascent to descent: about 1.16 em for
    // DejaVu. A size read at screen resolution would come out a third larger.
    EXPECT_NEAR(word->yMax - word->yMin, 1.164 * c.sizePt, 0.12 * c.sizePt);
    // Vertically centred in the cell.
    const double cellMiddle = (20 + 10.0 * i + 1 + 3.5) * kPtPerMm;
    EXPECT_NEAR((word->yMin + word->yMax) / 2, cellMiddle, 0.2 * c.sizePt);
  }
}

TEST_F(PdfSinkTest, FramesRulesAndShadingAreDrawnWhereTheBandSays) {
  BandDef shaded = MakeBand(1, 10, {Cell(0, 0, 20, 10, Align::Left)});
  shaded.shade = true;
  BandDef framed = MakeBand(2, 10, {Cell(50, 2, 40, 6)});
  framed.cells[0].box = true;
  framed.lineBelow = true;
  const fs::path pdf = dir_ / "drawing.pdf";
  PrintOnePage(pdf, {{&shaded, 30, {"Sombra"}}, {&framed, 50, {""}}});
  const Grey grey = Rasterise(pdf, 1, 150);
  const auto isShade = [](int v) { return v > 200 && v < 245; };
  // Margin coordinates: the band's left edge is 12 mm from the page's.
  EXPECT_PRED1(isShade, grey.At(12 + 100, 35)) << "shaded band interior";
  EXPECT_PRED1(isShade, grey.At(12 + 185, 31)) << "shading spans to the right margin";
  EXPECT_EQ(grey.At(12 + 100, 41), 255) << "below the shaded band";
  EXPECT_EQ(grey.At(11, 35), 255) << "left of the margin";
  EXPECT_LT(grey.At(12 + 70, 52), 160) << "top edge of the frame";
  EXPECT_LT(grey.At(12 + 90, 55), 160) << "right edge of the frame";
  EXPECT_EQ(grey.At(12 + 70, 55), 255) << "inside the frame";
  EXPECT_LT(grey.At(12 + 150, 60), 160) << "rule at the band's foot";
  EXPECT_EQ(grey.At(12 + 150, 58), 255) << "above the rule";
}

TEST_F(PdfSinkTest, ABandSplitBetweenPagesShowsOnEachPageTheLinesThatLandedThere) {
  BandDef tall = MakeBand(5, 30, {Cell(0, 0, 80, 6), Cell(0, 20, 80, 6)});
  tall.lineBelow = true;
  tall.shade = true;
  const std::vector<std::string> texts = {"Acima da quebra", "Abaixo da quebra"};
  const fs::path pdf = dir_ / "split.pdf";
  {
    PdfSink sink(pdf.string());
    CellLog log(sink, placed_);
    Feeder feed(log, page_);
    sink.BeginDocument(page_);
    feed.Page(1, 1);
    feed.PrintPart(tall, 270, texts, 0, 15, 0);
    feed.EndPage();
    feed.Page(2, 2);
    feed.PrintPart(tall, 12, texts, 15, -1, 1);
    feed.EndPage();
    sink.EndDocument(RunEnd::Completed, "");
  }
  // Each piece's words where the engine placed them, and no other: poppler
  // gives every word drawn, clipped or not, so none can hide off its page.
  ExpectEveryWordInsideItsCell(pdf);
  const std::vector<Word> first = PageWords(pdf, 1);
  const std::vector<Word> second = PageWords(pdf, 2);
  EXPECT_NE(FindWord(first, "Acima"), nullptr);
  EXPECT_EQ(FindWord(first, "Abaixo"), nullptr);
  EXPECT_NE(FindWord(second, "Abaixo"), nullptr);
  EXPECT_EQ(FindWord(second, "Acima"), nullptr);
  const Grey top = Rasterise(pdf, 1, 150);
  EXPECT_LT(top.At(12 + 100, 280), 250) << "shading of the first piece";
  EXPECT_EQ(top.At(12 + 100, 287), 255) << "nothing below the first piece";
  EXPECT_EQ(top.At(12 + 150, 285), 255) << "no rule: the band goes on";
  const Grey rest = Rasterise(pdf, 2, 150);
  EXPECT_LT(rest.At(12 + 100, 20), 250) << "shading of the rest";
  EXPECT_LT(rest.At(12 + 150, 27), 160) << "the rule at the foot of the last piece";
}

// However a run ends, the pages printed so far make a valid PDF/A-1b file:
// the page under way included, and no blank sheet added after a page that
// ended.
TEST_F(PdfSinkTest, EndedRunLeavesAValidPdfOfWhatWasPrinted) {
  struct Case {
    RunEnd end;
    int pagesEnded;
    bool bandOnOpenPage;
    int expectedPages;
    int threads;
  };
  const std::vector<Case> cases = {{RunEnd::Cancelled, 0, true, 1, 1},
                                   {RunEnd::Cancelled, 2, false, 2, 1},
                                   {RunEnd::Cancelled, 2, true, 3, 3},
                                   {RunEnd::Error, 1, true, 2, 1},
                                   {RunEnd::Error, 4, true, 5, 3},
                                   {RunEnd::Completed, 0, false, 1, 1}};
  const BandDef band = MakeBand(3, 8, {Cell(0, 0, 100, 8)});
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    const fs::path pdf = dir_ / ("ended" + std::to_string(i) + ".pdf");
    {
      PdfSink sink(pdf.string(), "Relatório", {.renderThreads = c.threads});
      CellLog log(sink, placed_);
      Feeder feed(log, page_);
      sink.BeginDocument(page_);
      for (int p = 1; p <= c.pagesEnded; ++p) {
        feed.Page(p, p);
        feed.Print(band, 20, {"Folha " + std::to_string(p)});
        feed.EndPage();
      }
      if (c.bandOnOpenPage) {
        feed.Page(c.pagesEnded + 1, c.pagesEnded + 1);
        feed.Print(band, 20, {"Folha interrompida"});
      }
      sink.EndDocument(c.end, c.end == RunEnd::Error ? "falha ao ler o banco" : "");
    }
    EXPECT_EQ(PageCount(pdf), c.expectedPages);
    const std::string note = c.end == RunEnd::Cancelled ? "*** Relatório cancelado pelo usuário."
                             : c.end == RunEnd::Error   ? "*** Erro: falha ao ler o banco"
                                                        : "";
    // The note is the only bold text; a document that printed nothing has
    // a blank page and no font.
    std::set<std::string> fonts;
    if (c.pagesEnded > 0 || c.bandOnOpenPage) fonts.insert("DejaVuSans");
    if (c.bandOnOpenPage && !note.empty()) fonts.insert("DejaVuSans-Bold");
    ExpectSoundStructure(pdf, fonts);
    ExpectPdfA1b(pdf);
    // The note has a key of its own (pdfinfo -custom shows it), mirrored in
    // the XMP metadata, which Preflight finds sound with it.
    const std::string properties = RunCommand("pdfinfo -custom " + Quoted(pdf));
    EXPECT_EQ(properties.find("Subject:"), std::string::npos) << properties;
    if (note.empty()) {
      EXPECT_EQ(properties.find("RunEnd:"), std::string::npos) << properties;
    } else {
      std::string runEnd;
      std::getline(InfoField(pdf, "RunEnd:", "-custom ") >> std::ws, runEnd);
      EXPECT_EQ(runEnd, note);
      EXPECT_NE(RunCommand("pdfinfo -meta " + Quoted(pdf)).find("<ctps:RunEnd>" + note + "</ctps:RunEnd>"),
                std::string::npos);
    }
    const std::string last = PageText(pdf, c.expectedPages);
    if (c.bandOnOpenPage) {
      EXPECT_NE(last.find("Folha interrompida"), std::string::npos) << last;
      // Below the last band of the page under way.
      EXPECT_NE(last.find(note), std::string::npos) << last;
    } else if (!note.empty()) {
      EXPECT_EQ(last.find("***"), std::string::npos) << "a page that ended gets no note: " << last;
    }
  }
}

// A character none of the fonts has prints as a box, the face's white
// vertical rectangle (U+25AF), which reads back as itself, and the rest of
// its text prints around it where the layout measured it; the page shows
// no missing-glyph box (.notdef), which PDF/A refuses.
TEST_F(PdfSinkTest, CharacterTheFontsLackPrintsAsABox) {
  const BandDef band = MakeBand(3, 10, {Cell(0, 0, 100, 10, Align::Left, false, 20)});
  const fs::path pdf = SampleFormPath().parent_path() / "missing_glyph.pdf";
  // U+10FFFC and U+10FFFD: private use, in no font installed here (a
  // character DejaVu Sans lacks but another font has comes from that one).
  PrintOnePage(pdf, {{&band, 20, {"Antes \xF4\x8F\xBF\xBC\xF4\x8F\xBF\xBD depois"}}});
  ExpectSoundStructure(pdf, {"DejaVuSans"});
  const std::vector<Word> words = PageWords(pdf, 1);
  const Word* before = FindWord(words, "Antes");
  const Word* after = FindWord(words, "depois");
  ASSERT_NE(before, nullptr);
  ASSERT_NE(after, nullptr);
  ASSERT_NE(FindWord(words, "\u25AF\u25AF"), nullptr) << "two boxes read as U+25AF: " << PageText(pdf, 1);
  ExpectPdfA1b(pdf);
  // The boxes are drawn: ink between the two words.
  const Grey grey = Rasterise(pdf, 1, 100);
  int ink = 0;
  for (double x = before->xMax / kPtPerMm + 2; x < after->xMin / kPtPerMm - 1; x += 0.25)
    for (double y = 20; y < 30; y += 0.25) ink += grey.At(x, y) < 128;
  EXPECT_GT(ink, 20);
}

// Text using thousands of distinct glyphs of one face, or hundreds
// scattered over a large CJK face, prints whole: the fonts go into the
// file, and every character reads back.
TEST_F(PdfSinkTest, TextOfThousandsOfDistinctGlyphsPrintsWhole) {
  std::u32string everyOther, scattered;
  // Of the face's own characters: those it lacks would come from fallbacks.
  hb_font_t* dejaVu = nrw::typeset::FontFamily::Find("DejaVu Sans")->Regular().HbFont();
  for (char32_t code = 0x20; code <= 0x27FE; code += 2) {
    hb_codepoint_t glyph = 0;
    if ((code < 0x7F || code > 0x9F) && hb_font_get_nominal_glyph(dejaVu, code, &glyph)) everyOther.push_back(code);
  }
  for (char32_t code = 0x4E00; scattered.size() < 900; code += 23) scattered.push_back(code);
  struct Case {
    std::string family, postScriptName;
    std::u32string text;
    // The stretches that must read back as they are: letters without
    // marks, which neither shaping nor pdftotext recompose.
    std::vector<std::pair<char32_t, char32_t>> readBack;
  };
  const Case cases[] = {
      {"DejaVu Sans", "DejaVuSans", everyOther, {{0x100, 0x17F}, {0x410, 0x44F}}},
      {"Droid Sans Fallback", "DroidSansFallback", scattered, {{0x4E00, 0x9FFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    page_.fontFamily = c.family;
    const BandDef band = MakeBand(3, 6, {Cell(0, 0, 186, 6, Align::Left, false, 5)});
    const fs::path pdf = dir_ / "many_glyphs.pdf";
    {
      PdfSink sink(pdf.string());
      Feeder feed(sink, page_);
      sink.BeginDocument(page_);
      constexpr size_t kPerLine = 60, kLinesPerPage = 40;
      for (size_t at = 0, line = 0; at < c.text.size(); at += kPerLine, ++line) {
        if (line % kLinesPerPage == 0) {
          if (line > 0) feed.EndPage();
          feed.Page(static_cast<int>(line / kLinesPerPage) + 1, static_cast<int>(line / kLinesPerPage) + 1);
        }
        std::string text;
        for (const char32_t code : c.text.substr(at, kPerLine)) Utf8Append(text, code);
        feed.Print(band, 12 + 6.0 * static_cast<double>(line % kLinesPerPage), {text});
      }
      feed.EndPage();
      bool ended = false;
      EXPECT_NO_THROW({
        sink.EndDocument(RunEnd::Completed, "");
        ended = true;
      });
      if (!ended) continue;
    }
    ExpectSoundStructure(pdf, {c.postScriptName});
    std::string read;
    for (const char ch : RunCommand("pdftotext -enc UTF-8 " + Quoted(pdf) + " -"))
      if (ch != ' ' && ch != '\n' && ch != '\f') read.push_back(ch);
    for (const auto& [first, last] : c.readBack) {
      std::string stretch;
      for (const char32_t code : c.text)
        if (code >= first && code <= last) Utf8Append(stretch, code);
      EXPECT_NE(read.find(stretch), std::string::npos)
          << "U+" << std::hex << static_cast<uint32_t>(first) << " to U+" << static_cast<uint32_t>(last);
    }
  }
}

// A face with PostScript outlines (an .otf, its glyphs in a 'CFF ' table)
// goes in as its CFF program, which viewers draw and read back: neither
// dressed as TrueType nor left out.
TEST_F(PdfSinkTest, FaceWithCffOutlinesIsEmbeddedAsCff) {
  page_.fontFamily = "TeX Gyre Heros";
  const BandDef band =
      MakeBand(3, 10, {Cell(0, 0, 100, 10, Align::Left, false, 20), Cell(100, 0, 86, 10, Align::Left, true, 20)});
  const fs::path pdf = dir_ / "cff.pdf";
  PrintOnePage(pdf, {{&band, 20, {"Atualização", "Férias"}}});
  ExpectSoundStructure(pdf, {"TeXGyreHeros-Regular", "TeXGyreHeros-Bold"}, "CID Type 0C");
  // Its CIDSet too.
  ExpectPdfA1b(pdf);
  const std::string text = PageText(pdf, 1);
  EXPECT_NE(text.find("Atualização"), std::string::npos) << text;
  EXPECT_NE(text.find("Férias"), std::string::npos) << text;
  std::ifstream in(pdf, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* entry : {"/FontFile3", "/Subtype /CIDFontType0C", "/Subtype /CIDFontType0 "})
    EXPECT_NE(bytes.find(entry), std::string::npos) << entry;
  for (const char* entry : {"/FontFile2", "/CIDFontType2", "/CIDToGIDMap"})
    EXPECT_EQ(bytes.find(entry), std::string::npos) << entry;
  // The glyphs are drawn: ink where the words are.
  const Grey grey = Rasterise(pdf, 1, 50);
  int ink = 0;
  for (double x = 0; x < 186; x += 0.5)
    for (double y = 20; y < 30; y += 0.5) ink += grey.At(page_.marginLeftMm + x, y) < 128;
  EXPECT_GT(ink, 100);
}

// The same bands make the same bytes whatever the number of threads that
// build the pages.
TEST_F(PdfSinkTest, FileIsTheSameWhateverTheNumberOfThreads) {
  SampleForm form;
  std::vector<std::string> files;
  for (const int threads : {1, 2, 7}) {
    std::ostringstream out;
    {
      PdfSink sink(out, "threads.pdf", "Atualização da CTPS", {.renderThreads = threads, .creationTime = 1735689600});
      CellLog log(sink, placed_);
      Feeder feed(log, page_);
      int sheet = 0;
      sink.BeginDocument(page_);
      for (const char* name : {"Maria da Conceição Araújo", "João Estêvão Gonçalves", "Ana Ülrich Øster"})
        form.Card(feed, sheet, name, 70);
      sink.EndDocument(RunEnd::Completed, "");
    }
    files.push_back(out.str());
  }
  EXPECT_GT(files[0].size(), 10u * 1000);
  for (size_t i = 1; i < files.size(); ++i) EXPECT_TRUE(files[i] == files[0]) << "file " << i << " differs";
}

// Pages written as they end, not at the document's end: with worker threads
// at most a few pages per worker are still on their way.
// A document of more pages than PDF/A lets one array hold (8,191) is still
// PDF/A-1b: its page tree is split in nodes, and every page is in it.
TEST_F(PdfSinkTest, DocumentOfNineThousandPagesIsPdfA1b) {
  const BandDef band = MakeBand(3, 6, {Cell(0, 0, 60, 6)});
  const fs::path pdf = dir_ / "many_pages.pdf";
  {
    PdfSink sink(pdf.string(), "Relatório", {.renderThreads = 4});
    Feeder feed(sink, page_);
    sink.BeginDocument(page_);
    for (int p = 1; p <= 9000; ++p) {
      feed.Page(p, p);
      feed.Print(band, 20, {"Folha " + std::to_string(p)});
      feed.EndPage();
    }
    sink.EndDocument(RunEnd::Completed, "");
  }
  EXPECT_EQ(PageCount(pdf), 9000);
  EXPECT_NE(PageText(pdf, 9000).find("Folha 9000"), std::string::npos);
  EXPECT_NE(PageText(pdf, 4097).find("Folha 4097"), std::string::npos);
  ExpectPdfA1b(pdf);
}

TEST_F(PdfSinkTest, PagesReachTheFileBeforeTheDocumentEnds) {
  const BandDef band = MakeBand(3, 6, {Cell(0, 0, 60, 6), Cell(60, 0, 60, 6, Align::Right)});
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    // A stream without a file's buffer, so what was written shows at once.
    std::ostringstream out;
    PdfSink sink(out, "streaming.pdf", "Relatório", {.renderThreads = threads});
    CellLog log(sink, placed_);
    Feeder feed(log, page_);
    sink.BeginDocument(page_);
    const auto pagesInFile = [&] {
      const std::string bytes = out.str();
      size_t pages = 0;
      for (size_t at = bytes.find("/Type /Page "); at != std::string::npos; at = bytes.find("/Type /Page ", at + 1))
        ++pages;
      return static_cast<int>(pages);
    };
    for (int p = 1; p <= 50; ++p) {
      feed.Page(p, p);
      for (int row = 0; row < 40; ++row) {
        feed.Print(band, 20 + 6.0 * row,
                   {"Linha " + std::to_string(p * 100 + row), std::to_string(p * 7919 + row)});
      }
      feed.EndPage();
      if (p % 10 == 0) {
        EXPECT_GE(pagesInFile(), threads == 1 ? p : p - 2 * threads) << "after page " << p;
      }
    }
    sink.EndDocument(RunEnd::Completed, "");
    const fs::path pdf = dir_ / "streaming.pdf";
    std::ofstream(pdf, std::ios::binary) << out.str();
    EXPECT_EQ(PageCount(pdf), 50);
  }
}

TEST_F(PdfSinkTest, FileThatCannotBeCreatedIsReportedInPortuguese) {
  const fs::path pdf = dir_ / "pasta-inexistente" / "relatorio.pdf";
  PdfSink sink(pdf.string());
  try {
    sink.BeginDocument(page_);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    const std::string message = e.Message();
    EXPECT_NE(message.find("Não foi possível criar o arquivo PDF"), std::string::npos) << message;
    EXPECT_NE(message.find(pdf.string()), std::string::npos) << message;
  }
  EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(PdfSinkTest, NothingTouchesTheFileBeforeTheDocumentBegins) {
  const fs::path pdf = dir_ / "later.pdf";
  { PdfSink sink(pdf.string()); }
  EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(PdfSinkTest, PageSizeComesFromThePageDefinition) {
  page_.widthMm = 297;
  page_.heightMm = 210;
  const fs::path pdf = dir_ / "landscape.pdf";
  {
    PdfSink sink(pdf.string());
    sink.BeginDocument(page_);
    sink.EndDocument(RunEnd::Completed, "");
  }
  // "Page size:      841.89 x 595.276 pts"
  double width = 0;
  double height = 0;
  std::string by;
  InfoField(pdf, "Page size:") >> width >> by >> height;
  EXPECT_NEAR(width, 297 * kPtPerMm, 0.5);
  EXPECT_NEAR(height, 210 * kPtPerMm, 0.5);
}

// The page's lines as poppler finds them, from the top, each with its words
// left to right, each word spelt by its glyphs in the order they are drawn.
std::vector<std::vector<std::string>> LinesOfWords(const std::vector<Word>& words) {
  std::map<long, std::vector<const Word*>> byTop;
  for (const Word& word : words) byTop[std::lround(word.yMin)].push_back(&word);
  std::vector<std::vector<std::string>> lines;
  for (auto& [top, line] : byTop) {
    std::sort(line.begin(), line.end(), [](const Word* a, const Word* b) { return a->xMin < b->xMin; });
    auto& texts = lines.emplace_back();
    for (const Word* word : line) texts.push_back(word->text);
  }
  return lines;
}

// The glyph ids a content stream draws, as the hex digits of its strings
// one after the other (corrections between them left out).
std::string DrawnGlyphs(const fs::path& pdf) {
  const std::string content = RunCommand("qpdf --qdf --object-streams=disable " + Quoted(pdf) + " -");
  std::string hex;
  for (size_t at = content.find("BT\n"); at != std::string::npos; at = content.find("BT\n", at + 1)) {
    const size_t end = content.find("ET\n", at);
    bool inString = false;
    for (size_t i = at; i < end; ++i) {
      if (content[i] == '<' || content[i] == '>') inString = content[i] == '<';
      else if (inString) hex.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(content[i]))));
    }
  }
  return hex;
}

// Hebrew and Arabic lines, and lines that mix them with Portuguese, Latin
// and digits, drawn in the order of the bidirectional algorithm: words and
// letters as they stand on the page, left to right. The Arabic letters take
// their joined forms, and what a viewer copies is the text as stored.
TEST_F(PdfSinkTest, RightToLeftTextIsDrawnInVisualOrderAndCopiesInLogicalOrder) {
  struct Case {
    const char* text;
    std::vector<std::string> shown;  // poppler's words, left to right
  };
  const std::vector<Case> cases = {
      {"שלום עולם", {"םלוע", "םולש"}},
      {"عرب مدرسة", {"ةسردم", "برع"}},
      {"Nome: שלום עולם e mais", {"Nome:", "םלוע", "םולש", "e", "mais"}},
      {"Cargo: مدرسة 12", {"Cargo:", "12", "ةسردم"}},
      {"שלום ABC 123 עולם", {"םלוע", "ABC", "123", "םולש"}},
      {"عدد 2024 فقط", {"طقف", "2024", "ددع"}},
  };
  std::vector<BandDef> bands;
  for (size_t i = 0; i < cases.size(); ++i) bands.push_back(MakeBand(1, 8, {Cell(10, 1, 150, 7)}));
  const fs::path pdf = dir_ / "right_to_left.pdf";
  std::vector<Printed> printed;
  for (size_t i = 0; i < cases.size(); ++i) printed.push_back({&bands[i], 20 + 10.0 * i, {cases[i].text}});
  // Mostly Portuguese, as a report's page is.
  BandDef caption = MakeBand(1, 8, {Cell(10, 1, 150, 7)});
  printed.push_back({&caption, 100, {"Relação de empregados e seus cargos no período informado pelo empregador"}});
  PrintOnePage(pdf, printed);
  ExpectSoundStructure(pdf, {"DejaVuSans"});

  const std::vector<Word> words = PageWords(pdf, 1);
  const auto lines = LinesOfWords(words);
  ASSERT_EQ(lines.size(), cases.size() + 1) << PageText(pdf, 1);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(lines[i], cases[i].shown);
    // Every line starts at its cell's left edge, as a left-aligned one must.
    const Word* first = FindWord(words, cases[i].shown.front());
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->xMin, (12 + 10 + 0.8) * kPtPerMm, 1.0);
  }

  // Joined forms, left to right: beh alone (reh does not join the letter
  // after it: the letter's own glyph), reh final, ain initial.
  const typeset::Face& face = typeset::FontFamily::Find("DejaVu Sans")->Regular();
  std::string joined;
  for (const hb_codepoint_t form : {0x0628u, 0xFEAEu, 0xFECBu}) {
    hb_codepoint_t glyph = 0;
    ASSERT_TRUE(hb_font_get_nominal_glyph(face.HbFont(), form, &glyph));
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", glyph);
    joined += hex;
  }
  EXPECT_NE(DrawnGlyphs(pdf).find(joined), std::string::npos) << DrawnGlyphs(pdf);

  // Copied back, each right-to-left line is the text as stored; poppler
  // brackets the runs it reordered with directional marks.
  std::string copied = RunCommand("pdftotext -enc UTF-8 " + Quoted(pdf) + " -");
  for (const char* mark : {"\u202A", "\u202B", "\u202C"}) {
    for (size_t at = copied.find(mark); at != std::string::npos; at = copied.find(mark)) copied.erase(at, 3);
  }
  for (const char* stored : {"שלום עולם", "عرب مدرسة"}) EXPECT_NE(copied.find(stored), std::string::npos) << copied;
}

// The way through a document of cards: a bookmark per card opening at its
// first page (under its company's when there are several), page labels
// from 1 at each card, the companies as author, the period as subject, the
// keywords, /Lang and the title shown by viewers; still PDF/A-1b.
TEST_F(PdfSinkTest, CardsGiveBookmarksPageLabelsAndInformation) {
  struct Card {
    std::string registration, employee, company;
    int pages;
  };
  struct Case {
    std::vector<Card> cards;
    std::string author;
  };
  const std::vector<Case> cases = {
      {{{"Ficha 1", "Ana Souza", "Alfa Ltda.", 2}, {"Ficha 2", "Caio Lima", "Alfa Ltda.", 1}}, "Alfa Ltda."},
      {{{"Ficha 1", "Ana Souza", "Alfa Ltda.", 1},
        {"Ficha 7", "Bia Reis", "Beta S.A.", 3},
        {"Ficha 2", "Caio Lima", "Alfa Ltda.", 1}},
       "Alfa Ltda.; Beta S.A."}};
  const BandDef band = MakeBand(3, 8, {Cell(0, 0, 100, 8)});
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const fs::path pdf = dir_ / ("cards" + std::to_string(i) + ".pdf");
    std::vector<int> firstPages;
    int sheet = 0;
    {
      PdfSink sink(pdf.string(), "Atualização da CTPS", {.keywords = "CTPS, carteira"});
      Feeder feed(sink, page_);
      sink.BeginDocument(page_);
      for (const Card& card : cases[i].cards) {
        sink.BeginCard({.registration = card.registration,
                        .employee = card.employee,
                        .company = card.company,
                        .periodStart = "01/01/2024",
                        .periodEnd = "31/12/2024"});
        firstPages.push_back(sheet);
        for (int p = 1; p <= card.pages; ++p) {
          feed.Page(p, ++sheet);
          feed.Print(band, 20, {card.employee});
          feed.EndPage();
        }
      }
      sink.EndDocument(RunEnd::Completed, "");
    }
    ExpectPdfA1b(pdf);
    const std::string info = RunCommand("pdfinfo " + Quoted(pdf));
    for (const std::string& line : {"Author:          " + cases[i].author, std::string("Subject:         Período de 01/01/2024 a 31/12/2024"),
                                   std::string("Keywords:        CTPS, carteira")})
      EXPECT_NE(info.find(line + "\n"), std::string::npos) << line << " in:\n" << info;
    const nlohmann::json doc = nlohmann::json::parse(
        RunCommand("qpdf --json --json-key=outlines --json-key=pagelabels --json-key=qpdf " + Quoted(pdf)));
    // The labels: one range per card, decimal from 1.
    std::vector<int> labelled;
    for (const auto& range : doc["pagelabels"]) {
      labelled.push_back(range["index"].get<int>());
      EXPECT_EQ(range["label"]["/S"], "/D");
    }
    EXPECT_EQ(labelled, firstPages);
    // The bookmarks, flat for one company, under the company's for several.
    std::vector<std::pair<std::string, int>> marks;
    std::vector<std::string> parents;
    const auto addMark = [&](const nlohmann::json& item) {
      marks.emplace_back(item["title"].get<std::string>(), item["destpageposfrom1"].get<int>() - 1);
    };
    for (const auto& item : doc["outlines"]) {
      if (item["kids"].empty()) {
        addMark(item);
        continue;
      }
      parents.push_back(item["title"].get<std::string>());
      for (const auto& kid : item["kids"]) addMark(kid);
    }
    std::vector<std::pair<std::string, int>> expected;
    for (size_t c = 0; c < cases[i].cards.size(); ++c)
      expected.emplace_back(cases[i].cards[c].registration + " - " + cases[i].cards[c].employee, firstPages[c]);
    if (parents.empty()) {
      EXPECT_EQ(marks, expected);
    } else {
      // Cards of one company are grouped under it, in the order they came.
      EXPECT_EQ(parents, (std::vector<std::string>{"Alfa Ltda.", "Beta S.A."}));
      EXPECT_EQ(marks, (std::vector<std::pair<std::string, int>>{expected[0], expected[2], expected[1]}));
    }
    const std::string catalog = RunCommand("qpdf --show-object=trailer " + Quoted(pdf) + " ; qpdf --show-object=1 " +
                                           Quoted(pdf));
    EXPECT_NE(catalog.find("/Lang (pt-BR)"), std::string::npos) << catalog;
    EXPECT_NE(catalog.find("/DisplayDocTitle true"), std::string::npos) << catalog;
  }
}

// More cards than one leaf of the page labels' number tree holds: the
// labels go under leaves with their limits, every card's read back, and
// the file stays PDF/A-1b (no array past 8,191 elements).
TEST_F(PdfSinkTest, PageLabelsOfManyCardsGoUnderLeaves) {
  const fs::path pdf = dir_ / "labels.pdf";
  const int cards = static_cast<int>(pdf::kLabelsPerLeaf) + 52;
  const BandDef band = MakeBand(3, 8, {Cell(0, 0, 100, 8)});
  {
    PdfSink sink(pdf.string(), "Relatório", {.renderThreads = 4});
    Feeder feed(sink, page_);
    sink.BeginDocument(page_);
    for (int card = 1; card <= cards; ++card) {
      sink.BeginCard({.registration = std::to_string(card), .employee = "Ana", .company = "Alfa"});
      feed.Page(1, card);
      feed.Print(band, 20, {"Cartão " + std::to_string(card)});
      feed.EndPage();
    }
    sink.EndDocument(RunEnd::Completed, "");
  }
  const nlohmann::json labels =
      nlohmann::json::parse(RunCommand("qpdf --json --json-key=pagelabels " + Quoted(pdf)))["pagelabels"];
  ASSERT_EQ(labels.size(), static_cast<size_t>(cards));
  for (int i = 0; i < cards; ++i) EXPECT_EQ(labels[static_cast<size_t>(i)]["index"], i);
  EXPECT_NE(RunCommand("qpdf --show-object=1 " + Quoted(pdf)).find("/PageLabels"), std::string::npos);
  ExpectPdfA1b(pdf);
}

}  // namespace
}  // namespace nrw::render
