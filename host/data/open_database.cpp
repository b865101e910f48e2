/*
 * Routes by `name.server` alone: a server gets its raw text to connect with, the masked one for
 * messages, and no `options`; a file gets `options`.
 */
#include "host/data/open_database.h"

#include "host/data/backends/postgres/postgres_backend.h"
#include "host/data/backends/sqlite/sqlite_backend.h"

namespace nrw::data {

std::unique_ptr<Connection> OpenDatabase(const DatabaseName& name, const OpenOptions& options) {
  if (name.server) return OpenPostgres(name.text, name.Shown());
  return OpenSqlite(name.text, options);
}

std::unique_ptr<Connection> OpenDatabase(const std::string& named, const OpenOptions& options) {
  return OpenDatabase(DatabaseName::Named(named), options);
}

}  // namespace nrw::data
