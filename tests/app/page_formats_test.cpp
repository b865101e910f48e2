// ctps-report writing the page formats: the format chosen by --format or by
// the extension of --out, a PDF only ever to a file made under a temporary
// name, and the demo report printed as the README tells a newcomer to.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/program_fixture.h"
#include "support/grey_image.h"

namespace {

using namespace ctps::test;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class PageFormats : public ProgramTest {
 protected:
  void SetUp() override { MakeFolder("Padaria São João Ltda", "Ana Araújo", "Bia Conceição"); }

  // Always from the test's folder, so a file written beside the current
  // directory by mistake shows up among the leftovers.
  Outcome Ctps(const std::vector<std::string>& args) const { return ProgramTest::Ctps(args, true); }
  Outcome Run(std::vector<std::string> args) const {
    args.insert(args.begin(), {"run", "--db", db_, "--quiet", "--param", "pDataEmissao=31/12/2024"});
    return Ctps(args);
  }
  // What a poppler tool prints for a PDF: `tool OPTIONS 'pdf' AFTER`.
  static std::string Poppler(const std::string& tool, const fs::path& pdf, const std::string& after = "") {
    std::string output;
    FILE* pipe = popen((tool + " " + Quote(pdf.string()) + " " + after + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    for (size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, read);
    EXPECT_EQ(pclose(pipe), 0) << tool << " " << pdf << "\n" << output;
    return output;
  }
  static int Pages(const fs::path& pdf) {
    std::istringstream info(Poppler("pdfinfo", pdf));
    for (std::string line; std::getline(info, line);)
      if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
    return -1;
  }
  static std::string SheetText(const fs::path& pdf, int sheet) {
    const std::string n = std::to_string(sheet);
    return Poppler("pdftotext -enc UTF-8 -layout -f " + n + " -l " + n, pdf, "-");
  }
};

TEST_F(PageFormats, FormatComesFromTheOptionOrElseFromTheExtension) {
  struct Case {
    std::vector<std::string> args;
    std::string file;   // written in the test's folder
    std::string magic;  // how the file starts
  };
  const Case cases[] = {
      {{"--out", "cartoes.pdf"}, "cartoes.pdf", "%PDF-"},
      {{"--out", "CARTOES.PDF"}, "CARTOES.PDF", "%PDF-"},
      {{"--out", "cartoes.html"}, "cartoes.html", "<!DOCTYPE html>"},
      {{"--out", "cartoes.htm"}, "cartoes.htm", "<!DOCTYPE html>"},
      {{"--format", "pdf", "--out", "cartoes.dat"}, "cartoes.dat", "%PDF-"},
      {{"--format", "html", "--out", "cartoes.pdf"}, "cartoes.pdf", "<!DOCTYPE html>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 1] + " " + c.args[0]);
    const Outcome run = Run(c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadAll(dir_ / c.file).rfind(c.magic, 0), 0u);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{c.file}) << "the temporary file became the target";
    fs::remove(dir_ / c.file);
  }
}

TEST_F(PageFormats, PdfHasOneCardPerContractWithItsTexts) {
  const Outcome run = Run({"--out", "cartoes.pdf"});
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path pdf = dir_ / "cartoes.pdf";
  ASSERT_EQ(Pages(pdf), 2);
  EXPECT_NE(Poppler("pdfinfo", pdf).find("Atualização da CTPS"), std::string::npos) << "the document's title";
  struct Sheet {
    int sheet;
    std::vector<std::string> texts;
  };
  const Sheet sheets[] = {
      {1, {"Padaria São João Ltda", "Ana Araújo", "Ficha F1", "Página 1", "Salários", "Anotações"}},
      {2, {"Padaria São João Ltda", "Bia Conceição", "Livro L2 - Folha 20", "Página 1", "Férias"}},
  };
  for (const Sheet& s : sheets) {
    const std::string text = SheetText(pdf, s.sheet);
    for (const std::string& expected : s.texts)
      EXPECT_NE(text.find(expected), std::string::npos) << "sheet " << s.sheet << " lacks " << expected << ":\n" << text;
  }
}

TEST_F(PageFormats, HtmlGoesToStandardOutputButPdfIsRefused) {
  const Outcome html = Run({"--format", "html"});
  ASSERT_EQ(html.status, 0) << html.err;
  EXPECT_EQ(html.out.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(Count(html.out, "<section class=\"page\""), 2u) << "one page per card";
  EXPECT_NE(html.out.find("Padaria São João Ltda"), std::string::npos);
  EXPECT_NE(html.out.find("Bia Conceição"), std::string::npos);

  const Outcome pdf = Run({"--format", "pdf"});
  EXPECT_EQ(pdf.status, 2);
  EXPECT_EQ(pdf.out, "") << "nothing binary reaches the terminal";
  EXPECT_NE(pdf.err.find("saída padrão"), std::string::npos) << pdf.err;
  EXPECT_NE(pdf.err.find("--out"), std::string::npos) << pdf.err;
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(PageFormats, AFailedPdfRunLeavesNothingAtTheTargetAndKeepsAnEarlierFile) {
  const std::vector<std::string> failing = {"--param", "pDataInicial=01/01/2021", "--param", "pDataFinal=01/01/2020"};
  std::vector<std::string> args = failing;
  args.insert(args.end(), {"--out", "novo.pdf"});
  Outcome run = Run(args);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});

  std::ofstream(dir_ / "antigo.pdf") << "anterior\n";
  args = failing;
  args.insert(args.end(), {"--out", "antigo.pdf"});
  run = Run(args);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadAll(dir_ / "antigo.pdf"), "anterior\n");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"antigo.pdf"});
}

// SOURCE_DATE_EPOCH is read when the run starts: a number of seconds in
// range is the PDF's creation date; anything else ends a PDF run before
// anything is written, naming the variable and the value. Formats that
// record no date never read it.
TEST_F(PageFormats, SourceDateEpochIsTheCreationDateOrRefusedBeforeAnythingIsWritten) {
  const char* saved = std::getenv("SOURCE_DATE_EPOCH");
  const std::string kept = saved != nullptr ? saved : "";
  ::setenv("SOURCE_DATE_EPOCH", "253402300799", 1);
  ASSERT_EQ(Run({"--out", "ultimo.pdf"}).status, 0);
  EXPECT_NE(Poppler("pdfinfo -isodates", dir_ / "ultimo.pdf").find("9999-12-31T23:59:59"), std::string::npos);
  std::ofstream(dir_ / "antigo.pdf") << "anterior\n";
  const auto files = Leftovers();
  for (const char* value : {"abc", "1e9", "-1", "253402300800", "99999999999999999999999"}) {
    SCOPED_TRACE(value);
    ::setenv("SOURCE_DATE_EPOCH", value, 1);
    for (const char* out : {"novo.pdf", "antigo.pdf"}) {
      const Outcome run = Run({"--out", out});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err.rfind(std::string("SOURCE_DATE_EPOCH='") + value + "' não é uma data de criação", 0), 0u)
          << run.err;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(Leftovers(), files) << "something was written";
      EXPECT_EQ(ReadAll(dir_ / "antigo.pdf"), "anterior\n");
    }
    const Outcome text = Run({"--out", "cartoes.txt"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    fs::remove(dir_ / "cartoes.txt");
  }
  if (saved != nullptr)
    ::setenv("SOURCE_DATE_EPOCH", kept.c_str(), 1);
  else
    ::unsetenv("SOURCE_DATE_EPOCH");
}

}  // namespace

namespace {

// The demo of the README, end to end: the generator's database, the shipped
// definition and the plug-in, printed to PDF with the demo script's values.
class DemoReport : public PageFormats {
 protected:
  void SetUp() override {
    PageFormats::SetUp();
    demo_ = (dir_ / "demo.db").string();
    const Outcome made = Ctps({"demo", "--db", demo_});
    ASSERT_EQ(made.status, 0) << made.err;
  }
  // The demo printed to `out` in the test's folder, with `more` options.
  void Print(const std::string& out, std::vector<std::string> more = {}) const {
    std::vector<std::string> args = {"run", "--db", demo_, "--quiet", "--out", out,
                                     "--param", "pDataInicial=01/01/2024", "--param", "pDataFinal=31/12/2024",
                                     "--param", "pDataEmissao=31/12/2024", "--param", "pTipoCons=;1;2;3;4;5;6;7;8;9;11;"};
    args.insert(args.end(), more.begin(), more.end());
    const Outcome run = Ctps(args);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  std::string demo_;
};

TEST_F(DemoReport, PrintsACardForEveryContract) {
  const std::string demo = demo_;
  ASSERT_NO_FATAL_FAILURE(Print("demo.pdf"));

  auto db = nrw::data::OpenDatabase(demo);
  auto contracts = db->Prepare(
      "Select NomeFunc, Case When REGISTROINFORMAT = 1 Then 'Ficha ' || FICHAREG"
      " Else 'Livro ' || LIVROREG || ' - Folha ' || FOLHALIVROREG End From FuncContrato"
      " Order By CodigoEmpresa, CodigoFuncContr",
      "contratos");
  contracts->Execute();
  std::vector<std::string> names;
  std::string firstRegistration;
  while (contracts->Step()) {
    names.push_back(contracts->Column(0).AsString());
    if (names.size() == 1) firstRegistration = contracts->Column(1).AsString();
  }
  ASSERT_FALSE(names.empty());

  const fs::path pdf = dir_ / "demo.pdf";
  const int sheets = Pages(pdf);
  EXPECT_GE(sheets, static_cast<int>(names.size()));
  // Every card starts on a page of its own numbered 1, so the sheets that
  // show page 1 are the cards, in the order of the contracts.
  size_t card = 0;
  for (int sheet = 1; sheet <= sheets; ++sheet) {
    const std::string text = SheetText(pdf, sheet);
    if (text.find("Página 1 de ") == std::string::npos) continue;
    ASSERT_LT(card, names.size()) << "more cards than contracts";
    EXPECT_NE(text.find(names[card]), std::string::npos) << "sheet " << sheet << " is not the card of " << names[card];
    ++card;
  }
  EXPECT_EQ(card, names.size());

  const std::string first = SheetText(pdf, 1);
  std::vector<std::string> expected = {names[0], firstRegistration};
  for (const char* title : {"Salários", "Afastamentos", "Férias", "Valores Sindicais", "Cargos", "Escalas",
                            "Locais/Filiais", "Estabilidade", "Anotações", "Rescisão"})
    expected.emplace_back(title);
  for (const std::string& text : expected)
    EXPECT_NE(first.find(text), std::string::npos) << "the first card lacks " << text << ":\n" << first;
}

// The demo's PDF is sound (qpdf), its fonts embedded and subset with their
// Unicode maps, and its bytes the same for every number of page-building
// threads.
TEST_F(DemoReport, PdfIsSoundAndTheSameWhateverTheRenderThreads) {
  // One creation date for every run, so that only the pages can differ.
  ::setenv("SOURCE_DATE_EPOCH", "1735689600", 1);
  for (const char* threads : {"1", "3", "8"})
    ASSERT_NO_FATAL_FAILURE(Print(std::string("demo") + threads + ".pdf", {"--render-threads", threads}));
  ::unsetenv("SOURCE_DATE_EPOCH");
  const std::string one = ReadAll(dir_ / "demo1.pdf");
  EXPECT_TRUE(one == ReadAll(dir_ / "demo3.pdf")) << "3 threads made other bytes";
  EXPECT_TRUE(one == ReadAll(dir_ / "demo8.pdf")) << "8 threads made other bytes";

  const fs::path pdf = dir_ / "demo8.pdf";
  const std::string check = Poppler("qpdf --check", pdf);
  EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
  const std::string fonts = Poppler("pdffonts", pdf);
  std::istringstream rows(fonts);
  std::string row;
  std::getline(rows, row);
  std::getline(rows, row);
  int count = 0;
  for (; std::getline(rows, row); ++count)
    EXPECT_TRUE(std::regex_match(row, std::regex("[A-Z]{6}\\+DejaVuSans(-Bold)? +CID TrueType +Identity-H +yes +yes +yes .*")))
        << row;
  EXPECT_EQ(count, 2) << fonts;
}

// The demo's first page against a picture of it kept in the repository, so
// that a drawing that goes wrong (a rule, a frame, the shading, a line of
// text missing or moved) fails. Anti-aliasing may differ a little between
// versions of poppler; a missing rule alone is some 400 pixels apart.
// Made again with
//   pdftoppm -gray -r 60 -f 1 -l 1 -singlefile demo.pdf demo_page1 && gzip -9n demo_page1.pgm
// from the demo as scripts/demo.sh prints it.
TEST_F(DemoReport, FirstPageLooksAsItsReferencePicture) {
  ASSERT_NO_FATAL_FAILURE(Print("demo.pdf"));
  ASSERT_EQ(std::system(("pdftoppm -gray -r 60 -f 1 -l 1 -singlefile " + Quote((dir_ / "demo.pdf").string()) + " " +
                         Quote((dir_ / "page1").string()))
                            .c_str()),
            0);
  const GreyImage page = ReadGreyImage(dir_ / "page1.pgm");
  const GreyImage reference = ReadGreyImage(fs::path(CTPS_SOURCE_DIR) / "tests/app/data/demo_page1.pgm.gz");
  ASSERT_EQ(page.width, reference.width);
  ASSERT_EQ(page.height, reference.height);
  const size_t apart = PixelsApart(page, reference, 64);
  EXPECT_LE(apart, page.pixels.size() / 2000) << apart << " pixels of " << page.pixels.size() << " differ";
}

}  // namespace
