/*
 * Keeps beside the text whether it names a server, told by its URI scheme or stated by the caller;
 * that flag alone decides whether Shown masks it.
 */
#include "host/data/database_name.h"

#include <utility>

#include "host/data/backends/postgres/conninfo_secrets.h"
#include "host/sysutils/sysutils.h"

namespace nrw::data {

std::size_t PostgresUriScheme(std::string_view text) {
  for (const std::string_view scheme : {"postgresql://", "postgres://"})
    if (text.size() >= scheme.size() && SameText(text.substr(0, scheme.size()), scheme)) return scheme.size();
  return 0;
}

bool IsPostgresUri(std::string_view text) { return PostgresUriScheme(text) != 0; }

// A text such as "host=db" has no scheme, so it counts as a file here.
DatabaseName DatabaseName::Named(std::string text) {
  // Tested before the next line moves `text` away.
  const bool server = IsPostgresUri(text);
  return {std::move(text), server};
}

DatabaseName DatabaseName::File(std::string path) { return {std::move(path), false}; }

DatabaseName DatabaseName::Server(std::string conninfo) { return {std::move(conninfo), true}; }

std::string DatabaseName::Shown() const { return server ? ConninfoSecrets(text).Shown() : text; }

}  // namespace nrw::data
