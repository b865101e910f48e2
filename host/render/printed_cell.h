// A cell as the page sinks print it: one line of valid UTF-8 inside a box
// clamped to the printable area of its page.
#pragma once

#include <string>
#include <string_view>

#include "host/report/band_sink.h"
#include "host/report/layout.h"

namespace nrw::render {

// Bytes that are not UTF-8 become U+FFFD and control characters (line
// breaks, tabs) become blanks: a cell is one line of a printed form, and the
// text shapers refuse or misdraw anything else. Data from the database is
// the usual source of both.
std::string PrintableLine(std::string_view text);

// The line that closes a report which did not run to its end ("" for one
// that did), so that what was printed never passes for the whole report.
std::string RunEndNote(report::RunEnd end, const std::string& message);

// Where a cell lands inside its band, in millimetres from the left margin
// and the band's top. The width never passes the right margin (a width of
// 0 or less runs to it); the height 0 means the rest of the band.
// Empty (width <= 0) when the cell starts at or past the right margin.
struct CellBox {
  double xMm = 0;
  double yMm = 0;
  double widthMm = 0;
  double heightMm = 0;
  bool Empty() const { return widthMm <= 0 || heightMm <= 0; }
};
CellBox PlaceCell(const report::CellDef& cell, const report::BandDef& band,
                  const report::PageDef& page);

// The blank kept between a cell's frame and its text, so neighbouring
// columns never touch; narrow cells get none.
double CellPaddingMm(double cellWidthMm);

inline constexpr double kPointsPerMm = 72.0 / 25.4;

}  // namespace nrw::render
