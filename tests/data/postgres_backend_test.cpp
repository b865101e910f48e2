#include <gtest/gtest.h>

#include "host/data/Nutildb.h"
#include "host/data/postgres_backend.h"
#include "memory_database.h"

namespace {

using nrw::data::OpenPostgres;
using nrw::data::RedactConninfo;

TEST(RedactConninfo, HidesEveryFormOfPassword) {
  const std::pair<const char*, const char*> cases[] = {
      {"host=db port=5432 password=segredo dbname=folha", "host=db port=5432 password=*** dbname=folha"},
      {"password = 'com espaço \\' e aspas' user=x", "password = *** user=x"},
      {"PassWord=segredo", "PassWord=***"},
      {"host=db password='sem fim", "host=db password=***"},
      {"postgresql://ana:segredo@db:5432/folha", "postgresql://ana:***@db:5432/folha"},
      {"postgres://ana:se@gr/do@db/folha?sslmode=disable", "postgres://ana:***@db/folha?sslmode=disable"},
      {"POSTGRESQL://ana:x@db", "POSTGRESQL://ana:***@db"},
      {"postgresql://db/folha?user=ana&password=segredo&sslmode=disable",
       "postgresql://db/folha?user=ana&password=***&sslmode=disable"},
      // As libpq's messages quote a connection string.
      {"invalid URI: \"postgresql://ana:segredo@db:x\"", "invalid URI: \"postgresql://ana:***@db:x\""},
      // Nothing to hide.
      {"postgresql://ana@db/folha", "postgresql://ana@db/folha"},
      {"host=db passfile=/tmp/p user=password_owner", "host=db passfile=/tmp/p user=password_owner"},
      {"postgresql://db:5432/folha", "postgresql://db:5432/folha"},
      {"", ""},
  };
  for (const auto& [given, shown] : cases) EXPECT_EQ(RedactConninfo(given), shown) << given;
}

TEST(IsPostgresUri, TellsAServerFromAFile) {
  for (const char* uri : {"postgresql://db/folha", "POSTGRES://ana@db", "postgres://"})
    EXPECT_TRUE(nrw::data::IsPostgresUri(uri)) << uri;
  for (const char* file : {"demo.db", ":memory:", "./postgresql://x", "host=db dbname=folha", ""})
    EXPECT_FALSE(nrw::data::IsPostgresUri(file)) << file;
}

// Whether the text shows the password in any form.
void ExpectNoPassword(const std::string& message) {
  EXPECT_EQ(message.find("segredo"), std::string::npos) << message;
}

TEST(OpenPostgres, AFailedConnectionIsExplainedWithoutThePassword) {
  // Nothing listens on port 1 of the loopback interface.
  const std::pair<const char*, const char*> cases[] = {
      {"host=127.0.0.1 port=1 user=ctps password=segredo connect_timeout=5",
       "Não foi possível conectar ao PostgreSQL (host=127.0.0.1 port=1 user=ctps password=*** connect_timeout=5): "},
      {"postgresql://ctps:segredo@127.0.0.1:1/folha",
       "Não foi possível conectar ao PostgreSQL (postgresql://ctps:***@127.0.0.1:1/folha): "},
      {"postgresql://ctps@127.0.0.1:1/folha?password=segredo",
       "Não foi possível conectar ao PostgreSQL (postgresql://ctps@127.0.0.1:1/folha?password=***): "},
      {"host=127.0.0.1 port=1 password='segredo",
       "Parâmetros de conexão com o PostgreSQL inválidos (host=127.0.0.1 port=1 password=***): "},
      {"host=127.0.0.1 opcao=segredo",
       "Parâmetros de conexão com o PostgreSQL inválidos (host=127.0.0.1 opcao=segredo): "},
  };
  for (const auto& [conninfo, start] : cases) {
    try {
      OpenPostgres(conninfo);
      ADD_FAILURE() << "connected with " << conninfo;
    } catch (const Exception& e) {
      const std::string& message = e.Message();
      EXPECT_EQ(message.substr(0, std::string(start).size()), start);
      // libpq's reason follows.
      EXPECT_GT(message.size(), std::string(start).size() + 10) << message;
      if (std::string(conninfo).find("opcao") == std::string::npos) ExpectNoPassword(message);
    }
  }
}

// The behaviour only PostgreSQL has: server-side statements, its own types.
class PostgresBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    CTPS_OPEN_TEST_DATABASE(database_, ctps::test::Database::Postgres);
    Nutildb::SetDefaultConnection(&database_.Db());
  }
  void TearDown() override {
    Nutildb::SetDefaultConnection(nullptr);
    database_.Close();
  }

  nrw::data::Connection& Db() { return database_.Db(); }
  void Exec(const std::string& sql) { Db().ExecuteDirect(sql); }
  std::unique_ptr<TDataSet> Open(const std::string& sql) {
    return Nutildb::ExecutarSQL(sql, nullptr, true, true, -1, "", nullptr, true);
  }

 private:
  ctps::test::TestDatabase database_;
};

TEST_F(PostgresBackend, AMissingDatabaseIsNamed) {
  const char* conninfo = std::getenv("CTPS_PG_CONNINFO");
  try {
    OpenPostgres(std::string(conninfo) + " dbname=nao_existe password=segredo");
    ADD_FAILURE() << "connected";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("database \"nao_existe\" does not exist"), std::string::npos) << e.Message();
    ExpectNoPassword(e.Message());
  }
}

struct TypeCase {
  const char* column;
  TFieldType type;
  const char* text;  // the field's text on the one row
};

TEST_F(PostgresBackend, ColumnTypesComeFromTheServer) {
  Exec("Create Table T (D Date, TS Timestamp, TZ Timestamptz, S Smallint, I Integer, BI Bigint, N Numeric(18,2),"
       " R Real, F Double Precision, V Varchar(40), C Char(3), TX Text, B Boolean, Vazio Integer)");
  Exec("Insert Into T Values ('2020-03-01', '2020-03-01 08:30:00', '2020-03-01 08:30:00.5', 7, 8, 8000000000,"
       " 1234.56, 1.25, 2.5, 'abc', 'ab', 'texto', true, Null)");
  auto ds = Open(
      "Select D, TS, TZ, S, I, BI, N, R, F, V, C, TX, B, Vazio, D + 1 ED, Count(*) Over () EC, N * 2 EN,"
      " I / 2 EI, 'x' || V ES, Cast(TS As Date) ETD From T");
  const TypeCase cases[] = {
      {"D", TFieldType::ftDate, "01/03/2020"},
      {"TS", TFieldType::ftDateTime, "01/03/2020 08:30:00"},
      {"TZ", TFieldType::ftDateTime, "01/03/2020 08:30:00"},
      {"S", TFieldType::ftInteger, "7"},
      {"I", TFieldType::ftInteger, "8"},
      {"BI", TFieldType::ftInteger, "8000000000"},
      {"N", TFieldType::ftFloat, "1234,56"},
      {"R", TFieldType::ftFloat, "1,25"},
      {"F", TFieldType::ftFloat, "2,5"},
      {"V", TFieldType::ftString, "abc"},
      // The server pads a Char column; so would any client.
      {"C", TFieldType::ftString, "ab "},
      {"TX", TFieldType::ftString, "texto"},
      {"B", TFieldType::ftBoolean, "True"},
      {"Vazio", TFieldType::ftInteger, ""},
      {"ED", TFieldType::ftDate, "02/03/2020"},
      {"EC", TFieldType::ftInteger, "1"},
      {"EN", TFieldType::ftFloat, "2469,12"},
      {"EI", TFieldType::ftInteger, "4"},
      {"ES", TFieldType::ftString, "xabc"},
      {"ETD", TFieldType::ftDate, "01/03/2020"},
  };
  for (const TypeCase& c : cases) {
    TField& field = ds->FieldByName(c.column);
    EXPECT_EQ(field.DataType(), c.type) << c.column;
    EXPECT_EQ(field.AsString(), c.text) << c.column;
  }
  EXPECT_DOUBLE_EQ(ds->FieldByName("TZ").AsDateTime(), EncodeDate(2020, 3, 1) + (8.5 * 3600 + 0.5) / 86400);
}

TEST_F(PostgresBackend, ValuesTravelWithTheirOwnTypes) {
  auto ds = Nutildb::ExecutarSQL(
      "Select pg_typeof(:I)::text I, pg_typeof(:F)::text F, pg_typeof(:S)::text S, pg_typeof(:D)::text D,"
      " pg_typeof(:T)::text T, pg_typeof(:B)::text B, :S || '' Eco",
      std::vector<Variant>{int64_t{1}, 1.5, "'; Drop Table X; --", Variant::FromDate(EncodeDate(2020, 3, 1)),
                           Variant::FromDate(EncodeDate(2020, 3, 1) + 0.5), true},
      true, true, -1, "", nullptr, true);
  const std::pair<const char*, const char*> cases[] = {
      {"I", "bigint"}, {"F", "double precision"}, {"S", "text"}, {"D", "date"},
      {"T", "timestamp without time zone"}, {"B", "boolean"}, {"Eco", "'; Drop Table X; --"},
  };
  for (const auto& [column, text] : cases) EXPECT_EQ(ds->FieldByName(column).AsString(), text) << column;
}

TEST_F(PostgresBackend, AStatementIsPreparedOnceOnTheServer) {
  Exec("Create Table T (A Integer, D Timestamp)");
  Exec("Insert Into T Values (1, '2020-03-01'), (2, '2020-03-01 12:00:00'), (3, '2020-03-02')");
  // A statement of its own counts the server's statements of this session.
  auto counter = Db().Prepare("Select Count(*) From pg_prepared_statements", "Conta01");
  const auto onServer = [&counter] {
    counter->Execute();
    EXPECT_TRUE(counter->Step());
    const int64_t n = counter->Column(0).AsInteger();
    counter->Reset();
    return n;
  };
  const int64_t before = onServer();

  const std::string text = "Select A From T Where D >= :Desde Order By A";
  auto ds = Nutildb::ExecutarSQL(text, std::vector<Variant>{Variant::FromDate(EncodeDate(2020, 3, 1))}, true,
                                 true, -1, "", nullptr, true);
  EXPECT_EQ(ds->RecordCount(), 3);
  const int64_t prepared = Db().PrepareCount();
  EXPECT_EQ(onServer(), before + 1);
  const int rowsFrom[] = {3, 1, 0};  // rows from 1, 2 and 3 March
  for (int day = 1; day <= 3; ++day) {
    Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{Variant::FromDate(EncodeDate(2020, 3, day))}, true);
    EXPECT_EQ(ds->RecordCount(), rowsFrom[day - 1]) << day;
  }
  EXPECT_EQ(Db().PrepareCount(), prepared);
  EXPECT_EQ(onServer(), before + 1);

  // A date with a time of day is a timestamp: prepared again, in place of
  // the old one.
  Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{Variant::FromDate(EncodeDate(2020, 3, 1) + 0.5)}, true);
  EXPECT_EQ(ds->RecordCount(), 2);
  EXPECT_EQ(Db().PrepareCount(), prepared + 1);
  EXPECT_EQ(onServer(), before + 1);
  // A null keeps the type it had.
  Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{Variant()}, true);
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_EQ(Db().PrepareCount(), prepared + 1);

  Nutildb::DestruirSQL(ds);
  EXPECT_EQ(onServer(), before);
}

TEST_F(PostgresBackend, ErrorsNameTheStatement) {
  Exec("Create Table T (A Integer Check (A > 0)); Insert Into T Values (1)");
  auto insert = Db().Prepare("Insert Into T Values (:A)", "Grava01");
  insert->Bind(0, Variant(-1));
  EXPECT_EXCEPTION_MESSAGE(insert->Execute(),
                           "Erro na consulta 'Grava01': new row for relation \"t\" violates check constraint "
                           "\"t_a_check\"");
  EXPECT_EXCEPTION_MESSAGE(Nutildb::ExecutarSQL("Select A / :Zero From T", std::vector<Variant>{0}, true, true,
                                                -1, "", nullptr, true),
                           "Erro na consulta 'SQL': division by zero");
  EXPECT_EXCEPTION_MESSAGE(Open("Select 1; Select 2"), "Erro na consulta 'SQL': o texto contém mais de um comando SQL");
  EXPECT_EXCEPTION_MESSAGE(Open(" -- nada\n ; /* */"), "Erro na consulta 'SQL': o texto não contém um comando SQL");
  // Semicolons inside quoted texts and dollar quotes are no command ends.
  EXPECT_EQ(Open("Select $$a;b$$ || ';' A;")->FieldByName("A").AsString(), "a;b;");
  EXPECT_EXCEPTION_MESSAGE(Exec("Select 1; Select * From Nada"), "Erro no comando SQL: relation \"nada\" does not exist");
}

TEST_F(PostgresBackend, AValueADateColumnCannotHoldIsRefused) {
  Exec("Create Table T (D Date); Insert Into T Values ('infinity')");
  EXPECT_EXCEPTION_MESSAGE(Open("Select D From T"),
                           "Erro na consulta 'SQL': o valor 'infinity' da coluna 'd' não é uma data.");
}

}  // namespace
