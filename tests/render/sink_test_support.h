// What the page-format tests share: cells and bands made in a line, a feeder
// that hands a sink its bands as the engine would, and the output of a
// command (poppler's tools) that must succeed.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/report/band_sink.h"
#include "host/report/layout.h"

namespace nrw::render::test {

inline report::CellDef Cell(double x, double y, double width, double height,
                            report::Align align = report::Align::Left, bool bold = false, double sizePt = 9) {
  report::CellDef cell;
  cell.xMm = x;
  cell.yMm = y;
  cell.widthMm = width;
  cell.heightMm = height;
  cell.align = align;
  cell.bold = bold;
  cell.fontSizePt = sizePt;
  return cell;
}

inline report::BandDef MakeBand(int number, double height, std::vector<report::CellDef> cells) {
  report::BandDef band;
  band.number = number;
  band.heightMm = height;
  band.cells = std::move(cells);
  return band;
}

// Feeds a sink as the engine would: pages begun and ended, bands with their
// places and texts; `place`, when given, fills each band's cells with its
// placed lines before the sink sees it.
class Feeder {
 public:
  using Place = std::function<void(report::PrintedBand&)>;
  explicit Feeder(report::BandSink& sink, Place place = {}) : sink_(sink), place_(std::move(place)) {}
  void Page(int page, int sheet) {
    page_ = page;
    sheet_ = sheet;
    sink_.BeginPage(page, sheet);
  }
  void Print(const report::BandDef& band, double topMm, std::vector<std::string> texts, double heightMm = -1) {
    report::PrintedBand printed;
    printed.band = &band;
    printed.number = band.number;
    printed.page = page_;
    printed.physicalPage = sheet_;
    printed.topMm = topMm;
    printed.heightMm = heightMm < 0 ? band.heightMm : heightMm;
    printed.cellTexts = std::move(texts);
    if (place_) place_(printed);
    sink_.Band(printed);
  }
  void EndPage() { sink_.EndPage(page_, sheet_); }

 private:
  report::BandSink& sink_;
  Place place_;
  int page_ = 0;
  int sheet_ = 0;
};

inline std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Output of a shell command (standard error included); the command must
// succeed.
inline std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "popen failed: " << command;
    return output;
  }
  char buffer[4096];
  for (size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, read);
  EXPECT_EQ(pclose(pipe), 0) << command << "\n" << output;
  return output;
}

}  // namespace nrw::render::test
