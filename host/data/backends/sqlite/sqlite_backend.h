// The SQLite backend: a database file or ":memory:" behind the Connection
// interface. Dates travel as ISO-8601 text, the form SQLite's date functions
// read and write.
#pragma once

#include <memory>
#include <string>

#include "host/data/backend.h"

namespace nrw::data {

// Opens an existing database file read-only (the report never writes), or
// a fresh database in memory for ":memory:". A missing file raises Exception
// naming it; it is never created.
std::unique_ptr<Connection> OpenSqlite(const std::string& path);
// With `create`, opens the file for writing and makes it when missing (the
// demo generator); without, as above.
std::unique_ptr<Connection> OpenSqlite(const std::string& path, bool create);

// The field type of an SQLite declared column type, by SQLite's own affinity
// words; ftUnknown for an expression (no declared type).
TFieldType SqliteDeclaredType(const char* declared);

}  // namespace nrw::data
