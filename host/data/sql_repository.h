// The stored-query repository: one NAME.sql file per query in a folder, with
// further folders laid over it (a file there wins). Where PostgreSQL truly
// needs a text of its own, NAME.pg.sql beside NAME.sql holds it.
#pragma once

#include <map>
#include <memory>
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
  // Folders, the shipped one first (the program's is sql/ in its data
  // folder, a copy of queries/); later folders win. A folder that does not
  // exist holds nothing. Each folder is listed, and each file read, once
  // per repository (copies share what was read, under one lock, so a
  // repository and its copies serve any number of threads). A file added or
  // changed after it was read is not seen.
  explicit SqlRepository(std::vector<std::string> folders);

  // Lists the folders, once per repository (the first Find does, when this
  // was not called before). An entry NAME.sql or NAME.pg.sql that is no
  // regular file one may read (a folder, a device, a FIFO, a symbolic link
  // that leads nowhere, a file without permission) is never passed over for
  // the shipped query of that name: it raises Exception "Não é possível ler
  // a consulta 'NAME' em 'PATH': é uma pasta." (or what else it is), here
  // and in every Find until it is mended.
  void List() const;

  // A name is letters, digits and '_' only; anything else is never looked up.
  static bool IsQueryName(const std::string& text);
  // The query of that name (file NAME.sql, the name matched without regard
  // to case), or nothing; nothing too for a text that is not a name. Raises
  // Exception "Não foi possível ler a consulta 'X' em 'PATH'." when the file
  // cannot be read.
  std::optional<StoredQuery> Find(const std::string& name) const;
  // The same for a dialect of Connection::Dialect(): on "postgresql" a
  // NAME.pg.sql wins over NAME.sql, unless a later folder gives a NAME.sql
  // of its own without one (the variant was written for the text it
  // replaces).
  std::optional<StoredQuery> Find(const std::string& name, const std::string& dialect) const;
  const std::vector<std::string>& Folders() const { return folders_; }

 private:
  struct Cache;
  void ListLocked(Cache& cache) const;
  std::vector<std::string> folders_;
  std::shared_ptr<Cache> cache_;
};

// A stored file's text split into its key line and its query: a first line
// "-- key: A;B" (blanks free, "key" in any case) gives the key list.
StoredQuery ParseStoredQuery(const std::string& name, const std::string& fileText);

// The repository the data services read, one for the process; it holds no
// folder until its user (the program, a test) sets the folders it reads.
// Repository() gives a copy (copies share what was read), so a thread that
// reads it is never disturbed by another that sets a new one.
SqlRepository Repository();
void SetRepository(SqlRepository repository);

}  // namespace nrw::data
