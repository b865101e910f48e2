#include "app/connection_string.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "host/data/open_database.h"
#include "host/sysutils/sysutils.h"
#include "tests/app/program_fixture.h"

namespace {

using ctps::cli::ChooseDatabase;
using nrw::data::DatabaseName;
using ctps::cli::RedactConninfo;

TEST(RedactConninfo, MasksEverySecretWholeHoweverItIsWritten) {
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
      // Escaped as libpq reads it: a backslash outside quotes, one inside.
      {"password=open\\ sesame host=db", "password=*** host=db"},
      {"password='it\\'s hunter2' user=x", "password=*** user=x"},
      // Quoting libpq cannot read: the rest up to one of its keywords goes
      // with the secret.
      {"password='it''s hunter2' user=x", "password=*** user=x"},
      {"host=db password=open sesame dbname=folha", "host=db password=*** dbname=folha"},
      {"password=open sesame=x host=db", "password=*** host=db"},
      {"password hunter2 host=db", "password *** host=db"},
      // Read as libpq reads them: a value after blanks, a quote that ends
      // a value without a blank.
      {"password= host=db", "password= ***"},
      {"password='x'host=db", "password=***host=db"},
      // A keyword left without a value, the next one taken for its value.
      {"host=db port= password=segredo", "host=db port= password=***"},
      // Every secret keyword of libpq's, and keywords it does not know.
      {"sslpassword=hunter2 sslmode=require", "sslpassword=*** sslmode=require"},
      {"host=db passwd=hunter2 dbname=folha", "host=db passwd=*** dbname=folha"},
      {"postgresql://db/folha?passwd=hunter2&sslmode=disable", "postgresql://db/folha?passwd=***&sslmode=disable"},
      {"postgresql://db/folha?pass%77ord=hunter2", "postgresql://db/folha?pass%77ord=***"},
      {"postgresql://db/folha?password=hun&ter2&sslmode=disable", "postgresql://db/folha?password=***&sslmode=disable"},
      // A URI's user part ends at its last '@'.
      {"postgresql://alice:hu@nter2@host/db", "postgresql://alice:***@host/db"},
      {"postgresql://alice:hu%40nter2@host/db", "postgresql://alice:***@host/db"},
      // The secret's text elsewhere in the text.
      {"user=hunter2 password=hunter2", "user=*** password=***"},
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
    const std::optional<DatabaseName> chosen = ChooseDatabase(c.db, c.pg);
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
  const std::pair<DatabaseName, const char*> cases[] = {
      {*ChooseDatabase("", "host=127.0.0.1 port=1 user=ctps password=segredo connect_timeout=5"),
       "Não foi possível conectar ao PostgreSQL (host=127.0.0.1 port=1 user=ctps password=*** connect_timeout=5): "},
      {*ChooseDatabase("postgresql://ctps:segredo@127.0.0.1:1/folha", ""),
       "Não foi possível conectar ao PostgreSQL (postgresql://ctps:***@127.0.0.1:1/folha): "},
      {*ChooseDatabase("postgresql://ctps@127.0.0.1:1/folha?password=segredo", ""),
       "Não foi possível conectar ao PostgreSQL (postgresql://ctps@127.0.0.1:1/folha?password=***): "},
      {*ChooseDatabase("", "host=127.0.0.1 port=1 password='segredo"),
       "Parâmetros de conexão com o PostgreSQL inválidos (host=127.0.0.1 port=1 password=***): "},
      {*ChooseDatabase("", "host=127.0.0.1 opcao=segredo"),
       "Parâmetros de conexão com o PostgreSQL inválidos (host=127.0.0.1 opcao=***): "},
      // libpq's reason quotes a URI it cannot read.
      {*ChooseDatabase("postgresql://ctps:segredo@[::1", ""),
       "Parâmetros de conexão com o PostgreSQL inválidos (postgresql://ctps:***@[::1): "},
  };
  for (const auto& [database, start] : cases) {
    try {
      nrw::data::OpenDatabase(database);
      ADD_FAILURE() << "connected with " << database.text;
    } catch (const Exception& e) {
      const std::string& message = e.Message();
      EXPECT_EQ(message.substr(0, std::string(start).size()), start);
      // libpq's reason follows.
      EXPECT_GT(message.size(), std::string(start).size() + 10) << message;
      EXPECT_EQ(message.find("segredo"), std::string::npos) << message;
    }
  }
}

struct SecretCase {
  std::string option;            // --pg or --db
  std::string text;              // the connection text
  std::string heading;           // standard error's start, up to libpq's reason
  std::vector<std::string> hidden;  // what standard error never holds
};

// Through ctps-report: whatever libpq or the server answers, no piece of a
// secret reaches standard error. Nothing listens on port 1; a server given
// by CTPS_PG_CONNINFO is asked for a role named as the password is.
class ConnectionSecrets : public ctps::test::ProgramTest {};

TEST_F(ConnectionSecrets, NoSecretReachesStandardErrorWholeOrInPart) {
  const std::string refused = "Parâmetros de conexão com o PostgreSQL inválidos (";
  const std::string unreached = "Não foi possível conectar ao PostgreSQL (";
  std::vector<SecretCase> cases = {
      {"--pg", "host=127.0.0.1 port=1 password=open\\ sesame", unreached + "host=127.0.0.1 port=1 password=***): ",
       {"open", "sesame"}},
      // libpq reads the password 'it' and quotes "'s" as a keyword it lacks.
      {"--pg", "host=127.0.0.1 port=1 password='it''s hunter2'", refused + "host=127.0.0.1 port=1 password=***): ",
       {"'s", "hunter"}},
      {"--pg", "host=127.0.0.1 port=1 password=open sesame", refused + "host=127.0.0.1 port=1 password=***): ",
       {"sesame"}},
      {"--pg", "host=127.0.0.1 port=1 sslpassword=hunter2", unreached + "host=127.0.0.1 port=1 sslpassword=***): ",
       {"hunter"}},
      {"--pg", "host=127.0.0.1 port=1 passwd=hunter2", refused + "host=127.0.0.1 port=1 passwd=***): ", {"hunter"}},
      // libpq reads "password=hunter2" as the port and quotes it.
      {"--pg", "host=127.0.0.1 port= password=hunter2", unreached + "host=127.0.0.1 port= password=***): ",
       {"hunter"}},
      // libpq reads the password "hu" and the host "nter2@127.0.0.1".
      {"--db", "postgresql://alice:hu@nter2@127.0.0.1:1/db", unreached + "postgresql://alice:***@127.0.0.1:1/db): ",
       {"nter2"}},
      {"--db", "postgresql://alice:hu%zz@127.0.0.1:1/db", refused + "postgresql://alice:***@127.0.0.1:1/db): ",
       {"hu%zz"}},
      {"--db", "postgresql://127.0.0.1:1/db?password=hun&ter2", refused + "postgresql://127.0.0.1:1/db?password=***): ",
       {"hun", "ter2"}},
  };
  if (const char* server = std::getenv("CTPS_PG_CONNINFO"))
    cases.push_back({"--pg", std::string(server) + " user=hunter2 password=hunter2",
                     unreached + server + " user=*** password=***): ", {"hunter"}});
  for (const SecretCase& c : cases) {
    const ctps::test::Outcome outcome = Ctps({"run", c.option, c.text, "--quiet", "--out", (dir_ / "r.txt").string()});
    EXPECT_EQ(outcome.status, 1) << c.text;
    EXPECT_EQ(outcome.err.substr(0, c.heading.size()), c.heading) << c.text;
    // libpq's reason follows.
    EXPECT_GT(outcome.err.size(), c.heading.size() + 10) << outcome.err;
    for (const std::string& piece : c.hidden) EXPECT_EQ(outcome.err.find(piece), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
}

}  // namespace
