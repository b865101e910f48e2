// ctps-report merge run as a user runs it: the slices of a run joined are the
// whole run, in every format, slices that printed nothing adding no page;
// counts and sheets go on across the parts however each slice numbered them;
// and what would not be a whole report (a missing, cut, empty, cancelled or
// failed part, mixed formats, parts of another report or page, an output
// over a part or over a file that is no earlier output, a part that is no
// regular file) is refused, leaving no file and an earlier one untouched.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/render/html_sink.h"

#include "app/program_fixture.h"
#include "host/render/sink_factory.h"
#include "render/sink_test_support.h"

namespace ctps::test {
namespace {

using nrw::render::OutputFormat;
using nrw::report::RunEnd;
using ::testing::HasSubstr;

// How a hand-made part is written: by the format's own sink, pages of one
// band each, a progress count after each page.
struct PartSpec {
  int pages = 1;
  RunEnd end = RunEnd::Completed;
  std::string message;
  int firstSheet = 1;  // the sheet number of its first page
  int firstDone = 1;   // the progress count after its first page
  int total = 0;       // the progress total; 0: its page count
  double pageWidthMm = 210;
  std::string title = "Partes";
};

class MergeCommand : public ProgramTest {
 protected:
  fs::path Path(const std::string& name) const { return dir_ / name; }

  fs::path SinkPart(const std::string& name, const PartSpec& spec) const {
    const fs::path path = Path(name);
    std::ofstream file(path, std::ios::binary);
    const OutputFormat format = *nrw::render::FormatByExtension(name);
    auto sink = nrw::render::MakeSink(format, {.stream = &file, .path = path.string(), .title = spec.title});
    nrw::report::PageDef page;
    page.widthMm = spec.pageWidthMm;
    sink->BeginDocument(page);
    const nrw::report::BandDef band =
        nrw::render::test::MakeBand(8, 10, {nrw::render::test::Cell(0, 0, 80, 10)});
    nrw::render::test::Feeder feed(*sink);
    for (int i = 0; i < spec.pages; ++i) {
      feed.Page(1, spec.firstSheet + i);
      feed.Print(band, 12, {name + " página " + std::to_string(i + 1)});
      feed.EndPage();
      sink->Progress(spec.firstDone + i, spec.total == 0 ? spec.pages : spec.total);
    }
    sink->EndDocument(spec.end, spec.message);
    return path;
  }

  // A slice of the fixture's run, printed by the program.
  fs::path Slice(const std::string& name, std::vector<std::string> args) const {
    args.insert(args.begin(), {"run", "--db", db_, "--quiet", "--out", Path(name).string()});
    const Outcome run = Ctps(args);
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    return Path(name);
  }

  Outcome Merge(const fs::path& out, const std::vector<fs::path>& parts) const {
    std::vector<std::string> args = {"merge", "--out", out.string()};
    for (const fs::path& part : parts) args.push_back(part.string());
    return Ctps(args);
  }
};

// The pages of a PDF as poppler shows them: each page's text and its image
// at a low resolution.
std::vector<std::string> PdfPages(const fs::path& pdf, const fs::path& scratch) {
  using nrw::render::test::Quoted;
  using nrw::render::test::RunCommand;
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  RunCommand("pdftoppm -r 20 -gray " + Quoted(pdf) + " " + Quoted(scratch / "p"));
  std::vector<fs::path> images;
  for (const auto& entry : fs::directory_iterator(scratch)) images.push_back(entry.path());
  std::sort(images.begin(), images.end());
  std::vector<std::string> pages;
  for (size_t i = 0; i < images.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    pages.push_back(RunCommand("pdftotext -layout -f " + number + " -l " + number + " " + Quoted(pdf) + " -") +
                    ReadAll(images[i]));
  }
  return pages;
}

// JSON lines with every band's values left out.
std::string WithoutValues(const std::string& lines) {
  return std::regex_replace(lines, std::regex(", \"values\": \\{.*\\}\\}\n"), "}\n");
}

// The band lines of JSON lines.
std::string BandLines(const std::string& lines) {
  std::string bands;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("{\"band\": ")) bands += line + "\n";
  return bands;
}

TEST_F(MergeCommand, TheSlicesJoinedAreTheWholeRun) {
  AddContracts(7);
  for (const char* extension : {"jsonl", "txt", "html", "pdf"}) {
    for (const char* copies : {"1", "2"}) {
      SCOPED_TRACE(std::string(extension) + ", copies " + copies);
      const std::string ext = std::string(".") + extension;
      const std::string param = std::string("pNumeroCopias=") + copies;
      const fs::path whole = Slice("inteiro" + ext, {"--param", param});
      const std::vector<fs::path> slices = {
          Slice("a" + ext, {"--param", param, "--param", "pCodigoFuncContr=1-3"}),
          Slice("b" + ext, {"--param", param, "--param", "pCodigoFuncContr=4"}),
          Slice("c" + ext, {"--param", param, "--param", "pCodigoFuncContr=5-7"})};
      const fs::path joined = Path("junto" + ext);
      const Outcome merge = Merge(joined, slices);
      ASSERT_EQ(merge.status, 0) << merge.err;
      EXPECT_EQ(merge.out + merge.err, "");
      if (std::string(extension) == "pdf") {
        const std::vector<std::string> expected = PdfPages(whole, Path("paginas-inteiro"));
        EXPECT_EQ(PdfPages(joined, Path("paginas-junto")), expected);
        EXPECT_GE(expected.size(), 7u);
      } else if (std::string(extension) == "jsonl") {
        // Slices printed as runs of their own start with the output
        // parameters empty, where the whole run shows on a slice's first
        // bands what the card before left in them: the values are compared
        // with the slices', every other byte with the whole run's.
        EXPECT_EQ(WithoutValues(ReadAll(joined)), WithoutValues(ReadAll(whole)));
        std::string bands;
        for (const fs::path& slice : slices) bands += BandLines(ReadAll(slice));
        EXPECT_EQ(BandLines(ReadAll(joined)), bands);
      } else {
        EXPECT_EQ(ReadAll(joined), ReadAll(whole));
      }
    }
  }
}

// --duplex: the band log is the plain one with a blank page after each
// card of an odd number of pages, so every card starts on an odd sheet; a
// run of jobs and the join of slices print just that, and the PDF has the
// pages with its page labels starting on every other sheet.
TEST_F(MergeCommand, DuplexPadsEveryCardToAnEvenNumberOfPages) {
  AddContracts(7);
  const std::string plain = ReadAll(Slice("simples.jsonl", {"--param", "pNumeroCopias=2"}));
  const std::string duplex = ReadAll(Slice("frente.jsonl", {"--param", "pNumeroCopias=2", "--duplex"}));
  // The plain log with the blank lines the card ends call for.
  std::string expected;
  std::istringstream lines(plain);
  // A card ends with the page end before a band of page 1, or before the end.
  int ended = 0;  // the page that ended last, until a band follows
  for (std::string line; std::getline(lines, line);) {
    std::smatch page;
    const bool cardStarts = std::regex_search(line, page, std::regex("^\\{\"band\": \\d+, \"page\": 1,"));
    if ((cardStarts || line.starts_with("{\"end\"")) && ended % 2 == 1)
      expected += "{\"blankPage\": " + std::to_string(ended + 1) + "}\n";
    if (line.starts_with("{\"band\"")) ended = 0;
    if (std::regex_search(line, page, std::regex("^\\{\"pageEnd\": (\\d+)\\}"))) ended = std::stoi(page[1]);
    expected += line + "\n";
  }
  EXPECT_NE(expected, plain) << "some card has an odd number of pages";
  EXPECT_EQ(duplex, expected);
  EXPECT_EQ(ReadAll(Slice("jobs.jsonl", {"--param", "pNumeroCopias=2", "--duplex", "--jobs", "3"})), duplex);
  for (const char* ext : {".jsonl", ".pdf"}) {
    SCOPED_TRACE(ext);
    std::vector<fs::path> slices;
    for (int k = 1; k <= 2; ++k)
      slices.push_back(Slice("s" + std::to_string(k) + ext,
                             {"--param", "pNumeroCopias=2", "--duplex", "--slice", std::to_string(k) + "/2"}));
    const fs::path joined = Path(std::string("junto") + ext);
    const Outcome merge = Merge(joined, slices);
    ASSERT_EQ(merge.status, 0) << merge.err;
    if (std::string(ext) == ".jsonl") {
      EXPECT_EQ(WithoutValues(ReadAll(joined)), WithoutValues(duplex));
      continue;
    }
    const fs::path whole = Slice("inteiro.pdf", {"--param", "pNumeroCopias=2", "--duplex"});
    EXPECT_EQ(PdfPages(joined, Path("paginas-junto")), PdfPages(whole, Path("paginas-inteiro")));
    using nrw::render::test::Quoted;
    using nrw::render::test::RunCommand;
    const std::string labels = RunCommand("qpdf --json --json-key=pagelabels " + Quoted(whole));
    std::smatch index;
    size_t starts = 0;
    for (std::string rest = labels; std::regex_search(rest, index, std::regex("\"index\": (\\d+)")); rest = index.suffix()) {
      EXPECT_EQ(std::stoi(index[1]) % 2, 0) << labels;
      ++starts;
    }
    EXPECT_EQ(starts, 14u) << "seven contracts, two copies";
  }
}

TEST_F(MergeCommand, SlicesThatPrintedNothingAddNothing) {
  // Two contracts in four slices: the last two print no card.
  for (const char* extension : {"jsonl", "txt", "html", "pdf"}) {
    SCOPED_TRACE(extension);
    const std::string ext = std::string(".") + extension;
    const fs::path whole = Slice("inteiro" + ext, {});
    std::vector<fs::path> slices;
    for (int k = 1; k <= 4; ++k)
      slices.push_back(Slice("s" + std::to_string(k) + ext, {"--slice", std::to_string(k) + "/4"}));
    const fs::path joined = Path("junto" + ext);
    const Outcome merge = Merge(joined, slices);
    ASSERT_EQ(merge.status, 0) << merge.err;
    if (std::string(extension) == "pdf") {
      EXPECT_EQ(PdfPages(joined, Path("paginas-junto")), PdfPages(whole, Path("paginas-inteiro")));
      // The version the parts were written in, not qpdf's empty document's.
      EXPECT_EQ(ReadAll(joined).substr(0, 9), ReadAll(slices.front()).substr(0, 9));
    } else if (std::string(extension) == "jsonl") {
      EXPECT_EQ(WithoutValues(ReadAll(joined)), WithoutValues(ReadAll(whole)));
    } else {
      EXPECT_EQ(ReadAll(joined), ReadAll(whole));
    }
  }
}

TEST_F(MergeCommand, PdfPartsThatAllPrintedNothingJoinIntoOneBlankPage) {
  const fs::path joined = Path("junto.pdf");
  const Outcome merge = Merge(joined, {SinkPart("a.pdf", {.pages = 0}), SinkPart("b.pdf", {.pages = 0})});
  ASSERT_EQ(merge.status, 0) << merge.err;
  using nrw::render::test::Quoted;
  using nrw::render::test::RunCommand;
  EXPECT_THAT(RunCommand("pdfinfo " + Quoted(joined)), testing::ContainsRegex("Pages: +1\n"));
  EXPECT_THAT(RunCommand("qpdf --check " + Quoted(joined)), HasSubstr("No syntax or stream encoding errors"));
}

// Parts whose pages together pass what PDF/A lets one array hold (8,191)
// join into a PDF/A-1b file: the joined page tree is split in nodes too.
TEST_F(MergeCommand, PdfPartsOfNineThousandPagesJoinIntoAPdfA1bFile) {
  const fs::path joined = Path("junto.pdf");
  const Outcome merge =
      Merge(joined, {SinkPart("a.pdf", {.pages = 4500}), SinkPart("b.pdf", {.pages = 4500, .firstSheet = 4501})});
  ASSERT_EQ(merge.status, 0) << merge.err;
  using nrw::render::test::Quoted;
  using nrw::render::test::RunCommand;
  EXPECT_THAT(RunCommand("pdfinfo " + Quoted(joined)), testing::ContainsRegex("Pages: +9000\n"));
  EXPECT_THAT(RunCommand("pdftotext -f 9000 -l 9000 " + Quoted(joined) + " -"), HasSubstr("b.pdf página 4500"));
  nrw::render::test::ExpectPdfA1b(joined);
}

TEST_F(MergeCommand, AnEarlierOutputOfThePartsFormatIsReplaced) {
  struct Case {
    const char* what;
    std::string out;
    std::vector<std::string> parts;
    std::function<void(const fs::path&)> earlier;
  };
  const auto sinkOutput = [this](const std::string& name, const PartSpec& spec) {
    return [this, name, spec](const fs::path& path) { fs::rename(SinkPart(name, spec), path); };
  };
  const std::vector<Case> cases = {
      {"JSON lines under a name of no format", "junto.out", {"a.jsonl", "b.jsonl"},
       sinkOutput("x.jsonl", {.pages = 3})},
      {"text of pages", "junto.txt", {"a.txt", "b.txt"}, sinkOutput("x.txt", {.pages = 3})},
      {"text of a run cancelled in its first page", "junto.txt", {"a.txt"},
       sinkOutput("x.txt", {.pages = 0, .end = RunEnd::Cancelled})},
      {"a PDF", "junto", {"a.pdf"}, sinkOutput("x.pdf", {.pages = 1})},
      {"an HTML document", "junto.htm", {"a.html"}, sinkOutput("x.html", {.pages = 1})},
      {"an empty file", "junto.out", {"a.jsonl"}, [](const fs::path& path) { std::ofstream{path}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<fs::path> parts;
    for (const std::string& part : c.parts) parts.push_back(SinkPart(part, {.pages = 1}));
    const fs::path fresh = Path("novo");
    ASSERT_EQ(Merge(fresh, parts).status, 0);
    const fs::path out = Path(c.out);
    c.earlier(out);
    const Outcome merge = Merge(out, parts);
    EXPECT_EQ(merge.status, 0) << merge.err;
    EXPECT_TRUE(ReadAll(out) == ReadAll(fresh)) << "not the join of the parts";
    fs::remove(out);
    fs::remove(fresh);
  }
}

TEST_F(MergeCommand, APartThatIsNoRegularFileIsRefusedBeforeAnythingIsRead) {
  struct Case {
    const char* what;
    const char* first;  // the part before it, a regular file
    std::string shell;  // how the part is given: a shell word, fed by the shell
    std::string kind;
  };
  const std::vector<Case> cases = {
      {"JSON lines through a pipe", "a.jsonl",
       "/dev/stdin < <(cat " + Quote(SinkPart("b.jsonl", {.pages = 2}).string()) + ")", "um pipe"},
      {"text through a pipe", "a.txt", "<(cat " + Quote(SinkPart("b.txt", {.pages = 300}).string()) + ")", "um pipe"},
      {"a PDF through a pipe", "a.pdf", "<(cat " + Quote(SinkPart("b.pdf", {.pages = 2}).string()) + ")", "um pipe"},
      {"a folder", "a.txt", Quote(dir_.string()), "uma pasta"},
      {"a device", "a.txt", "/dev/null", "um dispositivo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = Path("junto");
    const fs::path err = dir_.parent_path() / (dir_.filename().string() + ".merge-stderr");
    const std::string command = Quote(Program()) + " merge --out " + Quote(out.string()) + " " +
                                Quote(SinkPart(c.first, {.pages = 1}).string()) + " " + c.shell + " 2> " +
                                Quote(err.string());
    const int status = std::system(("bash -c " + Quote(command)).c_str());
    const std::string message = ReadAll(err);
    fs::remove(err);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << message;
    EXPECT_THAT(message, testing::ContainsRegex("a parte '[^']+' não é um arquivo comum \\(é " + c.kind + "\\)"));
    EXPECT_FALSE(fs::exists(out));
  }
}

// The numbers in the joined JSON lines' progress counts and the HTML's
// sheets, in order.
std::vector<std::string> Numbers(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

TEST_F(MergeCommand, CountsAndSheetsGoOnAcrossThePartsHoweverEachSliceNumberedThem) {
  struct Case {
    const char* what;
    std::vector<PartSpec> parts;
  };
  // Three pages over the parts every time: the joined count is 1..3 of 3,
  // the sheets 1..3.
  const Case cases[] = {
      {"each slice counting from 1", {{.pages = 2}, {.pages = 1}}},
      {"each slice counting on from the one before",
       {{.pages = 2, .total = 3}, {.pages = 1, .firstSheet = 3, .firstDone = 3, .total = 3}}},
      {"an empty slice in between", {{.pages = 2}, {.pages = 0}, {.pages = 1}}},
  };
  for (const Case& c : cases) {
    for (const char* ext : {".jsonl", ".html"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + ext);
      std::vector<fs::path> parts;
      for (size_t i = 0; i < c.parts.size(); ++i) parts.push_back(SinkPart("p" + std::to_string(i) + ext, c.parts[i]));
      const fs::path joined = Path(std::string("junto") + ext);
      const Outcome merge = Merge(joined, parts);
      ASSERT_EQ(merge.status, 0) << merge.err;
      const std::string text = ReadAll(joined);
      if (std::string(ext) == ".jsonl") {
        EXPECT_EQ(Numbers(text, "\\{\"progress\": \\[(\\d+, \\d+)\\]\\}"),
                  (std::vector<std::string>{"1, 3", "2, 3", "3, 3"}));
        EXPECT_TRUE(text.ends_with("}\n{\"end\": \"completed\"}\n")) << text;
        EXPECT_EQ(Numbers(text, "(\"end\")").size(), 1u);
      } else {
        EXPECT_EQ(Numbers(text, "data-sheet=\"(\\d+)\""), (std::vector<std::string>{"1", "2", "3"}));
        EXPECT_EQ(Numbers(text, "(<body>)").size(), 1u);
        // One table of contents, at the end (these parts name no card).
        EXPECT_TRUE(text.ends_with("</div></section>\n" + std::string(nrw::render::kContentsOpen) + "\n" +
                                   std::string(nrw::render::kNoContents) + "\n</nav>\n</body>\n</html>\n"))
            << text;
        EXPECT_EQ(Numbers(text, "(<nav )").size(), 1u);
      }
    }
  }
}

TEST_F(MergeCommand, WhatWouldNotBeAWholeReportIsRefusedAndNoOutputIsWritten) {
  // Cuts a file to its first `keep` bytes, or drops its last `drop` bytes.
  const auto cut = [](const fs::path& path, long keep) {
    const std::string text = ReadAll(path);
    const size_t size = keep >= 0 ? static_cast<size_t>(keep) : text.size() - static_cast<size_t>(-keep);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text.substr(0, size);
    return path;
  };
  struct Case {
    const char* what;
    std::string out;
    std::function<std::vector<fs::path>()> parts;
    int status;
    std::string message;
    // Writes the file at --out before the merge; none: an earlier output of
    // the format its name gives.
    std::function<void(const fs::path&)> earlier;
  };
  const PartSpec whole{.pages = 2};
  const auto write = [](const std::string& text) {
    return [text](const fs::path& path) { std::ofstream(path, std::ios::binary) << text; };
  };
  const auto database = [](const fs::path& path) {
    nrw::data::OpenDatabase(path.string(), {.create = true})
        ->ExecuteDirect("Create Table Folha (Codigo Integer); Insert Into Folha Values (1);");
  };
  const auto html = [&](const fs::path& path) { fs::rename(SinkPart("antes.html", whole), path); };
  const std::string notAnOutput = "' já existe e não é uma saída ";
  const PartSpec cancelled{.pages = 1, .end = RunEnd::Cancelled};
  const PartSpec failed{.pages = 1, .end = RunEnd::Error, .message = "o servidor caiu"};
  const std::vector<Case> cases = {
      {"formats mixed", "junto.jsonl", [&] { return std::vector{SinkPart("a.jsonl", whole), SinkPart("b.txt", whole)}; },
       1, "As partes são de formatos diferentes: '" + Path("a.jsonl").string() + "' é bands e '" +
              Path("b.txt").string() + "' é text"},
      {"a JSON lines part cancelled", "junto.jsonl",
       [&] { return std::vector{SinkPart("a.jsonl", whole), SinkPart("b.jsonl", cancelled)}; }, 1,
       "A parte '" + Path("b.jsonl").string() + "' terminou cancelada pelo usuário"},
      {"a JSON lines part failed", "junto.jsonl", [&] { return std::vector{SinkPart("a.jsonl", failed)}; }, 1,
       "A parte '" + Path("a.jsonl").string() + "' terminou em erro: o servidor caiu"},
      {"a text part cancelled", "junto.txt",
       [&] { return std::vector{SinkPart("a.txt", cancelled), SinkPart("b.txt", whole)}; }, 1,
       "A parte '" + Path("a.txt").string() + "' terminou cancelada pelo usuário"},
      {"an HTML part failed", "junto.html",
       [&] { return std::vector{SinkPart("a.html", whole), SinkPart("b.html", failed)}; }, 1,
       "A parte '" + Path("b.html").string() + "' terminou em erro: o servidor caiu"},
      {"a PDF part cancelled", "junto.pdf",
       [&] { return std::vector{SinkPart("a.pdf", whole), SinkPart("b.pdf", cancelled)}; }, 1,
       "A parte '" + Path("b.pdf").string() + "' terminou cancelada pelo usuário"},
      {"a part missing", "junto.jsonl", [&] { return std::vector{SinkPart("a.jsonl", whole), Path("falta.jsonl")}; },
       1, "Não foi possível ler a parte '" + Path("falta.jsonl").string() + "': arquivo ou pasta inexistente"},
      {"the output is a part, under another name", "./a.jsonl",
       [&] { return std::vector{SinkPart("a.jsonl", whole), SinkPart("b.jsonl", whole)}; }, 2, "' é a parte '"},
      {"a part given twice", "junto.jsonl",
       [&] { return std::vector{SinkPart("a.jsonl", whole), Path("a.jsonl")}; }, 2, "cada parte entra uma vez"},
      {"a JSON lines part without its end", "junto.jsonl",
       [&] { return std::vector{cut(SinkPart("a.jsonl", whole), -21)}; }, 1,
       "não é uma saída JSON lines inteira: falta a linha final"},
      {"a JSON lines part cut in a line", "junto.jsonl",
       [&] { return std::vector{cut(SinkPart("a.jsonl", whole), 40)}; }, 1, "linha 1 não é JSON"},
      {"a text part cut in its last page", "junto.txt", [&] { return std::vector{cut(SinkPart("a.txt", whole), -3)}; },
       1, "a última página não termina"},
      {"an HTML part cut", "junto.html", [&] { return std::vector{cut(SinkPart("a.html", whole), -8)}; }, 1,
       "não é uma saída HTML inteira"},
      {"an HTML part of another page", "junto.html",
       [&] { return std::vector{SinkPart("a.html", whole), SinkPart("b.html", {.pageWidthMm = 297})}; }, 1,
       "o cabeçalho difere"},
      {"a PDF part cut in half", "junto.pdf",
       [&] {
         const fs::path part = SinkPart("a.pdf", whole);
         return std::vector{cut(part, static_cast<long>(fs::file_size(part) / 2))};
       },
       1, "não é uma saída PDF inteira"},
      {"a .pdf part that is no PDF", "junto.pdf",
       [&] {
         fs::rename(SinkPart("a.txt", whole), Path("a.pdf"));
         return std::vector{Path("a.pdf")};
       },
       1, "A parte '" + Path("a.pdf").string() + "' não é uma saída pdf inteira"},
      {"an output named for another format", "junto.pdf", [&] { return std::vector{SinkPart("a.jsonl", whole)}; }, 2,
       "--out '" + Path("junto.pdf").string() + "' tem a extensão de pdf, mas as partes são bands"},
      {"a PDF part of another page size", "junto.pdf",
       [&] { return std::vector{SinkPart("a.pdf", whole), SinkPart("b.pdf", {.pageWidthMm = 297})}; }, 1,
       "A parte '" + Path("b.pdf").string() + "' não é uma saída PDF inteira: o tamanho da página difere do da " +
           "parte '" + Path("a.pdf").string() + "'"},
      {"a PDF part of another report", "junto.pdf",
       [&] { return std::vector{SinkPart("a.pdf", whole), SinkPart("b.pdf", {.title = "Outro"})}; }, 1,
       "o título difere do da parte '" + Path("a.pdf").string() + "'"},
      {"an empty part among JSON lines", "junto.jsonl",
       [&] { return std::vector{SinkPart("a.jsonl", whole), SinkPart("b.txt", {.pages = 0})}; }, 1,
       "A parte '" + Path("b.txt").string() + "' não é uma saída bands inteira: o arquivo está vazio"},
      {"an empty .pdf part", "junto.pdf",
       [&] {
         std::ofstream(Path("a.pdf"));
         return std::vector{Path("a.pdf")};
       },
       1, "A parte '" + Path("a.pdf").string() + "' não é uma saída pdf inteira: o arquivo está vazio"},
      {"a database at --out", "folha.db",
       [&] { return std::vector{SinkPart("a.jsonl", whole), SinkPart("b.jsonl", whole)}; }, 2,
       "--out '" + Path("folha.db").string() + notAnOutput + "bands", database},
      {"a report definition at --out, JSON lines parts", "relatorio.json",
       [&] { return std::vector{SinkPart("a.jsonl", whole)}; }, 2, notAnOutput + "bands",
       write("{\"title\": \"Folha\", \"mainQuery\": \"ContratosCTPS01\"}\n")},
      {"a report definition at --out, text parts", "relatorio.json",
       [&] { return std::vector{SinkPart("a.txt", whole)}; }, 2, notAnOutput + "text",
       write("{\n  \"title\": \"Folha\",\n  \"bands\": []\n}\n")},
      {"notes at --out, text parts", "notas.txt", [&] { return std::vector{SinkPart("a.txt", whole)}; }, 2,
       notAnOutput + "text", write("Reunião às 10h\n==========\nlevar as CTPS\n")},
      {"an HTML output at --out, PDF parts", "junto", [&] { return std::vector{SinkPart("a.pdf", whole)}; }, 2,
       notAnOutput + "pdf", html},
      {"a database at --out, text parts", "junto", [&] { return std::vector{SinkPart("a.txt", whole)}; }, 2,
       notAnOutput + "text", database},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::vector<fs::path> parts = c.parts();
    const fs::path out = dir_ / c.out;
    const bool outIsAPart = fs::exists(out);
    if (!outIsAPart && c.earlier) c.earlier(out);
    if (!outIsAPart && !c.earlier) SinkPart(out.filename().string(), whole);
    const std::string before = ReadAll(out);
    const std::vector<std::string> files = Files();
    const Outcome merge = Merge(out, parts);
    EXPECT_EQ(merge.status, c.status) << merge.err;
    EXPECT_THAT(merge.err, HasSubstr(c.message));
    EXPECT_EQ(ReadAll(out), before) << "the output was written";
    EXPECT_EQ(Files(), files) << "a file was left behind";
  }
}

}  // namespace
}  // namespace ctps::test
