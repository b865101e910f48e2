// What only the SQLite backend does: database files opened read-only unless
// created, and column types from the affinity words of declared types. The
// promises of every backend are in backend_contract_test.cpp; a database in
// a folder its reader may not write, in sqlite_read_only_folder_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/data/backends/sqlite/sqlite_backend.h"
#include "support/exception_message.h"

namespace {

namespace fs = std::filesystem;

// Removes what an earlier run left, so the missing-file test really starts without a file and the
// creating test starts from an empty database.
fs::path TempFile(const char* name) {
  const fs::path path = fs::path(::testing::TempDir()) / name;
  fs::remove(path);
  return path;
}

TEST(OpenSqlite, AMissingFileIsNamedAndNotCreated) {
  const fs::path path = TempFile("nao_existe.db");
  EXPECT_EXCEPTION_MESSAGE(nrw::data::OpenSqlite(path.string()),
                           "Banco de dados '" + path.string() + "' não encontrado.");
  // SQLite's usual open mode creates a missing file, so the error alone would not prove that
  // nothing was left on disk.
  EXPECT_FALSE(fs::exists(path));
}

TEST(OpenSqlite, TheGeneratorCreatesTheReportOnlyReads) {
  const fs::path path = TempFile("criado.db");
  {
    // The inner block closes the writer before the reader opens the file. Without create, the
    // Create Table below would be refused.
    auto writer = nrw::data::OpenSqlite(path.string(), {.create = true});
    writer->ExecuteDirect("Create Table T (A Integer); Insert Into T Values (5)");
  }
  auto reader = nrw::data::OpenSqlite(path.string());
  // A transaction that only reads must still open and commit on a read-only database.
  reader->ExecuteDirect("BEGIN");
  auto statement = reader->Prepare("Select A From T", "Leitura01");
  statement->Execute();
  ASSERT_TRUE(statement->Step());
  EXPECT_EQ(statement->Column(0), Variant(int64_t{5}));
  EXPECT_FALSE(statement->Step());
  reader->ExecuteDirect("COMMIT");
  // Caught by hand because only part of the message is compared.
  try {
    reader->ExecuteDirect("Insert Into T Values (6)");
    ADD_FAILURE() << "a read-only database took a write";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Erro no comando SQL: attempt to write a readonly database"), std::string::npos)
        << e.Message();
  }
  // The statement goes before the connection it was prepared on, and both before the file is
  // removed.
  statement.reset();
  reader.reset();
  fs::remove(path);
}

// Case and a size in parentheses do not matter. DATETIME also contains DATE, so the longer word
// has to win; SMALLINT and BIGINT count as whole numbers like INTEGER.
TEST(SqliteDeclaredType, FollowsTheAffinityWords) {
  const std::pair<const char*, TFieldType> cases[] = {
      {"DATE", TFieldType::ftDate},         {"date", TFieldType::ftDate},
      {"DATETIME", TFieldType::ftDateTime}, {"TIMESTAMP", TFieldType::ftDateTime},
      {"INTEGER", TFieldType::ftInteger},   {"SMALLINT", TFieldType::ftInteger},
      {"BIGINT", TFieldType::ftInteger},    {"REAL", TFieldType::ftFloat},
      {"FLOAT", TFieldType::ftFloat},       {"DOUBLE PRECISION", TFieldType::ftFloat},
      {"NUMERIC(18,2)", TFieldType::ftFloat}, {"DECIMAL(10,4)", TFieldType::ftFloat},
      {"VARCHAR(40)", TFieldType::ftString}, {"TEXT", TFieldType::ftString},
      {"CHAR(1)", TFieldType::ftString},    {"", TFieldType::ftUnknown},
  };
  for (const auto& [declared, type] : cases) EXPECT_EQ(nrw::data::SqliteDeclaredType(declared), type) << declared;
  // SQLite gives a null declared type for a result column that is an expression, such as Count(*).
  EXPECT_EQ(nrw::data::SqliteDeclaredType(nullptr), TFieldType::ftUnknown);
}

}  // namespace
