#include <gtest/gtest.h>

#include <filesystem>

#include "host/data/backends/sqlite/sqlite_backend.h"
#include "support/test_database.h"

namespace {

namespace fs = std::filesystem;

fs::path TempFile(const char* name) {
  const fs::path path = fs::path(::testing::TempDir()) / name;
  fs::remove(path);
  return path;
}

TEST(OpenSqlite, AMissingFileIsNamedAndNotCreated) {
  const fs::path path = TempFile("nao_existe.db");
  EXPECT_EXCEPTION_MESSAGE(nrw::data::OpenSqlite(path.string()),
                           "Banco de dados '" + path.string() + "' não encontrado.");
  EXPECT_FALSE(fs::exists(path));
}

TEST(OpenSqlite, TheGeneratorCreatesTheReportOnlyReads) {
  const fs::path path = TempFile("criado.db");
  {
    auto writer = nrw::data::OpenSqlite(path.string(), true);
    writer->ExecuteDirect("Create Table T (A Integer); Insert Into T Values (5)");
  }
  auto reader = nrw::data::OpenSqlite(path.string());
  reader->ExecuteDirect("BEGIN");
  auto statement = reader->Prepare("Select A From T", "Leitura01");
  statement->Execute();
  ASSERT_TRUE(statement->Step());
  EXPECT_EQ(statement->Column(0), Variant(int64_t{5}));
  EXPECT_FALSE(statement->Step());
  reader->ExecuteDirect("COMMIT");
  try {
    reader->ExecuteDirect("Insert Into T Values (6)");
    ADD_FAILURE() << "a read-only database took a write";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Erro no comando SQL: attempt to write a readonly database"), std::string::npos)
        << e.Message();
  }
  statement.reset();
  reader.reset();
  fs::remove(path);
}

TEST(SqliteStatement, ExecuteDoesTheWorkAndNamesTheStatementInErrors) {
  auto db = nrw::data::OpenSqlite(":memory:");
  db->ExecuteDirect("Create Table T (A Integer Check (A > 0))");
  auto insert = db->Prepare("Insert Into T Values (:A)", "Grava01");
  insert->Bind(0, Variant(3));
  insert->Execute();  // no Step: a write is done by Execute alone
  insert->Bind(0, Variant(-1));
  EXPECT_EXCEPTION_MESSAGE(insert->Execute(), "Erro na consulta 'Grava01': CHECK constraint failed: A > 0");

  auto count = db->Prepare("Select Count(*), Max(A) From T", "Conta01");
  count->Execute();
  ASSERT_TRUE(count->Step());
  EXPECT_EQ(count->Column(0), Variant(int64_t{1}));
  EXPECT_EQ(count->Column(1), Variant(int64_t{3}));
  EXPECT_FALSE(count->Step());

  // An error that only shows when a row is computed, not at prepare.
  auto overflow = db->Prepare("Select abs(-9223372036854775807 - 1)", "Conta02");
  EXPECT_EXCEPTION_MESSAGE(overflow->Execute(), "Erro na consulta 'Conta02': integer overflow");
}

// A text prepared again after its statement was released (a fresh dataset
// per contract) may get the compiled statement back; it must behave as a
// new prepare would.
TEST(SqliteStatement, PreparingAReleasedTextAgainStartsClean) {
  auto db = nrw::data::OpenSqlite(":memory:");
  db->ExecuteDirect("Create Table T (A Integer, B Text); Insert Into T Values (1, 'um'), (2, 'dois')");
  const std::string text = "Select B From T Where A = :A Or :A Is Null Order By A";
  const auto rows = [](nrw::data::Statement& s) {
    std::string out;
    s.Execute();
    while (s.Step()) out += s.Column(0).AsString() + ";";
    return out;
  };

  auto first = db->Prepare(text, "Busca01");
  first->Bind(0, Variant(2));
  // Left in the middle of its rows.
  first->Execute();
  first.reset();

  auto again = db->Prepare(text, "Busca01");
  EXPECT_EQ(again->ParameterNames(), std::vector<std::string>{"A"});
  ASSERT_EQ(again->ColumnCount(), 1);
  EXPECT_EQ(again->ColumnName(0), "B");
  EXPECT_EQ(again->DeclaredType(0), TFieldType::ftString);
  EXPECT_EQ(rows(*again), "um;dois;") << "a value bound before the release survived it";
  // Two statements of one text at once are two statements.
  auto other = db->Prepare(text, "Busca01");
  again->Bind(0, Variant(1));
  other->Bind(0, Variant(2));
  EXPECT_EQ(rows(*again), "um;");
  EXPECT_EQ(rows(*other), "dois;");
  again.reset();
  other.reset();

  // A change of the table's columns is seen by the next prepare.
  db->ExecuteDirect("Drop Table T; Create Table T (A Integer, C Text, B Text)");
  db->ExecuteDirect("Insert Into T Values (1, 'x', 'novo')");
  auto star = db->Prepare("Select * From T", "Tudo01");
  EXPECT_EQ(star->ColumnCount(), 3);
  star.reset();
  db->ExecuteDirect("Alter Table T Add Column D Integer");
  star = db->Prepare("Select * From T", "Tudo01");
  ASSERT_EQ(star->ColumnCount(), 4);
  EXPECT_EQ(star->ColumnName(3), "D");
  auto byName = db->Prepare(text, "Busca01");
  byName->Bind(0, Variant(1));
  EXPECT_EQ(rows(*byName), "novo;");

  // Every prepare is still counted and logged as one.
  db->Log().Enable(true);
  const int64_t before = db->PrepareCount();
  byName.reset();
  byName = db->Prepare(text, "Busca01");
  EXPECT_EQ(db->PrepareCount(), before + 1);
  ASSERT_EQ(db->Log().Entries().size(), 1u);
  EXPECT_EQ(db->Log().Entries()[0].kind, nrw::data::StatementLogEntry::Kind::Prepare);
  EXPECT_EQ(db->Log().Entries()[0].sql, "Select B From T Where A = ?1 Or ?1 Is Null Order By A");
}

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
  EXPECT_EQ(nrw::data::SqliteDeclaredType(nullptr), TFieldType::ftUnknown);
}

}  // namespace
