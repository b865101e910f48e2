// The read transactions of a split run: a commit made by another connection
// while the slices begin is seen by every slice or by none, on each
// database and in each of SQLite's journal modes; a snapshot another session
// exported is imported by all; a snapshot's name reaches SQL only when it is
// one.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "host/data/open_database.h"
#include "host/data/shared_read.h"
#include "host/sysutils/sysutils.h"
#include "support/exception_message.h"
#include "support/test_database.h"

namespace ctps::test {
namespace {

using ::testing::HasSubstr;

// A connection that commits a change through `writer` right after it begins
// its transaction: the commit lands between the slices' beginnings.
class CommitAfterBegin : public nrw::data::Connection {
 public:
  CommitAfterBegin(nrw::data::Connection& inner, nrw::data::Connection& writer) : inner_(inner), writer_(writer) {}
  std::unique_ptr<nrw::data::Statement> Prepare(const std::string& sql, const std::string& name) override {
    return inner_.Prepare(sql, name);
  }
  void ExecuteDirect(const std::string& sql) override {
    inner_.ExecuteDirect(sql);
    if (sql.rfind("BEGIN", 0) == 0 && !committed) {
      committed = true;
      try {
        writer_.ExecuteDirect("UPDATE Estado SET Versao = Versao + 1");
      } catch (const Exception& e) {
        commitError = e.Message();
      }
    }
  }
  std::string Dialect() const override { return inner_.Dialect(); }
  std::string DateLiteral(TDateTime d) const override { return inner_.DateLiteral(d); }

  bool committed = false;
  std::string commitError;

 private:
  nrw::data::Connection& inner_;
  nrw::data::Connection& writer_;
};

// The message of the Exception `body` raised; "" when it raised none.
template <typename Body>
std::string ExceptionMessage(Body body) {
  try {
    body();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

std::string Version(nrw::data::Connection& connection) {
  auto statement = connection.Prepare("SELECT Versao FROM Estado", "Estado");
  statement->Execute();
  return statement->Step() ? std::string(statement->ColumnText(0)) : "no row";
}

class SharedReadTest : public DatabaseTest {
 protected:
  void TearDown() override {
    readers_.clear();
    writer_.reset();
    if (!file_.empty()) {
      for (const char* companion : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file_ + companion);
    }
    DatabaseTest::TearDown();
  }

  // A table of one row, a writer, and `count` readers of it plus a watcher
  // (the last): on PostgreSQL the test's schema, on SQLite a file in
  // `journalMode`, each connection waiting `busyTimeoutMs` for a lock.
  void Open(int count, const std::string& journalMode = "WAL",
            int busyTimeoutMs = nrw::data::kDefaultBusyTimeoutMs) {
    if (Kind() == Database::Postgres) {
      writer_ = OpenAnother();
    } else {
      file_ = (std::filesystem::temp_directory_path() / ("ctps-shared-read-" + std::to_string(::getpid()) + ".db"))
                  .string();
      std::filesystem::remove(file_);
      writer_ = nrw::data::OpenDatabase(file_, {.create = true, .busyTimeoutMs = busyTimeoutMs});
      writer_->ExecuteDirect("PRAGMA journal_mode=" + journalMode);
    }
    writer_->ExecuteDirect("CREATE TABLE Estado (Versao INTEGER); INSERT INTO Estado VALUES (1)");
    for (int i = 0; i <= count; ++i)
      readers_.push_back(Kind() == Database::Postgres ? OpenAnother()
                                                         : nrw::data::OpenDatabase(file_, {.busyTimeoutMs = busyTimeoutMs}));
  }

  std::vector<std::unique_ptr<nrw::data::Connection>> readers_;
  std::unique_ptr<nrw::data::Connection> writer_;
  std::string file_;
};

TEST_P(SharedReadTest, ACommitWhileTheSlicesBeginIsSeenByEveryOneOrByNone) {
  Open(3);
  CommitAfterBegin second(*readers_[1], *writer_);
  std::vector<nrw::data::Connection*> slices = {readers_[0].get(), &second, readers_[2].get()};
  nrw::data::BeginSharedRead(slices, "", readers_[3].get());
  ASSERT_TRUE(second.committed);
  ASSERT_EQ(second.commitError, "");
  // PostgreSQL: every slice on the first one's snapshot, from before the
  // commit. SQLite: the commit came between the first reads, so they all
  // began again, after it.
  const std::string expected = Kind() == Database::Postgres ? "1" : "2";
  for (nrw::data::Connection* slice : slices) EXPECT_EQ(Version(*slice), expected);
  EXPECT_EQ(Version(*writer_), "2");
  for (nrw::data::Connection* slice : slices) slice->ExecuteDirect("COMMIT");
}

// In rollback-journal mode the first reader's shared lock keeps the writer
// out until the slices are done: the commit waits, then fails.
TEST_F(SharedReadTest, InRollbackJournalModeTheFirstReaderKeepsWritersOut) {
  Open(3, "DELETE", 100);
  CommitAfterBegin second(*readers_[1], *writer_);
  std::vector<nrw::data::Connection*> slices = {readers_[0].get(), &second, readers_[2].get()};
  nrw::data::BeginSharedRead(slices, "", readers_[3].get());
  EXPECT_THAT(second.commitError, HasSubstr("database is locked"));
  for (nrw::data::Connection* slice : slices) EXPECT_EQ(Version(*slice), "1");
  for (nrw::data::Connection* slice : slices) slice->ExecuteDirect("COMMIT");
}

TEST_P(SharedReadTest, ASnapshotIsOnlyForAServerAndOnlyWhenItIsOne) {
  Open(1);
  const std::vector<nrw::data::Connection*> one = {readers_[0].get()};
  for (const char* bad : {"x", "0000-'; DROP TABLE Estado; --", "00000003 0000001B", "00000003-0000001B-1;"}) {
    EXPECT_EQ(ExceptionMessage([&] { nrw::data::BeginSharedRead(one, bad, nullptr); }),
              "O nome do snapshot '" + std::string(bad) + "' é inválido.")
        << bad;
  }
  EXPECT_EQ(ExceptionMessage([] { nrw::data::CheckSnapshotName(std::string(65, 'A')); }),
            "O nome do snapshot '" + std::string(65, 'A') + "' é inválido.");
  EXPECT_NO_THROW(nrw::data::CheckSnapshotName("00000003-0000001B-1"));
  if (Kind() == Database::Sqlite) {
    EXPECT_EQ(ExceptionMessage([&] { nrw::data::BeginSharedRead(one, "00000003-0000001B-1", nullptr); }),
              "--snapshot vale só para o PostgreSQL.");
    return;
  }
  // A snapshot exported by a session that keeps it open, as the snapshot
  // command does, is what every slice then reads, whatever came after it.
  auto exporter = OpenAnother();
  exporter->ExecuteDirect("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
  auto exported = exporter->Prepare("SELECT pg_export_snapshot()", "snapshot");
  exported->Execute();
  ASSERT_TRUE(exported->Step());
  const std::string name(exported->ColumnText(0));
  writer_->ExecuteDirect("UPDATE Estado SET Versao = 5");
  readers_.push_back(OpenAnother());
  const std::vector<nrw::data::Connection*> two = {readers_[0].get(), readers_.back().get()};
  nrw::data::BeginSharedRead(two, name, nullptr);
  for (nrw::data::Connection* slice : two) EXPECT_EQ(Version(*slice), "1");
  for (nrw::data::Connection* slice : two) slice->ExecuteDirect("COMMIT");
  exporter->ExecuteDirect("COMMIT");
  EXPECT_THAT(ExceptionMessage([&] { nrw::data::BeginSharedRead(two, name, nullptr); }),
              HasSubstr("Erro no comando SQL"))
      << "a snapshot whose session ended is refused by the server";
}

CTPS_ON_EVERY_DATABASE(SharedReadTest);

}  // namespace
}  // namespace ctps::test
