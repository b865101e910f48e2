// BandBinding: what a band's cells show at the moment it prints (fixed
// text, a report parameter, a field of the main query's current row, the
// page number), and the output parameters every printed band carries.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/report/layout.h"
#include "host/report/report_params.h"

class TnpqPowerQuery;

namespace nrw::report {

class BandBinding {
 public:
  // The parameter items a band reads, found by name once and kept while the
  // parameter list keeps its generation (the item of each parameter cell,
  // nullptr for other cells or a name the report lacks), with the band's
  // cell texts: lent to the printed band while it prints, a text cell's
  // text is written once, the other cells' for every print.
  struct Cells {
    uint64_t generation = UINT64_MAX;
    std::vector<const TnpqParamItem*> items;
    std::vector<std::string> texts;
    // Per cell, where a field cell found its field in the main query, kept
    // from one print to the next (-1: not looked up yet).
    std::vector<int> fieldAt;
    // Per parameter cell, its item's count of changes when its text was
    // written (UINT64_MAX: not written for this generation): a value that
    // did not change since is not copied again.
    std::vector<uint64_t> writtenAt;
    bool numbersPages = false;  // a cell shows the page number
  };

  // Reads the parameters and query 0 of `report`, and the output parameters
  // named in `outputs`; both must outlive the binding.
  BandBinding(const TnpqPowerQuery& report, const std::vector<std::string>& outputs);

  // The band's cells, their items found again when the parameters changed
  // generation since.
  Cells& Of(const BandDef& band);
  // Writes into `texts` the texts of the band's cells other than fixed
  // text, `page` being the page number a page number cell shows. `texts`
  // are the band's own (Cells::texts, lent to the band while it prints): a
  // parameter cell whose value did not change since keeps its text. Raises as
  // TDataSet::FieldByName does for a field the main query lacks, while the
  // query has a current row.
  void Resolve(const BandDef& band, Cells& cells, int page, std::vector<std::string>& texts) const;
  // Every cell's text as it would print now, into texts of the caller's
  // (for measuring and for a header kept to print again), with items and
  // field places of its own, kept as Of keeps the printing's.
  void ResolveAsNow(const BandDef& band, int page, std::vector<std::string>& texts) const;
  // The text of a page number cell on page `page` of a card of `pages`
  // pages (the count shown only when the cell's ofPages asks for it).
  static void PageNumberText(const CellDef& cell, int page, int pages, std::string& text);
  // Brings `values` (one per output parameter, the same vector on every
  // call) up to date, copying only the values that changed since.
  void RefreshOutputs(std::vector<std::string>& values);

 private:
  void ResolveCell(const CellDef& cell, const TnpqParamItem* item, int page, std::string& text, int& fieldAt) const;
  // The band's entry in `kept`, made or brought up to date as Of says.
  Cells& KeptFor(std::unordered_map<const BandDef*, Cells>& kept, const BandDef& band) const;

  const TnpqPowerQuery& report_;
  const std::vector<std::string>& outputs_;
  // The items of the output parameters, kept as Cells::items are.
  uint64_t outputGeneration_ = UINT64_MAX;
  std::vector<const TnpqParamItem*> outputItems_;
  // For each output value, the item and its count of changes it was copied
  // from: an unchanged value is not copied again. Kept for one generation of
  // the parameters, within which no item goes.
  std::vector<std::pair<const TnpqParamItem*, uint64_t>> outputCopied_;
  uint64_t outputCopiedGeneration_ = UINT64_MAX;
  std::unordered_map<const BandDef*, Cells> cells_;
  // The same for ResolveAsNow, which measures and keeps texts of its own.
  mutable std::unordered_map<const BandDef*, Cells> asNow_;
};

}  // namespace nrw::report
