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
#include <variant>
#include <vector>

#include "host/typeset/shaping.h"

namespace nrw::render::pdf {

class PdfFont;

// What a page draws, one operation at a time. Lengths in points, in PDF
// space: from the page's bottom-left corner, y up.
namespace draw {
// A rectangle filled in grey (0 black, 1 white); strokes and text stay black.
struct FillRect {
  double x, y, width, height, grey;
};
// A rectangle's outline.
struct StrokeRect {
  double x, y, width, height;
};
struct Line {
  double x1, y1, x2, y2;
};
// The width of the strokes drawn after it.
struct LineWidth {
  double width;
};
// A text with its baseline starting at (x, y); its bytes are the page's,
// from `textBegin` (PageDrawing::TextOf). A line that mixes directions has
// its runs, left to right as drawn (PageDrawing::RunsOf); a text of one
// left-to-right run has none.
struct Text {
  int font;
  double sizePt, x, y;
  uint32_t textBegin, textLength;
  uint32_t runsBegin = 0, runsCount = 0;
};
}  // namespace draw

class PageDrawing {
 public:
  using Op = std::variant<draw::FillRect, draw::StrokeRect, draw::Line, draw::LineWidth, draw::Text>;

  void FillRect(double x, double y, double width, double height, double grey);
  void StrokeRect(double x, double y, double width, double height);
  void Line(double x1, double y1, double x2, double y2);
  void LineWidth(double width);
  // `text` (valid UTF-8) in font number `font`; an empty text draws nothing.
  void Text(int font, double sizePt, double x, double y, std::string_view text);
  // A line whose runs (bytes of `text`, as BidiText::VisualRuns gives them
  // relative to the line) are drawn in the order given, each shaped in its
  // own direction.
  void Text(int font, double sizePt, double x, double y, std::string_view text,
            std::span<const typeset::DirectionalRun> runs);

  const std::vector<Op>& Ops() const { return ops_; }
  std::string_view TextOf(const draw::Text& text) const {
    return std::string_view(texts_).substr(text.textBegin, text.textLength);
  }
  std::span<const typeset::DirectionalRun> RunsOf(const draw::Text& text) const {
    return std::span<const typeset::DirectionalRun>(runs_).subspan(text.runsBegin, text.runsCount);
  }

 private:
  std::vector<Op> ops_;
  std::string texts_;
  std::vector<typeset::DirectionalRun> runs_;
};

// The run of a text of one direction in one of the fonts, shaped (and
// cached) by the caller.
using ShapeText = std::function<std::shared_ptr<const typeset::ShapedRun>(int font, std::string_view text,
                                                                          typeset::TextDirection direction)>;

// The font a fallback face draws with (typeset::Glyph::face), and its name
// in the pages' resources.
struct FallbackFont {
  PdfFont* font = nullptr;
  std::string_view name;
};
using FallbackFontOf = std::function<FallbackFont(const typeset::Face& face)>;

// The page's content stream, not yet compressed, with fonts named /F0,
// /F1... by their index in `fonts`, and a glyph drawn from a fallback face
// in the font `fallback` gives for it (a line changes font where its
// glyphs do). Glyphs go out as 2-byte codes; a glyph
// whose shaped advance differs from its own width (kerning) gets a
// correction, the others none, so most text is plain `<...> Tj`. Every
// glyph drawn is marked used in its font. A line of several runs is one
// string of their glyphs side by side, left to right as drawn.
std::string BuildContent(const PageDrawing& page, std::span<PdfFont* const> fonts, const ShapeText& shape,
                         const FallbackFontOf& fallback);

}  // namespace nrw::render::pdf
