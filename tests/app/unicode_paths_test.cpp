// Every file the program opens by a name it was given, in a folder named
// beyond the ANSI code page of Windows ("Ω", "日本") and with Portuguese
// letters ("João"): the definition, the stored-query folder, the database,
// the plug-in, the outputs and a merge's parts. The program takes its
// arguments in UTF-8; on Windows a name converted by the code page is not
// found, so the same run in an ASCII folder tells what the output must be.
#include <filesystem>
#include <fstream>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/program_fixture.h"
#include "host/platform/platform.h"

namespace {

using namespace ctps::test;
using nrw::platform::Utf8String;
using ::testing::HasSubstr;

const std::vector<std::string> kPeriod = {"--param", "pDataInicial=01/01/2020", "--param", "pDataFinal=31/12/2020"};

class UnicodePaths : public ProgramTest {
 protected:
  // The folder `name` in the test's folder, laid out with a copy of the
  // shipped definition, the database, the plug-in and a query folder whose
  // main query names the company "Empresa da pasta".
  fs::path Lay(const std::u8string& name) const {
    const fs::path folder = dir_ / fs::path(name);
    const fs::path sql = folder / fs::path(u8"consultas ção");
    fs::create_directories(sql);
    fs::copy_file(std::string(CTPS_SOURCE_DIR) + "/reports/atualizacao_ctps.json", folder / fs::path(u8"definição.json"));
    fs::copy_file(db_, folder / fs::path(u8"folha ção.db"));
    const std::string plugin = nrw::platform::SharedLibraryFileName("xeloORAtualizacaoCTPS");
    fs::copy_file(std::string(CTPS_BINARY_DIR) + "/lib/ctps-report/" + plugin, folder / plugin);
    std::string query = ReadAll(std::string(CTPS_SOURCE_DIR) + "/queries/ContratosCTPS01.sql");
    const std::string company = "E.NomeEmpresa,";
    query.replace(query.find(company), company.size(), "'Empresa da pasta' As NomeEmpresa,");
    std::ofstream(sql / "ContratosCTPS01.sql", std::ios::binary) << query;
    return folder;
  }

  // `ctps-report run` on what Lay put in `folder`, with `more`.
  Outcome RunIn(const fs::path& folder, std::vector<std::string> more) const {
    std::vector<std::string> args = {"run",
                                     "--quiet",
                                     "--report",
                                     Utf8String(folder / fs::path(u8"definição.json")),
                                     "--db",
                                     Utf8String(folder / fs::path(u8"folha ção.db")),
                                     "--sql-dir",
                                     Utf8String(folder / fs::path(u8"consultas ção")),
                                     "--plugin",
                                     Utf8String(folder / nrw::platform::SharedLibraryFileName("xeloORAtualizacaoCTPS"))};
    args.insert(args.end(), kPeriod.begin(), kPeriod.end());
    args.insert(args.end(), more.begin(), more.end());
    return Ctps(args);
  }

  // The outputs of the runs in `folder`, by name: one whole run in each
  // format, the two slices of a text run, and their merge.
  std::map<std::string, std::string> Outputs(const fs::path& folder) const {
    std::map<std::string, std::string> outputs;
    for (const char* extension : {".jsonl", ".txt", ".html"}) {
      const fs::path out = folder / fs::path(u8"cartões" + std::u8string(extension, extension + std::strlen(extension)));
      const Outcome run = RunIn(folder, {"--out", Utf8String(out)});
      EXPECT_EQ(run.status, 0) << extension << ": " << run.err;
      outputs[extension] = ReadAll(out);
    }
    std::vector<std::string> merge = {"merge", "--out", Utf8String(folder / fs::path(u8"junção.txt"))};
    for (const char* slice : {"1/2", "2/2"}) {
      const fs::path part = folder / fs::path(u8"parte " + std::u8string(1, static_cast<char8_t>(slice[0])) + u8".txt");
      const Outcome run = RunIn(folder, {"--slice", slice, "--out", Utf8String(part)});
      EXPECT_EQ(run.status, 0) << slice << ": " << run.err;
      merge.push_back(Utf8String(part));
    }
    const Outcome merged = Ctps(merge);
    EXPECT_EQ(merged.status, 0) << merged.err;
    outputs["merged"] = ReadAll(folder / fs::path(u8"junção.txt"));
    return outputs;
  }
};

TEST_F(UnicodePaths, AFolderNamedBeyondTheCodePagePrintsAsAnAsciiOne) {
  const std::map<std::string, std::string> ascii = Outputs(Lay(u8"ascii"));
  const std::map<std::string, std::string> named = Outputs(Lay(u8"João Ω 日本"));
  EXPECT_THAT(ascii.at(".txt"), HasSubstr("Empresa da pasta")) << "the query folder's main query was read";
  EXPECT_THAT(ascii.at(".jsonl"), HasSubstr("{\"end\": \"completed\"}"));
  EXPECT_EQ(ascii.at("merged"), ascii.at(".txt")) << "the slices merged are the whole run";
  for (const auto& [output, text] : ascii) {
    EXPECT_FALSE(text.empty()) << output;
    EXPECT_EQ(named.at(output), text) << output;
  }
}

// A message that names a file gives its name whole, as the user gave it.
TEST_F(UnicodePaths, MessagesNameThePathInUtf8) {
  const fs::path folder = Lay(u8"João Ω 日本");
  const std::string missing = Utf8String(folder / fs::path(u8"não existe"));
  const std::string given = Utf8String(folder);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"run", "--db", missing}, 1, "Banco de dados '" + missing + "' não encontrado."},
      {{"run", "--db", given}, 1, "'" + given + "' é uma pasta, não um banco de dados SQLite."},
      {{"run", "--db", db_, "--report", given}, 1, "'" + given + "' é uma pasta, não uma definição de relatório."},
      {{"run", "--db", db_, "--report", missing}, 1, "Não foi possível ler a definição de relatório '" + missing + "'."},
      {{"run", "--sql-dir", missing}, 2, "--sql-dir: a pasta não existe: " + missing},
      {{"run", "--sql-dir", Utf8String(folder / fs::path(u8"definição.json"))}, 2,
       "--sql-dir: não é uma pasta: " + Utf8String(folder / fs::path(u8"definição.json"))},
      {{"run", "--db", db_, "--plugin", missing}, 1, "Não foi possível carregar o plug-in '" + missing + "'"},
      {{"merge", "--out", Utf8String(folder / "a.txt"), missing}, 1,
       "Não foi possível ler a parte '" + missing + "': arquivo ou pasta inexistente"},
  };
  for (const Case& c : cases) {
    const Outcome run = Ctps(c.args);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_THAT(run.err, HasSubstr(c.message));
  }
}

// A query file named beyond the code page is no query; the folder's other
// files still are.
TEST_F(UnicodePaths, AQueryFolderWithAFileNamedBeyondTheCodePageIsListed) {
  const fs::path folder = Lay(u8"João Ω 日本");
  std::ofstream(folder / fs::path(u8"consultas ção") / fs::path(u8"Ω日本.sql"), std::ios::binary) << "Select 1";
  std::ofstream(folder / fs::path(u8"consultas ção") / fs::path(u8"Ω.pg.sql"), std::ios::binary) << "Select 1";
  const Outcome run = RunIn(folder, {"--format", "text"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("Empresa da pasta"));
}

}  // namespace
