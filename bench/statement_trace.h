// The statements one report run sends to the database, with the values of
// every execution, recorded from a real run; and the two ways of replaying
// them straight through the backend that the report is measured against.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/data/backend.h"

namespace ctps::bench {

class StatementTrace {
 public:
  static constexpr uint32_t kSetUp = UINT32_MAX;  // contract of the run's own statements

  struct Text {
    std::string name;
    std::string sql;
  };
  struct Execution {
    uint32_t text = 0;        // index into Texts()
    uint32_t contract = 0;    // index of the work card, or kSetUp
    uint32_t firstValue = 0;  // into the value pool
    uint32_t valueCount = 0;
  };

  const std::vector<Text>& Texts() const { return texts_; }
  const std::vector<Execution>& Executions() const { return executions_; }
  // Value `i` of an execution, by parameter index.
  const Variant& Value(const Execution& e, uint32_t i) const { return pool_[valueIndex_[e.firstValue + i]]; }

  // The same text prepared twice is one statement: the limit prepares it once.
  uint32_t AddText(const std::string& name, const std::string& sql);
  void AddExecution(uint32_t text, const std::vector<Variant>& values);
  // Executions from now on belong to work card `contract` (kSetUp before the first).
  void SetContract(uint32_t contract) { contract_ = contract; }

 private:
  uint32_t PoolIndex(const Variant& v);

  std::vector<Text> texts_;
  std::unordered_map<std::string, uint32_t> textIndex_;
  std::vector<Execution> executions_;
  // A run binds the same few values (company, contract, council) to every
  // statement of a card; each distinct value is kept once.
  std::vector<Variant> pool_;
  std::unordered_map<std::string, uint32_t> poolIndex_;
  std::vector<uint32_t> valueIndex_;
  uint32_t contract_ = kSetUp;
};

// A connection that passes everything to `inner` and records into `trace`
// what the report prepares and executes. Both must outlive it.
std::unique_ptr<nrw::data::Connection> TracingConnection(nrw::data::Connection& inner, StatementTrace& trace);

struct ReplayFigures {
  double seconds = 0;  // processor time
  double wallSeconds = 0;
  int64_t executions = 0;
  int64_t prepares = 0;
  int64_t rows = 0;
  uint64_t checksum = 0;  // keeps the reads from being optimised away
};

// The limit: every statement prepared once, then every execution bound,
// run and stepped to its end, each column of each row read, in one read
// transaction.
ReplayFigures ReplayPreparedOnce(nrw::data::Connection& conn, const StatementTrace& trace);
// The same, but each statement of a work card prepared anew for that card,
// as a host that does not keep statements would.
ReplayFigures ReplayPreparedPerCard(nrw::data::Connection& conn, const StatementTrace& trace);
// The limit with each work card's executions sent ahead (Statement::Send)
// before the first of them is read, and then read in order: on PostgreSQL
// one pipeline a card. A statement runs one after another where it cannot
// be sent: the first time (it is not on the server yet) and when its text
// comes again within the card.
ReplayFigures ReplayPipelinedPerCard(nrw::data::Connection& conn, const StatementTrace& trace);

}  // namespace ctps::bench
