// The line breaker over any text a value may hold (flags, emoji sequences,
// noncharacters, unassigned code points, malformed UTF-8), measured both as
// the text output measures (a column per character) and with the real font
// as the engine does. What must hold: nothing aborts; every character but
// the blanks and line feeds at breaks lands on exactly one line, in order;
// lines start and end only between grapheme clusters; counted in columns, a
// line is no wider than the width unless it is a single cluster.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/sysutils/utf8.h"
#include "host/typeset/font_family.h"
#include "host/typeset/grapheme_clusters.h"
#include "host/typeset/line_breaking.h"
#include "host/typeset/text_measure.h"

namespace {

using ctps_fuzz::Check;
using nrw::typeset::LineSpan;

bool Skipped(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string WithoutBlanks(std::string_view text) {
  std::string kept;
  for (const char c : text)
    if (!Skipped(c)) kept += c;
  return kept;
}

double Columns(std::string_view piece) { return static_cast<double>(Utf8CharacterCount(piece)); }

void CheckLines(std::string_view text, double width, const std::vector<LineSpan>& lines, std::string_view how,
                bool widthsMeasured) {
  std::vector<bool> boundary(text.size() + 1, false);
  for (size_t at = 0; at < text.size(); at = nrw::typeset::GraphemeClusterEnd(text, at)) boundary[at] = true;
  boundary[text.size()] = true;
  std::string joined;
  size_t previousEnd = 0;
  for (const LineSpan& line : lines) {
    const size_t end = size_t{line.begin} + line.length;
    Check(line.begin >= previousEnd && end <= text.size(), "lines in order, inside the text", text, std::string(how));
    Check(boundary[line.begin] && boundary[end], "a line starts and ends between clusters", text, std::string(how));
    const bool oneCluster = nrw::typeset::GraphemeClusterEnd(text, line.begin) >= end;
    if (widthsMeasured)
      Check(line.widthMm <= width + 1e-9 || oneCluster, "a line fits unless it is one cluster", text,
            std::string(how) + " width " + std::to_string(line.widthMm));
    joined += text.substr(line.begin, line.length);
    previousEnd = end;
  }
  Check(WithoutBlanks(joined) == WithoutBlanks(text), "every character on one line, in order", text,
        std::string(how));
}

const nrw::typeset::TextMeasure& Measure() {
  static const nrw::typeset::TextMeasure measure(nrw::typeset::FontFamily::Find("DejaVu Sans"));
  return measure;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const double width = data[0] % 24;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<LineSpan> lines;
  nrw::typeset::BreakIntoLines(text, width, Columns, lines);
  CheckLines(text, width, lines, "columns", true);
  const double widthMm = width * 1.5;
  Measure().Wrap(text, {.bold = (data[0] & 0x80) != 0, .sizePt = 8}, widthMm, lines);
  // The engine breaks by the advances of the whole text shaped once, then
  // measures each line alone: kerning and ligatures across a break make the
  // two differ a little, so with the font only the lines themselves are
  // checked, not their widths.
  CheckLines(text, widthMm, lines, "font", false);
  return 0;
}
