// Where a cell's box lands inside its band, and the blank kept between its
// frame and its text: what the engine places a cell's lines by.
#pragma once

#include "host/report/layout.h"

namespace nrw::report {

// In millimetres from the left margin and the band's top. The width never
// passes the right margin (a width of 0 or less runs to it); the height 0
// means the rest of the band. Empty (width <= 0) when the cell starts at or
// past the right margin.
struct CellBox {
  double xMm = 0;
  double yMm = 0;
  double widthMm = 0;
  double heightMm = 0;
  bool Empty() const { return widthMm <= 0 || heightMm <= 0; }
};
CellBox PlaceCell(const CellDef& cell, const BandDef& band, const PageDef& page);

// The blank kept between a cell's frame and its text, so neighbouring
// columns never touch; narrow cells get none.
double CellPaddingMm(double cellWidthMm);

}  // namespace nrw::report
