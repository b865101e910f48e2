// What placing a cell's text needs to know of the fonts: how tall a line
// is and where a text breaks into lines within a width. FontMetrics answers
// with the page's font family; the layout arithmetic is tested with a
// fixed pitch instead, so its expected figures can be worked out by hand.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/typeset/text_measure.h"

namespace nrw::report {

class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  // The advance width of `text`.
  virtual double WidthMm(std::string_view text, typeset::TextStyle style) const = 0;
  // From one baseline to the next.
  virtual double LineHeightMm(typeset::TextStyle style) const = 0;
  // From a line's top to its baseline.
  virtual double AscentMm(typeset::TextStyle style) const = 0;
  // As TextMeasure::Wrap: the lines of `text` no wider than `widthMm`.
  virtual void Wrap(std::string_view text, typeset::TextStyle style, double widthMm,
                    std::vector<typeset::LineSpan>& lines) const = 0;
};

// One report's measure, used from the one thread that prints it. A text the
// face's advance table holds is measured from it (typeset::AdvanceTable);
// the widths of the others are kept for the report alone, so it asks the
// shaping cache, which every thread of the process shares, only for texts
// new to it.
class FontMetrics final : public TextMetrics {
 public:
  // Raises Exception naming the family when fontconfig does not find it.
  explicit FontMetrics(const std::string& family);
  ~FontMetrics() override;

  double WidthMm(std::string_view text, typeset::TextStyle style) const override;
  double LineHeightMm(typeset::TextStyle style) const override;
  double AscentMm(typeset::TextStyle style) const override;
  void Wrap(std::string_view text, typeset::TextStyle style, double widthMm,
            std::vector<typeset::LineSpan>& lines) const override;

 private:
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using Widths = std::unordered_map<std::string, double, TextHash, std::equal_to<>>;
  // The widths of one style; a report prints in a handful of styles.
  struct StyleWidths {
    typeset::TextStyle style;
    Widths widths;
  };
  Widths& WidthsOf(typeset::TextStyle style) const;

  std::unique_ptr<typeset::TextMeasure> measure_;
  mutable std::vector<StyleWidths> widths_;
  mutable typeset::WrapRoom wrapRoom_;
};

}  // namespace nrw::report
