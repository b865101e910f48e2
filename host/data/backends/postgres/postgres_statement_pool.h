// What a PostgreSQL connection has on the server for its statements besides
// the one it waits for: released statements kept prepared for the next
// prepare of their text (IdlePool), and executions sent ahead in libpq's
// pipeline mode whose results are still on their way (Pipeline). For the
// PostgreSQL backend's own files.
#pragma once

#include <libpq-fe.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nrw::data::postgres {

struct ResultClearer {
  void operator()(PGresult* r) const { PQclear(r); }
};
// A libpq result, cleared when dropped.
using ResultHandle = std::unique_ptr<PGresult, ResultClearer>;

// What the server told of a statement's result columns.
struct Columns {
  std::vector<std::string> names;
  std::vector<Oid> types;
};

// A statement prepared on the server for parameters of these types.
struct ServerStatement {
  std::string name;
  std::vector<Oid> types;
  std::optional<Columns> columns;  // when already described or run
};

// The server statements released on a connection, by the text they were
// prepared from and the types of their parameters. A payroll routine that
// builds a fresh dataset for every contract (the vacation list) would
// otherwise cost a PREPARE and a DEALLOCATE round trip per contract on top
// of the one that runs it.
class IdlePool {
 public:
  // `conn` is the connection's, which outlives the pool.
  explicit IdlePool(PGconn* conn) : conn_(conn) {}

  // Statements put on the server before the last Clear may mean something
  // else now (a column added to their table): they are never kept.
  uint64_t Generation() const { return generation_; }

  // Keeps a statement released by its owner, which put it on the server in
  // `generation`; one beyond kPostgresIdleStatements, or of an earlier
  // generation, leaves the server instead.
  void Keep(const std::string& text, ServerStatement statement, uint64_t generation);
  // A statement kept for `text` with parameters of these types, taken off
  // the pool; nullopt when none is.
  std::optional<ServerStatement> Take(const std::string& text, const std::vector<Oid>& types);

  // Something ran that may change what a text means (the schema, the
  // search path): no kept statement may be reused after it.
  void Clear();

  // Removes from the server, in one round trip, the statements let go of.
  // An aborted transaction refuses every command but its end, so they wait
  // for the next call after it; so they do while executions sent ahead are
  // on their way (pipeline mode takes no DEALLOCATE), until the last
  // result is in.
  void Settle();

 private:
  PGconn* conn_;
  std::unordered_map<std::string, std::vector<ServerStatement>> byText_;
  std::size_t size_ = 0;
  std::vector<std::string> closing_;  // off the pool, still on the server
  uint64_t generation_ = 0;
};

class PostgresStatement;

// Executions sent ahead (Statement::Send) through libpq's pipeline mode.
// Outside a transaction block each is followed by a sync point of its own,
// so that an error ends at it and the executions after it still run;
// inside one, where the server refuses everything after an error anyway,
// they share one. Results come back in the order sent and are taken in in
// that order. The connection is in pipeline mode exactly while one is on
// its way: whatever else waits for the server first takes them all in, and
// then finds the connection out of pipeline mode.
//
// Guesses (executions any statement of the same text may take, sent by
// PostgresConnection::SendGuesses) go in a batch of their own. In a
// transaction block the batch runs under a savepoint, between sync points
// of its own, so that a guess that fails can be rolled back without ending
// the transaction: the executions taken in after it until then did not run
// (PostgresConnection::TakeInFirst).
class Pipeline {
 public:
  // `conn` is the connection's, which outlives the pipeline.
  explicit Pipeline(PGconn* conn) : conn_(conn) {}

  // What an execution on its way is: the statement's own, a guess, or one
  // of the commands around a batch of guesses.
  enum class Kind : std::uint8_t { Own, Guess, Bracket };

  // Whether an execution sent ahead is on its way.
  bool Pending() const { return !pending_.empty(); }

  // Sends an execution of the server statement `serverName` with these
  // values (as ValueTexts makes them) for `owner`; false when it could not
  // be sent (nothing is then on its way for it).
  bool Send(PostgresStatement& owner, const std::string& serverName, const std::vector<const char*>& values,
            Kind kind = Kind::Own);

  // The savepoint of a batch of guesses, in a transaction block only: its
  // name, what begins a batch and what ends it.
  static constexpr const char* kGuessSavepoint = "nrw_guess";
  // Begins a batch of guesses: the executions on their way before it get
  // their sync point, and in a transaction block the savepoint is set.
  // False when the connection would not take it (nothing is then sent).
  bool BeginGuesses();
  // Ends the batch: the savepoint released, then a sync point.
  void EndGuesses();
  // Whether the batch under way, or the executions on their way, were sent
  // in a transaction block.
  bool InBlock() const { return inBlock_; }

  // Whether the first execution on its way is `owner`'s. Only while Pending.
  bool FirstIs(const PostgresStatement& owner) const { return pending_.front().owner == &owner; }

  // The result of the first execution on its way, off the pipeline, with
  // the owner that wants it (nullptr when none does any more). The result
  // is null when the connection was lost before it came (libpq's message
  // tells why). Only while Pending; the connection stays in pipeline mode
  // until LeaveWhenDone.
  struct Arrival {
    PostgresStatement* owner = nullptr;
    ResultHandle result;
    Kind kind = Kind::Own;
    bool inBlock = false;  // sent in a transaction block
  };
  Arrival TakeInFirst();

  // Leaves pipeline mode when nothing is on its way any more; whether it
  // did.
  bool LeaveWhenDone();

  // The owner no longer wants its result (destroyed, or bound to other
  // values): it is read and dropped when its turn comes.
  void Forget(const PostgresStatement& owner);
  // The result `from` waits for goes to `to` instead.
  void Reassign(const PostgresStatement& from, PostgresStatement& to);

 private:
  struct Sent {
    PostgresStatement* owner;  // nullptr: nobody wants it
    bool synced;               // followed by its sync point
    Kind kind = Kind::Own;
    bool inBlock = false;
  };
  // Sends a command without parameters into the pipeline, its result
  // wanted by nobody.
  bool SendCommand(const char* sql);
  // Puts the sync point after the executions on their way that wait for
  // one.
  void SyncNow();

  PGconn* conn_;
  std::deque<Sent> pending_;
  bool inBlock_ = false;   // the executions on their way were sent in a transaction block
  bool unsynced_ = false;  // some of them still wait for their sync point
};

}  // namespace nrw::data::postgres
