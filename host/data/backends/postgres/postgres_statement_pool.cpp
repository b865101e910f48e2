#include "host/data/backends/postgres/postgres_statement_pool.h"

#include <iterator>
#include <utility>

#include "host/data/backends/postgres/postgres_backend.h"
#include "host/data/backends/postgres/postgres_connection.h"

namespace nrw::data::postgres {

void IdlePool::Keep(const std::string& text, ServerStatement statement, uint64_t generation) {
  if (generation != generation_ || size_ >= kPostgresIdleStatements) {
    closing_.push_back(std::move(statement.name));
    Settle();
    return;
  }
  byText_[text].push_back(std::move(statement));
  ++size_;
}

std::optional<ServerStatement> IdlePool::Take(const std::string& text, const std::vector<Oid>& types) {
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

void IdlePool::Clear() {
  ++generation_;
  if (size_ == 0) return;
  for (auto& [text, kept] : byText_)
    for (ServerStatement& statement : kept) closing_.push_back(std::move(statement.name));
  byText_.clear();
  size_ = 0;
  Settle();
}

void IdlePool::Settle() {
  if (closing_.empty() || PQpipelineStatus(conn_) != PQ_PIPELINE_OFF ||
      PQtransactionStatus(conn_) == PQTRANS_INERROR)
    return;
  std::string commands;
  for (const std::string& name : closing_) commands += "DEALLOCATE " + name + ";";
  const ServerWait wait(conn_);
  ResultHandle done(PQexec(conn_, commands.c_str()));
  // Were it refused otherwise, the connection is gone and the statements
  // with it: nothing is left to retry.
  closing_.clear();
}

bool Pipeline::Send(PostgresStatement& owner, const std::string& serverName, const std::vector<const char*>& values,
                    Kind kind) {
  if (pending_.empty()) {
    // Inside a transaction block one error already makes the server
    // refuse every command after it until the block ends, sent ahead or
    // not: there the executions on their way share one sync point, put
    // after the last of them when the first result is wanted.
    inBlock_ = PQtransactionStatus(conn_) == PQTRANS_INTRANS;
  }
  if (PQpipelineStatus(conn_) == PQ_PIPELINE_OFF && PQenterPipelineMode(conn_) != 1) return false;
  if (PQsendQueryPrepared(conn_, serverName.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                          nullptr, 0) != 1) {
    if (pending_.empty()) PQexitPipelineMode(conn_);
    return false;
  }
  if (inBlock_) {
    // Sent at once, so the server starts on it; its result comes with the
    // sync point. Should the flush fail, the connection is gone and the
    // result says so.
    PQflush(conn_);
    pending_.push_back({&owner, false, kind, true});
    unsynced_ = true;
    return true;
  }
  // It also flushes, so the server starts on it at once. Should it fail,
  // the connection is gone and the result says so.
  const bool synced = PQpipelineSync(conn_) == 1;
  pending_.push_back({&owner, synced, kind, false});
  return true;
}

void Pipeline::SyncNow() {
  if (!unsynced_) return;
  if (PQpipelineSync(conn_) == 1) pending_.back().synced = true;
  unsynced_ = false;
}

bool Pipeline::SendCommand(const char* sql) {
  if (PQsendQueryParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 1) return false;
  PQflush(conn_);
  pending_.push_back({nullptr, false, Kind::Bracket, inBlock_});
  unsynced_ = true;
  return true;
}

bool Pipeline::BeginGuesses() {
  if (pending_.empty()) {
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    // An aborted transaction runs nothing until it ends.
    if (status != PQTRANS_IDLE && status != PQTRANS_INTRANS) return false;
    inBlock_ = status == PQTRANS_INTRANS;
  }
  if (PQpipelineStatus(conn_) == PQ_PIPELINE_OFF && PQenterPipelineMode(conn_) != 1) return false;
  if (!inBlock_) return true;
  // The executions before the batch end at a sync point of their own, so
  // that their results come without waiting for the guesses.
  SyncNow();
  if (SendCommand((std::string("SAVEPOINT ") + kGuessSavepoint).c_str())) return true;
  if (pending_.empty()) PQexitPipelineMode(conn_);
  return false;
}

void Pipeline::EndGuesses() {
  if (inBlock_) SendCommand((std::string("RELEASE SAVEPOINT ") + kGuessSavepoint).c_str());
  // The server sends what it has at a sync point: the guesses' results
  // come while the report prints.
  SyncNow();
}

Pipeline::Arrival Pipeline::TakeInFirst() {
  // The sync point of the executions sent in a transaction block: the
  // server sends their results once it has it.
  SyncNow();
  const Sent sent = pending_.front();
  pending_.pop_front();
  // The execution's result, then the null that ends its results, then
  // its sync point. A lost connection ends all of them early, with
  // libpq's message.
  ResultHandle result;
  bool synced = !sent.synced;
  const ServerWait wait(conn_);
  while (PGresult* r = PQgetResult(conn_)) {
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
  if (!synced && PQstatus(conn_) == CONNECTION_OK) ResultHandle sync(PQgetResult(conn_));
  return {sent.owner, std::move(result), sent.kind, sent.inBlock};
}

bool Pipeline::LeaveWhenDone() {
  if (!pending_.empty()) return false;
  PQexitPipelineMode(conn_);
  return true;
}

void Pipeline::Forget(const PostgresStatement& owner) {
  for (Sent& sent : pending_)
    if (sent.owner == &owner) sent.owner = nullptr;
}

void Pipeline::Reassign(const PostgresStatement& from, PostgresStatement& to) {
  for (Sent& sent : pending_)
    if (sent.owner == &from) sent.owner = &to;
}

}  // namespace nrw::data::postgres
