// BandSink: where the report engine hands each printed band, page end and
// progress call, as they happen. Sinks stream: nothing waits for the end.
#pragma once

#include <string>
#include <vector>

#include "host/report/layout.h"

namespace nrw::report {

// The output parameters every printed band carries, in this order.
inline const std::vector<std::string>& OutputParameterNames() {
  static const std::vector<std::string> names = {"C1", "C2", "C3", "C4", "C5", "C6",
                                                 "C7", "C8", "C9", "RDataInicial",
                                                 "RDataFinal", "RMatricula"};
  return names;
}

enum class RunEnd { Completed, Cancelled, Error };

// A band as printed: its definition, where it landed and the texts of its
// cells resolved at the moment it printed.
struct PrintedBand {
  const BandDef* band = nullptr;
  int number = 0;
  int page = 0;           // page number inside the current card (from 1)
  int physicalPage = 0;   // page of the output file (from 1)
  double topMm = 0;       // top of the band on its page, from the page's top edge
  double heightMm = 0;    // height printed (a band taller than the page is cut)
  bool pageHeaderOrFooter = false;
  std::vector<std::string> outputValues;  // one per OutputParameterNames()
  std::vector<std::string> cellTexts;     // one per cell of band->cells
};

class BandSink {
 public:
  virtual ~BandSink() = default;
  virtual void BeginDocument(const PageDef& /*page*/) {}
  virtual void BeginPage(int /*page*/, int /*physicalPage*/) {}
  virtual void Band(const PrintedBand& band) = 0;
  virtual void EndPage(int page, int physicalPage) = 0;
  virtual void Progress(int done, int total) = 0;
  // The last call: how the run ended (message only for an error).
  virtual void EndDocument(RunEnd end, const std::string& message) = 0;
};

}  // namespace nrw::report
