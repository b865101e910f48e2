#include "host/report/engine/text_metrics.h"

#include "host/typeset/font_family.h"

namespace nrw::report {

FontMetrics::FontMetrics(const std::string& family)
    : measure_(std::make_unique<typeset::TextMeasure>(typeset::FontFamily::Find(family))) {}

FontMetrics::~FontMetrics() = default;

namespace {

// Enough for every caption and the usual values of a long run; past it the
// widths start again, so memory stays bounded whatever the data.
constexpr size_t kMaxWidthsPerStyle = 1 << 14;

}  // namespace

FontMetrics::Widths& FontMetrics::WidthsOf(typeset::TextStyle style) const {
  for (StyleWidths& kept : widths_)
    if (kept.style.bold == style.bold && kept.style.sizePt == style.sizePt) return kept.widths;
  widths_.push_back({style, {}});
  return widths_.back().widths;
}

double FontMetrics::WidthMm(std::string_view text, typeset::TextStyle style) const {
  // A text the advance table holds costs less to measure again than to
  // find among the kept ones.
  if (const auto width = measure_->TableWidthMm(text, style)) return *width;
  Widths& widths = WidthsOf(style);
  const auto found = widths.find(text);
  if (found != widths.end()) return found->second;
  if (widths.size() >= kMaxWidthsPerStyle) widths.clear();
  const double width = measure_->WidthMm(text, style);
  widths.emplace(std::string(text), width);
  return width;
}

double FontMetrics::LineHeightMm(typeset::TextStyle style) const { return measure_->LineHeightMm(style); }

double FontMetrics::AscentMm(typeset::TextStyle style) const { return measure_->AscentMm(style); }

void FontMetrics::Wrap(std::string_view text, typeset::TextStyle style, double widthMm,
                       std::vector<typeset::LineSpan>& lines) const {
  measure_->Wrap(text, style, widthMm, lines, &wrapRoom_);
}

}  // namespace nrw::report
