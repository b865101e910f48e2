#include "host/typeset/bidi_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nrw::typeset::BidiText;
using nrw::typeset::DirectionalRun;
using nrw::typeset::TextDirection;

// A run as the tests write it: its text, "R:" before a right-to-left one.
std::vector<std::string> Shown(const BidiText& bidi, std::string_view text, size_t begin, size_t length) {
  std::vector<DirectionalRun> runs;
  bidi.VisualRuns(static_cast<uint32_t>(begin), static_cast<uint32_t>(length), runs);
  std::vector<std::string> shown;
  for (const DirectionalRun& run : runs)
    shown.push_back((run.direction == TextDirection::RightToLeft ? "R:" : "") +
                    std::string(text.substr(run.begin, run.length)));
  return shown;
}

struct Case {
  const char* text;
  bool rightToLeftParagraph;
  std::vector<std::string> runs;  // left to right as shown
};

TEST(BidiText, LinesAreShownInTheOrderOfTheBidirectionalAlgorithm) {
  const std::vector<Case> cases = {
      {"Relatório de férias – 2024 €", false, {"Relatório de férias – 2024 €"}},
      {"שלום עולם", true, {"R:שלום עולם"}},
      {"عرب سلام", true, {"R:عرب سلام"}},
      // Hebrew words inside a Portuguese line.
      {"Nome: שלום עולם e mais", false, {"Nome: ", "R:שלום עולם", " e mais"}},
      // Latin letters and digits inside a Hebrew line, left to right; digits
      // after a Latin word go with it, after a Hebrew one on their own.
      {"שלום ABC 123 עולם", true, {"R: עולם", "ABC 123", "R:שלום "}},
      {"שלום 12 עולם 34", true, {"34", "R: עולם ", "12", "R:שלום "}},
      // Digits after Arabic are Arabic numbers: still left to right.
      {"عدد 123", true, {"123", "R:عدد "}},
      // A paired bracket takes the direction of what it encloses.
      {"Setor (מחלקה) ativo", false, {"Setor (", "R:מחלקה", ") ativo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string_view text = c.text;
    const BidiText bidi(text);
    EXPECT_EQ(bidi.Reorders(), c.runs.size() > 1 || c.rightToLeftParagraph);
    EXPECT_EQ(bidi.RightToLeftParagraph(0), c.rightToLeftParagraph);
    EXPECT_EQ(Shown(bidi, text, 0, text.size()), c.runs);
  }
}

// The levels come from the whole paragraph: the second line of a Hebrew
// paragraph that starts with a Latin word is still a right-to-left line,
// where the same words alone would read left to right.
TEST(BidiText, EachLineIsOrderedByItsWholeParagraph) {
  const std::string_view text = "שלום abc def עולם\nCargo: אחר";
  const BidiText bidi(text);
  const size_t second = text.find("def");
  const size_t feed = text.find('\n');
  EXPECT_EQ(Shown(bidi, text, second, feed - second), (std::vector<std::string>{"R: עולם", "def"}));
  const BidiText alone(text.substr(second, feed - second));
  EXPECT_EQ(Shown(alone, text.substr(second, feed - second), 0, feed - second),
            (std::vector<std::string>{"def ", "R:עולם"}));

  // After the line feed, a paragraph of its own, which starts in Latin.
  EXPECT_TRUE(bidi.RightToLeftParagraph(0));
  EXPECT_FALSE(bidi.RightToLeftParagraph(static_cast<uint32_t>(feed + 1)));
  EXPECT_EQ(Shown(bidi, text, feed + 1, text.size() - feed - 1), (std::vector<std::string>{"Cargo: ", "R:אחר"}));
  EXPECT_EQ(Shown(bidi, text, 0, 0), std::vector<std::string>{});
}

// For outputs that lay characters out one by one: right-to-left runs
// reversed by character, a letter's marks kept after it, brackets mirrored.
TEST(BidiText, VisualLineReversesRightToLeftRunsByCharacter) {
  struct Line {
    const char* text;
    const char* shown;
  };
  const std::vector<Line> lines = {
      {"Araújo", "Araújo"},
      {"שלום", "םולש"},
      {"Nome: שלום 12", "Nome: 12 םולש"},
      {"(שלום)", "(םולש)"},
      // Shin with qamats and shin dot, then lamed.
      {"\xD7\xA9\xD6\xB8\xD7\x81\xD7\x9C", "\xD7\x9C\xD7\xA9\xD6\xB8\xD7\x81"},
  };
  for (const Line& line : lines) {
    const std::string_view text = line.text;
    const BidiText bidi(text);
    EXPECT_EQ(bidi.VisualLine(0, static_cast<uint32_t>(text.size())), line.shown) << line.text;
  }
}

}  // namespace
