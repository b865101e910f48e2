#include "host/report/report.h"

#include <string>

#include "host/report/pagination.h"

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

}  // namespace

TnrwReport::TnrwReport(nrw::report::Layout layout, nrw::report::BandSink& sink)
    : layout_(std::move(layout)),
      sink_(sink),
      paginator_(std::make_unique<nrw::report::Paginator>(BodyHeight(layout_))) {
  printed_.outputValues.resize(nrw::report::OutputParameterNames().size());
  sink_.BeginDocument(layout_.page);
}

TnrwReport::~TnrwReport() = default;

double TnrwReport::BodyTopMm() const {
  return layout_.page.marginTopMm + (layout_.hasPageHeader ? layout_.pageHeader.heightMm : 0);
}

void TnrwReport::RepPrintSection(int band) {
  if (cancelProbe_ && cancelProbe_()) throw nrw::report::RunCancelled();
  const BandDef& def = FindBand(layout_, band);
  const nrw::report::Placement placement = paginator_->Place(def.heightMm);
  if (placement.endsPage) ClosePage();
  if (placement.startsPage) OpenPage();
  Emit(def, BodyTopMm() + placement.topMm, placement.heightMm, false);
  ++bandsPrinted_;
}

bool TnrwReport::CanPrintSection(const std::vector<int>& list) const {
  if (list.size() % 2 != 0)
    throw Exception("CanPrintSection: a lista deve ter pares (banda, linhas); recebeu " +
                    std::to_string(list.size()) + " números.");
  double needed = 0;
  for (size_t i = 0; i < list.size(); i += 2) {
    const int band = list[i];
    const int rows = list[i + 1];
    needed += FindBand(layout_, band).heightMm;
    if (rows > 0) needed += rows * FindBand(layout_, band + 1).heightMm;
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
  if (layout_.hasPageHeader)
    Emit(layout_.pageHeader, layout_.page.marginTopMm, layout_.pageHeader.heightMm, true);
}

void TnrwReport::ClosePage() {
  if (layout_.hasPageFooter) {
    const double top = layout_.page.heightMm - layout_.page.marginBottomMm - layout_.pageFooter.heightMm;
    Emit(layout_.pageFooter, top, layout_.pageFooter.heightMm, true);
  }
  sink_.EndPage(page_, physicalPage_);
}

const std::vector<const TnpqParamItem*>& TnrwReport::OutputItems() {
  if (outputItems_.generation != params_.Generation()) {
    outputItems_.items.clear();
    for (const std::string& name : nrw::report::OutputParameterNames())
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
      text = cell.prefix + std::to_string(page_);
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

void TnrwReport::Emit(const BandDef& band, double topMm, double heightMm, bool headerOrFooter) {
  printed_.band = &band;
  printed_.number = band.number;
  printed_.page = page_;
  printed_.physicalPage = physicalPage_;
  printed_.topMm = topMm;
  printed_.heightMm = heightMm;
  printed_.pageHeaderOrFooter = headerOrFooter;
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
  // The band's own texts go out in printed_, and come back however the sink
  // returns: its text cells stay written from one print to the next.
  ResolvedItems& resolved = CellItems(band);
  struct Lend {
    std::vector<std::string>& printed;
    std::vector<std::string>& kept;
    ~Lend() { printed.swap(kept); }
  } lend{printed_.cellTexts, resolved.texts};
  printed_.cellTexts.swap(resolved.texts);
  for (size_t i = 0; i < band.cells.size(); ++i)
    if (band.cells[i].source != CellSource::Text)
      ResolveCell(band.cells[i], resolved.items[i], printed_.cellTexts[i], resolved.fieldAt[i]);
  sink_.Band(printed_);
}
