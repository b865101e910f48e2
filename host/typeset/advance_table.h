// The width of a text at the cost of a table look-up: most of what a report
// prints (names, dates, amounts) is Latin text whose shaping comes down to
// each glyph's advance plus the kerning of each pair of neighbours. Which
// characters and pairs that holds for is read from the face's own
// substitution and positioning tables: a character is measured from the
// table only when no substitution the shaper applies can start at its glyph
// (DejaVu's "fi" and "fl" ligatures start at "f"), no positioning but pair
// kerning changes its advance, it is no mark, is drawn by the face itself
// (no fallback font) and runs left to right. Every other text is shaped by
// harfbuzz, and the table gives the very advance harfbuzz gives.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace nrw::typeset {

class Face;

class AdvanceTable {
 public:
  // Reads the face's tables; the advances and pairs are shaped by harfbuzz
  // the first time a text asks for them. Thread-safe once made.
  explicit AdvanceTable(const Face& face);
  ~AdvanceTable();
  AdvanceTable(const AdvanceTable&) = delete;
  AdvanceTable& operator=(const AdvanceTable&) = delete;

  // The advance of `text` (UTF-8) in font units, left to right, exactly as
  // ShapeCache would shape it, when every character of it is one the table
  // holds; nullopt when it must be shaped (or is empty).
  std::optional<int64_t> Advance(std::string_view text) const;

 private:
  static constexpr char32_t kLatinEnd = 0x250;
  static constexpr char32_t kPunctuationBegin = 0x2000;
  static constexpr char32_t kPunctuationEnd = 0x20D0;
  static constexpr int kSlots = static_cast<int>(kLatinEnd + (kPunctuationEnd - kPunctuationBegin));

  // The characters the table may hold: Latin, Latin-1, Latin Extended-A and
  // -B, and general punctuation with the currency signs.
  static int Slot(char32_t character) {
    if (character < kLatinEnd) return static_cast<int>(character);
    if (character >= kPunctuationBegin && character < kPunctuationEnd)
      return static_cast<int>(kLatinEnd + (character - kPunctuationBegin));
    return -1;
  }

  static char32_t CharacterOf(int slot) {
    return slot < static_cast<int>(kLatinEnd) ? static_cast<char32_t>(slot)
                                              : kPunctuationBegin + static_cast<char32_t>(slot - static_cast<int>(kLatinEnd));
  }

  // One way harfbuzz shapes the face: a text with a Latin letter takes the
  // Latin script's features, one without takes the default script's.
  struct Plan;
  std::optional<int64_t> AdvanceIn(const Plan& plan, std::string_view text, bool& latin) const;
  int32_t ShapeAdvance(const Plan& plan, int slot) const;
  int32_t ShapeKerning(const Plan& plan, int first, int second) const;

  const Face& face_;
  std::unique_ptr<Plan> latin_;
  std::unique_ptr<Plan> common_;
};

}  // namespace nrw::typeset
