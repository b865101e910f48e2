// HeldCard: what a card hands its sink, held until the card ends, so that
// the card's page count can be written into its pages' headers and footers
// ("Página 2 de 3") before any sink sees them. One card at a time: what is
// held grows with the longest card, not with the run, and the records are
// used again from card to card.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "host/report/band_sink.h"

namespace nrw::report {

class HeldCard {
 public:
  // Where a band was placed on its page (BandLayout::Place's arguments), so
  // that it can be placed again with other texts.
  struct Placement {
    double fromMm = 0;
    double toMm = 0;
    double topMm = 0;
    double leadMm = 0;
    bool lastPart = true;
  };

  void BeginCard(CardStart&& card);
  void BeginPage(int page, int physicalPage);
  // Holds a copy of `band`, its cells taken over: `band.cells` gets cells of
  // a record released before, which the caller places anew before its next
  // band (the cells' lines point into their own texts, which stay where
  // they are when the vectors trade places).
  void Band(PrintedBand& band, const Placement& placement);
  void EndPage(int page, int physicalPage);
  void Progress(int done, int total);

  bool Empty() const { return held_ == 0; }

  // Hands `sink` everything held, in order, `restate` first given each band
  // with its placement to write in what the card's end made known; then
  // holds nothing, even when the sink raises (whatever of the card was not
  // handed over is dropped: the run is failing).
  void Release(BandSink& sink, const std::function<void(PrintedBand&, const Placement&)>& restate);

 private:
  enum class Kind { BeginCard, BeginPage, Band, EndPage, Progress };
  struct Call {
    Kind kind = Kind::BeginPage;
    int first = 0;   // page, or done
    int second = 0;  // physical page, or total
    PrintedBand band;
    Placement placement;
    CardStart card;
  };
  Call& Next(Kind kind);

  std::vector<Call> calls_;  // the first held_ are this card's
  std::size_t held_ = 0;
};

}  // namespace nrw::report
