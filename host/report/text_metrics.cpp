/*
 * Measures and wraps text in one font family, in millimetres, by handing each call to a
 * TextMeasure. The family is looked up by name once, in the constructor; the other methods pass
 * their arguments through and neither round nor keep the results.
 */
#include "host/report/text_metrics.h"

#include "host/typeset/font_family.h"

namespace nrw::report {

FontMetrics::FontMetrics(const std::string& family)
    : measure_(std::make_unique<typeset::TextMeasure>(typeset::FontFamily::Find(family))) {}

FontMetrics::~FontMetrics() = default;

double FontMetrics::WidthMm(std::string_view text, typeset::TextStyle style) const {
  return measure_->WidthMm(text, style);
}

double FontMetrics::LineHeightMm(typeset::TextStyle style) const { return measure_->LineHeightMm(style); }

double FontMetrics::AscentMm(typeset::TextStyle style) const { return measure_->AscentMm(style); }

void FontMetrics::Wrap(std::string_view text, typeset::TextStyle style, double widthMm,
                       std::vector<typeset::LineSpan>& lines) const {
  measure_->Wrap(text, style, widthMm, lines);
}

}  // namespace nrw::report
