// One face as the PDF embeds it: a CID font (Type0, Identity-H, glyph ids
// as 2-byte codes) whose subset, widths and Unicode map are written at the
// end of the document from the glyphs the pages used.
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

namespace nrw::render::pdf {

class PdfFile;

class PdfFont {
 public:
  // `face` must outlive the font; `postScriptName` names it in the file.
  PdfFont(hb_face_t* face, std::string postScriptName);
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

  // Marks `glyph` as drawn, `clusterText` being the text it stands for
  // (empty for the second and later glyphs of one cluster). Safe from any
  // number of threads. Which text a glyph maps to does not depend on the
  // order pages are built in: the face's own character map first, the
  // text of the first cluster drawn with it only for glyphs the map lacks
  // (ligatures), which always come from the same text.
  void Use(uint32_t glyph, std::string_view clusterText);

  // Writes the font's objects into `file`: `type0` is the number the
  // pages' resources refer to. Throws Exception "Não foi possível incluir
  // a fonte NAME no PDF." when hb-subset cannot subset the face.
  void Write(PdfFile& file, int type0) const;

  // The subset tag ("ABCDEF"): six capitals that depend on the glyphs used
  // alone, so the same pages make the same file.
  std::string SubsetTag() const;

 private:
  std::string WidthsArray() const;
  std::string ToUnicodeCMap() const;
  std::string Subset() const;

  hb_face_t* face_;
  std::string postScriptName_;
  unsigned unitsPerEm_ = 1000;
  std::vector<int32_t> widths_;
  // The text of each glyph the face's character map reaches (its lowest
  // code point), by glyph id; empty for the others.
  std::vector<std::string> mappedText_;
  std::unique_ptr<std::atomic<bool>[]> used_;
  mutable std::mutex mutex_;
  std::map<uint32_t, std::string> clusterText_;  // glyphs the map lacks
};

}  // namespace nrw::render::pdf
