// The order in which the characters of a line are shown, by the Unicode
// bidirectional algorithm (FriBiDi): Hebrew and Arabic run right to left,
// Latin letters and digits left to right, each inside the other as the text
// has them. The levels are resolved over a whole paragraph (a text up to a
// line feed) and each line, once broken, is put in order on its own: lines
// break on the text as stored (logical order), never on what is shown.
// Only placement follows this order; every text kept or passed on (the band
// log, the PDF's copyable text, HTML) stays in logical order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nrw::typeset {

enum class TextDirection : char { LeftToRight, RightToLeft };

// A piece of a line that runs one way: bytes [begin, begin + length) of
// the text.
struct DirectionalRun {
  uint32_t begin = 0;
  uint32_t length = 0;
  TextDirection direction = TextDirection::LeftToRight;
};

class BidiText {
 public:
  // `text` (valid UTF-8) must outlive the object. A text without a
  // right-to-left character or control (nearly every text of this report)
  // costs one pass over its bytes and no FriBiDi call.
  explicit BidiText(std::string_view text);

  // False when every line of the text is one left-to-right run.
  bool Reorders() const { return !paragraphs_.empty(); }

  // Whether the paragraph holding byte `at` runs right to left: its first
  // strong character is Hebrew or Arabic (or a right-to-left control).
  bool RightToLeftParagraph(uint32_t at) const;

  // The runs of the line text[begin, begin + length) (inside one
  // paragraph), left to right as shown, replacing the contents of `runs`.
  // An empty line gives no run; in a text that does not reorder, a line is
  // one left-to-right run.
  void VisualRuns(uint32_t begin, uint32_t length, std::vector<DirectionalRun>& runs) const;

  // The line's characters as shown, left to right: the right-to-left runs'
  // characters reversed, a combining mark still after the letter it sits
  // on. For outputs that lay characters out one by one (the text output).
  std::string VisualLine(uint32_t begin, uint32_t length) const;

 private:
  struct Paragraph {
    uint32_t firstCharacter = 0;  // index into offsets_ of its first character
    uint32_t characters = 0;
    bool rightToLeft = false;
  };
  const Paragraph* ParagraphAt(uint32_t character) const;
  uint32_t CharacterAt(uint32_t byte) const;

  std::string_view text_;
  // Filled only for a text that reorders: per character, its byte offset
  // (one more entry: the text's end), its bidi type and resolved level.
  std::vector<uint32_t> offsets_;
  std::vector<uint32_t> types_;
  std::vector<unsigned char> levels_;
  std::vector<Paragraph> paragraphs_;
};

}  // namespace nrw::typeset
