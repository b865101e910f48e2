// The fonts a report prints with: the regular and bold faces of the
// definition's family, found through fontconfig and read with harfbuzz's
// own OpenType functions (no FreeType). Every format measures its text
// with these faces, and the PDF embeds them, so what the engine measured
// is what is drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct hb_face_t;
struct hb_font_t;

namespace nrw::typeset {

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

  FontFamily(std::unique_ptr<Face> regular, std::unique_ptr<Face> bold);
  ~FontFamily();

  const Face& Regular() const { return *regular_; }
  const Face& Bold() const { return bold_ ? *bold_ : *regular_; }
  const Face& ForStyle(bool bold) const { return bold ? Bold() : Regular(); }

 private:
  std::unique_ptr<Face> regular_;
  std::unique_ptr<Face> bold_;
};

}  // namespace nrw::typeset
