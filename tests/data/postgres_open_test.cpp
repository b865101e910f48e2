// OpenPostgres without the caller's form of the text: the messages of a
// failed open name the server by the options libpq parsed, never a secret
// nor an option read from one. No server is needed: nothing listens on
// port 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/data/backends/postgres/postgres_backend.h"
#include "host/sysutils/sysutils.h"

namespace {

struct OpenCase {
  const char* conninfo;
  const char* heading;                // the message's start, up to the server's name
  std::vector<std::string> options;  // what names the server, in the order libpq keeps
};

TEST(OpenPostgres, WithoutAShownFormTheMessageNamesTheParsedOptionsButTheSecrets) {
  const OpenCase cases[] = {
      {"host=127.0.0.1 port=1 user=ctps password=segredo connect_timeout=5",
       "Não foi possível conectar ao PostgreSQL",
       {"user=ctps", "host=127.0.0.1", "port=1", "connect_timeout=5"}},
      {"postgresql://ctps:segredo@127.0.0.1:1/folha",
       "Não foi possível conectar ao PostgreSQL",
       {"user=ctps", "dbname=folha", "host=127.0.0.1", "port=1"}},
      // A text libpq does not take has no options to name the server by.
      {"host=127.0.0.1 port=1 password='segredo", "Parâmetros de conexão com o PostgreSQL inválidos", {}},
      // Its reason quotes the whole text, which is left out.
      {"postgresql://ctps:segredo@[::1", "Parâmetros de conexão com o PostgreSQL inválidos", {}},
      // Its reason quotes "segredo", taken for a keyword.
      {"host=127.0.0.1 port=1 password=open segredo", "Parâmetros de conexão com o PostgreSQL inválidos", {}},
      // libpq reads the password "se" and the host "gredo@127.0.0.1", which
      // is left out; the user's name is the password.
      {"postgresql://ctps:se@gredo@127.0.0.1:1/folha",
       "Não foi possível conectar ao PostgreSQL",
       {"user=ctps", "dbname=folha", "port=1"}},
      {"host=127.0.0.1 port=1 user=segredo password=segredo",
       "Não foi possível conectar ao PostgreSQL",
       {"host=127.0.0.1", "port=1"}},
  };
  for (const OpenCase& c : cases) {
    try {
      nrw::data::OpenPostgres(c.conninfo);
      ADD_FAILURE() << "connected with " << c.conninfo;
    } catch (const Exception& e) {
      const std::string& message = e.Message();
      const std::string heading = c.heading;
      ASSERT_EQ(message.substr(0, heading.size()), heading) << message;
      const std::size_t reason = message.find(": ", heading.size());
      ASSERT_NE(reason, std::string::npos) << message;
      std::string shown = message.substr(heading.size(), reason - heading.size());
      if (!c.options.empty()) {
        ASSERT_TRUE(shown.size() > 3 && shown.starts_with(" (") && shown.ends_with(")")) << message;
        shown = shown.substr(2, shown.size() - 3);
        // Each option once, and nothing else.
        std::size_t length = 0;
        for (const std::string& option : c.options) {
          EXPECT_NE((" " + shown + " ").find(" " + option + " "), std::string::npos) << message;
          length += option.size() + 1;
        }
        EXPECT_EQ(shown.size() + 1, length) << message;
      } else {
        EXPECT_EQ(shown, "") << message;
      }
      // libpq's reason follows.
      EXPECT_GT(message.size(), reason + 10) << message;
      EXPECT_EQ(message.find("gredo"), std::string::npos) << message;
    }
  }
}

TEST(OpenPostgres, TheCallersFormShowsWhereverTheTextWould) {
  try {
    nrw::data::OpenPostgres("postgresql://ctps:segredo@[::1", "o servidor da folha");
    ADD_FAILURE() << "parsed";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "Parâmetros de conexão com o PostgreSQL inválidos (o servidor da folha): end of string reached when "
              "looking for matching \"]\" in IPv6 host address in URI: \"o servidor da folha\"");
  }
}

}  // namespace
