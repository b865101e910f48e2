#include "host/data/backends/sqlite/sqlite_backend.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "host/data/backends/sqlite/sqlite_connection.h"
#include "host/platform/platform.h"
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

namespace {

// Refuses, naming it, a path that cannot be a database file.
void RefuseWhatIsNoFile(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path file = platform::Utf8Path(path);
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (status.type() == std::filesystem::file_type::not_found || (ec && !std::filesystem::exists(status)))
    throw Exception("Banco de dados '" + path + "' não encontrado.");
  if (status.type() == std::filesystem::file_type::directory)
    throw Exception("'" + path + "' é uma pasta, não um banco de dados SQLite.");
  if (status.type() != std::filesystem::file_type::regular)
    throw Exception("'" + path + "' não é um arquivo comum, não um banco de dados SQLite.");
  if (std::filesystem::file_size(file, ec) == 0 && !ec)
    throw Exception("O arquivo '" + path + "' está vazio: não é um banco de dados SQLite.");
}

// True when the file's header marks it as written through a write-ahead
// log (bytes 18 and 19 of the header are 2).
bool IsWalDatabase(const std::string& path) {
  std::ifstream in(platform::Utf8Path(path), std::ios::binary);
  char header[20] = {};
  return in.read(header, sizeof header) && header[18] == 2 && header[19] == 2;
}

// A URI that opens the file as SQLite's "immutable": no locks and no
// shared-memory file, so it needs no write access to the folder.
std::string ImmutableUri(const std::string& path) {
  std::string uri = path.empty() || path[0] != '/' ? "file:" : "file://";
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      static const char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[static_cast<unsigned char>(c) & 15];
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

// SQLite counts the memory it holds under one lock for the whole process,
// taken on every allocation: the slices of a run split over 8 threads spent
// more time waiting on it than reading (100,000 cards: 13.9 s against 14.7 s
// on one thread). No one here reads the count, so it is turned off, once,
// before SQLite starts; should something have started it already, the count
// stays on and nothing else changes.
void ConfigureOnce() {
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return sqlite3_initialize() == SQLITE_OK;
  }();
  (void)configured;
}

sqlite::DatabaseHandle OpenHandle(const std::string& path, const std::string& name, int flags, int busyTimeoutMs) {
  ConfigureOnce();
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite::DatabaseHandle db(raw);
  if (rc != SQLITE_OK) {
    const std::string message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    throw Exception("Não foi possível abrir o banco de dados '" + path + "': " + message);
  }
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), busyTimeoutMs);
  return db;
}

// Opening reads nothing yet: a file that is no database (or a damaged one)
// would fail only at the first query, under that query's name. Reading the
// schema now names the file instead. SQLITE_OK, or the code of the failure
// with its message in `message`.
int ReadSchema(sqlite3* db, std::string& message) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &error);
  if (rc != SQLITE_OK) message = error != nullptr ? error : sqlite3_errmsg(db);
  sqlite3_free(error);
  return rc;
}

// A write-ahead-log database that another program left with nothing in its
// log holds everything in the file itself, so it can be read as immutable
// where its shared-memory file cannot be made (a folder the user cannot
// write). A log with content would be left unread that way, so then not.
bool CanReadAsImmutable(const std::string& path) {
  std::error_code ec;
  const auto walSize = std::filesystem::file_size(platform::Utf8Path(path + "-wal"), ec);
  return IsWalDatabase(path) && (ec || walSize == 0);
}

}  // namespace

std::unique_ptr<Connection> OpenSqlite(const std::string& path, const OpenOptions& options) {
  const bool create = options.create;
  const int busyTimeoutMs = options.busyTimeoutMs;
  const bool memory = path == ":memory:";
  if (!memory && !create) RefuseWhatIsNoFile(path);
  const int flags = memory || create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  sqlite::DatabaseHandle db = OpenHandle(path, path, flags, busyTimeoutMs);
  if (memory) return std::make_unique<sqlite::SqliteConnection>(std::move(db));
  std::string message;
  int rc = ReadSchema(db.get(), message);
  if (rc != SQLITE_OK && !create && (rc & 0xff) != SQLITE_BUSY && CanReadAsImmutable(path)) {
    db = OpenHandle(path, ImmutableUri(path), flags | SQLITE_OPEN_URI, busyTimeoutMs);
    rc = ReadSchema(db.get(), message);
  }
  switch (rc & 0xff) {
    case SQLITE_OK:
      return std::make_unique<sqlite::SqliteConnection>(std::move(db));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      throw Exception("O banco de dados '" + path + "' está bloqueado por outro programa (esperou " +
                      std::to_string(busyTimeoutMs) + " ms).");
    case SQLITE_CORRUPT:
      throw Exception("O arquivo '" + path + "' é um banco de dados SQLite danificado: " + message);
    case SQLITE_NOTADB:
      throw Exception("O arquivo '" + path + "' não é um banco de dados SQLite.");
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
      throw Exception("Não foi possível ler o banco de dados '" + path +
                      "': falta permissão no arquivo ou na pasta (" + message + ").");
    default:
      throw Exception("O arquivo '" + path + "' não é um banco de dados SQLite legível: " + message);
  }
}

}  // namespace nrw::data
