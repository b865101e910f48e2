#include "host/data/sql_repository.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <sstream>

#include "host/platform/platform.h"
#include "host/sysutils/sysutils.h"

namespace nrw::data {

namespace fs = std::filesystem;

struct SqlRepository::Cache {
  // The slices of a split run look queries up from their own threads, at
  // every statement: those that find it read side by side.
  std::shared_mutex mutex;
  bool listed = false;
  std::map<std::string, fs::path> files;                      // upper-case name -> winning file
  std::map<std::string, fs::path> pgFiles;                    // upper-case name -> its NAME.pg.sql
  std::map<std::string, std::optional<StoredQuery>> queries;  // upper-case name (+ ".PG") -> what Find gave
};

SqlRepository::SqlRepository(std::vector<std::string> folders)
    : folders_(std::move(folders)), cache_(std::make_shared<Cache>()) {}

bool SqlRepository::IsQueryName(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

namespace {

// Refuses an entry that names a query but cannot be read as one; `name` is
// the query's name as the file gives it.
void CheckReadable(const fs::directory_entry& entry, const std::string& name) {
  const std::string file = platform::Utf8String(entry.path());
  const std::string cannot = "Não é possível ler a consulta '" + name + "' em '" + file + "': ";
  std::error_code ec;
  if (!entry.is_regular_file(ec)) {
    const std::string what = platform::NotARegularFile(file);
    throw Exception(cannot + (what.empty() ? "não é um arquivo comum" : what) + ".");
  }
  // Opened and closed at once, so that a file without permission is named
  // when the folder is listed, before any query runs.
  std::FILE* probe = platform::OpenFile(file, "rb");
  if (probe == nullptr) throw Exception(cannot + platform::ErrorReason(errno) + ".");
  std::fclose(probe);
}

}  // namespace

void SqlRepository::List() const {
  const std::lock_guard<std::shared_mutex> lock(cache_->mutex);
  ListLocked(*cache_);
}

void SqlRepository::ListLocked(Cache& cache) const {
  if (cache.listed) return;
  std::map<std::string, fs::path> files, pgFiles;
  // Listing in folder order lets a later folder's file replace the shipped
  // one of the same name.
  for (const std::string& folder : folders_) {
    std::map<std::string, fs::path> plain, pg;
    std::error_code ec;
    for (fs::directory_iterator it(platform::Utf8Path(folder), ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& file = it->path();
      if (file.extension() != ".sql") continue;
      // Names taken in UTF-8: a file named beyond the ANSI code page is no
      // query, and must not stop the listing on Windows.
      const fs::path stem = file.stem();
      const std::string name = platform::Utf8String(stem);
      if (SameText(platform::Utf8String(stem.extension()), ".pg")) {
        const std::string base = platform::Utf8String(stem.stem());
        if (!IsQueryName(base)) continue;
        CheckReadable(*it, base);
        pg[UpperCase(base)] = file;
      } else if (IsQueryName(name)) {
        CheckReadable(*it, name);
        plain[UpperCase(name)] = file;
      }
    }
    for (auto& [upper, file] : plain) {
      files[upper] = file;
      pgFiles.erase(upper);
    }
    for (auto& [upper, file] : pg) pgFiles[upper] = file;
  }
  cache.files = std::move(files);
  cache.pgFiles = std::move(pgFiles);
  cache.listed = true;
}

std::optional<StoredQuery> SqlRepository::Find(const std::string& name) const { return Find(name, ""); }

std::optional<StoredQuery> SqlRepository::Find(const std::string& name, const std::string& dialect) const {
  if (!IsQueryName(name)) return std::nullopt;
  Cache& cache = *cache_;
  const bool postgres = dialect == "postgresql";
  const std::string key = UpperCase(name);
  const std::string cacheKey = postgres ? key + ".PG" : key;
  {
    const std::shared_lock<std::shared_mutex> reading(cache.mutex);
    if (const auto hit = cache.queries.find(cacheKey); hit != cache.queries.end()) return hit->second;
  }
  const std::lock_guard<std::shared_mutex> lock(cache.mutex);
  if (const auto hit = cache.queries.find(cacheKey); hit != cache.queries.end()) return hit->second;

  ListLocked(cache);

  std::optional<StoredQuery> query;
  const auto file = cache.files.find(key);
  if (file != cache.files.end()) {
    const auto variant = postgres ? cache.pgFiles.find(key) : cache.pgFiles.end();
    const fs::path& path = variant != cache.pgFiles.end() ? variant->second : file->second;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof())
      throw Exception("Não foi possível ler a consulta '" + name + "' em '" + platform::Utf8String(path) + "'.");
    // The query keeps the name of NAME.sql, so errors name it as callers do.
    query = ParseStoredQuery(platform::Utf8String(file->second.stem()), text.str());
  }
  cache.queries[cacheKey] = query;
  return query;
}

StoredQuery ParseStoredQuery(const std::string& name, const std::string& fileText) {
  StoredQuery query{name, fileText, ""};
  std::string_view text = fileText;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a BOM from a Windows editor
  query.text = std::string(text);

  const std::size_t eol = text.find('\n');
  const std::string first = Trim(text.substr(0, eol));
  if (first.substr(0, 2) != "--") return query;
  const std::string comment = Trim(std::string_view(first).substr(2));
  if (comment.size() < 3 || !SameText(comment.substr(0, 3), "key")) return query;
  const std::string rest = Trim(std::string_view(comment).substr(3));
  // The colon separates a key line from an ordinary comment: "-- keyboard list" leaves "board
  // list" here, and the text is returned whole.
  if (rest.empty() || rest[0] != ':') return query;
  query.keyFieldNames = Trim(std::string_view(rest).substr(1));
  // "-- key: A;B", a newline and "SELECT 1" give the key list "A;B" and the text "SELECT 1"; a
  // file holding the key line alone gives an empty text.
  query.text = eol == std::string_view::npos ? std::string() : std::string(text.substr(eol + 1));
  return query;
}

namespace {

// The process's repository, replaced whole under the lock while runs on
// other threads may be reading it: each reader takes a copy, which shares
// the cache of what was read.
struct ProcessRepository {
  std::mutex mutex;
  SqlRepository repository{std::vector<std::string>{}};
};

ProcessRepository& Process() {
  static ProcessRepository process;
  return process;
}

}  // namespace

SqlRepository Repository() {
  ProcessRepository& process = Process();
  const std::lock_guard lock(process.mutex);
  return process.repository;
}

void SetRepository(SqlRepository repository) {
  ProcessRepository& process = Process();
  const std::lock_guard lock(process.mutex);
  process.repository = std::move(repository);
}

}  // namespace nrw::data
