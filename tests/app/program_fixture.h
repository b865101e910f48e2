// The command-line host run as a user runs it: a test folder with a small
// SQLite database of two contracts, the built program started on it, and its
// output, standard error and exit status read back.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/data/backends/sqlite/sqlite_backend.h"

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

// The program started in the background with `args` (after the program's
// own name), its standard output and error written to the files named
// ("" leaves them as the test's); signalled and waited for by its caller.
// With `pipedInput` its standard input is a pipe the test holds open until
// CloseInput; else it is the test's own.
class BackgroundProgram {
 public:
  BackgroundProgram(std::vector<std::string> args, const std::string& outPath, const std::string& errPath,
                    bool pipedInput = false) {
    args.insert(args.begin(), Program());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int input[2] = {-1, -1};
    if (pipedInput && ::pipe(input) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      if ((!outPath.empty() && !std::freopen(outPath.c_str(), "w", stdout)) ||
          (!errPath.empty() && !std::freopen(errPath.c_str(), "w", stderr)) ||
          (pipedInput && (::dup2(input[0], STDIN_FILENO) < 0 || ::close(input[1]) != 0)))
        ::_exit(126);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    if (pipedInput) {
      ::close(input[0]);
      input_ = input[1];
    }
  }
  ~BackgroundProgram() {
    CloseInput();
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &raw_, 0);
    }
  }
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  // Closes the pipe of standard input: the program reads its end.
  void CloseInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  void Signal(int number) const { ::kill(pid_, number); }

  // Waits up to `patience` seconds for the program to end, then kills it;
  // the seconds it took. Raw() is then its status as waitpid gives it.
  double WaitUpTo(double patience) {
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&start] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    while (::waitpid(pid_, &raw_, WNOHANG) == 0) {
      if (elapsed() > patience) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &raw_, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ended_ = true;
    return elapsed();
  }
  int Raw() const { return raw_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;  // the write end of the pipe of the program's standard input
  int raw_ = 0;
  bool ended_ = false;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeFolder("Empresa de Teste Ltda", "Ana", "Bia"); }
  void TearDown() override { fs::remove_all(dir_); }

  // The test's folder, holding folha.db: one company, two contracts (the
  // first registered on a card, the second in a book).
  void MakeFolder(const std::string& company, const std::string& first, const std::string& second) {
    dir_ = fs::temp_directory_path() / ("ctps-app-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    db_ = (dir_ / "folha.db").string();
    auto db = nrw::data::OpenSqlite(db_, true);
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
    auto db = nrw::data::OpenSqlite(db_, true);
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
    std::string command = inFolder ? "cd " + Quote(dir_.string()) + " && " : std::string();
    command += Quote(Program());
    for (const auto& arg : args) command += " " + Quote(arg);
    const fs::path out = dir_.parent_path() / (dir_.filename().string() + ".stdout");
    const fs::path err = dir_.parent_path() / (dir_.filename().string() + ".stderr");
    command += " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
    const int raw = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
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

}  // namespace ctps::test
