// Paginator: where each band lands on the page, and when a page must end.
// Pure arithmetic in millimetres over each page's body (the printable height
// less that page's header and footer, which grow with their values), so
// every output format breaks pages in the same places. The bands come measured: their heights are those of
// their cells' lines, and a band taller than what a page holds is split
// between lines of text.
#pragma once

#include <functional>
#include <span>
#include <vector>

namespace nrw::report {

// Lengths closer than this are the same. Heights come from sums of decimal
// millimetres: a band that fits exactly must not be pushed to the next page,
// nor a text that fits its box be broken, by rounding.
inline constexpr double kToleranceMm = 1e-6;

// The vertical extent of one line of text in a band, from the band's top.
// A page may end between lines, never across one.
struct LineExtent {
  double topMm = 0;
  double bottomMm = 0;
};

// A band measured, as the paginator needs it.
struct BandShape {
  double heightMm = 0;
  std::span<const LineExtent> lines;
  // The height of the header printed again at the top of each page that
  // the paginator opens for this band (the rest of it, or the whole band
  // when the open page has no room); 0: none. A header taller than half
  // the body is left out, so every page it opens keeps room for the band.
  double continuationMm = 0;
  // What must fit below the band on its page, or the band goes to a new
  // page with it: one row of the rows a header band introduces, so that a
  // header never stands alone at a page's foot. Asked only of a band that
  // fits a page together with it.
  double keepWithNextMm = 0;
};

// One part of a band, on one page: the band from `fromMm` to `toMm` of its
// height (the whole band for a band that fits), with its top `topMm` from
// the top of the body. A part that goes on from a page before starts
// `leadMm` below its top: the height of its first line, so that line
// stands a line's leading below the rule of the header above it instead
// of against it. The part takes toMm - fromMm + leadMm of the page.
struct Piece {
  double fromMm = 0;
  double toMm = 0;
  double topMm = 0;
  double leadMm = 0;
  bool endsPage = false;      // the open page must be closed first
  bool startsPage = false;    // the piece opens a new page
  bool continuation = false;  // the new page starts with the header printed again
};

class Paginator {
 public:
  // The body of a page about to open: `ahead` pages after the next one
  // (0: the next page), with the page header and footer as they are now.
  using BodyOfPage = std::function<double(int ahead)>;

  // Every page's body is `bodyHeightMm`, or what `bodyOf` says of it when
  // given. Raises Exception "A página não tem altura útil: N mm." unless
  // `bodyHeightMm` is positive, and so does opening a page whose body is not.
  explicit Paginator(double bodyHeightMm, BodyOfPage bodyOf = {});

  // Places a band and takes its room, replacing the contents of `pieces`
  // with its pieces in order. A band that fits on the open page goes there.
  // One that does not, but fits a page, goes whole to a new one. One taller
  // than a page begins where it is and goes on over as many pages as it
  // needs, each page ending at the last line of text that fits it; a single
  // line taller than the whole body, the one thing that cannot be kept
  // whole, is split at the page's foot. Every page after the first gets a
  // piece, so placing always ends. Each part after the first leads with the
  // height of the line it starts at, when the page has room for the two.
  void Place(const BandShape& band, std::vector<Piece>& pieces);
  // True when that much more fits on the open page; with no page open, when
  // it fits on the next one.
  bool Fits(double heightMm) const;
  // Closes the open page, so the next band starts a new one. False when no
  // page was open: ending a page twice never makes an empty page.
  bool EndPage();

  bool PageOpen() const { return pageOpen_; }
  // The open page's body; with no page open, the last page's.
  double BodyHeightMm() const { return bodyMm_; }

 private:
  double BodyOf(int ahead) const;
  // Opens a page of that body, its first `usedMm` taken (by a header
  // printed again).
  void OpenPage(double bodyMm, double usedMm);

  BodyOfPage bodyOf_;
  double bodyMm_;
  double usedMm_ = 0;
  double freshMm_ = 0;  // what the open page held when it opened
  bool pageOpen_ = false;
};

}  // namespace nrw::report
