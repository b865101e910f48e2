// ctps-report snapshot run as a user runs it: the name it prints imports in
// another session while it runs, that session reads the data as it stood at
// the export, and the command ends cleanly however it is stopped.
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/background_program.h"
#include "app/program_fixture.h"
#include "host/data/open_database.h"
#include "support/test_database.h"

namespace ctps::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The first line the program wrote to `path`, once whole; "" after ten
// seconds without one.
std::string FirstLine(const fs::path& path) {
  for (int i = 0; i < 1000; ++i) {
    const std::string text = ReadAll(path);
    if (const size_t end = text.find('\n'); end != std::string::npos) return text.substr(0, end);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

int CountOf(nrw::data::Connection& db, const std::string& sql) {
  auto count = db.Prepare(sql, "Contagem");
  count->Execute();
  return count->Step() ? static_cast<int>(count->Column(0).AsInteger()) : -1;
}

class SnapshotCommand : public ProgramTest {};

TEST_F(SnapshotCommand, TheNamePrintedImportsElsewhereAndShowsTheDataAsExportedUntilTheCommandIsStopped) {
  const char* conninfo = std::getenv("CTPS_PG_CONNINFO");
  if (!conninfo || !*conninfo) {
    if (InContinuousIntegration()) FAIL() << "CTPS_PG_CONNINFO is not set under CI";
    GTEST_SKIP() << "CTPS_PG_CONNINFO is not set: no PostgreSQL server for this test";
  }
  const std::string table = "instantaneo_" + std::to_string(::getpid());
  auto writer = nrw::data::OpenDatabase(nrw::data::DatabaseName::Server(conninfo));
  writer->ExecuteDirect("Drop Table If Exists " + table + "; Create Table " + table + " (N Integer); Insert Into " +
                        table + " Values (1)");
  // libpq sends a password only when the server asks for one; the test
  // server trusts its loopback, so the password is only there to be hidden.
  const std::string server = std::string(conninfo) + " password=segredo-do-teste";

  struct Stop {
    const char* how;
    int signal;  // 0: standard input closed
  };
  for (const Stop stop : {Stop{"stdin closed", 0}, Stop{"Ctrl-C", SIGINT}, Stop{"SIGTERM", SIGTERM}}) {
    SCOPED_TRACE(stop.how);
    // Files of their own: the last command's name must not pass for this one's.
    const fs::path out = dir_ / (std::string("name-") + std::to_string(stop.signal)),
                   err = dir_ / (std::string("stderr-") + std::to_string(stop.signal));
    BackgroundProgram program({"snapshot", "--pg", server}, out.string(), err.string(), true);
    ASSERT_TRUE(program.Started());
    const std::string name = FirstLine(out);
    ASSERT_FALSE(name.empty()) << "no snapshot name in ten seconds: " << ReadAll(err);

    writer->ExecuteDirect("Insert Into " + table + " Values (2)");
    auto reader = nrw::data::OpenDatabase(nrw::data::DatabaseName::Server(conninfo));
    reader->ExecuteDirect("Begin Isolation Level Repeatable Read, Read Only; Set Transaction Snapshot '" + name + "'");
    EXPECT_EQ(CountOf(*reader, "Select Count(*) From " + table), 1) << "the import saw a row committed after the export";
    reader->ExecuteDirect("Commit");
    writer->ExecuteDirect("Delete From " + table + " Where N = 2");

    if (stop.signal == 0)
      program.CloseInput();
    else
      program.Signal(stop.signal);
    const double took = program.WaitUpTo(10);
    EXPECT_LT(took, 5) << "the command did not end when stopped";
    ASSERT_TRUE(WIFEXITED(program.Raw())) << "ended by a signal: " << ReadAll(err);
    EXPECT_EQ(WEXITSTATUS(program.Raw()), 0) << ReadAll(err);
    EXPECT_EQ(ReadAll(out), name + "\n") << "standard output holds the name alone";
    EXPECT_THAT(ReadAll(err), Not(HasSubstr("segredo-do-teste")));
    EXPECT_THAT(ReadAll(err), HasSubstr("instantâneo encerrado"));

    // The snapshot ended with the command.
    auto late = nrw::data::OpenDatabase(nrw::data::DatabaseName::Server(conninfo));
    late->ExecuteDirect("Begin Isolation Level Repeatable Read, Read Only");
    EXPECT_ANY_THROW(late->ExecuteDirect("Set Transaction Snapshot '" + name + "'"));
    late->ExecuteDirect("Rollback");
  }
  writer->ExecuteDirect("Drop Table " + table);
}

// A session the server ended while the command held it (an administrator's
// pg_terminate_backend, the server's idle-in-transaction timeout): the
// snapshot is gone, and the command says so within a few seconds and fails,
// rather than holding nothing until its input closes.
TEST_F(SnapshotCommand, ASessionTheServerEndsIsNoticedAndTheCommandFails) {
  const char* conninfo = std::getenv("CTPS_PG_CONNINFO");
  if (!conninfo || !*conninfo) {
    if (InContinuousIntegration()) FAIL() << "CTPS_PG_CONNINFO is not set under CI";
    GTEST_SKIP() << "CTPS_PG_CONNINFO is not set: no PostgreSQL server for this test";
  }
  auto admin = nrw::data::OpenDatabase(nrw::data::DatabaseName::Server(conninfo));
  // The test's own session, found by its name among the other tests'.
  const std::string application = "ctps_snapshot_" + std::to_string(::getpid());
  struct Case {
    const char* how;
    std::string extra;
    bool terminate;
  };
  for (const Case& c : {Case{"pg_terminate_backend", "", true},
                        Case{"idle in transaction timeout", " options='-c idle_in_transaction_session_timeout=1500'",
                             false}}) {
    SCOPED_TRACE(c.how);
    const fs::path out = dir_ / (std::string("name-") + (c.terminate ? "t" : "i")),
                   err = dir_ / (std::string("stderr-") + (c.terminate ? "t" : "i"));
    BackgroundProgram program(
        {"snapshot", "--pg", std::string(conninfo) + " application_name=" + application + c.extra}, out.string(),
        err.string(), true);
    ASSERT_TRUE(program.Started());
    ASSERT_FALSE(FirstLine(out).empty()) << "no snapshot name in ten seconds: " << ReadAll(err);
    const auto ended = std::chrono::steady_clock::now();
    if (c.terminate)
      admin->ExecuteDirect("Select pg_terminate_backend(pid) From pg_stat_activity Where application_name = '" +
                           application + "'");
    const double took = program.WaitUpTo(15);
    const double sinceEnd = std::chrono::duration<double>(std::chrono::steady_clock::now() - ended).count();
    ASSERT_TRUE(WIFEXITED(program.Raw())) << "still running, or ended by a signal: " << ReadAll(err);
    EXPECT_EQ(WEXITSTATUS(program.Raw()), 1) << ReadAll(err);
    EXPECT_LT(sinceEnd, 6) << "took " << took << " s to notice";
    EXPECT_THAT(ReadAll(err), HasSubstr("o servidor encerrou a sessão do instantâneo"));
  }
}

TEST_F(SnapshotCommand, AnSqliteDatabaseIsRefusedWithTheReason) {
  const Outcome run = Ctps({"snapshot", "--db", db_});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr("um instantâneo exportado só existe no PostgreSQL"));
}

}  // namespace
}  // namespace ctps::test
