// A SQLite database in WAL mode, in a folder its reader may not write, is
// read all the same (POSIX systems: the reader is another user, by fork and
// setuid).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/data/backends/sqlite/sqlite_backend.h"

namespace {

namespace fs = std::filesystem;

// What a user who may not write the folder gets: the count of T read
// through OpenSqlite, or the message it raised. Run in a child process,
// as the unprivileged user "nobody" when the test runs as root (whom no
// folder's mode stops).
std::string CountAsAnotherUser(const fs::path& path) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::string result;
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      result = "could not become nobody";
    } else {
      try {
        auto db = nrw::data::OpenSqlite(path.string());
        auto count = db->Prepare("Select Count(*) From T", "Contagem01");
        count->Execute();
        result = count->Step() ? count->Column(0).AsString() : "no row";
      } catch (const Exception& e) {
        result = e.Message();
      }
    }
    const ssize_t written = ::write(pipeEnds[1], result.data(), result.size());
    ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::string result;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return result;
}

TEST(OpenSqlite, AWalDatabaseInAFolderTheUserCannotWriteIsRead) {
  const fs::path folder = fs::path(::testing::TempDir()) / ("wal-ro-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const fs::path path = folder / "wal.db";
  {
    auto writer = nrw::data::OpenSqlite(path.string(), {.create = true});
    writer->ExecuteDirect("PRAGMA journal_mode=WAL; Create Table T (A Integer); Insert Into T Values (1), (2)");
  }
  ASSERT_FALSE(fs::exists(folder / "wal.db-wal")) << "the last connection's close empties the log";
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
  fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(CountAsAnotherUser(path), "2");
  EXPECT_FALSE(fs::exists(folder / "wal.db-shm"));
  fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
  fs::remove_all(folder);
}

}  // namespace
