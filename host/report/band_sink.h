// BandSink: where the report engine hands each printed band, page end and
// progress call, as they happen, or, when the page headers or footers show
// the card's page count (CellDef::ofPages), a card's calls together when
// the card ends. Sinks stream: nothing waits for the end of the run.
#pragma once

#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/report/layout.h"

namespace nrw::report {

enum class RunEnd { Completed, Cancelled, Error };

// One line of a cell's text, where the engine placed it. Lengths are
// millimetres from the page's top and left edges.
struct PlacedLine {
  std::string_view text;   // a piece of PrintedCell::text
  double xMm = 0;          // where the text starts, its alignment applied
  double topMm = 0;        // top of the line's box
  double baselineMm = 0;   // the baseline the glyphs stand on
  double widthMm = 0;      // the text's advance width
};

// A cell as the engine placed it on this page. A band split between pages
// shows on each page the lines that landed there; a sink draws exactly
// these lines and measures nothing itself.
struct PrintedCell {
  double xMm = 0;       // the cell's box on the page
  double topMm = 0;
  double widthMm = 0;
  double heightMm = 0;
  std::string text;     // the printable text the lines point into
  std::vector<PlacedLine> lines;
};

// A band as printed: its definition, where it landed and the texts of its
// cells resolved at the moment it printed.
struct PrintedBand {
  // Never nullptr from the engine; points into the report's layout.
  const BandDef* band = nullptr;
  int number = 0;
  int page = 0;           // page number inside the current card (from 1)
  int physicalPage = 0;   // page of the output file (from 1)
  double topMm = 0;       // top of the band on its page, from the page's top edge
  double heightMm = 0;    // height printed on this page, its cells grown to their lines
  bool pageHeaderOrFooter = false;
  // A band taller than what the page held prints in pieces, one a page,
  // each with the lines that landed there: `piece` counts them from 0, and
  // the band's foot (its rule) comes with the last.
  int piece = 0;
  bool lastPiece = true;
  // A header band the engine printed again at the top of a page, above rows
  // of its section that went on to that page; its title cell ends in
  // " (continuação)". The plug-in did not ask for it.
  bool continuation = false;
  // The names of the output parameters, the layout's `outputs`: never
  // nullptr from the engine, and valid while the report lives.
  const std::vector<std::string>* outputNames = nullptr;
  std::vector<std::string> outputValues;  // one per output name, in its order
  std::vector<std::string> cellTexts;     // one per cell of band->cells
  std::vector<PrintedCell> cells;         // one per cell of band->cells
};

// A card as the layout's `cards` name it, told when its first page opens:
// what a bookmark, the document's author and subject are made of.
struct CardStart {
  std::string registration;
  std::string employee;
  std::string company;
  std::string periodStart;
  std::string periodEnd;
};

// The engine (TnrwReport) calls its sink one call at a time, on the thread
// that prints, in this order: BeginDocument once, when the report is made;
// then for each page BeginPage, the page's bands (its header first, its
// footer last) and EndPage; Progress whenever the plug-in reports progress,
// between pages or inside one; EndDocument last, once, from
// TnrwReport::Finish. A host whose report could not be built (the document
// begun or not) calls EndDocument itself, with RunEnd::Error, so a sink
// must accept it after any of its calls or as its only one.
//
// The sink belongs to the host, which must keep it alive as long as the
// report: the report holds a reference to it and never frees it.
//
// A sink may throw (Exception, worded for the user) from any call. The
// engine catches nothing: the exception leaves the report's call that made
// the sink's (the TnrwReport constructor, RepPrintSection, SetCSLIsPageEnd,
// CSLShowProgress or Finish) and passes through the plug-in, which catches
// nothing either, to the host. The report stays fit for Finish, and
// ctps-report then calls Finish(RunEnd::Error, the message), so a sink that
// threw may still receive the footer and EndPage of the page under way and
// then EndDocument; whatever these raise is ignored, the first error is what
// the user sees, and a file named with --out is not kept.
class BandSink {
 public:
  virtual ~BandSink() = default;
  // The page of the whole document. The reference points into the report's
  // layout, valid while the report lives; a sink keeps a copy.
  virtual void BeginDocument(const PageDef& /*page*/) {}
  // A card begins: called just before the BeginPage of its first page,
  // when the layout names its cards.
  virtual void BeginCard(const CardStart& /*card*/) {}
  // A page opens: its number inside the current card and in the output.
  virtual void BeginPage(int /*page*/, int /*physicalPage*/) {}
  // One band, page headers and footers included. The band and every text in
  // it belong to the engine and are valid only during the call: the engine
  // writes the next band into the same object, so a sink copies what it
  // keeps. `band.band` stays valid while the report lives.
  virtual void Band(const PrintedBand& band) = 0;
  // A blank page, page `page` of the card that just ended, printed with
  // nothing on it (not even its header and footer) so that the next card
  // begins on the front of a sheet (Layout::duplex). By default a page
  // begun and ended.
  virtual void BlankPage(int page, int physicalPage) {
    BeginPage(page, physicalPage);
    EndPage(page, physicalPage);
  }
  // The page opened by the last BeginPage ends (its footer already sent).
  virtual void EndPage(int page, int physicalPage) = 0;
  // Progress as the plug-in reports it, `done` of `total` contracts.
  virtual void Progress(int done, int total) = 0;
  // A notice for the user about the card printed last (characters no
  // installed font draws), in card order: on standard error, as the run
  // goes on. A slice's sink keeps it in its place among the bands.
  virtual void Notice(const std::string& text) { std::cerr << text << std::endl; }
  // False for a sink that leaves out the page headers and footers, whose
  // bands then need not wait for the card's page count (see ofPages).
  virtual bool PrintsPageFrames() const { return true; }
  // False for a sink that reads no band's placed cells (PrintedBand::cells,
  // the boxes and lines on the page): the engine still lays every band out
  // to paginate it, but leaves its cells empty.
  virtual bool ReadsPlacedCells() const { return true; }
  // A split run's slices print on threads of their own. A sink that can
  // make its output in pieces returns, for a slice, a sink like itself
  // that writes to `out` the bytes this one would write for the same calls
  // (the slice's cards, from the first page of its first card, their pages
  // numbered from 1 in the output; their progress already counted over the
  // run), and takes those pieces back, in order, through WritePiece, with
  // the pages of the output before the slice's: all that a piece may have
  // left to fix. Notices, the document's beginning and its end stay with
  // this sink. nullptr (the default): the slices' calls are recorded and
  // replayed into this sink. Called from the slices' threads while this
  // sink prints: it only reads what BeginDocument set.
  virtual std::unique_ptr<BandSink> NewPiece(std::ostream& /*out*/) const { return nullptr; }
  virtual void WritePiece(std::string_view /*bytes*/, int /*pagesBefore*/) {}
  // Whether a slice's piece is made on a thread of its own, beside the one
  // that runs the slice's report, from the calls that report makes: for a
  // piece that costs as much as the report (the PDF's pages, built and
  // compressed), the slice then takes two cores.
  virtual bool FormatsPiecesApart() const { return false; }
  // Whether EndDocument may draw on the page under way (a stopped run's
  // note): a split run that stops then hands this sink, as calls, the
  // bands of the page under way when the last whole card ended, which a
  // piece had not finished.
  virtual bool DrawsOnThePageUnderWay() const { return false; }
  // The last call: how the run ended. `message` is the error's text for
  // RunEnd::Error and empty otherwise; valid only during the call.
  virtual void EndDocument(RunEnd end, const std::string& message) = 0;
};

}  // namespace nrw::report
