#include "app/connection_string.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "host/sysutils/sysutils.h"

namespace {

using ctps::cli::ChooseDatabase;
using ctps::cli::DatabaseArgument;
using ctps::cli::RedactConninfo;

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
    EXPECT_TRUE(ctps::cli::IsPostgresUri(uri)) << uri;
  for (const char* file : {"demo.db", ":memory:", "./postgresql://x", "host=db dbname=folha", ""})
    EXPECT_FALSE(ctps::cli::IsPostgresUri(file)) << file;
}

struct ChoiceCase {
  const char* db;
  const char* pg;
  bool server;
  const char* shown;
};

TEST(ChooseDatabase, ExactlyOneOptionNamesAFileOrAServer) {
  const ChoiceCase cases[] = {
      {"folha.db", "", false, "folha.db"},
      // A file's name is shown as given, whatever it holds.
      {"password=x.db", "", false, "password=x.db"},
      {"postgresql://ana:segredo@db/folha", "", true, "postgresql://ana:***@db/folha"},
      {"", "host=db password=segredo", true, "host=db password=***"},
      // --pg takes any connection string, a URI too.
      {"", "postgres://db/folha", true, "postgres://db/folha"},
  };
  for (const ChoiceCase& c : cases) {
    const std::optional<DatabaseArgument> chosen = ChooseDatabase(c.db, c.pg);
    ASSERT_TRUE(chosen) << c.db << c.pg;
    EXPECT_EQ(chosen->text, std::string(*c.db ? c.db : c.pg));
    EXPECT_EQ(chosen->server, c.server) << chosen->text;
    EXPECT_EQ(chosen->Shown(), c.shown);
  }
  EXPECT_FALSE(ChooseDatabase("", ""));
  EXPECT_FALSE(ChooseDatabase("folha.db", "host=db"));
}

TEST(OpenDatabase, AFailedConnectionIsExplainedWithoutThePassword) {
  // Nothing listens on port 1 of the loopback interface. Keyword strings
  // come with --pg, URIs with --db.
  const std::pair<DatabaseArgument, const char*> cases[] = {
      {*ChooseDatabase("", "host=127.0.0.1 port=1 user=ctps password=segredo connect_timeout=5"),
       "Não foi possível conectar ao PostgreSQL (host=127.0.0.1 port=1 user=ctps password=*** connect_timeout=5): "},
      {*ChooseDatabase("postgresql://ctps:segredo@127.0.0.1:1/folha", ""),
       "Não foi possível conectar ao PostgreSQL (postgresql://ctps:***@127.0.0.1:1/folha): "},
      {*ChooseDatabase("postgresql://ctps@127.0.0.1:1/folha?password=segredo", ""),
       "Não foi possível conectar ao PostgreSQL (postgresql://ctps@127.0.0.1:1/folha?password=***): "},
      {*ChooseDatabase("", "host=127.0.0.1 port=1 password='segredo"),
       "Parâmetros de conexão com o PostgreSQL inválidos (host=127.0.0.1 port=1 password=***): "},
      {*ChooseDatabase("", "host=127.0.0.1 opcao=segredo"),
       "Parâmetros de conexão com o PostgreSQL inválidos (host=127.0.0.1 opcao=segredo): "},
      // libpq's reason quotes a URI it cannot read.
      {*ChooseDatabase("postgresql://ctps:segredo@[::1", ""),
       "Parâmetros de conexão com o PostgreSQL inválidos (postgresql://ctps:***@[::1): "},
  };
  for (const auto& [database, start] : cases) {
    try {
      ctps::cli::OpenDatabase(database);
      ADD_FAILURE() << "connected with " << database.text;
    } catch (const Exception& e) {
      const std::string& message = e.Message();
      EXPECT_EQ(message.substr(0, std::string(start).size()), start);
      // libpq's reason follows.
      EXPECT_GT(message.size(), std::string(start).size() + 10) << message;
      if (database.text.find("opcao") == std::string::npos) {
        EXPECT_EQ(message.find("segredo"), std::string::npos) << message;
      }
    }
  }
}

}  // namespace
