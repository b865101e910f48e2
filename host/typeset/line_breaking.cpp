#include "host/typeset/line_breaking.h"

#include "host/typeset/break_opportunities.h"
#include "host/typeset/grapheme_clusters.h"

namespace nrw::typeset {

namespace {

// Lines that fit exactly must not go to the next line by rounding.
constexpr double kTolerance = 1e-9;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineFeed(char c) { return c == '\n' || c == '\r'; }

// The end of [begin, end) less the blanks and line feeds at its end.
size_t TrimmedEnd(std::string_view text, size_t begin, size_t end) {
  while (end > begin && (IsBlank(text[end - 1]) || IsLineFeed(text[end - 1]))) --end;
  return end;
}

// No break inside a grapheme cluster, whatever the platform's rules say
// (they may allow one between the halves of a flag, or before an emoji
// modifier).
void KeepClustersWhole(std::string_view text, std::vector<BreakAfter>& breaks) {
  for (size_t at = 0; at < text.size();) {
    const size_t end = GraphemeClusterEnd(text, at);
    for (size_t i = at; i + 1 < end; ++i) breaks[i] = BreakAfter::None;
    at = end;
  }
}

class LineMaker {
 public:
  LineMaker(std::string_view text, double width, const WidthOf& widthOf, std::vector<LineSpan>& lines)
      : text_(text), width_(width), widthOf_(widthOf), lines_(lines) {}

  double Width(size_t begin, size_t end) const { return widthOf_(text_.substr(begin, end - begin)); }
  bool Fits(size_t begin, size_t end) const { return Width(begin, end) <= width_ + kTolerance; }

  void Emit(size_t begin, size_t end) {
    const size_t trimmed = TrimmedEnd(text_, begin, end);
    lines_.push_back(LineSpan{static_cast<uint32_t>(begin), static_cast<uint32_t>(trimmed - begin),
                              trimmed > begin ? Width(begin, trimmed) : 0.0});
  }

  // The end of the character at `at` as a reader sees it: its grapheme
  // cluster.
  size_t NextCharacter(size_t at) const { return GraphemeClusterEnd(text_, at); }

  // A word wider than the whole width: as many characters as fit on each
  // line, at least one. Returns where the rest of the word, which fits,
  // starts.
  size_t SplitWord(size_t begin, size_t end) {
    const size_t wordEnd = TrimmedEnd(text_, begin, end);
    size_t at = begin;
    while (!Fits(at, wordEnd)) {
      size_t cut = NextCharacter(at);
      while (cut < wordEnd && Fits(at, NextCharacter(cut))) cut = NextCharacter(cut);
      if (cut >= wordEnd) break;  // one character wider than the line: alone on it
      Emit(at, cut);
      at = cut;
    }
    return at;
  }

 private:
  std::string_view text_;
  double width_;
  const WidthOf& widthOf_;
  std::vector<LineSpan>& lines_;
};

}  // namespace

void BreakIntoLines(std::string_view text, double width, const WidthOf& widthOf, std::vector<LineSpan>& lines,
                    std::vector<BreakAfter>* kept) {
  lines.clear();
  if (text.empty()) return;
  std::vector<BreakAfter> own;
  std::vector<BreakAfter>& breaks = kept != nullptr ? *kept : own;
  LineBreakOpportunities(text, breaks);
  KeepClustersWhole(text, breaks);

  LineMaker maker(text, width, widthOf, lines);
  size_t lineStart = 0;
  size_t lastFit = 0;  // the last opportunity at which the line still fitted
  for (size_t i = 0; i < text.size(); ++i) {
    if (breaks[i] == BreakAfter::None) continue;
    const size_t end = i + 1;
    const bool forced = breaks[i] == BreakAfter::Forced;
    if (!maker.Fits(lineStart, TrimmedEnd(text, lineStart, end))) {
      if (lastFit > lineStart) {
        maker.Emit(lineStart, lastFit);
        lineStart = lastFit;
      }
      if (!maker.Fits(lineStart, TrimmedEnd(text, lineStart, end))) lineStart = maker.SplitWord(lineStart, end);
    }
    lastFit = end;
    if (forced) {
      // A line feed ends its line, even an empty one, but adds no empty
      // line at the very end; the end of the text ends the last line.
      if (IsLineFeed(text[i]) ? end < text.size() || TrimmedEnd(text, lineStart, end) > lineStart
                              : TrimmedEnd(text, lineStart, end) > lineStart)
        maker.Emit(lineStart, end);
      lineStart = end;
    }
  }
  if (TrimmedEnd(text, lineStart, text.size()) > lineStart) maker.Emit(lineStart, text.size());
}

}  // namespace nrw::typeset
