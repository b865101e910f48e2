// The database named on the command line: an SQLite file by --db, or a
// PostgreSQL server by a libpq connection string (--pg) or a URI (--db),
// shown in messages with its secrets hidden. Opened by
// nrw::data::OpenDatabase.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/data/database_name.h"

namespace ctps::cli {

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

// --pg, or a PostgreSQL URI given to --db, names a server; any other --db an
// SQLite file. nullopt unless exactly one of the two is given (non-empty).
std::optional<nrw::data::DatabaseName> ChooseDatabase(const std::string& db, const std::string& pg);

}  // namespace ctps::cli
