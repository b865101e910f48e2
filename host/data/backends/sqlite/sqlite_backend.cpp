#include "host/data/backends/sqlite/sqlite_backend.h"

#include <sqlite3.h>

#include <filesystem>

#include "host/data/backends/sqlite/sqlite_connection.h"
#include "host/sysutils/sysutils.h"

namespace nrw::data {

TFieldType SqliteDeclaredType(const char* declared) {
  if (!declared || !*declared) return TFieldType::ftUnknown;
  const std::string type = UpperCase(declared);
  const auto has = [&type](const char* word) { return type.find(word) != std::string::npos; };
  // Date words first: "DATETIME" must not fall through to a numeric rule.
  if (has("DATETIME") || has("TIMESTAMP")) return TFieldType::ftDateTime;
  if (has("DATE")) return TFieldType::ftDate;
  if (has("INT")) return TFieldType::ftInteger;
  if (has("REAL") || has("FLOA") || has("DOUB") || has("NUMERIC") || has("DECIMAL"))
    return TFieldType::ftFloat;
  return TFieldType::ftString;
}

std::unique_ptr<Connection> OpenSqlite(const std::string& path) { return OpenSqlite(path, false); }

std::unique_ptr<Connection> OpenSqlite(const std::string& path, bool create) {
  const bool memory = path == ":memory:";
  if (!memory && !create) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
      throw Exception("Banco de dados '" + path + "' não encontrado.");
  }
  const int flags = memory || create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite::DatabaseHandle db(raw);
  if (rc != SQLITE_OK) {
    const std::string message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    throw Exception("Não foi possível abrir o banco de dados '" + path + "': " + message);
  }
  sqlite3_extended_result_codes(db.get(), 1);
  // Another program writing the file (the demo generator) should make us
  // wait a little, not fail at once.
  sqlite3_busy_timeout(db.get(), 5000);
  // Opening reads nothing yet: a file that is no database (or a damaged one)
  // would fail only at the first query, under that query's name. Reading the
  // schema now names the file instead.
  char* error = nullptr;
  if (!memory && sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error != nullptr ? error : sqlite3_errmsg(db.get());
    sqlite3_free(error);
    throw Exception("O arquivo '" + path + "' não é um banco de dados SQLite legível: " + message);
  }
  return std::make_unique<sqlite::SqliteConnection>(std::move(db));
}

}  // namespace nrw::data
