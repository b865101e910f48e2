// UTF-8, read and written in one place: well-formedness for the outputs
// that must never pass on a broken byte sequence (JSON lines, the page
// formats), the walk through a text by characters of the line breaker and
// the text output, and the code points the PDF writer turns into UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// U+FFFD, what a malformed byte is shown as.
inline constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Whether every byte of `text` is ASCII, read eight bytes at a time.
inline bool IsAscii(std::string_view text) {
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t bytes = 0;
    std::memcpy(&bytes, text.data() + at, 8);
    if ((bytes & 0x8080808080808080u) != 0) return false;
  }
  for (; at < text.size(); ++at)
    if (static_cast<unsigned char>(text[at]) >= 0x80) return false;
  return true;
}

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

// The code point of the character at text[at], which `at` then moves past
// by Utf8CharacterLength: a malformed byte is U+FFFD. `at` must be inside
// `text`.
char32_t Utf8Decode(std::string_view text, size_t& at);

// Appends the UTF-8 sequence of `code`; a surrogate, or a value past
// U+10FFFF, which no sequence stands for, appends U+FFFD.
void Utf8Append(std::string& out, char32_t code);

// The characters of `text`, counted as Utf8CharacterLength walks it.
size_t Utf8CharacterCount(std::string_view text);

// The UTF-16 units of `code` (a code point as Utf8Decode gives them) in
// `units`: one, or a surrogate pair above U+FFFF. Returns how many.
inline int Utf16Units(char32_t code, char16_t units[2]) {
  if (code < 0x10000) {
    units[0] = static_cast<char16_t>(code);
    return 1;
  }
  const char32_t offset = code - 0x10000;
  units[0] = static_cast<char16_t>(0xD800 + (offset >> 10));
  units[1] = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
  return 2;
}
