// The text outputs of the slices joined: their pages one after the other.
// A whole text part is a run of pages, each closed by its rule of '=' and a
// blank line; a run that stopped early has its note after the last rule.
#include <algorithm>
#include <string_view>

#include "app/merge/merge_parts.h"
#include "host/sysutils/utf8.h"

namespace ctps::merge {

namespace {

constexpr const char* kFormat = "de texto";

bool IsPageRule(std::string_view line) { return !line.empty() && line.find_first_not_of('=') == std::string::npos; }

bool WellFormedUtf8(std::string_view line) {
  for (size_t i = 0; i < line.size();) {
    if (static_cast<unsigned char>(line[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceLength(line, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// Tab and carriage return aside, control characters are no text the sink
// writes: a database or a program's file has them at its start.
bool HasControlCharacter(std::string_view line) {
  return std::any_of(line.begin(), line.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\r') || byte == 0x7f;
  });
}

}  // namespace

bool StartsAsTextPages(std::string_view start) {
  bool afterRule = false;
  for (size_t begin = 0, end; (end = start.find('\n', begin)) != std::string_view::npos; begin = end + 1) {
    const std::string_view line = start.substr(begin, end - begin);
    if (!WellFormedUtf8(line) || HasControlCharacter(line)) return false;
    if ((afterRule && line.empty()) || EndFromNote(std::string(line))) return true;
    afterRule = IsPageRule(line);
  }
  return false;
}

void MergeText(const std::vector<std::string>& parts, std::ostream& out) {
  // Each part is read whole before any of it is written only as far as its
  // last page: the lines after a page's rule wait until the next rule shows
  // they are a page of their own, not the part's note of an early end.
  size_t ruleWidth = 0;
  for (const std::string& part : parts) {
    std::ifstream in = OpenPart(part);
    std::string pending;  // the lines since the last page's end
    size_t afterRule = 0;  // the width of the rule the last line was, if it was one
    long number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      if (!WellFormedUtf8(line))
        MalformedPart(part, kFormat, "a linha " + std::to_string(number) + " não é texto UTF-8");
      if (afterRule != 0 && line.empty()) {
        // The rule and its blank line end the page.
        if (ruleWidth != 0 && afterRule != ruleWidth)
          MalformedPart(part, kFormat, "as páginas têm outra largura que as das partes anteriores");
        ruleWidth = afterRule;
        out << pending << "\n";
        pending.clear();
        afterRule = 0;
        continue;
      }
      afterRule = IsPageRule(line) ? line.size() : 0;
      pending += line;
      pending += '\n';
    }
    CheckRead(in, part);
    if (pending.empty()) continue;
    // A run stopped in the middle of a page has the note below that page's
    // last band.
    for (size_t start = 0; start < pending.size(); start = pending.find('\n', start) + 1)
      if (const std::optional<ReadEnd> end = EndFromNote(pending.substr(start, pending.find('\n', start) - start)))
        PartEndedEarly(part, end->end, end->message);
    MalformedPart(part, kFormat, "a última página não termina (a saída foi cortada)");
  }
}

}  // namespace ctps::merge
