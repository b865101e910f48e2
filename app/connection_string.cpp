#include "app/connection_string.h"

#include "host/data/backends/postgres/conninfo_secrets.h"

namespace ctps::cli {

std::string RedactConninfo(std::string_view text) { return nrw::data::ConninfoSecrets(text).Shown(); }

std::optional<nrw::data::DatabaseName> ChooseDatabase(const std::string& db, const std::string& pg) {
  if (db.empty() == pg.empty()) return std::nullopt;
  if (!pg.empty()) return nrw::data::DatabaseName::Server(pg);
  return nrw::data::DatabaseName::Named(db);
}

}  // namespace ctps::cli
