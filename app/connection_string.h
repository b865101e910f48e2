// The database named on the command line: an SQLite file, or a PostgreSQL
// server by a libpq connection string or URI, told apart and opened here,
// and shown in messages with its secrets hidden.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/data/backend.h"

namespace ctps::cli {

// Whether a --db argument names a PostgreSQL server by URI
// ("postgresql://..." or "postgres://...", in any case) rather than an
// SQLite file.
bool IsPostgresUri(std::string_view text);

// The connection string as it may be shown: every secret masked whole as
// "***", however it is quoted (nrw::data::ConninfoSecrets): the value of a
// secret keyword of libpq's ("password", "sslpassword") or of a keyword
// libpq does not know, and the password of a URI's user part
// ("postgresql://user:secret@host"); a text libpq cannot read is masked
// beyond its secrets rather than short of them.
std::string RedactConninfo(std::string_view text);

// The usage error when the command line names no database, or two.
inline constexpr const char* kOneDatabaseWanted =
    "dê o banco com --db ARQUIVO (ou URI postgresql://) ou com --pg CONEXAO, um dos dois.";

// The database the options --db and --pg name.
struct DatabaseArgument {
  std::string text;     // as the user gave it
  bool server = false;  // a PostgreSQL server; else an SQLite file

  // The text as messages and the program's output show it: a server's with
  // its secrets hidden (RedactConninfo), a file's as given.
  std::string Shown() const;
};

// --pg, or a PostgreSQL URI given to --db, names a server; any other --db an
// SQLite file. nullopt unless exactly one of the two is given (non-empty).
std::optional<DatabaseArgument> ChooseDatabase(const std::string& db, const std::string& pg);

// Opens the database for the report: a server through OpenPostgres, its
// messages showing Shown() (never a secret), a file read-only through
// OpenSqlite. The caller owns the connection. Raises Exception as those two
// do.
std::unique_ptr<nrw::data::Connection> OpenDatabase(const DatabaseArgument& database);

}  // namespace ctps::cli
