#include "host/report/engine/band_binding.h"

#include <algorithm>

#include "host/report/report.h"
#include "host/sysutils/sysutils.h"

namespace nrw::report {

BandBinding::BandBinding(const TnpqPowerQuery& report, const std::vector<std::string>& outputs)
    : report_(report), outputs_(outputs) {}

BandBinding::Cells& BandBinding::Of(const BandDef& band) { return KeptFor(cells_, band); }

BandBinding::Cells& BandBinding::KeptFor(std::unordered_map<const BandDef*, Cells>& kept, const BandDef& band) const {
  const TnpqPowerParam& params = report_.GetParams();
  Cells& cells = kept[&band];
  if (cells.generation != params.Generation()) {
    cells.items.clear();
    for (const CellDef& cell : band.cells)
      cells.items.push_back(cell.source == CellSource::Parameter ? params.ParamUnCheck(cell.value) : nullptr);
    cells.generation = params.Generation();
    cells.writtenAt.assign(band.cells.size(), UINT64_MAX);
  }
  if (cells.texts.size() != band.cells.size()) {
    cells.texts.resize(band.cells.size());
    cells.fieldAt.assign(band.cells.size(), -1);
    cells.writtenAt.assign(band.cells.size(), UINT64_MAX);
    cells.numbersPages = std::any_of(band.cells.begin(), band.cells.end(),
                                     [](const CellDef& cell) { return cell.source == CellSource::PageNumber; });
    for (size_t i = 0; i < band.cells.size(); ++i)
      if (band.cells[i].source == CellSource::Text) cells.texts[i] = band.cells[i].value;
  }
  return cells;
}

void BandBinding::ResolveCell(const CellDef& cell, const TnpqParamItem* item, int page, std::string& text,
                              int& fieldAt) const {
  switch (cell.source) {
    case CellSource::Text:
      text = cell.value;
      return;
    case CellSource::PageNumber:
      // The card's page count is not known until the card ends: the page
      // counts as the last until then (BandPrinter writes the count in).
      PageNumberText(cell, page, page, text);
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
      const TDataSet* main = report_.QueryCount() > 0 ? report_.GetQueries(0)->GetDataQuery() : nullptr;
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

void BandBinding::PageNumberText(const CellDef& cell, int page, int pages, std::string& text) {
  (text = cell.prefix) += std::to_string(page);
  if (!cell.ofPages.empty()) (text += cell.ofPages) += std::to_string(pages);
}

void BandBinding::Resolve(const BandDef& band, Cells& cells, int page, std::vector<std::string>& texts) const {
  for (size_t i = 0; i < band.cells.size(); ++i) {
    const CellDef& cell = band.cells[i];
    if (cell.source == CellSource::Text) continue;
    const TnpqParamItem* item = cells.items[i];
    if (cell.source == CellSource::Parameter && item != nullptr) {
      // The plug-in sets most values once a card or once a run.
      if (cells.writtenAt[i] == item->Changes()) continue;
      cells.writtenAt[i] = item->Changes();
    }
    ResolveCell(cell, item, page, texts[i], cells.fieldAt[i]);
  }
}

void BandBinding::ResolveAsNow(const BandDef& band, int page, std::vector<std::string>& texts) const {
  // The items and field places are kept apart from the printing's, whose
  // texts are lent to the band that prints.
  Cells& cells = KeptFor(asNow_, band);
  texts.resize(band.cells.size());
  for (size_t i = 0; i < band.cells.size(); ++i) ResolveCell(band.cells[i], cells.items[i], page, texts[i], cells.fieldAt[i]);
}

void BandBinding::RefreshOutputs(std::vector<std::string>& values) {
  const TnpqPowerParam& params = report_.GetParams();
  if (outputGeneration_ != params.Generation()) {
    outputItems_.clear();
    for (const std::string& name : outputs_) outputItems_.push_back(params.ParamUnCheck(name));
    outputGeneration_ = params.Generation();
  }
  if (outputCopiedGeneration_ != params.Generation() || outputCopied_.size() != outputItems_.size()) {
    outputCopied_.assign(outputItems_.size(), {nullptr, 0});
    outputCopiedGeneration_ = params.Generation();
  }
  values.resize(outputItems_.size());
  for (size_t i = 0; i < outputItems_.size(); ++i) {
    const TnpqParamItem* item = outputItems_[i];
    auto& [copiedFrom, copiedAt] = outputCopied_[i];
    if (item == nullptr) {
      values[i].clear();
      copiedFrom = nullptr;
    } else if (item != copiedFrom || item->Changes() != copiedAt) {
      values[i] = item->GetAsString();
      copiedFrom = item;
      copiedAt = item->Changes();
    }
  }
}

}  // namespace nrw::report
