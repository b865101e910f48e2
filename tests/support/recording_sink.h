// A band sink that keeps what a run printed, for tests to read.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/report/band_sink.h"

namespace ctps::test {

struct RecordedBand {
  int number = 0;
  int page = 0;
  std::map<std::string, std::string> values;  // the twelve output parameters
  const std::string& operator[](const std::string& name) const { return values.at(name); }
};

class RecordingSink : public nrw::report::BandSink {
 public:
  void Band(const nrw::report::PrintedBand& band) override;
  void EndPage(int page, int physicalPage) override;
  void Progress(int done, int total) override;
  void EndDocument(nrw::report::RunEnd end, const std::string& message) override;
  // It keeps no page header or footer, so it hears of each band as it
  // prints (a test's cancel looks at what printed so far).
  bool PrintsPageFrames() const override { return false; }

  std::vector<RecordedBand> bands;  // page headers and footers left out
  std::vector<std::pair<int, int>> progress;
  int pageEnds = 0;
  bool ended = false;
  nrw::report::RunEnd end = nrw::report::RunEnd::Completed;
  std::string message;
};

}  // namespace ctps::test
