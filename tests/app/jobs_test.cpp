// ctps-report run --jobs, --slice and --snapshot as a user runs them, on
// SQLite and on PostgreSQL: --jobs 4 prints exactly what --jobs 1 prints
// in every format (teachers and two copies in the mix), each --slice K/N
// prints its own cards with its own progress, a Ctrl-C keeps whole cards in
// order, a failing query fails the run without its output file.
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "app/background_program.h"
#include "app/program_fixture.h"
#include "demo/demo_database.h"
#include "host/data/open_database.h"

namespace {

using namespace ctps::test;
using ::testing::HasSubstr;

enum class Engine { Sqlite, Postgres };

class Jobs : public ProgramTest, public ::testing::WithParamInterface<Engine> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (GetParam() == Engine::Postgres) {
      if (!schema_.Open("jobs")) CTPS_SKIP_WITHOUT_SERVER();
      database_ = {"--pg", schema_.Conninfo()};
    } else {
      database_ = {"--db", (dir_ / "demo.db").string()};
    }
  }
  void TearDown() override {
    schema_.Drop();
    ProgramTest::TearDown();
  }

  // The demo data, `contracts` of them, in the test's database.
  void Demo(int contracts) {
    nrw::demo::DemoOptions options;
    options.contracts = contracts;
    if (schema_.IsOpen()) {
      nrw::demo::CreateDemoDatabase(schema_.Admin(), options);
      return;
    }
    const Outcome made = Ctps({"demo", "--db", database_[1], "--contracts", std::to_string(contracts)});
    ASSERT_EQ(made.status, 0) << made.err;
  }

  // `contracts` plain contracts of one company, with no history: a long
  // run of cheap cards.
  void Many(int contracts) {
    const std::string insert =
        " Insert Into FuncContrato (CodigoEmpresa, CodigoFuncContr, NomeFunc, DataAdm, FormaCalculo,"
        " REGISTROINFORMAT, LIVROREG, FOLHALIVROREG, FICHAREG, CodigoConselho)"
        " Select 1, I, 'Func', '2019-01-01', 1, 1, '', '', 'F', 0 From ";
    if (!schema_.IsOpen()) {
      database_[1] = db_;
      nrw::data::OpenDatabase(db_, {.create = true})->ExecuteDirect("Delete From FuncContrato; With Recursive N(I) As (Select 1 Union All "
                                                      "Select I + 1 From N Where I < " + std::to_string(contracts) + ")" +
                                                      insert + "N");
      return;
    }
    schema_.Admin().ExecuteDirect(nrw::demo::DemoSchemaText("postgresql"));
    schema_.Admin().ExecuteDirect("Insert Into Empresa (CodigoEmpresa, NomeEmpresa) Values (1, 'Empresa');" + insert +
                          "generate_series(1, " + std::to_string(contracts) + ") As N(I)");
  }

  // run over the demo period, every section, each card twice, and `more`.
  Outcome Run(const std::vector<std::string>& more) const {
    std::vector<std::string> args = {"run", database_[0], database_[1], "--quiet",
                                     "--param", std::string("pDataInicial=") + nrw::demo::kDemoPeriodStart,
                                     "--param", std::string("pDataFinal=") + nrw::demo::kDemoPeriodEnd,
                                     "--param", std::string("pDataEmissao=") + nrw::demo::kDemoEmissionDate,
                                     "--param", "pTipoCons=;1;2;3;4;5;6;7;8;9;11;",
                                     "--param", "pNumeroCopias=2"};
    args.insert(args.end(), more.begin(), more.end());
    return Ctps(args);
  }

  // The file a run wrote with --out, `jobs` as asked.
  std::string Printed(const std::string& name, int jobs) {
    const fs::path out = dir_ / (std::to_string(jobs) + name);
    const Outcome run = Run({"--jobs", std::to_string(jobs), "--out", out.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadAll(out);
  }

  std::vector<std::string> database_;
  ServerSchema schema_;
};

// The text of every page of a PDF, pages parted by form feeds.
std::string PdfPages(const fs::path& pdf) {
  const fs::path text = pdf.string() + ".txt";
  const std::string command = "pdftotext -layout " + Quote(pdf.string()) + " " + Quote(text.string());
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return ReadAll(text);
}

TEST_P(Jobs, FourJobsPrintWhatOneJobPrintsInEveryFormat) {
  Demo(60);
  const std::string json = Printed("cartoes.jsonl", 1);
  ASSERT_THAT(json, HasSubstr("{\"band\": 32,")) << "the teachers' tables are in the mix";
  ASSERT_THAT(json, HasSubstr("{\"progress\": [60, 60]}\n{\"end\": \"completed\"}\n"));
  const std::string text = Printed("cartoes.txt", 1);
  const std::string html = Printed("cartoes.html", 1);
  // One creation date for every PDF, so that they can be the same bytes.
  const char* saved = std::getenv("SOURCE_DATE_EPOCH");
  const std::string before = saved != nullptr ? saved : "";
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  struct Restore {
    bool had;
    std::string value;
    ~Restore() { had ? ::setenv("SOURCE_DATE_EPOCH", value.c_str(), 1) : ::unsetenv("SOURCE_DATE_EPOCH"); }
  } restore{saved != nullptr, before};
  const std::string pdf = Printed("cartoes.pdf", 1);
  const std::string one = PdfPages(dir_ / "1cartoes.pdf");
  ASSERT_GE(std::count(one.begin(), one.end(), '\f'), 120) << "two copies of 60 cards, a page or more each";
  // Four slices a thread: 16 of 4 cards or so, and with 16 jobs more
  // slices asked for than there are cards, one card each.
  for (const int jobs : {4, 16}) {
    EXPECT_EQ(Printed("cartoes.jsonl", jobs), json) << jobs;
    EXPECT_EQ(Printed("cartoes.txt", jobs), text) << jobs;
    EXPECT_EQ(Printed("cartoes.html", jobs), html) << jobs;
    EXPECT_TRUE(Printed("cartoes.pdf", jobs) == pdf) << jobs << " jobs: the PDF's bytes differ";
    EXPECT_EQ(PdfPages(dir_ / (std::to_string(jobs) + "cartoes.pdf")), one) << jobs;
  }
}

// With --duplex a card of an odd number of pages is followed by a blank
// page, a sheet of the output: the slices after it number theirs on from
// it, in every format.
TEST_P(Jobs, TheBlankPagesOfDuplexCountInTheSheetsOfTheSlicesAfter) {
  Demo(20);
  for (const std::string name : {"frente.html", "frente.jsonl", "frente.txt"}) {
    std::string outputs[2];
    for (const int jobs : {1, 4}) {
      const fs::path out = dir_ / (std::to_string(jobs) + name);
      const Outcome run = Run({"--duplex", "--jobs", std::to_string(jobs), "--out", out.string()});
      ASSERT_EQ(run.status, 0) << run.err;
      outputs[jobs == 1 ? 0 : 1] = ReadAll(out);
    }
    if (name == "frente.html") {
      ASSERT_THAT(outputs[0], HasSubstr("data-sheet=\"40\"")) << "blank pages in the mix";
    }
    EXPECT_EQ(outputs[1], outputs[0]) << name;
  }
}

// What merge joins: each slice a whole document of its own cards, its
// progress counting them; in order, the slices' bands are the run's, the
// output parameters a card before a slice left included, so the slices
// merged are the whole run byte for byte.
TEST_P(Jobs, EachSlicePrintsItsOwnCardsWithItsOwnProgress) {
  Demo(10);
  const Outcome whole = Run({});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const auto bandsOf = [](const Outcome& run) {
    std::string bands;
    for (const std::string& line : run.Lines())
      if (line.rfind("{\"band\"", 0) == 0 || line.rfind("{\"pageEnd\"", 0) == 0) bands += line + "\n";
    return bands;
  };
  std::string joined;
  const int sizes[] = {4, 3, 3};
  std::vector<std::string> merge = {"merge", "--out", (dir_ / "junto.jsonl").string()};
  for (int k = 1; k <= 3; ++k) {
    const Outcome slice = Run({"--slice", std::to_string(k) + "/3", "--jobs", "2"});
    ASSERT_EQ(slice.status, 0) << slice.err;
    const fs::path part = dir_ / ("parte" + std::to_string(k) + ".jsonl");
    std::ofstream(part, std::ios::binary) << slice.out;
    merge.push_back(part.string());
    const std::string size = std::to_string(sizes[k - 1]);
    EXPECT_THAT(slice.out, HasSubstr("{\"progress\": [1, " + size + "]}\n")) << k;
    EXPECT_THAT(slice.out, HasSubstr("{\"progress\": [" + size + ", " + size + "]}\n{\"end\": \"completed\"}\n")) << k;
    joined += bandsOf(slice);
  }
  EXPECT_EQ(joined, bandsOf(whole));
  const Outcome merged = Ctps(merge);
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(ReadAll(dir_ / "junto.jsonl"), whole.out);
}

// Every slice fails on the broken stored query: the run says why, and
// keeps no output file.
TEST_P(Jobs, AFailingSliceFailsTheRunWithoutItsOutput) {
  Demo(12);
  const fs::path sql = dir_ / "sql";
  fs::create_directories(sql);
  std::ofstream(sql / "FuncCargo06.sql") << "Select Nada From FuncCargo Where CodigoEmpresa = :CodigoEmpresa\n";
  // A PDF's slices are formatted on threads of their own beside their reports.
  for (const char* name : {"cartoes.jsonl", "cartoes.pdf"}) {
    const fs::path out = dir_ / name;
    const Outcome run = Run({"--jobs", "3", "--sql-dir", sql.string(), "--out", out.string()});
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_THAT(run.err, HasSubstr("Erro na consulta 'FuncCargo06': ")) << name;
    EXPECT_FALSE(fs::exists(out)) << name;
  }
  const std::vector<std::string> inputs = GetParam() == Engine::Sqlite ? std::vector<std::string>{"demo.db", "sql"}
                                                                     : std::vector<std::string>{"sql"};
  EXPECT_EQ(Leftovers(), inputs) << "no temporary file left, of the output or of a slice";
}

// The first Ctrl-C stops every slice; the output holds the first cards,
// each whole, and ends as cancelled.
TEST_P(Jobs, ACtrlCKeepsTheFirstCardsWholeAndInOrder) {
  Many(100000);
  const fs::path out = dir_ / "cartoes.jsonl";
  std::vector<std::string> args = {"run", database_[0], database_[1], "--quiet", "--jobs", "3", "--out", out.string()};
  BackgroundProgram program(args, "", (dir_.string() + ".err"));
  ASSERT_TRUE(program.Started());
  // Once cards have reached the temporary output (the set-up over 100,000
  // contracts takes a while on a loaded machine), not after a fixed time.
  bool printing = false;
  for (int i = 0; i < 6000 && !printing; ++i) {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::error_code ec;
      printing = printing || (entry.path().filename().string().rfind(".cartoes.jsonl.tmp-", 0) == 0 &&
                              fs::file_size(entry.path(), ec) > 100000);
    }
    if (!printing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(printing) << "no cards reached the output in a minute";
  program.Signal(SIGINT);
  program.WaitUpTo(30);
  ASSERT_TRUE(WIFEXITED(program.Raw())) << program.Raw();
  EXPECT_EQ(WEXITSTATUS(program.Raw()), 0) << ReadAll(dir_.string() + ".err");
  fs::remove(dir_.string() + ".err");
  const std::string printed = ReadAll(out);
  ASSERT_GT(printed.size(), 100u);
  ASSERT_EQ(printed.substr(printed.size() - 21), "{\"end\": \"cancelled\"}\n") << "the run ended before the Ctrl-C";
  // Progress 1, 2, ... k with no gap, each after its own card's header.
  int cards = 0;
  int headers = 0;
  std::string last;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line); last = line) {
    if (line.rfind("{\"band\": 8,", 0) == 0) ++headers;
    if (line.rfind("{\"progress\": [", 0) == 0) {
      ++cards;
      ASSERT_EQ(line, "{\"progress\": [" + std::to_string(cards) + ", 100000]}");
      ASSERT_EQ(headers, cards) << "one header a card";
    }
  }
  EXPECT_GT(cards, 0);
  EXPECT_LT(cards, 100000);
  EXPECT_EQ(headers, cards) << "no card begun and left unfinished";
  EXPECT_THAT(last, HasSubstr("cancelled"));
}

TEST_P(Jobs, ASnapshotIsForAServerAndASliceIsKOfN) {
  Demo(2);
  for (const char* bad : {"0/3", "4/3", "1", "a/b", "1/0"}) {
    const Outcome run = Run({"--slice", bad});
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_THAT(run.err, HasSubstr("--slice espera K/N, com 1 <= K <= N; recebeu '" + std::string(bad) + "'."));
  }
  // What "$NAME" gives when the script's snapshot failed: never the run's
  // own state in its place.
  for (const std::vector<std::string>& empty : {std::vector<std::string>{"--snapshot", ""},
                                                std::vector<std::string>{"--snapshot", "", "--jobs", "2"}}) {
    const Outcome run = Run(empty);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("--snapshot: o valor está vazio"));
    EXPECT_EQ(run.out, "");
  }
  const Outcome injected = Run({"--snapshot", "1'; DROP TABLE FuncContrato; --"});
  EXPECT_EQ(injected.status, 2);
  if (GetParam() == Engine::Sqlite) {
    const Outcome snapshot = Run({"--snapshot", "00000003-0000001B-1"});
    EXPECT_EQ(snapshot.status, 2);
    EXPECT_THAT(snapshot.err, HasSubstr("--snapshot vale só para o PostgreSQL"));
  } else {
    EXPECT_THAT(injected.err, HasSubstr("O nome do snapshot '1'; DROP TABLE FuncContrato; --' é inválido."));
    const Outcome unknown = Run({"--snapshot", "00000003-0000001B-1", "--jobs", "2"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_THAT(unknown.err, HasSubstr("Erro no comando SQL"));
  }
}

INSTANTIATE_TEST_SUITE_P(Db, Jobs, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                           return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
