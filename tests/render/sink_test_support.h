// What the page-format tests share: cells and bands made in a line, a feeder
// that lays out and hands a sink its bands as the engine would, the output of a
// command (poppler's tools) that must succeed, and Preflight's validation of
// a PDF/A-1b file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/report/engine/band_layout.h"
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

// The output parameters of the shipped work-card definition, in its order.
inline const std::vector<std::string>& ShippedOutputs() {
  static const std::vector<std::string> names = {"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9",
                                                 "RDataInicial", "RDataFinal", "RMatricula"};
  return names;
}

// Feeds a sink as the engine would: pages begun and ended, bands with their
// places and texts, laid out by the engine's own band layout with the page's
// fonts, and the shipped definition's output parameters, empty.
class Feeder {
 public:
  explicit Feeder(report::BandSink& sink, report::PageDef page = {}) : sink_(sink), page_(std::move(page)) {}
  void Page(int page, int sheet) {
    pageNumber_ = page;
    sheet_ = sheet;
    sink_.BeginPage(page, sheet);
  }
  // Prints the whole band with its top `topMm` from the page's top edge;
  // returns its height as laid out.
  double Print(const report::BandDef& band, double topMm, std::vector<std::string> texts) {
    return PrintPart(band, topMm, std::move(texts), 0, -1, 0);
  }
  // Prints the part of the band from `fromMm` to `toMm` of its height (-1:
  // its foot), as the `piece`th piece of a band split between pages.
  double PrintPart(const report::BandDef& band, double topMm, std::vector<std::string> texts, double fromMm,
                   double toMm, int piece) {
    layout_.LayOut(band, texts, page_, Metrics());
    const double to = toMm < 0 ? layout_.HeightMm() : toMm;
    report::PrintedBand printed;
    printed.band = &band;
    printed.number = band.number;
    printed.page = pageNumber_;
    printed.physicalPage = sheet_;
    printed.topMm = topMm;
    printed.heightMm = to - fromMm;
    printed.piece = piece;
    printed.lastPiece = toMm < 0;
    printed.outputNames = &ShippedOutputs();
    printed.outputValues.assign(ShippedOutputs().size(), "");
    printed.cellTexts = std::move(texts);
    layout_.Place(fromMm, to, printed.lastPiece, topMm, page_.marginLeftMm, printed.cells);
    sink_.Band(printed);
    return printed.heightMm;
  }
  void EndPage() { sink_.EndPage(pageNumber_, sheet_); }

  static const report::TextMetrics& Metrics() {
    static const report::FontMetrics metrics("DejaVu Sans");
    return metrics;
  }

 private:
  report::BandSink& sink_;
  report::PageDef page_;
  report::BandLayout layout_;
  int pageNumber_ = 0;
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

// PDFBox Preflight (Debian's libpdfbox2-java, with the activation and
// JAXB APIs it needs on a current Java) finds `pdf` a valid PDF/A-1b file;
// else its errors, the first 64 KiB of them. It has two minutes.
inline void ExpectPdfA1b(const std::filesystem::path& pdf) {
  std::string classPath;
  for (const char* jar : {"preflight", "pdfbox2", "fontbox2", "xmpbox", "commons-logging", "javax.activation",
                          "jaxb-api"})
    classPath += std::string(classPath.empty() ? "" : ":") + "/usr/share/java/" + jar + ".jar";
  const std::string command =
      "timeout 120 java -cp " + classPath + " org.apache.pdfbox.preflight.Validator_A1b " + Quoted(pdf) + " 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr) << command;
  char buffer[4096];
  for (size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    if (output.size() < (1u << 16)) output.append(buffer, read);
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command << "\n" << output;
  EXPECT_NE(output.find("is a valid PDF/A-1b file"), std::string::npos) << pdf << "\n" << output;
}

}  // namespace nrw::render::test
