#include "host/report/engine/band_printer.h"

#include <algorithm>
#include <string_view>

#include "host/sysutils/sysutils.h"

namespace nrw::report {

namespace {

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

const BandDef& FindBand(const Layout& layout, int number) {
  const BandDef* band = layout.Find(number);
  if (band == nullptr) throw Exception("Banda " + std::to_string(number) + " não existe no layout do relatório.");
  return *band;
}

BandPrinter::BandPrinter(const Layout& layout, BandSink& sink, std::unique_ptr<const TextMetrics> metrics,
                         BandBinding& binding)
    : layout_(layout),
      sink_(sink),
      metrics_(std::move(metrics)),
      binding_(binding),
      paginator_(layout.BodyHeightMm(), [this](int ahead) { return BodyOfPage(ahead); }) {
  for (const auto& [number, band] : layout_.bands) {
    const BandDef* header = band.continues != 0 ? layout_.Find(band.continues) : nullptr;
    if (header == nullptr || header == &band) continue;
    auto [at, added] = keepWith_.emplace(header, band.heightMm);
    if (!added) at->second = std::min(at->second, band.heightMm);
  }
  printed_.outputNames = &layout_.outputs;
  printed_.outputValues.resize(layout_.outputs.size());
  frame_.outputNames = &layout_.outputs;
  const auto countsPages = [](const BandDef& band) {
    return std::any_of(band.cells.begin(), band.cells.end(), [](const CellDef& cell) {
      return cell.source == CellSource::PageNumber && !cell.ofPages.empty();
    });
  };
  holds_ = sink_.PrintsPageFrames() && ((layout_.hasPageHeader && countsPages(layout_.pageHeader)) ||
                                        (layout_.hasPageFooter && countsPages(layout_.pageFooter)));
  placesCells_ = sink_.ReadsPlacedCells();
  sink_.BeginDocument(layout_.page);
}

BandPrinter::~BandPrinter() = default;

double BandPrinter::FrameHeightMm(const BandDef& band, int pageNo) const {
  binding_.ResolveAsNow(band, pageNo, frameTexts_);
  frameLayout_.LayOut(band, frameTexts_, layout_.page, *metrics_);
  return frameLayout_.HeightMm();
}

double BandPrinter::BodyOfPage(int ahead) const {
  const int pageNo = lastPageNo_ + 1 + ahead;
  return layout_.BodyHeightMm(layout_.hasPageHeader ? FrameHeightMm(layout_.pageHeader, pageNo) : 0,
                              layout_.hasPageFooter ? FrameHeightMm(layout_.pageFooter, pageNo) : 0);
}

void BandPrinter::Print(const BandDef& def) {
  binding_.RefreshOutputs(printed_.outputValues);
  BandBinding::Cells& cells = binding_.Of(def);
  const LentTexts lent(printed_.cellTexts, cells.texts);
  binding_.Resolve(def, cells, PageNumberNow(), printed_.cellTexts);
  bandLayout_.LayOut(def, printed_.cellTexts, layout_.page, *metrics_);

  BandShape shape;
  shape.heightMm = bandLayout_.HeightMm();
  shape.lines = bandLayout_.Lines();
  const BandDef* header = def.continues != 0 ? layout_.Find(def.continues) : nullptr;
  if (header != nullptr && header != &def) shape.continuationMm = Continuation(def.continues).layout.HeightMm();
  const auto keep = keepWith_.find(&def);
  if (keep != keepWith_.end()) shape.keepWithNextMm = keep->second;
  paginator_.Place(shape, pieces_);

  printed_.band = &def;
  printed_.number = def.number;
  printed_.pageHeaderOrFooter = false;
  printed_.continuation = false;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    const Piece& piece = pieces_[i];
    if (piece.endsPage) ClosePage();
    if (piece.startsPage) OpenPage();
    if (piece.continuation) EmitContinuation(def.continues);
    if (i == 0 && piece.endsPage && cells.numbersPages) {
      // Resolved before the engine knew the band would end the page: its
      // page number is the new page's. Its lines are laid out again; the
      // pieces keep the heights measured first, which a digit hardly changes.
      binding_.Resolve(def, cells, PageNumberNow(), printed_.cellTexts);
      bandLayout_.LayOut(def, printed_.cellTexts, layout_.page, *metrics_);
    }
    printed_.page = page_;
    printed_.physicalPage = physicalPage_;
    printed_.topMm = BodyTopMm() + piece.topMm;
    printed_.heightMm = piece.toMm - piece.fromMm + piece.leadMm;
    printed_.piece = static_cast<int>(i);
    printed_.lastPiece = i + 1 == pieces_.size();
    const HeldCard::Placement placement{.fromMm = piece.fromMm,
                                        .toMm = piece.toMm,
                                        .topMm = printed_.topMm,
                                        .leadMm = piece.leadMm,
                                        .lastPart = printed_.lastPiece};
    if (placesCells_)
      bandLayout_.Place(placement.fromMm, placement.toMm, placement.lastPart, placement.topMm,
                        layout_.page.marginLeftMm, printed_.cells, placement.leadMm);
    SendBand(printed_, placement);
  }
  if (keep != keepWith_.end()) KeepForContinuation(def, printed_.cellTexts);
  ++bandsPrinted_;
}

double BandPrinter::MeasuredHeight(const BandDef& band) const {
  binding_.ResolveAsNow(band, PageNumberNow(), probeTexts_);
  bandLayout_.LayOut(band, probeTexts_, layout_.page, *metrics_);
  return bandLayout_.HeightMm();
}

void BandPrinter::EndPage() {
  if (paginator_.PageOpen()) {
    ClosePage();
    paginator_.EndPage();
  }
}

void BandPrinter::Progress(int done, int total) {
  // The plug-in reports progress between cards: with no page open, the
  // card before is whole, and the sink hears of the progress as it is made.
  if (holds_ && paginator_.PageOpen()) {
    held_.Progress(done, total);
    return;
  }
  ReleaseCard();
  sink_.Progress(done, total);
}

void BandPrinter::EndCard() {
  if (!paginator_.PageOpen()) ReleaseCard();
}

void BandPrinter::Finish(RunEnd end, const std::string& message) {
  if (finished_) return;
  finished_ = true;
  EndPage();
  ReleaseCard();
  // A card cut short by a cancel or an error is not padded.
  if (end == RunEnd::Completed) PadCard();
  sink_.EndDocument(end, message);
}

void BandPrinter::PadCard() {
  // The card's last page may still be open, its footer to come; its page
  // count is known all the same.
  ReleaseCard();
  if (!paginator_.PageOpen()) PadIfOdd();
}

void BandPrinter::ReleaseCard() {
  if (!holds_ || held_.Empty()) return;
  const int pages = page_;  // the last page the card opened
  held_.Release(sink_, [this, pages](PrintedBand& band, const HeldCard::Placement& placement) {
    Restate(band, placement, pages);
  });
}

void BandPrinter::Restate(PrintedBand& band, const HeldCard::Placement& placement, int pages) {
  if (!band.pageHeaderOrFooter) return;
  const BandDef& def = *band.band;
  bool counted = false;
  for (size_t i = 0; i < def.cells.size() && i < band.cellTexts.size(); ++i) {
    const CellDef& cell = def.cells[i];
    if (cell.source != CellSource::PageNumber || cell.ofPages.empty()) continue;
    BandBinding::PageNumberText(cell, band.page, pages, band.cellTexts[i]);
    counted = true;
  }
  if (!counted) return;
  // The frame keeps the height it was given when its page opened; the last
  // part takes every line, so a count wider than the one measured loses
  // nothing.
  restated_.LayOut(def, band.cellTexts, layout_.page, *metrics_);
  if (placesCells_)
    restated_.Place(placement.fromMm, placement.toMm, placement.lastPart, placement.topMm,
                    layout_.page.marginLeftMm, band.cells, placement.leadMm);
}

void BandPrinter::PadIfOdd() {
  if (!layout_.duplex || page_ % 2 == 0) return;
  ++page_;
  ++physicalPage_;
  sink_.BlankPage(page_, physicalPage_);
}

void BandPrinter::OpenPage() {
  // The paginator has opened the page already: the card before has ended.
  if (lastPageNo_ == 0) {
    ReleaseCard();
    PadIfOdd();
  }
  page_ = ++lastPageNo_;
  ++physicalPage_;
  if (page_ == 1 && layout_.hasCardNames) TellCard();
  SendBeginPage();
  // The paginator opened this page with the body these leave, measured
  // with the same values a moment before.
  headerMm_ = layout_.hasPageHeader ? EmitFrame(layout_.pageHeader, false) : 0;
  footerMm_ = layout_.hasPageFooter ? FrameHeightMm(layout_.pageFooter, page_) : 0;
}

void BandPrinter::TellCard() {
  binding_.ResolveAsNow(layout_.cardNames, page_, cardTexts_);
  const auto name = [this](CardName which) -> std::string& { return cardTexts_[static_cast<size_t>(which)]; };
  CardStart card{.registration = std::move(name(CardName::Registration)),
                   .employee = std::move(name(CardName::Employee)),
                   .company = std::move(name(CardName::Company)),
                   .periodStart = std::move(name(CardName::PeriodStart)),
                   .periodEnd = std::move(name(CardName::PeriodEnd))};
  if (holds_)
    held_.BeginCard(std::move(card));
  else
    sink_.BeginCard(card);
}

void BandPrinter::SendBeginPage() {
  if (holds_)
    held_.BeginPage(page_, physicalPage_);
  else
    sink_.BeginPage(page_, physicalPage_);
}

void BandPrinter::SendEndPage() {
  if (holds_)
    held_.EndPage(page_, physicalPage_);
  else
    sink_.EndPage(page_, physicalPage_);
}

void BandPrinter::SendBand(PrintedBand& band, const HeldCard::Placement& placement) {
  if (holds_)
    held_.Band(band, placement);
  else
    sink_.Band(band);
}

void BandPrinter::ClosePage() {
  if (layout_.hasPageFooter) EmitFrame(layout_.pageFooter, true);
  SendEndPage();
}

double BandPrinter::EmitFrame(const BandDef& band, bool footer) {
  BandBinding::Cells& cells = binding_.Of(band);
  const LentTexts lent(frame_.cellTexts, cells.texts);
  binding_.Resolve(band, cells, PageNumberNow(), frame_.cellTexts);
  frameLayout_.LayOut(band, frame_.cellTexts, layout_.page, *metrics_);
  const double height = frameLayout_.HeightMm();
  // The footer stands on the bottom margin. Should its values have grown
  // since the page opened, it starts at the body's foot instead, below
  // every band of the page.
  const double top = footer ? layout_.page.heightMm - layout_.page.marginBottomMm - std::min(height, footerMm_)
                            : layout_.page.marginTopMm;
  SendUnasked(band, frameLayout_, top, height, true);
  return height;
}

void BandPrinter::SendUnasked(const BandDef& band, const BandLayout& laidOut, double topMm, double heightMm,
                              bool headerOrFooter) {
  binding_.RefreshOutputs(printed_.outputValues);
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
  const HeldCard::Placement placement{.fromMm = 0, .toMm = heightMm, .topMm = topMm};
  if (placesCells_)
    laidOut.Place(placement.fromMm, placement.toMm, placement.lastPart, placement.topMm, layout_.page.marginLeftMm,
                  frame_.cells);
  SendBand(frame_, placement);
}

BandPrinter::Continued& BandPrinter::Continuation(int number) {
  Continued& continued = continued_[number];
  if (!continued.ready) {
    // Not printed yet in this run: its texts as they are now.
    const BandDef& band = FindBand(layout_, number);
    std::vector<std::string> texts;
    binding_.ResolveAsNow(band, PageNumberNow(), texts);
    KeepForContinuation(band, texts);
  }
  return continued;
}

void BandPrinter::KeepForContinuation(const BandDef& band, const std::vector<std::string>& texts) {
  Continued& continued = continued_[band.number];
  // A header prints the same texts card after card, and is laid out again
  // only when they change.
  if (continued.ready && continued.source == texts) return;
  continued.source.assign(texts.begin(), texts.end());
  continued.texts.assign(texts.begin(), texts.end());
  for (size_t i = 0; i < band.cells.size() && i < continued.texts.size(); ++i)
    if (band.cells[i].title) continued.texts[i] += kContinued;
  continued.layout.LayOut(band, continued.texts, layout_.page, *metrics_);
  continued.ready = true;
}

void BandPrinter::EmitContinuation(int number) {
  Continued& continued = Continuation(number);
  frame_.cellTexts = continued.texts;
  SendUnasked(FindBand(layout_, number), continued.layout, BodyTopMm(), continued.layout.HeightMm(), false);
}

}  // namespace nrw::report
