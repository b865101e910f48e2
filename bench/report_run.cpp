/*
 * Runs the work-card report once from start to finish and measures its cost. RunReport builds a
 * chain for the output: the report calls CountingSink, which counts and passes each call to the
 * JSON or PDF sink, whose stream ends in DroppingBuffer. The clocks start once that chain exists
 * and stop after the commit, and the counts are then read from the sink and the buffer. The query
 * repository and the default connection are shared state that RunReport sets before the report is
 * built.
 */
#include "bench/report_run.h"

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <streambuf>

#include "demo/demo_database.h"
#include "host/data/Nutildb.h"
#include "host/data/sql_repository.h"
#include "host/render/json_lines_sink.h"
#include "host/render/pdf_sink.h"
#include "host/report/report_builder.h"
#include "host/report/report_definition.h"
#include "plugin/nrwBaseDllReg.h"

namespace ctps::bench {
namespace {

// Takes the stream's output and forgets it, counting its bytes, so the
// output is made in full and only the write to a device is left out.
class DroppingBuffer final : public std::streambuf {
 public:
  // The put area must be set before the first write, because single characters go straight into it
  // and reach overflow only once it is full.
  DroppingBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
  int64_t Bytes() const { return dropped_ + (pptr() - pbase()); }

 protected:
  // Runs when the 16384-byte buffer is full: the pending bytes and the character that did not fit
  // are added to the count, so the 16385th single character makes it 16384 + 1 and leaves the
  // buffer empty. An eof argument carries no character and adds nothing.
  int overflow(int c) override {
    dropped_ += pptr() - pbase() + (traits_type::eq_int_type(c, traits_type::eof()) ? 0 : 1);
    setp(buffer_, buffer_ + sizeof buffer_);
    return traits_type::not_eof(c);
  }
  // Bulk writes skip the buffer and may overtake characters still pending there, which is harmless
  // because only the total matters.
  std::streamsize xsputn(const char*, std::streamsize n) override {
    dropped_ += n;
    return n;
  }

 private:
  char buffer_[1 << 14];
  int64_t dropped_ = 0;
};

// Passes every call on, as the sink itself would take it, and counts what
// the run printed.
class CountingSink final : public nrw::report::BandSink {
 public:
  CountingSink(nrw::report::BandSink* inner, const std::function<void(int64_t)>& cardStarts)
      : inner_(inner), cardStarts_(cardStarts) {}
  void BeginDocument(const nrw::report::PageDef& page) override {
    if (inner_) inner_->BeginDocument(page);
  }
  void BeginPage(int page, int physicalPage) override {
    if (inner_) inner_->BeginPage(page, physicalPage);
  }
  void Band(const nrw::report::PrintedBand& band) override {
    if (!band.pageHeaderOrFooter) {
      // Page headers and footers are not counted, so card 0 is announced by the first band of
      // content, before that band is passed on.
      if (bands == 0 && cardStarts_) cardStarts_(0);
      ++bands;
    }
    if (inner_) inner_->Band(band);
  }
  void EndPage(int page, int physicalPage) override {
    ++pages;
    if (inner_) inner_->EndPage(page, physicalPage);
  }
  void Progress(int done, int total) override {
    // The number done is also the zero-based index of the next card: after the first card it is 1.
    // When done equals total, the callback hears an index one past the last card.
    cards = done;
    if (cardStarts_) cardStarts_(done);
    if (inner_) inner_->Progress(done, total);
  }
  void EndDocument(nrw::report::RunEnd end, const std::string& message) override {
    if (inner_) inner_->EndDocument(end, message);
  }
  void BeginCard(const nrw::report::CardStart& card) override {
    if (inner_) inner_->BeginCard(card);
  }
  void BlankPage(int page, int physicalPage) override {
    ++pages;
    if (inner_) inner_->BlankPage(page, physicalPage);
  }
  void Notice(const std::string& text) override {
    if (inner_) inner_->Notice(text);
  }
  // As the sink measured says: the engine holds a card's pages only for a
  // sink that prints the page frames (the JSON lines do not). Counting
  // alone prints none.
  bool PrintsPageFrames() const override { return inner_ != nullptr && inner_->PrintsPageFrames(); }
  bool ReadsPlacedCells() const override { return inner_ != nullptr && inner_->ReadsPlacedCells(); }

  int64_t bands = 0;
  int64_t pages = 0;
  int64_t cards = 0;

 private:
  nrw::report::BandSink* inner_;
  // Held by reference, so the caller's function must outlive the sink.
  const std::function<void(int64_t)>& cardStarts_;
};

const nrw::report::ReportDefinition& Definition() {
  // Loaded on the first call and kept for the life of the process, so repeated runs share one
  // definition.
  static const nrw::report::ReportDefinition definition =
      nrw::report::LoadReportDefinition(std::string(CTPS_SOURCE_DIR) + "/reports/atualizacao_ctps.json");
  return definition;
}

}  // namespace

ReportFigures RunReport(nrw::data::Connection& conn, Output output,
                        const std::function<void(int64_t)>& cardStarts, int renderThreads) {
  nrw::data::SetRepository(nrw::data::SqlRepository({std::string(CTPS_SOURCE_DIR) + "/queries"}));
  Nutildb::SetDefaultConnection(&conn);
  const std::vector<std::pair<std::string, std::string>> params = {
      {"pDataInicial", nrw::demo::kDemoPeriodStart},
      {"pDataFinal", nrw::demo::kDemoPeriodEnd},
      {"pDataEmissao", nrw::demo::kDemoEmissionDate},
      {"pTipoCons", kAllSections},
  };

  // Declared before the stream and the sinks, so it is destroyed after them and can still take
  // anything they write while closing.
  DroppingBuffer dropped;
  std::ostream nowhere(&dropped);
  // Stays null for Output::None, which is why CountingSink tests it before each call.
  std::unique_ptr<nrw::report::BandSink> inner;
  if (output == Output::JsonLines) inner = std::make_unique<nrw::render::JsonLinesSink>(nowhere);
  if (output == Output::Pdf)
    inner = std::make_unique<nrw::render::PdfSink>(nowhere, "bench.pdf", Definition().title,
                                                   nrw::render::PdfOptions{.renderThreads = renderThreads});
  CountingSink sink(inner.get(), cardStarts);

  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  conn.ExecuteDirect("BEGIN");
  {
    // The inner scope destroys the report before the commit, so its teardown falls inside both the
    // transaction and the measured time.
    std::unique_ptr<TnrwReport> report = nrw::report::BuildReport(Definition(), params, {}, sink);
    // As the program runs it: the next card's statements sent ahead.
    report->RunPlugin([](TObject* r) { Imprimir(r); });
    report->Finish(nrw::report::RunEnd::Completed, "");
  }
  conn.ExecuteDirect("COMMIT");
  ReportFigures figures;
  figures.seconds = CpuSeconds() - cpuStart;
  figures.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Nutildb::SetDefaultConnection(nullptr);
  figures.cards = sink.cards;
  figures.bands = sink.bands;
  figures.pages = sink.pages;
  figures.bytes = dropped.Bytes();
  return figures;
}

double CpuSeconds() {
  // This clock adds up the time of all threads: two threads busy for one second give about 2 s
  // here against 1 s of wall time.
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long PeakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // A high-water mark that never falls, so a small run after a large one still reports the large
  // one's peak.
  return usage.ru_maxrss;
}

}  // namespace ctps::bench
