#include "host/typeset/text_measure.h"

#include <gtest/gtest.h>
#include <hb.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/exception_message.h"
#include "host/sysutils/utf8.h"
#include "host/typeset/font_family.h"
#include "host/typeset/shaping.h"

namespace {

using nrw::typeset::FontFamily;
using nrw::typeset::LineSpan;
using nrw::typeset::ShapeCache;
using nrw::typeset::TextMeasure;
using nrw::typeset::TextStyle;

// Built on first use and then shared by the tests that measure. If the family is missing, Find
// throws here and the next call tries again.
const TextMeasure& Dejavu() {
  static const TextMeasure measure(FontFamily::Find("DejaVu Sans"));
  return measure;
}

TEST(FontFamily, FindsTheRegularAndBoldFacesOfTheFamily) {
  const auto family = FontFamily::Find("DejaVu Sans");
  EXPECT_EQ(family->Regular().PostScriptName(), "DejaVuSans");
  EXPECT_EQ(family->Bold().PostScriptName(), "DejaVuSans-Bold");
  // Looked up once: the same faces for every report of the process.
  EXPECT_EQ(FontFamily::Find("DejaVu Sans").get(), family.get());
}

// A character the family lacks is shaped in the installed face that has
// it (Droid Sans Fallback, TrueType, for CJK), its lengths in the family's
// units so that widths add up; one no font has stays the missing glyph,
// and it alone is what AddMissing names.
TEST(FontFamily, ACharacterTheFamilyLacksComesFromAFallbackFace) {
  const auto family = FontFamily::Find("DejaVu Sans");
  const nrw::typeset::Face& regular = family->Regular();
  const std::string text = "a\xE7\x8E\x8B\xE5\xB0\x8F b\xF4\x8F\xBF\xBD";  // a王小 b U+10FFFD
  const auto run = ShapeCache::Shared().Shape(regular, text);
  ASSERT_EQ(run->glyphs.size(), 6u);
  const nrw::typeset::Face* fallback = run->glyphs[1].face;
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->PostScriptName(), "DroidSansFallback");
  EXPECT_EQ(fallback->OutlineFormat(), nrw::typeset::Outlines::TrueType);
  EXPECT_EQ(run->glyphs[2].face, fallback);
  for (const size_t latin : {0, 3, 4, 5}) EXPECT_EQ(run->glyphs[latin].face, nullptr) << latin;
  EXPECT_NE(run->glyphs[1].id, 0u);
  EXPECT_EQ(run->glyphs[5].id, 0u);  // the box
  EXPECT_EQ(run->glyphs[1].cluster, 1u);
  EXPECT_EQ(run->glyphs[2].cluster, 4u);
  // An ideograph is about an em wide, in DejaVu's 2048 units per em.
  EXPECT_NEAR(run->glyphs[1].advance, static_cast<int>(regular.UnitsPerEm()), regular.UnitsPerEm() / 10);
  int64_t sum = 0;
  for (const auto& glyph : run->glyphs) sum += glyph.advance;
  EXPECT_EQ(run->advance, sum);
  EXPECT_GT(Dejavu().WidthMm(text, {}), Dejavu().WidthMm("a b", {}));

  std::u32string missing;
  family->AddMissing(text, false, missing);
  family->AddMissing(text, true, missing);
  EXPECT_EQ(missing, U"\U0010FFFD");
  // Controls and format characters are never missing.
  family->AddMissing("\n\t\xC2\xAD\xE2\x80\x8B", false, missing);
  EXPECT_EQ(missing, U"\U0010FFFD");
}

// ASCII is passed over a word at a time: a character no font has is found
// wherever it stands against those words, and after another one.
TEST(FontFamily, AddMissingFindsACharacterAnywhereInAText) {
  const auto family = FontFamily::Find("DejaVu Sans");
  const std::string box = "\xF4\x8F\xBF\xBD";  // U+10FFFD
  for (size_t before = 0; before <= 17; ++before) {
    for (const size_t after : {size_t{0}, size_t{3}, size_t{9}}) {
      const std::string text = std::string(before, 'a') + box + std::string(after, 'b');
      std::u32string missing;
      family->AddMissing(text, false, missing);
      EXPECT_EQ(missing, U"\U0010FFFD") << before << " before, " << after << " after";
      missing.clear();
      family->AddMissing(text + "\xC3\xA9" + std::string(before, 'c') + "\xF4\x8F\xBF\xBC", true, missing);
      EXPECT_EQ(missing, U"\U0010FFFD\U0010FFFC") << before << " before, " << after << " after";
    }
  }
  std::u32string missing;
  family->AddMissing("Carteira de Trabalho e Previdência Social", false, missing);
  EXPECT_TRUE(missing.empty());
  // The characters of two bytes, which the family reads once from its
  // faces: each style names what its own face lacks and no fallback has.
  for (const bool bold : {false, true}) {
    const nrw::typeset::Face& face = family->ForStyle(bold);
    for (char32_t c = 0x80; c < 0x800; ++c) {
      const bool hidden = c < 0xA0 || c == 0xAD || c == 0x34F || c == 0x61C;
      hb_codepoint_t glyph = 0;
      const bool drawn = hb_font_get_nominal_glyph(face.HbFont(), c, &glyph) && glyph != 0;
      const bool expected = !hidden && !drawn && face.FallbackFor(c) == nullptr;
      std::string text = "a";
      Utf8Append(text, c);
      missing.clear();
      family->AddMissing(text, bold, missing);
      EXPECT_EQ(missing == std::u32string(1, c), expected) << static_cast<unsigned>(c) << (bold ? " bold" : "");
      EXPECT_EQ(missing.empty(), !expected) << static_cast<unsigned>(c) << (bold ? " bold" : "");
    }
  }
}

TEST(FontFamily, AFamilyThatIsNotInstalledIsNamedInsteadOfReplaced) {
  EXPECT_EXCEPTION_MESSAGE(FontFamily::Find("Fonte Que Não Existe"),
                           "A fonte \"Fonte Que Não Existe\" não está instalada.");
}

TEST(FontFamily, AFileThatIsNotAFontIsRefused) {
  const std::string path = ::testing::TempDir() + "/not-a-font.ttf";
  // The temporary stream closes at the end of this statement, so the text is on disk before Face
  // opens the file.
  std::ofstream(path) << "texto";
  EXPECT_EXCEPTION_MESSAGE(nrw::typeset::Face{path}, "Não foi possível ler a fonte \"" + path + "\".");
  EXPECT_EXCEPTION_MESSAGE(nrw::typeset::Face{"/nao/existe.ttf"}, "Não foi possível ler a fonte \"/nao/existe.ttf\".");
}

TEST(TextMeasure, WidthsScaleWithTheSizeAndBoldIsWider) {
  const TextMeasure& measure = Dejavu();
  const double regular = measure.WidthMm("Salários", {false, 9});
  EXPECT_GT(regular, 10);
  EXPECT_LT(regular, 20);
  EXPECT_NEAR(measure.WidthMm("Salários", {false, 18}), 2 * regular, 1e-9);
  EXPECT_GT(measure.WidthMm("Salários", {true, 9}), regular);
  EXPECT_EQ(measure.WidthMm("", {false, 9}), 0);
  // DejaVu Sans: 2048 units per em, ascender 1901, descender -483.
  EXPECT_NEAR(measure.LineHeightMm({false, 10}), (1901 + 483) / 2048.0 * 10 * 25.4 / 72, 1e-9);
  // Font units become points, then millimetres at 72 points to 25.4 mm: 1901 / 2048 * 10 is about
  // 9.28 pt, or 3.27 mm.
  EXPECT_NEAR(measure.AscentMm({false, 10}), 1901 / 2048.0 * 10 * 25.4 / 72, 1e-9);
}

TEST(TextMeasure, WrappedLinesFitTheirWidthAndKeepEveryWord) {
  const TextMeasure& measure = Dejavu();
  std::string text;
  for (int i = 0; i < 60; ++i) text += "anotação número " + std::to_string(i * 37) + " da carteira, ";
  const TextStyle style{false, 8};
  for (const double width : {15.0, 40.0, 186.0}) {
    std::vector<LineSpan> lines;
    measure.Wrap(text, style, width, lines);
    // A single line would leave the checks on breaks with nothing to test.
    ASSERT_GT(lines.size(), 1U);
    size_t next = 0;
    for (const LineSpan& line : lines) {
      const std::string_view piece = std::string_view(text).substr(line.begin, line.length);
      EXPECT_LE(line.widthMm, width + 1e-6) << piece;
      EXPECT_NEAR(line.widthMm, measure.WidthMm(piece, style), 1e-9);
      // Only blanks may lie between two lines. Offsets count bytes: if a first line held just
      // "anotação", its 10 bytes would set next to 10, and the following line would have to begin
      // at 11, past the blank.
      EXPECT_EQ(text.find_first_not_of(' ', next), line.begin);
      next = line.begin + line.length;
    }
    EXPECT_EQ(text.find_first_not_of(' ', next), std::string::npos);
  }
}

TEST(ShapeCache, ACharacterTheFontLacksIsTheMissingGlyph) {
  const auto family = FontFamily::Find("DejaVu Sans");
  // U+10FFFD (private use) is in no face installed here: DejaVu Sans's
  // fallbacks lack it too.
  const auto run = ShapeCache::Shared().Shape(family->Regular(), "a\xF4\x8F\xBF\xBD");
  ASSERT_EQ(run->glyphs.size(), 2U);
  EXPECT_NE(run->glyphs[0].id, 0U);
  EXPECT_EQ(run->glyphs[1].id, 0U);
  EXPECT_EQ(run->glyphs[1].cluster, 1U);
}

TEST(ShapeCache, ThreadsShapingTheSameTextsGetTheSameRunsFromABoundedCache) {
  const auto family = FontFamily::Find("DejaVu Sans");
  ShapeCache cache(64);  // far fewer runs than texts: entries come and go
  const auto expected = ShapeCache::Shared().Shape(family->Bold(), "Registro 12345");
  std::vector<std::thread> threads;
  // One counter per thread, so no lock is needed; they are read only after the joins.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // The number runs from 12345 to 12844, so the text keeps 14 characters. Threads step
        // through it at different strides, asking for both shared and differing entries.
        const std::string text = "Registro " + std::to_string(12345 + (i * (t + 1)) % 500);
        const auto run = cache.Shape(family->Bold(), text);
        if (run->glyphs.size() != text.size()) ++wrong[static_cast<size_t>(t)];
        // Text lengths are equal here, so a run mixed up with another would pass the glyph count;
        // the advance is a second check against a run from the other cache.
        if (text == "Registro 12345" && run->advance != expected->advance) ++wrong[static_cast<size_t>(t)];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(ShapeCache, AThreadScopeGivesItsThreadAloneACacheOfItsOwnUntilItEnds) {
  ShapeCache outer(64);
  ShapeCache inner(64);
  EXPECT_EQ(&ShapeCache::ForThisThread(), &ShapeCache::Shared());
  {
    const ShapeCache::ThreadScope scopeOuter(outer);
    EXPECT_EQ(&ShapeCache::ForThisThread(), &outer);
    {
      const ShapeCache::ThreadScope scopeInner(inner);
      EXPECT_EQ(&ShapeCache::ForThisThread(), &inner);
      const ShapeCache* other = nullptr;
      std::thread([&] { other = &ShapeCache::ForThisThread(); }).join();
      EXPECT_EQ(other, &ShapeCache::Shared());
    }
    EXPECT_EQ(&ShapeCache::ForThisThread(), &outer);
  }
  EXPECT_EQ(&ShapeCache::ForThisThread(), &ShapeCache::Shared());
}

}  // namespace
