#include "host/render/pdf/pdf_page.h"

#include <algorithm>
#include <cmath>

#include "host/render/pdf/pdf_fonts.h"
#include "host/render/pdf/pdf_numbers.h"
#include "host/render/pdf/pdf_objects.h"

namespace nrw::render::pdf {

void PageDrawing::FillRect(double x, double y, double width, double height, double grey) {
  ops_.emplace_back(draw::FillRect{.x = x, .y = y, .width = width, .height = height, .grey = grey});
}

void PageDrawing::StrokeRect(double x, double y, double width, double height) {
  ops_.emplace_back(draw::StrokeRect{.x = x, .y = y, .width = width, .height = height});
}

void PageDrawing::Line(double x1, double y1, double x2, double y2) {
  ops_.emplace_back(draw::Line{.x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2});
}

void PageDrawing::LineWidth(double width) { ops_.emplace_back(draw::LineWidth{.width = width}); }

void PageDrawing::Text(int font, double sizePt, double x, double y, std::string_view text) {
  if (text.empty()) return;
  ops_.emplace_back(draw::Text{.font = font, .sizePt = sizePt, .x = x, .y = y,
                               .textBegin = static_cast<uint32_t>(texts_.size()),
                               .textLength = static_cast<uint32_t>(text.size())});
  texts_.append(text);
}

void PageDrawing::Text(int font, double sizePt, double x, double y, std::string_view text,
                       std::span<const typeset::DirectionalRun> runs) {
  if (text.empty()) return;
  Text(font, sizePt, x, y, text);
  auto& drawn = std::get<draw::Text>(ops_.back());
  drawn.runsBegin = static_cast<uint32_t>(runs_.size());
  drawn.runsCount = static_cast<uint32_t>(runs.size());
  runs_.insert(runs_.end(), runs.begin(), runs.end());
}

namespace {

class ContentWriter {
 public:
  ContentWriter(const PageDrawing& page, std::span<PdfFont* const> fonts, const ShapeText& shape,
                const FallbackFontOf& fallback)
      : page_(page), fonts_(fonts), shape_(shape), fallback_(fallback) {}

  void Numbers(std::initializer_list<double> values) {
    for (const double value : values) {
      AppendNumber(out_, value, 2);
      out_.push_back(' ');
    }
  }

  void Rect(double x, double y, double width, double height, const char* paint) {
    EndText();
    Numbers({x, y, width, height});
    out_ += "re ";
    out_ += paint;
    out_.push_back('\n');
  }

  void Draw(const draw::FillRect& fill) {
    // Grey for the fill alone: strokes and text stay black.
    EndText();
    AppendNumber(out_, fill.grey, 3);
    out_ += " g ";
    Rect(fill.x, fill.y, fill.width, fill.height, "f 0 g");
  }

  void Draw(const draw::StrokeRect& stroke) {
    Rect(stroke.x, stroke.y, stroke.width, stroke.height, "S");
  }

  void Draw(const draw::LineWidth& lineWidth) {
    EndText();
    AppendNumber(out_, lineWidth.width, 2);
    out_ += " w\n";
  }

  void Draw(const draw::Line& line) {
    EndText();
    Numbers({line.x1, line.y1});
    out_ += "m ";
    Numbers({line.x2, line.y2});
    out_ += "l S\n";
  }

  void Draw(const draw::Text& drawn) {
    const int fontIndex = drawn.font;
    const double size = drawn.sizePt;
    const std::string_view text = page_.TextOf(drawn);
    const std::span<const typeset::DirectionalRun> runs = page_.RunsOf(drawn);
    PdfFont& font = *fonts_[static_cast<size_t>(fontIndex)];
    if (!inText_) {
      out_ += "BT\n";
      inText_ = true;
      lineX_ = lineY_ = 0;
    }
    std::string name = "F";
    AppendInteger(name, fontIndex);
    SetFont(name, size);
    stringFont_ = &font;
    // Td moves from the last line's start; moving by the rounded step, and
    // keeping the rounded position, lets no rounding add up over a page.
    const double dx = std::round((drawn.x - lineX_) * 100) / 100;
    const double dy = std::round((drawn.y - lineY_) * 100) / 100;
    Numbers({dx, dy});
    out_ += "Td ";
    lineX_ += dx;
    lineY_ += dy;

    glyphs_.clear();
    corrected_ = false;
    // A line of several runs is one string of their glyphs, left to right
    // as drawn; a viewer copies it back in logical order by the glyphs'
    // places and the characters they map to, as it does any right-to-left
    // text.
    if (runs.empty()) {
      AppendGlyphs(font, text, *shape_(fontIndex, text, typeset::TextDirection::LeftToRight),
                   typeset::TextDirection::LeftToRight);
    }
    for (const typeset::DirectionalRun& run : runs) {
      const std::string_view piece = text.substr(run.begin, run.length);
      AppendGlyphs(font, piece, *shape_(fontIndex, piece, run.direction), run.direction);
    }
    ShowString();
  }

  // Moves the buffer out, so the writer is good for one page.
  std::string Finish() {
    EndText();
    return std::move(out_);
  }

 private:
  // The glyphs of `text` (one run, shaped as `run`) after those already in
  // glyphs_. Corrections in thousandths of the size, positive to the left,
  // as TJ takes them.
  void AppendGlyphs(PdfFont& runFont, std::string_view text, const typeset::ShapedRun& run,
                    typeset::TextDirection direction) {
    const double unit = 1000.0 / runFont.UnitsPerEm();
    const std::vector<typeset::Glyph>& glyphs = run.glyphs;
    const bool backwards = direction == typeset::TextDirection::RightToLeft;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      const typeset::Glyph& glyph = glyphs[i];
      const bool firstOfCluster = i == 0 || glyphs[i - 1].cluster != glyph.cluster;
      // The cluster ends where the next one in the text starts: the glyph
      // after it, or before it in a right-to-left run.
      size_t end = text.size();
      if (backwards) {
        for (size_t j = i; j-- > 0;)
          if (glyphs[j].cluster != glyph.cluster) {
            end = glyphs[j].cluster;
            break;
          }
      } else {
        for (size_t j = i + 1; j < glyphs.size(); ++j)
          if (glyphs[j].cluster != glyph.cluster) {
            end = glyphs[j].cluster;
            break;
          }
      }
      // A glyph of a fallback face ends the string of the run's font, and
      // the string of its own font begins.
      PdfFont* font = &runFont;
      if (glyph.face != nullptr) {
        const FallbackFont fallback = fallback_(*glyph.face);
        font = fallback.font;
        if (font != stringFont_) {
          ShowString();
          SetFont(fallback.name, size_);
        }
      } else if (font != stringFont_) {
        ShowString();
        std::string name = "F";
        AppendInteger(name, static_cast<int64_t>(std::find(fonts_.begin(), fonts_.end(), font) - fonts_.begin()));
        SetFont(name, size_);
      }
      stringFont_ = font;
      // Set where the layout measured it; a box shown for a character no
      // font has is moved by the difference of widths as any glyph is.
      const uint32_t shown = font->Shown(glyph.id);
      font->Use(shown, firstOfCluster && glyph.cluster < end ? text.substr(glyph.cluster, end - glyph.cluster)
                                                            : std::string_view());
      // A mark placed off its own origin: the pen moves there, draws, and
      // comes back; vertical offsets are rare enough in this report's
      // texts to go without.
      if (glyph.xOffset != 0) Correction(-glyph.xOffset * unit);
      if (!hexOpen_) {
        glyphs_.push_back('<');
        hexOpen_ = true;
      }
      AppendHex16(glyphs_, font->Code(shown));
      if (glyph.face == nullptr) {
        const int32_t difference = font->Width(shown) - glyph.advance + glyph.xOffset;
        if (difference != 0) Correction(difference * unit);
      } else {
        // The glyph's lengths are in the run's font's units, its width in
        // its own font's.
        const double width = font->Width(shown) * static_cast<double>(runFont.UnitsPerEm()) / font->UnitsPerEm();
        const double difference = (width - glyph.advance + glyph.xOffset) * unit;
        if (std::abs(difference) >= 0.05) Correction(difference);
      }
    }
  }

  // The font and size the strings after it are shown in, unless they are
  // those already.
  void SetFont(std::string_view name, double size) {
    if (name == font_ && size == size_) return;
    out_.push_back('/');
    out_ += name;
    out_.push_back(' ');
    AppendNumber(out_, size, 2);
    out_ += " Tf\n";
    font_ = name;
    size_ = size;
  }

  // Shows the glyphs gathered in glyphs_, if any.
  void ShowString() {
    if (hexOpen_) glyphs_.push_back('>');
    hexOpen_ = false;
    if (glyphs_.empty()) return;
    if (corrected_) {
      out_.push_back('[');
      out_ += glyphs_;
      out_ += "] TJ\n";
    } else {
      out_ += glyphs_;
      out_ += " Tj\n";
    }
    glyphs_.clear();
    corrected_ = false;
  }

  void Correction(double amount) {
    if (hexOpen_) glyphs_.push_back('>');
    hexOpen_ = false;
    // Two numbers in a row need a blank between them.
    if (!glyphs_.empty() && glyphs_.back() != '>') glyphs_.push_back(' ');
    AppendNumber(glyphs_, amount, 1);
    corrected_ = true;
  }

  // Does nothing outside a text object, so callers need not check, and consecutive texts share one
  // BT.
  void EndText() {
    if (!inText_) return;
    out_ += "ET\n";
    inText_ = false;
  }

  const PageDrawing& page_;
  std::span<PdfFont* const> fonts_;
  const ShapeText& shape_;
  const FallbackFontOf& fallback_;
  std::string out_;
  std::string glyphs_;
  bool inText_ = false;
  bool hexOpen_ = false;
  bool corrected_ = false;
  // The font of the string being gathered, and the font and size last set.
  PdfFont* stringFont_ = nullptr;
  std::string font_;
  double size_ = 0;
  double lineX_ = 0, lineY_ = 0;
};

}  // namespace

std::string BuildContent(const PageDrawing& page, std::span<PdfFont* const> fonts, const ShapeText& shape,
                         const FallbackFontOf& fallback) {
  ContentWriter writer(page, fonts, shape, fallback);
  for (const PageDrawing::Op& op : page.Ops()) std::visit([&writer](const auto& drawn) { writer.Draw(drawn); }, op);
  return writer.Finish();
}

}  // namespace nrw::render::pdf
