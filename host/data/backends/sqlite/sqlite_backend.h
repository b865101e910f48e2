// The SQLite backend: a database file or ":memory:" behind the Connection
// interface. Dates travel as ISO-8601 text, the form SQLite's date functions
// read and write.
#pragma once

#include <memory>
#include <string>

#include "host/data/backend.h"

namespace nrw::data {

// Opens an existing database file read-only (the report never writes), or
// a fresh database in memory for ":memory:", and returns the connection.
// The caller owns it; it closes the database when destroyed, and must
// outlive every statement it prepared. It is used from one thread at a
// time.
//
// Raises Exception naming the file: "Banco de dados 'PATH' não
// encontrado." when there is no such file (it is never created), "Não foi
// possível abrir o banco de dados 'PATH': SQLite's message" when SQLite
// cannot open it, and "O arquivo 'PATH' não é um banco de dados SQLite
// legível: SQLite's message" when it is no database or a damaged one.
std::unique_ptr<Connection> OpenSqlite(const std::string& path);
// With `create`, opens the file for reading and writing and makes it when
// missing (the demo generator); without, as above. Raises as above, but
// for the missing file.
std::unique_ptr<Connection> OpenSqlite(const std::string& path, bool create);

// The field type of an SQLite declared column type, by SQLite's own affinity
// words; ftUnknown for an expression (no declared type, null or "").
// `declared` is only read during the call.
TFieldType SqliteDeclaredType(const char* declared);

}  // namespace nrw::data
