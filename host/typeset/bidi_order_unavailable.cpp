// Text shown as stored, for a build without FriBiDi (the Windows build
// until it ships FriBiDi's DLL): every line is one left-to-right run.
#include "host/typeset/bidi_order.h"

namespace nrw::typeset {

BidiText::BidiText(std::string_view text) : text_(text) {}

bool BidiText::RightToLeftParagraph(uint32_t) const { return false; }

void BidiText::VisualRuns(uint32_t begin, uint32_t length, std::vector<DirectionalRun>& runs) const {
  runs.clear();
  if (length > 0) runs.push_back({begin, length, TextDirection::LeftToRight});
}

std::string BidiText::VisualLine(uint32_t begin, uint32_t length) const {
  return std::string(text_.substr(begin, length));
}

}  // namespace nrw::typeset
