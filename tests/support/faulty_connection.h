// A connection that fails on purpose: it passes everything to the connection
// it wraps and raises Exception at the k-th database operation (a prepare,
// an execute, a refresh or a step), so a test can walk a failure through
// every point of a run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/data/backend.h"

namespace ctps::test {

// What the wrapper counts. A refresh is an execute of a statement that ran
// before: RefreshSQL runs the same prepared statement again.
enum class FaultKind { Prepare, Execute, Refresh, Step };
const char* FaultKindName(FaultKind kind);

class FaultyConnection : public nrw::data::Connection {
 public:
  // Wraps `inner`, which must outlive the wrapper and its statements. Starts
  // disarmed: nothing is counted and nothing fails until Arm.
  explicit FaultyConnection(nrw::data::Connection& inner);

  // Counts operations from zero and fails the `failAt`-th (1-based; 0 counts
  // without failing). The operation is not passed on when it fails.
  void Arm(int64_t failAt);
  void Disarm() { armed_ = false; }

  // Operations counted since Arm, of every kind or of one.
  int64_t Count() const { return count_; }
  int64_t Count(FaultKind kind) const { return byKind_[static_cast<int>(kind)]; }
  // Whether the fault was raised, and what the operation was.
  bool Fired() const { return fired_; }
  const std::string& FiredMessage() const { return firedMessage_; }

  std::unique_ptr<nrw::data::Statement> Prepare(const std::string& sql, const std::string& name) override;
  void ExecuteDirect(const std::string& sql) override { inner_.ExecuteDirect(sql); }
  bool SendsAhead() const override { return inner_.SendsAhead(); }
  std::string Dialect() const override { return inner_.Dialect(); }
  std::string DateLiteral(TDateTime d) const override { return inner_.DateLiteral(d); }

  // Called by the wrapped statements before each operation; raises when it
  // is the one to fail.
  void Point(FaultKind kind, const std::string& statement);

 private:
  nrw::data::Connection& inner_;
  bool armed_ = false;
  int64_t failAt_ = 0;
  int64_t count_ = 0;
  int64_t byKind_[4] = {0, 0, 0, 0};
  bool fired_ = false;
  std::string firedMessage_;
};

}  // namespace ctps::test
