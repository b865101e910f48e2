// The PDF sink, fed bands by hand and read back with poppler's tools: pages,
// texts with accents, where the words land, and the pixels of frames, rules,
// shading and margins.
#include "host/render/pdf_sink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/render/sink_factory.h"
#include "host/sysutils/sysutils.h"
#include "render/sink_test_support.h"

namespace nrw::render {
namespace {

using test::Cell;
using test::Feeder;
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
std::istringstream InfoField(const fs::path& pdf, const std::string& label) {
  const std::string info = RunCommand("pdfinfo " + Quoted(pdf));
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

const Word* FindWord(const std::vector<Word>& words, const std::string& text) {
  for (const Word& word : words) {
    if (word.text == text) return &word;
  }
  return nullptr;
}

// A page rendered in grey levels (0 black, 255 white) at a given resolution.
struct Grey {
  int width = 0;
  int height = 0;
  double pxPerMm = 0;
  std::vector<unsigned char> pixels;
  int At(double xMm, double yMm) const {
    const int x = static_cast<int>(xMm * pxPerMm);
    const int y = static_cast<int>(yMm * pxPerMm);
    return pixels[static_cast<size_t>(y) * width + x];
  }
};

Grey Rasterise(const fs::path& pdf, int sheet, int dpi) {
  const fs::path prefix = pdf.parent_path() / ("raster" + std::to_string(sheet));
  const std::string n = std::to_string(sheet);
  RunCommand("pdftoppm -gray -r " + std::to_string(dpi) + " -f " + n + " -l " + n +
             " -singlefile " + Quoted(pdf) + " " + Quoted(prefix));
  std::ifstream in(prefix.string() + ".pgm", std::ios::binary);
  std::string magic;
  int maxValue = 0;
  Grey grey;
  in >> magic >> grey.width >> grey.height >> maxValue;
  in.get();
  EXPECT_EQ(magic, "P5");
  EXPECT_EQ(maxValue, 255);
  grey.pxPerMm = dpi / 25.4;
  grey.pixels.resize(static_cast<size_t>(grey.width) * grey.height);
  in.read(reinterpret_cast<char*>(grey.pixels.data()),
          static_cast<std::streamsize>(grey.pixels.size()));
  EXPECT_TRUE(in) << "short raster " << prefix;
  return grey;
}

class PdfSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("pdf_sink_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  PageDef page_;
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
    Feeder feed(sink);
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

  const std::string fonts = RunCommand("pdffonts " + Quoted(pdf));
  EXPECT_NE(fonts.find("DejaVuSans-Bold"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("DejaVuSans "), std::string::npos) << fonts;
  EXPECT_NE(RunCommand("pdfinfo " + Quoted(pdf)).find("A4"), std::string::npos);
}

TEST_F(PdfSinkTest, NothingIsPrintedPastTheRightMarginOrPastItsCell) {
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
    Feeder feed(sink);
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

  // The long reason goes on to further lines of its own cell: its last
  // word is printed, and ends before the position column.
  const double positionColumnPt = (12 + 110 - 0.8) * kPtPerMm;
  bool sawLastWord = false;
  for (const Word& word : PageWords(pdf, 1)) {
    if (word.text.find("único") != std::string::npos) {
      sawLastWord = true;
      EXPECT_LE(word.xMax, positionColumnPt + 0.5) << word.text;
    }
  }
  EXPECT_TRUE(sawLastWord);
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
  {
    PdfSink sink(pdf.string());
    Feeder feed(sink);
    sink.BeginDocument(page_);
    feed.Page(1, 1);
    for (size_t i = 0; i < cases.size(); ++i) feed.Print(bands[i], 20 + 10.0 * i, {cases[i].text});
    sink.EndDocument(RunEnd::Completed, "");
  }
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
  {
    PdfSink sink(pdf.string());
    Feeder feed(sink);
    sink.BeginDocument(page_);
    feed.Page(1, 1);
    feed.Print(shaded, 30, {"Sombra"});
    feed.Print(framed, 50, {""});
    feed.EndPage();
    sink.EndDocument(RunEnd::Completed, "");
  }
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
    Feeder feed(sink);
    sink.BeginDocument(page_);
    feed.Page(1, 1);
    feed.PrintPart(tall, 270, texts, 0, 15, 0);
    feed.EndPage();
    feed.Page(2, 2);
    feed.PrintPart(tall, 12, texts, 15, -1, 1);
    feed.EndPage();
    sink.EndDocument(RunEnd::Completed, "");
  }
  const std::string first = PageText(pdf, 1);
  const std::string second = PageText(pdf, 2);
  EXPECT_NE(first.find("Acima da quebra"), std::string::npos) << first;
  EXPECT_EQ(first.find("Abaixo"), std::string::npos) << first;
  EXPECT_NE(second.find("Abaixo da quebra"), std::string::npos) << second;
  EXPECT_EQ(second.find("Acima"), std::string::npos) << second;
  const Grey top = Rasterise(pdf, 1, 150);
  EXPECT_LT(top.At(12 + 100, 280), 250) << "shading of the first piece";
  EXPECT_EQ(top.At(12 + 100, 287), 255) << "nothing below the first piece";
  EXPECT_EQ(top.At(12 + 150, 285), 255) << "no rule: the band goes on";
  const Grey rest = Rasterise(pdf, 2, 150);
  EXPECT_LT(rest.At(12 + 100, 20), 250) << "shading of the rest";
  EXPECT_LT(rest.At(12 + 150, 27), 160) << "the rule at the foot of the last piece";
}

// However a run ends, the pages printed so far make a valid PDF: the page
// under way included, and no blank sheet added after a page that ended.
TEST_F(PdfSinkTest, EndedRunLeavesAValidPdfOfWhatWasPrinted) {
  struct Case {
    RunEnd end;
    int pagesEnded;
    bool bandOnOpenPage;
    int expectedPages;
  };
  const std::vector<Case> cases = {{RunEnd::Cancelled, 0, true, 1},
                                   {RunEnd::Cancelled, 2, false, 2},
                                   {RunEnd::Cancelled, 2, true, 3},
                                   {RunEnd::Error, 1, true, 2},
                                   {RunEnd::Completed, 0, false, 1}};
  const BandDef band = MakeBand(3, 8, {Cell(0, 0, 100, 8)});
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    const fs::path pdf = dir_ / ("ended" + std::to_string(i) + ".pdf");
    {
      PdfSink sink(pdf.string());
      Feeder feed(sink);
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
      sink.EndDocument(c.end, c.end == RunEnd::Error ? "falha" : "");
    }
    EXPECT_EQ(PageCount(pdf), c.expectedPages);
    if (c.bandOnOpenPage) {
      EXPECT_NE(PageText(pdf, c.expectedPages).find("Folha interrompida"), std::string::npos);
    }
  }
}

TEST_F(PdfSinkTest, PagesReachTheFileBeforeTheDocumentEnds) {
  const fs::path pdf = dir_ / "streaming.pdf";
  const BandDef band = MakeBand(3, 6, {Cell(0, 0, 60, 6), Cell(60, 0, 60, 6, Align::Right)});
  PdfSink sink(pdf.string());
  Feeder feed(sink);
  sink.BeginDocument(page_);
  const auto printPages = [&](int from, int to) {
    for (int p = from; p <= to; ++p) {
      feed.Page(p, p);
      for (int row = 0; row < 40; ++row) {
        feed.Print(band, 20 + 6.0 * row,
                   {"Linha " + std::to_string(p * 100 + row), std::to_string(p * 7919 + row)});
      }
      feed.EndPage();
    }
  };
  printPages(1, 50);
  const auto afterFifty = fs::file_size(pdf);
  printPages(51, 100);
  const auto afterHundred = fs::file_size(pdf);
  // Fifty pages of rows are well past any write buffer; held back until the
  // end, they would leave the file empty or barely growing.
  EXPECT_GT(afterFifty, 20u * 1000) << "pages held back until the end";
  EXPECT_GT(afterHundred, afterFifty + afterFifty / 2);
  sink.EndDocument(RunEnd::Completed, "");
  EXPECT_EQ(PageCount(pdf), 100);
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

}  // namespace
}  // namespace nrw::render
