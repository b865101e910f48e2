// Text metrics of a fixed pitch for the layout arithmetic: every character
// is as wide as a tenth of its size in points, in millimetres (a 10 pt "a"
// is 1 mm), a line is half its size tall and its baseline 0.4 of its size
// below its top, so every expected figure can be worked out by hand.
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

#include "host/report/engine/text_metrics.h"
#include "host/typeset/line_breaking.h"

namespace ctps::test {

class FixedPitch final : public nrw::report::TextMetrics {
 public:
  double WidthMm(std::string_view text, nrw::typeset::TextStyle style) const override {
    const auto characters = std::count_if(text.begin(), text.end(),
                                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    return static_cast<double>(characters) * style.sizePt / 10;
  }
  double LineHeightMm(nrw::typeset::TextStyle style) const override { return style.sizePt / 2; }
  double AscentMm(nrw::typeset::TextStyle style) const override { return style.sizePt * 0.4; }
  void Wrap(std::string_view text, nrw::typeset::TextStyle style, double widthMm,
            std::vector<nrw::typeset::LineSpan>& lines) const override {
    nrw::typeset::BreakIntoLines(text, widthMm, [&](std::string_view piece) { return WidthMm(piece, style); },
                                 lines);
  }
};

}  // namespace ctps::test
