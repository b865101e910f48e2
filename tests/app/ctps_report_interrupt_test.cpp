// The first Ctrl-C of a run of the program ends it cleanly, keeping what was
// printed (POSIX systems: the test forks the program and signals it).
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "app/program_fixture.h"

namespace {

using namespace ctps::test;

// Starts the built program on a database of many contracts, reads its standard output through a
// pipe and sends SIGINT once, at the first progress line. Reading then goes on to end of file,
// after which the exit status and the last line are checked.
class CtpsReportCtrlC : public ProgramTest {};

TEST_F(CtpsReportCtrlC, TheFirstCtrlCEndsTheRunCleanlyKeepingWhatWasPrinted) {
  // Enough contracts that the run is still going when the signal lands.
  {
    auto db = nrw::data::OpenDatabase(db_, {.create = true});
    db->ExecuteDirect(
        "With Recursive N(I) As (Select 3 Union All Select I + 1 From N Where I < 50000)"
        " Insert Into FuncContrato (CodigoEmpresa, CodigoFuncContr, NomeFunc, DataAdm, FormaCalculo,"
        " REGISTROINFORMAT, LIVROREG, FOLHALIVROREG, FICHAREG, CodigoConselho)"
        " Select 1, I, 'Func', '2019-01-01', 1, 1, '', '', 'F', 0 From N;");
  }
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const std::string program = std::string(CTPS_BINARY_DIR) + "/bin/ctps-report";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(pipeEnds[1], 1);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::execl(program.c_str(), program.c_str(), "run", "--db", db_.c_str(), "--quiet", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  FILE* out = ::fdopen(pipeEnds[0], "r");
  std::string output;
  bool signalled = false;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, out) != nullptr) {
    output += buffer;
    if (!signalled && std::string(buffer).rfind("{\"progress\"", 0) == 0) {
      ::kill(child, SIGINT);
      signalled = true;
    }
  }
  std::fclose(out);
  int raw = 0;
  ::waitpid(child, &raw, 0);
  ASSERT_TRUE(signalled) << "the run printed no progress";
  ASSERT_TRUE(WIFEXITED(raw)) << "the first Ctrl-C must not kill the program";
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  ASSERT_GE(output.size(), 2u);
  const size_t lastStart = output.rfind('\n', output.size() - 2);
  EXPECT_EQ(output.substr(lastStart + 1), "{\"end\": \"cancelled\"}\n");
  EXPECT_EQ(output.find("{\"progress\": [50000, 50000]}"), std::string::npos) << "the run stopped early";
}

}  // namespace
