#include "host/report/report.h"

#include <string>

#include "host/report/engine/band_binding.h"
#include "host/report/engine/band_printer.h"
#include "host/report/engine/text_metrics.h"

namespace nrw::report {
RunCancelled::RunCancelled() : Exception("Relatório cancelado pelo usuário.") {}
RunCancelled::~RunCancelled() = default;
}  // namespace nrw::report

TnpqQuery::TnpqQuery(std::unique_ptr<TDataSet> dataset) : dataset_(std::move(dataset)) {}
TnpqQuery::~TnpqQuery() = default;

TnpqPowerQuery::TnpqPowerQuery() = default;
TnpqPowerQuery::~TnpqPowerQuery() = default;

TnpqQuery* TnpqPowerQuery::GetQueries(int index) const {
  if (index < 0 || index >= QueryCount())
    throw Exception("Consulta " + std::to_string(index) + " não existe no relatório.");
  return queries_[static_cast<size_t>(index)].get();
}

void TnpqPowerQuery::AddQuery(std::unique_ptr<TnpqQuery> query) { queries_.push_back(std::move(query)); }

struct TnrwReport::Engine {
  Engine(const TnrwReport& report, nrw::report::Layout definition, nrw::report::BandSink& sink,
         std::unique_ptr<const nrw::report::TextMetrics> metrics)
      : layout(std::move(definition)),
        sink(sink),
        binding(report, layout.outputs),
        printer(layout, sink, std::move(metrics), binding) {}

  nrw::report::Layout layout;
  nrw::report::BandSink& sink;
  nrw::report::BandBinding binding;
  nrw::report::BandPrinter printer;
  CancelProbe cancelProbe;
  ProgressDisplay progressDisplay;
};

TnrwReport::TnrwReport(nrw::report::Layout layout, nrw::report::BandSink& sink)
    : TnrwReport(layout, sink, std::make_unique<nrw::report::FontMetrics>(layout.page.fontFamily)) {}

TnrwReport::TnrwReport(nrw::report::Layout layout, nrw::report::BandSink& sink,
                       std::unique_ptr<const nrw::report::TextMetrics> metrics)
    : engine_(std::make_unique<Engine>(*this, std::move(layout), sink, std::move(metrics))) {}

TnrwReport::~TnrwReport() = default;

const nrw::report::Layout& TnrwReport::GetLayout() const { return engine_->layout; }

void TnrwReport::RepPrintSection(int band) {
  if (engine_->cancelProbe && engine_->cancelProbe()) throw nrw::report::RunCancelled();
  engine_->printer.Print(nrw::report::FindBand(engine_->layout, band));
}

bool TnrwReport::CanPrintSection(const std::vector<int>& list) const {
  if (list.size() % 2 != 0)
    throw Exception("CanPrintSection: a lista deve ter pares (banda, linhas); recebeu " +
                    std::to_string(list.size()) + " números.");
  const nrw::report::BandPrinter& printer = engine_->printer;
  const nrw::report::Layout& layout = engine_->layout;
  double needed = 0;
  for (size_t i = 0; i < list.size(); i += 2) {
    const int band = list[i];
    const int rows = list[i + 1];
    needed += printer.MeasuredHeight(nrw::report::FindBand(layout, band));
    if (rows > 0) needed += rows * printer.MeasuredHeight(nrw::report::FindBand(layout, band + 1));
  }
  return printer.Fits(needed);
}

void TnrwReport::SetCSLIsPageEnd(bool value) {
  if (value) engine_->printer.EndPage();
}

void TnrwReport::SetPageNo(int pageNo) { engine_->printer.SetLastPageNo(pageNo); }

bool TnrwReport::CSLShowProgress(int done, int total) {
  if (engine_->progressDisplay) engine_->progressDisplay(done, total);
  engine_->sink.Progress(done, total);
  return engine_->cancelProbe && engine_->cancelProbe();
}

void TnrwReport::SetCancelProbe(CancelProbe probe) { engine_->cancelProbe = std::move(probe); }

void TnrwReport::SetProgressDisplay(ProgressDisplay display) { engine_->progressDisplay = std::move(display); }

void TnrwReport::Finish(nrw::report::RunEnd end, const std::string& message) { engine_->printer.Finish(end, message); }

int64_t TnrwReport::BandsPrinted() const { return engine_->printer.BandsPrinted(); }
