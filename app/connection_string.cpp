#include "app/connection_string.h"

#include <algorithm>
#include <cctype>

#include "host/data/backends/postgres/postgres_backend.h"
#include "host/data/backends/sqlite/sqlite_backend.h"
#include "host/sysutils/sysutils.h"

namespace ctps::cli {
namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
  return text.size() - at >= word.size() && SameText(text.substr(at, word.size()), word);
}

std::size_t FindNoCase(std::string_view text, std::string_view word, std::size_t from) {
  for (std::size_t k = from; k + word.size() <= text.size(); ++k)
    if (StartsWithNoCase(text, k, word)) return k;
  return std::string::npos;
}

// The end of a keyword's value from `pos`: a quoted value ends at its
// closing quote (backslash escapes inside), a bare one at a blank, a quote
// of a message around it, or, in a URI's query, at '&'.
std::size_t ValueEnd(std::string_view text, std::size_t pos, bool inUriQuery) {
  if (pos < text.size() && text[pos] == '\'') {
    std::size_t i = pos + 1;
    while (i < text.size() && text[i] != '\'') i += text[i] == '\\' ? 2 : 1;
    return std::min(i + 1, text.size());
  }
  std::size_t i = pos;
  while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '"' &&
         !(inUriQuery && text[i] == '&'))
    ++i;
  return i;
}

// The password of a URI's user part: "scheme://user:secret@host".
std::string RedactUriUser(std::string text) {
  for (const std::string_view scheme : {"postgresql://", "postgres://"}) {
    std::size_t from = 0;
    while (true) {
      const std::size_t at = FindNoCase(text, scheme, from);
      if (at == std::string::npos) break;
      const std::size_t start = at + scheme.size();
      std::size_t end = start;
      while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '"' &&
             text[end] != '\'')
        ++end;
      // The last '@': a password may hold an unencoded one.
      const std::size_t atSign = text.rfind('@', end == start ? start : end - 1);
      if (atSign != std::string::npos && atSign >= start) {
        const std::size_t colon = text.find(':', start);
        if (colon != std::string::npos && colon < atSign) {
          text.replace(colon + 1, atSign - colon - 1, "***");
          end = colon + 1 + 3 + (end - atSign);
        }
      }
      from = end;
    }
  }
  return text;
}

}  // namespace

std::string RedactConninfo(std::string_view input) {
  std::string text = RedactUriUser(std::string(input));
  for (std::size_t i = FindNoCase(text, "password", 0); i != std::string::npos;
       i = FindNoCase(text, "password", i + 1)) {
    std::size_t pos = i + 8;
    if ((i > 0 && IsWordChar(text[i - 1])) || (pos < text.size() && IsWordChar(text[pos]))) continue;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos >= text.size() || text[pos] != '=') continue;
    ++pos;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    const bool inUriQuery = i > 0 && (text[i - 1] == '?' || text[i - 1] == '&');
    text.replace(pos, ValueEnd(text, pos, inUriQuery) - pos, "***");
  }
  return text;
}

bool IsPostgresUri(std::string_view text) {
  return StartsWithNoCase(text, 0, "postgresql://") || StartsWithNoCase(text, 0, "postgres://");
}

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
