/*
 * Checks a store of SQL queries kept as files in folders: splitting a key line from the text,
 * letting a later folder override an earlier one, choosing a PostgreSQL variant, and naming the
 * query in errors. Some tests build a SqlRepository on temporary folders and ask it directly;
 * others install one with SetRepository and go through Nutildb, which reads that shared
 * repository. The folder helper saves the installed repository before a test and puts it back
 * afterwards. Query files are written before the first lookup, because a repository keeps what it
 * has listed and read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "host/data/Nutildb.h"
#include "host/data/sql_repository.h"
#include "support/shipped_queries.h"
#include "support/test_database.h"

namespace {

namespace fs = std::filesystem;
using nrw::data::SqlRepository;

// Two repository folders of its own, removed after the test; the services'
// repository is put back as it was.
class Folders {
 protected:
  // The process id and the test name keep runs side by side out of each other's folders, and
  // remove_all clears what an interrupted run with the same id may have left.
  void MakeFolders() {
    root_ = fs::path(::testing::TempDir()) /
            ("sqlrepo_" + std::to_string(::getpid()) + "_" +
             Sanitized(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(Base());
    fs::create_directories(Overlay());
    // Taken before the test body can install its own repository, so RemoveFolders has the earlier
    // one to restore.
    saved_ = nrw::data::Repository();
  }
  // Restores first and deletes second, so the installed repository does not point at folders that
  // are already gone.
  void RemoveFolders() {
    nrw::data::SetRepository(saved_);
    fs::remove_all(root_);
  }

  std::string Base() const { return (root_ / "base").string(); }
  std::string Overlay() const { return (root_ / "overlay").string(); }
  // Binary mode keeps a byte order mark and CRLF exactly as given. The stream is a temporary,
  // closed at the end of the statement, so the file is complete before a repository reads it. An
  // existing file is overwritten.
  static void Write(const std::string& folder, const std::string& file, const std::string& text) {
    std::ofstream(fs::path(folder) / file, std::ios::binary) << text;
  }

 private:
  // A parameterised test's name holds a '/'.
  static std::string Sanitized(std::string name) {
    // Left in, the slash would act as a path separator: root_ would be a folder inside another,
    // and remove_all(root_) would leave the outer one behind.
    for (char& c : name)
      if (c == '/') c = '_';
    return name;
  }
  fs::path root_;
  // A placeholder until MakeFolders assigns it; calling RemoveFolders without MakeFolders would
  // install this value instead.
  SqlRepository saved_{{}};
};

class RepositoryFolders : public ::testing::Test, protected Folders {
 protected:
  void SetUp() override { MakeFolders(); }
  void TearDown() override { RemoveFolders(); }
};

// The same, with the stored queries run on a database.
class StoredQueries : public ctps::test::DatabaseTest, protected Folders {
 protected:
  // The folders are made in the base fixture's own hooks, which leaves SetUp and TearDown to
  // DatabaseTest.
  void Populate() override { MakeFolders(); }
  void Depopulate() override { RemoveFolders(); }
};

TEST_F(RepositoryFolders, KeyLineIsSplitOffTheText) {
  Write(Base(), "Com.sql", "-- key: DataInicial; Seq\nSelect 1 A\n");
  // A byte order mark, blanks around the dashes, an upper-case KEY and a CRLF all belong to the
  // key line and go with it; the key list is trimmed at both ends, giving "A;B".
  Write(Base(), "Espacos.sql", "\xEF\xBB\xBF  --  KEY :  A;B  \r\nSelect 2 A");
  Write(Base(), "Sem.sql", "-- consulta sem chave\nSelect 3 A");
  // A key line counts only ahead of the SQL. Here it follows the statement, so it stays in the
  // text and the query has no keys.
  Write(Base(), "Depois.sql", "Select 4 A\n-- key: A\n");
  const SqlRepository repo({Base()});
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Com", "DataInicial; Seq", "Select 1 A\n"},
      {"Espacos", "A;B", "Select 2 A"},
      {"Sem", "", "-- consulta sem chave\nSelect 3 A"},
      {"Depois", "", "Select 4 A\n-- key: A\n"},
  };
  for (const auto& [name, keys, text] : cases) {
    const auto query = repo.Find(name);
    ASSERT_TRUE(query) << name;
    EXPECT_EQ(query->keyFieldNames, keys) << name;
    EXPECT_EQ(query->text, text) << name;
  }
}

TEST_F(RepositoryFolders, LaterFolderWinsAndNamesIgnoreCase) {
  Write(Base(), "Q01.sql", "Select 'base' Origem");
  Write(Base(), "SoBase01.sql", "Select 'base' Origem");
  Write(Overlay(), "q01.sql", "-- key: Origem\nSelect 'local' Origem");
  // The third folder does not exist and is passed over without an error, leaving the first two in
  // force.
  const SqlRepository repo({Base(), Overlay(), (fs::path(Base()) / "nao_existe").string()});
  EXPECT_EQ(repo.Find("Q01")->text, "Select 'local' Origem");
  // The keys come from the same file as the text: the base Q01 has no key line, the overlay's
  // q01.sql has one.
  EXPECT_EQ(repo.Find("Q01")->keyFieldNames, "Origem");
  EXPECT_EQ(repo.Find("SOBASE01")->text, "Select 'base' Origem");
  EXPECT_FALSE(repo.Find("Nenhuma"));
  // Followed as a path from either folder, this would reach the real base/Q01.sql, so the false
  // result shows that a name cannot lead through the file system.
  EXPECT_FALSE(repo.Find("../base/Q01"));
}

TEST_F(RepositoryFolders, FilesAreReadOncePerRepository) {
  Write(Base(), "Q01.sql", "Select 1 A");
  nrw::data::SetRepository(SqlRepository({Base()}));
  EXPECT_EQ(Nutildb::PegarSQL("Q01"), "Select 1 A");
  Write(Base(), "Q01.sql", "Select 2 A");
  Write(Base(), "Q02.sql", "Select 2 A");
  // The text kept from the first lookup is given again, although the file now says 2.
  EXPECT_EQ(Nutildb::PegarSQL("Q01"), "Select 1 A");
  // The folder was listed once too: a file added later is not seen...
  EXPECT_EXCEPTION_MESSAGE(Nutildb::PegarSQL("Q02"), "Consulta 'Q02' não encontrada no repositório SQL.");
  // ...until a new repository is set.
  nrw::data::SetRepository(SqlRepository({Base()}));
  EXPECT_EQ(Nutildb::PegarSQL("Q01"), "Select 2 A");
}

#ifndef _WIN32
// An entry named as a query that cannot be read as one is named with what
// it is, when the folders are listed and by every lookup after, never
// passed over for the shipped query of its name; a name that is no query's
// is not looked at.
TEST_F(RepositoryFolders, AnEntryThatIsNoReadableFileIsNamedNotPassedOver) {
  // A good base query of the same name: if the overlay's bad entry were skipped in silence, Find
  // would return this text and hide the problem.
  Write(Base(), "Q01.sql", "Select 'base' A");
  const fs::path overlay = Overlay();
  struct Case {
    const char* entry;
    std::function<void(const fs::path&)> make;
    const char* what;
  };
  const Case cases[] = {
      {"Q01.sql", [](const fs::path& at) { fs::create_symlink(at.parent_path() / "nao-existe.sql", at); },
       "é uma ligação simbólica que não leva a arquivo nenhum"},
      {"Q01.sql", [](const fs::path& at) { fs::create_directory(at); }, "é uma pasta"},
      {"q01.sql", [](const fs::path& at) { fs::create_symlink("/dev/null", at); }, "é um dispositivo"},
      {"Q01.sql", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, "é um pipe nomeado (FIFO)"},
      {"Q01.pg.sql", [](const fs::path& at) { fs::create_directory(at); }, "é uma pasta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " " + c.what);
    const fs::path at = overlay / c.entry;
    c.make(at);
    // Two stems take off both endings: "Q01.pg.sql" becomes "Q01.pg" and then "Q01", while
    // "Q01.sql" is already "Q01" after the first. The entry's own case is kept, so the message for
    // q01.sql says 'q01'.
    const std::string name = fs::path(c.entry).stem().stem().string();
    const std::string message = "Não é possível ler a consulta '" + name + "' em '" + at.string() + "': " + c.what + ".";
    // Building the repository raises nothing here; the error comes from the calls that need the
    // listing.
    const SqlRepository repo({Base(), Overlay()});
    EXPECT_EXCEPTION_MESSAGE(repo.List(), message);
    EXPECT_EXCEPTION_MESSAGE(repo.Find("Q01", "postgresql"), message);
    EXPECT_EXCEPTION_MESSAGE(repo.Find("Outra"), message);  // any lookup, until it is mended
    fs::remove(at);
    // The same repository object answers once the entry is gone, so a failed listing is not
    // remembered.
    EXPECT_EQ(repo.Find("Q01")->text, "Select 'base' A") << "mended";
  }
  // Names that are no query's are not looked at, whatever they are.
  fs::create_directory(overlay / "nao-e-nome.sql");
  // The name ends in ".antigo", not ".sql", so the link's missing target does not matter.
  fs::create_symlink("/nao/existe", overlay / "Q02.sql.antigo");
  EXPECT_EQ(SqlRepository({Base(), Overlay()}).Find("Q01")->text, "Select 'base' A");
}
#endif

TEST_P(StoredQueries, ExecutarSQLTakesTheStoredKeyUnlessGivenOne) {
  Exec("Create Table T (A Integer, B Integer)");
  // A and B run in opposite orders, so the first row tells which key sorted the result: by B it is
  // (3, 0), by A it is (1, 2). Minimo is 0 and filters out none of them.
  Exec("Insert Into T Values (2, 1), (1, 2), (3, 0)");
  Write(Base(), "T01.sql", "-- key: B\nSelect A, B From T Where A > :Minimo");
  nrw::data::SetRepository(SqlRepository({Base()}));
  TParams params;
  params.CreateParam(TFieldType::ftInteger, "Minimo", TParamType::ptInput).SetAsInteger(0);

  // The empty key argument leaves the stored key line in force, hence index B and A = 3 on the
  // first row.
  auto stored = Nutildb::ExecutarSQL("T01", &params, true, true, -1, "", nullptr, true);
  EXPECT_EQ(stored->Name(), "T01");
  EXPECT_EQ(Nutildb::CDS(stored.get()).GetIndexFieldNames(), "B");
  EXPECT_EQ(stored->FieldByName("A").AsInteger(), 3);

  // A key given by the caller replaces the stored one.
  auto given = Nutildb::ExecutarSQL("T01", &params, true, true, -1, "A", nullptr, true);
  EXPECT_EQ(Nutildb::CDS(given.get()).GetIndexFieldNames(), "A");
  EXPECT_EQ(given->FieldByName("A").AsInteger(), 1);
}

TEST_P(StoredQueries, NamesAndTextsAreToldApart) {
  // Base() is still empty, so this repository holds no query at all.
  nrw::data::SetRepository(SqlRepository({Base()}));
  EXPECT_EXCEPTION_MESSAGE(Open("Ausente01"), "Consulta 'Ausente01' não encontrada no repositório SQL.");
  // Without the repository a name is taken as SQL and fails as SQL.
  EXPECT_EXCEPTION_MESSAGE(Nutildb::ExecutarSQL("Ausente01", nullptr, true, false, -1, "", nullptr, true),
                           "Erro na consulta 'texto SQL': " + Texts().SyntaxErrorNear("Ausente01"));
  // Text that is plainly SQL runs without a lookup, and the dataset takes the label 'texto SQL'
  // where a stored query would give its own name.
  auto text = Open("Select 1 A");
  EXPECT_EQ(text->Name(), "texto SQL");
}

TEST_P(StoredQueries, AStoredQueryWithAnErrorIsNamed) {
  Exec("Create Table T (A Integer)");
  Write(Base(), "FuncSalario05.sql", "-- key: A\nSelect x From T");
  Write(Base(), "Quebrada01.sql", "Select A Fro T");
  nrw::data::SetRepository(SqlRepository({Base()}));
  EXPECT_EXCEPTION_MESSAGE(Open("FuncSalario05"), "Erro na consulta 'FuncSalario05': " + Texts().UnknownColumn("x"));
  // "Fro" is read as an alias of A, so the parser stumbles on the word after it and the message
  // says T, not Fro.
  EXPECT_EXCEPTION_MESSAGE(Open("Quebrada01"), "Erro na consulta 'Quebrada01': " + Texts().SyntaxErrorNear("T"));
}

TEST_F(RepositoryFolders, APostgresTextBesideTheCommonOneIsTheException) {
  Write(Base(), "Q01.sql", "-- key: A\nSelect 'comum' A");
  // A variant carries its own key line: under PostgreSQL the key is B, not the common text's A.
  Write(Base(), "Q01.pg.sql", "-- key: B\nSelect 'pg' A");
  // Rewritten in the overlay: the base folder's variant belongs to the base
  // text, which the overlay replaces.
  Write(Base(), "Q02.sql", "Select 'comum' A");
  Write(Base(), "Q02.pg.sql", "Select 'pg' A");
  Write(Overlay(), "Q02.sql", "Select 'local' A");
  // Only the variant is laid over.
  Write(Base(), "Q03.sql", "Select 'comum' A");
  // The ".PG" ending is matched without regard to case, like the name itself. The variant has no
  // key line, so its key list is empty.
  Write(Overlay(), "q03.PG.sql", "Select 'pg local' A");
  // A variant without its common text is no query.
  Write(Base(), "Q04.pg.sql", "Select 'pg' A");
  const SqlRepository repo({Base(), Overlay()});
  // An empty dialect gets the common text, as sqlite does. Q02 under postgresql is the overlay's
  // common text, not the base folder's variant.
  const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
      {"Q01", "sqlite", "Select 'comum' A", "A"},   {"Q01", "postgresql", "Select 'pg' A", "B"},
      {"q01", "", "Select 'comum' A", "A"},         {"Q02", "postgresql", "Select 'local' A", ""},
      {"Q03", "postgresql", "Select 'pg local' A", ""}, {"Q03", "sqlite", "Select 'comum' A", ""},
  };
  for (const auto& [name, dialect, text, keys] : cases) {
    const auto query = repo.Find(name, dialect);
    ASSERT_TRUE(query) << name << " " << dialect;
    EXPECT_EQ(query->text, text) << name << " " << dialect;
    EXPECT_EQ(query->keyFieldNames, keys) << name << " " << dialect;
    // Named as callers name it, whichever file it came from.
    EXPECT_TRUE(SameText(query->name, name)) << query->name;
  }
  EXPECT_FALSE(repo.Find("Q04", "postgresql"));
  // The file Q01.pg.sql exists, but "Q01.pg" is not a query name: a variant is reached only
  // through its common name and the dialect.
  EXPECT_FALSE(repo.Find("Q01.pg", "postgresql"));
}

TEST_P(StoredQueries, EachDatabaseRunsTheTextOfItsDialect) {
  Write(Base(), "Dialeto01.sql", "Select 'sqlite' Origem");
  // A text SQLite cannot even parse.
  Write(Base(), "Dialeto01.pg.sql", "Select 'postgresql'::text Origem");
  nrw::data::SetRepository(SqlRepository({Base()}));
  // Each text selects the name of its own dialect, so one expectation serves every database the
  // test runs on.
  EXPECT_EQ(Open("Dialeto01")->FieldByName("Origem").AsString(), Db().Dialect());
  // "Select " takes positions 0 to 6, so the quoted dialect starts at 7 when PegarSQL picks the
  // same text as Open.
  EXPECT_EQ(Nutildb::PegarSQL("Dialeto01").find("'" + Db().Dialect() + "'"), 7u);
}

CTPS_ON_EVERY_DATABASE(StoredQueries);

TEST(ShippedRepository, HoldsTheCompanyGroupQuery) {
  const SqlRepository repo({ctps::test::ShippedQueryFolder()});
  const auto query = repo.Find("EmpresasGrupoCalculo01");
  ASSERT_TRUE(query);
  // Only the parameter is looked for, so the rest of the shipped text may change without breaking
  // this test.
  EXPECT_NE(query->text.find(":CodigoGrupoCalculo"), std::string::npos);
}

}  // namespace
