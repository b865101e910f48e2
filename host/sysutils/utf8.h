// UTF-8 well-formedness, for the outputs that must never pass on a broken
// byte sequence (JSON lines, the page formats).
#pragma once

#include <cstddef>
#include <string_view>

// U+FFFD, what a malformed byte is shown as.
inline constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";

// Length (2 to 4) of the well-formed multi-byte UTF-8 sequence starting at
// text[i], or 0 when none starts there: an ASCII byte gives 0 too, so
// callers take ASCII before asking. Overlong forms, surrogates, code points
// past U+10FFFF and a sequence cut by the end of `text` are malformed.
// `i` must be inside `text`.
size_t Utf8SequenceLength(std::string_view text, size_t i);

// The bytes of the character at text[i] for a walk through a text one
// character at a time: 1 for ASCII and for a malformed byte (which the walk
// then steps over alone), the sequence's length otherwise.
inline size_t Utf8CharacterLength(std::string_view text, size_t i) {
  if (static_cast<unsigned char>(text[i]) < 0x80) return 1;
  const size_t length = Utf8SequenceLength(text, i);
  return length == 0 ? 1 : length;
}
