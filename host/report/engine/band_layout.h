// A band measured before it prints: each cell's text broken into lines
// within its box, the lines placed by the cell's alignment, the boxes grown
// to hold them and the band to hold its boxes. Then, for each page the band
// lands on, the cells as the sinks draw them (PrintedCell).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/report/band_sink.h"
#include "host/report/engine/pagination.h"
#include "host/report/layout.h"
#include "host/report/engine/text_metrics.h"

namespace nrw::report {

// Lengths in millimetres from the left margin and the band's top.
struct LaidOutLine {
  uint32_t begin = 0;   // bytes of the cell's text
  uint32_t length = 0;
  double xMm = 0;
  double widthMm = 0;
  double topMm = 0;
  double baselineMm = 0;
};

struct LaidOutCell {
  double xMm = 0;
  double topMm = 0;
  double widthMm = 0;
  double heightMm = 0;
  std::string text;  // the printable text the lines are pieces of
  std::vector<LaidOutLine> lines;
  bool repeat = false;  // printed again on each page its band goes on to
};

// One line of a cell's text stands as it does in a cell of one line: its
// box keeps the padding above the text that the box's own height gives it
// (the line centred in the box as the definition draws it) and the same
// below, with the lines after the first between the two. A box that must
// hold more lines grows at its foot; whatever of the band lies below that
// foot moves down by as much, and a box that spans it (a frame around the
// grown value, a neighbour in the same row) grows with it. The band grows
// by what its foot moved.
//
// Once a run is warm, laying out and placing a band allocates nothing: the
// cells, their texts and lines keep their room from one band to the next.
class BandLayout {
 public:
  BandLayout() = default;
  // What was laid out points into the layout's own state of each band.
  BandLayout(const BandLayout&) = delete;
  BandLayout& operator=(const BandLayout&) = delete;

  // Lays out `band` with `texts` (one per cell, as resolved for this print;
  // a missing one is empty), replacing what was laid out before.
  void LayOut(const BandDef& band, const std::vector<std::string>& texts, const PageDef& page,
              const TextMetrics& metrics);

  double HeightMm() const { return laid_ == nullptr ? 0 : laid_->heightMm; }
  std::span<const LaidOutCell> Cells() const {
    if (laid_ == nullptr) return {};
    return laid_->cells;
  }
  // Every line's top and foot, for the paginator.
  const std::vector<LineExtent>& Lines() const { return laid_ == nullptr ? kNoLines : laid_->extents; }

  // The cells of the band's part from `fromMm` to `toMm` of its height, as
  // printed with that part's top `topMm` from the page's top edge and the
  // left margin `leftMm` from its left edge: boxes cut to the part, and the
  // lines whose tops lie in it (the last part takes every line left), all
  // `leadMm` lower (a box that goes on from the page before still starts at
  // the part's top). A cell marked `repeat` whose lines all lay on earlier
  // parts prints them again, its first line beside the part's first. Replaces
  // the contents of `cells`, one per cell of the band.
  void Place(double fromMm, double toMm, bool lastPart, double topMm, double leftMm,
             std::vector<PrintedCell>& cells, double leadMm = 0) const;

 private:
  // What a cell's lines ask of its box, before the boxes grow.
  struct Need {
    double topMm = 0;
    double bottomMm = 0;  // of the box as defined
    double paddingMm = 0;  // above the first line
    double heightMm = 0;   // the box's height its lines need
    double lineMm = 0;     // from one line to the next
    double ascentMm = 0;
  };
  struct Growth {
    double atMm = 0;  // from the band's top, as defined
    double byMm = 0;
  };
  // What a cell was laid out from: its text as resolved, and what of its
  // definition and the page its lines depend on. A cell laid out again
  // from the same is laid out as it was.
  struct Source {
    std::string text;
    double xMm = 0;
    double yMm = 0;
    double widthMm = 0;
    double heightMm = 0;
    Align align = Align::Left;
    bool bold = false;
    bool wrap = false;
    bool repeat = false;
    double fontSizePt = 0;
  };
  // A band as this layout laid it out last. A band prints the same
  // captions, and often the same values, card after card: a cell whose
  // text and definition are those of the last time keeps its lines, and
  // when no cell's count of lines changed, the band keeps its heights and
  // every line its place.
  struct Laid {
    const TextMetrics* metrics = nullptr;
    bool whole = false;  // every cell laid out from its source
    double bandHeightMm = 0;  // the band's own, as defined
    double contentWidthMm = 0;  // the page's, between its margins
    double heightMm = 0;
    std::vector<LaidOutCell> cells;
    std::vector<Source> sources;
    std::vector<Need> needs;
    std::vector<LineExtent> extents;
  };
  // Where a place of the band as defined lands once the boxes grew.
  double Moved(double yMm) const;
  // Grows the boxes to their lines, and places every line.
  void Stack(Laid& laid);

  static const std::vector<LineExtent> kNoLines;
  std::unordered_map<const BandDef*, Laid> bands_;
  Laid* laid_ = nullptr;  // the band laid out last
  std::vector<Growth> growths_;
  std::vector<size_t> byFoot_;
  std::vector<size_t> changed_;  // LayOut's: the cells laid out anew
  std::vector<typeset::LineSpan> spans_;  // LayOut's: a cell's lines, measured
  // Printed cells a band with fewer cells left over, for the next with more.
  mutable std::vector<PrintedCell> sparePrinted_;
};

}  // namespace nrw::report
