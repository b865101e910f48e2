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

// Words cut to exactly `length` characters, as long as a column of that
// size holds; `seed` picks where in the list they start.
std::string LongValue(size_t length, size_t seed) {
  static const char* const words[] = {"Associação", "Educacional", "Nossa",   "Senhora", "Aparecida",
                                      "de",         "São",         "José",    "dos",     "Campos",
                                      "Profissionalizante",       "Técnico", "Ltda.",   "Manutenção"};
  std::string text;
  for (size_t i = seed; Utf8CharacterCount(text) < length; ++i)
    text += (text.empty() ? "" : " ") + std::string(words[i % std::size(words)]);
  size_t cut = 0;
  for (size_t n = 0; n < length; ++n) cut += Utf8CharacterLength(text, cut);
  text.resize(cut);
  if (text.back() == ' ') text.back() = 'x';
  return "'" + text + "'";
}

class TextTokens : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    demo_ = (dir_ / "demo.db").string();
    ASSERT_EQ(Ctps({"demo", "--db", demo_}).status, 0);
  }
  // Every value of the demo as long as its column allows: names and
  // descriptions of words, the codes and numbers at their full width.
  void Lengthen() const {
    auto db = nrw::data::OpenDatabase(demo_, {.create = true});
    db->ExecuteDirect(
        "Update Empresa Set NomeEmpresa = " + LongValue(100, 0) + ", Endereco = " + LongValue(100, 3) +
        ", Cidade = " + LongValue(60, 6) +
        ";"
        "Update FuncContrato Set NomeFunc = " + LongValue(100, 2) +
        ", NumeroCTPS = '1234567890', SerieCTPS = '123456', LIVROREG = '1234567890',"
        " FOLHALIVROREG = '1234567890', FICHAREG = '1234567890';"
        "Update Motivo Set DescrMotivo = " + LongValue(60, 1) + ";"
        "Update ProfTipoAula Set DescrProfTipoAula = " + LongValue(60, 4) + ";"
        "Update Situacao Set DescrSit = " + LongValue(60, 5) + ";"
        "Update Sindicato Set NomeSind = " + LongValue(100, 7) + ";"
        "Update Cargo Set DescrCargo = " + LongValue(80, 8) + ", CBO = '2312-10';"
        "Update Escala Set DescrEscala = " + LongValue(80, 9) + ";"
        "Update Estabelecimento Set NomeFantasia = " + LongValue(60, 10) + ";"
        "Update Organograma Set DescrOrgan = " + LongValue(80, 11) + ";"
        "Update Estabilidade Set DescrEstabil = " + LongValue(80, 12) + ";"
        "Update Anotacao Set DescrAnot = " + LongValue(80, 13) + ";"
        "Update FuncAnotacao Set TextoAnot = " + LongValue(500, 0) + ";"
        "Update CausaRescisao Set DescrCausa = " + LongValue(80, 1) + ";"
        // The largest amount the salary mask writes: eleven whole digits.
        "Update FuncSalario Set ValorSal = 99999999999.99;"
        "Update FuncSalarioProf Set ValorAula = 99999999999.99;");
  }
  std::string Run(const std::string& format) const {
    const std::string out = (dir_ / ("demo." + format)).string();
    const Outcome run = Ctps({"run", "--db", demo_, "--quiet", "--format", format, "--out", out, "--param",
                              "pDataInicial=01/01/2024", "--param", "pDataFinal=31/12/2024", "--param",
                              "pDataEmissao=31/12/2024", "--param", "pTipoCons=;1;2;3;4;5;6;7;8;9;11;"});
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadAll(out);
  }
  std::string PdfText() const {
    Run("pdf");
    const std::string pdf = (dir_ / "demo.pdf").string();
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

  std::string demo_;
};

TEST_F(TextTokens, TheDemosTokensAreWholeInTheTextOutput) { ExpectTokensWhole(); }

TEST_F(TextTokens, TheTokensOfValuesAsLongAsTheSchemaAllowsAreWholeInTheTextOutput) {
  Lengthen();
  ExpectTokensWhole();
}

}  // namespace
