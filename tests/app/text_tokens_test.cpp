// The text output keeps whole every run of non-blank characters that the
// PDF prints on one line: over the demo, and over the demo with every value
// as long as its column in the schema allows, each token a band prints (the
// band log's values its cells show, their prefixes, the fixed captions and
// rules) is found whole on a line of the text output of the same run as
// often as the PDF prints it whole, and the page header's company, CNPJ,
// address and city on every page.
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/long_card.h"
#include "app/program_fixture.h"
#include "host/sysutils/utf8.h"
#include "support/shipped_definition.h"

namespace {

using namespace ctps::test;
using nrw::report::CellSource;

std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::istringstream in(text);
  for (std::string token; in >> token;) tokens.push_back(token);
  return tokens;
}

std::map<std::string, int> CountTokens(const std::string& text) {
  std::map<std::string, int> counts;
  for (const std::string& token : Tokens(text)) ++counts[token];
  return counts;
}

class TextTokens : public DemoYear {
 protected:
  void Lengthen() const { LengthenEveryValue(demo_); }
  std::string PdfText() const {
    Run("pdf");
    const std::string pdf = Out("pdf");
    std::string text;
    FILE* pipe = popen(("pdftotext -enc UTF-8 " + Quote(pdf) + " - 2>&1").c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr) return text;
    char buffer[4096];
    for (size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, read);
    EXPECT_EQ(pclose(pipe), 0) << text.substr(0, 2000);
    return text;
  }

  // The tokens the bands of the band log print, each as often as printed:
  // what a cell of the band shows of its parameter, with its prefix, and
  // the band's fixed texts.
  static std::map<std::string, int> PrintedTokens(const std::string& bandLog) {
    const auto& layout = ShippedReportDefinition().layout;
    std::map<std::string, int> counts;
    std::istringstream in(bandLog);
    for (std::string line; std::getline(in, line);) {
      const auto entry = nlohmann::json::parse(line);
      if (!entry.contains("band")) continue;
      const nrw::report::BandDef* band = layout.Find(entry["band"].get<int>());
      if (band == nullptr) continue;
      const auto& values = entry["values"];
      for (const auto& cell : band->cells) {
        std::string text;
        if (cell.source == CellSource::Text) text = cell.value;
        if (cell.source == CellSource::Parameter && values.contains(cell.value))
          text = cell.prefix + values[cell.value].get<std::string>();
        for (const std::string& token : Tokens(text)) ++counts[token];
      }
    }
    return counts;
  }

  // Every token is whole in the text output as often as the PDF prints it
  // whole, as pdftotext gives its words back (a word the PDF itself breaks
  // at a slash, or one whose ligature does not copy as its letters, counts
  // only as often as it comes back whole); every page of the text output
  // carries its company's header.
  void ExpectTokensWhole() const {
    const std::map<std::string, int> printed = PrintedTokens(Run("bands"));
    const std::map<std::string, int> inPdf = CountTokens(PdfText());
    const std::string text = Run("text");
    const std::map<std::string, int> inText = CountTokens(text);
    ASSERT_GT(printed.size(), 100u);
    int reported = 0;
    for (const auto& [token, count] : printed) {
      const auto pdf = inPdf.find(token);
      const int whole = std::min(count, pdf == inPdf.end() ? 0 : pdf->second);
      const auto found = inText.find(token);
      if ((found == inText.end() ? 0 : found->second) < whole && reported++ < 20)
        ADD_FAILURE() << "\"" << token << "\" printed whole " << whole << " times in the PDF, "
                      << (found == inText.end() ? 0 : found->second) << " in the text output";
    }

    // The page header: company, CNPJ, address and city, whole on every page,
    std::vector<std::vector<std::string>> companies;
    auto db = nrw::data::OpenDatabase(demo_, {});
    auto query = db->Prepare("Select NomeEmpresa, CNPJ, Endereco, Cidade From Empresa", "");
    query->Execute();
    while (query->Step()) {
      std::string header;
      for (int c = 0; c < 4; ++c) header += std::string(query->ColumnText(c)) + " ";
      companies.push_back(Tokens(header));
    }
    // and no line wider than the page's rule says the text is.
    std::istringstream in(text);
    std::string page;
    int pages = 0;
    const size_t rule = text.find("\n=====") + 1;
    const size_t columns = text.find('\n', rule) - rule;
    for (std::string line; std::getline(in, line);) {
      if (Utf8CharacterCount(line) > columns && reported++ < 20) ADD_FAILURE() << "wider than the page: " << line;
      if (line.rfind("=====", 0) != 0) {
        page += line + "\n";
        continue;
      }
      const std::map<std::string, int> words = CountTokens(page);
      const bool hasHeader = std::any_of(companies.begin(), companies.end(), [&](const auto& tokens) {
        return std::all_of(tokens.begin(), tokens.end(), [&](const std::string& t) { return words.count(t) > 0; });
      });
      if (!hasHeader && reported++ < 20) ADD_FAILURE() << "a page without its company's header whole:\n" << page;
      page.clear();
      ++pages;
    }
    EXPECT_GT(pages, 30);
  }
};

TEST_F(TextTokens, TheDemosTokensAreWholeInTheTextOutput) { ExpectTokensWhole(); }

TEST_F(TextTokens, TheTokensOfValuesAsLongAsTheSchemaAllowsAreWholeInTheTextOutput) {
  Lengthen();
  ExpectTokensWhole();
}

}  // namespace
