#include "host/typeset/text_measure.h"

#include <vector>

#include "host/typeset/advance_table.h"
#include "host/typeset/bidi_order.h"
#include "host/typeset/font_family.h"
#include "host/typeset/line_breaking.h"
#include "host/typeset/shaping.h"

namespace nrw::typeset {

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;

double FontUnitsToMm(double units, const Face& face, double sizePt) {
  return units * sizePt / face.UnitsPerEm() * kMmPerPoint;
}

// The advance of text[begin, begin + length) as drawn: of each of its
// runs, shaped in its own direction, when the text has right-to-left ones.
int64_t Advance(ShapeCache& cache, const Face& face, const BidiText& bidi, std::string_view text, uint32_t begin,
                uint32_t length) {
  if (!bidi.Reorders()) return cache.Shape(face, text.substr(begin, length))->advance;
  std::vector<DirectionalRun> runs;
  bidi.VisualRuns(begin, length, runs);
  int64_t advance = 0;
  for (const DirectionalRun& run : runs)
    advance += cache.Shape(face, text.substr(run.begin, run.length), run.direction)->advance;
  return advance;
}

}  // namespace

TextMeasure::TextMeasure(std::shared_ptr<const FontFamily> family, ShapeCache* cache)
    : family_(std::move(family)),
      cache_(cache),
      tables_{&family_->Regular().Advances(), &family_->Bold().Advances()} {}

TextMeasure::~TextMeasure() = default;

ShapeCache& TextMeasure::Cache() const { return cache_ != nullptr ? *cache_ : ShapeCache::ForThisThread(); }

std::optional<double> TextMeasure::TableWidthMm(std::string_view text, TextStyle style) const {
  const auto advance = tables_[style.bold ? 1 : 0]->Advance(text);
  if (!advance) return std::nullopt;
  const Face& face = family_->ForStyle(style.bold);
  return FontUnitsToMm(static_cast<double>(*advance), face, style.sizePt);
}

double TextMeasure::WidthMm(std::string_view text, TextStyle style) const {
  if (text.empty()) return 0;
  if (const auto width = TableWidthMm(text, style)) return *width;
  const Face& face = family_->ForStyle(style.bold);
  const BidiText bidi(text);
  return FontUnitsToMm(static_cast<double>(Advance(Cache(), face, bidi, text, 0, static_cast<uint32_t>(text.size()))),
                       face, style.sizePt);
}

double TextMeasure::LineHeightMm(TextStyle style) const {
  const Face& face = family_->ForStyle(style.bold);
  return FontUnitsToMm(face.Ascender() - face.Descender() + face.LineGap(), face, style.sizePt);
}

double TextMeasure::AscentMm(TextStyle style) const {
  const Face& face = family_->ForStyle(style.bold);
  return FontUnitsToMm(face.Ascender(), face, style.sizePt);
}

void TextMeasure::Wrap(std::string_view text, TextStyle style, double widthMm, std::vector<LineSpan>& lines,
                       WrapRoom* kept) const {
  const Face& face = family_->ForStyle(style.bold);
  if (text.empty()) {
    lines.clear();
    return;
  }
  // The whole text is shaped once; a candidate line's width is then the
  // sum of the advances of its clusters, so trying each break costs no
  // shaping. Only the lines chosen are shaped on their own, for the width
  // they are drawn with (the cache keeps them for the page that draws them),
  // their right-to-left runs ordered over the whole paragraph.
  const auto run = Cache().Shape(face, text);
  WrapRoom own;
  WrapRoom& room = kept != nullptr ? *kept : own;
  std::vector<double>& before = room.before;  // advance of text[0, i)
  std::vector<uint8_t>& boundary = room.boundary;
  before.assign(text.size() + 1, 0);
  boundary.assign(text.size() + 1, 0);
  boundary[text.size()] = 1;
  int64_t sum = 0;
  for (const Glyph& glyph : run->glyphs) {
    if (glyph.cluster < text.size() && boundary[glyph.cluster] == 0) {
      boundary[glyph.cluster] = 1;
      before[glyph.cluster] = static_cast<double>(sum);
    }
    sum += glyph.advance;
  }
  before[text.size()] = static_cast<double>(sum);
  // Offsets inside a cluster take the cluster's start (clusters ascend
  // with the text, left to right).
  for (size_t i = 1; i < text.size(); ++i)
    if (boundary[i] == 0) before[i] = before[i - 1];
  // The measure holds a pointer alone, which std::function keeps in itself.
  struct Pieces {
    const char* text;
    const double* before;
    double scale;
  } const pieces{text.data(), before.data(), FontUnitsToMm(1, face, style.sizePt)};
  const WidthOf byClusters = [of = &pieces](std::string_view piece) {
    const auto begin = static_cast<size_t>(piece.data() - of->text);
    return (of->before[begin + piece.size()] - of->before[begin]) * of->scale;
  };
  BreakIntoLines(text, widthMm, byClusters, lines, &room.breaks);
  const BidiText bidi(text);
  for (LineSpan& line : lines)
    line.widthMm = FontUnitsToMm(static_cast<double>(Advance(Cache(), face, bidi, text, line.begin, line.length)),
                                 face, style.sizePt);
}

}  // namespace nrw::typeset
