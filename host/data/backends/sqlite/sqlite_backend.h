// The SQLite backend: a database file or ":memory:" behind the Connection
// interface. Dates travel as ISO-8601 text, the form SQLite's date functions
// read and write.
#pragma once

#include <memory>
#include <string>

#include "host/data/backend.h"

namespace nrw::data {

// Opens an existing database file read-only (the report never writes), or
// a fresh database in memory for ":memory:", and returns the connection;
// with options.create, opens the file for reading and writing and makes it
// when missing. Locks another program holds are waited for up to
// options.busyTimeoutMs.
// The caller owns it; it closes the database when destroyed, and must
// outlive every statement it prepared. It is used from one thread at a
// time. A database in write-ahead-log mode whose folder the user cannot
// write (its shared-memory file cannot be made) is read as immutable when
// its log holds nothing.
//
// Raises Exception naming the file: "Banco de dados 'PATH' não
// encontrado." when there is no such file (without options.create); "'PATH' é
// uma pasta, não um banco de dados SQLite." for a folder, and likewise for
// anything else that is not a plain file; "O arquivo 'PATH' está vazio: ..."
// for an empty one; "O arquivo 'PATH' não é um banco de dados SQLite." when
// the file is something else; "O banco de dados 'PATH' está bloqueado por
// outro programa (esperou N ms)." when another program holds it locked past
// the busy timeout; "Não foi possível ler o banco de dados 'PATH': falta
// permissão ..." when the file or its folder cannot be read as SQLite needs;
// "Não foi possível abrir o banco de dados 'PATH': SQLite's message" when
// SQLite cannot open it, "O arquivo 'PATH' é um banco de dados SQLite
// danificado: SQLite's message" for a damaged one, and "O arquivo 'PATH' não
// é um banco de dados SQLite legível: SQLite's message" for any other
// failure to read it.
//
// Callers open through OpenDatabase (open_database.h); this is its SQLite
// half.
std::unique_ptr<Connection> OpenSqlite(const std::string& path, const OpenOptions& options = {});

// The field type of an SQLite declared column type, by SQLite's own affinity
// words; ftUnknown for an expression (no declared type, null or "").
// `declared` is only read during the call.
TFieldType SqliteDeclaredType(const char* declared);

}  // namespace nrw::data
