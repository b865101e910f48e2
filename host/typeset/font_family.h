// The fonts a report prints with: the regular and bold faces of the
// definition's family, found through fontconfig and read with harfbuzz's
// own OpenType functions (no FreeType). Every format measures its text
// with these faces, and the PDF embeds them, so what the engine measured
// is what is drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <array>
#include <bitset>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

struct hb_face_t;
struct hb_font_t;

namespace nrw::typeset {

class AdvanceTable;

// How a face draws its glyphs: TrueType quadratic outlines (a 'glyf'
// table), PostScript cubic ones in a Compact Font Format program (a 'CFF '
// table, the usual .otf), or otherwise (variable CFF2 outlines, bitmaps
// alone), which a PDF cannot embed.
enum class Outlines { TrueType, Cff, Other };

// One face read from its file. Immutable once made: harfbuzz may shape
// with it from any number of threads at once.
class Face {
 public:
  // The face `index` of the file (0 but in a collection, .ttc). Throws
  // Exception "Não foi possível ler a fonte "PATH"." when the file is
  // missing, is not a font harfbuzz can read or has no such face.
  explicit Face(const std::string& path, unsigned index = 0);
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  // Unique among the faces made in this process, even once one is freed.
  uint64_t Id() const { return id_; }
  hb_face_t* HbFace() const { return face_; }
  // Scaled to units per em, so advances come out in font units.
  hb_font_t* HbFont() const { return font_; }
  unsigned UnitsPerEm() const { return unitsPerEm_; }
  // Font units from the baseline, as the face's horizontal metrics give
  // them: ascender up (positive), descender down (negative).
  int Ascender() const { return ascender_; }
  int Descender() const { return descender_; }
  int LineGap() const { return lineGap_; }
  // The PostScript name, for the PDF's font objects ("DejaVuSans-Bold").
  const std::string& PostScriptName() const { return postScriptName_; }
  Outlines OutlineFormat() const { return outlines_; }
  // The advances and kerning pairs of the characters whose shaping comes
  // down to them, read the first time they are asked for.
  const AdvanceTable& Advances() const;

  // The face that draws `character`, which this one lacks: another
  // installed font's, as the family chose it; nullptr when no installed
  // font has it (the character is then drawn as this face's missing-glyph
  // box).
  const Face* FallbackFor(char32_t character) const { return fallback_ ? fallback_(character) : nullptr; }
  // Set by the family before the face is shared.
  void SetFallback(std::function<const Face*(char32_t)> fallback) { fallback_ = std::move(fallback); }

 private:
  uint64_t id_;
  hb_face_t* face_ = nullptr;
  hb_font_t* font_ = nullptr;
  unsigned unitsPerEm_ = 1000;
  int ascender_ = 0;
  int descender_ = 0;
  int lineGap_ = 0;
  std::string postScriptName_;
  Outlines outlines_ = Outlines::TrueType;
  std::function<const Face*(char32_t)> fallback_;
  mutable std::once_flag advancesRead_;
  mutable std::unique_ptr<AdvanceTable> advances_;
};

class FontFamily {
 public:
  // The family's regular and bold faces, looked up once per process and
  // shared afterwards. A family without a bold face prints bold with the
  // regular one. Throws Exception "A fonte "FAMILY" não está instalada."
  // (followed by what to install for DejaVu Sans, the default) when
  // fontconfig finds no face of that family: it would otherwise hand back
  // some other family, and every measure would be off.
  static std::shared_ptr<const FontFamily> Find(const std::string& family);

  // With a `family` name, a character its faces lack is drawn from the
  // first face of the platform's fallback list that has it (TrueType or
  // CFF, so that a PDF can embed it); without one, it is not.
  FontFamily(std::unique_ptr<Face> regular, std::unique_ptr<Face> bold, std::string family = {});
  ~FontFamily();
  FontFamily(const FontFamily&) = delete;
  FontFamily& operator=(const FontFamily&) = delete;

  const Face& Regular() const { return *regular_; }
  const Face& Bold() const { return bold_ ? *bold_ : *regular_; }
  const Face& ForStyle(bool bold) const { return bold ? Bold() : Regular(); }

  // Appends to `missing` the characters of `text` (valid UTF-8) that
  // neither the style's face nor any fallback draws, those it holds
  // already left out: they print as the missing-glyph box. Controls and
  // the characters shaping hides (format characters) are never missing.
  // True when `text` has such a character, listed already or not.
  bool AddMissing(std::string_view text, bool bold, std::u32string& missing) const;

 private:
  const Face* Fallback(char32_t character) const;

  std::unique_ptr<Face> regular_;
  std::unique_ptr<Face> bold_;
  // The characters of two bytes in UTF-8 (Latin, Greek, Cyrillic and the
  // like, below U+0800) that the regular face, and the bold, draw or that
  // never show: read once, so that AddMissing passes over the accented
  // letters of every cell without asking the face each time.
  static constexpr char32_t kDrawnKnown = 0x800;
  std::array<std::bitset<kDrawnKnown>, 2> drawn_;
  std::string family_;
  mutable std::mutex mutex_;
  mutable std::map<char32_t, const Face*> chosen_;
  // The fallback faces opened, by file and index; they live as long as
  // the family.
  mutable std::map<std::pair<std::string, unsigned>, std::unique_ptr<Face>> fallbacks_;
};

}  // namespace nrw::typeset
