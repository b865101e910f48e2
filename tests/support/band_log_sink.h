// A band sink that writes every call it gets, with every field of each band,
// as a line of text: two runs printed the same when their logs are equal.
#pragma once

#include <string>

#include "host/report/band_sink.h"

namespace ctps::test {

class BandLogSink : public nrw::report::BandSink {
 public:
  void BeginDocument(const nrw::report::PageDef& page) override;
  void BeginPage(int page, int physicalPage) override;
  void Band(const nrw::report::PrintedBand& band) override;
  void EndPage(int page, int physicalPage) override;
  void Progress(int done, int total) override;
  void EndDocument(nrw::report::RunEnd end, const std::string& message) override;

  std::string log;
};

}  // namespace ctps::test
