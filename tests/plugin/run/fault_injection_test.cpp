// A database failure at any point of a run: every prepare, execute, refresh
// and step of a full run with every section selected is made to fail in
// turn. Each time the failure must reach the caller of Imprimir with its
// message, with every dataset and the instance released. The same walk goes
// through a run split in three slices, each on its own connection: every
// operation of every slice fails in turn, and the split run must fail with
// it, every slice's datasets and instances released.
#include <gmock/gmock.h>

#include <cstdio>

#include "host/data/Nutildb.h"
#include "host/report/base_dll.h"
#include "host/report/report_builder.h"
#include "host/sysutils/sysutils.h"
#include "plugin/nrwBaseDllReg.h"
#include "support/faulty_connection.h"
#include "host/data/shared_read.h"
#include "support/band_log_sink.h"
#include "support/recording_sink.h"
#include "support/sliced_print.h"
#include "support/report_fixture.h"

namespace ctps::test {
namespace {

using ::testing::HasSubstr;

class FaultInjectionTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    AddContract(1, 1, "2015-01-01", {{"DataDem", "'2020-03-20'"}});
    AddContract(1, 2, "2015-01-01");
    AddContract(1, 3, "2020-03-01", {{"FormaCalculo", "2"}});  // a teacher admitted in the period
    AddHistoryInEverySection({1, 2, 3});
    Exec("INSERT INTO ProfTipoAula VALUES (1, 1, 'Ensino Médio');");
    Exec("INSERT INTO FuncContratoProf VALUES (1, 3, '2019-02-01', 1, 600, 120);"
         "INSERT INTO FuncSalarioProf VALUES (1, 3, '2019-02-01', 1, 1, 45.5);"
         "INSERT INTO Rescisao VALUES (1, 1, '2020-03-20', 1, '2020-03-25', 1, 1, '2020-03-01', 19, 0, 0, 1);");
  }

  struct Outcome {
    bool failed = false;
    std::string error;
    std::vector<int> bands;
    int liveDatasets = 0;
    int liveInstances = 0;
  };

  // One run whose database operations inside Imprimir go through `faulty`,
  // armed to fail the `failAt`-th (0: none). The report is built, and its
  // main query read, before the wrapper is armed: that is the host's part.
  Outcome RunFailingAt(FaultyConnection& faulty, int64_t failAt) {
    Outcome out;
    RecordingSink sink;
    {
      std::unique_ptr<TnrwReport> report =
          nrw::report::BuildReport(ShippedDefinition(), {params_.begin(), params_.end()}, {}, sink);
      faulty.Arm(failAt);
      try {
        Imprimir(report.get());
      } catch (const Exception& e) {
        out.failed = true;
        out.error = e.Message();
      }
      faulty.Disarm();
    }
    for (const auto& band : sink.bands) out.bands.push_back(band.number);
    out.liveDatasets = TDataSet::LiveCount();
    out.liveInstances = TnrwBaseDll::LiveCount();
    return out;
  }

  const Params params_ = With(MarchOf2020(";1;2;3;4;5;6;7;8;9;11;"), {{"pNumeroCopias", "2"}});
};

TEST_P(FaultInjectionTest, EveryDatabaseOperationOfARunCanFailCleanly) {
  FaultyConnection faulty(Db());
  Nutildb::SetDefaultConnection(&faulty);

  const Outcome clean = RunFailingAt(faulty, 0);
  ASSERT_FALSE(clean.failed) << clean.error;
  const int64_t points = faulty.Count();
  // The fixture must reach every kind of operation, or the walk proves little.
  ASSERT_GT(faulty.Count(FaultKind::Prepare), 0);
  ASSERT_GT(faulty.Count(FaultKind::Execute), 0);
  ASSERT_GT(faulty.Count(FaultKind::Refresh), 0);
  ASSERT_GT(faulty.Count(FaultKind::Step), 0);
  // Every contract printed its card, with data in every section.
  ASSERT_EQ(std::count(clean.bands.begin(), clean.bands.end(), 8), 6);
  // Empty only: the termination of the two contracts still employed, in both copies.
  ASSERT_EQ(std::count(clean.bands.begin(), clean.bands.end(), 28), 4);
  ASSERT_EQ(std::count(clean.bands.begin(), clean.bands.end(), 32), 2) << "the teacher's tables";

  int64_t k = 1;
  for (;; ++k) {
    const Outcome run = RunFailingAt(faulty, k);
    if (!faulty.Fired()) {
      // The first k past the last operation: a complete run, as without the wrapper armed.
      EXPECT_FALSE(run.failed) << "k=" << k << ": " << run.error;
      EXPECT_EQ(run.bands, clean.bands);
      break;
    }
    EXPECT_TRUE(run.failed) << "k=" << k << ": the failure did not reach the caller of Imprimir";
    EXPECT_THAT(run.error, HasSubstr(faulty.FiredMessage())) << "k=" << k;
    EXPECT_EQ(run.liveDatasets, 0) << "k=" << k << " (" << faulty.FiredMessage() << ")";
    EXPECT_EQ(run.liveInstances, 0) << "k=" << k << " (" << faulty.FiredMessage() << ")";
    if (testing::Test::HasFailure()) break;  // one broken point tells; the rest would repeat it
  }
  EXPECT_EQ(k, points + 1) << "a run completed before every operation had failed once";
  std::printf("[ fault injection ] %lld fault points tried: %lld prepares, %lld executes, %lld refreshes, %lld steps\n",
              static_cast<long long>(k - 1), static_cast<long long>(faulty.Count(FaultKind::Prepare)),
              static_cast<long long>(faulty.Count(FaultKind::Execute)),
              static_cast<long long>(faulty.Count(FaultKind::Refresh)),
              static_cast<long long>(faulty.Count(FaultKind::Step)));
  Nutildb::SetDefaultConnection(&Db());
}

TEST_P(FaultInjectionTest, EveryDatabaseOperationOfEachSliceCanFailCleanly) {
  constexpr int kSlices = 3;
  std::vector<std::unique_ptr<nrw::data::Connection>> inner;
  std::vector<std::unique_ptr<FaultyConnection>> faulty;
  std::vector<nrw::data::Connection*> connections;
  for (int i = 0; i < kSlices; ++i) {
    inner.push_back(OpenAnother());
    faulty.push_back(std::make_unique<FaultyConnection>(*inner.back()));
    connections.push_back(faulty.back().get());
  }
  const auto watcher = OpenAnother();
  // One split run with slice `slice` armed to fail at its `failAt`-th
  // operation (0: none); each run in a read transaction of its own, as the
  // program's runs are.
  const auto run = [&](int slice, int64_t failAt) {
    std::vector<nrw::data::Connection*> plain;
    for (const auto& connection : inner) plain.push_back(connection.get());
    nrw::data::BeginSharedRead(plain, "", watcher.get());
    Outcome out;
    BandLogSink sink;
    for (int i = 0; i < kSlices; ++i) faulty[static_cast<size_t>(i)]->Arm(i == slice ? failAt : 0);
    try {
      PrintInSlices(ShippedDefinition(), params_, connections, sink);
    } catch (const Exception& e) {
      out.failed = true;
      out.error = e.Message();
    }
    for (const auto& connection : faulty) connection->Disarm();
    for (nrw::data::Connection* connection : plain) connection->ExecuteDirect("COMMIT");
    out.liveDatasets = TDataSet::LiveCount();
    out.liveInstances = TnrwBaseDll::LiveCount();
    return std::make_pair(out, sink.log);
  };

  const auto [clean, cleanLog] = run(-1, 0);
  ASSERT_FALSE(clean.failed) << clean.error;
  std::vector<int64_t> points;
  for (const auto& connection : faulty) points.push_back(connection->Count());
  // The slices have cards of their own, their lookback, and work to fail.
  int64_t all = 0;
  for (const int64_t count : points) all += count;
  ASSERT_GT(all, 0);

  int64_t tried = 0;
  int64_t dropped = 0;
  for (int slice = 0; slice < kSlices; ++slice) {
    FaultyConnection& armed = *faulty[static_cast<size_t>(slice)];
    int64_t k = 1;
    for (int idle = 0;; ++k) {
      const auto [outcome, log] = run(slice, k);
      // A thread takes the next slice when it is free: this one may have
      // had none to take in this run. Try again.
      if (!armed.Fired() && armed.Count() == 0 && ++idle < 50) {
        --k;
        continue;
      }
      if (!armed.Fired()) {
        EXPECT_FALSE(outcome.failed) << "slice " << slice << " k=" << k << ": " << outcome.error;
        EXPECT_EQ(log, cleanLog) << "slice " << slice << " k=" << k;
        break;
      }
      // The set-up run ahead on the connections beside the main query's
      // drops its failures: the slices run the same queries themselves.
      // One that fired there leaves the run whole, as if it never fired.
      if (!outcome.failed) {
        EXPECT_EQ(log, cleanLog) << "slice " << slice << " k=" << k << ": " << armed.FiredMessage();
        ++dropped;
        continue;
      }
      EXPECT_THAT(outcome.error, HasSubstr(armed.FiredMessage())) << "slice " << slice << " k=" << k;
      EXPECT_EQ(outcome.liveDatasets, 0) << "slice " << slice << " k=" << k << " (" << armed.FiredMessage() << ")";
      EXPECT_EQ(outcome.liveInstances, 0) << "slice " << slice << " k=" << k << " (" << armed.FiredMessage() << ")";
      if (testing::Test::HasFailure()) return;
    }
    // A thread takes whichever slice is next when it is free, and the
    // set-up's queries run on the connection of the slice that first asks
    // for them, so a connection's operations vary from run to run: every
    // one of this run's failed cleanly, and there were some.
    EXPECT_GT(k, 1) << "slice " << slice;
    tried += k - 1;
  }
  std::printf("[ fault injection ] %lld fault points tried over %d slices, %lld in the set-up run ahead\n",
              static_cast<long long>(tried), kSlices, static_cast<long long>(dropped));
}

CTPS_ON_EVERY_DATABASE(FaultInjectionTest);

}  // namespace
}  // namespace ctps::test
