#include "host/report/engine/band_layout.h"

#include <algorithm>
#include <numeric>

#include "host/report/engine/cell_box.h"
#include "host/report/engine/printable_text.h"

namespace nrw::report {

namespace {

// The lines of a cell's text. Nearly every value fits its box on one line,
// and is measured as a whole (one lookup in the shaping cache) instead of
// going through the line breaker, which costs a pass over the text with
// its own buffers for every cell of every band. As the breaker does, the
// blanks a line ends with are left out.
void LinesOf(const std::string& text, typeset::TextStyle style, double widthMm, const TextMetrics& metrics,
             std::vector<typeset::LineSpan>& lines) {
  if (text.find('\n') == std::string::npos) {
    const size_t end = text.find_last_not_of(' ') + 1;  // 0 for blanks only
    const double width = end == 0 ? 0 : metrics.WidthMm(std::string_view(text).substr(0, end), style);
    if (width <= widthMm + kToleranceMm) {
      lines.clear();
      if (end > 0) lines.push_back({0, static_cast<uint32_t>(end), width});
      return;
    }
  }
  metrics.Wrap(text, style, widthMm, lines);
}

}  // namespace

const std::vector<LineExtent> BandLayout::kNoLines;

double BandLayout::Moved(double yMm) const {
  double moved = yMm;
  for (const Growth& growth : growths_)
    if (growth.atMm <= yMm + kToleranceMm) moved += growth.byMm;
  return moved;
}

void BandLayout::LayOut(const BandDef& band, const std::vector<std::string>& texts, const PageDef& page,
                        const TextMetrics& metrics) {
  const size_t count = band.cells.size();
  Laid& laid = bands_[&band];
  laid_ = &laid;
  const double contentWidth = page.widthMm - page.marginLeftMm - page.marginRightMm;
  if (laid.metrics != &metrics || laid.cells.size() != count || laid.bandHeightMm != band.heightMm ||
      laid.contentWidthMm != contentWidth) {
    laid.metrics = &metrics;
    laid.whole = false;
    laid.bandHeightMm = band.heightMm;
    laid.contentWidthMm = contentWidth;
    laid.cells.resize(count);
    laid.sources.resize(count);
    laid.needs.resize(count);
  }
  bool restack = !laid.whole;
  changed_.clear();
  for (size_t i = 0; i < count; ++i) {
    const CellDef& def = band.cells[i];
    const std::string_view text = i < texts.size() ? std::string_view(texts[i]) : std::string_view();
    Source& source = laid.sources[i];
    if (laid.whole && source.text == text && source.xMm == def.xMm && source.yMm == def.yMm &&
        source.widthMm == def.widthMm && source.heightMm == def.heightMm && source.align == def.align &&
        source.bold == def.bold && source.wrap == def.wrap && source.repeat == def.repeat &&
        source.fontSizePt == def.fontSizePt)
      continue;
    source.text.assign(text);
    source.xMm = def.xMm;
    source.yMm = def.yMm;
    source.widthMm = def.widthMm;
    source.heightMm = def.heightMm;
    source.align = def.align;
    source.bold = def.bold;
    source.wrap = def.wrap;
    source.repeat = def.repeat;
    source.fontSizePt = def.fontSizePt;
    changed_.push_back(i);

    const CellBox box = PlaceCell(def, band, page);
    LaidOutCell& cell = laid.cells[i];
    Need& need = laid.needs[i];
    const size_t linesBefore = cell.lines.size();
    const Need before = need;
    need = Need{};
    cell.xMm = box.xMm;
    cell.widthMm = box.widthMm;
    PrintableText(text, def.wrap, cell.text);
    cell.repeat = def.repeat;
    const double boxHeight = std::max(box.heightMm, 0.0);
    need.topMm = box.yMm;
    need.bottomMm = box.yMm + boxHeight;
    need.heightMm = boxHeight;
    cell.lines.clear();
    if (box.widthMm > 0 && !cell.text.empty()) {
      const typeset::TextStyle style{def.bold, def.fontSizePt};
      const double padding = CellPaddingMm(box.widthMm);
      const double inner = box.widthMm - 2 * padding;
      LinesOf(cell.text, style, inner, metrics, spans_);
      need.lineMm = metrics.LineHeightMm(style);
      need.ascentMm = metrics.AscentMm(style);
      need.paddingMm = std::max(0.0, (boxHeight - need.lineMm) / 2);
      need.heightMm = std::max(boxHeight, 2 * need.paddingMm + static_cast<double>(spans_.size()) * need.lineMm);
      for (const typeset::LineSpan& span : spans_) {
        const double free = inner - span.widthMm;
        const double offset = def.align == Align::Right    ? free
                              : def.align == Align::Center ? free / 2
                                                           : 0;
        LaidOutLine line;
        line.begin = span.begin;
        line.length = span.length;
        line.widthMm = span.widthMm;
        line.xMm = box.xMm + padding + std::max(0.0, offset);
        cell.lines.push_back(line);
      }
    }
    // The boxes' heights and the lines' places depend on how many lines
    // each cell has and on its box and style, not on what they say.
    if (cell.lines.size() != linesBefore || need.topMm != before.topMm || need.bottomMm != before.bottomMm ||
        need.paddingMm != before.paddingMm || need.heightMm != before.heightMm || need.lineMm != before.lineMm ||
        need.ascentMm != before.ascentMm)
      restack = true;
  }
  if (restack) {
    Stack(laid);
    laid.whole = true;
    return;
  }
  // The same count of lines in every cell: each box stands where it stood,
  // and the lines of a cell laid out anew where its lines stood before.
  for (const size_t i : changed_) {
    LaidOutCell& cell = laid.cells[i];
    const Need& need = laid.needs[i];
    double top = cell.topMm + need.paddingMm;
    for (LaidOutLine& line : cell.lines) {
      line.topMm = top;
      line.baselineMm = top + need.ascentMm;
      top += need.lineMm;
    }
  }
}

void BandLayout::Stack(Laid& laid) {
  const size_t count = laid.cells.size();
  const std::vector<Need>& needs = laid.needs;
  growths_.clear();
  laid.extents.clear();
  // Boxes grow from the top of the band down: a box whose foot lies lower
  // sees what the boxes above it already grew.
  // By foot, in the cells' order where feet are level: an insertion sort,
  // which needs no buffer, over a band's few dozen cells.
  byFoot_.resize(count);
  std::iota(byFoot_.begin(), byFoot_.end(), size_t{0});
  for (size_t i = 1; i < count; ++i) {
    const size_t cell = byFoot_[i];
    size_t at = i;
    for (; at > 0 && needs[byFoot_[at - 1]].bottomMm > needs[cell].bottomMm; --at) byFoot_[at] = byFoot_[at - 1];
    byFoot_[at] = cell;
  }
  for (const size_t i : byFoot_) {
    const Need& need = needs[i];
    const double more = need.heightMm - (Moved(need.bottomMm) - Moved(need.topMm));
    if (more > kToleranceMm) growths_.push_back({need.bottomMm, more});
  }

  laid.heightMm = Moved(laid.bandHeightMm);
  for (size_t i = 0; i < count; ++i) {
    LaidOutCell& cell = laid.cells[i];
    const Need& need = needs[i];
    cell.topMm = Moved(need.topMm);
    cell.heightMm = Moved(need.bottomMm) - cell.topMm;
    double top = cell.topMm + need.paddingMm;
    for (LaidOutLine& line : cell.lines) {
      line.topMm = top;
      line.baselineMm = top + need.ascentMm;
      laid.extents.push_back({top, top + need.lineMm});
      top += need.lineMm;
    }
    // A box that ends below the band's foot still has its lines inside the
    // band, so no sink's clip to the band can cut them.
    if (!cell.lines.empty()) laid.heightMm = std::max(laid.heightMm, top + need.paddingMm);
  }
}

void BandLayout::Place(double fromMm, double toMm, bool lastPart, double topMm, double leftMm,
                       std::vector<PrintedCell>& cells, double leadMm) const {
  // The cells a band of fewer leaves over wait, with their room, for the
  // next band of more.
  const auto laidOut = Cells();
  const size_t count = laidOut.size();
  while (cells.size() > count) {
    sparePrinted_.push_back(std::move(cells.back()));
    cells.pop_back();
  }
  while (cells.size() < count) {
    if (sparePrinted_.empty()) {
      cells.emplace_back();
      continue;
    }
    cells.push_back(std::move(sparePrinted_.back()));
    sparePrinted_.pop_back();
  }
  const double firstTop = topMm + leadMm;  // where the part's first line stands
  // Whether a line of the band lands on this part: a part that holds only
  // the padding below the last line repeats nothing.
  const auto inPart = [&](const LaidOutLine& line) {
    return line.topMm >= fromMm - kToleranceMm && (lastPart || line.topMm < toMm - kToleranceMm);
  };
  const bool linesHere = fromMm > kToleranceMm && std::any_of(laidOut.begin(), laidOut.end(), [&](const LaidOutCell& cell) {
                           return std::any_of(cell.lines.begin(), cell.lines.end(), inPart);
                         });
  for (size_t i = 0; i < count; ++i) {
    const LaidOutCell& from = laidOut[i];
    PrintedCell& cell = cells[i];
    cell.xMm = leftMm + from.xMm;
    cell.widthMm = from.widthMm;
    cell.text = from.text;
    cell.lines.clear();
    // A line laid out `originMm` below the band's top lands at firstTop.
    const auto place = [&](const LaidOutLine& line, double originMm) {
      PlacedLine& placed = cell.lines.emplace_back();
      placed.text = std::string_view(cell.text).substr(line.begin, line.length);
      placed.xMm = leftMm + line.xMm;
      placed.topMm = firstTop + (line.topMm - originMm);
      placed.baselineMm = firstTop + (line.baselineMm - originMm);
      placed.widthMm = line.widthMm;
    };
    if (from.repeat && linesHere && !from.lines.empty() && from.lines.back().topMm < fromMm - kToleranceMm) {
      // The key of a row that goes on: its lines again, the first beside the
      // part's first, and its box moved with them, cut to the part.
      const double origin = from.lines.front().topMm;
      const double foot = firstTop + (toMm - fromMm);
      for (const LaidOutLine& line : from.lines)
        if (lastPart || firstTop + (line.topMm - origin) < foot - kToleranceMm) place(line, origin);
      cell.topMm = std::max(topMm, firstTop + (from.topMm - origin));
      cell.heightMm = std::max(0.0, std::min(firstTop + (from.topMm + from.heightMm - origin), foot) - cell.topMm);
      continue;
    }
    const double top = std::clamp(from.topMm, fromMm, toMm);
    const double bottom = std::clamp(from.topMm + from.heightMm, fromMm, toMm);
    // A box begun on an earlier part still starts at this part's top.
    const bool goesOn = top <= fromMm + kToleranceMm && bottom > fromMm + kToleranceMm;
    cell.topMm = (goesOn ? topMm : firstTop) + (top - fromMm);
    cell.heightMm = bottom - top + (goesOn ? leadMm : 0);
    for (const LaidOutLine& line : from.lines)
      if (inPart(line)) place(line, fromMm);
  }
}

}  // namespace nrw::report
