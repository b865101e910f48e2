/*
 * Opens read transactions on several connections so that they all see one committed state.
 * BeginSharedRead picks the way by the first connection's dialect: on PostgreSQL a snapshot name
 * is passed along the connections, on SQLite a watcher's version number is compared before and
 * after all have begun. Both go through BeginEach, which visits the connections in order and rolls
 * back those begun if one fails. On success the transactions stay open for the caller to end.
 */
#include "host/data/shared_read.h"

#include <memory>

#include "host/sysutils/sysutils.h"

namespace nrw::data {

namespace {

constexpr const char* kServerBegin = "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY";

// The first column of the one row `sql` gives, as text.
std::string ReadOne(Connection& connection, const std::string& sql, const std::string& name) {
  std::unique_ptr<Statement> statement = connection.Prepare(sql, name);
  statement->Execute();
  if (!statement->Step()) throw Exception("Erro na consulta '" + name + "': nenhuma linha.");
  return std::string(statement->ColumnText(0));
}

// Errors are swallowed one connection at a time, so one that cannot roll back, perhaps because its
// BEGIN failed, neither stops the others nor replaces the error the caller is about to rethrow.
void RollBack(const std::vector<Connection*>& begun) {
  for (Connection* connection : begun) {
    try {
      connection->ExecuteDirect("ROLLBACK");
    } catch (const Exception&) {
    }
  }
}

// Begins on each connection, rolling back those begun when one fails.
template <typename BeginOne>
void BeginEach(const std::vector<Connection*>& connections, BeginOne begin) {
  std::vector<Connection*> begun;
  try {
    for (size_t i = 0; i < connections.size(); ++i) {
      // Listed before it begins, so a connection that fails after its BEGIN took effect is rolled
      // back too.
      begun.push_back(connections[i]);
      begin(*connections[i], i);
    }
  } catch (...) {
    RollBack(begun);
    throw;
  }
}

void BeginOnServer(const std::vector<Connection*>& connections, const std::string& snapshot) {
  // Empty only until the first connection exports. With three connections and no given name,
  // connection 0 fills it and 1 and 2 import it; a single connection exports nothing.
  std::string shared = snapshot;
  BeginEach(connections, [&shared, &connections](Connection& connection, size_t i) {
    connection.ExecuteDirect(kServerBegin);
    if (!shared.empty()) {
      connection.ExecuteDirect("SET TRANSACTION SNAPSHOT '" + shared + "'");
    } else if (i == 0 && connections.size() > 1) {
      shared = ReadOne(connection, "SELECT pg_export_snapshot()", "pg_export_snapshot");
      CheckSnapshotName(shared);
    }
  });
}

int64_t DataVersion(Connection& watcher) {
  return StrToInt64Def(ReadOne(watcher, "PRAGMA data_version", "data_version"), -1);
}

void BeginOnFile(const std::vector<Connection*>& connections, Connection* watcher) {
  const auto begin = [](Connection& connection, size_t) {
    connection.ExecuteDirect("BEGIN");
    // The first read fixes what the transaction sees.
    connection.ExecuteDirect("SELECT count(*) FROM sqlite_master");
  };
  if (connections.size() == 1) {
    BeginEach(connections, begin);
    return;
  }
  if (watcher == nullptr) throw Exception("BeginSharedRead: várias conexões SQLite pedem uma conexão de vigia.");
  for (int attempt = 0; attempt < kSharedReadAttempts; ++attempt) {
    const int64_t before = DataVersion(*watcher);
    // The order matters: the version is read before the first BEGIN and again after every
    // connection has done its first read. With 7 before and 8 after, a commit came in between, and
    // all begin again.
    BeginEach(connections, begin);
    int64_t after = -1;
    try {
      after = DataVersion(*watcher);
    } catch (...) {
      // BeginEach has returned by now and no longer guards the open transactions, so a failed
      // version read must roll them back here.
      RollBack(connections);
      throw;
    }
    if (after == before) return;
    RollBack(connections);
  }
  throw Exception("O banco de dados mudou " + std::to_string(kSharedReadAttempts) +
                  " vezes enquanto as fatias começavam a ler; tente de novo.");
}

}  // namespace

void CheckSnapshotName(const std::string& name) {
  bool ok = !name.empty() && name.size() <= 64;
  // A quote is not among the allowed characters, so a name cannot close the SQL literal that
  // BeginOnServer puts it in.
  for (const char c : name)
    ok = ok && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == '-');
  if (!ok) throw Exception("O nome do snapshot '" + name + "' é inválido.");
}

void BeginSharedRead(const std::vector<Connection*>& connections, const std::string& snapshot,
                     Connection* watcher) {
  if (connections.empty()) return;
  // Checked before any transaction begins, so a bad name leaves nothing to roll back.
  if (!snapshot.empty()) CheckSnapshotName(snapshot);
  if (connections.front()->Dialect() == "postgresql") {
    BeginOnServer(connections, snapshot);
    return;
  }
  if (!snapshot.empty()) throw Exception("--snapshot vale só para o PostgreSQL.");
  BeginOnFile(connections, watcher);
}

}  // namespace nrw::data
