// The one way to open a database: what the command line names (a file, a
// URI, a connection text) and how (OpenOptions), whatever the backend.
#pragma once

#include <memory>
#include <string>

#include "host/data/backend.h"
#include "host/data/database_name.h"

namespace nrw::data {

// Opens the database `name` names and returns the connection, owned by the
// caller: a server through OpenPostgres, its messages showing
// name.Shown() (never a secret); a file, or ":memory:", through OpenSqlite
// with `options`. Raises Exception as those two do.
std::unique_ptr<Connection> OpenDatabase(const DatabaseName& name, const OpenOptions& options = {});
// The same for a text read as --db reads it (DatabaseName::Named).
std::unique_ptr<Connection> OpenDatabase(const std::string& named, const OpenOptions& options = {});

}  // namespace nrw::data
