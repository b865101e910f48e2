// The command-line host run as a user runs it: a test folder with a small
// SQLite database of two contracts, the built program started on it, and its
// output, standard error and exit status read back.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/data/open_database.h"
#include "support/run_program.h"

namespace ctps::test {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// One shell word, whatever the text holds.
inline std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string Program() { return std::string(CTPS_BINARY_DIR) + "/bin/ctps-report"; }

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeFolder("Empresa de Teste Ltda", "Ana", "Bia"); }
  void TearDown() override { fs::remove_all(dir_); }

  // The test's folder, holding folha.db: one company, two contracts (the
  // first registered on a card, the second in a book).
  void MakeFolder(const std::string& company, const std::string& first, const std::string& second) {
    // A parameterised test's name holds a '/' ("Name/Sqlite"): one folder,
    // not one in another that TearDown would leave behind.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    dir_ = fs::temp_directory_path() / ("ctps-app-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    db_ = (dir_ / "folha.db").string();
    auto db = nrw::data::OpenDatabase(db_, {.create = true});
    db->ExecuteDirect(ReadAll(CTPS_DEMO_SCHEMA));
    db->ExecuteDirect(
        "Insert Into Empresa (CodigoEmpresa, NomeEmpresa) Values (1, '" + company + "');"
        "Insert Into FuncContrato (CodigoEmpresa, CodigoFuncContr, NomeFunc, DataAdm, FormaCalculo,"
        " REGISTROINFORMAT, LIVROREG, FOLHALIVROREG, FICHAREG, CodigoConselho)"
        " Values (1, 1, '" + first + "', '2019-03-01', 1, 1, 'L1', '10', 'F1', 0),"
        "        (1, 2, '" + second + "', '2019-04-01', 1, 2, 'L2', '20', 'F2', 0);");
  }

  // Contracts 3 to `last` of the company, each named "Func": a run long
  // enough for a signal to land in its middle.
  void AddContracts(int last) const {
    auto db = nrw::data::OpenDatabase(db_, {.create = true});
    db->ExecuteDirect("With Recursive N(I) As (Select 3 Union All Select I + 1 From N Where I < " +
                      std::to_string(last) +
                      ")"
                      " Insert Into FuncContrato (CodigoEmpresa, CodigoFuncContr, NomeFunc, DataAdm, FormaCalculo,"
                      " REGISTROINFORMAT, LIVROREG, FOLHALIVROREG, FICHAREG, CodigoConselho)"
                      " Select 1, I, 'Func', '2019-01-01', 1, 1, '', '', 'F', 0 From N;");
  }

  // Runs the program with `args`, standard input empty. Its output and
  // error go beside the folder, so they never count among its files. With
  // `inFolder` it runs from the folder, so a file written beside the current
  // directory by mistake shows up there.
  Outcome Ctps(const std::vector<std::string>& args, bool inFolder = false) const {
    std::vector<std::string> all = args;
    all.insert(all.begin(), Program());
    const fs::path out = dir_.parent_path() / (dir_.filename().string() + ".stdout");
    const fs::path err = dir_.parent_path() / (dir_.filename().string() + ".stderr");
    Outcome outcome;
    outcome.status = RunProgram(all, out, err, inFolder ? dir_ : fs::path());
    outcome.out = ReadAll(out);
    outcome.err = ReadAll(err);
    fs::remove(out);
    fs::remove(err);
    return outcome;
  }

  // The folder's files, sorted; without the database unless asked.
  std::vector<std::string> Files(bool withDatabase = true) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (withDatabase || entry.path().filename() != "folha.db") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> Leftovers() const { return Files(false); }

  fs::path dir_;
  std::string db_;
};

// A schema of its own on the PostgreSQL server that CTPS_PG_CONNINFO names,
// for a test of the program there, dropped by Drop (a test's TearDown).
class ServerSchema {
 public:
  // Makes the schema `prefix` and the process id name, empty; false when no
  // server is given.
  bool Open(const std::string& prefix) {
    const char* conninfo = std::getenv("CTPS_PG_CONNINFO");
    if (!conninfo || !*conninfo) return false;
    conninfo_ = conninfo;
    name_ = prefix + std::to_string(::getpid());
    admin_ = nrw::data::OpenDatabase(nrw::data::DatabaseName::Server(conninfo_));
    admin_->ExecuteDirect("DROP SCHEMA IF EXISTS " + name_ + " CASCADE; CREATE SCHEMA " + name_ +
                          "; SET search_path TO " + name_);
    return true;
  }
  void Drop() {
    if (admin_) admin_->ExecuteDirect("DROP SCHEMA " + name_ + " CASCADE");
    admin_.reset();
  }
  bool IsOpen() const { return admin_ != nullptr; }
  // The test's own connection, on the schema.
  nrw::data::Connection& Admin() const { return *admin_; }
  // The connection text that reaches the schema, for --pg; `more` is added
  // to it ("password=...").
  std::string Conninfo(const std::string& more = "") const {
    return conninfo_ + (more.empty() ? "" : " " + more) + " options=-csearch_path=" + name_;
  }

 private:
  std::string conninfo_;
  std::string name_;
  std::unique_ptr<nrw::data::Connection> admin_;
};

// Skips the test when the server of ServerSchema is not given.
#define CTPS_SKIP_WITHOUT_SERVER() \
  GTEST_SKIP() << "CTPS_PG_CONNINFO is not set: no PostgreSQL server for this test"

// A program test on the demo's database (demo_), printed for the demo's
// year.
class DemoProgramTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    demo_ = (dir_ / "demo.db").string();
    const Outcome made = Ctps({"demo", "--db", demo_, "--force"});
    ASSERT_EQ(made.status, 0) << made.err;
  }
  // A run of the demo's year on `db` into `name` in the folder, with `more`
  // options; it must succeed.
  fs::path Run(const std::string& db, const std::string& name, std::vector<std::string> more = {}) const {
    std::vector<std::string> args = {"run",     "--db",    db,      "--quiet", "--out",
                                     (dir_ / name).string(), "--param", "pDataInicial=01/01/2024",
                                     "--param", "pDataFinal=31/12/2024", "--param", "pDataEmissao=31/12/2024"};
    args.insert(args.end(), more.begin(), more.end());
    const Outcome run = Ctps(args);
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    return dir_ / name;
  }
  std::string demo_;
};

}  // namespace ctps::test
