// The report printed in slices on their own threads and connections, as
// run --jobs prints it: every band, page and progress call the same as one
// instance printing every contract, for any number of slices; and a cancel
// keeps the cards before the first one not printed whole, releasing all.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "demo/demo_database.h"
#include "host/data/Nutildb.h"
#include "host/data/shared_read.h"
#include "host/data/shared_results.h"
#include "host/data/sql_repository.h"
#include "host/report/base_dll.h"
#include "host/report/report_builder.h"
#include "host/report/report_definition.h"
#include "plugin/bands.h"
#include "plugin/nrwBaseDllReg.h"
#include "support/band_log_sink.h"
#include "support/exception_message.h"
#include "support/shipped_queries.h"
#include "support/sliced_print.h"
#include "support/test_database.h"

namespace ctps::test {
namespace {

// A sink that makes its output in pieces, formatted on the slice's thread
// or apart, on a thread of its own (BandSink::FormatsPiecesApart): a line a
// call, with the page of the card but not the physical page, which a piece
// does not know.
class PieceLogSink : public nrw::report::BandSink {
 public:
  PieceLogSink(std::ostream& out, bool apart) : out_(out), apart_(apart) {}
  void BeginDocument(const nrw::report::PageDef&) override { out_ << "document\n"; }
  void BeginCard(const nrw::report::CardStart& card) override { out_ << "card " << card.registration << "\n"; }
  void BeginPage(int page, int) override { out_ << "page " << page << "\n"; }
  void Band(const nrw::report::PrintedBand& band) override {
    out_ << "band " << band.number << " " << band.page;
    for (const std::string& text : band.cellTexts) out_ << " [" << text << "]";
    out_ << "\n";
  }
  void EndPage(int page, int) override { out_ << "end page " << page << "\n"; }
  void Progress(int done, int total) override { out_ << "progress " << done << " " << total << "\n"; }
  void EndDocument(nrw::report::RunEnd end, const std::string&) override { out_ << "end " << static_cast<int>(end) << "\n"; }
  std::unique_ptr<nrw::report::BandSink> NewPiece(std::ostream& out) const override {
    return std::make_unique<PieceLogSink>(out, apart_);
  }
  void WritePiece(std::string_view bytes, int) override { out_ << bytes; }
  bool FormatsPiecesApart() const override { return apart_; }

 private:
  std::ostream& out_;
  bool apart_;
};

class SlicedRunTest : public DatabaseTest {
 protected:
  void Populate() override {
    nrw::data::SetRepository(nrw::data::SqlRepository({ctps::test::ShippedQueryFolder()}));
    nrw::demo::CreateDemoDatabase(Db(), nrw::demo::DemoOptions{});
  }

  static const nrw::report::ReportDefinition& Definition() {
    static const nrw::report::ReportDefinition definition =
        nrw::report::LoadReportDefinition(std::string(CTPS_SOURCE_DIR) + "/reports/atualizacao_ctps.json");
    return definition;
  }

  // The demo's period with every section, each card in two copies.
  static Params DemoParams() {
    return {{"pDataInicial", nrw::demo::kDemoPeriodStart}, {"pDataFinal", nrw::demo::kDemoPeriodEnd},
            {"pDataEmissao", nrw::demo::kDemoEmissionDate}, {"pTipoCons", ";1;2;3;4;5;6;7;8;9;11;"},
            {"pNumeroCopias", "2"}};
  }

  // One instance printing every contract, on the test's own connection.
  std::string OneInstance() {
    BandLogSink sink;
    const Params params = DemoParams();
    {
      std::unique_ptr<TnrwReport> report = nrw::report::BuildReport(Definition(), {params.begin(), params.end()}, {}, sink);
      Imprimir(report.get());
      report->Finish(nrw::report::RunEnd::Completed, "");
    }
    return sink.log;
  }

  std::string OneInstancePieceLog() {
    std::ostringstream log;
    PieceLogSink sink(log, false);
    const Params params = DemoParams();
    {
      std::unique_ptr<TnrwReport> report = nrw::report::BuildReport(Definition(), {params.begin(), params.end()}, {}, sink);
      Imprimir(report.get());
      report->Finish(nrw::report::RunEnd::Completed, "");
    }
    return log.str();
  }

  // `count` more connections to the test's database, in one shared read.
  std::vector<std::unique_ptr<nrw::data::Connection>> Connections(int count) {
    std::vector<std::unique_ptr<nrw::data::Connection>> open;
    std::vector<nrw::data::Connection*> all;
    for (int i = 0; i < count; ++i) {
      open.push_back(OpenAnother());
      all.push_back(open.back().get());
    }
    const auto watcher = OpenAnother();
    nrw::data::BeginSharedRead(all, "", watcher.get());
    return open;
  }

  static std::vector<nrw::data::Connection*> Pointers(const std::vector<std::unique_ptr<nrw::data::Connection>>& open) {
    std::vector<nrw::data::Connection*> all;
    for (const auto& connection : open) all.push_back(connection.get());
    return all;
  }
};

TEST_P(SlicedRunTest, PrintsExactlyWhatOneInstancePrints) {
  const std::string one = OneInstance();
  // The demo holds teachers, whose tables print, and every card twice.
  ASSERT_NE(one.find("band " + std::to_string(band::kTeacherSalaryHeader) + " "), std::string::npos);
  ASSERT_NE(one.find("progress 40 40\n"), std::string::npos);
  // Threads and slices: a slice for each thread, and more slices than
  // threads, each thread taking the next as it frees up; slices of one
  // card, and more slices asked for than there are cards.
  const std::pair<int, int> splits[] = {{2, 2}, {3, 3}, {7, 7}, {40, 40}, {3, 10}, {4, 40}, {5, 64}};
  for (const auto& [threads, slices] : splits) {
    const auto connections = Connections(threads);
    BandLogSink sink;
    EXPECT_EQ(PrintInSlices(Definition(), DemoParams(), Pointers(connections), sink, {}, slices),
              nrw::report::RunEnd::Completed);
    EXPECT_EQ(sink.log, one) << threads << " threads, " << slices << " slices";
    EXPECT_EQ(TDataSet::LiveCount(), 0) << threads << " threads, " << slices << " slices";
    EXPECT_EQ(TnrwBaseDll::LiveCount(), 0) << threads << " threads, " << slices << " slices";
  }
}

// A sink that makes pieces gets the same bytes whether a slice's thread
// formats them or a thread of the slice's own does, and a cancel keeps the
// first cards whole either way.
TEST_P(SlicedRunTest, PiecesFormattedApartAreThePiecesOfOneInstance) {
  const std::string one = OneInstancePieceLog();
  ASSERT_NE(one.find("progress 40 40\n"), std::string::npos);
  for (const bool apart : {false, true}) {
    for (const auto& [threads, slices] : {std::pair{3, 3}, std::pair{4, 40}, std::pair{2, 7}}) {
      const auto connections = Connections(threads);
      std::ostringstream log;
      PieceLogSink sink(log, apart);
      EXPECT_EQ(PrintInSlices(Definition(), DemoParams(), Pointers(connections), sink, {}, slices),
                nrw::report::RunEnd::Completed);
      EXPECT_EQ(log.str(), one) << apart << ": " << threads << " threads, " << slices << " slices";
    }
    for (const int asked : {1, 150, 600}) {
      const auto connections = Connections(4);
      std::atomic<int> probes{0};
      std::ostringstream log;
      PieceLogSink sink(log, apart);
      EXPECT_EQ(PrintInSlices(Definition(), DemoParams(), Pointers(connections), sink,
                              [&probes, asked] { return ++probes > asked; }),
                nrw::report::RunEnd::Cancelled);
      const std::string printed = log.str();
      const std::string kept = printed.substr(0, printed.rfind("end "));
      EXPECT_EQ(one.substr(0, kept.size()), kept) << apart << ": " << asked;
      EXPECT_TRUE(kept == "document\n" || kept.rfind("progress ") > kept.rfind("end page"))
          << "the output stops after a card's progress: " << apart << ": " << asked;
      EXPECT_EQ(printed.substr(kept.size()), "end 1\n") << apart << ": " << asked;
      EXPECT_EQ(TDataSet::LiveCount(), 0) << asked;
    }
  }
}

// However far each slice got when the user asked to stop, the output holds
// whole cards, the first ones, in order.
TEST_P(SlicedRunTest, ACancelKeepsTheCardsBeforeTheFirstNotPrinted) {
  const std::string one = OneInstance();
  for (const int asked : {1, 150, 600}) {
    const auto connections = Connections(4);
    std::atomic<int> probes{0};
    BandLogSink sink;
    const nrw::report::RunEnd end =
        PrintInSlices(Definition(), DemoParams(), Pointers(connections), sink, [&probes, asked] { return ++probes > asked; });
    EXPECT_EQ(end, nrw::report::RunEnd::Cancelled) << asked;
    const std::string kept = sink.log.substr(0, sink.log.rfind("end "));
    EXPECT_EQ(one.substr(0, kept.size()), kept) << asked;
    EXPECT_TRUE(kept.rfind("document", 0) == 0 && (kept.find('\n') + 1 == kept.size() ||
                                                   kept.rfind("progress ") > kept.rfind("end page")))
        << "the output stops after a card's progress: " << asked;
    EXPECT_EQ(sink.log.substr(kept.size()), "end 1 \n") << asked;
    EXPECT_EQ(TDataSet::LiveCount(), 0) << asked;
    EXPECT_EQ(TnrwBaseDll::LiveCount(), 0) << asked;
  }
}

// The set-up's queries (the three teacher datasets over the whole
// selection) run once a run, on the connections beside the main query's,
// however many instances run the set-up ahead and however many slices take
// a copy; a set-up that fails there fails the run as one instance fails,
// with nothing left open.
TEST_P(SlicedRunTest, TheSetUpRunsOnceBesideTheMainQuery) {
  constexpr int kSetUpQueries = 3;
  for (const auto& [threads, slices] : {std::pair{2, 2}, std::pair{4, 16}, std::pair{8, 8}}) {
    const auto connections = Connections(threads);
    nrw::data::SharedResults results;
    BandLogSink sink;
    EXPECT_EQ(PrintInSlices(Definition(), DemoParams(), Pointers(connections), sink, {}, slices, &results),
              nrw::report::RunEnd::Completed);
    EXPECT_EQ(results.Runs(), kSetUpQueries) << threads << " threads";
    EXPECT_GE(results.Copies(), kSetUpQueries * slices) << threads << " threads";
  }
  Params wrong = DemoParams();
  wrong["pDataFinal"] = "01/01/2000";
  const auto connections = Connections(4);
  BandLogSink sink;
  EXPECT_EXCEPTION_MESSAGE(PrintInSlices(Definition(), wrong, Pointers(connections), sink),
                           "Data Final não pode ser menor que a Data Inicial.");
  EXPECT_EQ(TDataSet::LiveCount(), 0);
  EXPECT_EQ(TnrwBaseDll::LiveCount(), 0);
}

CTPS_ON_EVERY_DATABASE(SlicedRunTest);

}  // namespace
}  // namespace ctps::test
