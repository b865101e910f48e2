// The plug-in's test fixture: a database with the host's schema (SQLite in
// memory, or PostgreSQL for a TEST_P instantiated on every database), a
// report built from the shipped definition over it, and a run of the plug-in
// through Imprimir, recorded band by band.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/data/backend.h"
#include "host/report/report_definition.h"
#include "support/recording_sink.h"
#include "support/report_params.h"
#include "support/test_database.h"

namespace ctps::test {

struct RunResult {
  std::vector<RecordedBand> bands;
  std::vector<std::pair<int, int>> progress;
  int pageEnds = 0;
  bool failed = false;
  bool cancelled = false;     // the engine stopped the run in a card (RunCancelled)
  std::string error;          // the Exception's message when the run failed
  int liveDatasetsAfter = 0;  // datasets alive once the run is over
  int liveInstancesAfter = 0;

  // The band numbers in printing order.
  std::vector<int> Numbers() const;
  // The bands of one number, in printing order.
  std::vector<RecordedBand> Of(int number) const;
  // The bands printed between the first band `from` and the next band `to`.
  std::vector<int> NumbersBetween(int from, int to) const;
};

// A TEST_F runs on SQLite; a TEST_P on the database of its parameter.
class ReportFixture : public DatabaseTest {
 protected:
  // The host's schema, the shipped queries and one company.
  void Populate() override;
  void TearDown() override;

  // Lays a stored query of the test's own over the shipped repository.
  void OverrideQuery(const std::string& name, const std::string& text);
  // A contract with plausible defaults; `extra` sets further columns
  // ("DataDem" -> "'2020-05-31'", values are SQL literals).
  void AddContract(int company, int contract, const std::string& admission,
                   const std::map<std::string, std::string>& extra = {});
  // The reference rows and, for each of `contracts` of company 1, one row
  // in March 2020 in every history table, so a run over 01/03/2020 to
  // 31/03/2020 prints every section with a row. The contracts must exist.
  void AddHistoryInEverySection(const std::vector<int>& contracts);

  // Runs the report with the definition's defaults, then `params`, without
  // the parameters named in `removed`. `cancelAt`: the progress call with
  // that count asks to cancel (0: never).
  RunResult Run(const Params& params, const std::vector<std::string>& removed = {}, int cancelAt = 0);

  // An ISO date ("2020-03-02", or with its time of day) as a literal of the
  // fixture database: a date value on every database, where a quoted text
  // is one only to SQLite.
  std::string DateLiteral(const std::string& iso) const;
  // The shipped definition, as the runs use it.
  static const nrw::report::ReportDefinition& ShippedDefinition();
  // The height of the page body of a definition: what bands share between
  // the page header and footer.
  static double BodyHeight(const nrw::report::ReportDefinition& definition);

  // When set, the runs' cancel probe also answers this, asked with what was
  // printed so far.
  std::function<bool(const RecordingSink&)> cancelWhen;
  // When set, the runs use the shipped definition as this changes it.
  std::function<void(nrw::report::ReportDefinition&)> adjustDefinition;
  // Whether Run sends the next card's statements ahead while a card prints,
  // as the program does (TnrwReport::SetSendAhead).
  bool sendAhead = true;

 private:
  std::string overlayDir_;
};

}  // namespace ctps::test
