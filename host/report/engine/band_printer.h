// BandPrinter: the bands of a report on their pages. It measures each band
// with its texts as bound now, asks the paginator where it lands, opens and
// closes the pages with their headers and footers (which grow with their
// values as any band does, the page's body shrinking by as much), prints
// again the header
// of a section whose rows went on to a new page, and hands every piece to
// the sink.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/report/band_sink.h"
#include "host/report/engine/band_binding.h"
#include "host/report/engine/band_layout.h"
#include "host/report/engine/held_card.h"
#include "host/report/engine/pagination.h"
#include "host/report/engine/text_metrics.h"
#include "host/report/layout.h"

namespace nrw::report {

// The band of that number in `layout`. Raises Exception "Banda N não existe
// no layout do relatório." for one the layout lacks.
const BandDef& FindBand(const Layout& layout, int number);

class BandPrinter {
 public:
  // Begins the document on `sink` (BeginDocument). `layout`, `sink` and
  // `binding` must outlive the printer. Raises Exception "A página não tem
  // altura útil: N mm." when the page headers, footers and margins leave no
  // room (and so does a band that opens a page whose header and footer
  // grew to fill it), and whatever BeginDocument raises.
  BandPrinter(const Layout& layout, BandSink& sink, std::unique_ptr<const TextMetrics> metrics,
              BandBinding& binding);
  ~BandPrinter();

  // Prints `band` (a band of the layout) as TnrwReport::RepPrintSection
  // tells.
  void Print(const BandDef& band);
  // The height of `band` printed with the values of this moment.
  double MeasuredHeight(const BandDef& band) const;
  // True when that much more fits on the open page's body (or, with no
  // page open, the next page's, with its header and footer as they are now).
  bool Fits(double heightMm) const { return paginator_.Fits(heightMm); }
  // Closes the open page, if any: its footer, then EndPage.
  void EndPage();
  // The next page opened is numbered `pageNo` + 1 inside the card.
  void SetLastPageNo(int pageNo) { lastPageNo_ = pageNo; }
  // The plug-in has printed its last card: what is held of it goes to the
  // sink, and with Layout::duplex, a blank page follows it when it has an
  // odd number of pages and its last page is closed.
  void PadCard();
  // Progress as the plug-in reports it, in its place among the bands.
  void Progress(int done, int total);
  // A card ends (the next begins, or the plug-in reports progress, which it
  // does between cards): with its last page closed, what is held of it goes
  // to the sink. A card whose last page is still open goes when that page's
  // footer has printed and the next card's first page opens, or at PadCard
  // or Finish.
  void EndCard();
  // Closes the last page and ends the document (EndDocument). Only the first
  // call acts, even when the sink raised from it.
  void Finish(RunEnd end, const std::string& message);

  int64_t BandsPrinted() const { return bandsPrinted_; }

 private:
  void OpenPage();
  void ClosePage();
  // The sink's calls, or while a card is held (holds_), the hold's.
  void SendBand(PrintedBand& band, const HeldCard::Placement& placement);
  void SendBeginPage();
  void SendEndPage();
  // The card printed last is over: what is held of it goes to the sink,
  // its page count written into its headers and footers.
  void ReleaseCard();
  // Writes the card's page count `pages` into the page number cells of a
  // held header or footer, and places its cells again.
  void Restate(PrintedBand& band, const HeldCard::Placement& placement, int pages);
  // PadCard's blank page, whether or not the paginator has opened the next.
  void PadIfOdd();
  // Tells the sink of the card whose first page opens, as the layout's
  // cardNames resolve now.
  void TellCard();
  // The page number a page number cell shows: the page open, or else the
  // one the band will open.
  int PageNumberNow() const { return paginator_.PageOpen() ? page_ : lastPageNo_ + 1; }
  double BodyTopMm() const { return layout_.page.marginTopMm + headerMm_; }
  // The height of the page header or footer on page `pageNo`, with the
  // values of this moment.
  double FrameHeightMm(const BandDef& band, int pageNo) const;
  // The body of the page `ahead` pages after the next (Paginator::BodyOfPage).
  double BodyOfPage(int ahead) const;
  // Prints the open page's header at its top, or its footer at its foot;
  // returns its height.
  double EmitFrame(const BandDef& band, bool footer);
  // Prints again the header band `number`, at the top of the body.
  void EmitContinuation(int number);
  // Hands the sink, through frame_ (whose cell texts the caller set), a band
  // the plug-in did not ask for: a page's header or footer, or a header
  // printed again above the rows of its section that went on to a new page.
  void SendUnasked(const BandDef& band, const BandLayout& laidOut, double topMm, double heightMm,
                   bool headerOrFooter);

  // A header band that detail bands continue, as the engine prints it again:
  // its texts as it printed last (or, before it printed, as they are when
  // first needed), its title marked, laid out once.
  struct Continued {
    bool ready = false;
    std::vector<std::string> source;  // the texts it was kept from
    std::vector<std::string> texts;
    BandLayout layout;
  };
  Continued& Continuation(int number);
  void KeepForContinuation(const BandDef& band, const std::vector<std::string>& texts);

  const Layout& layout_;
  BandSink& sink_;
  std::unique_ptr<const TextMetrics> metrics_;
  BandBinding& binding_;
  Paginator paginator_;
  // Per header band that some band continues: the defined height of the
  // shortest such band, the row the header keeps with on its page.
  std::unordered_map<const BandDef*, double> keepWith_;
  std::unordered_map<int, Continued> continued_;
  int64_t bandsPrinted_ = 0;
  int lastPageNo_ = 0;    // number of the last page opened in the card
  int page_ = 0;          // the open page's number inside the card
  int physicalPage_ = 0;  // pages opened in the document
  // The open page's header as printed, and the room its footer was given
  // when the page opened.
  double headerMm_ = 0;
  double footerMm_ = 0;
  bool finished_ = false;
  // The page headers or footers show the card's page count, and the sink
  // prints them: every call of a card waits in held_ until the card ends.
  bool holds_ = false;
  // Whether the sink reads the bands' placed cells (BandSink::ReadsPlacedCells).
  bool placesCells_ = true;
  HeldCard held_;
  BandLayout restated_;  // Restate's
  // Reused for every band, so printing a band allocates nothing once the
  // texts have grown to their usual lengths.
  PrintedBand printed_;
  // The page headers, footers and headers printed again go through their
  // own band, so they can print between the pieces of a band in printed_.
  PrintedBand frame_;
  // A band measured before it prints (MeasuredHeight, FrameHeightMm) is
  // laid out by the layout that prints it, which then finds its cells laid
  // out already when their texts have not changed since. Each use lays its
  // band out again before reading it.
  mutable BandLayout bandLayout_;
  mutable BandLayout frameLayout_;
  mutable std::vector<std::string> probeTexts_;   // MeasuredHeight's
  mutable std::vector<std::string> frameTexts_;   // FrameHeightMm's
  std::vector<std::string> cardTexts_;
  std::vector<Piece> pieces_;
};

}  // namespace nrw::report
