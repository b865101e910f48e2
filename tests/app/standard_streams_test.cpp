// ctps-report started with standard input, output or error closed (as
// `>&-` leaves them), on SQLite and on PostgreSQL: neither the database nor
// the server's socket takes their place, so the report's bytes never reach
// either; a run whose output is a standard output found closed ends with
// exit 1 and says so; a run to --out prints as it always does.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "app/program_fixture.h"
#include "demo/demo_database.h"
#include "host/data/open_database.h"

namespace {

using namespace ctps::test;
using ::testing::HasSubstr;

enum class Engine { Sqlite, Postgres };

class StandardStreams : public ProgramTest, public ::testing::WithParamInterface<Engine> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (GetParam() == Engine::Sqlite) {
      database_ = {"--db", db_};
      return;
    }
    if (!schema_.Open("fechados")) CTPS_SKIP_WITHOUT_SERVER();
    nrw::demo::DemoOptions options;
    options.contracts = 2;
    nrw::demo::CreateDemoDatabase(schema_.Admin(), options);
    database_ = {"--pg", schema_.Conninfo()};
  }
  void TearDown() override {
    schema_.Drop();
    ProgramTest::TearDown();
  }

  // "run" on the test's database with `args`, its descriptors in `closed`
  // closed, the others on /dev/null but standard error, which goes to the
  // folder's "stderr" when open. The exit status, or -1 for a signal.
  int RunClosed(const std::vector<std::string>& args, const std::vector<int>& closed) const {
    std::vector<std::string> all = {"run", database_[0], database_[1], "--quiet"};
    all.insert(all.end(), args.begin(), args.end());
    return ProgramClosed(all, closed);
  }

  // The program with `args`, as RunClosed starts it.
  int ProgramClosed(const std::vector<std::string>& args, const std::vector<int>& closed) const {
    std::vector<std::string> all = {Program()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string err = (dir_ / "stderr").string();
    const pid_t child = ::fork();
    if (child < 0) return -2;
    if (child == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (null < 0 || e < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
      ::close(null);
      ::close(e);
      for (const int fd : closed) ::close(fd);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int raw = 0;
    while (::waitpid(child, &raw, 0) < 0) {
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  std::vector<std::string> database_;
  ServerSchema schema_;
};

TEST_P(StandardStreams, AClosedDescriptorIsTakenByNothingTheRunOpens) {
  const fs::path expected = dir_ / "esperado.jsonl";
  ASSERT_EQ(RunClosed({"--out", expected.string()}, {}), 0) << ReadAll(dir_ / "stderr");
  const std::string database = GetParam() == Engine::Sqlite ? ReadAll(db_) : "";
  const std::vector<std::vector<int>> closedSets = {{1}, {0, 1}, {1, 2}, {0, 1, 2}, {0}, {2}, {0, 2}};
  for (const std::vector<int>& closed : closedSets) {
    std::string shown;
    for (const int fd : closed) shown += std::to_string(fd) + " ";
    SCOPED_TRACE("closed: " + shown);
    const auto isClosed = [&closed](int fd) { return std::find(closed.begin(), closed.end(), fd) != closed.end(); };
    const bool outClosed = isClosed(1);
    // To standard output: refused when it is closed, whatever it would have
    // reached, the server's socket or the database.
    const int status = RunClosed({}, closed);
    if (outClosed) {
      EXPECT_EQ(status, 1);
      if (!isClosed(2)) {
        EXPECT_THAT(ReadAll(dir_ / "stderr"), HasSubstr("A saída padrão estava fechada quando o programa começou"));
      }
    } else {
      EXPECT_EQ(status, 0) << ReadAll(dir_ / "stderr");
    }
    // To a file: the same report as with every descriptor open.
    const fs::path target = dir_ / "cartoes.jsonl";
    EXPECT_EQ(RunClosed({"--out", target.string()}, closed), 0) << ReadAll(dir_ / "stderr");
    EXPECT_TRUE(ReadAll(target) == ReadAll(expected)) << "another report";
    fs::remove(target);
    if (GetParam() == Engine::Sqlite) {
      EXPECT_TRUE(ReadAll(db_) == database) << "the database was written";
    }
  }
}

// The snapshot's name goes to standard output, for the machines that print
// the slices: found closed, the command fails before it opens anything,
// rather than holding a snapshot nobody can name.
TEST_P(StandardStreams, ASnapshotWhoseNameHasNowhereToGoIsRefused) {
  if (GetParam() == Engine::Sqlite) GTEST_SKIP() << "a snapshot is PostgreSQL's";
  EXPECT_EQ(ProgramClosed({"snapshot", "--quiet", database_[0], database_[1]}, {1}), 1);
  EXPECT_THAT(ReadAll(dir_ / "stderr"), HasSubstr("A saída padrão estava fechada quando o programa começou"));
}

INSTANTIATE_TEST_SUITE_P(Db, StandardStreams, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                           return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
