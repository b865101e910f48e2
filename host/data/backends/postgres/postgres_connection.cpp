#include "host/data/backends/postgres/postgres_backend.h"

#include <libpq-fe.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <unordered_map>
#include <utility>

#include "host/data/sql_text.h"
#include "host/sysutils/sysutils.h"

namespace nrw::data {
namespace {

// Type OIDs of the server's catalogue (pg_type), fixed since long ago; the
// client headers do not carry them.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700;

struct ResultClearer {
  void operator()(PGresult* r) const { PQclear(r); }
};
using ResultHandle = std::unique_ptr<PGresult, ResultClearer>;

struct ConnectionCloser {
  void operator()(PGconn* c) const { PQfinish(c); }
};
using ConnectionHandle = std::unique_ptr<PGconn, ConnectionCloser>;

struct ConninfoFreer {
  void operator()(PQconninfoOption* o) const { PQconninfoFree(o); }
};

std::string QueryError(const std::string& name, const std::string& message) {
  return "Erro na consulta '" + name + "': " + message;
}

// The server's one-line message; libpq's own text (with its line breaks)
// when there is no result to ask, as after a lost connection.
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

std::string IsoText(TDateTime d) { return TimeOf(d) == 0 ? FormatIsoDate(d) : FormatIsoDateTime(d); }

// The type a value is sent as; a null keeps whatever the parameter had, so
// a null never forces a new prepare.
Oid TypeOfValue(const Variant& value, Oid previous) {
  switch (value.kind()) {
    case Variant::Kind::Null: return previous;
    case Variant::Kind::Integer: return kInt8;
    case Variant::Kind::Float: return kFloat8;
    case Variant::Kind::String: return kText;
    case Variant::Kind::Boolean: return kBool;
    case Variant::Kind::Date: return TimeOf(value.AsDateTime()) == 0 ? kDate : kTimestamp;
  }
  return previous;
}

std::string FloatText(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  char buffer[32];
  const auto res = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, res.ptr);
}

// The text form of a value, as the server reads its type.
std::optional<std::string> ValueText(const Variant& value) {
  switch (value.kind()) {
    case Variant::Kind::Null: return std::nullopt;
    case Variant::Kind::Integer: return std::to_string(value.AsInteger());
    case Variant::Kind::Float: return FloatText(value.AsFloat());
    case Variant::Kind::String: return value.AsString();
    case Variant::Kind::Boolean: return value.AsBoolean() ? "true" : "false";
    case Variant::Kind::Date: return IsoText(value.AsDateTime());
  }
  return std::nullopt;
}

// A column's text as the value of its type. Text the type's reading does not
// take (a date 'infinity') stays text, and the column's conversion then
// refuses it naming the query and the column.
Variant ColumnValue(Oid type, const char* text, int length) {
  const std::string_view s(text, static_cast<std::size_t>(length));
  switch (PostgresDeclaredType(type)) {
    case TFieldType::ftBoolean:
      return Variant(s == "t");
    case TFieldType::ftInteger: {
      int64_t n = 0;
      const auto res = std::from_chars(s.data(), s.data() + s.size(), n);
      if (res.ec == std::errc() && res.ptr == s.data() + s.size()) return Variant(n);
      break;
    }
    case TFieldType::ftFloat: {
      double x = 0;
      const auto res = std::from_chars(s.data(), s.data() + s.size(), x);
      if (res.ec == std::errc() && res.ptr == s.data() + s.size()) return Variant(x);
      break;
    }
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: {
      std::string_view stamp = s;
      // With a time zone the server writes the offset of the session's zone
      // ("+00", "-03:30"); the report counts in local dates and times.
      if (type == kTimestampTz && stamp.size() > 19) {
        const std::size_t zone = stamp.find_first_of("+-", 19);
        if (zone != std::string_view::npos) stamp = stamp.substr(0, zone);
      }
      TDateTime d = 0;
      if (TryParseIsoDateTime(stamp, d)) return Variant::FromDate(d);
      break;
    }
    default:
      break;
  }
  return Variant(std::string(s));
}

// A PostgreSQL dollar-quoted text ($$...$$, $tag$...$tag$) starting at
// `pos`: the position after it; `pos` when there is none ($1 is a parameter).
std::size_t SkipDollarQuoted(std::string_view sql, std::size_t pos) {
  if (sql[pos] != '$') return pos;
  std::size_t end = pos + 1;
  while (end < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_')) {
    if (end == pos + 1 && std::isdigit(static_cast<unsigned char>(sql[end]))) return pos;
    ++end;
  }
  if (end >= sql.size() || sql[end] != '$') return pos;
  const std::string_view tag = sql.substr(pos, end - pos + 1);
  const std::size_t close = sql.find(tag, end + 1);
  return close == std::string_view::npos ? sql.size() : close + tag.size();
}

// How many commands a text holds, by the semicolons outside quotes and
// comments: the server would take a second one, and a text without any
// would prepare as an empty query.
int CommandCount(std::string_view sql) {
  int count = 0;
  bool inCommand = false;
  std::size_t i = 0;
  while (i < sql.size()) {
    std::size_t skipped = SkipQuotedOrComment(sql, i);
    if (skipped == i) skipped = SkipDollarQuoted(sql, i);
    if (skipped != i) {
      // A comment is no command; a quoted text is part of one.
      if (sql[i] != '-' && sql[i] != '/') inCommand = true;
      i = skipped;
      continue;
    }
    const char c = sql[i];
    if (c == ';') {
      if (inCommand) ++count;
      inCommand = false;
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      inCommand = true;
    }
    ++i;
  }
  return count + (inCommand ? 1 : 0);
}

// What the server told of a statement's result columns.
struct Columns {
  std::vector<std::string> names;
  std::vector<Oid> types;
};

Columns ColumnsOf(const PGresult* result) {
  Columns columns;
  for (int c = 0; c < PQnfields(result); ++c) {
    columns.names.emplace_back(PQfname(result, c));
    columns.types.push_back(PQftype(result, c));
  }
  return columns;
}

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
  explicit IdlePool(PGconn* conn) : conn_(conn) {}

  // Statements put on the server before the last Clear may mean something
  // else now (a column added to their table): they are never kept.
  uint64_t Generation() const { return generation_; }

  void Keep(const std::string& text, ServerStatement statement, uint64_t generation) {
    if (generation != generation_ || size_ >= kPostgresIdleStatements) {
      closing_.push_back(std::move(statement.name));
      Settle();
      return;
    }
    byText_[text].push_back(std::move(statement));
    ++size_;
  }

  std::optional<ServerStatement> Take(const std::string& text, const std::vector<Oid>& types) {
    const auto it = byText_.find(text);
    if (it == byText_.end()) return std::nullopt;
    std::vector<ServerStatement>& kept = it->second;
    for (auto k = kept.rbegin(); k != kept.rend(); ++k) {
      if (k->types != types) continue;
      ServerStatement taken = std::move(*k);
      kept.erase(std::next(k).base());
      --size_;
      return taken;
    }
    return std::nullopt;
  }

  // Something ran that may change what a text means (the schema, the
  // search path): no kept statement may be reused after it.
  void Clear() {
    ++generation_;
    if (size_ == 0) return;
    for (auto& [text, kept] : byText_)
      for (ServerStatement& statement : kept) closing_.push_back(std::move(statement.name));
    byText_.clear();
    size_ = 0;
    Settle();
  }

  // Removes from the server, in one round trip, the statements let go of.
  // An aborted transaction refuses every command but its end, so they wait
  // for the next call after it; so they do while executions sent ahead are
  // on their way (pipeline mode takes no DEALLOCATE), until the last
  // result is in.
  void Settle() {
    if (closing_.empty() || PQpipelineStatus(conn_) != PQ_PIPELINE_OFF ||
        PQtransactionStatus(conn_) == PQTRANS_INERROR)
      return;
    std::string commands;
    for (const std::string& name : closing_) commands += "DEALLOCATE " + name + ";";
    ResultHandle done(PQexec(conn_, commands.c_str()));
    // Were it refused otherwise, the connection is gone and the statements
    // with it: nothing is left to retry.
    closing_.clear();
  }

 private:
  PGconn* conn_;
  std::unordered_map<std::string, std::vector<ServerStatement>> byText_;
  std::size_t size_ = 0;
  std::vector<std::string> closing_;  // off the pool, still on the server
  uint64_t generation_ = 0;
};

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

// Whether two values bind as the same value: the same kind, and for a
// float or a date the same bits, from which the text sent is made.
bool SameValue(const Variant& a, const Variant& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Variant::Kind::Float: return std::bit_cast<uint64_t>(a.AsFloat()) == std::bit_cast<uint64_t>(b.AsFloat());
    case Variant::Kind::Date:
      return std::bit_cast<uint64_t>(a.AsDateTime()) == std::bit_cast<uint64_t>(b.AsDateTime());
    default: return a == b;
  }
}

// The bound values as the server reads them; `values` points into `texts`,
// which must stay as they are while it is used.
void ValueTexts(const std::vector<Variant>& bound, std::vector<std::optional<std::string>>& texts,
                std::vector<const char*>& values) {
  texts.clear();
  values.clear();
  texts.reserve(bound.size());
  for (const Variant& value : bound) texts.push_back(ValueText(value));
  for (const auto& text : texts) values.push_back(text ? text->c_str() : nullptr);
}

class PostgresConnection;

class PostgresStatement final : public Statement {
 public:
  PostgresStatement(PostgresConnection& connection, std::string name, std::string text,
                    std::vector<std::string> parameters)
      : connection_(connection), name_(std::move(name)), text_(std::move(text)),
        parameters_(std::move(parameters)), bound_(parameters_.size()) {}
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
  TFieldType DeclaredType(int column) const override {
    return PostgresDeclaredType(Described().types.at(static_cast<std::size_t>(column)));
  }
  Variant Column(int column) const override;
  std::string_view ColumnText(int column) const override;

  // The connection hands over the result of the execution sent ahead, with
  // the count of its data changes at that point.
  void TakeResult(ResultHandle result, bool failed, std::string error, uint64_t changes);
  // The execution sent ahead did not run (an error before it in its
  // transaction block): the next Execute runs it.
  void NotRun() { DropAhead(); }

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
  bool SendNow();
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
};

class PostgresConnection final : public Connection {
 public:
  explicit PostgresConnection(ConnectionHandle conn) : conn_(std::move(conn)), pool_(conn_.get()) {}

  PGconn* Handle() const { return conn_.get(); }
  IdlePool& Pool() { return pool_; }
  bool SendsAhead() const override { return true; }
  StatementLog& StatementLogOf() { return log_; }
  void CountPrepare() { ++prepareCount_; }
  std::string NextStatementName() { return "nrw_" + std::to_string(++statementSerial_); }

  // The server prepares the text on the first Execute, with the types of
  // the values bound then (or when the columns are asked for first), so it
  // parses the text once and never has to guess a parameter's type.
  std::unique_ptr<Statement> Prepare(const std::string& sql, const std::string& name) override {
    ParameterScan scan = RewriteParameters(sql, [](int i) { return "$" + std::to_string(i + 1); });
    const int commands = CommandCount(scan.text);
    if (commands == 0) throw Exception(QueryError(name, "o texto não contém um comando SQL"));
    if (commands > 1) throw Exception(QueryError(name, "o texto contém mais de um comando SQL"));
    ++prepareCount_;
    log_.Add({StatementLogEntry::Kind::Prepare, name, scan.text, {}});
    return std::make_unique<PostgresStatement>(*this, name, std::move(scan.text), std::move(scan.names));
  }

  void ExecuteDirect(const std::string& sql) override {
    Quiesce();
    pool_.Clear();
    // Any command may change data: no result taken in before it is used
    // after it.
    ++changes_;
    log_.Add({StatementLogEntry::Kind::Direct, "", sql, {}});
    ResultHandle result(PQexec(conn_.get(), sql.c_str()));
    if (!ResultOk(result.get())) throw Exception("Erro no comando SQL: " + ErrorText(conn_.get(), result.get()));
    // What an aborted transaction kept on the server can go once it ended.
    pool_.Settle();
  }

  std::string Dialect() const override { return "postgresql"; }

  std::string DateLiteral(TDateTime d) const override {
    return TimeOf(d) == 0 ? "DATE '" + FormatIsoDate(d) + "'" : "TIMESTAMP '" + FormatIsoDateTime(d) + "'";
  }

  // Executions sent ahead (Statement::Send) go through libpq's pipeline
  // mode. Outside a transaction block each is followed by a sync point of
  // its own, so that an error ends at it and the executions after it still
  // run; inside one, where the server refuses everything after an error
  // anyway, they share one (SendAhead). Results come back in the order
  // sent and are taken in into their statements in that order. The
  // connection is in pipeline mode exactly while one is on its way:
  // whatever else waits for the server first takes them all in, and then
  // finds the connection as it always was.

  // Whether an execution sent ahead is on its way.
  bool Pending() const { return !pending_.empty(); }

  // Sends an execution of the server statement `serverName` with these
  // values; false when it could not be sent (nothing is then on its way
  // for it).
  bool SendAhead(PostgresStatement& owner, const std::string& serverName, const std::vector<const char*>& values) {
    PGconn* conn = conn_.get();
    if (pending_.empty()) {
      // Inside a transaction block one error already makes the server
      // refuse every command after it until the block ends, sent ahead or
      // not: there the executions on their way share one sync point, put
      // after the last of them when the first result is wanted.
      inBlock_ = PQtransactionStatus(conn) == PQTRANS_INTRANS;
    }
    if (PQpipelineStatus(conn) == PQ_PIPELINE_OFF && PQenterPipelineMode(conn) != 1) return false;
    if (PQsendQueryPrepared(conn, serverName.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                            nullptr, 0) != 1) {
      if (pending_.empty()) PQexitPipelineMode(conn);
      return false;
    }
    if (inBlock_) {
      // Sent at once, so the server starts on it; its result comes with the
      // sync point. Should the flush fail, the connection is gone and the
      // result says so.
      PQflush(conn);
      pending_.push_back({&owner, false});
      unsynced_ = true;
      return true;
    }
    // It also flushes, so the server starts on it at once. Should it fail,
    // the connection is gone and the result says so.
    const bool synced = PQpipelineSync(conn) == 1;
    pending_.push_back({&owner, synced});
    return true;
  }

  // Takes in the results on their way up to and including `owner`'s.
  void TakeInUpTo(const PostgresStatement& owner) {
    while (!pending_.empty()) {
      const bool last = pending_.front().owner == &owner;
      TakeInFirst();
      if (last) return;
    }
  }

  // Takes in every result on its way and leaves pipeline mode: done before
  // anything that waits for the server.
  void Quiesce() {
    while (!pending_.empty()) TakeInFirst();
  }

  // The owner no longer wants its result (destroyed, or bound to other
  // values): it is read and dropped when its turn comes.
  void Forget(const PostgresStatement& owner) {
    for (Sent& sent : pending_)
      if (sent.owner == &owner) sent.owner = nullptr;
  }

  // Commands that may have changed data on this connection so far: a
  // result taken in before one is not used after it.
  uint64_t Changes() const { return changes_; }

  // What a command that ran tells the connection: a change of data, or of
  // what the kept texts mean.
  void AfterCommand(const PGresult* result) {
    const char* tag = PQcmdStatus(const_cast<PGresult*>(result));
    if (!IsQueryTag(tag)) ++changes_;
    if (!LeavesTextsAlone(tag)) pool_.Clear();
  }

 private:
  struct Sent {
    PostgresStatement* owner;  // nullptr: nobody wants it
    bool synced;               // followed by its sync point
  };

  void TakeInFirst() {
    PGconn* conn = conn_.get();
    if (unsynced_) {
      // The sync point of the executions sent in a transaction block: the
      // server sends their results once it has it.
      if (PQpipelineSync(conn) == 1) pending_.back().synced = true;
      unsynced_ = false;
    }
    const Sent sent = pending_.front();
    pending_.pop_front();
    // The execution's result, then the null that ends its results, then
    // its sync point. A lost connection ends all of them early, with
    // libpq's message.
    ResultHandle result;
    bool synced = !sent.synced;
    while (PGresult* r = PQgetResult(conn)) {
      if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
        PQclear(r);
        synced = true;
        break;
      }
      if (!result) {
        result.reset(r);
      } else {
        PQclear(r);
      }
    }
    if (!synced && PQstatus(conn) == CONNECTION_OK) ResultHandle sync(PQgetResult(conn));

    const bool ok = ResultOk(result.get());
    // Behind an error in a transaction block the server ran nothing: the
    // statement then runs at its Execute, where the server answers as it
    // would have one statement after another.
    const bool ran = result && PQresultStatus(result.get()) != PGRES_PIPELINE_ABORTED;
    std::string error = ok || !ran ? std::string() : ErrorText(conn, result.get());
    if (ok) AfterCommand(result.get());
    if (sent.owner) {
      if (ran || !result) {
        sent.owner->TakeResult(std::move(result), !ok, std::move(error), changes_);
      } else {
        sent.owner->NotRun();
      }
    }
    if (pending_.empty()) {
      PQexitPipelineMode(conn);
      // What was let go of while the results were on their way.
      pool_.Settle();
    }
  }

  ConnectionHandle conn_;
  // Needs no DEALLOCATE at the end: closing the session drops its statements.
  IdlePool pool_;
  int64_t statementSerial_ = 0;
  std::deque<Sent> pending_;
  bool inBlock_ = false;   // the executions on their way were sent in a transaction block
  bool unsynced_ = false;  // some of them still wait for their sync point
  uint64_t changes_ = 0;
};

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
    throw Exception(QueryError(name_, "parâmetro de índice " + std::to_string(index) + " não existe"));
  Variant& bound = bound_[static_cast<std::size_t>(index)];
  // The execution sent ahead was for the old value.
  if (ahead_ != Ahead::None && !SameValue(bound, value)) DropAhead();
  bound = value;
}

void PostgresStatement::DropAhead() {
  if (ahead_ == Ahead::Sent) connection_.Forget(*this);
  ahead_ = Ahead::None;
  aheadResult_.reset();
  aheadError_.clear();
}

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
  ResultHandle description(PQdescribePrepared(conn, serverName_.c_str()));
  if (!ResultOk(description.get())) throw Exception(QueryError(name_, ErrorText(conn, description.get())));
  columns_ = ColumnsOf(description.get());
  return *columns_;
}

void PostgresStatement::Send() {
  if (ahead_ == Ahead::Received && aheadChanges_ != connection_.Changes()) DropAhead();
  if (ahead_ != Ahead::None) return;
  // A statement that needs a prepare waits for its Execute.
  if (!OnServerAlready(TypesOfBoundValues())) return;
  SendNow();
}

bool PostgresStatement::SendNow() {
  std::vector<std::optional<std::string>> texts;
  std::vector<const char*> values;
  ValueTexts(bound_, texts, values);
  if (!connection_.SendAhead(*this, serverName_, values)) return false;
  connection_.StatementLogOf().Add({StatementLogEntry::Kind::Execute, name_, "", bound_});
  ahead_ = Ahead::Sent;
  return true;
}

void PostgresStatement::Execute() {
  result_.reset();
  row_ = -1;
  if (ahead_ == Ahead::None) {
    // Behind executions still on their way it joins them, rather than
    // waiting for them all and then for itself.
    if (!connection_.Pending() || !OnServerAlready(TypesOfBoundValues()) || !SendNow()) {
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

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
  return text.size() - at >= word.size() && SameText(text.substr(at, word.size()), word);
}

std::size_t FindNoCase(std::string_view text, std::string_view word, std::size_t from) {
  for (std::size_t k = from; k + word.size() <= text.size(); ++k)
    if (StartsWithNoCase(text, k, word)) return k;
  return std::string::npos;
}

// The end of a keyword's value from `pos`: a quoted value ends at its
// closing quote (backslash escapes inside), a bare one at a blank, a quote
// of a message around it, or, in a URI's query, at '&'.
std::size_t ValueEnd(std::string_view text, std::size_t pos, bool inUriQuery) {
  if (pos < text.size() && text[pos] == '\'') {
    std::size_t i = pos + 1;
    while (i < text.size() && text[i] != '\'') i += text[i] == '\\' ? 2 : 1;
    return std::min(i + 1, text.size());
  }
  std::size_t i = pos;
  while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '"' &&
         !(inUriQuery && text[i] == '&'))
    ++i;
  return i;
}

// The password of a URI's user part: "scheme://user:secret@host".
std::string RedactUriUser(std::string text) {
  for (const std::string_view scheme : {"postgresql://", "postgres://"}) {
    std::size_t from = 0;
    while (true) {
      const std::size_t at = FindNoCase(text, scheme, from);
      if (at == std::string::npos) break;
      const std::size_t start = at + scheme.size();
      std::size_t end = start;
      while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '"' &&
             text[end] != '\'')
        ++end;
      // The last '@': a password may hold an unencoded one.
      const std::size_t atSign = text.rfind('@', end == start ? start : end - 1);
      if (atSign != std::string::npos && atSign >= start) {
        const std::size_t colon = text.find(':', start);
        if (colon != std::string::npos && colon < atSign) {
          text.replace(colon + 1, atSign - colon - 1, "***");
          end = colon + 1 + 3 + (end - atSign);
        }
      }
      from = end;
    }
  }
  return text;
}

}  // namespace

std::string RedactConninfo(std::string_view input) {
  std::string text = RedactUriUser(std::string(input));
  for (std::size_t i = FindNoCase(text, "password", 0); i != std::string::npos;
       i = FindNoCase(text, "password", i + 1)) {
    std::size_t pos = i + 8;
    if ((i > 0 && IsWordChar(text[i - 1])) || (pos < text.size() && IsWordChar(text[pos]))) continue;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos >= text.size() || text[pos] != '=') continue;
    ++pos;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    const bool inUriQuery = i > 0 && (text[i - 1] == '?' || text[i - 1] == '&');
    text.replace(pos, ValueEnd(text, pos, inUriQuery) - pos, "***");
  }
  return text;
}

bool IsPostgresUri(std::string_view text) {
  return StartsWithNoCase(text, 0, "postgresql://") || StartsWithNoCase(text, 0, "postgres://");
}

TFieldType PostgresDeclaredType(unsigned int oid) {
  switch (oid) {
    case kBool: return TFieldType::ftBoolean;
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid: return TFieldType::ftInteger;
    case kFloat4:
    case kFloat8:
    case kNumeric: return TFieldType::ftFloat;
    case kDate: return TFieldType::ftDate;
    case kTimestamp:
    case kTimestampTz: return TFieldType::ftDateTime;
    default: return TFieldType::ftString;
  }
}

std::unique_ptr<Connection> OpenPostgres(const std::string& conninfo) {
  const std::string shown = RedactConninfo(conninfo);
  // The password as parsed, so that it is hidden even where a message shows
  // it in a form the redaction does not know.
  std::string password;
  char* parseError = nullptr;
  std::unique_ptr<PQconninfoOption, ConninfoFreer> options(PQconninfoParse(conninfo.c_str(), &parseError));
  if (!options) {
    const std::string reason = parseError ? Trim(parseError) : "memória insuficiente";
    PQfreemem(parseError);
    throw Exception("Parâmetros de conexão com o PostgreSQL inválidos (" + shown + "): " + RedactConninfo(reason));
  }
  for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
    if (std::string_view(o->keyword) == "password" && o->val) password = o->val;
  }
  const auto hide = [&password](std::string message) {
    message = RedactConninfo(message);
    // A very short password would blank out ordinary words.
    if (password.size() >= 4) {
      for (std::size_t at = message.find(password); at != std::string::npos; at = message.find(password, at + 3))
        message.replace(at, password.size(), "***");
    }
    return message;
  };

  ConnectionHandle conn(PQconnectdb(conninfo.c_str()));
  if (!conn) throw Exception("Não foi possível conectar ao PostgreSQL (" + hide(shown) + "): memória insuficiente");
  if (PQstatus(conn.get()) != CONNECTION_OK) {
    throw Exception("Não foi possível conectar ao PostgreSQL (" + hide(shown) +
                    "): " + hide(Trim(PQerrorMessage(conn.get()))));
  }
  // Notices (a DROP ... CASCADE listing what went) are for a console, not
  // for the report's output.
  PQsetNoticeProcessor(conn.get(), [](void*, const char*) {}, nullptr);
  if (PQsetClientEncoding(conn.get(), "UTF8") != 0)
    throw Exception("Não foi possível usar a codificação UTF8 no PostgreSQL: " + Trim(PQerrorMessage(conn.get())));
  // Dates are read back in ISO form whatever the server's default.
  ResultHandle style(PQexec(conn.get(), "SET DateStyle = 'ISO, DMY'"));
  if (!ResultOk(style.get()))
    throw Exception("Não foi possível configurar a sessão do PostgreSQL: " + ErrorText(conn.get(), style.get()));
  return std::make_unique<PostgresConnection>(std::move(conn));
}

}  // namespace nrw::data
