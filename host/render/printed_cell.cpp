/*
 * Makes text fit for a single printed line, words the closing note of a run, and clamps a cell's
 * box to the width between the margins.
 */
#include "host/render/printed_cell.h"

#include <algorithm>

#include "host/sysutils/utf8.h"

namespace nrw::render {

std::string RunEndNote(report::RunEnd end, const std::string& message) {
  switch (end) {
    case report::RunEnd::Completed: return {};
    case report::RunEnd::Cancelled: return "*** Relatório cancelado pelo usuário.";
    case report::RunEnd::Error: return "*** Erro: " + PrintableLine(message);
  }
  return {};
}

std::string PrintableLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      line += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceLength(text, i);
    // Only the one bad byte is replaced and the scan resumes at the next, so valid text after it
    // survives.
    if (length == 0) {
      line += kUtf8Replacement;
      ++i;
    } else {
      line.append(text.substr(i, length));
      i += length;
    }
  }
  return line;
}

CellBox PlaceCell(const report::CellDef& cell, const report::BandDef& band,
                  const report::PageDef& page) {
  const double contentWidth = page.widthMm - page.marginLeftMm - page.marginRightMm;
  CellBox box;
  box.xMm = std::max(0.0, cell.xMm);
  box.yMm = std::max(0.0, cell.yMm);
  const double room = contentWidth - box.xMm;
  // The width loses what was cut off at the left: a 20 mm cell at -5 keeps 15 mm. At 180 in a
  // content width of 186 it keeps 6.
  box.widthMm = cell.widthMm > 0 ? std::min(cell.widthMm - (box.xMm - cell.xMm), room) : room;
  box.heightMm = cell.heightMm > 0 ? cell.heightMm : band.heightMm - box.yMm;
  return box;
}

double CellPaddingMm(double cellWidthMm) { return cellWidthMm >= 4 ? 0.8 : 0; }

}  // namespace nrw::render
