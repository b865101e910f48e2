#include "host/typeset/line_breaking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nrw::typeset::BreakIntoLines;
using nrw::typeset::LineSpan;

// One unit per character, as the text output measures.
double Characters(std::string_view piece) {
  double count = 0;
  for (const char c : piece)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

std::vector<std::string> Lines(std::string_view text, double width) {
  std::vector<LineSpan> spans;
  BreakIntoLines(text, width, Characters, spans);
  std::vector<std::string> lines;
  for (const LineSpan& span : spans) {
    lines.emplace_back(text.substr(span.begin, span.length));
    EXPECT_EQ(span.widthMm, Characters(lines.back())) << lines.back();
  }
  return lines;
}

struct Case {
  const char* text;
  double width;
  std::vector<std::string> lines;
};

TEST(BreakIntoLines, BreaksWhereTheRulesAllowAndKeepsEveryCharacter) {
  const std::vector<Case> cases = {
      {"", 10, {}},
      {"curta", 10, {"curta"}},
      {"exatamente", 10, {"exatamente"}},
      {"duas palavras", 10, {"duas", "palavras"}},
      // The blanks at a break belong to neither line.
      {"a    b", 1, {"a", "b"}},
      {"Rua Professora Zilda Moreira, 415", 16, {"Rua Professora", "Zilda Moreira,", "415"}},
      // A hyphen is a break opportunity; a slash inside a number is not.
      {"São José dos Campos-SP", 16, {"São José dos", "Campos-SP"}},
      {"23.456.781/0001-29 CNPJ", 18, {"23.456.781/0001-29", "CNPJ"}},
      // Amounts and brackets keep to their neighbours.
      {"Salário R$ 1.234,56", 12, {"Salário R$", "1.234,56"}},
      {"contrato (CLT) 44h", 9, {"contrato", "(CLT) 44h"}},
      // A word wider than the width goes on, a character at a time.
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"ab çãéíóú", 3, {"ab", "çãé", "íóú"}},
      // Line feeds force breaks, empty lines included, but add none at the end.
      {"um\ndois", 20, {"um", "dois"}},
      {"um\n\ndois\n", 20, {"um", "", "dois"}},
      {"um\r\ndois", 20, {"um", "dois"}},
      {"um\rdois", 20, {"um", "dois"}},
      // No room at all: one character per line, none lost.
      {"abc", 0, {"a", "b", "c"}},
      {"   ", 5, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.text, c.width), c.lines) << '"' << c.text << "\" in " << c.width;
}

TEST(BreakIntoLines, ACombiningMarkStaysWithItsLetter) {
  // In a width of one character: a combining mark goes with the letter
  // before it; the letters on either side of the combining block do not.
  const std::vector<Case> cases = {
      {"e\xCC\x81" "e\xCC\x81", 1, {"e\xCC\x81", "e\xCC\x81"}},  // U+0301, twice
      {"e\xCC\x80" "a", 1, {"e\xCC\x80", "a"}},                   // U+0300, the first mark
      {"e\xCD\xAF" "a", 1, {"e\xCD\xAF", "a"}},                   // U+036F, the last
      {"e\xCB\xBF", 1, {"e", "\xCB\xBF"}},                        // U+02FF, a letter
      {"e\xCD\xB0", 1, {"e", "\xCD\xB0"}},                        // U+0370, a letter
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.text, c.width), c.lines) << '"' << c.text << '"';
}

// What a reader takes for one character stays on one line, even in a width
// that forces a break after every character; and no text aborts the break
// rules (the platform's library takes some characters for its own marks).
TEST(BreakIntoLines, AGraphemeClusterIsNeverBrokenAndNoTextAborts) {
  const std::string flagBr = "\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7";             // U+1F1E7 U+1F1F7
  const std::string thumbsUpDark = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBF";       // U+1F44D U+1F3FF
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"; // man ZWJ woman
  const std::string eAcute = "e\xCC\x81";                                          // e U+0301
  struct TextCase {
    std::string text;
    double width;
    std::vector<std::string> lines;
  };
  const std::vector<TextCase> cases = {
      {"e\xCC\x81" "e\xCC\x81", 1, {eAcute, eAcute}},
      {"a " + flagBr + " b", 1, {"a", flagBr, "b"}},
      {flagBr + flagBr, 1, {flagBr, flagBr}},
      // An odd regional indicator pairs with the next one; the last stands alone.
      {"\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7\xF0\x9F\x87\xA7", 1, {flagBr, "\xF0\x9F\x87\xA7"}},
      {thumbsUpDark + "x", 1, {thumbsUpDark, "x"}},
      {family + family, 1, {family, family}},
      // U+FFFF, U+FFFE, an unassigned code point, a private one.
      {"a\xEF\xBF\xBF b\xEF\xBF\xBE" " c\xF0\xB0\x80\x80 \xF3\xB0\x80\x80", 2,
       {"a\xEF\xBF\xBF", "b\xEF\xBF\xBE", "c\xF0\xB0\x80\x80", "\xF3\xB0\x80\x80"}},
      // A mark or a joiner never hides a line feed.
      {"a\xE2\x80\x8D" "\nb\n\xCC\x81", 10, {"a\xE2\x80\x8D", "b", "\xCC\x81"}},
  };
  for (const TextCase& c : cases) EXPECT_EQ(Lines(c.text, c.width), c.lines) << '"' << c.text << "\" in " << c.width;
  // A malformed tail, a lone continuation byte, an encoded surrogate.
  for (const std::string_view broken : {"abc\xF0\x9F\x87", "\x80\x80 x", "a\xED\xA0\x80" "b"}) {
    std::string joined;
    for (const std::string& line : Lines(broken, 1)) joined += line;
    std::string expected(broken);
    std::erase(expected, ' ');
    EXPECT_EQ(joined, expected);
  }
}

TEST(BreakIntoLines, EveryLineFitsAndTheWordsComeBackInOrder) {
  // A long annotation of words of every length, at several widths.
  std::string text;
  for (int i = 0; i < 400; ++i) text += std::string(static_cast<size_t>(1 + (i * 7) % 23), "abcdefghijklmnopqrstuvwxyz"[i % 26]) + " ";
  for (const double width : {1.0, 5.0, 22.0, 40.0, 120.0}) {
    std::string joined;
    for (const std::string& line : Lines(text, width)) {
      EXPECT_LE(Characters(line), width);
      ASSERT_FALSE(line.empty());
      EXPECT_NE(line.front(), ' ');
      EXPECT_NE(line.back(), ' ');
      joined += line;
    }
    std::string words;
    for (const char c : text)
      if (c != ' ') words += c;
    std::string joinedWords;
    for (const char c : joined)
      if (c != ' ') joinedWords += c;
    EXPECT_EQ(joinedWords, words) << "width " << width;
  }
}

}  // namespace
