// Two work cards printed by the report engine into the PDF and the HTML
// sink, read back with poppler's tools and as text: one sheet per page the
// engine opened, page numbers that start again with each card, a band that
// does not fit carried to the next page, and accented captions intact.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/render/html_sink.h"
#include "host/render/pdf_sink.h"
#include "host/report/report.h"
#include "render/sink_test_support.h"

namespace nrw::render {
namespace {

namespace fs = std::filesystem;
using report::BandDef;
using report::CellDef;
using report::CellSource;
using test::Quoted;
using test::RunCommand;

constexpr double kPtPerMm = 72.0 / 25.4;

CellDef Cell(CellSource source, std::string value, double xMm, double widthMm, std::string prefix = "") {
  CellDef cell;
  cell.source = source;
  cell.value = std::move(value);
  cell.xMm = xMm;
  cell.widthMm = widthMm;
  cell.prefix = std::move(prefix);
  return cell;
}

BandDef Band(int number, double heightMm, std::vector<CellDef> cells) {
  BandDef band;
  band.number = number;
  band.heightMm = heightMm;
  band.cells = std::move(cells);
  return band;
}

// A page 100 mm tall: 10 mm margins and an 8 mm header leave a body of 72 mm.
report::Layout SmallCard() {
  report::Layout layout;
  layout.page.heightMm = 100;
  layout.page.marginTopMm = layout.page.marginBottomMm = 10;
  layout.hasPageHeader = true;
  layout.pageHeader = Band(0, 8, {Cell(CellSource::Text, "Atualização da CTPS", 0, 120),
                                  Cell(CellSource::PageNumber, "", 150, 36, "Página ")});
  layout.pageHeader.cells[1].align = report::Align::Right;
  layout.pageHeader.cells[1].ofPages = " de ";
  const auto add = [&](BandDef band) { layout.bands[band.number] = std::move(band); };
  add(Band(8, 10, {Cell(CellSource::Parameter, "RMatricula", 0, 60)}));
  add(Band(9, 8, {Cell(CellSource::Text, "Salários", 0, 40)}));
  add(Band(10, 5, {Cell(CellSource::Parameter, "C1", 0, 30), Cell(CellSource::Parameter, "C2", 30, 30)}));
  add(Band(13, 8, {Cell(CellSource::Text, "Férias", 0, 40)}));
  add(Band(29, 8, {Cell(CellSource::Text, "Rescisão", 0, 40)}));
  add(Band(40, 30, {Cell(CellSource::Text, "Quadro-que-não-cabe", 0, 80)}));
  return layout;
}

// Card 1 fills 68 of the 72 mm with band 8, the salaries title and ten rows,
// so the 30 mm band 40 starts its second page; card 2 takes one page.
void PrintTwoCards(TnrwReport& report) {
  TnpqPowerParam& params = report.GetParams();
  for (const char* name : {"C1", "C2", "RMatricula"}) params.Add(name, TnpqParamKind::Text, "");
  report.SetPageNo(0);
  params.SetValues("RMatricula", "Ficha Primeira");
  report.RepPrintSection(8);
  report.RepPrintSection(9);
  for (int row = 1; row <= 10; ++row) {
    params.SetValues("C1", "Linha" + std::to_string(row));
    params.SetValues("C2", "R$ 1.234,5" + std::to_string(row % 10));
    report.RepPrintSection(10);
  }
  report.RepPrintSection(40);
  report.RepPrintSection(13);
  report.RepPrintSection(29);
  report.SetCSLIsPageEnd(true);

  report.SetPageNo(0);
  params.SetValues("RMatricula", "Ficha Segunda");
  report.RepPrintSection(8);
  report.RepPrintSection(13);
  report.SetCSLIsPageEnd(true);
  report.Finish(report::RunEnd::Completed, "");
}

int PageCount(const fs::path& pdf) {
  std::istringstream info(RunCommand("pdfinfo " + Quoted(pdf)));
  for (std::string line; std::getline(info, line);)
    if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
  return -1;
}

std::string SheetText(const fs::path& pdf, int sheet) {
  const std::string n = std::to_string(sheet);
  return RunCommand("pdftotext -enc UTF-8 -layout -f " + n + " -l " + n + " " + Quoted(pdf) + " -");
}

// The top of a word on a sheet, in millimetres from the page's top edge; -1
// when the sheet lacks it.
double WordTopMm(const fs::path& pdf, int sheet, const std::string& word) {
  const std::string n = std::to_string(sheet);
  const std::string boxes = RunCommand("pdftotext -enc UTF-8 -bbox -f " + n + " -l " + n + " " + Quoted(pdf) + " -");
  const size_t at = boxes.find(">" + word + "</word>");
  if (at == std::string::npos) return -1;
  const size_t y = boxes.rfind("yMin=\"", at);
  return std::stod(boxes.substr(y + 6, 16)) / kPtPerMm;
}

class PageReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("ctps-page-report-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(PageReportTest, PdfHasTheEnginesPagesWithPageNumbersPerCard) {
  const fs::path pdf = dir_ / "cartoes.pdf";
  {
    PdfSink sink(pdf.string(), "Atualização da CTPS");
    TnrwReport report(SmallCard(), sink);
    PrintTwoCards(report);
  }
  ASSERT_EQ(PageCount(pdf), 3);
  struct Sheet {
    int sheet;
    std::vector<std::string> has;
    std::vector<std::string> lacks;
  };
  const Sheet sheets[] = {
      {1, {"Página 1 de 2", "Ficha Primeira", "Salários", "Linha10", "R$ 1.234,50"}, {"Quadro-que-não-cabe", "Férias"}},
      {2, {"Página 2 de 2", "Quadro-que-não-cabe", "Férias", "Rescisão"}, {"Ficha", "Linha"}},
      {3, {"Página 1 de 1", "Ficha Segunda", "Férias"}, {"Rescisão", "Quadro-que-não-cabe"}},
  };
  for (const Sheet& s : sheets) {
    const std::string text = SheetText(pdf, s.sheet);
    for (const std::string& t : s.has)
      EXPECT_NE(text.find(t), std::string::npos) << "sheet " << s.sheet << " lacks " << t << ":\n" << text;
    for (const std::string& t : s.lacks)
      EXPECT_EQ(text.find(t), std::string::npos) << "sheet " << s.sheet << " has " << t << ":\n" << text;
  }
  // The carried band opens its page's body, right below the 8 mm header.
  const double top = WordTopMm(pdf, 2, "Quadro-que-não-cabe");
  EXPECT_GT(top, 18);
  EXPECT_LT(top, 18 + 30);
}

TEST_F(PageReportTest, HtmlHasTheEnginesPagesWithPageNumbersPerCard) {
  std::ostringstream out;
  {
    HtmlSink sink(out, "Atualização da CTPS");
    TnrwReport report(SmallCard(), sink);
    PrintTwoCards(report);
  }
  const std::string html = out.str();
  EXPECT_NE(html.find("<title>Atualização da CTPS</title>"), std::string::npos);
  // The pages in order, each with what the engine printed on it.
  std::vector<std::string> pages;
  for (size_t at = html.find("<section class=\"page\""); at != std::string::npos;) {
    const size_t next = html.find("<section class=\"page\"", at + 1);
    pages.push_back(html.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  ASSERT_EQ(pages.size(), 3u);
  struct Page {
    std::string opening;  // the page box's own numbers
    std::vector<std::string> has;
    std::vector<std::string> lacks;
  };
  const Page expected[] = {
      {"data-page=\"1\" data-sheet=\"1\"", {">Página 1 de 2<", ">Salários<", ">Linha10<"}, {"data-band=\"40\"", ">Férias<"}},
      {"data-page=\"2\" data-sheet=\"2\"",
       {">Página 2 de 2<", "data-band=\"40\"", ">Quadro-que-não-cabe<", ">Férias<", ">Rescisão<"},
       {"data-band=\"8\"", "data-band=\"10\""}},
      {"data-page=\"1\" data-sheet=\"3\"", {">Página 1 de 1<", ">Ficha Segunda<", ">Férias<"}, {">Rescisão<"}},
  };
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page box " + std::to_string(i + 1));
    EXPECT_NE(pages[i].find(expected[i].opening), std::string::npos) << pages[i].substr(0, 80);
    for (const std::string& t : expected[i].has) EXPECT_NE(pages[i].find(t), std::string::npos) << t;
    for (const std::string& t : expected[i].lacks) EXPECT_EQ(pages[i].find(t), std::string::npos) << t;
  }
  // The carried band opens its page's body (0 mm from the printable area's
  // top is the header; the body starts below its 8 mm).
  EXPECT_NE(pages[1].find("data-band=\"40\" style=\"top: 8mm"), std::string::npos) << pages[1];
}

}  // namespace
}  // namespace nrw::render
