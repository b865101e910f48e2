#include "host/render/pdf/pdf_fonts.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <span>

#include "host/render/pdf/pdf_deflate.h"
#include "host/render/pdf/pdf_file.h"
#include "host/render/pdf/pdf_numbers.h"
#include "host/render/pdf/pdf_objects.h"
#include "host/sysutils/sysutils.h"
#include "host/sysutils/utf8.h"
#include "host/typeset/font_family.h"

namespace nrw::render::pdf {

namespace {

// The font's bounding box from its 'head' table, in font units.
struct Box {
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
// The box stays all zeros when the table is absent or too short.
Box HeadBox(hb_face_t* face) {
  Box box;
  hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
  unsigned length = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(hb_blob_get_data(head, &length));
  // The last value read takes bytes 42 and 43, hence 44. Values are big-endian and signed: bytes
  // FF 38 give 0xFF38, which the cast to int16_t turns into -200.
  if (length >= 44) {
    const auto at = [data](int offset) { return static_cast<int16_t>((data[offset] << 8) | data[offset + 1]); };
    box = {at(36), at(38), at(40), at(42)};
  }
  hb_blob_destroy(head);
  return box;
}

// The bytes of `blob`, which it lets go.
std::string BlobBytes(hb_blob_t* blob) {
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  std::string bytes(data == nullptr ? "" : std::string(data, length));
  hb_blob_destroy(blob);
  return bytes;
}

std::string TableBytes(hb_face_t* face, hb_tag_t tag) { return BlobBytes(hb_face_reference_table(face, tag)); }

// The tables a PDF viewer draws a TrueType program's glyphs with; a CFF
// program goes in bare, but hb-subset makes it from the face with its
// metrics. The layout tables (GSUB, GPOS, GDEF...) are for shaping, done
// already: left in, their 16-bit offsets overflow once glyph ids are
// retained over a wide range, and hb-subset gives up.
constexpr hb_tag_t kTrueTypeTables[] = {
    HB_TAG('h', 'e', 'a', 'd'), HB_TAG('h', 'h', 'e', 'a'), HB_TAG('h', 'm', 't', 'x'), HB_TAG('m', 'a', 'x', 'p'),
    HB_TAG('l', 'o', 'c', 'a'), HB_TAG('g', 'l', 'y', 'f'), HB_TAG('c', 'v', 't', ' '), HB_TAG('f', 'p', 'g', 'm'),
    HB_TAG('p', 'r', 'e', 'p'), HB_TAG('p', 'o', 's', 't'), HB_TAG('O', 'S', '/', '2')};
constexpr hb_tag_t kCffTables[] = {HB_TAG('h', 'e', 'a', 'd'), HB_TAG('h', 'h', 'e', 'a'), HB_TAG('h', 'm', 't', 'x'),
                                   HB_TAG('m', 'a', 'x', 'p'), HB_TAG('C', 'F', 'F', ' ')};
constexpr hb_tag_t kCff = HB_TAG('C', 'F', 'F', ' ');

std::span<const hb_tag_t> KeptTables(bool cff) {
  if (cff) return kCffTables;
  return kTrueTypeTables;
}

// The TrueType program of the whole face: its kept tables as they are.
std::string WholeTrueTypeFace(hb_face_t* face) {
  hb_face_t* builder = hb_face_builder_create();
  for (const hb_tag_t tag : kTrueTypeTables) {
    hb_blob_t* blob = hb_face_reference_table(face, tag);
    if (hb_blob_get_length(blob) > 0) hb_face_builder_add_table(builder, tag, blob);
    hb_blob_destroy(blob);
  }
  std::string bytes = BlobBytes(hb_face_reference_blob(builder));
  hb_face_destroy(builder);
  return bytes;
}

// A CFF program read as far as its glyphs' CIDs: the header, the name
// index, the first top dictionary, and the charset it points to.
class CffReader {
 public:
  explicit CffReader(std::string_view data) : data_(data) {}

  // The CID of each of `glyphCount` glyphs by id, or nothing when the
  // program is keyed by glyph name or cannot be read.
  std::vector<uint16_t> Cids(unsigned glyphCount) {
    if (data_.size() < 4) return {};
    size_t at = Byte(2);  // the header's size
    size_t topBegin = 0, topEnd = 0;
    if (!SkipIndex(at) || !FirstOfIndex(at, topBegin, topEnd)) return {};
    bool keyedByCid = false;
    int64_t charset = -1;
    std::vector<int64_t> operands;
    for (size_t p = topBegin; p < topEnd && ok_;) {
      const unsigned b0 = Byte(p);
      if (b0 <= 21) {
        unsigned op = b0;
        ++p;
        if (b0 == 12) op = 1200 + Byte(p++);
        if (op == 1230) keyedByCid = true;                               // ROS
        if (op == 15 && !operands.empty()) charset = operands.back();  // charset
        operands.clear();
      } else {
        operands.push_back(Operand(p));
      }
    }
    if (!ok_ || !keyedByCid || charset <= 2 || static_cast<size_t>(charset) >= data_.size()) return {};
    std::vector<uint16_t> cids(glyphCount, 0);
    size_t p = static_cast<size_t>(charset);
    const unsigned format = Byte(p++);
    for (unsigned glyph = 1; glyph < glyphCount && ok_;) {
      if (format == 0) {
        cids[glyph++] = static_cast<uint16_t>(Word(p));
        p += 2;
        continue;
      }
      if (format != 1 && format != 2) return {};
      const unsigned first = Word(p);
      const unsigned left = format == 1 ? Byte(p + 2) : Word(p + 2);
      p += format == 1 ? 3 : 4;
      for (unsigned i = 0; i <= left && glyph < glyphCount; ++i) cids[glyph++] = static_cast<uint16_t>(first + i);
    }
    if (!ok_) return {};
    return cids;
  }

 private:
  unsigned Byte(size_t at) {
    if (at >= data_.size()) {
      ok_ = false;
      return 0;
    }
    return static_cast<unsigned char>(data_[at]);
  }
  unsigned Word(size_t at) { return (Byte(at) << 8) | Byte(at + 1); }
  uint32_t Offset(size_t at, unsigned size) {
    uint32_t value = 0;
    for (unsigned i = 0; i < size; ++i) value = (value << 8) | Byte(at + i);
    return value;
  }
  // An INDEX: a count, an offset size, count + 1 offsets (from 1, relative
  // to the byte before the data) and the data.
  bool FirstOfIndex(size_t at, size_t& begin, size_t& end) {
    const unsigned count = Word(at);
    if (count == 0) return false;
    const unsigned size = Byte(at + 2);
    const size_t base = at + 3 + (count + 1) * size - 1;
    begin = base + Offset(at + 3, size);
    end = base + Offset(at + 3 + size, size);
    return ok_ && size >= 1 && size <= 4 && begin <= end && end <= data_.size();
  }
  bool SkipIndex(size_t& at) {
    const unsigned count = Word(at);
    if (count == 0) {
      at += 2;
      return ok_;
    }
    const unsigned size = Byte(at + 2);
    if (size < 1 || size > 4) return false;
    at = at + 3 + (count + 1) * size - 1 + Offset(at + 3 + count * size, size);
    return ok_;
  }
  // A dictionary's number operand; reals (which no offset is) read as 0.
  int64_t Operand(size_t& p) {
    const unsigned b0 = Byte(p++);
    if (b0 >= 32 && b0 <= 246) return static_cast<int64_t>(b0) - 139;
    if (b0 >= 247 && b0 <= 250) return (static_cast<int64_t>(b0) - 247) * 256 + Byte(p++) + 108;
    if (b0 >= 251 && b0 <= 254) return -(static_cast<int64_t>(b0) - 251) * 256 - Byte(p++) - 108;
    if (b0 == 28) {
      const auto value = static_cast<int16_t>(Word(p));
      p += 2;
      return value;
    }
    if (b0 == 29) {
      const auto value = static_cast<int32_t>(Offset(p, 4));
      p += 4;
      return value;
    }
    if (b0 == 30) {
      while (ok_) {
        const unsigned nibbles = Byte(p++);
        if ((nibbles & 0x0F) == 0x0F || (nibbles >> 4) == 0x0F) break;
      }
      return 0;
    }
    ok_ = false;
    return 0;
  }

  std::string_view data_;
  bool ok_ = true;
};

}  // namespace

void CheckEmbeddable(const typeset::Face& face) {
  if (face.OutlineFormat() == typeset::Outlines::Other)
    throw Exception("A fonte \"" + face.PostScriptName() +
                    "\" não pode ser incluída no PDF: seus contornos não são TrueType nem CFF.");
}

PdfFont::PdfFont(const typeset::Face& typesetFace)
    : face_(typesetFace.HbFace()),
      postScriptName_(typesetFace.PostScriptName()),
      cff_(typesetFace.OutlineFormat() == typeset::Outlines::Cff) {
  hb_face_t* face = face_;
  unitsPerEm_ = hb_face_get_upem(face);
  const unsigned count = hb_face_get_glyph_count(face);
  if (cff_) cids_ = CffReader(TableBytes(face, kCff)).Cids(count);
  hb_font_t* font = hb_font_create(face);
  hb_ot_font_set_funcs(font);
  widths_.resize(count);
  for (unsigned glyph = 0; glyph < count; ++glyph) widths_[glyph] = hb_font_get_glyph_h_advance(font, glyph);
  if (hb_codepoint_t box = 0; hb_font_get_nominal_glyph(font, 0x25AF, &box)) boxGlyph_ = box;

  mappedText_.resize(count);
  hb_set_t* codes = hb_set_create();
  hb_face_collect_unicodes(face, codes);
  // Ascending, so the lowest code point of a glyph reached by several
  // (a space and a no-break space) is the one kept; but the CJK radicals
  // (U+2E80 to U+2FDF), which a CJK face draws with the glyph of the
  // ideograph each stands for, only for a glyph no other code point
  // reaches, so that the ideograph reads back as itself. The presentation
  // forms (U+FB00..U+FDFF, U+FE70..U+FEFF: the Latin ligatures "fi", "fl"
  // and their kin, Arabic letters joined to their neighbours, Hebrew ones
  // with marks) are not kept: a glyph that only they reach maps to the
  // letters shaping drew it for, so copied text ("certificado", Arabic) is
  // the text as stored.
  const auto radical = [](hb_codepoint_t code) { return code >= 0x2E80 && code <= 0x2FDF; };
  const auto presentationForm = [](hb_codepoint_t code) {
    return (code >= 0xFB00 && code <= 0xFDFF) || (code >= 0xFE70 && code <= 0xFEFF);
  };
  for (const bool radicals : {false, true}) {
    for (hb_codepoint_t code = HB_SET_VALUE_INVALID; hb_set_next(codes, &code);) {
      if (presentationForm(code)) continue;
      hb_codepoint_t glyph = 0;
      if (radical(code) == radicals && hb_font_get_nominal_glyph(font, code, &glyph) && glyph != 0 &&
          glyph < count && mappedText_[glyph].empty())
        Utf8Append(mappedText_[glyph], code);
    }
  }
  hb_set_destroy(codes);
  hb_font_destroy(font);
  used_ = std::make_unique<std::atomic<bool>[]>(count == 0 ? 1 : count);
}

PdfFont::~PdfFont() = default;

uint16_t PdfFont::Code(uint32_t glyph) const {
  if (glyph >= widths_.size()) return 0;
  return cids_.empty() ? static_cast<uint16_t>(glyph) : cids_[glyph];
}

std::vector<std::pair<uint16_t, uint32_t>> PdfFont::UsedByCode() const {
  std::vector<std::pair<uint16_t, uint32_t>> used;
  for (size_t glyph = 0; glyph < widths_.size(); ++glyph)
    if (used_[glyph].load()) used.emplace_back(Code(static_cast<uint32_t>(glyph)), static_cast<uint32_t>(glyph));
  std::sort(used.begin(), used.end());
  return used;
}

// An id the face lacks counts as the missing-glyph box, glyph 0.
void PdfFont::Use(uint32_t glyph, std::string_view clusterText) {
  if (glyph >= widths_.size()) glyph = 0;
  // The plain load spares glyphs already marked, the usual case, an atomic write. For a new glyph
  // exchange returns false to one thread alone, and only that thread goes on to store text.
  if (used_[glyph].load(std::memory_order_relaxed) || used_[glyph].exchange(true)) return;
  if (glyph == 0 || !mappedText_[glyph].empty() || clusterText.empty()) return;
  // used_ needs no lock, but the map does, since other threads may be inserting texts of other
  // glyphs.
  const std::lock_guard lock(mutex_);
  clusterText_.emplace(glyph, clusterText);
}

bool PdfFont::Used() const {
  for (size_t glyph = 0; glyph < widths_.size(); ++glyph)
    if (used_[glyph].load()) return true;
  return false;
}

// Hashes the PostScript name and then the used ids in ascending order, so the order in which
// threads drew the glyphs cannot change the tag.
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
  // Each letter is one base-26 digit of the hash, lowest first: remainder 0 gives 'A', 25 gives
  // 'Z'.
  for (int i = 0; i < 6; ++i, hash /= 26) tag.push_back(static_cast<char>('A' + hash % 26));
  return tag;
}

std::string PdfFont::WidthsArray() const {
  // Runs of consecutive codes share one sub-array: "[3 [600 650] 17 [300]]".
  std::string out = "[";
  bool open = false;
  int64_t next = -1;  // the code that would continue the open run
  for (const auto& [code, glyph] : UsedByCode()) {
    if (open && code != next) out += "]";
    if (!open || code != next) {
      out.push_back(' ');
      AppendInteger(out, code);
      out += " [";
      open = true;
    } else {
      out.push_back(' ');
    }
    next = static_cast<int64_t>(code) + 1;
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
    for (const auto& [code, glyph] : UsedByCode()) {
      if (glyph == 0) {
        entries.emplace_back(code, "\xEF\xBF\xBD");  // the missing-glyph box reads as U+FFFD
      } else if (!mappedText_[glyph].empty()) {
        entries.emplace_back(code, mappedText_[glyph]);
      } else if (const auto found = clusterText_.find(glyph); found != clusterText_.end()) {
        entries.emplace_back(code, found->second);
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
  // Every table but those the program needs goes.
  const std::span<const hb_tag_t> kept = KeptTables(cff_);
  hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  hb_set_clear(dropped);
  hb_tag_t tags[64];
  for (unsigned start = 0, count = 64; count == 64; start += count) {
    count = 64;
    hb_face_get_table_tags(face_, start, &count, tags);
    for (unsigned i = 0; i < count; ++i)
      if (std::find(kept.begin(), kept.end(), tags[i]) == kept.end()) hb_set_add(dropped, tags[i]);
  }
  // Glyph ids stay as they are, so the page streams written before the
  // subset was made draw the right glyphs whatever other pages used; the
  // missing-glyph box keeps its outline (hb-subset empties it otherwise),
  // so a character the font lacks still shows; hinting is for screens at
  // small sizes, which a viewer's own rasteriser handles.
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE |
                                       HB_SUBSET_FLAGS_NO_HINTING);
  hb_face_t* subset = hb_subset_or_fail(face_, input);
  hb_subset_input_destroy(input);
  if (subset == nullptr) return "";
  std::string bytes;
  if (!cff_) {
    bytes = BlobBytes(hb_face_reference_blob(subset));
  } else {
    bytes = TableBytes(subset, kCff);
    // The pages drew with the face's own CIDs: a subset that numbers its
    // glyphs otherwise would draw others.
    if (!cids_.empty()) {
      const std::vector<uint16_t> cids = CffReader(bytes).Cids(hb_face_get_glyph_count(subset));
      for (const auto& [code, glyph] : UsedByCode())
        if (glyph >= cids.size() || cids[glyph] != code) bytes.clear();
    }
  }
  hb_face_destroy(subset);
  return bytes;
}

std::string PdfFont::Program(bool& whole) const {
  std::string program = Subset();
  whole = program.empty();
  if (whole) program = cff_ ? TableBytes(face_, kCff) : WholeTrueTypeFace(face_);
  return program;
}

// A bit per CID from 0, the first the highest of its byte: the glyphs used
// and the missing-glyph box, whose outline the subset keeps, or every
// glyph of a face that went in whole.
std::string PdfFont::CidSet(bool whole) const {
  std::vector<uint16_t> codes = {0};
  if (whole) {
    for (size_t glyph = 0; glyph < widths_.size(); ++glyph) codes.push_back(Code(static_cast<uint32_t>(glyph)));
  } else {
    for (const auto& [code, glyph] : UsedByCode()) codes.push_back(code);
  }
  std::string bits(*std::max_element(codes.begin(), codes.end()) / 8u + 1u, '\0');
  for (const uint16_t code : codes) bits[code / 8u] = static_cast<char>(bits[code / 8u] | (0x80 >> (code % 8u)));
  return bits;
}

void PdfFont::Write(PdfFile& file, int type0) const {
  bool whole = false;
  const std::string program = Program(whole);
  const std::string baseFont = "/" + SubsetTag() + "+" + postScriptName_;
  const double scale = 1000.0 / unitsPerEm_;

  const int fontFile = file.NewObject();
  std::string fileEntries = "/Subtype /CIDFontType0C";
  if (!cff_) {
    fileEntries = "/Length1 ";
    AppendInteger(fileEntries, static_cast<int64_t>(program.size()));
  }
  file.WriteStream(fontFile, fileEntries, Deflate(program));

  const int toUnicode = file.NewObject();
  file.WriteStream(toUnicode, "", Deflate(ToUnicodeCMap()));
  const int cidSet = file.NewObject();
  file.WriteStream(cidSet, "", Deflate(CidSet(whole)));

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
  body += cff_ ? " /StemV 80 /FontFile3 " : " /StemV 80 /FontFile2 ";
  AppendInteger(body, fontFile);
  body += " 0 R /CIDSet ";
  AppendInteger(body, cidSet);
  body += " 0 R >>";
  file.WriteObject(descriptor, body);

  const int cidFont = file.NewObject();
  body = std::string("<< /Type /Font /Subtype ") + (cff_ ? "/CIDFontType0" : "/CIDFontType2") + " /BaseFont " +
         baseFont + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
  AppendInteger(body, descriptor);
  // A CFF program finds its glyphs by CID itself.
  body += cff_ ? " 0 R /W " : " 0 R /CIDToGIDMap /Identity /W ";
  body += WidthsArray() + " >>";
  file.WriteObject(cidFont, body);

  body = "<< /Type /Font /Subtype /Type0 /BaseFont " + baseFont + " /Encoding /Identity-H /DescendantFonts [";
  AppendInteger(body, cidFont);
  body += " 0 R] /ToUnicode ";
  AppendInteger(body, toUnicode);
  body += " 0 R >>";
  file.WriteObject(type0, body);
}

}  // namespace nrw::render::pdf
