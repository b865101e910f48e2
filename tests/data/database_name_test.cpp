// Which database a text names: a server by URI, or a file whatever its name
// holds.
#include "host/data/database_name.h"

#include <gtest/gtest.h>

namespace {

TEST(IsPostgresUri, TellsAServerFromAFile) {
  for (const char* uri : {"postgresql://db/folha", "POSTGRES://ana@db", "postgres://"}) {
    EXPECT_TRUE(nrw::data::IsPostgresUri(uri)) << uri;
    EXPECT_TRUE(nrw::data::DatabaseName::Named(uri).server) << uri;
  }
  for (const char* file : {"demo.db", ":memory:", "./postgresql://x", "postgresql:/x", "host=db dbname=folha", ""}) {
    EXPECT_FALSE(nrw::data::IsPostgresUri(file)) << file;
    EXPECT_FALSE(nrw::data::DatabaseName::Named(file).server) << file;
  }
  // A file is shown as named, even one named like a server's URI.
  const nrw::data::DatabaseName file = nrw::data::DatabaseName::File("postgresql://ana:segredo@db");
  EXPECT_FALSE(file.server);
  EXPECT_EQ(file.Shown(), "postgresql://ana:segredo@db");
}

}  // namespace
