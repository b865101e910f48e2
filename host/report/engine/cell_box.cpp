/*
 * Clips a cell's defined place to the printable width and fills in the sizes left at zero.
 */
#include "host/report/engine/cell_box.h"

#include <algorithm>

namespace nrw::report {

CellBox PlaceCell(const CellDef& cell, const BandDef& band, const PageDef& page) {
  const double contentWidth = page.widthMm - page.marginLeftMm - page.marginRightMm;
  CellBox box;
  box.xMm = std::max(0.0, cell.xMm);
  box.yMm = std::max(0.0, cell.yMm);
  const double room = contentWidth - box.xMm;
  // Clipping at the left margin keeps the right edge: x -5 and width 20 give x 0 and width 15.
  box.widthMm = cell.widthMm > 0 ? std::min(cell.widthMm - (box.xMm - cell.xMm), room) : room;
  box.heightMm = cell.heightMm > 0 ? cell.heightMm : band.heightMm - box.yMm;
  return box;
}

double CellPaddingMm(double cellWidthMm) { return cellWidthMm >= 4 ? 0.8 : 0; }

}  // namespace nrw::report
