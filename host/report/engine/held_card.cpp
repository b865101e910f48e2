/*
 * Records a card's sink calls and replays them in the same order at its end. Each recording method
 * takes its slot from Next and fills the fields its kind uses; Release walks the slots and passes
 * each band through the callback before the sink. Slots outlive the card, so held_, not the
 * vector's size, tells how many are current.
 */
#include "host/report/engine/held_card.h"

#include <utility>

namespace nrw::report {

HeldCard::Call& HeldCard::Next(Kind kind) {
  // Grows only when every slot is taken. A reused slot keeps its old fields apart from the kind,
  // and the reference returned is good only until the vector next grows.
  if (held_ == calls_.size()) calls_.emplace_back();
  Call& call = calls_[held_++];
  call.kind = kind;
  return call;
}

void HeldCard::BeginCard(CardStart&& card) { Next(Kind::BeginCard).card = std::move(card); }

void HeldCard::BeginPage(int page, int physicalPage) {
  Call& call = Next(Kind::BeginPage);
  call.first = page;
  call.second = physicalPage;
}

void HeldCard::Band(PrintedBand& band, const Placement& placement) {
  Call& call = Next(Kind::Band);
  PrintedBand& held = call.band;
  held.band = band.band;
  held.number = band.number;
  held.page = band.page;
  held.physicalPage = band.physicalPage;
  held.topMm = band.topMm;
  held.heightMm = band.heightMm;
  held.pageHeaderOrFooter = band.pageHeaderOrFooter;
  held.piece = band.piece;
  held.lastPiece = band.lastPiece;
  held.continuation = band.continuation;
  held.outputNames = band.outputNames;
  // The caller keeps these from band to band: copied, into strings whose
  // room the record kept from the cards before.
  held.outputValues.assign(band.outputValues.begin(), band.outputValues.end());
  held.cellTexts.assign(band.cellTexts.begin(), band.cellTexts.end());
  held.cells.swap(band.cells);
  call.placement = placement;
}

void HeldCard::EndPage(int page, int physicalPage) {
  Call& call = Next(Kind::EndPage);
  call.first = page;
  call.second = physicalPage;
}

void HeldCard::Progress(int done, int total) {
  Call& call = Next(Kind::Progress);
  call.first = done;
  call.second = total;
}

void HeldCard::Release(BandSink& sink, const std::function<void(PrintedBand&, const Placement&)>& restate) {
  // Zeroed before the replay, so an exception from either callee leaves no calls held for the next
  // card.
  const std::size_t held = std::exchange(held_, 0);
  for (std::size_t i = 0; i < held; ++i) {
    Call& call = calls_[i];
    switch (call.kind) {
      case Kind::BeginCard: sink.BeginCard(call.card); break;
      case Kind::BeginPage: sink.BeginPage(call.first, call.second); break;
      case Kind::Band:
        restate(call.band, call.placement);
        sink.Band(call.band);
        break;
      case Kind::EndPage: sink.EndPage(call.first, call.second); break;
      case Kind::Progress: sink.Progress(call.first, call.second); break;
    }
  }
}

}  // namespace nrw::report
