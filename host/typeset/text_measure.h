// What the engine asks of text before it places a band: how wide a text is
// in a style, how tall its lines are, and where it breaks into lines that
// fit a width. Line breaking follows the Unicode line breaking rules
// (libunibreak); a word wider than the whole width is broken between its
// characters, so no text is ever cut.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace nrw::typeset {

class AdvanceTable;
class FontFamily;
class ShapeCache;
enum class BreakAfter : char;  // break_opportunities.h

struct TextStyle {
  bool bold = false;
  double sizePt = 9;
};

// One line of a text: `length` bytes from `begin`, blanks at a break left
// out, and its width as drawn.
struct LineSpan {
  uint32_t begin = 0;
  uint32_t length = 0;
  double widthMm = 0;
};

// Room a caller keeps for Wrap from one text to the next: breaking a text
// into lines then allocates nothing once the room is big enough.
struct WrapRoom {
  std::vector<double> before;
  std::vector<uint8_t> boundary;
  std::vector<BreakAfter> breaks;
};

class TextMeasure {
 public:
  // Measures with `family`, shaping through `cache` (when null, the cache
  // of the thread that measures: ShapeCache::ForThisThread()).
  explicit TextMeasure(std::shared_ptr<const FontFamily> family, ShapeCache* cache = nullptr);
  ~TextMeasure();

  // The advance width of `text` (valid UTF-8, one paragraph) in `style`,
  // as drawn: right-to-left runs are shaped in their own direction.
  double WidthMm(std::string_view text, TextStyle style) const;
  // The same width when the face's advance table holds every character of
  // `text` (AdvanceTable), at the cost of a look-up per character; nullopt
  // when the text must be shaped.
  std::optional<double> TableWidthMm(std::string_view text, TextStyle style) const;
  // From one baseline to the next: the face's ascender less its descender
  // plus its line gap, at the style's size.
  double LineHeightMm(TextStyle style) const;
  // From a line's top to its baseline.
  double AscentMm(TextStyle style) const;

  // Breaks `text` (valid UTF-8, no control characters but line feeds,
  // which force a break) into lines no wider than `widthMm`, replacing the
  // contents of `lines`. An empty text gives no line; a text that fits
  // gives one. A width of zero or less puts each character on its own line.
  void Wrap(std::string_view text, TextStyle style, double widthMm, std::vector<LineSpan>& lines,
            WrapRoom* room = nullptr) const;

 private:
  ShapeCache& Cache() const;

  std::shared_ptr<const FontFamily> family_;
  ShapeCache* cache_;
  const AdvanceTable* tables_[2];  // of the regular face and the bold
};

}  // namespace nrw::typeset
