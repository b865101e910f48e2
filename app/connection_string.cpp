#include "app/connection_string.h"

#include "host/data/backends/postgres/conninfo_secrets.h"
#include "host/data/backends/postgres/postgres_backend.h"
#include "host/data/backends/sqlite/sqlite_backend.h"

namespace ctps::cli {

std::string RedactConninfo(std::string_view text) { return nrw::data::ConninfoSecrets(text).Shown(); }

bool IsPostgresUri(std::string_view text) { return nrw::data::SchemeLength(text, 0) != 0; }

std::string DatabaseArgument::Shown() const { return server ? RedactConninfo(text) : text; }

std::optional<DatabaseArgument> ChooseDatabase(const std::string& db, const std::string& pg) {
  if (db.empty() == pg.empty()) return std::nullopt;
  if (!pg.empty()) return DatabaseArgument{pg, true};
  return DatabaseArgument{db, IsPostgresUri(db)};
}

std::unique_ptr<nrw::data::Connection> OpenDatabase(const DatabaseArgument& database) {
  if (database.server) return nrw::data::OpenPostgres(database.text, database.Shown());
  return nrw::data::OpenSqlite(database.text);
}

}  // namespace ctps::cli
