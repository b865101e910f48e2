// The command-line host, run as a user runs it: the built program on a small
// SQLite file made here, its output, its standard error and its exit status.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/program_fixture.h"

namespace {

using namespace ctps::test;

// Starts the program with a list of arguments and judges the Outcome: exit status, standard output
// and standard error. Run puts the subcommand and the fixture's database in front for report runs,
// while tests of the command line itself call Ctps directly. Status 0 stands for success, 1 for a
// run that failed and 2 for a refused command line. Runs with --out write into the fixture's
// folder, where Leftovers shows what stayed behind.
class CtpsReport : public ProgramTest {
 protected:
  Outcome Run(std::vector<std::string> args) const {
    args.insert(args.begin(), {"run", "--db", db_});
    return Ctps(args);
  }
};

TEST_F(CtpsReport, RunPrintsEveryContractsCardAndEndsCompleted) {
  const Outcome run = Run({"--param", "pDataInicial=01/01/2020", "--param", "pDataFinal=31/12/2020"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "") << "no progress bar when standard error is not a terminal";
  const auto lines = run.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "{\"end\": \"completed\"}");
  std::vector<std::string> headers;
  // Band 8 is the card's header, so counting its lines counts the cards: one for each of the
  // fixture's two contracts.
  for (const auto& line : lines)
    if (line.rfind("{\"band\": 8,", 0) == 0) headers.push_back(line);
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_NE(headers[0].find("\"RMatricula\": \"Ficha F1\""), std::string::npos) << headers[0];
  EXPECT_NE(headers[1].find("\"RMatricula\": \"Livro L2 - Folha 20\""), std::string::npos) << headers[1];
  EXPECT_NE(run.out.find("{\"progress\": [2, 2]}\n"), std::string::npos);
}

TEST_F(CtpsReport, ParametersSelectAddAndRemove) {
  // The three options differ: pCodigoFuncContr=2 selects one contract of the two, pExtra adds a
  // name the definition does not declare, and --no-param takes a parameter out.
  const Outcome one = Run({"--param", "pCodigoFuncContr=2", "--param", "pExtra=x", "--no-param", "pRelatorioProfessor"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out.find("Ficha F1"), std::string::npos) << "contract 1 was not selected";
  EXPECT_NE(one.out.find("Livro L2"), std::string::npos);
}

TEST_F(CtpsReport, SqlDirLaysStoredQueriesOverTheShippedOnes) {
  const fs::path sql = dir_ / "sql";
  fs::create_directories(sql);
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // program starts. Where 1 = 0 matches no contract: a card in the output would mean the shipped
  // query was still in use.
  std::ofstream(sql / "ContratosCTPS01.sql")
      << "Select * From FuncContrato FC Where 1 = 0 %s";
  const Outcome run = Run({"--sql-dir", sql.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "{\"end\": \"completed\"}\n");
}

TEST_F(CtpsReport, TextFormatFromTheOutputsExtension) {
  const fs::path target = dir_ / "cartoes.txt";
  const Outcome run = Run({"--out", target.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const std::string text = ReadAll(target);
  EXPECT_NE(text.find("Atualização da CTPS"), std::string::npos);
  EXPECT_NE(text.find("Ficha F1"), std::string::npos);
  EXPECT_EQ(Leftovers(), (std::vector<std::string>{"cartoes.txt"})) << "no temporary file left";
}

TEST_F(CtpsReport, AFailedRunLeavesNothingAtTheTargetAndKeepsAnEarlierFile) {
  // The period starts a year after it ends, which the plug-in refuses. The same arguments serve
  // both halves, first with no file at the target, then with one.
  const std::vector<std::string> failing = {"--param", "pDataInicial=01/01/2021", "--param", "pDataFinal=01/01/2020"};
  const fs::path fresh = dir_ / "novo.jsonl";
  std::vector<std::string> args = failing;
  args.insert(args.end(), {"--out", fresh.string()});
  Outcome run = Run(args);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Data Final não pode ser menor que a Data Inicial.\n") << "the message as the plug-in raised it";
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});

  const fs::path earlier = dir_ / "antigo.jsonl";
  std::ofstream(earlier, std::ios::binary) << "anterior\n";
  args = failing;
  args.insert(args.end(), {"--out", earlier.string()});
  run = Run(args);
  EXPECT_EQ(run.status, 1);
  // The earlier content must survive byte for byte, so a run may not truncate the target before it
  // has succeeded.
  EXPECT_EQ(ReadAll(earlier), "anterior\n");
  EXPECT_EQ(Leftovers(), (std::vector<std::string>{"antigo.jsonl"}));
}

TEST_F(CtpsReport, AFailedRunToStandardOutputEndsWithTheError) {
  const Outcome run = Run({"--param", "pDataInicial=01/01/2021", "--param", "pDataFinal=01/01/2020"});
  EXPECT_EQ(run.status, 1);
  // With no target file to hold back, the failure is told in the output itself, as its closing
  // line, and status 1 tells it to a caller that reads only the status.
  EXPECT_EQ(run.out,
            "{\"end\": \"error\", \"message\": \"Data Final não pode ser menor que a Data Inicial.\"}\n");
}

TEST_F(CtpsReport, ExitStatusTellsRunErrorsFromBadUsage) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // a part of standard error
  };
  const std::string missing = (dir_ / "nao-existe.db").string();
  // The status 1 cases are well-formed commands naming a file that is not there; the status 2
  // cases fail on the command line itself. An empty err is found at position 0 of any text, so for
  // imprimir only the status counts.
  const Case cases[] = {
      {{"run", "--db", missing}, 1, "nao-existe.db"},
      {{"run", "--db", db_, "--plugin", (dir_ / "nao-existe.so").string()}, 1, "nao-existe.so"},
      {{"run", "--db", db_, "--report", (dir_ / "nao-existe.json").string()}, 1, "nao-existe.json"},
      {{"run", "--db", db_, "--param", "pTipoCons"}, 2, "NOME=VALOR"},
      {{"run", "--db", db_, "--param", "=1"}, 2, "NOME=VALOR"},
      {{"run", "--db", db_, "--no-param", "pNaoExiste"}, 2, "pNaoExiste"},
      {{"run", "--db", db_, "--format", "xml"}, 2, "xml"},
      {{"run", "--db", db_, "--out", (dir_ / "cartoes.doc").string()}, 2, "cartoes.doc"},
      {{"run", "--db", db_, "--format", "pdf"}, 2, "--out"},
      {{"run"}, 2, "--db"},
      {{}, 2, "falta o subcomando"},
      {{"imprimir"}, 2, ""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const Outcome outcome = Ctps(c.args);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
  }
  // The first case ran on this path. SQLite's plain open creates an absent file, so a mistyped
  // name could otherwise leave an empty database behind.
  EXPECT_FALSE(fs::exists(missing)) << "a missing database is never created";
}

TEST_F(CtpsReport, CommandLineErrorsAndHelpAreInPortuguese) {
  struct Case {
    std::vector<std::string> args;
    std::string err;  // the first line of standard error
  };
  const Case cases[] = {
      {{}, "ctps-report: falta o subcomando: run, version, demo, snapshot, merge ou serve"},
      {{"run", "x"}, "ctps-report: argumento não esperado: x"},
      {{"run", "--db"}, "ctps-report: --db: falta o valor"},
      {{"run", "--db", "a", "--pg", "b"}, "ctps-report: --db não pode vir junto com --pg"},
      {{"run", "--quiet=talvez"}, "ctps-report: --quiet: valor inválido: talvez"},
      {{"run", "--format", "xml"}, "ctps-report: --format: xml não é um de {bands,text,pdf,html}"},
      {{"run", "--sql-dir", (dir_ / "nao-existe").string()},
       "ctps-report: --sql-dir: a pasta não existe: " + (dir_ / "nao-existe").string()},
      {{"demo", "--contracts", "-1"}, "ctps-report: --contracts: o valor -1 não está entre 0 e 10000000"},
      // Given empty, as an unset shell variable gives them, they would mean
      // their default: a run's own snapshot, every contract, the shipped
      // definition, the program's plug-in, standard output.
      {{"run", "--db", db_, "--snapshot", ""}, "ctps-report: --snapshot: o valor está vazio"},
      {{"run", "--db", db_, "--slice", ""}, "ctps-report: --slice: o valor está vazio"},
      {{"run", "--db", db_, "--report", ""}, "ctps-report: --report: o valor está vazio"},
      {{"run", "--db", db_, "--plugin", ""}, "ctps-report: --plugin: o valor está vazio"},
      {{"run", "--db", db_, "--out", ""}, "ctps-report: --out: o valor está vazio"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const Outcome outcome = Ctps(c.args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, c.err + "\nUse --help para mais informações.\n");
    EXPECT_EQ(outcome.out, "") << "nothing ran";
  }
  const Outcome help = Ctps({"run", "--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* label : {"Uso: ", "[OPÇÕES]", "Opções:", "Mostra esta ajuda e sai", "--out TEXTO"})
    EXPECT_NE(help.out.find(label), std::string::npos) << label << " in\n" << help.out;
}

// A bound that a refusal names is one the help gives.
TEST_F(CtpsReport, TheHelpNamesTheBoundsTheRefusalsName) {
  const Outcome help = Ctps({"run", "--help"});
  ASSERT_EQ(help.status, 0);
  struct Case {
    const char* option;
    const char* value;
    const char* low;
    const char* high;
  };
  for (const Case c : {Case{"--jobs", "3x", "0", "256"}, Case{"--jobs", "257", "0", "256"},
                       Case{"--render-threads", "1025", "1", "1024"}, Case{"--busy-timeout", "-1", "0", "2147483647"},
                       Case{"--busy-timeout", "abc", "0", "2147483647"}}) {
    SCOPED_TRACE(std::string(c.option) + " " + c.value);
    const Outcome refused = Ctps({"run", "--db", db_, c.option, c.value});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(std::string("entre ") + c.low + " e " + c.high), std::string::npos) << refused.err;
    const size_t line = help.out.find(std::string("  ") + c.option + " ");
    ASSERT_NE(line, std::string::npos) << help.out;
    const std::string text = help.out.substr(line, help.out.find('\n', line) - line);
    EXPECT_NE(text.find(std::string("de ") + c.low + " a " + c.high), std::string::npos) << text;
  }
}

TEST_F(CtpsReport, VersionNamesTheHostAndThePlugin) {
  const Outcome version = Ctps({"version"});
  ASSERT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, "nrwhost 1.0.0\nTxeloORAtualizaCart [versao: 1.1.4.0]\n");
}

}  // namespace
