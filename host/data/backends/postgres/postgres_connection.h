// The PostgreSQL connection and its statements, for the PostgreSQL
// backend's own files; the rest of the host opens one through
// postgres_backend.h.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/data/backend.h"
#include "host/data/backends/postgres/postgres_cancel.h"
#include "host/data/backends/postgres/postgres_statement_pool.h"

namespace nrw::data::postgres {

struct ConnectionCloser {
  void operator()(PGconn* c) const { PQfinish(c); }
};
// A libpq connection, closed when dropped.
using ConnectionHandle = std::unique_ptr<PGconn, ConnectionCloser>;

// The server's one-line message; libpq's own text (with its line breaks)
// when there is no result to ask, as after a lost connection.
std::string ErrorText(PGconn* conn, const PGresult* result);
// Whether a result is that of a command that worked.
bool ResultOk(const PGresult* result);

class PostgresConnection;

class PostgresStatement final : public Statement {
 public:
  // `connection` outlives the statement; `text` is the statement's text
  // with $1.. for the `parameters`.
  PostgresStatement(PostgresConnection& connection, std::string name, std::string text,
                    std::vector<std::string> parameters)
      : connection_(connection), name_(std::move(name)), text_(std::move(text)),
        parameters_(std::move(parameters)), bound_(parameters_.size()) {}
  // Hands the server's statement back to the connection's pool.
  ~PostgresStatement() override;

  const std::vector<std::string>& ParameterNames() const override { return parameters_; }
  void Bind(int index, const Variant& value) override;
  void Execute() override;
  void Send() override;
  bool Step() override;
  void Reset() override {
    result_.reset();
    row_ = -1;
  }

  int ColumnCount() const override { return static_cast<int>(Described().names.size()); }
  const std::string& ColumnName(int column) const override {
    return Described().names.at(static_cast<std::size_t>(column));
  }
  TFieldType DeclaredType(int column) const override;
  Variant Column(int column) const override;
  std::string_view ColumnText(int column) const override;

  PostgresConnection& Owner() const { return connection_; }

  // The connection hands over the result of the execution sent ahead, with
  // the count of its data changes at that point.
  void TakeResult(ResultHandle result, bool failed, std::string error, uint64_t changes);
  // The execution sent ahead did not run (an error before it in its
  // transaction block), or was a guess that failed: the next Execute runs
  // it.
  void NotRun() { DropAhead(); }

  // Sends the execution with the bound values as a guess that another
  // statement of the same text may take (PostgresConnection::SendGuesses),
  // unless one for these values is already on its way or in. False when
  // there is nothing to send; the statement is put on the server first
  // when it is not, which waits for the results on their way.
  bool ReadyToGuess();
  void SendGuess();
  // Hands the guess sent for `to`'s text and values to `to`, which then
  // reads it as its own execution sent ahead; false when this one holds
  // none that is still good for them.
  bool HandGuessTo(PostgresStatement& to);

 private:
  std::vector<Oid> TypesOfBoundValues() const;
  // Puts the statement on the server for values of these types, unless it
  // already is: one kept by the connection when there is one, else
  // prepared there.
  void OnServer(const std::vector<Oid>& types) const;
  // The same without a round trip: false when only a prepare would do.
  bool OnServerAlready(const std::vector<Oid>& types) const;
  // Sends the execution with the bound values into the connection's
  // pipeline; false when it could not be sent.
  bool SendNow(Pipeline::Kind kind = Pipeline::Kind::Own);
  // A guess of the connection's for this text and these values, taken
  // over when there is one (HandGuessTo).
  bool AdoptGuess();
  // Runs it and waits for its result, outside pipeline mode.
  void RunNow();
  // Forgets the execution sent ahead, on its way or taken in.
  void DropAhead();
  // Hands the server's statement back to the connection.
  void LetGo() const;
  const Columns& Described() const;

  PostgresConnection& connection_;
  std::string name_;
  std::string text_;
  std::vector<std::string> parameters_;
  std::vector<Variant> bound_;
  // The server's side is made when first needed, for the values then bound.
  mutable std::string serverName_;
  mutable std::vector<Oid> serverTypes_;
  mutable std::optional<Columns> columns_;
  mutable uint64_t generation_ = 0;  // of the pool when it went on the server
  ResultHandle result_;
  int row_ = -1;
  // An execution sent ahead: on its way, or its result taken in and waiting
  // for the Execute that reads it.
  enum class Ahead : std::uint8_t { None, Sent, Received };
  Ahead ahead_ = Ahead::None;
  ResultHandle aheadResult_;
  bool aheadFailed_ = false;
  std::string aheadError_;
  uint64_t aheadChanges_ = 0;  // the connection's data changes when it came in
  bool guess_ = false;  // the execution ahead is a guess others may take
};

class PostgresConnection final : public Connection {
 public:
  // Owns the open connection from then on.
  explicit PostgresConnection(ConnectionHandle conn)
      : conn_(std::move(conn)), pool_(conn_.get()), pipeline_(conn_.get()) {
    RegisterForCancel(conn_.get());
  }
  ~PostgresConnection() override { UnregisterForCancel(conn_.get()); }

  // The server prepares the text on the first Execute, with the types of
  // the values bound then (or when the columns are asked for first), so it
  // parses the text once and never has to guess a parameter's type.
  std::unique_ptr<Statement> Prepare(const std::string& sql, const std::string& name) override;
  void ExecuteDirect(const std::string& sql) override;
  bool SessionEnded(std::string* why = nullptr) override;
  void FollowCancel(const CancelToken* token) override { postgres::FollowCancel(conn_.get(), token); }
  bool SendsAhead() const override { return true; }
  std::string Dialect() const override { return "postgresql"; }
  std::string DateLiteral(TDateTime d) const override;

  // What the connection's statements share.
  PGconn* Handle() const { return conn_.get(); }
  IdlePool& Pool() { return pool_; }
  Pipeline& Pipe() { return pipeline_; }
  StatementLog& StatementLogOf() { return log_; }
  void CountPrepare() { ++prepareCount_; }
  std::string NextStatementName() { return "nrw_" + std::to_string(++statementSerial_); }

  // Takes in the results on their way up to and including `owner`'s.
  void TakeInUpTo(const PostgresStatement& owner);
  // Takes in every result on its way and leaves pipeline mode: done before
  // anything that waits for the server.
  void Quiesce();

  // Commands that may have changed data on this connection so far: a
  // result taken in before one is not used after it.
  uint64_t Changes() const { return changes_; }

  // What a command that ran tells the connection: a change of data, or of
  // what the kept texts mean.
  void AfterCommand(const PGresult* result);

  // Executions sent as guesses: another statement of the same text that
  // then executes, or sends, with the same values takes the guess's result
  // instead of running (it compares as Bind does); a guess nobody takes is
  // read and thrown away. A guess that fails is never taken, and in a
  // transaction block it runs under a savepoint, rolled back once its
  // results are in, so the transaction goes on as if it had not been sent.
  // Statements of other connections are ignored. For a host that sends
  // what the next card will run while this one prints.
  void SendGuesses(const std::vector<Statement*>& statements) override;
  // The guesses kept, each by the statement that holds it.
  void AddGuess(PostgresStatement& holder) { guesses_.push_back(&holder); }
  void DropGuess(const PostgresStatement& holder);
  // The first guess that `to` may take, handed to it.
  bool HandGuessTo(PostgresStatement& to);

 private:
  // Takes in the first result on its way into its statement.
  void TakeInFirst();
  // Rolls back the savepoint of a batch of guesses one of which failed.
  void RollBackGuesses();

  ConnectionHandle conn_;
  // Needs no DEALLOCATE at the end: closing the session drops its statements.
  IdlePool pool_;
  Pipeline pipeline_;
  int64_t statementSerial_ = 0;
  uint64_t changes_ = 0;
  std::vector<PostgresStatement*> guesses_;
  // A guess failed in a transaction block: nothing taken in after it ran,
  // and the savepoint is rolled back once the last result is in.
  bool guessFailed_ = false;
};

}  // namespace nrw::data::postgres
