#include "host/data/backends/postgres/postgres_backend.h"

#include <libpq-fe.h>

#include <cstring>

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

  ConnectionHandle conn(PQconnectdb(conninfo.c_str()));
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
