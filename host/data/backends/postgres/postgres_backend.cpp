#include "host/data/backends/postgres/postgres_backend.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <vector>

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
// given, but a secret one.
std::string Describe(const PQconninfoOption* options) {
  std::string shown;
  for (const PQconninfoOption* o = options; o->keyword; ++o) {
    if (!o->val || IsSecret(*o)) continue;
    if (!shown.empty()) shown += ' ';
    shown += std::string(o->keyword) + "=" + o->val;
  }
  return shown;
}

// Every occurrence of `what` in `text` replaced by `with`.
std::string ReplaceAll(std::string text, std::string_view what, std::string_view with) {
  if (what.empty()) return text;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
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
  char* parseError = nullptr;
  const ConninfoOptions options(PQconninfoParse(conninfo.c_str(), &parseError));
  if (!options) {
    const std::string reason = parseError ? Trim(parseError) : "memória insuficiente";
    PQfreemem(parseError);
    // libpq's reason may quote the whole text (a URI it could not read);
    // only the caller's form of it may show.
    throw Exception("Parâmetros de conexão com o PostgreSQL inválidos" + InParentheses(std::string(shownAs)) +
                    ": " + ReplaceAll(reason, conninfo, shownAs.empty() ? "***" : shownAs));
  }
  const std::string shown = shownAs.empty() ? Describe(options.get()) : std::string(shownAs);
  // The password as parsed, so that it is hidden even where a message shows
  // it in a form the caller's did not foresee.
  std::string password;
  for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
    if (std::string_view(o->keyword) == "password" && o->val) password = o->val;
  }
  const auto hide = [&](std::string message) {
    message = ReplaceAll(std::move(message), conninfo, shown);
    // A very short password would blank out ordinary words.
    if (password.size() >= 4) message = ReplaceAll(std::move(message), password, "***");
    return message;
  };

  ConnectionHandle conn(ConnectWithDefaults(conninfo, options.get()));
  if (!conn)
    throw Exception("Não foi possível conectar ao PostgreSQL" + InParentheses(hide(shown)) + ": memória insuficiente");
  if (PQstatus(conn.get()) != CONNECTION_OK) {
    throw Exception("Não foi possível conectar ao PostgreSQL" + InParentheses(hide(shown)) +
                    ": " + hide(Trim(PQerrorMessage(conn.get()))));
  }
  // Notices (a DROP ... CASCADE listing what went) are for a console, not
  // for the report's output.
  PQsetNoticeProcessor(conn.get(), [](void*, const char*) {}, nullptr);
  if (PQsetClientEncoding(conn.get(), "UTF8") != 0)
    throw Exception("Não foi possível usar a codificação UTF8 no PostgreSQL: " + Trim(PQerrorMessage(conn.get())));
  // Dates are read back in ISO form whatever the server's default.
  ResultHandle style(PQexec(conn.get(), "SET DateStyle = 'ISO, DMY'"));
  if (!postgres::ResultOk(style.get()))
    throw Exception("Não foi possível configurar a sessão do PostgreSQL: " +
                    postgres::ErrorText(conn.get(), style.get()));
  return std::make_unique<postgres::PostgresConnection>(std::move(conn));
}

}  // namespace nrw::data
