// A band sink that keeps nothing but counts: for tests that need a report
// to print into and at most ask whether anything reached it. Header-only,
// for the module tests as well.
#pragma once

#include <string>

#include "host/report/band_sink.h"

namespace ctps::test {

class CountingSink : public nrw::report::BandSink {
 public:
  void Band(const nrw::report::PrintedBand&) override { ++bands; }
  void EndPage(int, int) override { ++pageEnds; }
  void Progress(int, int) override { ++progressCalls; }
  void EndDocument(nrw::report::RunEnd, const std::string&) override { ++documentEnds; }

  int bands = 0;
  int pageEnds = 0;
  int progressCalls = 0;
  int documentEnds = 0;
};

}  // namespace ctps::test
