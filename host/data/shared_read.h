// The read transactions of a run split over several connections, all on one
// committed state of the database, so that every slice of the run sees the
// same data.
#pragma once

#include <string>
#include <vector>

#include "host/data/backend.h"

namespace nrw::data {

// Begins one read transaction on each of `connections` (at least one; all
// to one database, none in a transaction), every one seeing the same
// committed state:
//
// PostgreSQL: REPEATABLE READ, READ ONLY on each. With `snapshot` empty,
// the first exports its snapshot (pg_export_snapshot) when there are more,
// and every other imports it (SET TRANSACTION SNAPSHOT) before its first
// query; with `snapshot` given (a snapshot another session exported and
// keeps open), every one imports that one.
//
// SQLite has no snapshot to hand over: each connection begins and reads
// the schema, which fixes what it sees until its transaction ends, while
// `watcher` (another connection to the database, outside any transaction;
// needed only for more than one connection) reads PRAGMA data_version
// before the first and after the last. The same number means no commit
// came in between, so all saw one state; otherwise every transaction is
// rolled back and begun again, up to kSharedReadAttempts times. In
// rollback-journal mode the first reader's shared lock already keeps every
// writer out until the run ends; a database read as immutable is taken to
// change under no one.
//
// Raises Exception "O nome do snapshot 'X' é inválido." for a snapshot name
// CheckSnapshotName refuses, "--snapshot vale só para o PostgreSQL." for a
// snapshot on SQLite, "O banco de dados mudou N vezes enquanto as fatias
// começavam a ler; tente de novo." when SQLite never settled, and as the
// engine does ("Erro no comando SQL: ..."), for instance for a snapshot the
// server does not know; the transactions begun are then rolled back.
void BeginSharedRead(const std::vector<Connection*>& connections, const std::string& snapshot,
                     Connection* watcher);

inline constexpr int kSharedReadAttempts = 10;

// A snapshot's name as PostgreSQL writes it ("00000003-0000001B-1": hex
// digits and dashes, at most 64 characters): it goes into SQL text, so
// nothing else passes. Raises Exception "O nome do snapshot 'X' é
// inválido." otherwise.
void CheckSnapshotName(const std::string& name);

}  // namespace nrw::data
