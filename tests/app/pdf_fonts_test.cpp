// The fonts of a PDF printed by ctps-report from a definition that names its
// family: cards whose annotations use thousands of distinct glyphs, or
// hundreds of scattered CJK ones, print whole, and a family of .otf faces
// (CFF outlines) is embedded as CFF. Each file is read back with qpdf,
// pdffonts and pdftotext.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/program_fixture.h"
#include "host/sysutils/utf8.h"

namespace {

using namespace ctps::test;

// What `command` prints, standard error included; it must succeed.
std::string Output(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, read);
  EXPECT_EQ(pclose(pipe), 0) << command << "\n" << output;
  return output;
}

// The lines of `text`.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The code points as UTF-8.
std::string Utf8(const std::vector<char32_t>& codes) {
  std::string text;
  for (const char32_t code : codes) Utf8Append(text, code);
  return text;
}

class PdfFonts : public ProgramTest {
 protected:
  // The shipped definition with its page's family replaced by `family`.
  std::string DefinitionFor(const std::string& family) const {
    std::string def = ReadAll(std::string(CTPS_SOURCE_DIR) + "/reports/atualizacao_ctps.json");
    const std::string shipped = "\"fontFamily\": \"DejaVu Sans\"";
    const size_t at = def.find(shipped);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) def.replace(at, shipped.size(), "\"fontFamily\": \"" + family + "\"");
    const fs::path path = dir_ / "definicao.json";
    std::ofstream(path) << def;
    return path.string();
  }
};

TEST_F(PdfFonts, CardsOfManyGlyphsPrintWholeAndCffFacesGoInAsCff) {
  // Every other code point from U+0020 to U+27FE but the C1 controls; 900
  // ideographs 23 apart, half on each card; the alphabet.
  std::vector<char32_t> everyOther, firstIdeographs, otherIdeographs, alphabet;
  for (char32_t code = 0x20; code <= 0x27FE; code += 2)
    if (code < 0x7F || code > 0x9F) everyOther.push_back(code);
  for (char32_t code = 0x4E00; otherIdeographs.size() < 450; code += 23)
    (firstIdeographs.size() < 450 ? firstIdeographs : otherIdeographs).push_back(code);
  for (char32_t code = 'a'; code <= 'z'; ++code) alphabet.push_back(code);
  struct Case {
    std::string family;
    std::vector<std::vector<char32_t>> cards;  // the annotation of each contract
    // "TYPE NAME" as pdffonts lists them: the family's faces, and the
    // fallbacks that draw what the family lacks.
    std::set<std::string> fonts;
    // Whether other fallbacks may come too (which the machine's fonts
    // decide), and characters no font has, named on standard error.
    bool moreFallbacks = false;
    // The stretches of code points that must read back as they are:
    // letters without marks, which neither shaping nor pdftotext recompose.
    std::vector<std::pair<char32_t, char32_t>> readBack;
  };
  const Case cases[] = {
      {"DejaVu Sans", {everyOther}, {"CID TrueType DejaVuSans", "CID TrueType DejaVuSans-Bold"}, true,
       {{0x100, 0x17F}, {0x410, 0x44F}}},
      // The Latin letters with marks of the card's captions come from
      // DejaVu Sans.
      {"Droid Sans Fallback", {firstIdeographs, otherIdeographs},
       {"CID TrueType DroidSansFallback", "CID TrueType DejaVuSans"}, false, {{0x4E00, 0x9FFF}}},
      {"TeX Gyre Heros", {alphabet}, {"CID Type 0C TeXGyreHeros-Regular", "CID Type 0C TeXGyreHeros-Bold"}, false,
       {{'a', 'z'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    {
      auto db = nrw::data::OpenDatabase(db_, {.create = true});
      std::string sql = "Delete From FuncAnotacao; Delete From Anotacao;"
                        "Insert Into Anotacao (CodigoAnot, DescrAnot) Values (7, 'Observação');";
      for (size_t card = 0; card < c.cards.size(); ++card) {
        std::string text;
        for (const char ch : Utf8(c.cards[card])) text += ch == '\'' ? std::string("''") : std::string(1, ch);
        sql += "Insert Into FuncAnotacao (CodigoEmpresa, CodigoFuncContr, DataAnot, CodigoAnot, TextoAnot) Values (1, " +
               std::to_string(card + 1) + ", '2024-03-01', 7, '" + text + "');";
      }
      db->ExecuteDirect(sql);
    }
    const fs::path pdf = dir_ / "cartoes.pdf";
    const Outcome run = Ctps({"run", "--db", db_, "--report", DefinitionFor(c.family), "--quiet", "--param",
                              "pDataEmissao=31/12/2024", "--param", "pDataInicial=01/01/2000", "--param",
                              "pDataFinal=31/12/2024", "--param", "pTipoCons=9", "--out", pdf.string()});
    if (c.moreFallbacks)
      EXPECT_EQ(run.err.rfind("Aviso: Empresa 1, contrato 1: nenhuma fonte instalada tem os caracteres", 0), 0u)
          << run.err;
    else
      EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    if (run.status != 0) continue;

    const std::string check = Output("qpdf --check " + Quote(pdf.string()));
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
    std::istringstream table(Output("pdffonts " + Quote(pdf.string())));
    std::set<std::string> fonts;
    const std::regex row("[A-Z]{6}\\+(\\S+) +(CID TrueType|CID Type 0C) +Identity-H +yes +yes +yes .*");
    for (std::string line; std::getline(table, line);)
      if (std::smatch match; std::regex_match(line, match, row)) fonts.insert(match[2].str() + " " + match[1].str());
    if (c.moreFallbacks)
      EXPECT_TRUE(std::includes(fonts.begin(), fonts.end(), c.fonts.begin(), c.fonts.end()));
    else
      EXPECT_EQ(fonts, c.fonts);

    // Without blanks, which the lines broke the annotations at.
    std::string read;
    for (const char ch : Output("pdftotext -enc UTF-8 " + Quote(pdf.string()) + " -"))
      if (ch != ' ' && ch != '\n' && ch != '\f') read.push_back(ch);
    for (const std::vector<char32_t>& card : c.cards)
      for (const auto& [first, last] : c.readBack) {
        std::vector<char32_t> stretch;
        for (const char32_t code : card)
          if (code >= first && code <= last) stretch.push_back(code);
        EXPECT_NE(read.find(Utf8(stretch)), std::string::npos)
            << "U+" << std::hex << static_cast<uint32_t>(first) << " to U+" << static_cast<uint32_t>(last);
      }
  }
}

// A character DejaVu Sans lacks is drawn from the installed fallback font
// that has it (Droid Sans Fallback for CJK), embedded beside the main fonts
// and read back as itself; one no installed font has prints as the box and
// is named once for its card on standard error, with --jobs in card order;
// the run succeeds either way.
TEST_F(PdfFonts, MissingCharactersComeFromAFallbackOrAreSaidAloud) {
  {
    auto db = nrw::data::OpenDatabase(db_, {.create = true});
    db->ExecuteDirect(
        "Update FuncContrato Set NomeFunc = '\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E Silva \xF4\x8F\xBF\xBC\xF4\x8F\xBF\xBD'"
        " Where CodigoFuncContr = 1;"
        "Update FuncContrato Set NomeFunc = 'Bia \xF4\x8F\xBF\xBD Souza' Where CodigoFuncContr = 2;");
  }
  // Each card's notice, in card order whichever slice finished first.
  const std::string notice =
      "Aviso: Empresa 1, contrato 1: nenhuma fonte instalada tem os caracteres \"\xF4\x8F\xBF\xBC\" (U+10FFFC), "
      "\"\xF4\x8F\xBF\xBD\" (U+10FFFD), impressos como caixas.\n"
      "Aviso: Empresa 1, contrato 2: nenhuma fonte instalada tem o caractere \"\xF4\x8F\xBF\xBD\" (U+10FFFD), "
      "impresso como caixa.\n";
  for (const std::string jobs : {"1", "2"}) {
    SCOPED_TRACE("--jobs " + jobs);
    const fs::path pdf = dir_ / "cartoes.pdf";
    const Outcome run = Ctps({"run", "--db", db_, "--quiet", "--jobs", jobs, "--param", "pDataEmissao=31/12/2024",
                              "--param", "pDataInicial=01/01/2000", "--param", "pDataFinal=31/12/2024", "--out",
                              pdf.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, notice);
    const std::string fonts = Output("pdffonts " + Quote(pdf.string()));
    EXPECT_TRUE(std::regex_search(fonts, std::regex("[A-Z]{6}\\+DroidSansFallback +CID TrueType +Identity-H +yes +yes +yes")))
        << fonts;
    const std::string text = Output("pdftotext -enc UTF-8 " + Quote(pdf.string()) + " -");
    EXPECT_NE(text.find("\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E Silva"), std::string::npos) << text;
  }
  // The same notices in the same order where each slice writes its own
  // lines.
  for (const std::string jobs : {"2", "3"}) {
    const Outcome lines = Ctps({"run", "--db", db_, "--quiet", "--jobs", jobs, "--param", "pDataEmissao=31/12/2024",
                                "--param", "pDataInicial=01/01/2000", "--param", "pDataFinal=31/12/2024", "--out",
                                (dir_ / "cartoes.jsonl").string()});
    EXPECT_EQ(lines.status, 0);
    EXPECT_EQ(lines.err, notice) << "--jobs " << jobs;
  }
  const fs::path html = dir_ / "cartoes.html";
  const Outcome run = Ctps({"run", "--db", db_, "--quiet", "--param", "pDataEmissao=31/12/2024", "--param",
                            "pDataInicial=01/01/2000", "--param", "pDataFinal=31/12/2024", "--out", html.string()});
  EXPECT_EQ(run.err, notice);
  EXPECT_NE(ReadAll(html).find("font-family: \"DejaVu Sans\", \"Droid Sans Fallback\", sans-serif"),
            std::string::npos);
}

// Every card of the demo copies out of the PDF as the band log gives it:
// each word of every value the band log holds is a word of the PDF's text
// (or, broken at the end of a line after a '/' or '-', its pieces are), a
// ligature reads back as its letters ("certificado"), never as the
// ligature's own character.
TEST_F(PdfFonts, EveryWordOfTheBandLogCopiesOutOfTheDemosPdf) {
  const std::string demo = (dir_ / "demo.db").string();
  ASSERT_EQ(Ctps({"demo", "--db", demo, "--force"}).status, 0);
  std::set<std::string> printed;
  std::string text;
  std::vector<std::string> bandLog;
  for (const std::string format : {"pdf", "jsonl"}) {
    const fs::path out = dir_ / ("demo." + format);
    const Outcome run = Ctps({"run", "--db", demo, "--quiet", "--param", "pDataEmissao=31/12/2024", "--param",
                              "pDataInicial=01/01/2024", "--param", "pDataFinal=31/12/2024", "--param",
                              "pTipoCons=;1;2;3;4;5;6;7;8;9;11;", "--out", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    if (format == "pdf") text = Output("pdftotext -enc UTF-8 " + Quote(out.string()) + " -");
    else bandLog = SplitLines(ReadAll(out));
  }
  std::istringstream words(text);
  for (std::string word; words >> word;) printed.insert(word);
  ASSERT_FALSE(bandLog.empty());
  int found = 0;
  std::set<std::string> missing;
  for (const std::string& line : bandLog) {
    const nlohmann::json record = nlohmann::json::parse(line);
    if (!record.contains("values")) continue;
    for (const auto& [name, value] : record["values"].items()) {
      std::istringstream valueWords(value.get<std::string>());
      for (std::string word; valueWords >> word; ++found) {
        if (printed.contains(word)) continue;
        // The pieces of a word broken after its '/' or '-'.
        bool pieces = true;
        for (size_t from = 0, at; from < word.size(); from = at) {
          at = word.find_first_of("/-", from);
          at = at == std::string::npos ? word.size() : at + 1;
          pieces = pieces && printed.contains(word.substr(from, at - from));
        }
        if (!pieces) missing.insert(word);
      }
    }
  }
  EXPECT_GT(found, 10000);
  EXPECT_TRUE(missing.empty()) << missing.size() << " words, the first " << *missing.begin();
  EXPECT_TRUE(printed.contains("certificado"));
  EXPECT_EQ(text.find("\xEF\xAC"), std::string::npos);  // U+FB00..U+FB3F, the ligatures among them
}

}  // namespace
