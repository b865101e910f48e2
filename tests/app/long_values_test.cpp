// Values no cell can hold on one line, printed by ctps-report in every
// format: a 5,000-character annotation keeps every word inside its column
// and its date on every page it goes on to,
// a card of 150 salary rows goes on over pages under its header printed
// again, every format shows the demo's pages alike, and the demo with every
// value as long as the schema allows, page header and footer included, has
// no word drawn over another on any page.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/long_card.h"
#include "app/program_fixture.h"

namespace {

using namespace ctps::test;

// Lines of a text.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The pages of the text output, split at the rules that end them.
std::vector<std::string> TextPages(const std::string& text) {
  std::vector<std::string> pages(1);
  for (const std::string& line : SplitLines(text)) {
    if (line.rfind("=====", 0) == 0)
      pages.emplace_back();
    else
      pages.back() += line + "\n";
  }
  pages.pop_back();  // after the last rule: the run's end
  return pages;
}

// The character column (from 0) where `at`, a byte offset of `line`, is.
size_t ColumnOf(const std::string& line, size_t at) {
  size_t column = 0;
  for (size_t i = 0; i < at; ++i)
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
  return column;
}

// What `command` writes on its standard output and error, up to 64 MB (a
// card's boxes take a few hundred kilobytes), and whether it succeeded.
bool PipeOutput(const std::string& command, std::string& output) {
  constexpr size_t kMaxBytes = size_t{64} << 20;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  for (size_t read; output.size() < kMaxBytes && (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, read);
  return pclose(pipe) == 0;
}

// The sheets of a text, each from the opening of `mark` to the next.
std::vector<std::string> SheetsOf(const std::string& text, const std::string& mark) {
  std::vector<std::string> sheets;
  for (size_t at = text.find(mark); at != std::string::npos;) {
    const size_t next = text.find(mark, at + 1);
    sheets.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return sheets;
}

class LongValues : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    for (int word = 0; annotation_.size() < 5000; ++word)
      annotation_ += (word ? " " : "") + ("palavra" + std::to_string(1000 + word));
    auto db = nrw::data::OpenDatabase(db_, {.create = true});
    db->ExecuteDirect(
        "Insert Into Anotacao (CodigoAnot, DescrAnot) Values (7, 'Observação');"
        "Insert Into FuncAnotacao (CodigoEmpresa, CodigoFuncContr, DataAnot, CodigoAnot, TextoAnot)"
        " Values (1, 1, '2024-03-01', 7, '" + annotation_ + "');"
        "Insert Into Motivo (CodigoMotivo, DescrMotivo) Values (3, 'Reajuste');"
        "With Recursive N(I) As (Select 0 Union All Select I + 1 From N Where I < 149)"
        " Insert Into FuncSalario (CodigoEmpresa, CodigoFuncContr, DataInicial, SEQ, ValorSal, TipoSalario,"
        " PercAumento, CodigoMotivo) Select 1, 2, Date('2010-01-01', '+' || I || ' months'), 1, 1000 + I, 1, 1, 3"
        " From N;");
  }
  // The run in `format`, both contracts, salaries and annotations.
  std::string Run(const std::string& format, const std::string& out = "") const {
    std::vector<std::string> args = {"run", "--db", db_, "--quiet", "--format", format, "--param",
                                     "pDataEmissao=31/12/2024", "--param", "pDataInicial=01/01/2000", "--param",
                                     "pDataFinal=31/12/2024", "--param", "pTipoCons=1;9"};
    if (!out.empty()) args.insert(args.end(), {"--out", out});
    const Outcome run = Ctps(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return out.empty() ? run.out : ReadAll(out);
  }
  std::vector<std::string> Words() const {
    std::vector<std::string> words;
    std::istringstream in(annotation_);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
  }
  std::string annotation_;
};

TEST_F(LongValues, EveryWordOfALongAnnotationIsPrintedInsideItsColumn) {
  // The annotation's column: from 30 mm (column 21 at 1.4 mm a column) to
  // the right margin.
  const std::string text = Run("text");
  std::map<std::string, size_t> found;
  for (const std::string& line : SplitLines(text)) {
    std::istringstream in(line);
    for (std::string word; in >> word;) {
      if (word.rfind("palavra", 0) != 0) continue;
      ++found[word];
      EXPECT_GE(ColumnOf(line, line.find(word)), 21u) << "outside its column: " << line;
    }
  }
  for (const std::string& word : Words()) EXPECT_EQ(found[word], 1u) << word << " in the text output";

  const std::string jsonl = Run("bands");
  const std::string html = Run("html");
  for (const std::string& word : Words()) {
    EXPECT_NE(jsonl.find(word), std::string::npos) << word << " in the JSON lines";
    EXPECT_NE(html.find(word), std::string::npos) << word << " in the HTML";
  }
  EXPECT_EQ(html.find("…"), std::string::npos);
  EXPECT_EQ(text.find("…"), std::string::npos);
}

// In the PDF, by where poppler finds each word drawn (plain pdftotext would
// also give words drawn outside a clip, so it could not show a cut): every
// word of the annotation once, inside the annotation's column, from 12 + 30
// mm to the right margin at 198 mm.
TEST_F(LongValues, EveryWordOfALongAnnotationIsInsideItsColumnInThePdf) {
  const std::string pdf = (dir_ / "longo.pdf").string();
  Run("pdf", pdf);
  std::string boxes;
  ASSERT_TRUE(PipeOutput("pdftotext -enc UTF-8 -bbox " + Quote(pdf) + " -", boxes)) << boxes;
  constexpr double kPtPerMm = 72.0 / 25.4;
  const std::regex wordBox("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">(palavra[0-9]+)</word>");
  std::map<std::string, int> found;
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), wordBox); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    ++found[m[3]];
    EXPECT_GE(std::stod(m[1]), (12 + 30) * kPtPerMm) << m[3] << " left of its column";
    EXPECT_LE(std::stod(m[2]), (210 - 12) * kPtPerMm + 0.5) << m[3] << " past the right margin";
  }
  for (const std::string& word : Words()) EXPECT_EQ(found[word], 1) << word << " in the PDF";
}

// An annotation of 20,000 characters goes on over several pages: each
// shows its date again beside the first line of it there. The band log
// holds the band once, as the plug-in printed it, with its date once.
TEST_F(LongValues, ALongAnnotationShowsItsDateOnEveryPageItGoesOnTo) {
  std::string longer;
  for (int word = 0; longer.size() < 20000; ++word) longer += (word ? " " : "") + ("termo" + std::to_string(1000 + word));
  nrw::data::OpenDatabase(db_, {.create = true})->ExecuteDirect(
      "Insert Into FuncAnotacao (CodigoEmpresa, CodigoFuncContr, DataAnot, CodigoAnot, TextoAnot)"
      " Values (1, 1, '2024-04-01', 7, '" + longer + "');");
  const std::string date = "01/04/2024";
  size_t pages = 0;
  for (const std::string& page : TextPages(Run("text"))) {
    const size_t word = page.find("termo");
    if (word == std::string::npos) continue;
    ++pages;
    SCOPED_TRACE("text page:\n" + page);
    EXPECT_EQ(page.compare(page.rfind('\n', word) + 1, date.size(), date), 0) << "the date opens its first line";
  }
  EXPECT_GE(pages, 3U);

  size_t sheets = 0;
  for (const std::string& sheet : SheetsOf(Run("html"), "<section class=\"page\"")) {
    if (sheet.find("termo") == std::string::npos) continue;
    ++sheets;
    EXPECT_NE(sheet.find(">" + date + "</span>"), std::string::npos) << "HTML sheet " << sheets;
  }
  EXPECT_EQ(sheets, pages);

  const std::string pdf = (dir_ / "longo.pdf").string();
  Run("pdf", pdf);
  std::string boxes;
  ASSERT_TRUE(PipeOutput("pdftotext -enc UTF-8 -bbox " + Quote(pdf) + " -", boxes)) << boxes;
  const std::regex wordBox("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]+)</word>");
  sheets = 0;
  for (const std::string& sheet : SheetsOf(boxes, "<page ")) {
    // The top of the annotation's first word on the sheet, and of the dates
    // in its column.
    double first = -1;
    std::vector<double> dates;
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), wordBox); it != std::sregex_iterator(); ++it) {
      const std::smatch& m = *it;
      if (first < 0 && m[3].str().rfind("termo", 0) == 0) first = std::stod(m[2]);
      if (m[3] == date && std::stod(m[1]) < (12 + 20) * 72.0 / 25.4) dates.push_back(std::stod(m[2]));
    }
    if (first < 0) continue;
    ++sheets;
    EXPECT_TRUE(std::any_of(dates.begin(), dates.end(), [&](double top) { return std::abs(top - first) < 0.5; }))
        << "PDF sheet " << sheets << ": the date level with the first line";
  }
  EXPECT_EQ(sheets, pages);

  size_t logged = 0;
  for (const std::string& line : SplitLines(Run("bands")))
    if (line.rfind("{\"band\": 26,", 0) == 0) {
      ++logged;
      if (line.find("termo1000 ") != std::string::npos) {
        EXPECT_NE(line.find("\"C1\": \"" + date + "\""), std::string::npos);
      }
    }
  EXPECT_EQ(logged, 2U) << "the two annotations";
}

TEST_F(LongValues, SalaryRowsThatGoOnToNewPagesGoUnderTheirHeaderAgain) {
  // The second card: its pages are those after the first card's.
  const std::vector<std::string> pages = TextPages(Run("text"));
  std::vector<std::string> card;
  bool second = false;
  for (const std::string& page : pages) {
    if (page.find("Bia") != std::string::npos) second = true;
    if (second) card.push_back(page);
  }
  ASSERT_GE(card.size(), 3u) << "150 rows of 4.2 mm fill more than two pages";
  for (size_t i = 1; i < card.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1) + " of the card:\n" + card[i]);
    const std::vector<std::string> lines = SplitLines(card[i]);
    // Below the page header (its rule) the rows' header comes first, then
    // the column captions, then the rows.
    size_t body = 0;
    while (body < lines.size() && lines[body].rfind("-----", 0) != 0) ++body;
    ASSERT_LT(body + 2, lines.size());
    if (lines[body + 1].find("/20") != std::string::npos || lines[body + 1].rfind("Salários", 0) == 0) {
      EXPECT_EQ(lines[body + 1], "Salários (continuação)");
      EXPECT_NE(lines[body + 2].find("% Aumento"), std::string::npos) << "the column captions";
    }
  }
  EXPECT_NE(card[1].find("Salários (continuação)"), std::string::npos);
}

// The page of every band, and the page count, as JSON lines, HTML, text and
// PDF show them for the demo database.
TEST_F(LongValues, EveryFormatShowsTheSamePages) {
  const std::string demo = (dir_ / "demo.db").string();
  ASSERT_EQ(Ctps({"demo", "--db", demo}).status, 0);
  const auto run = [&](const std::string& format, const std::string& out) {
    const Outcome outcome = Ctps({"run", "--db", demo, "--quiet", "--format", format, "--out", out, "--param",
                                  "pDataEmissao=31/12/2024"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return ReadAll(out);
  };
  const std::string jsonl = run("bands", (dir_ / "demo.jsonl").string());
  const std::string html = run("html", (dir_ / "demo.html").string());
  const std::string text = run("text", (dir_ / "demo.txt").string());
  run("pdf", (dir_ / "demo.pdf").string());

  // Per sheet, the bands the plug-in printed there.
  std::vector<std::vector<std::string>> fromJson(1);
  for (const std::string& line : SplitLines(jsonl)) {
    if (line.rfind("{\"pageEnd\"", 0) == 0) fromJson.emplace_back();
    if (line.rfind("{\"band\": ", 0) == 0) fromJson.back().push_back(line.substr(9, line.find(',') - 9));
  }
  fromJson.pop_back();
  std::vector<std::vector<std::string>> fromHtml;
  for (size_t at = html.find("<section class=\"page\""); at != std::string::npos;
       at = html.find("<section class=\"page\"", at + 1)) {
    fromHtml.emplace_back();
    const size_t end = html.find("</section>", at);
    for (size_t band = html.find("<div class=\"band", at); band < end; band = html.find("<div class=\"band", band + 1)) {
      const size_t tagEnd = html.find('>', band);
      const std::string tag = html.substr(band, tagEnd - band);
      if (tag.find("continuation") != std::string::npos) continue;
      const size_t number = tag.find("data-band=\"") + 11;
      fromHtml.back().push_back(tag.substr(number, tag.find('"', number) - number));
    }
  }
  // The page header and footer are bands in the HTML, not in the JSON lines.
  for (auto& sheet : fromHtml) std::erase_if(sheet, [](const std::string& n) { return n.rfind('-', 0) == 0 || n == "0"; });
  EXPECT_EQ(fromHtml, fromJson);

  const size_t sheets = fromJson.size();
  ASSERT_GT(sheets, 40u);
  EXPECT_EQ(TextPages(text).size(), sheets);
  std::istringstream info(
      [&] {
        std::string output;
        FILE* pipe = popen(("pdfinfo " + Quote((dir_ / "demo.pdf").string())).c_str(), "r");
        char buffer[4096];
        for (size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, read);
        pclose(pipe);
        return output;
      }());
  size_t pdfPages = 0;
  for (std::string line; std::getline(info, line);)
    if (line.rfind("Pages:", 0) == 0) pdfPages = std::stoul(line.substr(6));
  EXPECT_EQ(pdfPages, sheets);
}

// The demo with every value as long as its column allows: every company's
// name, address and city, every employee's name, as the page header and
// footer show them, take more than one line.
class LongCard : public DemoYear {
 protected:
  void SetUp() override {
    DemoYear::SetUp();
    LengthenEveryValue(demo_);
  }
};

struct WordBox {
  double xMin, yMin, xMax, yMax;
  std::string text;
};

// Every page's words with their boxes in points, as poppler finds them drawn.
std::vector<std::vector<WordBox>> WordBoxes(const std::string& pdf) {
  std::string boxes;
  EXPECT_TRUE(PipeOutput("pdftotext -enc UTF-8 -bbox " + Quote(pdf) + " -", boxes)) << boxes.substr(0, 2000);
  const std::regex wordBox(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  std::vector<std::vector<WordBox>> pages;
  for (const std::string& sheet : SheetsOf(boxes, "<page ")) {
    std::vector<WordBox>& words = pages.emplace_back();
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), wordBox); it != std::sregex_iterator(); ++it) {
      const std::smatch& m = *it;
      words.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
  }
  return pages;
}

// The words of a text, each as often as it occurs.
std::map<std::string, int> CountWords(const std::string& text) {
  std::map<std::string, int> counts;
  std::istringstream in(text);
  for (std::string word; in >> word;) ++counts[word];
  return counts;
}

// No two words' boxes share more than a hair (lines of one cell touch, the
// boxes being as tall as a line's leading), and every word lies within the
// page's top and bottom margins (10 mm): a header that does not grow prints
// its name over the CNPJ and address, a footer that does not grow wraps the
// employee's name into the margin.
TEST_F(LongCard, NoWordIsDrawnOverAnotherOnAnyPage) {
  Run("pdf");
  const std::vector<std::vector<WordBox>> pages = WordBoxes(Out("pdf"));
  ASSERT_GT(pages.size(), 30u);
  constexpr double kHairPt = 0.3;
  constexpr double kMarginPt = 10 * 72.0 / 25.4;
  constexpr double kPageHeightPt = 297 * 72.0 / 25.4;
  int reported = 0;
  size_t words = 0;
  for (size_t page = 0; page < pages.size(); ++page) {
    const std::vector<WordBox>& on = pages[page];
    words += on.size();
    for (size_t i = 0; i < on.size(); ++i) {
      const WordBox& a = on[i];
      if ((a.yMin < kMarginPt - kHairPt || a.yMax > kPageHeightPt - kMarginPt + kHairPt) && reported++ < 20)
        ADD_FAILURE() << "page " << page + 1 << ": \"" << a.text << "\" in the margin at " << a.yMin << "-" << a.yMax;
      for (size_t j = i + 1; j < on.size(); ++j) {
        const WordBox& b = on[j];
        const double wide = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
        const double tall = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
        if (wide > kHairPt && tall > kHairPt && reported++ < 20)
          ADD_FAILURE() << "page " << page + 1 << ": \"" << a.text << "\" (" << a.xMin << "," << a.yMin << ") over \""
                        << b.text << "\" (" << b.xMin << "," << b.yMin << ")";
      }
    }
  }
  EXPECT_GT(words, 100 * pages.size()) << "the pages were read";
}

// The same pages in every format, and on each page of the text output and
// of the HTML the page header's company name, address and city, and the
// footer's employee name, every word of them there: a cell drawn over
// another in the text output's grid of characters loses letters.
TEST_F(LongCard, ItsPagesAreTheSameInTheTextOutputAndTheHtmlWithTheirHeaderAndFooterWhole) {
  const std::string jsonl = Run("bands");
  const std::string text = Run("text");
  const std::string html = Run("html");
  Run("pdf");
  size_t logged = 0;
  for (const std::string& line : SplitLines(jsonl))
    if (line.rfind("{\"pageEnd\"", 0) == 0) ++logged;
  ASSERT_GT(logged, 30u);
  EXPECT_EQ(WordBoxes(Out("pdf")).size(), logged);

  std::vector<std::string> htmlPages;
  for (const std::string& sheet : SheetsOf(html, "<section class=\"page\"")) {
    // Its text, each tag a blank.
    htmlPages.push_back(std::regex_replace(sheet, std::regex("<[^>]*>"), " "));
  }
  std::vector<std::string> textPages = TextPages(text);
  EXPECT_EQ(textPages.size(), logged);
  EXPECT_EQ(htmlPages.size(), logged);

  std::string frame;
  for (const std::string& value : {LongValue(100, 0), LongValue(100, 3), LongValue(60, 6), LongValue(100, 2)})
    frame += value.substr(1, value.size() - 2) + " ";
  const std::map<std::string, int> wanted = CountWords(frame);
  int reported = 0;
  for (const auto& [format, pages] : {std::pair{"text", &textPages}, std::pair{"HTML", &htmlPages}}) {
    for (size_t page = 0; page < pages->size(); ++page) {
      const std::map<std::string, int> found = CountWords((*pages)[page]);
      for (const auto& [word, count] : wanted) {
        const auto at = found.find(word);
        if ((at == found.end() ? 0 : at->second) < count && reported++ < 20)
          ADD_FAILURE() << format << " page " << page + 1 << ": \"" << word << "\" " << count << " times in the header "
                        << "and footer, " << (at == found.end() ? 0 : at->second) << " on the page:\n"
                        << (*pages)[page].substr(0, 3000);
      }
    }
  }
}

}  // namespace
