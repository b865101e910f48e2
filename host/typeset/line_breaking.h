// Breaking a text into lines that fit a width, by the Unicode line
// breaking rules (break_opportunities.h). The measure is the caller's: the
// engine passes a font's advance widths, the text output a count of
// characters, so every format breaks with the one rule.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "host/typeset/break_opportunities.h"
#include "host/typeset/text_measure.h"

namespace nrw::typeset {

// The width of a piece of the text, in the caller's unit.
using WidthOf = std::function<double(std::string_view piece)>;

// Breaks `text` into lines no wider than `width`, replacing the contents of
// `lines`; each line's widthMm is what `widthOf` gave for it, in the
// caller's unit. Lines break where the rules allow, the blanks at a break
// left out of both lines; a line feed forces a break. A word wider than the
// whole width is broken between its characters, and no line ever breaks
// inside a grapheme cluster (grapheme_clusters.h), so every character but
// the blanks at breaks lands on exactly one line, in order. An empty text
// gives no line. Any bytes are taken, malformed UTF-8 and characters the
// break rules do not know included.
// `breaks`, when given, is room for the break opportunities that a caller
// keeps from one text to the next.
void BreakIntoLines(std::string_view text, double width, const WidthOf& widthOf, std::vector<LineSpan>& lines,
                    std::vector<BreakAfter>* breaks = nullptr);

}  // namespace nrw::typeset
