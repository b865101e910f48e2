#include "host/report/report.h"

#include <algorithm>
#include <string>
#include <string_view>

using nrw::report::BandDef;
using nrw::report::CellDef;
using nrw::report::CellSource;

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

double BodyHeight(const nrw::report::Layout& layout) {
  const auto& page = layout.page;
  return page.heightMm - page.marginTopMm - page.marginBottomMm -
         (layout.hasPageHeader ? layout.pageHeader.heightMm : 0) -
         (layout.hasPageFooter ? layout.pageFooter.heightMm : 0);
}

const BandDef& FindBand(const nrw::report::Layout& layout, int number) {
  const BandDef* band = layout.Find(number);
  if (band == nullptr) throw Exception("Banda " + std::to_string(number) + " não existe no layout do relatório.");
  return *band;
}

// A band's own texts go out in the printed band, and come back however the
// sink returns: its text cells stay written from one print to the next.
class LentTexts {
 public:
  LentTexts(std::vector<std::string>& printed, std::vector<std::string>& kept) : printed_(printed), kept_(kept) {
    printed_.swap(kept_);
  }
  ~LentTexts() { printed_.swap(kept_); }
  LentTexts(const LentTexts&) = delete;
  LentTexts& operator=(const LentTexts&) = delete;

 private:
  std::vector<std::string>& printed_;
  std::vector<std::string>& kept_;
};

constexpr std::string_view kContinued = " (continuação)";

}  // namespace

TnrwReport::TnrwReport(nrw::report::Layout layout, nrw::report::BandSink& sink)
    : TnrwReport(layout, sink, std::make_unique<nrw::report::FontMetrics>(layout.page.fontFamily)) {}

TnrwReport::TnrwReport(nrw::report::Layout layout, nrw::report::BandSink& sink,
                       std::unique_ptr<const nrw::report::TextMetrics> metrics)
    : layout_(std::move(layout)),
      sink_(sink),
      metrics_(std::move(metrics)),
      paginator_(std::make_unique<nrw::report::Paginator>(BodyHeight(layout_))) {
  for (const auto& [number, band] : layout_.bands) {
    const BandDef* header = band.continues != 0 ? layout_.Find(band.continues) : nullptr;
    if (header == nullptr || header == &band) continue;
    auto [at, added] = keepWith_.emplace(header, band.heightMm);
    if (!added) at->second = std::min(at->second, band.heightMm);
  }
  printed_.outputNames = &layout_.outputs;
  printed_.outputValues.resize(layout_.outputs.size());
  frame_.outputNames = &layout_.outputs;
  sink_.BeginDocument(layout_.page);
}

TnrwReport::~TnrwReport() = default;

double TnrwReport::BodyTopMm() const {
  return layout_.page.marginTopMm + (layout_.hasPageHeader ? layout_.pageHeader.heightMm : 0);
}

void TnrwReport::RepPrintSection(int band) {
  if (cancelProbe_ && cancelProbe_()) throw nrw::report::RunCancelled();
  const BandDef& def = FindBand(layout_, band);
  RefreshOutputs();
  ResolvedItems& resolved = CellItems(def);
  const LentTexts lent(printed_.cellTexts, resolved.texts);
  ResolveCells(def, resolved.items, resolved.fieldAt, printed_.cellTexts);
  bandLayout_.LayOut(def, printed_.cellTexts, layout_.page, *metrics_);

  nrw::report::BandShape shape;
  shape.heightMm = bandLayout_.HeightMm();
  shape.lines = bandLayout_.Lines();
  const BandDef* header = def.continues != 0 ? layout_.Find(def.continues) : nullptr;
  if (header != nullptr && header != &def) shape.continuationMm = Continuation(def.continues).layout.HeightMm();
  const auto keep = keepWith_.find(&def);
  if (keep != keepWith_.end()) shape.keepWithNextMm = keep->second;
  paginator_->Place(shape, pieces_);

  printed_.band = &def;
  printed_.number = def.number;
  printed_.pageHeaderOrFooter = false;
  printed_.continuation = false;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    const nrw::report::Piece& piece = pieces_[i];
    if (piece.endsPage) ClosePage();
    if (piece.startsPage) OpenPage();
    if (piece.continuation) EmitContinuation(def.continues);
    if (i == 0 && piece.endsPage && resolved.numbersPages) {
      // Resolved before the engine knew the band would end the page: its
      // page number is the new page's. Its lines are laid out again; the
      // pieces keep the heights measured first, which a digit hardly changes.
      ResolveCells(def, resolved.items, resolved.fieldAt, printed_.cellTexts);
      bandLayout_.LayOut(def, printed_.cellTexts, layout_.page, *metrics_);
    }
    printed_.page = page_;
    printed_.physicalPage = physicalPage_;
    printed_.topMm = BodyTopMm() + piece.topMm;
    printed_.heightMm = piece.toMm - piece.fromMm;
    printed_.piece = static_cast<int>(i);
    printed_.lastPiece = i + 1 == pieces_.size();
    bandLayout_.Place(piece.fromMm, piece.toMm, printed_.lastPiece, printed_.topMm, layout_.page.marginLeftMm,
                      printed_.cells);
    sink_.Band(printed_);
  }
  if (keep != keepWith_.end()) KeepForContinuation(def, printed_.cellTexts);
  ++bandsPrinted_;
}

double TnrwReport::MeasuredHeight(int number) const {
  const BandDef& band = FindBand(layout_, number);
  ResolveAsNow(band, probeTexts_);
  probeLayout_.LayOut(band, probeTexts_, layout_.page, *metrics_);
  return probeLayout_.HeightMm();
}

bool TnrwReport::CanPrintSection(const std::vector<int>& list) const {
  if (list.size() % 2 != 0)
    throw Exception("CanPrintSection: a lista deve ter pares (banda, linhas); recebeu " +
                    std::to_string(list.size()) + " números.");
  double needed = 0;
  for (size_t i = 0; i < list.size(); i += 2) {
    const int band = list[i];
    const int rows = list[i + 1];
    needed += MeasuredHeight(band);
    if (rows > 0) needed += rows * MeasuredHeight(band + 1);
  }
  return paginator_->Fits(needed);
}

void TnrwReport::SetCSLIsPageEnd(bool value) {
  if (value && paginator_->PageOpen()) {
    ClosePage();
    paginator_->EndPage();
  }
}

void TnrwReport::SetPageNo(int pageNo) { lastPageNo_ = pageNo; }

bool TnrwReport::CSLShowProgress(int done, int total) {
  if (progressDisplay_) progressDisplay_(done, total);
  sink_.Progress(done, total);
  return cancelProbe_ && cancelProbe_();
}

void TnrwReport::Finish(nrw::report::RunEnd end, const std::string& message) {
  if (finished_) return;
  finished_ = true;
  if (paginator_->PageOpen()) {
    ClosePage();
    paginator_->EndPage();
  }
  sink_.EndDocument(end, message);
}

void TnrwReport::OpenPage() {
  page_ = ++lastPageNo_;
  ++physicalPage_;
  sink_.BeginPage(page_, physicalPage_);
  if (layout_.hasPageHeader) EmitFrame(layout_.pageHeader, layout_.page.marginTopMm);
}

void TnrwReport::ClosePage() {
  if (layout_.hasPageFooter)
    EmitFrame(layout_.pageFooter, layout_.page.heightMm - layout_.page.marginBottomMm - layout_.pageFooter.heightMm);
  sink_.EndPage(page_, physicalPage_);
}

const std::vector<const TnpqParamItem*>& TnrwReport::OutputItems() {
  if (outputItems_.generation != params_.Generation()) {
    outputItems_.items.clear();
    for (const std::string& name : layout_.outputs)
      outputItems_.items.push_back(params_.ParamUnCheck(name));
    outputItems_.generation = params_.Generation();
  }
  return outputItems_.items;
}

TnrwReport::ResolvedItems& TnrwReport::CellItems(const BandDef& band) {
  ResolvedItems& resolved = cellItems_[&band];
  if (resolved.generation != params_.Generation()) {
    resolved.items.clear();
    for (const CellDef& cell : band.cells)
      resolved.items.push_back(cell.source == CellSource::Parameter ? params_.ParamUnCheck(cell.value) : nullptr);
    resolved.generation = params_.Generation();
  }
  if (resolved.texts.size() != band.cells.size()) {
    resolved.texts.resize(band.cells.size());
    resolved.fieldAt.assign(band.cells.size(), -1);
    resolved.numbersPages = std::any_of(band.cells.begin(), band.cells.end(),
                                        [](const CellDef& cell) { return cell.source == CellSource::PageNumber; });
    for (size_t i = 0; i < band.cells.size(); ++i)
      if (band.cells[i].source == CellSource::Text)
        ResolveCell(band.cells[i], nullptr, resolved.texts[i], resolved.fieldAt[i]);
  }
  return resolved;
}

void TnrwReport::ResolveCell(const CellDef& cell, const TnpqParamItem* item, std::string& text, int& fieldAt) const {
  switch (cell.source) {
    case CellSource::Text:
      text = cell.value;
      return;
    case CellSource::PageNumber:
      // The page open, or else the one the band will open.
      text = cell.prefix + std::to_string(paginator_->PageOpen() ? page_ : lastPageNo_ + 1);
      return;
    case CellSource::Parameter:
      if (item == nullptr)
        text = cell.prefix;
      else if (cell.prefix.empty())
        text = item->GetAsString();
      else
        (text = cell.prefix) += item->GetAsString();
      return;
    case CellSource::Field: {
      text = cell.prefix;
      // Outside the loop (a footer printed after the last contract) there is
      // no current row, and the cell is left blank rather than failing.
      const TDataSet* main = QueryCount() > 0 ? GetQueries(0)->GetDataQuery() : nullptr;
      if (main == nullptr || main->IsEmpty() || main->Eof()) return;
      // The field found last time, if it is still the one of that name (the
      // query may have been opened again with other columns).
      if (fieldAt < 0 || fieldAt >= main->FieldCount() || !SameText(main->Fields(fieldAt).FieldName(), cell.value))
        fieldAt = main->FieldByName(cell.value).Index();
      text += main->Fields(fieldAt).AsString();
      return;
    }
  }
}

void TnrwReport::ResolveCells(const BandDef& band, const std::vector<const TnpqParamItem*>& items,
                              std::vector<int>& fieldAt, std::vector<std::string>& texts) const {
  for (size_t i = 0; i < band.cells.size(); ++i)
    if (band.cells[i].source != CellSource::Text) ResolveCell(band.cells[i], items[i], texts[i], fieldAt[i]);
}

void TnrwReport::ResolveAsNow(const BandDef& band, std::vector<std::string>& texts) const {
  texts.resize(band.cells.size());
  for (size_t i = 0; i < band.cells.size(); ++i) {
    const CellDef& cell = band.cells[i];
    int fieldAt = -1;
    ResolveCell(cell, cell.source == CellSource::Parameter ? params_.ParamUnCheck(cell.value) : nullptr, texts[i],
                fieldAt);
  }
}

void TnrwReport::RefreshOutputs() {
  const auto& outputs = OutputItems();
  if (outputCopiedGeneration_ != params_.Generation() || outputCopied_.size() != outputs.size()) {
    outputCopied_.assign(outputs.size(), {nullptr, 0});
    outputCopiedGeneration_ = params_.Generation();
  }
  for (size_t i = 0; i < outputs.size(); ++i) {
    const TnpqParamItem* item = outputs[i];
    auto& [copiedFrom, copiedAt] = outputCopied_[i];
    if (item == nullptr) {
      printed_.outputValues[i].clear();
      copiedFrom = nullptr;
    } else if (item != copiedFrom || item->Changes() != copiedAt) {
      printed_.outputValues[i] = item->GetAsString();
      copiedFrom = item;
      copiedAt = item->Changes();
    }
  }
}

void TnrwReport::EmitFrame(const BandDef& band, double topMm) {
  ResolvedItems& resolved = CellItems(band);
  const LentTexts lent(frame_.cellTexts, resolved.texts);
  ResolveCells(band, resolved.items, resolved.fieldAt, frame_.cellTexts);
  // The page's header and footer keep their heights: they decide the body
  // of every page, which CanPrintSection answers for.
  frameLayout_.LayOut(band, frame_.cellTexts, layout_.page, *metrics_, false);
  SendUnasked(band, frameLayout_, topMm, band.heightMm, true);
}

void TnrwReport::SendUnasked(const BandDef& band, const nrw::report::BandLayout& laidOut, double topMm,
                             double heightMm, bool headerOrFooter) {
  RefreshOutputs();
  frame_.outputValues = printed_.outputValues;
  frame_.band = &band;
  frame_.number = band.number;
  frame_.page = page_;
  frame_.physicalPage = physicalPage_;
  frame_.topMm = topMm;
  frame_.heightMm = heightMm;
  frame_.pageHeaderOrFooter = headerOrFooter;
  frame_.piece = 0;
  frame_.lastPiece = true;
  frame_.continuation = !headerOrFooter;
  laidOut.Place(0, heightMm, true, topMm, layout_.page.marginLeftMm, frame_.cells);
  sink_.Band(frame_);
}

TnrwReport::Continued& TnrwReport::Continuation(int number) {
  Continued& continued = continued_[number];
  if (!continued.ready) {
    // Not printed yet in this run: its texts as they are now.
    const BandDef& band = FindBand(layout_, number);
    std::vector<std::string> texts;
    ResolveAsNow(band, texts);
    KeepForContinuation(band, texts);
  }
  return continued;
}

void TnrwReport::KeepForContinuation(const BandDef& band, const std::vector<std::string>& texts) {
  Continued& continued = continued_[band.number];
  continued.texts.assign(texts.begin(), texts.end());
  for (size_t i = 0; i < band.cells.size() && i < continued.texts.size(); ++i)
    if (band.cells[i].title) continued.texts[i] += kContinued;
  continued.layout.LayOut(band, continued.texts, layout_.page, *metrics_);
  continued.ready = true;
}

void TnrwReport::EmitContinuation(int number) {
  Continued& continued = Continuation(number);
  frame_.cellTexts = continued.texts;
  SendUnasked(FindBand(layout_, number), continued.layout, BodyTopMm(), continued.layout.HeightMm(), false);
}
