/*
 * Counts database operations and raises an error at a chosen one. Prepare wraps each inner
 * statement in a FaultyStatement, which reports back to the connection's Point before it forwards
 * an Execute or a Step. The connection holds the one count that all its statements share.
 */
#include "support/faulty_connection.h"

#include "host/sysutils/sysutils.h"

namespace ctps::test {

namespace {

class FaultyStatement : public nrw::data::ForwardingStatement {
 public:
  FaultyStatement(FaultyConnection& connection, std::unique_ptr<nrw::data::Statement> inner, std::string name)
      : ForwardingStatement(std::move(inner)), connection_(connection), name_(std::move(name)) {}

  void Execute() override {
    // Point comes before executed_ is set, so a first execute that is made to fail leaves the next
    // try still counted as an execute, not a refresh.
    connection_.Point(executed_ ? FaultKind::Refresh : FaultKind::Execute, name_);
    executed_ = true;
    ForwardingStatement::Execute();
  }
  bool Step() override {
    connection_.Point(FaultKind::Step, name_);
    return ForwardingStatement::Step();
  }

 private:
  FaultyConnection& connection_;
  std::string name_;
  bool executed_ = false;
};

}  // namespace

const char* FaultKindName(FaultKind kind) {
  switch (kind) {
    case FaultKind::Prepare: return "prepare";
    case FaultKind::Execute: return "execute";
    case FaultKind::Refresh: return "refresh";
    case FaultKind::Step: return "step";
  }
  return "?";
}

FaultyConnection::FaultyConnection(nrw::data::Connection& inner) : inner_(inner) {}

void FaultyConnection::Arm(int64_t failAt) {
  armed_ = true;
  failAt_ = failAt;
  count_ = 0;
  for (auto& n : byKind_) n = 0;
  fired_ = false;
  firedMessage_.clear();
}

// The count goes up before it is compared, so it is at least 1 and a failAt of 0 never matches.
// With failAt 3 the third operation raises; the fourth passes, as the count has moved on, so a
// fault fires once per Arm.
void FaultyConnection::Point(FaultKind kind, const std::string& statement) {
  if (!armed_) return;
  ++count_;
  ++byKind_[static_cast<int>(kind)];
  if (count_ != failAt_) return;
  fired_ = true;
  firedMessage_ = "Falha simulada no " + std::string(FaultKindName(kind)) + " de '" + statement + "' (operação " +
                  std::to_string(count_) + ")";
  throw Exception(firedMessage_);
}

std::unique_ptr<nrw::data::Statement> FaultyConnection::Prepare(const std::string& sql, const std::string& name) {
  Point(FaultKind::Prepare, name);
  ++prepareCount_;
  return std::make_unique<FaultyStatement>(*this, inner_.Prepare(sql, name), name);
}

}  // namespace ctps::test
