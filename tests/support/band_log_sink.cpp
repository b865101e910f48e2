/*
 * Turns each sink call into one line appended to a single string, in the order the calls arrive.
 * Nothing clears the log, not even a new document, so two runs to be compared need a sink each.
 */
#include "support/band_log_sink.h"

#include <sstream>

namespace ctps::test {

void BandLogSink::BeginDocument(const nrw::report::PageDef& page) {
  log += "document " + std::to_string(page.widthMm) + "x" + std::to_string(page.heightMm) + "\n";
}

void BandLogSink::BeginPage(int page, int physicalPage) {
  log += "page " + std::to_string(page) + " " + std::to_string(physicalPage) + "\n";
}

// Writes floating values with the stream's default six significant digits: 123.45678 becomes
// 123.457, so a smaller difference does not show in the log.
void BandLogSink::Band(const nrw::report::PrintedBand& band) {
  std::ostringstream line;
  // A band without a definition is logged with -1, so the null pointer is not followed.
  line << "band " << band.number << " def " << (band.band ? band.band->number : -1) << " " << band.page << " "
       << band.physicalPage << " " << band.topMm << " " << band.heightMm << " " << band.pageHeaderOrFooter;
  for (const std::string& value : band.outputValues) line << " [" << value << "]";
  // The bar keeps output values and cell texts apart; without it, a text moving from one list to
  // the other would leave the line unchanged.
  line << " |";
  for (const std::string& text : band.cellTexts) line << " [" << text << "]";
  for (const nrw::report::PrintedCell& cell : band.cells) {
    line << " {" << cell.xMm << " " << cell.topMm << " " << cell.widthMm << " " << cell.heightMm << " " << cell.text;
    for (const nrw::report::PlacedLine& placed : cell.lines)
      line << " (" << placed.text << " " << placed.xMm << " " << placed.topMm << " " << placed.baselineMm << " "
           << placed.widthMm << ")";
    line << "}";
  }
  log += line.str() + "\n";
}

void BandLogSink::EndPage(int page, int physicalPage) {
  log += "end page " + std::to_string(page) + " " + std::to_string(physicalPage) + "\n";
}

void BandLogSink::Progress(int done, int total) {
  log += "progress " + std::to_string(done) + " " + std::to_string(total) + "\n";
}

void BandLogSink::EndDocument(nrw::report::RunEnd end, const std::string& message) {
  log += "end " + std::to_string(static_cast<int>(end)) + " " + message + "\n";
}

}  // namespace ctps::test
