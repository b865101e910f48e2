#include "host/typeset/advance_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/sysutils/utf8.h"
#include "host/typeset/font_family.h"
#include "host/typeset/shaping.h"
#include "host/typeset/text_measure.h"

namespace {

using nrw::typeset::Face;
using nrw::typeset::FontFamily;
using nrw::typeset::ShapeCache;

const FontFamily& Dejavu() {
  static const auto family = FontFamily::Find("DejaVu Sans");
  return *family;
}

// What harfbuzz gives the text, through the cache every format shapes with.
int64_t Shaped(const Face& face, const std::string& text) { return ShapeCache::Shared().Shape(face, text)->advance; }

// Texts the table must measure, and texts it must leave to harfbuzz, in
// both faces: what decides is the face's own tables, so these follow from
// what DejaVu Sans forms and places.
TEST(AdvanceTable, HoldsPlainLatinAndLeavesWhatHarfbuzzShapesOtherwise) {
  struct Case {
    const char* text;
    bool held;
    const char* why;
  };
  const Case cases[] = {
      {"Maria da Conceição", true, "Latin-1 letters"},
      {"AVATAR To Ty Wa", true, "kerning pairs"},
      {"31/12/2024", true, "digits and punctuation alone, the default script's features"},
      {"R$ 1.234,56 – “pago”", true, "typographic punctuation"},
      {"Ação Łódź Ǆ", true, "Latin Extended-A and -B"},
      {"fino", false, "f starts the fi ligature"},
      {"afluente", false, "f starts the fl ligature"},
      {"e\xCC\x81", false, "a combining mark to place"},
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", false, "Hebrew runs right to left"},
      {"\xCE\xB1\xCE\xB2\xCE\xB3", false, "another script"},
      {"a\xE7\x8E\x8B", false, "a fallback font draws the ideograph"},
      {"a\xC2\xAD" "b", false, "a soft hyphen, which shaping hides"},
      {"a\xE2\x80\x8D" "b", false, "a joiner"},
      {"", false, "nothing to measure"},
  };
  for (const bool bold : {false, true}) {
    const Face& face = Dejavu().ForStyle(bold);
    for (const Case& c : cases) {
      const auto advance = face.Advances().Advance(c.text);
      EXPECT_EQ(advance.has_value(), c.held) << c.text << ": " << c.why << (bold ? " (bold)" : "");
      if (advance) {
        EXPECT_EQ(*advance, Shaped(face, c.text)) << c.text << (bold ? " (bold)" : "");
      }
    }
  }
  // Kerning is in the figure: "AV" is narrower than its letters apart.
  const Face& regular = Dejavu().Regular();
  EXPECT_LT(*regular.Advances().Advance("AV"), *regular.Advances().Advance("A") + *regular.Advances().Advance("V"));
}

// Random texts of every script mixed in, mostly Latin so that most are
// held and kerned: whenever the table gives a figure it is harfbuzz's, to
// the last unit.
TEST(AdvanceTable, EveryFigureItGivesIsHarfbuzzsForRandomTexts) {
  std::vector<char32_t> latin;
  for (char32_t c = 0x20; c < 0x7F; ++c) latin.push_back(c);
  for (char32_t c = 0xA0; c < 0x250; ++c) latin.push_back(c);
  for (char32_t c = 0x2000; c < 0x20D0; ++c) latin.push_back(c);
  const std::vector<char32_t> others = {
      0x0301, 0x0308, 0x0327, 0x0391, 0x03B1, 0x0410, 0x0436, 0x05D0, 0x05E9, 0x0627, 0x0644, 0x0661,
      0x0915, 0x093F, 0x0E01, 0x10D0, 0x1E9E, 0x1F600, 0x200D, 0x200F, 0x202E, 0x2066, 0x3042, 0x738B,
      0xFB01, 0xFB02, 0xFEFF, 0xFFFD, 0x00AD, 0x034F, 0x2044, 0x0640, 0x0E33, 0xAC00, 0x1100, 0x0F40};
  std::mt19937 random(27);
  int held = 0;
  int total = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) {
      const unsigned pick = random() % 100;
      char32_t c = pick < 55   ? static_cast<char32_t>('a' + random() % 26)
                   : pick < 70 ? static_cast<char32_t>('A' + random() % 26)
                   : pick < 92 ? latin[random() % latin.size()]
                               : others[random() % others.size()];
      if (c == 0x7F || (c >= 0x80 && c < 0xA0)) c = ' ';
      Utf8Append(text, c);
    }
    for (const bool bold : {false, true}) {
      const Face& face = Dejavu().ForStyle(bold);
      const auto advance = face.Advances().Advance(text);
      ++total;
      if (!advance) continue;
      ++held;
      ASSERT_EQ(*advance, Shaped(face, text)) << text << (bold ? " (bold)" : "");
    }
  }
  // Most of these are plain enough for the table; a table that held none
  // would pass the loop above and measure nothing.
  EXPECT_GT(held, total / 4);
}

// A table is filled as texts ask for its advances and pairs, from any
// thread: threads that meet the same pairs first at once all get
// harfbuzz's figures.
TEST(AdvanceTable, ThreadsFillingOneTableAtOnceAllGetHarfbuzzsFigures) {
  const Face& face = Dejavu().Regular();
  const nrw::typeset::AdvanceTable table(face);  // nothing shaped yet
  std::vector<std::string> texts;
  for (char32_t first = 'A'; first <= 'z'; ++first) {
    std::string text;
    for (char32_t second = 'A'; second <= 'z'; second += 3) {
      Utf8Append(text, first);
      Utf8Append(text, second);
      Utf8Append(text, 0xE1);  // á
    }
    texts.push_back(text);
  }
  std::vector<int64_t> expected;
  for (const std::string& text : texts) expected.push_back(Shaped(face, text));
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (size_t t = 0; t < wrong.size(); ++t)
    threads.emplace_back([&, t] {
      for (size_t i = 0; i < texts.size(); ++i) {
        const auto advance = table.Advance(texts[i]);
        if (advance && *advance != expected[i]) ++wrong[t];
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < wrong.size(); ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
  EXPECT_TRUE(table.Advance(texts[0]).has_value());
}

// The table through TextMeasure: the same millimetres as the shaped width.
TEST(AdvanceTable, TextMeasureGivesTheTablesWidthOnlyForTheTextsItHolds) {
  const nrw::typeset::TextMeasure measure(FontFamily::Find("DejaVu Sans"));
  const nrw::typeset::TextStyle style{true, 8};
  const auto width = measure.TableWidthMm("Carteira de Trabalho", style);
  ASSERT_TRUE(width.has_value());
  const Face& bold = Dejavu().Bold();
  EXPECT_EQ(*width, Shaped(bold, "Carteira de Trabalho") * 8.0 / bold.UnitsPerEm() * (25.4 / 72.0));
  EXPECT_EQ(*width, measure.WidthMm("Carteira de Trabalho", style));
  EXPECT_FALSE(measure.TableWidthMm("Profissional", style).has_value()) << "an f, which may start a ligature";
  EXPECT_GT(measure.WidthMm("Profissional", style), 0);
}

}  // namespace
