#include "host/render/pdf/pdf_fonts.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include "host/render/pdf/pdf_deflate.h"
#include "host/render/pdf/pdf_file.h"
#include "host/render/pdf/pdf_numbers.h"
#include "host/render/pdf/pdf_objects.h"
#include "host/sysutils/sysutils.h"
#include "host/sysutils/utf8.h"

namespace nrw::render::pdf {

namespace {

// The font's bounding box from its 'head' table, in font units.
struct Box {
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
Box HeadBox(hb_face_t* face) {
  Box box;
  hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
  unsigned length = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(hb_blob_get_data(head, &length));
  if (length >= 44) {
    const auto at = [data](int offset) { return static_cast<int16_t>((data[offset] << 8) | data[offset + 1]); };
    box = {at(36), at(38), at(40), at(42)};
  }
  hb_blob_destroy(head);
  return box;
}

}  // namespace

PdfFont::PdfFont(hb_face_t* face, std::string postScriptName)
    : face_(face), postScriptName_(std::move(postScriptName)) {
  unitsPerEm_ = hb_face_get_upem(face);
  const unsigned count = hb_face_get_glyph_count(face);
  hb_font_t* font = hb_font_create(face);
  hb_ot_font_set_funcs(font);
  widths_.resize(count);
  for (unsigned glyph = 0; glyph < count; ++glyph) widths_[glyph] = hb_font_get_glyph_h_advance(font, glyph);

  mappedText_.resize(count);
  hb_set_t* codes = hb_set_create();
  hb_face_collect_unicodes(face, codes);
  // Ascending, so the lowest code point of a glyph reached by several
  // (a space and a no-break space) is the one kept. The presentation forms
  // (U+FB1D..U+FDFF, U+FE70..U+FEFF: Arabic letters joined to their
  // neighbours, Hebrew ones with marks) are not: a glyph that only they
  // reach maps to the letters shaping drew it for, so copied Arabic is the
  // text as stored.
  for (hb_codepoint_t code = HB_SET_VALUE_INVALID; hb_set_next(codes, &code);) {
    if ((code >= 0xFB1D && code <= 0xFDFF) || (code >= 0xFE70 && code <= 0xFEFF)) continue;
    hb_codepoint_t glyph = 0;
    if (hb_font_get_nominal_glyph(font, code, &glyph) && glyph != 0 && glyph < count &&
        mappedText_[glyph].empty())
      Utf8Append(mappedText_[glyph], code);
  }
  hb_set_destroy(codes);
  hb_font_destroy(font);
  used_ = std::make_unique<std::atomic<bool>[]>(count == 0 ? 1 : count);
}

PdfFont::~PdfFont() = default;

void PdfFont::Use(uint32_t glyph, std::string_view clusterText) {
  if (glyph >= widths_.size()) glyph = 0;
  if (used_[glyph].load(std::memory_order_relaxed) || used_[glyph].exchange(true)) return;
  if (glyph == 0 || !mappedText_[glyph].empty() || clusterText.empty()) return;
  const std::lock_guard lock(mutex_);
  clusterText_.emplace(glyph, clusterText);
}

bool PdfFont::Used() const {
  for (size_t glyph = 0; glyph < widths_.size(); ++glyph)
    if (used_[glyph].load()) return true;
  return false;
}

std::string PdfFont::SubsetTag() const {
  uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](uint64_t value) {
    hash ^= value;
    hash *= 1099511628211ull;
  };
  for (const char c : postScriptName_) mix(static_cast<unsigned char>(c));
  for (size_t glyph = 0; glyph < widths_.size(); ++glyph)
    if (used_[glyph].load()) mix(glyph);
  std::string tag;
  for (int i = 0; i < 6; ++i, hash /= 26) tag.push_back(static_cast<char>('A' + hash % 26));
  return tag;
}

std::string PdfFont::WidthsArray() const {
  // Runs of consecutive ids share one sub-array: "[3 [600 650] 17 [300]]".
  std::string out = "[";
  bool open = false;
  for (size_t glyph = 0; glyph < widths_.size(); ++glyph) {
    if (!used_[glyph].load()) {
      if (open) out += "]";
      open = false;
      continue;
    }
    if (!open) {
      out.push_back(' ');
      AppendInteger(out, static_cast<int64_t>(glyph));
      out += " [";
      open = true;
    } else {
      out.push_back(' ');
    }
    AppendNumber(out, widths_[glyph] * 1000.0 / unitsPerEm_);
  }
  if (open) out += "]";
  out += " ]";
  return out;
}

std::string PdfFont::ToUnicodeCMap() const {
  std::vector<std::pair<uint32_t, std::string_view>> entries;
  {
    const std::lock_guard lock(mutex_);
    for (size_t glyph = 0; glyph < widths_.size(); ++glyph) {
      if (!used_[glyph].load()) continue;
      if (glyph == 0) {
        entries.emplace_back(0, "\xEF\xBF\xBD");  // the missing-glyph box reads as U+FFFD
      } else if (!mappedText_[glyph].empty()) {
        entries.emplace_back(static_cast<uint32_t>(glyph), mappedText_[glyph]);
      } else if (const auto found = clusterText_.find(static_cast<uint32_t>(glyph)); found != clusterText_.end()) {
        entries.emplace_back(static_cast<uint32_t>(glyph), found->second);
      }
    }
  }
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // A bfchar block holds at most 100 entries.
  for (size_t from = 0; from < entries.size(); from += 100) {
    const size_t to = std::min(entries.size(), from + 100);
    AppendInteger(out, static_cast<int64_t>(to - from));
    out += " beginbfchar\n";
    for (size_t i = from; i < to; ++i) {
      out.push_back('<');
      AppendHex16(out, entries[i].first);
      out += "> <";
      AppendUtf16Hex(out, entries[i].second);
      out += ">\n";
    }
    out += "endbfchar\n";
  }
  out += "endcmap\nCMapName currentdict /CMapType get /CMap defineresource pop\nend\nend\n";
  return out;
}

std::string PdfFont::Subset() const {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (input == nullptr) return "";
  hb_set_t* glyphs = hb_subset_input_glyph_set(input);
  for (size_t glyph = 0; glyph < widths_.size(); ++glyph)
    if (used_[glyph].load()) hb_set_add(glyphs, static_cast<hb_codepoint_t>(glyph));
  // Glyph ids stay as they are, so the page streams written before the
  // subset was made draw the right glyphs; the missing-glyph box keeps its
  // outline (hb-subset empties it otherwise), so a character the font lacks
  // still shows; hinting is for screens at small sizes, which a viewer's
  // own rasteriser handles.
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE |
                                       HB_SUBSET_FLAGS_NO_HINTING);
  hb_face_t* subset = hb_subset_or_fail(face_, input);
  hb_subset_input_destroy(input);
  if (subset == nullptr) return "";
  hb_blob_t* blob = hb_face_reference_blob(subset);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  std::string bytes(data == nullptr ? "" : std::string(data, length));
  hb_blob_destroy(blob);
  hb_face_destroy(subset);
  return bytes;
}

void PdfFont::Write(PdfFile& file, int type0) const {
  const std::string program = Subset();
  if (program.empty()) throw Exception("Não foi possível incluir a fonte " + postScriptName_ + " no PDF.");
  const std::string baseFont = "/" + SubsetTag() + "+" + postScriptName_;
  const double scale = 1000.0 / unitsPerEm_;

  const int fontFile = file.NewObject();
  std::string length1 = "/Length1 ";
  AppendInteger(length1, static_cast<int64_t>(program.size()));
  file.WriteStream(fontFile, length1, Deflate(program));

  const int toUnicode = file.NewObject();
  file.WriteStream(toUnicode, "", Deflate(ToUnicodeCMap()));

  hb_font_t* font = hb_font_create(face_);
  hb_ot_font_set_funcs(font);
  hb_position_t ascender = 0, descender = 0, capHeight = 0;
  hb_ot_metrics_get_position_with_fallback(font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascender);
  hb_ot_metrics_get_position_with_fallback(font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descender);
  hb_ot_metrics_get_position_with_fallback(font, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight);
  hb_font_destroy(font);
  const Box box = HeadBox(face_);

  const int descriptor = file.NewObject();
  std::string body = "<< /Type /FontDescriptor /FontName " + baseFont + " /Flags 32 /FontBBox [";
  for (const int value : {box.xMin, box.yMin, box.xMax, box.yMax}) {
    body.push_back(' ');
    AppendNumber(body, value * scale, 0);
  }
  body += " ] /ItalicAngle 0 /Ascent ";
  AppendNumber(body, ascender * scale, 0);
  body += " /Descent ";
  AppendNumber(body, descender * scale, 0);
  body += " /CapHeight ";
  AppendNumber(body, capHeight * scale, 0);
  body += " /StemV 80 /FontFile2 ";
  AppendInteger(body, fontFile);
  body += " 0 R >>";
  file.WriteObject(descriptor, body);

  const int cidFont = file.NewObject();
  body = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + baseFont +
         " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
  AppendInteger(body, descriptor);
  body += " 0 R /CIDToGIDMap /Identity /W " + WidthsArray() + " >>";
  file.WriteObject(cidFont, body);

  body = "<< /Type /Font /Subtype /Type0 /BaseFont " + baseFont + " /Encoding /Identity-H /DescendantFonts [";
  AppendInteger(body, cidFont);
  body += " 0 R] /ToUnicode ";
  AppendInteger(body, toUnicode);
  body += " 0 R >>";
  file.WriteObject(type0, body);
}

}  // namespace nrw::render::pdf
