/*
 * Copies what a run sends its sink into plain members that a test can read after the report is
 * gone.
 */
#include "support/recording_sink.h"

namespace ctps::test {

void RecordingSink::Band(const nrw::report::PrintedBand& band) {
  if (band.pageHeaderOrFooter) return;
  RecordedBand recorded;
  recorded.number = band.number;
  recorded.page = band.page;
  if (band.outputNames != nullptr) {
    const auto& names = *band.outputNames;
    // Stops at the shorter list: a name without a value gets no entry, and looking it up later
    // throws.
    for (size_t i = 0; i < names.size() && i < band.outputValues.size(); ++i)
      recorded.values[names[i]] = band.outputValues[i];
  }
  bands.push_back(std::move(recorded));
}

void RecordingSink::EndPage(int, int) { ++pageEnds; }

void RecordingSink::Progress(int done, int total) { progress.emplace_back(done, total); }

void RecordingSink::EndDocument(nrw::report::RunEnd runEnd, const std::string& text) {
  ended = true;
  end = runEnd;
  message = text;
}

}  // namespace ctps::test
