#include "host/data/backends/postgres/postgres_backend.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/data/backends/postgres/conninfo_secrets.h"
#include "host/data/backends/postgres/postgres_connection.h"
#include "host/data/backends/postgres/postgres_values.h"
#include "host/sysutils/sysutils.h"

namespace nrw::data {
namespace {

using postgres::ConnectionHandle;
using postgres::ResultHandle;

struct ConninfoFreer {
  void operator()(PQconninfoOption* o) const { PQconninfoFree(o); }
};
using ConninfoOptions = std::unique_ptr<PQconninfoOption, ConninfoFreer>;

// libpq marks a keyword whose value must not be shown (the password) with
// '*' among its display characters.
bool IsSecret(const PQconninfoOption& option) { return option.dispchar && std::strchr(option.dispchar, '*'); }

// The server as the options name it: "keyword=value" for every option
// given, but a secret one and one read from a secret's text (the host of
// "postgresql://ana:p@ss@db", "ss@db").
std::string Describe(const PQconninfoOption* options, const ConninfoSecrets& secrets) {
  std::string shown;
  for (const PQconninfoOption* o = options; o->keyword; ++o) {
    if (!o->val || IsSecret(*o) || secrets.Touches(o->val)) continue;
    if (!shown.empty()) shown += ' ';
    shown += std::string(o->keyword) + "=" + o->val;
  }
  return shown;
}

// The secrets a connection took, from the text or from elsewhere (the
// environment, a password file).
void AddSecretsOf(PGconn* conn, ConninfoSecrets& secrets) {
  const ConninfoOptions options(PQconninfo(conn));
  for (const PQconninfoOption* o = options.get(); o && o->keyword; ++o)
    if (o->val && IsSecret(*o)) secrets.Add(o->val);
}

// " (shown)", or nothing when there is nothing to show.
std::string InParentheses(const std::string& shown) { return shown.empty() ? "" : " (" + shown + ")"; }

// Connects with the options the text gives, and where it gives none a
// connect timeout of 10 s (unless PGCONNECT_TIMEOUT sets one) and TCP
// keepalives that find a dead server in about two minutes, so that a server
// that never answers cannot hold the run for ever. The text comes last, so
// that its own values win.
PGconn* ConnectWithDefaults(const std::string& conninfo, const PQconninfoOption* given) {
  const auto isGiven = [given](std::string_view keyword) {
    for (const PQconninfoOption* o = given; o->keyword; ++o)
      if (keyword == o->keyword) return o->val != nullptr && *o->val != '\0';
    return false;
  };
  std::vector<const char*> keywords, values;
  const auto add = [&](const char* keyword, const char* value) {
    if (isGiven(keyword)) return;
    keywords.push_back(keyword);
    values.push_back(value);
  };
  if (const char* env = std::getenv("PGCONNECT_TIMEOUT"); env == nullptr || *env == '\0') add("connect_timeout", "10");
  add("keepalives", "1");
  add("keepalives_idle", "60");
  add("keepalives_interval", "10");
  add("keepalives_count", "6");
  keywords.push_back("dbname");
  values.push_back(conninfo.c_str());
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  return PQconnectdbParams(keywords.data(), values.data(), 1);
}

}  // namespace

TFieldType PostgresDeclaredType(unsigned int oid) {
  using namespace postgres;
  switch (oid) {
    case kBool: return TFieldType::ftBoolean;
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid: return TFieldType::ftInteger;
    case kFloat4:
    case kFloat8:
    case kNumeric: return TFieldType::ftFloat;
    case kDate: return TFieldType::ftDate;
    case kTimestamp:
    case kTimestampTz: return TFieldType::ftDateTime;
    default: return TFieldType::ftString;
  }
}

std::unique_ptr<Connection> OpenPostgres(const std::string& conninfo, std::string_view shownAs) {
  ConninfoSecrets secrets(conninfo);
  char* parseError = nullptr;
  const ConninfoOptions options(PQconninfoParse(conninfo.c_str(), &parseError));
  if (!options) {
    const std::string reason = parseError ? Trim(parseError) : "memória insuficiente";
    PQfreemem(parseError);
    // libpq's reason may quote the whole text (a URI it could not read) or
    // a piece of a secret it took for a keyword ("password=open sesame").
    throw Exception("Parâmetros de conexão com o PostgreSQL inválidos" + InParentheses(std::string(shownAs)) +
                    ": " + secrets.Scrub(reason, shownAs.empty() ? "***" : shownAs));
  }
  const std::string shown = shownAs.empty() ? Describe(options.get(), secrets) : std::string(shownAs);
  const auto failure = [&](const std::string& what, PGconn* conn) {
    if (conn) AddSecretsOf(conn, secrets);
    const std::string reason = conn ? Trim(PQerrorMessage(conn)) : "memória insuficiente";
    return Exception(what + ": " + secrets.Scrub(reason, shown));
  };

  ConnectionHandle conn(ConnectWithDefaults(conninfo, options.get()));
  if (!conn) throw failure("Não foi possível conectar ao PostgreSQL" + InParentheses(shown), nullptr);
  if (PQstatus(conn.get()) != CONNECTION_OK)
    throw failure("Não foi possível conectar ao PostgreSQL" + InParentheses(shown), conn.get());
  // Notices (a DROP ... CASCADE listing what went) are for a console, not
  // for the report's output.
  PQsetNoticeProcessor(conn.get(), [](void*, const char*) {}, nullptr);
  if (PQsetClientEncoding(conn.get(), "UTF8") != 0)
    throw failure("Não foi possível usar a codificação UTF8 no PostgreSQL", conn.get());
  // Dates are read back in ISO form whatever the server's default.
  ResultHandle style(PQexec(conn.get(), "SET DateStyle = 'ISO, DMY'"));
  if (!postgres::ResultOk(style.get()))
    throw Exception("Não foi possível configurar a sessão do PostgreSQL: " +
                    secrets.Scrub(postgres::ErrorText(conn.get(), style.get()), shown));
  return std::make_unique<postgres::PostgresConnection>(std::move(conn));
}

}  // namespace nrw::data
