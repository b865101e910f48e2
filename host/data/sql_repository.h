// The stored-query repository: one NAME.sql file per query in a folder, with
// further folders laid over it (a file there wins).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nrw::data {

struct StoredQuery {
  std::string name;
  std::string text;           // without the key line
  std::string keyFieldNames;  // from a first line "-- key: A;B", or ""
};

class SqlRepository {
 public:
  // Folders, the shipped one first; later folders win.
  explicit SqlRepository(std::vector<std::string> folders);
  // The shipped repository (host/data/sql).
  static std::string ShippedFolder();

  // A name is letters, digits and '_' only; anything else is never looked up.
  static bool IsQueryName(const std::string& text);
  std::optional<StoredQuery> Find(const std::string& name) const;
  const std::vector<std::string>& Folders() const { return folders_; }

 private:
  std::vector<std::string> folders_;
};

// The repository the data services read; starts as the shipped folder alone.
SqlRepository& Repository();
void SetRepository(SqlRepository repository);

}  // namespace nrw::data
