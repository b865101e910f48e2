// The UTF-8 reader and writer every output shares: code points of
// well-formed text, one U+FFFD for each byte that starts no well-formed
// sequence, and the way back.
#include "host/sysutils/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads a whole text into code points and, at each step, holds the decoder against
// Utf8CharacterLength, so every row of the table below checks both functions. A bad byte must
// count as one step in each.
std::vector<char32_t> Decoded(std::string_view text) {
  std::vector<char32_t> codes;
  // The header has no increment because Utf8Decode moves at itself. It must move on even over a
  // bad byte, or this loop would not end.
  for (size_t at = 0; at < text.size();) {
    const size_t before = at;
    codes.push_back(Utf8Decode(text, at));
    EXPECT_EQ(at - before, Utf8CharacterLength(text, before)) << "the decoder steps as the walk does";
  }
  return codes;
}

// No text in the table contains a genuine U+FFFD, so each kBad there stands for one refused byte.
constexpr char32_t kBad = kReplacementCharacter;

TEST(Utf8Decode, WellFormedTextGivesItsCodePointsAndEachBadByteOneReplacement) {
  // Some literals are split, as in "\xE2\x82" "A", because a hex escape takes in every hex digit
  // that follows. After a refused lead, reading resumes at the very next byte, so the six bytes of
  // the two surrogates give six replacements, not two.
  const struct {
    std::string text;
    std::vector<char32_t> codes;
    const char* why;
  } cases[] = {
      {"Az", {'A', 'z'}, "ASCII"},
      {"\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}, "the edges of 1 to 3 bytes"},
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", {0x10000, 0x10FFFF}, "the edges of 4 bytes"},
      {"Atualiza\xC3\xA7\xC3\xA3o \xE2\x82\xAC", {'A', 't', 'u', 'a', 'l', 'i', 'z', 'a', 0xE7, 0xE3, 'o', ' ', 0x20AC},
       "Portuguese and the euro sign"},
      {"a\xFFz", {'a', kBad, 'z'}, "a byte that is never UTF-8"},
      {"\x80\xBF", {kBad, kBad}, "continuation bytes with no lead"},
      {"\xC3", {kBad}, "a sequence cut by the end"},
      {"\xE2\x82", {kBad, kBad}, "a longer one cut by the end: each byte alone"},
      {"\xE2\x82" "A", {kBad, kBad, 'A'}, "cut by a character"},
      {"\xF0\x9D\x84" "x", {kBad, kBad, kBad, 'x'}, "four bytes cut before the last"},
      {"\xC0\x80\xC1\xBF", {kBad, kBad, kBad, kBad}, "overlong two-byte forms"},
      {"\xE0\x9F\xBF", {kBad, kBad, kBad}, "an overlong three-byte form"},
      {"\xF0\x8F\xBF\xBF", {kBad, kBad, kBad, kBad}, "an overlong four-byte form"},
      {"\xED\xA0\x80\xED\xBF\xBF", {kBad, kBad, kBad, kBad, kBad, kBad}, "surrogates"},
      {"\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}, "past U+10FFFF"},
      {"\xF5\x80\x80\x80", {kBad, kBad, kBad, kBad}, "a lead that no code point has"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decoded(c.text), c.codes) << c.why;
}

// Every code point goes out as the well-formed sequence that reads back as
// itself; what no sequence stands for goes out as U+FFFD.
TEST(Utf8Append, EveryCodePointReadsBackAndTheRestIsTheReplacement) {
  for (char32_t code = 0; code <= 0x10FFFF; ++code) {
    // Surrogates have no well-formed sequence; the second loop covers both ends of their range.
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    std::string out;
    Utf8Append(out, code);
    const size_t expected = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    // ASSERT stops at the first failure, where EXPECT could report over a million code points.
    ASSERT_EQ(out.size(), expected) << std::hex << static_cast<uint32_t>(code);
    // The sequence length is asked only for multi-byte forms; for ASCII the test demands nothing
    // of it.
    if (code >= 0x80) {
      ASSERT_EQ(Utf8SequenceLength(out, 0), expected) << std::hex << static_cast<uint32_t>(code);
    }
    size_t at = 0;
    ASSERT_EQ(Utf8Decode(out, at), code);
    ASSERT_EQ(at, out.size());
  }
  for (const char32_t code : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    // Starts non-empty to show that the replacement is added after what is there and does not
    // overwrite it.
    std::string out = "x";
    Utf8Append(out, code);
    EXPECT_EQ(out, std::string("x") + std::string(kUtf8Replacement)) << std::hex << static_cast<uint32_t>(code);
  }
}

TEST(Utf8CharacterCount, CountsCharactersAndEachBadByteAsOne) {
  EXPECT_EQ(Utf8CharacterCount(""), 0u);
  // Thirteen bytes, eleven characters: eight ASCII letters, ç and ã of two bytes each, and the o.
  EXPECT_EQ(Utf8CharacterCount("Atualiza\xC3\xA7\xC3\xA3o"), 11u);
  EXPECT_EQ(Utf8CharacterCount("\xF0\x9D\x84\x9E!"), 2u);
  EXPECT_EQ(Utf8CharacterCount("a\xE2\x82"), 3u) << "a cut sequence is its bytes";
}

TEST(Utf16Units, OneUnitUpToUFFFFAndASurrogatePairAbove) {
  const struct {
    char32_t code;
    std::u16string units;
  } cases[] = {{'A', u"\x0041"}, {0xFFFD, u"\xFFFD"}, {0xFFFF, u"\xFFFF"},
               {0x10000, u"\xD800\xDC00"}, {0x1D11E, u"\xD834\xDD1E"}, {0x10FFFF, u"\xDBFF\xDFFF"}};
  for (const auto& c : cases) {
    // Room for a pair, the most one code point needs.
    char16_t units[2] = {};
    const int count = Utf16Units(c.code, units);
    // The string is cut to the returned count, so a wrong count fails even if the units are right.
    EXPECT_EQ(std::u16string(units, static_cast<size_t>(count)), c.units) << std::hex << static_cast<uint32_t>(c.code);
  }
}

}  // namespace
