// The database a text names, as the command line gives it: an SQLite file,
// or a PostgreSQL server by a libpq connection text or URI; and how it is
// shown in messages, its secrets hidden.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nrw::data {

// The length of the PostgreSQL URI scheme at the start of `text`
// ("postgresql://" or "postgres://", in any case), or 0 when there is none.
std::size_t PostgresUriScheme(std::string_view text);

// Whether `text` names a PostgreSQL server by URI rather than an SQLite
// file: it starts with the scheme (PostgresUriScheme).
bool IsPostgresUri(std::string_view text);

struct DatabaseName {
  std::string text;     // as the user gave it
  bool server = false;  // a PostgreSQL server; else an SQLite file

  // A file's path or a server's URI, told apart by the text (as --db
  // reads it): a PostgreSQL URI names a server, anything else a file.
  static DatabaseName Named(std::string text);
  // An SQLite file (or ":memory:"), whatever its name holds.
  static DatabaseName File(std::string path);
  // A server by any connection text libpq takes (as --pg reads it).
  static DatabaseName Server(std::string conninfo);

  // The text as messages and the program's output show it: a server's
  // with every secret masked whole as "***" (ConninfoSecrets), a file's as
  // given.
  std::string Shown() const;
};

}  // namespace nrw::data
