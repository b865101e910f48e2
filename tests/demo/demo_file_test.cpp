// Writing the demo database file: never over a file the user has, never half
// a database at the target.
#include "demo/demo_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/data/backends/sqlite/sqlite_backend.h"
#include "host/sysutils/sysutils.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a directory of its own, named after the test, so no test finds the files of
// another.
class DemoFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(CTPS_BINARY_DIR) / "tests" / "demo_file_test" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears what an interrupted run left behind; an old file would make an unforced write fail.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Opens and closes its own connection, so the file is free again for the next write. A result
  // without rows gives -1, which no expected count equals.
  int64_t Contracts(const fs::path& file) {
    auto db = nrw::data::OpenSqlite(file.string());
    auto s = db->Prepare("SELECT COUNT(*) FROM FuncContrato", "count");
    s->Execute();
    return s->Step() ? s->Column(0).AsInteger() : -1;
  }

  fs::path dir_;
};

TEST_F(DemoFileTest, WritesAFreshFileAndOverwritesOnlyWhenForced) {
  // Nobody creates the directory sub here; the writer has to.
  const fs::path file = dir_ / "sub" / "demo.db";
  nrw::demo::WriteDemoDatabaseFile(file.string(), {5, 1}, false);
  EXPECT_EQ(Contracts(file), 5);

  // Asking for 7 contracts instead of 5 makes an unwanted overwrite visible in the count.
  EXPECT_THROW(nrw::demo::WriteDemoDatabaseFile(file.string(), {7, 1}, false), Exception);
  EXPECT_EQ(Contracts(file), 5);

  nrw::demo::WriteDemoDatabaseFile(file.string(), {7, 1}, true);
  EXPECT_EQ(Contracts(file), 7);
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST_F(DemoFileTest, AnEmptyFileIsTakenOver) {
  const fs::path file = dir_ / "empty.db";
  std::ofstream(file).close();
  nrw::demo::WriteDemoDatabaseFile(file.string(), {3, 1}, false);
  EXPECT_EQ(Contracts(file), 3);
}

TEST_F(DemoFileTest, FailureLeavesTheOldFileAndNoTemporary) {
  const fs::path file = dir_ / "demo.db";
  nrw::demo::WriteDemoDatabaseFile(file.string(), {4, 1}, false);
  // Overwriting is allowed here, so the error comes from the count of -1 and not from the existing
  // file.
  EXPECT_THROW(nrw::demo::WriteDemoDatabaseFile(file.string(), {-1, 1}, true), Exception);
  EXPECT_EQ(Contracts(file), 4);
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

}  // namespace
