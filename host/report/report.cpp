#include "host/report/report.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/data/next_card_ahead.h"
#include "host/report/engine/band_binding.h"
#include "host/report/engine/band_printer.h"
#include "host/report/engine/text_metrics.h"
#include "host/sysutils/utf8.h"
#include "host/typeset/font_family.h"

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

namespace {

// Passes every call on to the host's sink, and gathers the characters of a
// card's cells that no installed font draws (they print as boxes), for the
// notice the card ends with.
class MissingCharacterWatch final : public nrw::report::BandSink {
 public:
  MissingCharacterWatch(nrw::report::BandSink& sink, const std::string& family) : sink_(sink) {
    try {
      family_ = nrw::typeset::FontFamily::Find(family);
    } catch (const Exception&) {
      // A report measured by other means than an installed family (a
      // test's metrics): there is nothing to watch.
    }
  }

  void BeginDocument(const nrw::report::PageDef& page) override { sink_.BeginDocument(page); }
  void BeginCard(const nrw::report::CardStart& card) override { sink_.BeginCard(card); }
  void BeginPage(int page, int physicalPage) override {
    // A card's footer prints when its last page ends, which is after the
    // next card began: the card is over when the next one's first page
    // opens.
    if (page == 1) {
      EndCard();
      card_ = next_;
    }
    sink_.BeginPage(page, physicalPage);
  }
  void Band(const nrw::report::PrintedBand& band) override {
    if (family_) {
      // ASCII, which every family draws, needs no look. A band prints the
      // same captions, and often the same values, card after card: another
      // text its cell printed last time with every character drawn is not
      // read again.
      std::vector<std::string>* drawn = nullptr;
      const size_t count = std::min(band.cellTexts.size(), band.band->cells.size());
      for (size_t i = 0; i < count; ++i) {
        const std::string& text = band.cellTexts[i];
        if (IsAscii(text)) continue;
        if (drawn == nullptr) {
          drawn = &drawn_[band.band];
          if (drawn->size() < count) drawn->resize(count);
        }
        std::string& last = (*drawn)[i];
        if (text == last) continue;
        if (family_->AddMissing(text, band.band->cells[i].bold, missing_))
          last.clear();
        else
          last = text;
      }
    }
    sink_.Band(band);
  }
  void EndPage(int page, int physicalPage) override { sink_.EndPage(page, physicalPage); }
  void BlankPage(int page, int physicalPage) override { sink_.BlankPage(page, physicalPage); }
  void Progress(int done, int total) override { sink_.Progress(done, total); }
  void Notice(const std::string& text) override { sink_.Notice(text); }
  bool PrintsPageFrames() const override { return sink_.PrintsPageFrames(); }
  bool ReadsPlacedCells() const override { return sink_.ReadsPlacedCells(); }
  void EndDocument(nrw::report::RunEnd end, const std::string& message) override {
    EndCard();
    sink_.EndDocument(end, message);
  }

  // The card whose first page opens next is named `card` ("Empresa 1,
  // contrato 42").
  void BeginCard(std::string card) { next_ = std::move(card); }

  // Says which characters the card printed as boxes, if any, once: when
  // the next card's first page opens, when the plug-in has printed its last
  // card (a slice of a split run ends there) or when the document ends.
  void EndCard() {
    if (missing_.empty()) return;
    // A card of hundreds of such characters (a text in a script no font
    // here has) names the first few.
    constexpr size_t kNamed = 20;
    std::string list;
    for (const char32_t c : std::u32string_view(missing_).substr(0, kNamed)) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      if (!list.empty()) list += ", ";
      list += "\"";
      Utf8Append(list, c);
      list += "\" (" + std::string(code) + ")";
    }
    if (missing_.size() > kNamed) list += " e outros " + std::to_string(missing_.size() - kNamed);
    const bool one = missing_.size() == 1;
    missing_.clear();
    sink_.Notice("Aviso: " + card_ + ": nenhuma fonte instalada tem " + (one ? "o caractere " : "os caracteres ") +
                 list + (one ? ", impresso como caixa." : ", impressos como caixas."));
  }

 private:
  nrw::report::BandSink& sink_;
  std::shared_ptr<const nrw::typeset::FontFamily> family_;
  std::u32string missing_;
  // Per band, each cell's text as last read with nothing missing.
  std::unordered_map<const nrw::report::BandDef*, std::vector<std::string>> drawn_;
  std::string card_;
  std::string next_;
};

}  // namespace

struct TnrwReport::Engine {
  Engine(const TnrwReport& report, nrw::report::Layout definition, nrw::report::BandSink& hostSink,
         std::unique_ptr<const nrw::report::TextMetrics> metrics)
      : layout(std::move(definition)),
        sink(hostSink, layout.page.fontFamily),
        binding(report, layout.outputs),
        printer(layout, sink, std::move(metrics), binding) {}

  nrw::report::Layout layout;
  MissingCharacterWatch sink;
  nrw::report::BandBinding binding;
  nrw::report::BandPrinter printer;
  CancelProbe cancelProbe;
  ProgressDisplay progressDisplay;
  // Where the run is, for the message of an error: whether a card began
  // (SetPageNo(0)), the last band it printed, and whether that band is
  // printing now.
  std::string companyColumn;
  std::string contractColumn;
  bool inCard = false;
  const nrw::report::BandDef* lastBand = nullptr;
  bool printing = false;
};

namespace {

// The field a column of the stored text gives ("FC.CodigoEmpresa").
const TField* KeyField(const TDataSet& main, const std::string& column) {
  if (column.empty()) return nullptr;
  const size_t dot = column.rfind('.');
  return main.FindField(dot == std::string::npos ? column : column.substr(dot + 1));
}

}  // namespace

// The layout is passed on as a copy, not moved: the metrics argument reads it in the same call,
// and the order in which arguments are evaluated is not fixed.
TnrwReport::TnrwReport(nrw::report::Layout layout, nrw::report::BandSink& sink)
    : TnrwReport(layout, sink, std::make_unique<nrw::report::FontMetrics>(layout.page.fontFamily)) {}

TnrwReport::TnrwReport(nrw::report::Layout layout, nrw::report::BandSink& sink,
                       std::unique_ptr<const nrw::report::TextMetrics> metrics)
    : engine_(std::make_unique<Engine>(*this, std::move(layout), sink, std::move(metrics))) {}

TnrwReport::~TnrwReport() = default;

const nrw::report::Layout& TnrwReport::GetLayout() const { return engine_->layout; }

void TnrwReport::RepPrintSection(int band) {
  if (engine_->cancelProbe && engine_->cancelProbe()) throw nrw::report::RunCancelled();
  const nrw::report::BandDef& def = nrw::report::FindBand(engine_->layout, band);
  engine_->lastBand = &def;
  engine_->printing = true;
  engine_->printer.Print(def);
  engine_->printing = false;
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

void TnrwReport::SetPageNo(int pageNo) {
  if (pageNo == 0) {
    // The card before is over: its pages go to the sink before the next
    // card is named.
    engine_->printer.EndCard();
    const TField* company = nullptr;
    const TField* contract = nullptr;
    if (QueryCount() > 0) {
      const TDataSet& main = *GetQueries(0)->GetDataQuery();
      if (!main.IsEmpty() && !main.Eof()) {
        company = KeyField(main, engine_->companyColumn);
        contract = KeyField(main, engine_->contractColumn);
      }
    }
    engine_->sink.BeginCard(company != nullptr && contract != nullptr
                                ? "Empresa " + company->AsString() + ", contrato " + contract->AsString()
                                : "registro em impressão");
    engine_->inCard = true;
    engine_->lastBand = nullptr;
    engine_->printing = false;
  }
  engine_->printer.SetLastPageNo(pageNo);
}

bool TnrwReport::CSLShowProgress(int done, int total) {
  if (engine_->progressDisplay) engine_->progressDisplay(done, total);
  engine_->printer.Progress(done, total);
  return engine_->cancelProbe && engine_->cancelProbe();
}

void TnrwReport::SetCancelProbe(CancelProbe probe) { engine_->cancelProbe = std::move(probe); }

void TnrwReport::SetProgressDisplay(ProgressDisplay display) { engine_->progressDisplay = std::move(display); }

void TnrwReport::Finish(nrw::report::RunEnd end, const std::string& message) { engine_->printer.Finish(end, message); }

int64_t TnrwReport::BandsPrinted() const { return engine_->printer.BandsPrinted(); }

void TnrwReport::SetCardKeys(std::string companyColumn, std::string contractColumn) {
  engine_->companyColumn = std::move(companyColumn);
  engine_->contractColumn = std::move(contractColumn);
}

std::pair<std::string, std::string> TnrwReport::CardKeys() const {
  return {engine_->companyColumn, engine_->contractColumn};
}

std::string TnrwReport::CardPlace() const {
  const Engine& e = *engine_;
  if (!e.inCard || QueryCount() == 0) return "";
  const TDataSet& main = *GetQueries(0)->GetDataQuery();
  if (main.IsEmpty() || main.Eof()) return "";
  const TField* company = KeyField(main, e.companyColumn);
  const TField* contract = KeyField(main, e.contractColumn);
  const std::string card = company != nullptr && contract != nullptr
                               ? "Empresa " + company->AsString() + ", contrato " + contract->AsString() + ", "
                               : "No registro em impressão, ";
  if (e.lastBand == nullptr) return card + "antes da primeira banda";
  return card + (e.printing ? "na banda " : "depois da banda ") + std::to_string(e.lastBand->number) + " (" +
         e.lastBand->name + ")";
}

std::unique_ptr<nrw::data::NextCardAhead> TnrwReport::SendNextCardAhead() const {
  if (!sendAhead_ || QueryCount() == 0) return nullptr;
  const auto* cards = dynamic_cast<const TCustomClientDataSet*>(GetQueries(0)->GetDataQuery());
  if (cards == nullptr) return nullptr;
  // The card's keys first: a value equal to the company's code is taken
  // from the company's field before any other that happens to hold it.
  std::vector<std::string> keys;
  for (const std::string& column : {engine_->companyColumn, engine_->contractColumn})
    keys.push_back(column.substr(column.rfind('.') + 1));
  return std::make_unique<nrw::data::NextCardAhead>(*cards, std::move(keys));
}

void TnrwReport::RunPlugin(const std::function<void(TObject*)>& imprimir) {
  engine_->inCard = false;
  engine_->lastBand = nullptr;
  engine_->printing = false;
  const std::unique_ptr<nrw::data::NextCardAhead> ahead = SendNextCardAhead();
  try {
    imprimir(this);
    engine_->printer.PadCard();
    engine_->sink.EndCard();
  } catch (const nrw::report::RunCancelled&) {
    throw;
  } catch (const Exception& e) {
    const std::string place = CardPlace();
    if (place.empty()) throw;
    throw Exception(place + ": " + e.Message());
  }
}
