/*
 * Turns a band's texts into placed lines in two passes: the first gives each cell its box on the
 * page and its printable text, the second wraps that text and stacks its lines down the box. The
 * lines are views into the strings of `band.cells`, so those cells must stay where they are while
 * the lines are read.
 */
#include "render/placed_lines.h"

#include <algorithm>

#include "host/render/printed_cell.h"
#include "host/typeset/font_family.h"
#include "host/typeset/text_measure.h"

namespace nrw::render::test {

void PlaceLines(report::PrintedBand& band, const report::PageDef& page) {
  static const typeset::TextMeasure measure(typeset::FontFamily::Find("DejaVu Sans"));
  const report::BandDef& def = *band.band;
  // A cell without a text, or a text without a cell, is left out.
  const size_t count = std::min(def.cells.size(), band.cellTexts.size());
  band.cells.assign(count, {});
  // Every text first: the lines point into them.
  for (size_t i = 0; i < count; ++i) {
    const CellBox box = PlaceCell(def.cells[i], def, page);
    report::PrintedCell& cell = band.cells[i];
    cell.xMm = page.marginLeftMm + box.xMm;
    cell.topMm = band.topMm + box.yMm;
    cell.widthMm = box.widthMm;
    cell.heightMm = box.heightMm;
    if (!box.Empty()) cell.text = PrintableLine(band.cellTexts[i]);
  }
  std::vector<typeset::LineSpan> spans;
  for (size_t i = 0; i < count; ++i) {
    const report::CellDef& cellDef = def.cells[i];
    report::PrintedCell& cell = band.cells[i];
    const typeset::TextStyle style{.bold = cellDef.bold, .sizePt = cellDef.fontSizePt};
    const double padding = CellPaddingMm(cell.widthMm);
    const double inner = cell.widthMm - 2 * padding;
    measure.Wrap(cell.text, style, inner, spans);
    const double lineHeight = measure.LineHeightMm(style);
    double top = cell.topMm + (cell.heightMm - lineHeight * static_cast<double>(spans.size())) / 2;
    // Lines taller together than their cell start at its top: 12 mm of lines in a 10 mm cell would
    // otherwise begin 1 mm above it. One line alone stays centred.
    if (spans.size() > 1) top = std::max(top, cell.topMm);
    for (const typeset::LineSpan& span : spans) {
      // The 0.01 mm lets a line that ends on the foot survive rounding.
      if (top + lineHeight > band.topMm + band.heightMm + 0.01) break;
      double x = cell.xMm + padding;
      if (cellDef.align == report::Align::Right) x += inner - span.widthMm;
      if (cellDef.align == report::Align::Center) x += (inner - span.widthMm) / 2;
      cell.lines.push_back({.text = std::string_view(cell.text).substr(span.begin, span.length),
                            .xMm = x,
                            .topMm = top,
                            .baselineMm = top + measure.AscentMm(style),
                            .widthMm = span.widthMm});
      top += lineHeight;
    }
  }
}

}  // namespace nrw::render::test
