// One page as the PDF writer builds it: what the page draws, recorded as
// the bands come (cheap, on the printing thread), and the content stream
// made from it later (shaping and number formatting, on a worker thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/typeset/shaping.h"

namespace nrw::render::pdf {

class PdfFont;

// Lengths in points, in PDF space: from the page's bottom-left corner, y up.
class PageDrawing {
 public:
  void FillRect(double x, double y, double width, double height, double grey);
  void StrokeRect(double x, double y, double width, double height);
  void Line(double x1, double y1, double x2, double y2);
  // The width of the strokes drawn after it.
  void LineWidth(double width);
  // Drawing after PushClip shows only inside the rectangle, up to PopClip.
  void PushClip(double x, double y, double width, double height);
  void PopClip();
  // `text` (valid UTF-8) with its baseline starting at (x, y).
  void Text(int font, double sizePt, double x, double y, std::string_view text);
  bool Empty() const { return ops_.empty(); }

  enum class Kind : uint8_t { Fill, Stroke, Line, LineWidth, Clip, Unclip, Text };
  struct Op {
    Kind kind;
    int font = 0;
    double a = 0, b = 0, c = 0, d = 0, e = 0;  // the rectangle, the line's ends, or size, x and y
    uint32_t textBegin = 0, textLength = 0;   // the text's bytes in Texts()
  };
  const std::vector<Op>& Ops() const { return ops_; }
  std::string_view TextOf(const Op& op) const { return std::string_view(texts_).substr(op.textBegin, op.textLength); }

 private:
  std::vector<Op> ops_;
  std::string texts_;
};

// The run of a text in one of the fonts, shaped (and cached) by the caller.
using ShapeText = std::function<std::shared_ptr<const typeset::ShapedRun>(int font, std::string_view text)>;

// The page's content stream, not yet compressed, with fonts named /F0,
// /F1... by their index in `fonts`. Glyphs go out as 2-byte codes; a glyph
// whose shaped advance differs from its own width (kerning) gets a
// correction, the others none, so most text is plain `<...> Tj`. Every
// glyph drawn is marked used in its font.
std::string BuildContent(const PageDrawing& page, std::span<PdfFont* const> fonts, const ShapeText& shape);

}  // namespace nrw::render::pdf
