// How a message is scrubbed of a connection text's secrets: pieces libpq
// quotes from them, runs of their characters, a short secret standing alone,
// the whole text; and of a password libpq found elsewhere (a service file),
// only where it stands as a word of its own.
#include "host/data/backends/postgres/conninfo_secrets.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "host/data/backends/postgres/postgres_backend.h"
#include "host/sysutils/sysutils.h"

namespace {

struct ScrubCase {
  const char* conninfo;
  const char* message;
  const char* scrubbed;
};

TEST(ConninfoSecrets, AMessageLosesEveryPieceOfASecret) {
  const ScrubCase cases[] = {
      // A piece libpq quotes from a secret it could not read, short as it is.
      {"password='it''s hunter2' host=h", "missing \"=\" after \"'s\" in connection info string",
       "missing \"=\" after \"***\" in connection info string"},
      {"password=open sesame=x", "invalid connection option \"sesame\"", "invalid connection option \"***\""},
      // The name of an unknown keyword is not its value.
      {"host=h passwd=hunter2", "invalid connection option \"passwd\"", "invalid connection option \"passwd\""},
      // libpq's host, read from the user part of the URI.
      {"postgresql://ana:hu@nter2@h/db", "could not translate host name \"nter2@h\" to address",
       "could not translate host name \"***\" to address"},
      // The secret whole, and runs of four or more of its characters.
      {"password=hunter2", "role \"hunter2\"; hunter2x; xhunte; hunt; hun", "role \"***\"; ***x; x***; ***; hun"},
      // A short secret only where it stands alone.
      {"password=ab", "a cab ab, \"ab\" abc", "a cab ***, \"***\" abc"},
      // As libpq reads it, and as written.
      {"postgresql://ana:hu%40nter2@h/db", "hu@nter2 hu%40nter2", "*** ***"},
      {"password=open\\ sesame", "open sesame", "***"},
      // The whole text is the caller's form, as given.
      {"postgresql://ana:segredo@[::1", "in URI: \"postgresql://ana:segredo@[::1\"", "in URI: \"SHOWN\""},
      {"host=h port=1", "connection to server at \"h\", port 1 failed", "connection to server at \"h\", port 1 failed"},
  };
  for (const ScrubCase& c : cases)
    EXPECT_EQ(nrw::data::ConninfoSecrets(c.conninfo).Scrub(c.message, "SHOWN"), c.scrubbed) << c.conninfo;
}

TEST(ConninfoSecrets, ASecretFromElsewhereIsScrubbedToo) {
  nrw::data::ConninfoSecrets secrets("host=h user=ana");
  EXPECT_EQ(secrets.Scrub("for user \"ana\": hunter2", ""), "for user \"ana\": hunter2");
  secrets.Add("hunter2");
  EXPECT_EQ(secrets.Scrub("for user \"ana\": hunter2", ""), "for user \"ana\": ***");
}

// libpq read the password whole from a service file, the environment or a
// password file, and never quotes a piece of it: the message loses it where
// it stands as a word, and keeps every other word whole, so no "***er" tells
// which letters the password has.
TEST(ConninfoSecrets, APasswordFoundElsewhereIsHiddenOnlyWhereItStandsAsAWord) {
  const char* const refused =
      "connection to server at \"localhost\" (::1), port 5432 failed: Connection refused\n"
      "\tIs the server running on that host and accepting TCP/IP connections?";
  const ScrubCase cases[] = {
      {"serv", refused, refused},
      {"server1", refused, refused},
      {"local", refused, refused},
      {"erver", refused, refused},
      {"server", refused,
       "connection to *** at \"localhost\" (::1), port 5432 failed: Connection refused\n"
       "\tIs the *** running on that host and accepting TCP/IP connections?"},
      {"5432", refused,
       "connection to server at \"localhost\" (::1), port *** failed: Connection refused\n"
       "\tIs the server running on that host and accepting TCP/IP connections?"},
      // In libpq's quotes, and beside punctuation.
      {"hunter2", "password authentication failed for user \"hunter2\"",
       "password authentication failed for user \"***\""},
      {"open sesame", "role \"open sesame\" (open sesame).", "role \"***\" (***)."},
      {"p@ss!", "\"p@ss!\" p@ss!x", "\"***\" ***x"},
      // Inside a word of any script, or joined by '_', it is that word's.
      {"cao", "ação cao_x x_cao cao", "ação cao_x x_cao ***"},
      {"hunter2", "hunter2x xhunter2 hunte hunter", "hunter2x xhunter2 hunte hunter"},
  };
  for (const ScrubCase& c : cases) {
    nrw::data::ConninfoSecrets secrets("service=folha");
    secrets.Add(c.conninfo);
    EXPECT_EQ(secrets.Scrub(c.message, "SHOWN"), c.scrubbed) << c.conninfo;
  }
}

#ifndef _WIN32
// The same through OpenPostgres, with the password in a service file
// (PGSERVICEFILE, set with POSIX's setenv): nothing listens on port 1.
TEST(ConninfoSecrets, AServiceFilesPasswordLeavesLibpqsWordsWhole) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("ctps-service-" + std::to_string(std::random_device{}()) + ".conf");
  std::ofstream(file) << "[folha]\nhost=127.0.0.1\nport=1\nuser=ctps\npassword=serv\ndbname=folha\n";
  const char* const earlier = std::getenv("PGSERVICEFILE");
  const std::optional<std::string> kept = earlier ? std::optional<std::string>(earlier) : std::nullopt;
  ::setenv("PGSERVICEFILE", file.c_str(), 1);
  std::string message = "(connected)";
  try {
    nrw::data::OpenPostgres("service=folha", "o servidor da folha");
  } catch (const Exception& e) {
    message = e.Message();
  }
  if (kept)
    ::setenv("PGSERVICEFILE", kept->c_str(), 1);
  else
    ::unsetenv("PGSERVICEFILE");
  std::filesystem::remove(file);
  EXPECT_NE(message.find("connection to server at \"127.0.0.1\", port 1 failed"), std::string::npos) << message;
  EXPECT_NE(message.find("Is the server running"), std::string::npos) << message;
  EXPECT_EQ(message.find("***"), std::string::npos) << message;
}
#endif

}  // namespace
