// One face as the PDF embeds it: a CID font (Type0, Identity-H, 2-byte
// codes) whose subset, widths and Unicode map are written at the end of
// the document from the glyphs the pages used. A TrueType face goes in as
// a TrueType program (CIDFontType2, the codes being glyph ids), a CFF one
// as its bare CFF program (CIDFontType0, the codes being the glyphs' CIDs,
// which are their ids but in a program keyed by CID).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct hb_face_t;

namespace nrw::typeset {
class Face;
}  // namespace nrw::typeset

namespace nrw::render::pdf {

class PdfFile;

// Throws Exception "A fonte "NAME" não pode ser incluída no PDF: seus
// contornos não são TrueType nem CFF." for a face a PDF cannot embed, so a
// document refuses it before its first page rather than at its end.
void CheckEmbeddable(const typeset::Face& face);

class PdfFont {
 public:
  // `face` must outlive the font.
  explicit PdfFont(const typeset::Face& face);
  ~PdfFont();
  PdfFont(const PdfFont&) = delete;
  PdfFont& operator=(const PdfFont&) = delete;

  unsigned UnitsPerEm() const { return unitsPerEm_; }
  // True once a page drew any glyph of the font.
  bool Used() const;
  // The glyph's own advance in font units, which the widths array gives
  // viewers; 0 for an id the face lacks.
  int32_t Width(uint32_t glyph) const {
    return glyph < widths_.size() ? widths_[glyph] : 0;
  }
  // The code a page draws `glyph` with; the missing-glyph box's (0) for an
  // id the face lacks.
  uint16_t Code(uint32_t glyph) const;
  // The glyph a page shows for `glyph`: itself, but for the missing-glyph
  // box (0, or an id the face lacks), which PDF/A does not let a page
  // show: the face's white vertical rectangle (U+25AF), a box too and no
  // wider, where it has one.
  uint32_t Shown(uint32_t glyph) const {
    return (glyph == 0 || glyph >= widths_.size()) && boxGlyph_ != 0 ? boxGlyph_ : glyph;
  }

  // Marks `glyph` as drawn, `clusterText` being the text it stands for
  // (empty for the second and later glyphs of one cluster). Safe from any
  // number of threads. Which text a glyph maps to does not depend on the
  // order pages are built in: the face's own character map first, the
  // text of the first cluster drawn with it only for glyphs the map lacks
  // (ligatures), which always come from the same text.
  void Use(uint32_t glyph, std::string_view clusterText);

  // Writes the font's objects into `file`: `type0` is the number the
  // pages' resources refer to. Whatever glyphs the pages used, it writes a
  // font: should hb-subset refuse the face, the face goes in whole.
  void Write(PdfFile& file, int type0) const;

  // The subset tag ("ABCDEF"): six capitals that depend on the glyphs used
  // alone, so the same pages make the same file.
  std::string SubsetTag() const;

 private:
  // The glyphs drawn, by code.
  std::vector<std::pair<uint16_t, uint32_t>> UsedByCode() const;
  std::string WidthsArray() const;
  std::string ToUnicodeCMap() const;
  // The font program the file embeds: the glyphs used, or the whole face
  // (then `whole` is set).
  std::string Program(bool& whole) const;
  // The CIDSet stream's bits: the CIDs the program holds.
  std::string CidSet(bool whole) const;
  std::string Subset() const;

  hb_face_t* face_;
  std::string postScriptName_;
  bool cff_ = false;
  // The CID of each glyph, by id, of a CFF program keyed by CID; empty
  // when the codes are the glyph ids.
  std::vector<uint16_t> cids_;
  unsigned unitsPerEm_ = 1000;
  std::vector<int32_t> widths_;
  uint32_t boxGlyph_ = 0;  // U+25AF's glyph, 0 for none
  // The text of each glyph the face's character map reaches (its lowest
  // code point), by glyph id; empty for the others.
  std::vector<std::string> mappedText_;
  std::unique_ptr<std::atomic<bool>[]> used_;
  mutable std::mutex mutex_;
  std::map<uint32_t, std::string> clusterText_;  // glyphs the map lacks
};

}  // namespace nrw::render::pdf
