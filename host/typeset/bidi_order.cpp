#include "host/typeset/bidi_order.h"

#include <fribidi.h>

#include <algorithm>
#include <numeric>

#include "host/sysutils/utf8.h"

namespace nrw::typeset {

namespace {

// No character below U+0590 (where Hebrew begins) runs right to left, and
// every one from there on starts with a byte of this value or more.
constexpr unsigned char kFirstRightToLeftLead = 0xD6;

bool HasRightToLeft(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) < kFirstRightToLeftLead) continue;
    size_t at = i;
    const char32_t code = Utf8Decode(text, at);
    if (FRIBIDI_IS_RTL(fribidi_get_bidi_type(code))) return true;
    i = at - 1;
  }
  return false;
}

bool IsRightToLeft(FriBidiLevel level) { return FRIBIDI_LEVEL_IS_RTL(level); }

}  // namespace

BidiText::BidiText(std::string_view text) : text_(text) {
  if (!HasRightToLeft(text)) return;
  std::vector<FriBidiChar> codes;
  for (size_t at = 0; at < text.size();) {
    offsets_.push_back(static_cast<uint32_t>(at));
    codes.push_back(Utf8Decode(text, at));
  }
  offsets_.push_back(static_cast<uint32_t>(text.size()));
  const auto count = static_cast<uint32_t>(codes.size());
  types_.resize(count);
  levels_.assign(count, 0);
  std::vector<FriBidiCharType> types(count);
  std::vector<FriBidiBracketType> brackets(count);
  std::vector<FriBidiLevel> levels(count);
  fribidi_get_bidi_types(codes.data(), static_cast<FriBidiStrIndex>(count), types.data());
  fribidi_get_bracket_types(codes.data(), static_cast<FriBidiStrIndex>(count), types.data(), brackets.data());
  // One paragraph up to each line feed, which keeps the level of the
  // paragraph it ends.
  for (uint32_t start = 0; start < count;) {
    uint32_t end = start;
    while (end < count && codes[end] != '\n') ++end;
    Paragraph& paragraph = paragraphs_.emplace_back();
    paragraph.firstCharacter = start;
    paragraph.characters = end - start;
    FriBidiParType base = FRIBIDI_PAR_ON;  // from the paragraph's first strong character
    if (end > start &&
        fribidi_get_par_embedding_levels_ex(types.data() + start, brackets.data() + start,
                                            static_cast<FriBidiStrIndex>(end - start), &base,
                                            levels.data() + start) == 0) {
      // FriBiDi ran out of memory: the paragraph is shown as stored.
      std::fill(levels.begin() + start, levels.begin() + end, FriBidiLevel{0});
      base = FRIBIDI_PAR_LTR;
    }
    paragraph.rightToLeft = end > start && FRIBIDI_IS_RTL(base);
    if (end < count) levels[end] = paragraph.rightToLeft ? 1 : 0;
    start = end + 1;
  }
  for (uint32_t i = 0; i < count; ++i) {
    types_[i] = types[i];
    levels_[i] = static_cast<unsigned char>(levels[i]);
  }
}

uint32_t BidiText::CharacterAt(uint32_t byte) const {
  // The character that holds the byte: the last one starting at or before it.
  const auto after = std::upper_bound(offsets_.begin(), offsets_.end() - 1, byte);
  return static_cast<uint32_t>(after - offsets_.begin()) - 1;
}

const BidiText::Paragraph* BidiText::ParagraphAt(uint32_t character) const {
  const auto after = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), character,
                                      [](uint32_t c, const Paragraph& p) { return c < p.firstCharacter; });
  return after == paragraphs_.begin() ? nullptr : &*(after - 1);
}

bool BidiText::RightToLeftParagraph(uint32_t at) const {
  if (!Reorders() || at >= text_.size()) return false;
  const Paragraph* paragraph = ParagraphAt(CharacterAt(at));
  return paragraph != nullptr && paragraph->rightToLeft;
}

void BidiText::VisualRuns(uint32_t begin, uint32_t length, std::vector<DirectionalRun>& runs) const {
  runs.clear();
  if (length == 0) return;
  if (!Reorders()) {
    runs.push_back({begin, length, TextDirection::LeftToRight});
    return;
  }
  const uint32_t first = CharacterAt(begin);
  const uint32_t end = CharacterAt(begin + length - 1) + 1;
  // A line lies inside one paragraph; one that did not would be shown
  // paragraph by paragraph.
  for (uint32_t from = first; from < end;) {
    const Paragraph& paragraph = *ParagraphAt(from);
    const uint32_t paragraphEnd = paragraph.firstCharacter + paragraph.characters;
    const uint32_t to = std::min(end, std::max(paragraphEnd, from + 1));
    const uint32_t offset = paragraph.firstCharacter;
    const uint32_t lineLength = to - from;
    // The line's own copy of the levels (the trailing blanks of a line take
    // the paragraph's level), and where each of its characters is shown.
    std::vector<FriBidiLevel> levels(levels_.begin() + offset, levels_.begin() + to);
    std::vector<FriBidiCharType> types(types_.begin() + offset, types_.begin() + to);
    std::vector<FriBidiStrIndex> shown(lineLength + (from - offset));
    std::iota(shown.begin(), shown.end(), FriBidiStrIndex{0});
    const FriBidiParType base = paragraph.rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    if (fribidi_reorder_line(0, types.data(), static_cast<FriBidiStrIndex>(lineLength),
                             static_cast<FriBidiStrIndex>(from - offset), base, levels.data(), nullptr,
                             shown.data()) == 0) {
      std::iota(shown.begin(), shown.end(), FriBidiStrIndex{0});  // out of memory: as stored
      std::fill(levels.begin(), levels.end(), FriBidiLevel{0});
    }
    // Characters shown side by side, of one direction and next to each
    // other in the text, are one run.
    uint32_t runFirst = 0, runLast = 0;
    bool runRightToLeft = false;
    const auto close = [&] {
      const uint32_t low = std::min(runFirst, runLast) + offset;
      const uint32_t high = std::max(runFirst, runLast) + offset;
      runs.push_back({offsets_[low], offsets_[high + 1] - offsets_[low],
                      runRightToLeft ? TextDirection::RightToLeft : TextDirection::LeftToRight});
    };
    for (uint32_t i = from - offset; i < to - offset; ++i) {
      const auto logical = static_cast<uint32_t>(shown[i]);
      const bool rightToLeft = IsRightToLeft(levels[logical]);
      const bool continues = i > from - offset && rightToLeft == runRightToLeft &&
                             logical == (rightToLeft ? runLast - 1 : runLast + 1);
      if (!continues) {
        if (i > from - offset) close();
        runFirst = logical;
        runRightToLeft = rightToLeft;
      }
      runLast = logical;
    }
    close();
    from = to;
  }
}

std::string BidiText::VisualLine(uint32_t begin, uint32_t length) const {
  if (!Reorders()) return std::string(text_.substr(begin, length));
  std::vector<DirectionalRun> runs;
  VisualRuns(begin, length, runs);
  std::string line;
  line.reserve(length);
  for (const DirectionalRun& run : runs) {
    if (run.direction == TextDirection::LeftToRight) {
      line.append(text_.substr(run.begin, run.length));
      continue;
    }
    // From the run's last character back; a letter's marks follow it, and
    // a bracket or other paired sign is shown mirrored.
    uint32_t unitEnd = CharacterAt(run.begin + run.length - 1) + 1;
    const uint32_t first = CharacterAt(run.begin);
    while (unitEnd > first) {
      uint32_t unitStart = unitEnd - 1;
      while (unitStart > first && types_[unitStart] == FRIBIDI_TYPE_NSM) --unitStart;
      for (uint32_t c = unitStart; c < unitEnd; ++c) {
        size_t at = offsets_[c];
        const FriBidiChar code = Utf8Decode(text_, at);
        FriBidiChar mirrored = code;
        if (fribidi_get_mirror_char(code, &mirrored))
          Utf8Append(line, mirrored);
        else
          line.append(text_.substr(offsets_[c], offsets_[c + 1] - offsets_[c]));
      }
      unitEnd = unitStart;
    }
  }
  return line;
}

}  // namespace nrw::typeset
