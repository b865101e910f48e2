// The band layout over any two values a band's cells may hold (flags, emoji
// sequences, noncharacters, malformed UTF-8, line feeds), measured with the
// real font as the engine does: a wrapping cell, a one-line cell beside it
// and a frame around both. What must hold: nothing aborts; each cell's
// lines are its printable text, every character but the blanks at breaks
// on exactly one line, in order; every line lies inside the grown band;
// printed in two pieces (as on two pages) each line comes out exactly once.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/report/engine/band_layout.h"
#include "host/report/engine/printable_text.h"
#include "host/report/engine/text_metrics.h"
#include "host/report/layout.h"

namespace {

using ctps_fuzz::Check;
using nrw::report::BandDef;
using nrw::report::CellDef;

std::string WithoutBlanks(std::string_view text) {
  std::string kept;
  for (const char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') kept += c;
  return kept;
}

CellDef Cell(double x, double width, bool wrap) {
  CellDef cell;
  cell.source = nrw::report::CellSource::Parameter;
  cell.xMm = x;
  cell.yMm = 1;
  cell.widthMm = width;
  cell.heightMm = 4;
  cell.fontSizePt = 8;
  cell.wrap = wrap;
  return cell;
}

const BandDef& Band() {
  static const BandDef band = [] {
    BandDef made;
    made.heightMm = 6;
    made.cells = {Cell(0, 28, true), Cell(30, 18, false)};
    CellDef frame;
    frame.source = nrw::report::CellSource::Text;
    frame.xMm = 0;
    frame.yMm = 0;
    frame.widthMm = 50;
    frame.heightMm = 6;
    frame.box = true;
    made.cells.push_back(frame);
    return made;
  }();
  return band;
}

const nrw::report::TextMetrics& Metrics() {
  static const nrw::report::FontMetrics metrics("DejaVu Sans");
  return metrics;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  const std::string_view first = input.substr(0, cut);
  const std::string_view second = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  // The engine hands the layout printable text, as the cells resolve it.
  const std::vector<std::string> printable = {nrw::report::PrintableText(first, true),
                                              nrw::report::PrintableLine(second), ""};
  nrw::report::BandLayout layout;
  layout.LayOut(Band(), printable, nrw::report::PageDef{}, Metrics());
  const auto& cells = layout.Cells();
  Check(cells.size() == 3, "one laid-out cell per cell", input);
  size_t lineCount = 0;
  for (size_t i = 0; i < 2; ++i) {
    std::string joined;
    for (const auto& line : cells[i].lines) {
      Check(size_t{line.begin} + line.length <= cells[i].text.size(), "a line inside its text", input);
      Check(line.topMm >= 0 && line.topMm < layout.HeightMm(), "a line inside the band", input,
            std::to_string(line.topMm) + " of " + std::to_string(layout.HeightMm()));
      joined += cells[i].text.substr(line.begin, line.length);
      ++lineCount;
    }
    Check(WithoutBlanks(joined) == WithoutBlanks(printable[i]), "every character of the cell on one line", input,
          "cell " + std::to_string(i));
  }
  std::vector<nrw::report::PrintedCell> top, bottom;
  const double half = layout.HeightMm() / 2;
  layout.Place(0, half, false, 10, 12, top);
  layout.Place(half, layout.HeightMm(), true, 10, 12, bottom);
  size_t placed = 0;
  for (const auto* piece : {&top, &bottom})
    for (size_t i = 0; i < 2 && i < piece->size(); ++i) placed += (*piece)[i].lines.size();
  Check(placed == lineCount, "each line printed once over the two pieces", input,
        std::to_string(placed) + " of " + std::to_string(lineCount));
  return 0;
}
