// Hostile and broken input through ctps-report: SQL typed into parameters,
// texts that do not parse, broken database, SQL folder, stored query and
// report definition, an oversized parameter name, a failure and a Ctrl-C in
// the middle of a run. Each is refused with a message that names what is
// wrong, exit status 1 (the run failed) or 2 (bad usage), and nothing at the
// --out target; or, where the parameter has a documented default, the run
// takes it without a word.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "app/program_fixture.h"
#include "host/data/backend.h"
#include "support/report_fixture.h"

namespace {

using namespace ctps::test;
using ::testing::HasSubstr;

class HostileInput : public ProgramTest {
 protected:
  // The program with `args` after "run --db DB" (the fixture's database
  // unless `args` name one).
  Outcome Run(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"run"};
    if (std::find(args.begin(), args.end(), "--db") == args.end()) all.insert(all.end(), {"--db", db_});
    all.insert(all.end(), args.begin(), args.end());
    return Ctps(all);
  }

  // A run to `--out TARGET` that must be refused: status 1 or 2, the message
  // holds `expected`, and the folder holds only what it held before (no
  // target, no temporary file).
  void ExpectRefused(const std::vector<std::string>& args, const std::string& expected) const {
    const auto before = Files();
    std::vector<std::string> withOut = args;
    withOut.insert(withOut.end(), {"--out", (dir_ / "cartoes.jsonl").string()});
    const Outcome run = Run(withOut);
    EXPECT_TRUE(run.status == 1 || run.status == 2) << "status " << run.status << "\n" << run.err;
    EXPECT_THAT(run.err, HasSubstr(expected));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Files(), before) << "something was written";
  }
};

TEST_F(HostileInput, SqlTextInASelectionParameterIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* param;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"pCodigoEmpresa", "1) Or (1=1", "Intervalo inválido: '1) Or (1=1'"},
      {"pCodigoEmpresa", "1; Delete From FuncContrato", "Intervalo inválido: '1; Delete From FuncContrato'"},
      {"pCodigoFuncContr", "1 Or 1=1", "Intervalo inválido: '1 Or 1=1'"},
      {"pCodigoFuncContr", "0) Union Select * From Empresa --", "Intervalo inválido"},
      {"pTipoGRCSCHeck", "1') Or ('1'='1", "Intervalo inválido: '1') Or ('1'='1'"},
      {"pTipoGRCSCHeck", "1;2;3/*", "Intervalo inválido"},
      {"pCodigoGrupoProc", "1 Or 1=1", "Grupo de cálculo inválido: '1 Or 1=1'"},
      {"pCodigoGrupoProc", "0; Drop Table Empresa", "Grupo de cálculo inválido"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.param) + "=" + c.value);
    ExpectRefused({"--param", std::string(c.param) + "=" + c.value}, c.message);
  }
  auto db = nrw::data::OpenSqlite(db_);
  auto count = db->Prepare("Select Count(*) From FuncContrato", "contagem");
  count->Execute();
  ASSERT_TRUE(count->Step());
  EXPECT_EQ(count->Column(0).AsInteger(), 2) << "the database is as it was";
}

TEST_F(HostileInput, DatesAndCopiesThatDoNotParseTakeTheirDefaultsWithoutAWord) {
  struct Case {
    const char* param;
    const char* unparsable;
    const char* asDefault;  // what the documented default is written as
  };
  const Case cases[] = {
      {"pDataInicial", "01/01/2020' Or '1'='1", ""},
      {"pDataInicial", "31/02/2020", ""},
      {"pDataFinal", "amanhã", ""},
      {"pDataFinal", "31-12-2020", ""},
      {"pDataEmissao", "31/12/2020; Drop Table FuncContrato", ""},
      {"pNumeroCopias", "dois", "1"},
      {"pNumeroCopias", "2 Or 1=1", "1"},
      {"pNumeroCopias", "", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.param) + "=" + c.unparsable);
    const Outcome typed = Run({"--param", std::string(c.param) + "=" + c.unparsable});
    const Outcome byDefault = Run({"--param", std::string(c.param) + "=" + c.asDefault});
    ASSERT_EQ(typed.status, 0) << typed.err;
    EXPECT_EQ(typed.err, "");
    // The header shows the pDataFinal text as typed; everything else must
    // be what the default gives.
    std::string shown = typed.out;
    for (size_t at = shown.find(c.unparsable); *c.unparsable != '\0' && at != std::string::npos;
         at = shown.find(c.unparsable, at))
      shown.replace(at, std::string(c.unparsable).size(), c.asDefault);
    EXPECT_EQ(shown, byDefault.out);
  }
}

TEST_F(HostileInput, BrokenFilesAndNamesAreRefusedNamingWhatIsWrong) {
  const fs::path garbage = dir_ / "lixo.db";
  std::ofstream(garbage, std::ios::binary) << std::string(4096, '\x5a');
  const fs::path truncated = dir_ / "cortado.db";
  {
    const std::string whole = ReadAll(db_);
    std::ofstream(truncated, std::ios::binary) << whole.substr(0, 100);
  }
  const fs::path notJson = dir_ / "quebrado.json";
  std::ofstream(notJson) << "{\"title\": \"Atualização\", \"bands\": [";
  const fs::path noBand = dir_ / "sem-banda.json";
  {
    // The shipped definition without band 8, the card's header.
    std::string def = ReadAll(std::string(CTPS_SOURCE_DIR) + "/reports/atualizacao_ctps.json");
    const size_t at = def.find("\"number\": 8,");
    ASSERT_NE(at, std::string::npos);
    def.replace(at, 12, "\"number\": 98,");
    std::ofstream(noBand) << def;
  }
  const fs::path sql = dir_ / "sql";
  fs::create_directories(sql);
  std::ofstream(sql / "FuncCargo06.sql")
      << "-- key: fcDataInicial\nSelect '2020-03-01' fcDataInicial Where :CodigoEmpresa > 0 And :CodigoFuncContr > 0\n";
  const std::string longName(129, 'p');

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--db", garbage.string()}, "lixo.db"},
      {{"--db", truncated.string()}, "cortado.db"},
      {{"--db", (dir_ / "nao-existe.db").string()}, "nao-existe.db"},
      {{"--sql-dir", (dir_ / "nao-existe").string()}, "nao-existe"},
      {{"--sql-dir", sql.string(), "--param", "pTipoCons=5"}, "fcCodigoCargo"},
      {{"--report", notJson.string()}, "quebrado.json: não é JSON válido"},
      {{"--report", noBand.string()}, "Banda 8"},
      {{"--param", longName + "=1"}, "mais de 128 caracteres"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    ExpectRefused(c.args, c.message);
  }
}

// A failure once pages are already out: the target never appears, whatever
// the format, and no temporary file is left beside it.
TEST_F(HostileInput, AFailureInTheMiddleOfARunLeavesNoFileAtTheTarget) {
  const fs::path sql = dir_ / "sql";
  fs::create_directories(sql);
  {
    // The second contract's workplaces fail at their first step (SQLite
    // raises "integer overflow" for abs of the smallest integer).
    std::string text = ReadAll(std::string(CTPS_SOURCE_DIR) + "/host/data/sql/FuncLocal07.sql");
    const size_t order = text.find(" Order By");
    ASSERT_NE(order, std::string::npos);
    text.insert(order, "\n   And abs(Case When :CodigoFuncContr = 2 Then -9223372036854775808 Else 1 End) > 0\n");
    std::ofstream(sql / "FuncLocal07.sql") << text;
  }
  for (const char* target : {"cartoes.jsonl", "cartoes.txt", "cartoes.html", "cartoes.pdf"}) {
    SCOPED_TRACE(target);
    const Outcome run = Run({"--sql-dir", sql.string(), "--out", (dir_ / target).string()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr("FuncLocal07"));
    EXPECT_THAT(run.err, HasSubstr("overflow"));
    EXPECT_EQ(Files(), (std::vector<std::string>{"folha.db", "sql"}));
  }
}

TEST_F(HostileInput, EveryFormatShowsABrokenByteOfTheDatabaseAsTheReplacementCharacter) {
  // A registration card stored in Latin-1 by another program: its byte 0xE9
  // is no UTF-8. It reaches every format, in the header parameter RMatricula.
  nrw::data::OpenSqlite(db_, true)->ExecuteDirect("Update FuncContrato Set FICHAREG = 'F\xE9' Where CodigoFuncContr = 1;");
  for (const std::string format : {"text", "bands", "html"}) {
    SCOPED_TRACE(format);
    const Outcome run = Run({"--format", format});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Ficha F\uFFFD"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\xE9'), std::string::npos) << "the broken byte reached the output";
  }
}

TEST_F(HostileInput, CtrlCInTheMiddleOfAPdfRunLeavesAValidPdfThatSaysItWasCancelled) {
  AddContracts(20000);
  const fs::path target = dir_ / "cartoes.pdf";
  const std::string program = Program();
  const std::string errPath = (dir_ / "stderr").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::freopen(errPath.c_str(), "w", stderr);
    ::execl(program.c_str(), program.c_str(), "run", "--db", db_.c_str(), "--quiet", "--out", target.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Wait until pages have reached the temporary file beside the target.
  bool signalled = false;
  for (int i = 0; i < 600 && !signalled; ++i) {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      std::error_code ec;
      if (name.rfind(".cartoes.pdf", 0) == 0 && fs::file_size(entry.path(), ec) > 20000) signalled = true;
    }
    if (!signalled) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(child, SIGINT);
  int raw = 0;
  ::waitpid(child, &raw, 0);
  ASSERT_TRUE(signalled) << "no pages reached the file in a minute";
  ASSERT_TRUE(WIFEXITED(raw)) << "the first Ctrl-C must not kill the program";
  EXPECT_EQ(WEXITSTATUS(raw), 0) << ReadAll(errPath);
  ASSERT_TRUE(fs::exists(target));

  const fs::path info = dir_ / "info.txt", text = dir_ / "last-page.txt";
  ASSERT_EQ(std::system(("pdfinfo " + Quote(target.string()) + " >" + Quote(info.string()) + " 2>&1").c_str()), 0)
      << ReadAll(info);
  const std::string properties = ReadAll(info);
  EXPECT_THAT(properties, HasSubstr("Relatório cancelado pelo usuário."));
  const size_t pagesAt = properties.find("Pages:");
  ASSERT_NE(pagesAt, std::string::npos);
  const int pages = std::atoi(properties.c_str() + pagesAt + 6);
  EXPECT_GT(pages, 0);
  EXPECT_LT(pages, 20000) << "the run stopped early";
  // The page under way when the run stopped ends with the note, if it had room.
  ASSERT_EQ(std::system(("pdftotext -f " + std::to_string(pages) + " -l " + std::to_string(pages) + " " +
                         Quote(target.string()) + " " + Quote(text.string()))
                            .c_str()),
            0);
  EXPECT_THAT(ReadAll(text), HasSubstr("Func")) << "the last page holds a card";
}

// Every database statement of runs given SQL text in each input parameter,
// read from the backend's statement log: the text never appears in what the
// engine parsed; at most it travelled as a bound value.
class ParameterTextInTheStatementLog : public ctps::test::ReportFixture {};

TEST_F(ParameterTextInTheStatementLog, NeverReachesTheSqlTheDatabaseParses) {
  AddContract(1, 1, "2019-03-01");
  AddContract(1, 2, "2020-03-01", {{"FormaCalculo", "2"}});
  const std::string payload = "0) Or 1=1 Or (x7q = 'x7q'";
  const char* params[] = {"pDataInicial", "pDataFinal",          "pDataEmissao",   "pTipoCons",
                          "pTipoGRCSCHeck", "pNumeroCopias",     "pRelatorioProfessor", "pCodigoEmpresa",
                          "pCodigoGrupoProc", "pCodigoFuncContr"};
  for (const char* name : params) {
    SCOPED_TRACE(name);
    Db().Log().Clear();
    Db().Log().Enable(true);
    const ctps::test::RunResult run = Run({{name, payload}, {"pTipoCons", std::string(name) == "pTipoCons" ? payload : " "}});
    Db().Log().Enable(false);
    EXPECT_EQ(run.liveDatasetsAfter, 0);
    if (run.failed) {
      EXPECT_THAT(run.error, HasSubstr(payload)) << "a refusal quotes what was typed";
    }
    for (const auto& entry : Db().Log().Entries()) {
      EXPECT_EQ(entry.sql.find("x7q"), std::string::npos) << entry.name << ":\n" << entry.sql;
    }
  }
  // The log does see the statements: a run with plain values fills it.
  Db().Log().Enable(true);
  const ctps::test::RunResult plain = Run({{"pTipoCons", " "}});
  ASSERT_FALSE(plain.failed) << plain.error;
  EXPECT_FALSE(Db().Log().Entries().empty());
}

}  // namespace
