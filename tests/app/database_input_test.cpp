// The database as ctps-report meets it: a long list of contract numbers,
// paths that hold no database, a database another program holds locked,
// and queries that fail, each error naming the query or the plug-in's text.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "app/program_fixture.h"
#include "host/data/open_database.h"

namespace {

using namespace ctps::test;
using ::testing::HasSubstr;

class DatabaseInput : public ProgramTest {
 protected:
  Outcome Run(const std::string& db, const std::vector<std::string>& more = {}) const {
    std::vector<std::string> args = {"run", "--db", db, "--quiet"};
    args.insert(args.end(), more.begin(), more.end());
    return Ctps(args);
  }
};

// 5,000 separate numbers, far beyond what a chain of Or may hold on
// SQLite, select what they name: here the fixture's two contracts.
TEST_F(DatabaseInput, ALongListOfContractsSelectsThem) {
  std::string list = "1;2";
  for (int n = 4; n < 2 * 5000; n += 2) list += ";" + std::to_string(n);
  const Outcome all = Run(db_);
  const Outcome listed = Run(db_, {"--param", "pCodigoFuncContr=" + list});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.err, "");
  EXPECT_EQ(listed.out, all.out);
  EXPECT_THAT(all.out, HasSubstr("\"RMatricula\": \"Ficha F1\""));
  EXPECT_THAT(all.out, HasSubstr("\"RMatricula\": \"Livro L2 - Folha 20\""));
}

TEST_F(DatabaseInput, WhatIsNoDatabaseIsSaidToBeWhatItIs) {
  const fs::path folder = dir_ / "pasta.db";
  fs::create_directories(folder);
  const fs::path garbage = dir_ / "lixo.db";
  std::ofstream(garbage, std::ios::binary) << std::string(4096, '\x5a');
  const fs::path empty = dir_ / "vazio.db";
  std::ofstream{empty};
  const fs::path truncated = dir_ / "cortado.db";
  std::ofstream(truncated, std::ios::binary) << ReadAll(db_).substr(0, 100);
  std::vector<std::pair<fs::path, std::string>> cases = {
      {folder, "'" + folder.string() + "' é uma pasta, não um banco de dados SQLite."},
      {garbage, "O arquivo '" + garbage.string() + "' não é um banco de dados SQLite."},
      {empty, "O arquivo '" + empty.string() + "' está vazio: não é um banco de dados SQLite."},
      {truncated, "O arquivo '" + truncated.string() + "' é um banco de dados SQLite danificado: "},
      {dir_ / "nao-existe.db", "Banco de dados '" + (dir_ / "nao-existe.db").string() + "' não encontrado."},
  };
  // A device, where the system has one at that name (Windows has not).
  if (fs::is_character_file("/dev/null"))
    cases.emplace_back("/dev/null", "'/dev/null' não é um arquivo comum, não um banco de dados SQLite.");
  for (const auto& [path, message] : cases) {
    const Outcome run = Run(path.string());
    EXPECT_EQ(run.status, 1) << path;
    EXPECT_THAT(run.err, HasSubstr(message)) << path;
    EXPECT_EQ(run.out, "") << path;
  }
}

// A writer holding the file: the run waits --busy-timeout, then says who
// is in the way; a lock let go within the wait lets the run go on.
TEST_F(DatabaseInput, ALockedDatabaseIsWaitedForThenNamedAsLocked) {
  const Outcome free = Run(db_);
  ASSERT_EQ(free.status, 0) << free.err;
  auto writer = nrw::data::OpenDatabase(db_, {.create = true});
  writer->ExecuteDirect("BEGIN EXCLUSIVE");
  const auto start = std::chrono::steady_clock::now();
  const Outcome locked = Run(db_, {"--busy-timeout", "300"});
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(locked.status, 1);
  EXPECT_THAT(locked.err, HasSubstr("O banco de dados '" + db_ + "' está bloqueado por outro programa (esperou 300 ms)."));
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, std::chrono::milliseconds(4000)) << "waited past the timeout given";

  std::thread release([&writer] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    writer->ExecuteDirect("COMMIT");
  });
  const Outcome waitedFor = Run(db_);  // the default wait, 5 s
  release.join();
  EXPECT_EQ(waitedFor.status, 0) << waitedFor.err;
  EXPECT_EQ(waitedFor.out, free.out);

  for (const char* bad : {"-1", "abc"}) {
    const Outcome refused = Run(db_, {"--busy-timeout", bad});
    EXPECT_EQ(refused.status, 2) << bad << "\n" << refused.err;
  }
}

// An error of a query made from a stored text names that stored query; one
// of the plug-in's own texts names the tables it reads.
TEST_F(DatabaseInput, QueryErrorsNameTheQuery) {
  const fs::path sql = dir_ / "sql";
  fs::create_directories(sql);
  std::ofstream(sql / "ContratosCTPS01.sql") << "Select Nada From FuncContrato FC Where 1 = 1 %s\n";
  std::ofstream(sql / "GRCS02.sql") << "Select Nada, %s From Rescisao R Where :CodigoEmpresa > 0 And :CodigoFuncContr > 0\n";
  const Outcome main = Run(db_, {"--sql-dir", sql.string()});
  EXPECT_EQ(main.status, 1);
  EXPECT_THAT(main.err, HasSubstr("Erro na consulta 'ContratosCTPS01': no such column: Nada"));

  fs::remove(sql / "ContratosCTPS01.sql");
  const Outcome guides = Run(db_, {"--sql-dir", sql.string()});
  EXPECT_EQ(guides.status, 1);
  EXPECT_THAT(guides.err, HasSubstr("Erro na consulta 'GRCS02': no such column: Nada"));

  nrw::data::OpenDatabase(db_, {.create = true})->ExecuteDirect("Drop Table ProfTipoAula");
  const Outcome teacher = Run(db_);
  EXPECT_EQ(teacher.status, 1);
  EXPECT_THAT(teacher.err, HasSubstr("Erro na consulta 'texto SQL sobre FuncContrato, FuncSalario, FuncSalarioProf, "
                                     "ProfTipoAula, Motivo': no such table: ProfTipoAula"));
}

}  // namespace
