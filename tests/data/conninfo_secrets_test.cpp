// How a message is scrubbed of a connection text's secrets: pieces libpq
// quotes from them, runs of their characters, a short secret standing alone,
// the whole text.
#include "host/data/backends/postgres/conninfo_secrets.h"

#include <gtest/gtest.h>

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

}  // namespace
