/*
 * Records the statements a run executes, then replays them without the rest of the report. The
 * traced connection wraps another one, and its statements note their text and bound values in the
 * StatementTrace at each Execute, under the contract set at that moment. The replays go through
 * the executions in recorded order, each in one timed transaction, and differ in when they prepare
 * and send. Rows and a checksum are gathered on the way, so a caller can compare what two replays
 * read. The trace must outlive the traced statements.
 */
#include "bench/statement_trace.h"

#include <chrono>

#include "bench/report_run.h"
#include "host/sysutils/sysutils.h"

namespace ctps::bench {

uint32_t StatementTrace::AddText(const std::string& name, const std::string& sql) {
  // The SQL alone is the key: the same text under a second name gets the first index, and the
  // first name stays.
  const auto [it, added] = textIndex_.try_emplace(sql, static_cast<uint32_t>(texts_.size()));
  if (added) texts_.push_back({name, sql});
  return it->second;
}

uint32_t StatementTrace::PoolIndex(const Variant& v) {
  // Kind and text together: the date 01/01/2024 and the text "01/01/2024"
  // bind differently.
  std::string key(1, static_cast<char>(v.kind()));
  key += v.AsString();
  const auto [it, added] = poolIndex_.try_emplace(std::move(key), static_cast<uint32_t>(pool_.size()));
  if (added) pool_.push_back(v);
  return it->second;
}

void StatementTrace::AddExecution(uint32_t text, const std::vector<Variant>& values) {
  // Built before the loop, while the size of valueIndex_ is still the offset of this execution's
  // first value: with 5 entries there and 2 values, it owns entries 5 and 6.
  Execution e{text, contract_, static_cast<uint32_t>(valueIndex_.size()), static_cast<uint32_t>(values.size())};
  for (const Variant& v : values) valueIndex_.push_back(PoolIndex(v));
  executions_.push_back(e);
}

namespace {

class TracingStatement final : public nrw::data::ForwardingStatement {
 public:
  TracingStatement(std::unique_ptr<nrw::data::Statement> inner, StatementTrace& trace, uint32_t text)
      : ForwardingStatement(std::move(inner)), trace_(trace), text_(text), bound_(ParameterNames().size()) {}

  void Bind(int index, const Variant& value) override {
    ForwardingStatement::Bind(index, value);
    // Values stay here between executions, so a parameter that is not bound again is recorded
    // again with its last value.
    bound_[static_cast<size_t>(index)] = value;
  }
  void Execute() override {
    // Noted before it runs, so an execution that throws is in the trace too.
    trace_.AddExecution(text_, bound_);
    ForwardingStatement::Execute();
  }

 private:
  StatementTrace& trace_;
  uint32_t text_;
  std::vector<Variant> bound_;
};

class TracingConnectionImpl final : public nrw::data::Connection {
 public:
  TracingConnectionImpl(nrw::data::Connection& inner, StatementTrace& trace) : inner_(inner), trace_(trace) {}

  std::unique_ptr<nrw::data::Statement> Prepare(const std::string& sql, const std::string& name) override {
    auto statement = inner_.Prepare(sql, name);
    ++prepareCount_;
    return std::make_unique<TracingStatement>(std::move(statement), trace_, trace_.AddText(name, sql));
  }
  // Passed on but not recorded: the BEGIN and COMMIT of the traced run stay out of the trace, and
  // a replay issues its own.
  void ExecuteDirect(const std::string& sql) override { inner_.ExecuteDirect(sql); }
  bool SendsAhead() const override { return inner_.SendsAhead(); }
  std::string Dialect() const override { return inner_.Dialect(); }
  std::string DateLiteral(TDateTime d) const override { return inner_.DateLiteral(d); }

 private:
  nrw::data::Connection& inner_;
  StatementTrace& trace_;
};

using Clock = std::chrono::steady_clock;

// Steps to the end, reading every column as text, as the engine writes it.
void Drain(nrw::data::Statement& statement, ReplayFigures& figures) {
  const int columns = statement.ColumnCount();
  while (statement.Step()) {
    ++figures.rows;
    for (int c = 0; c < columns; ++c) {
      const std::string_view text = statement.ColumnText(c);
      // Adds the length and the first byte: "AB" gives 2 + 65 = 67, an empty text 0, as it has no
      // first byte to read.
      figures.checksum += text.size() + (text.empty() ? 0 : static_cast<unsigned char>(text.front()));
    }
  }
}

void BindAll(nrw::data::Statement& statement, const StatementTrace& trace, const StatementTrace::Execution& e) {
  for (uint32_t i = 0; i < e.valueCount; ++i) statement.Bind(static_cast<int>(i), trace.Value(e, i));
}

template <typename Run>
ReplayFigures Timed(nrw::data::Connection& conn, Run run) {
  ReplayFigures figures;
  const auto start = Clock::now();
  const double cpuStart = CpuSeconds();
  conn.ExecuteDirect("BEGIN");
  // The statements that run prepares are its locals, so they are released before COMMIT and within
  // the measured time.
  run(figures);
  conn.ExecuteDirect("COMMIT");
  figures.seconds = CpuSeconds() - cpuStart;
  figures.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  return figures;
}

}  // namespace

std::unique_ptr<nrw::data::Connection> TracingConnection(nrw::data::Connection& inner, StatementTrace& trace) {
  return std::make_unique<TracingConnectionImpl>(inner, trace);
}

ReplayFigures ReplayPreparedOnce(nrw::data::Connection& conn, const StatementTrace& trace) {
  return Timed(conn, [&](ReplayFigures& figures) {
    std::vector<std::unique_ptr<nrw::data::Statement>> prepared;
    for (const auto& text : trace.Texts()) prepared.push_back(conn.Prepare(text.sql, text.name));
    figures.prepares = static_cast<int64_t>(prepared.size());
    for (const auto& e : trace.Executions()) {
      nrw::data::Statement& statement = *prepared[e.text];
      BindAll(statement, trace, e);
      statement.Execute();
      Drain(statement, figures);
      ++figures.executions;
    }
  });
}

ReplayFigures ReplayPipelinedPerCard(nrw::data::Connection& conn, const StatementTrace& trace) {
  return Timed(conn, [&](ReplayFigures& figures) {
    std::vector<std::unique_ptr<nrw::data::Statement>> prepared;
    for (const auto& text : trace.Texts()) prepared.push_back(conn.Prepare(text.sql, text.name));
    figures.prepares = static_cast<int64_t>(prepared.size());
    // The execution of each text sent for the card under way, if any.
    std::vector<size_t> sentFor(prepared.size(), SIZE_MAX);
    const auto& executions = trace.Executions();
    // Each round takes the neighbouring executions of one contract as the group from first up to,
    // but not including, end.
    for (size_t first = 0; first < executions.size();) {
      size_t end = first;
      while (end < executions.size() && executions[end].contract == executions[first].contract) ++end;
      // The run's own statements go one after another, as in the limit.
      if (executions[first].contract != StatementTrace::kSetUp) {
        for (size_t i = first; i < end; ++i) {
          const auto& e = executions[i];
          // A statement holds one set of values at a time, so only the first execution of a text
          // in the group is sent ahead. With texts 2, 3, 2, 4 at positions 5 to 8, executions 5, 6
          // and 8 are sent; 7 finds sentFor[2] = 5, not below first = 5, and waits. Marks left by
          // earlier cards lie below first.
          if (sentFor[e.text] != SIZE_MAX && sentFor[e.text] >= first) continue;
          BindAll(*prepared[e.text], trace, e);
          prepared[e.text]->Send();
          sentFor[e.text] = i;
        }
      }
      for (size_t i = first; i < end; ++i) {
        const auto& e = executions[i];
        nrw::data::Statement& statement = *prepared[e.text];
        // An execution sent ahead has its values bound already; a repeated text is bound only
        // here, after its earlier execution has been drained.
        if (sentFor[e.text] != i) BindAll(statement, trace, e);
        statement.Execute();
        Drain(statement, figures);
        ++figures.executions;
      }
      first = end;
    }
  });
}

ReplayFigures ReplayPreparedPerCard(nrw::data::Connection& conn, const StatementTrace& trace) {
  return Timed(conn, [&](ReplayFigures& figures) {
    // The run's own statements (main query, teacher data) are prepared once
    // by any host; those of a card are prepared again for every card.
    std::vector<std::unique_ptr<nrw::data::Statement>> prepared(trace.Texts().size());
    std::vector<uint32_t> preparedFor(trace.Texts().size(), StatementTrace::kSetUp - 1);
    for (const auto& e : trace.Executions()) {
      auto& statement = prepared[e.text];
      // A set-up execution takes the statement its text already has; a card needs one prepared for
      // that card. A text run once in set-up, twice for card 4 and once for card 5 is prepared
      // three times.
      if (!statement || (e.contract != StatementTrace::kSetUp && preparedFor[e.text] != e.contract)) {
        const auto& text = trace.Texts()[e.text];
        // Without this the old statement would live until the new one had been prepared.
        statement.reset();
        // A text of its own for each card: a backend that keeps released
        // statements for the same text must not spare this variant the parse.
        statement = conn.Prepare(text.sql + "\n/* " + std::to_string(e.contract) + " */", text.name);
        preparedFor[e.text] = e.contract;
        ++figures.prepares;
      }
      BindAll(*statement, trace, e);
      statement->Execute();
      Drain(*statement, figures);
      ++figures.executions;
    }
  });
}

}  // namespace ctps::bench
