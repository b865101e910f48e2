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

#include "app/background_program.h"
#include "app/program_fixture.h"
#include "host/data/open_database.h"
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

  struct Interrupted {
    bool reached = false;        // the temporary file grew past the size in time
    int raw = 0;                 // the program's status, as waitpid gives it
    double secondsToExit = 0;    // from the signal to the program's end
  };

  // Starts a run with `args` (standard error to the folder's "stderr"), and
  // once the temporary file beside `target` holds more than `bytes` (or a
  // minute went by) sends SIGINT, as a Ctrl-C does. Waits `patience` seconds
  // for the program to end, then kills it.
  Interrupted InterruptWhenWritten(const std::vector<std::string>& args, const fs::path& target, uintmax_t bytes,
                                   double patience) const {
    std::vector<std::string> all = {"run", "--db", db_, "--quiet", "--out", target.string()};
    all.insert(all.end(), args.begin(), args.end());
    Interrupted result;
    BackgroundProgram program(all, "", (dir_ / "stderr").string());
    if (!program.Started()) return result;
    const std::string temporary = "." + target.filename().string();
    for (int i = 0; i < 6000 && !result.reached; ++i) {
      for (const auto& entry : fs::directory_iterator(dir_)) {
        std::error_code ec;
        if (entry.path().filename().string().rfind(temporary, 0) == 0 && fs::file_size(entry.path(), ec) > bytes)
          result.reached = true;
      }
      if (!result.reached) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    program.Signal(SIGINT);
    result.secondsToExit = program.WaitUpTo(patience);
    result.raw = program.Raw();
    return result;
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
  auto db = nrw::data::OpenDatabase(db_);
  auto count = db->Prepare("Select Count(*) From FuncContrato", "contagem");
  count->Execute();
  ASSERT_TRUE(count->Step());
  EXPECT_EQ(count->Column(0).AsInteger(), 2) << "the database is as it was";
}

// Read as the plug-in reads them, such dates would fall back to a default
// nobody typed (the zero date, an emission date of 30/12/1899), and copies
// beyond any need would run for hours: each is refused before the run.
TEST_F(HostileInput, DatesThatAreNoDatesAndCopiesBeyondTheBoundAreRefusedNamingTheValue) {
  struct Case {
    const char* param;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"pDataEmissao", "31/02/2024", "pDataEmissao: '31/02/2024' não é uma data dd/mm/aaaa válida"},
      {"pDataEmissao", "31/12/2020; Drop Table FuncContrato",
       "pDataEmissao: '31/12/2020; Drop Table FuncContrato' não é uma data dd/mm/aaaa válida"},
      {"pDataInicial", "01/01/2020' Or '1'='1", "pDataInicial: '01/01/2020' Or '1'='1' não é uma data"},
      {"pDataInicial", "31/02/2020", "pDataInicial: '31/02/2020' não é uma data dd/mm/aaaa válida"},
      {"pDataFinal", "abc", "pDataFinal: 'abc' não é uma data dd/mm/aaaa válida"},
      {"pDataFinal", "31-12-2020", "pDataFinal: '31-12-2020' não é uma data dd/mm/aaaa válida"},
      {"pNumeroCopias", "1000", "pNumeroCopias: '1000' é maior que o máximo de 999"},
      {"pNumeroCopias", "2147483647", "pNumeroCopias: '2147483647' é maior que o máximo de 999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.param) + "=" + c.value);
    ExpectRefused({"--param", std::string(c.param) + "=" + c.value}, c.message);
    const Outcome toStandardOutput = Run({"--param", std::string(c.param) + "=" + c.value});
    EXPECT_EQ(toStandardOutput.status, 1);
    EXPECT_EQ(toStandardOutput.out, "") << "refused before the document begins";
  }
}

// Every value refused is told at once, each on a line of its own, before
// the database or the output is opened.
TEST_F(HostileInput, EveryRefusedValueIsToldAtOnceBeforeAnythingIsOpened) {
  const Outcome refused = Run({"--db", (dir_ / "nao_existe.db").string(), "--param", "pDataFinal=abc", "--param",
                               "pCodigoFuncContr=1 Or 1=1", "--param", "pNumeroCopias=1000"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "pDataFinal: 'abc' não é uma data dd/mm/aaaa válida\n"
            "pNumeroCopias: '1000' é maior que o máximo de 999\n"
            "Intervalo inválido: '1 Or 1=1'\n");
  EXPECT_EQ(refused.out, "");
}

// An empty or blank date keeps its documented meaning, and copies that are
// no whole number are one copy, without a word.
TEST_F(HostileInput, EmptyDatesAndCopiesThatDoNotParseTakeTheirDefaultsWithoutAWord) {
  struct Case {
    const char* param;
    const char* unparsable;
    const char* asDefault;  // what the documented default is written as
  };
  const Case cases[] = {
      {"pDataInicial", "   ", ""},  // blank: empty, the period starts at the zero date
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
    EXPECT_EQ(typed.out, byDefault.out);
  }
  const Outcome noStart = Run({"--param", "pDataInicial=", "--param", "pDataEmissao=31/12/2024"});
  ASSERT_EQ(noStart.status, 0) << noStart.err;
  EXPECT_THAT(noStart.out, HasSubstr("\"RDataInicial\": \"Admissão\"")) << "the period starts at the zero date";
}

// A list of separators only is the empty list for each list parameter: all
// guide types, all companies (of the calculation group, when one is given),
// all contracts.
TEST_F(HostileInput, AListOfSeparatorsOnlyMeansWhatAnEmptyListMeans) {
  {
    auto db = nrw::data::OpenDatabase(db_, {.create = true});
    db->ExecuteDirect(
        "Insert Into GrupoCalculo Values (1, 'Grupo');"
        "Insert Into GrupoCalculoEmpresa Values (1, 1);");
  }
  const std::vector<std::string> common = {"--param", "pTipoCons= ", "--param", "pDataEmissao=31/12/2024"};
  for (const char* group : {"0", "1"}) {
    for (const char* param : {"pTipoGRCSCHeck", "pCodigoEmpresa", "pCodigoFuncContr"}) {
      std::vector<std::string> args = common;
      args.insert(args.end(), {"--param", std::string("pCodigoGrupoProc=") + group, "--param"});
      std::vector<std::string> empty = args;
      empty.push_back(std::string(param) + "=");
      const Outcome asEmpty = Run(empty);
      ASSERT_EQ(asEmpty.status, 0) << asEmpty.err;
      EXPECT_THAT(asEmpty.out, HasSubstr("Livro L2")) << "every contract";
      for (const char* separators : {";", ";;;", " , ; "}) {
        SCOPED_TRACE(std::string("pCodigoGrupoProc=") + group + " " + param + "='" + separators + "'");
        std::vector<std::string> typed = args;
        typed.push_back(std::string(param) + "=" + separators);
        const Outcome run = Run(typed);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, asEmpty.out);
      }
    }
  }
}

// Added as the documentation says, but never unseen: a misspelt name would
// otherwise print the whole history without a word.
TEST_F(HostileInput, AParameterTheDefinitionDoesNotDeclareIsNamedWithTheNameItIsNearest) {
  const Outcome plain = Run({"--param", "pDataEmissao=31/12/2024"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const Outcome typo =
      Run({"--param", "pDataEmissao=31/12/2024", "--param", "pDataInical=01/01/2024", "--param", "pOutro=1"});
  EXPECT_EQ(typo.status, 0) << typo.err;
  EXPECT_EQ(typo.err,
            "ctps-report: parâmetro 'pDataInical' não é declarado na definição; acrescentado (seria "
            "'pDataInicial'?)\n"
            "ctps-report: parâmetro 'pOutro' não é declarado na definição; acrescentado\n");
  EXPECT_EQ(typo.out, plain.out) << "the added parameters change nothing the report reads";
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
  // A folder where the main query's file would be: never passed over for
  // the shipped query.
  const fs::path folderEntry = dir_ / "sql-pasta";
  fs::create_directories(folderEntry / "ContratosCTPS01.sql");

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
      {{"--sql-dir", folderEntry.string()},
       "Não é possível ler a consulta 'ContratosCTPS01' em '" + (folderEntry / "ContratosCTPS01.sql").string() +
           "': é uma pasta."},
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

// The shipped definition with one change, each one the reader once took
// without a word: a folder, a file without end, a key given twice (the last
// won), a cell past the right margin (dropped from the page), a default above
// the parameter's max (5,000 copies of every card).
TEST_F(HostileInput, ADefinitionThatWouldPrintOtherThanItSaysIsRefusedNamingThePlace) {
  const std::string shipped = ReadAll(std::string(CTPS_SOURCE_DIR) + "/reports/atualizacao_ctps.json");
  const auto changed = [&](const std::string& name, const std::string& from, const std::string& to) {
    std::string def = shipped;
    const size_t at = def.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) def.replace(at, from.size(), to);
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << def;
    return path.string();
  };
  const std::string copies = R"({"name": "pNumeroCopias", "kind": "integer", "default": "1")";
  const std::string title = R"("xMm": 120, "yMm": 0, "widthMm": 66)";
  struct Case {
    std::string report;
    std::string message;
  };
  const std::vector<Case> cases = {
      {dir_.string(), "'" + dir_.string() + "' é uma pasta, não uma definição de relatório."},
      {"/dev/zero", "/dev/zero: a definição passa de 16 MB."},
      {changed("repetida.json", copies, copies + R"(, "default": "5000")"),
       (dir_ / "repetida.json").string() + ": parameters[5]: chave repetida \"default\"."},
      {changed("copias.json", copies, R"({"name": "pNumeroCopias", "kind": "integer", "default": "5000")"),
       (dir_ / "copias.json").string() + ": parameters[5].default: '5000' é maior que o máximo de 999."},
      {changed("fora.json", title, R"("xMm": 4000, "yMm": 0, "widthMm": 66)"),
       (dir_ / "fora.json").string() + ": pageHeader.cells[1]: a célula começa além da margem direita (xMm 4000, largura útil da página "
       "186)."},
      {changed("cortada.json", title, R"("xMm": 120, "yMm": 0, "widthMm": 90)"),
       (dir_ / "cortada.json").string() + ": pageHeader.cells[1]: a célula passa da margem direita (xMm + widthMm = 210, largura útil da "
       "página 186)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    const auto before = Files();
    const Outcome run = Run({"--report", c.report, "--out", (dir_ / "cartoes.jsonl").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message + "\n");
    EXPECT_EQ(Files(), before) << "something was written";
  }
}

// Taken out and given a value: one of the two is a mistake, and neither is
// what the run would silently do (the value given, then thrown away).
TEST_F(HostileInput, AParameterTakenOutAndGivenAValueIsAUsageError) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--no-param", "pNumeroCopias", "--param", "pNumeroCopias=2"},
        std::vector<std::string>{"--param", "pnumerocopias=2", "--no-param", "pNumeroCopias"},
        std::vector<std::string>{"--param", "pExtra=1", "--no-param", "pExtra"}}) {
    const Outcome run = Run(args);
    SCOPED_TRACE(args[1] + " " + args[3]);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("tira do relatório o parâmetro a que --param"));
    EXPECT_THAT(run.err, HasSubstr("use só um dos dois."));
    EXPECT_THAT(run.err, ::testing::Not(HasSubstr("acrescentado")));
    EXPECT_EQ(run.out, "");
  }
  const Outcome run = Run({"--no-param", "pNumeroCopias", "--param", "pNumeroCopias=2"});
  EXPECT_EQ(run.err, "ctps-report: --no-param pNumeroCopias tira do relatório o parâmetro a que --param pNumeroCopias "
                     "dá valor; use só um dos dois.\n");
}

// A failure once pages are already out: the target never appears, whatever
// the format, and no temporary file is left beside it.
TEST_F(HostileInput, AFailureInTheMiddleOfARunLeavesNoFileAtTheTarget) {
  const fs::path sql = dir_ / "sql";
  fs::create_directories(sql);
  {
    // The second contract's workplaces fail at their first step (SQLite
    // raises "integer overflow" for abs of the smallest integer).
    std::string text = ReadAll(std::string(CTPS_SOURCE_DIR) + "/queries/FuncLocal07.sql");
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
  nrw::data::OpenDatabase(db_, {.create = true})->ExecuteDirect("Update FuncContrato Set FICHAREG = 'F\xE9' Where CodigoFuncContr = 1;");
  for (const std::string format : {"text", "bands", "html"}) {
    SCOPED_TRACE(format);
    const Outcome run = Run({"--format", format});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Ficha F\uFFFD"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\xE9'), std::string::npos) << "the broken byte reached the output";
  }
}

TEST_F(HostileInput, FlagsEmojiAndNoncharactersInAValueAreBrokenIntoLinesInEveryFormat) {
  // Pasted into an annotation: flags (pairs of regional indicators), an emoji
  // with a skin tone and one joined by ZWJ, U+FFFF and U+FFFE, often enough
  // that the value wraps over several lines and a word of them is cut.
  std::string pasted;
  for (int i = 0; i < 12; ++i)
    pasted += "Brasil \xF0\x9F\x87\xA7\xF0\x9F\x87\xB7 ok \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBF "
              "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 \xEF\xBF\xBF\xEF\xBF\xBE "
              "\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7 ";
  nrw::data::OpenDatabase(db_, {.create = true})->ExecuteDirect(
      "Insert Into Anotacao (CodigoAnot, DescrAnot) Values (1, 'Observação');"
      "Insert Into FuncAnotacao (CodigoEmpresa, CodigoFuncContr, DataAnot, CodigoAnot, TextoAnot)"
      " Values (1, 1, '2019-05-01', 1, '" + pasted + "'), (1, 2, '2019-05-01', 1, '" + pasted + "');");
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, std::vector<std::string>{"--jobs", "2"}}) {
    for (const char* target : {"cartoes.jsonl", "cartoes.txt", "cartoes.html", "cartoes.pdf"}) {
      SCOPED_TRACE(std::string(target) + (extra.empty() ? "" : " --jobs 2"));
      std::vector<std::string> args = {"--param", "pTipoCons=9", "--out", (dir_ / target).string()};
      args.insert(args.end(), extra.begin(), extra.end());
      const Outcome run = Run(args);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(fs::is_regular_file(dir_ / target));
    }
  }
  // Every flag and emoji is in the text output whole: each run of regional
  // indicators on a line is of whole pairs, and no line starts with a skin
  // tone or ends in a joiner.
  const std::string text = ReadAll(dir_ / "cartoes.txt");
  EXPECT_NE(text.find("\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7"), std::string::npos);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    int indicators = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
      const bool indicator = i + 3 < line.size() && line.compare(i, 3, "\xF0\x9F\x87") == 0 &&
                             static_cast<unsigned char>(line[i + 3]) >= 0xA6;
      if (indicator) {
        ++indicators;
        i += 3;
      } else if (indicators > 0) {
        EXPECT_EQ(indicators % 2, 0) << "half a flag on: " << line;
        indicators = 0;
      }
    }
    for (size_t at = line.find("\xF0\x9F\x8F\xBF"); at != std::string::npos; at = line.find("\xF0\x9F\x8F\xBF", at + 4))
      EXPECT_TRUE(at >= 4 && line.compare(at - 4, 4, "\xF0\x9F\x91\x8D") == 0) << "a skin tone cut from its emoji: " << line;
    EXPECT_EQ(line.find("\xE2\x80\x8D "), std::string::npos) << "an emoji cut after its joiner: " << line;
  }
}

TEST_F(HostileInput, CtrlCInTheMiddleOfAPdfRunLeavesAValidPdfThatSaysItWasCancelled) {
  AddContracts(20000);
  const fs::path target = dir_ / "cartoes.pdf";
  // Once pages have reached the temporary file beside the target.
  const Interrupted run = InterruptWhenWritten({}, target, 20000, 60);
  ASSERT_TRUE(run.reached) << "no pages reached the file in a minute";
  ASSERT_TRUE(WIFEXITED(run.raw)) << "the first Ctrl-C must not kill the program";
  EXPECT_EQ(WEXITSTATUS(run.raw), 0) << ReadAll(dir_ / "stderr");
  ASSERT_TRUE(fs::exists(target));

  const fs::path info = dir_ / "info.txt", text = dir_ / "last-page.txt";
  // The note is under a key of its own, which pdfinfo shows with -custom
  // (and then without the page count).
  const std::string pdfinfo = "pdfinfo " + Quote(target.string());
  ASSERT_EQ(std::system((pdfinfo + " -custom >" + Quote(info.string()) + " 2>&1").c_str()), 0) << ReadAll(info);
  EXPECT_THAT(ReadAll(info), HasSubstr("RunEnd:          *** Relatório cancelado pelo usuário."));
  ASSERT_EQ(std::system((pdfinfo + " >" + Quote(info.string()) + " 2>&1").c_str()), 0) << ReadAll(info);
  const std::string properties = ReadAll(info);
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

// The plug-in asks whether to stop only after all copies of a card; the
// engine asks before every band, so neither copies nor a card of many lines
// keep a Ctrl-C waiting.
TEST_F(HostileInput, CtrlCDuringACardOfManyLinesAndCopiesEndsTheRunWithinASecond) {
  {
    auto db = nrw::data::OpenDatabase(db_, {.create = true});
    db->ExecuteDirect(
        "With Recursive N(I) As (Select 1 Union All Select I + 1 From N Where I < 20000)"
        " Insert Into FuncAnotacao Select 1, 1, '2020-03-08', I, 'Texto' From N;");
  }
  const fs::path target = dir_ / "cartoes.jsonl";
  const Interrupted run = InterruptWhenWritten(
      {"--param", "pTipoCons=9", "--param", "pNumeroCopias=999", "--param", "pDataEmissao=31/12/2024"}, target,
      1 << 20, 20);
  ASSERT_TRUE(run.reached) << "no lines reached the file in a minute";
  ASSERT_TRUE(WIFEXITED(run.raw)) << "still running " << run.secondsToExit << " s after the Ctrl-C";
  EXPECT_EQ(WEXITSTATUS(run.raw), 0) << ReadAll(dir_ / "stderr");
  // A second on an idle machine is plenty; the margin is for a loaded one.
  EXPECT_LT(run.secondsToExit, 2.0);
  const std::string out = ReadAll(target);
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), "{\"end\": \"cancelled\"}\n");
  size_t headers = 0;
  for (size_t at = out.find("{\"band\": 8,"); at != std::string::npos; at = out.find("{\"band\": 8,", at + 1)) ++headers;
  EXPECT_LE(headers, 3u) << "the copies still to come did not print";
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
