// A PostgreSQL server that does not answer: one that accepts connections
// and never says a word (a loopback listener of the test's own) gives up
// at the connect timeout, the text's or 10 s by default; and a statement
// running on a real server (CTPS_PG_CONNINFO) is cancelled there by the
// path the first Ctrl-C takes, or by a run's own cancel.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "app/background_program.h"
#include "app/program_fixture.h"
#include "host/data/backend.h"
#include "host/data/open_database.h"
#include "host/platform/platform.h"
#include "host/sysutils/cancel_token.h"
#include "host/sysutils/sysutils.h"

namespace {

using Clock = std::chrono::steady_clock;
using ::testing::HasSubstr;

// Listens on 127.0.0.1, takes every connection and never answers; closes
// all when destroyed, and after a minute whatever happens.
class SilentServer {
 public:
  SilentServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~SilentServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  int Port() const { return port_; }

 private:
  void Serve() {
    std::vector<int> taken;
    const auto end = Clock::now() + std::chrono::minutes(1);
    while (!stop_ && Clock::now() < end) {
      pollfd ready{listener_, POLLIN, 0};
      if (::poll(&ready, 1, 50) == 1) taken.push_back(::accept(listener_, nullptr, nullptr));
    }
    for (const int fd : taken) ::close(fd);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// How long opening the server `conninfo` names took to give up, and its
// message.
std::pair<double, std::string> TimeToGiveUp(const std::string& conninfo) {
  const auto start = Clock::now();
  std::string message = "connected";
  try {
    nrw::data::OpenDatabase(nrw::data::DatabaseName::Server(conninfo));
  } catch (const Exception& e) {
    message = e.Message();
  }
  return {std::chrono::duration<double>(Clock::now() - start).count(), message};
}

TEST(FrozenServer, AServerThatNeverAnswersIsGivenUpAtTheConnectTimeout) {
  const SilentServer server;
  ASSERT_GT(server.Port(), 0);
  const std::string at = "host=127.0.0.1 port=" + std::to_string(server.Port()) + " dbname=folha user=ctps";
  ::unsetenv("PGCONNECT_TIMEOUT");
  // libpq counts the timeout in whole seconds of the clock: a wait of N
  // seconds that starts late in a second ends after N - 1 and a little.
  const auto [given, givenMessage] = TimeToGiveUp(at + " connect_timeout=2");
  EXPECT_THAT(givenMessage, HasSubstr("Não foi possível conectar ao PostgreSQL"));
  EXPECT_GE(given, 0.9);
  EXPECT_LT(given, 5.0);
  const auto [byDefault, defaultMessage] = TimeToGiveUp(at);
  EXPECT_THAT(defaultMessage, HasSubstr("Não foi possível conectar ao PostgreSQL"));
  EXPECT_GE(byDefault, 8.9);
  EXPECT_LT(byDefault, 14.0);
}

// Runs `sql` directly and presses Ctrl-C 300 ms in, through the program's
// own handler: how long the command took, and the message it ended with.
std::pair<double, std::string> CtrlCDuring(nrw::data::Connection& db, const std::string& sql) {
  nrw::platform::ClearInterrupt();
  nrw::platform::InstallInterruptHandler();
  std::thread ctrlC([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(::getpid(), SIGINT);
  });
  const auto start = Clock::now();
  std::string message = "ran to its end";
  try {
    db.ExecuteDirect(sql);
  } catch (const Exception& e) {
    message = e.Message();
  }
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  ctrlC.join();
  EXPECT_TRUE(nrw::platform::InterruptRequested());
  nrw::platform::ClearInterrupt();
  return {took, message};
}

TEST(FrozenServer, CtrlCCancelsTheStatementRunningOnTheServer) {
  const char* conninfo = std::getenv("CTPS_PG_CONNINFO");
  if (!conninfo || !*conninfo) GTEST_SKIP() << "CTPS_PG_CONNINFO is not set: no PostgreSQL server for this test";
  auto db = nrw::data::OpenDatabase(nrw::data::DatabaseName::Server(conninfo));
  const auto [took, message] = CtrlCDuring(*db, "select pg_sleep(30)");
  EXPECT_THAT(message, HasSubstr("canceling statement due to user request"));
  EXPECT_LT(took, 1.5) << "the statement went on after the Ctrl-C";
  // The connection serves on after the cancel.
  db->ExecuteDirect("select 1");
}

// A run's own cancel (its token, as the page's Cancelar asks it) reaches
// the statements of the connections tied to that token alone: the one
// waiting on the server when it comes, and one begun after it, end at once;
// a connection tied to another token runs its statement to the end, and
// one untied runs on as before.
TEST(FrozenServer, ARunsCancelStopsItsOwnStatementsOnTheServerAlone) {
  const char* conninfo = std::getenv("CTPS_PG_CONNINFO");
  if (!conninfo || !*conninfo) GTEST_SKIP() << "CTPS_PG_CONNINFO is not set: no PostgreSQL server for this test";
  const struct {
    const char* name;
    bool cancelFirst;  // cancelled before the statement begins, not 300 ms into it
  } cases[] = {{"cancelled while the statement runs", false}, {"statement begun after the cancel", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The tokens outlive the connections tied to them.
    nrw::CancelToken token;
    nrw::CancelToken otherToken;
    auto cancelled = nrw::data::OpenDatabase(nrw::data::DatabaseName::Server(conninfo));
    auto other = nrw::data::OpenDatabase(nrw::data::DatabaseName::Server(conninfo));
    cancelled->FollowCancel(&token);
    other->FollowCancel(&otherToken);
    if (c.cancelFirst) token.Cancel();
    std::string otherMessage = "ran to its end";
    double otherTook = 0;
    std::thread neighbour([&] {
      const auto start = Clock::now();
      try {
        other->ExecuteDirect("select pg_sleep(1.5)");
      } catch (const Exception& e) {
        otherMessage = e.Message();
      }
      otherTook = std::chrono::duration<double>(Clock::now() - start).count();
    });
    std::thread asker([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      token.Cancel();
    });
    const auto start = Clock::now();
    std::string message = "ran to its end";
    try {
      cancelled->ExecuteDirect("select pg_sleep(30)");
    } catch (const Exception& e) {
      message = e.Message();
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    asker.join();
    neighbour.join();
    EXPECT_THAT(message, HasSubstr("canceling statement due to user request"));
    EXPECT_LT(took, c.cancelFirst ? 1.0 : 1.5) << "the statement went on after its run's cancel";
    EXPECT_EQ(otherMessage, "ran to its end") << "another run's statement was cancelled";
    EXPECT_GE(otherTook, 1.4);
    // Untied, the connection's statements run on, the token cancelled or not.
    cancelled->FollowCancel(nullptr);
    EXPECT_NO_THROW(cancelled->ExecuteDirect("select pg_sleep(0.3)"));
  }
}

// The server process of the session stopped (SIGSTOP), so that neither the
// statement nor the cancel request is ever answered: the connection is cut
// a second after the Ctrl-C, and the run is free to end.
TEST(FrozenServer, CtrlCFreesARunWhoseServerAnswersNothing) {
  const char* conninfo = std::getenv("CTPS_PG_CONNINFO");
  if (!conninfo || !*conninfo) GTEST_SKIP() << "CTPS_PG_CONNINFO is not set: no PostgreSQL server for this test";
  auto db = nrw::data::OpenDatabase(nrw::data::DatabaseName::Server(conninfo));
  auto pid = db->Prepare("select pg_backend_pid()", "Processo01");
  pid->Execute();
  ASSERT_TRUE(pid->Step());
  const pid_t server = static_cast<pid_t>(pid->Column(0).AsInteger());
  pid.reset();
  if (::kill(server, SIGSTOP) != 0) GTEST_SKIP() << "the server's process cannot be stopped from here";
  const auto [took, message] = CtrlCDuring(*db, "select 1");
  ::kill(server, SIGCONT);
  EXPECT_THAT(message, HasSubstr("Erro no comando SQL"));
  EXPECT_LT(took, 2.5) << "the run stayed on a server that answers nothing";
}

// The first Ctrl-C while ctps-report waits on a statement the server runs
// for long: the server cancels it, or, when the server's process is stopped
// and answers nothing, the connection is cut; either way the run ends as
// cancelled, keeping what it printed, as a cancel between contracts does.
TEST(FrozenServer, ARunWaitingOnTheServerEndsAsCancelledAtTheFirstCtrlC) {
  namespace fs = std::filesystem;
  using ctps::test::BackgroundProgram;
  using ctps::test::Program;
  using ctps::test::Quote;
  using ctps::test::ReadAll;
  const char* conninfo = std::getenv("CTPS_PG_CONNINFO");
  if (!conninfo || !*conninfo) GTEST_SKIP() << "CTPS_PG_CONNINFO is not set: no PostgreSQL server for this test";
  const std::string schema = "cancelado_" + std::to_string(::getpid());
  auto admin = nrw::data::OpenDatabase(nrw::data::DatabaseName::Server(conninfo));
  admin->ExecuteDirect("Drop Schema If Exists " + schema + " Cascade; Create Schema " + schema);
  const std::string server = std::string(conninfo) + " options='-csearch_path=" + schema + "'";
  const fs::path dir = fs::temp_directory_path() / ("ctps-cancel-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sql");
  ASSERT_EQ(std::system((Quote(Program()) + " demo --pg " + Quote(server) + " --contracts 2 >/dev/null").c_str()), 0);
  // The annotations of every card wait half a minute on the server.
  std::string slow = ReadAll(std::string(CTPS_SOURCE_DIR) + "/queries/FuncAnotacao02.sql");
  const std::size_t where = slow.find(" Where ");
  ASSERT_NE(where, std::string::npos);
  slow.insert(where + 7, "(Select pg_sleep(30)) Is Not Null And ");
  std::ofstream(dir / "sql" / "FuncAnotacao02.sql") << slow;

  const struct {
    bool stopServer;
    double patience;  // seconds from the Ctrl-C to the end of the run
  } cases[] = {{false, 1.5}, {true, 2.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stopServer ? "the server's process stopped" : "the server answers the cancel");
    BackgroundProgram program({"run", "--pg", server, "--sql-dir", (dir / "sql").string(), "--param",
                               "pDataInicial=01/01/2024", "--quiet"},
                              (dir / "out.jsonl").string(), (dir / "err.txt").string());
    ASSERT_TRUE(program.Started());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    pid_t stopped = 0;
    if (c.stopServer) {
      auto sleeper = admin->Prepare(
          "Select pid From pg_stat_activity Where query Like '%pg_sleep(30)%' And pid <> pg_backend_pid()",
          "Dorminhoco01");
      sleeper->Execute();
      if (sleeper->Step()) stopped = static_cast<pid_t>(sleeper->Column(0).AsInteger());
      sleeper.reset();
      if (stopped == 0 || ::kill(stopped, SIGSTOP) != 0) stopped = 0;
    }
    program.Signal(SIGINT);
    const double took = program.WaitUpTo(20);
    const int raw = program.Raw();
    if (stopped != 0) ::kill(stopped, SIGCONT);
    if (c.stopServer && stopped == 0) {
      ADD_FAILURE() << "the server process of the run's statement was not found or could not be stopped";
      continue;
    }
    const std::string output = ReadAll(dir / "out.jsonl");
    ASSERT_TRUE(WIFEXITED(raw)) << "the first Ctrl-C must not kill the program";
    EXPECT_EQ(WEXITSTATUS(raw), 0) << output << ReadAll(dir / "err.txt");
    EXPECT_LT(took, c.patience) << "the run went on waiting after the Ctrl-C";
    ASSERT_GE(output.size(), 2u);
    const std::size_t last = output.rfind('\n', output.size() - 2);
    EXPECT_EQ(output.substr(last + 1), "{\"end\": \"cancelled\"}\n");
    EXPECT_NE(output.find("\"band\": 8"), std::string::npos) << "what was printed before the Ctrl-C is kept";
  }
  admin->ExecuteDirect("Drop Schema " + schema + " Cascade");
  fs::remove_all(dir);
}

}  // namespace
