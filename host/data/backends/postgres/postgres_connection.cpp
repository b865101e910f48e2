#include "host/data/backends/postgres/postgres_connection.h"
#include "host/data/backends/postgres/wake_pipe.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "host/data/backends/postgres/postgres_backend.h"
#include "host/data/backends/postgres/postgres_values.h"
#include "host/data/query_errors.h"
#include "host/data/sql_text.h"
#include "host/sysutils/sysutils.h"

namespace nrw::data::postgres {
namespace {

Columns ColumnsOf(const PGresult* result) {
  Columns columns;
  for (int c = 0; c < PQnfields(result); ++c) {
    columns.names.emplace_back(PQfname(result, c));
    columns.types.push_back(PQftype(result, c));
  }
  return columns;
}

// The command of a command's tag ("SELECT" of "SELECT 3").
std::string_view TagCommand(const char* tag) { return {tag, std::strcspn(tag, " ")}; }

// Commands other than these may change the schema or the session, and what
// a kept text means with it.
bool LeavesTextsAlone(const char* tag) {
  const std::string_view command = TagCommand(tag);
  for (const std::string_view plain : {"SELECT", "INSERT", "UPDATE", "DELETE", "MERGE", "FETCH", "MOVE"})
    if (command == plain) return true;
  return false;
}

// Whether a command's tag is a query's: a query changes no data, so rows
// another statement took in before it are still the rows it selects.
bool IsQueryTag(const char* tag) { return TagCommand(tag) == "SELECT"; }

}  // namespace

std::string ErrorText(PGconn* conn, const PGresult* result) {
  if (result) {
    if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) return primary;
  }
  return Trim(PQerrorMessage(conn));
}

bool ResultOk(const PGresult* result) {
  if (!result) return false;
  const ExecStatusType status = PQresultStatus(result);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY;
}

PostgresStatement::~PostgresStatement() {
  result_.reset();
  DropAhead();
  LetGo();
}

void PostgresStatement::LetGo() const {
  if (serverName_.empty()) return;
  connection_.Pool().Keep(text_, {std::move(serverName_), serverTypes_, std::move(columns_)}, generation_);
  serverName_.clear();
  columns_.reset();
}

void PostgresStatement::Bind(int index, const Variant& value) {
  if (index < 0 || index >= static_cast<int>(parameters_.size()))
    throw Exception(QueryError(name_, NoParameterMessage(index)));
  Variant& bound = bound_[static_cast<std::size_t>(index)];
  // The execution sent ahead was for the old value.
  if (ahead_ != Ahead::None && !SameValue(bound, value)) DropAhead();
  bound = value;
}

void PostgresStatement::DropAhead() {
  if (ahead_ == Ahead::Sent) connection_.Pipe().Forget(*this);
  if (guess_) connection_.DropGuess(*this);
  guess_ = false;
  ahead_ = Ahead::None;
  aheadResult_.reset();
  aheadError_.clear();
}

bool PostgresStatement::ReadyToGuess() {
  if (ahead_ == Ahead::Received && aheadChanges_ != connection_.Changes()) DropAhead();
  // Bind dropped what was sent for other values.
  if (ahead_ != Ahead::None) return false;
  OnServer(TypesOfBoundValues());
  return true;
}

void PostgresStatement::SendGuess() {
  if (!SendNow(Pipeline::Kind::Guess)) return;
  guess_ = true;
  connection_.AddGuess(*this);
}

bool PostgresStatement::HandGuessTo(PostgresStatement& to) {
  if (!guess_ || &to == this || to.text_ != text_) return false;
  if (ahead_ == Ahead::Received && (aheadFailed_ || aheadChanges_ != connection_.Changes())) return false;
  for (std::size_t i = 0; i < bound_.size(); ++i)
    if (!SameValue(bound_[i], to.bound_[i])) return false;
  // Typed as the guess was, so the server read the values as `to` would.
  if (to.TypesOfBoundValues() != serverTypes_) return false;
  if (ahead_ == Ahead::Sent) connection_.Pipe().Reassign(*this, to);
  to.ahead_ = ahead_;
  to.aheadResult_ = std::move(aheadResult_);
  to.aheadFailed_ = aheadFailed_;
  to.aheadError_ = std::move(aheadError_);
  to.aheadChanges_ = aheadChanges_;
  connection_.DropGuess(*this);
  guess_ = false;
  ahead_ = Ahead::None;
  aheadError_.clear();
  return true;
}

bool PostgresStatement::AdoptGuess() { return ahead_ == Ahead::None && connection_.HandGuessTo(*this); }

void PostgresStatement::TakeResult(ResultHandle result, bool failed, std::string error, uint64_t changes) {
  aheadResult_ = std::move(result);
  aheadFailed_ = failed;
  aheadError_ = std::move(error);
  aheadChanges_ = changes;
  ahead_ = Ahead::Received;
}

std::vector<Oid> PostgresStatement::TypesOfBoundValues() const {
  std::vector<Oid> types(bound_.size());
  for (std::size_t i = 0; i < bound_.size(); ++i)
    types[i] = TypeOfValue(bound_[i], serverName_.empty() ? Oid{0} : serverTypes_[i]);
  return types;
}

bool PostgresStatement::OnServerAlready(const std::vector<Oid>& types) const {
  if (!serverName_.empty() && types == serverTypes_) return true;
  IdlePool& pool = connection_.Pool();
  std::optional<ServerStatement> kept = pool.Take(text_, types);
  if (!kept) return false;
  // The values changed type (a date that now has a time of day): the
  // server's plan was made for the old ones, which a later run may bind
  // again.
  LetGo();
  serverName_ = std::move(kept->name);
  serverTypes_ = std::move(kept->types);
  columns_ = std::move(kept->columns);
  generation_ = pool.Generation();
  return true;
}

void PostgresStatement::OnServer(const std::vector<Oid>& types) const {
  if (OnServerAlready(types)) return;
  const bool retyped = !serverName_.empty();
  LetGo();
  connection_.Quiesce();
  IdlePool& pool = connection_.Pool();
  pool.Settle();
  if (retyped) {
    connection_.CountPrepare();
    connection_.StatementLogOf().Add({StatementLogEntry::Kind::Prepare, name_, text_, {}});
  }
  PGconn* conn = connection_.Handle();
  const std::string serverName = connection_.NextStatementName();
  const ServerWait wait(conn);
  ResultHandle prepared(PQprepare(conn, serverName.c_str(), text_.c_str(), static_cast<int>(types.size()),
                                  types.data()));
  if (!ResultOk(prepared.get())) throw Exception(QueryError(name_, ErrorText(conn, prepared.get())));
  serverName_ = serverName;
  serverTypes_ = types;
  generation_ = pool.Generation();
}

const Columns& PostgresStatement::Described() const {
  if (columns_) return *columns_;
  OnServer(TypesOfBoundValues());
  connection_.Quiesce();
  PGconn* conn = connection_.Handle();
  const ServerWait wait(conn);
  ResultHandle description(PQdescribePrepared(conn, serverName_.c_str()));
  if (!ResultOk(description.get())) throw Exception(QueryError(name_, ErrorText(conn, description.get())));
  columns_ = ColumnsOf(description.get());
  return *columns_;
}

void PostgresStatement::Send() {
  if (ahead_ == Ahead::Received && aheadChanges_ != connection_.Changes()) DropAhead();
  if (ahead_ != Ahead::None || AdoptGuess()) return;
  // A statement that needs a prepare waits for its Execute.
  if (!OnServerAlready(TypesOfBoundValues())) return;
  SendNow();
}

bool PostgresStatement::SendNow(Pipeline::Kind kind) {
  std::vector<std::optional<std::string>> texts;
  std::vector<const char*> values;
  ValueTexts(bound_, texts, values);
  if (!connection_.Pipe().Send(*this, serverName_, values, kind)) return false;
  const auto logged = kind == Pipeline::Kind::Guess ? StatementLogEntry::Kind::Guess : StatementLogEntry::Kind::Execute;
  connection_.StatementLogOf().Add({logged, name_, "", bound_});
  ahead_ = Ahead::Sent;
  return true;
}

void PostgresStatement::Execute() {
  result_.reset();
  row_ = -1;
  if (ahead_ == Ahead::None && !AdoptGuess()) {
    // Behind executions still on their way it joins them, rather than
    // waiting for them all and then for itself.
    if (!connection_.Pipe().Pending() || !OnServerAlready(TypesOfBoundValues()) || !SendNow()) {
      RunNow();
      return;
    }
  }
  if (ahead_ == Ahead::Sent) connection_.TakeInUpTo(*this);
  // The rows are those of when it ran: not when this connection changed
  // data since.
  if (ahead_ != Ahead::Received || aheadChanges_ != connection_.Changes()) {
    DropAhead();
    RunNow();
    return;
  }
  ahead_ = Ahead::None;
  ResultHandle result = std::move(aheadResult_);
  if (aheadFailed_) throw Exception(QueryError(name_, std::exchange(aheadError_, {})));
  if (!columns_) columns_ = ColumnsOf(result.get());
  result_ = std::move(result);
}

void PostgresStatement::RunNow() {
  OnServer(TypesOfBoundValues());
  connection_.Quiesce();

  std::vector<std::optional<std::string>> texts;
  std::vector<const char*> values;
  ValueTexts(bound_, texts, values);

  connection_.StatementLogOf().Add({StatementLogEntry::Kind::Execute, name_, "", bound_});
  PGconn* conn = connection_.Handle();
  const ServerWait wait(conn);
  ResultHandle result(PQexecPrepared(conn, serverName_.c_str(), static_cast<int>(values.size()), values.data(),
                                     nullptr, nullptr, 0));
  if (!ResultOk(result.get())) throw Exception(QueryError(name_, ErrorText(conn, result.get())));
  // The result carries what a describe would have told.
  if (!columns_) columns_ = ColumnsOf(result.get());
  connection_.AfterCommand(result.get());
  result_ = std::move(result);
}

bool PostgresStatement::Step() {
  if (!result_) return false;
  if (++row_ < PQntuples(result_.get())) return true;
  // Done: the rows need not outlive the run.
  result_.reset();
  row_ = -1;
  return false;
}

Variant PostgresStatement::Column(int column) const {
  if (!result_ || row_ < 0) throw Exception(QueryError(name_, "nenhuma linha corrente"));
  PGresult* r = result_.get();
  if (PQgetisnull(r, row_, column)) return Variant();
  return ColumnValue(PQftype(r, column), PQgetvalue(r, row_, column), PQgetlength(r, row_, column));
}

std::string_view PostgresStatement::ColumnText(int column) const {
  if (!result_ || row_ < 0) throw Exception(QueryError(name_, "nenhuma linha corrente"));
  PGresult* r = result_.get();
  // Results come as text: the server's own.
  return {PQgetvalue(r, row_, column), static_cast<std::size_t>(PQgetlength(r, row_, column))};
}

TFieldType PostgresStatement::DeclaredType(int column) const {
  return PostgresDeclaredType(Described().types.at(static_cast<std::size_t>(column)));
}

std::unique_ptr<Statement> PostgresConnection::Prepare(const std::string& sql, const std::string& name) {
  ParameterScan scan = RewriteParameters(sql, [](int i) { return "$" + std::to_string(i + 1); });
  const int commands = CommandCount(scan.text);
  if (commands == 0) throw Exception(QueryError(name, kNoCommandMessage));
  if (commands > 1) throw Exception(QueryError(name, kSecondCommandMessage));
  ++prepareCount_;
  log_.Add({StatementLogEntry::Kind::Prepare, name, scan.text, {}});
  return std::make_unique<PostgresStatement>(*this, name, std::move(scan.text), std::move(scan.names));
}

void PostgresConnection::ExecuteDirect(const std::string& sql) {
  Quiesce();
  pool_.Clear();
  // Any command may change data: no result taken in before it is used
  // after it.
  ++changes_;
  log_.Add({StatementLogEntry::Kind::Direct, "", sql, {}});
  const ServerWait wait(conn_.get());
  ResultHandle result(PQexec(conn_.get(), sql.c_str()));
  if (!ResultOk(result.get())) throw Exception(CommandError(ErrorText(conn_.get(), result.get())));
  // What an aborted transaction kept on the server can go once it ended.
  pool_.Settle();
}

bool PostgresConnection::SessionEnded(std::string* why) {
  PGconn* conn = conn_.get();
  // An idle session hears from the server only when it ends (its last word,
  // a FATAL error, then the end of the stream), or for a notice; the read
  // is taken only when something is there, so it never waits.
  const int socket = PQsocket(conn);
  bool ended = PQstatus(conn) == CONNECTION_BAD || socket < 0;
  if (!ended && SocketReadable(socket)) {
    ended = PQconsumeInput(conn) == 0;
    if (!ended) {
      // Parses what came: the server's last word, if that is what it was.
      PQisBusy(conn);
      ended = PQstatus(conn) == CONNECTION_BAD;
    }
  }
  if (ended && why != nullptr) {
    // libpq's first line says what happened; the rest guesses at why.
    *why = ErrorText(conn, nullptr);
    if (const size_t end = why->find('\n'); end != std::string::npos) *why = Trim(why->substr(0, end));
  }
  return ended;
}

std::string PostgresConnection::DateLiteral(TDateTime d) const { return postgres::DateLiteral(d); }

void PostgresConnection::TakeInUpTo(const PostgresStatement& owner) {
  while (pipeline_.Pending()) {
    const bool last = pipeline_.FirstIs(owner);
    TakeInFirst();
    if (last) return;
  }
}

void PostgresConnection::Quiesce() {
  while (pipeline_.Pending()) TakeInFirst();
}

void PostgresConnection::AfterCommand(const PGresult* result) {
  const char* tag = PQcmdStatus(const_cast<PGresult*>(result));
  if (!IsQueryTag(tag)) ++changes_;
  if (!LeavesTextsAlone(tag)) pool_.Clear();
}

void PostgresConnection::SendGuesses(const std::vector<Statement*>& statements) {
  std::vector<PostgresStatement*> ready;
  for (Statement* statement : statements) {
    auto* mine = dynamic_cast<PostgresStatement*>(statement);
    if (mine != nullptr && &mine->Owner() == this && mine->ReadyToGuess()) ready.push_back(mine);
  }
  // Put on the server first: a prepare waits for the results on their way,
  // which would split the batch.
  if (ready.empty() || guessFailed_ || !pipeline_.BeginGuesses()) return;
  for (PostgresStatement* statement : ready) statement->SendGuess();
  pipeline_.EndGuesses();
}

void PostgresConnection::DropGuess(const PostgresStatement& holder) {
  for (auto it = guesses_.begin(); it != guesses_.end(); ++it) {
    if (*it != &holder) continue;
    guesses_.erase(it);
    return;
  }
}

bool PostgresConnection::HandGuessTo(PostgresStatement& to) {
  // The holder leaves the list when it hands its guess over: the loop
  // ends there.
  for (PostgresStatement* holder : guesses_)
    if (holder->HandGuessTo(to)) return true;
  return false;
}

void PostgresConnection::RollBackGuesses() {
  guessFailed_ = false;
  const std::string name = Pipeline::kGuessSavepoint;
  const ServerWait wait(conn_.get());
  // Should it be refused, the transaction stays aborted, and the next
  // statement says so in the server's words.
  ResultHandle done(PQexec(conn_.get(), ("ROLLBACK TO SAVEPOINT " + name + "; RELEASE SAVEPOINT " + name).c_str()));
}

void PostgresConnection::TakeInFirst() {
  Pipeline::Arrival arrival = pipeline_.TakeInFirst();
  ResultHandle& result = arrival.result;
  const bool ok = ResultOk(result.get());
  // Behind an error in a transaction block the server ran nothing: the
  // statement then runs at its Execute, where the server answers as it
  // would have one statement after another.
  const bool ran = result && PQresultStatus(result.get()) != PGRES_PIPELINE_ABORTED;
  if (arrival.kind == Pipeline::Kind::Bracket) {
    // A savepoint's command: no data, no text changed.
  } else if (guessFailed_ || (arrival.kind == Pipeline::Kind::Guess && !ok)) {
    // A guess that failed is never taken; behind one in a transaction
    // block nothing ran that the savepoint's rollback keeps.
    if (!guessFailed_ && ran && arrival.inBlock) {
      const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
      // One refused because the transaction had already failed is not the
      // guess's doing: there is nothing of its own to roll back.
      guessFailed_ = state == nullptr || std::string_view(state) != "25P02";
    }
    if (arrival.owner) arrival.owner->NotRun();
  } else {
    std::string error = ok || !ran ? std::string() : ErrorText(conn_.get(), result.get());
    if (ok) AfterCommand(result.get());
    if (arrival.owner) {
      if (ran || !result) {
        arrival.owner->TakeResult(std::move(result), !ok, std::move(error), changes_);
      } else {
        arrival.owner->NotRun();
      }
    }
  }
  if (!pipeline_.LeaveWhenDone()) return;
  if (guessFailed_) RollBackGuesses();
  // What was let go of while the results were on their way.
  pool_.Settle();
}

}  // namespace nrw::data::postgres
