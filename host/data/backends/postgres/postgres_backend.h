// The PostgreSQL backend: a server reached through libpq behind the
// Connection interface. Statements are prepared on the server once and run
// again with new values; values always travel as typed parameters.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "host/data/backend.h"

namespace nrw::data {

// How many released statements a connection keeps prepared on the server
// for the next prepare of the same text; one released beyond them leaves
// the server.
inline constexpr std::size_t kPostgresIdleStatements = 64;

// Connects with a libpq connection string ("host=... dbname=...") or URI
// ("postgresql://user@host/db"). Raises Exception on failure; its message
// shows the connection string with any password hidden.
std::unique_ptr<Connection> OpenPostgres(const std::string& conninfo);

// Whether a database argument names a PostgreSQL server by URI
// ("postgresql://..." or "postgres://...") rather than an SQLite file.
bool IsPostgresUri(std::string_view text);

// The connection string as it may be shown: the value of every password
// keyword ("password=...", quoted or not) and the password of a URI
// ("postgresql://user:secret@host", "?password=...") become "***". Texts that
// merely quote a connection string (libpq's own messages) are safe to pass
// through it too.
std::string RedactConninfo(std::string_view text);

// The field type of a PostgreSQL type OID: dates, time stamps, integers,
// floats and numeric, booleans; every other type is read as text.
TFieldType PostgresDeclaredType(unsigned int oid);

}  // namespace nrw::data
