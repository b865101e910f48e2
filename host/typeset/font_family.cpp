/*
 * Reads font files into harfbuzz faces and pairs a regular with an optional bold face as one
 * family. FontFamily::Find builds each family once and keeps it in a static map, so callers share
 * the same faces. The family's constructor notes which characters below U+0800 its faces cover and
 * installs Fallback in them as a callback. AddMissing asks that table first, then the face, then
 * the callback. Fallback answers are kept behind the family's mutex, because const calls may come
 * from several threads.
 */
#include "host/typeset/font_family.h"

#include <hb-ot.h>
#include <hb.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "host/sysutils/sysutils.h"
#include "host/sysutils/utf8.h"
#include "host/typeset/advance_table.h"
#include "host/typeset/font_lookup.h"

namespace nrw::typeset {

Face::Face(const std::string& path, unsigned index) {
  static std::atomic<uint64_t> made{0};
  // Counted up before use, so ids start at 1 and 0 never names a face.
  id_ = ++made;
  hb_blob_t* blob = OpenFontFile(path);
  if (blob != nullptr) {
    // harfbuzz hands back an empty face for an index the file lacks.
    if (index < hb_face_count(blob)) face_ = hb_face_create(blob, index);
    // The face keeps the file's bytes for as long as it lives.
    hb_blob_destroy(blob);
  }
  if (face_ == nullptr || hb_face_get_glyph_count(face_) == 0) {
    // A constructor that throws gets no destructor call, so the face has to be released here.
    if (face_ != nullptr) hb_face_destroy(face_);
    throw Exception("Não foi possível ler a fonte \"" + path + "\".");
  }
  hb_face_make_immutable(face_);
  hb_blob_t* glyf = hb_face_reference_table(face_, HB_TAG('g', 'l', 'y', 'f'));
  hb_blob_t* cff = hb_face_reference_table(face_, HB_TAG('C', 'F', 'F', ' '));
  // A missing table comes back as an empty blob, so length tells presence. With a 'glyf' table the
  // default TrueType stands, even if 'CFF ' exists too.
  if (hb_blob_get_length(glyf) == 0) outlines_ = hb_blob_get_length(cff) > 0 ? Outlines::Cff : Outlines::Other;
  hb_blob_destroy(glyf);
  hb_blob_destroy(cff);
  unitsPerEm_ = hb_face_get_upem(face_);
  font_ = hb_font_create(face_);
  // harfbuzz's own OpenType functions, at one unit per font unit: every
  // advance comes out exact, and the callers scale to the size they print.
  hb_ot_font_set_funcs(font_);
  hb_font_set_scale(font_, static_cast<int>(unitsPerEm_), static_cast<int>(unitsPerEm_));
  hb_font_make_immutable(font_);

  hb_font_extents_t extents{};
  hb_font_get_h_extents(font_, &extents);
  ascender_ = extents.ascender;
  descender_ = extents.descender;
  lineGap_ = extents.line_gap;

  char name[128] = {};
  unsigned size = sizeof name;
  // The size goes in as the buffer's capacity: a name over 127 bytes is cut there, still
  // zero-terminated.
  if (hb_ot_name_get_utf8(face_, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name) > 0)
    postScriptName_ = name;
  if (postScriptName_.empty()) postScriptName_ = "Font";
}

const AdvanceTable& Face::Advances() const {
  // Concurrent first callers wait for one build; if it throws, the flag stays unset and the next
  // call tries again.
  std::call_once(advancesRead_, [this] { advances_ = std::make_unique<AdvanceTable>(*this); });
  return *advances_;
}

Face::~Face() {
  hb_font_destroy(font_);
  hb_face_destroy(face_);
}

namespace {

// What harfbuzz draws as nothing whatever the face: controls and the
// default-ignorable characters.
bool Invisible(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD || c == 0x34F || c == 0x61C || c == 0x115F ||
         c == 0x1160 || c == 0x17B4 || c == 0x17B5 || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 ||
         (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) ||
         (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

}  // namespace

FontFamily::FontFamily(std::unique_ptr<Face> regular, std::unique_ptr<Face> bold, std::string family)
    : regular_(std::move(regular)), bold_(std::move(bold)), family_(std::move(family)) {
  for (const bool heavy : {false, true}) {
    const Face& face = ForStyle(heavy);
    // Bits below 0x80 stay unset: AddMissing steps over ASCII before it consults the table.
    // Without a bold face both rows describe the regular one.
    for (char32_t c = 0x80; c < kDrawnKnown; ++c) {
      hb_codepoint_t glyph = 0;
      drawn_[heavy ? 1 : 0][c] = Invisible(c) || (hb_font_get_nominal_glyph(face.HbFont(), c, &glyph) && glyph != 0);
    }
  }
  if (family_.empty()) return;
  // One fallback per character for both weights: a fallback font seldom
  // has a bold face.
  const auto fallback = [this](char32_t character) { return Fallback(character); };
  // The callback holds a bare pointer to this family, which stays valid because the family owns
  // both faces and can be neither copied nor moved.
  regular_->SetFallback(fallback);
  if (bold_) bold_->SetFallback(fallback);
}

const Face* FontFamily::Fallback(char32_t character) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto known = chosen_.find(character);
  if (known != chosen_.end()) return known->second;
  const Face* chosen = nullptr;
  for (const FaceFile& file : LookUpFallbackFiles(family_, character)) {
    // A file that failed to open leaves a null slot, so it is tried again for the next character
    // that lists it. Opened faces stay put on the heap, so the returned pointers outlive the lock.
    auto& face = fallbacks_[{file.path, file.index}];
    if (!face) {
      try {
        face = std::make_unique<Face>(file.path, file.index);
      } catch (const Exception&) {
        continue;  // a file fontconfig lists but harfbuzz cannot read
      }
    }
    hb_codepoint_t glyph = 0;
    if (face->OutlineFormat() != Outlines::Other && hb_font_get_nominal_glyph(face->HbFont(), character, &glyph) &&
        glyph != 0) {
      chosen = face.get();
      break;
    }
  }
  // A null result is stored too, so a character no font draws costs one search only.
  chosen_.emplace(character, chosen);
  return chosen;
}

FontFamily::~FontFamily() = default;


bool FontFamily::AddMissing(std::string_view text, bool bold, std::u32string& missing) const {
  const Face& face = ForStyle(bold);
  bool found = false;
  for (size_t at = 0; at < text.size();) {
    // The report's texts are mostly ASCII, which every family draws: passed
    // over eight bytes at a time.
    while (at + 8 <= text.size()) {
      uint64_t bytes = 0;
      std::memcpy(&bytes, text.data() + at, 8);
      // A set top bit marks a non-ASCII byte. In "Preço: 10" the fourth byte is 0xC3, so the loop
      // stops at once and "Pre" is passed singly below.
      if ((bytes & 0x8080808080808080u) != 0) break;
      at += 8;
    }
    if (at == text.size()) break;
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const char32_t c = Utf8Decode(text, at);
    if (c < kDrawnKnown && drawn_[bold ? 1 : 0][c]) continue;
    hb_codepoint_t glyph = 0;
    if (Invisible(c) || (hb_font_get_nominal_glyph(face.HbFont(), c, &glyph) && glyph != 0)) continue;
    // Asked last, since it takes the family's lock and may open font files.
    if (face.FallbackFor(c) != nullptr) continue;
    found = true;
    if (missing.find(c) == std::u32string::npos) missing.push_back(c);
  }
  return found;
}

std::shared_ptr<const FontFamily> FontFamily::Find(const std::string& family) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const FontFamily>> found;
  // Held through the lookup and reading, so two threads never load the same family twice. A
  // failure throws before anything is stored, and a later call starts afresh.
  const std::lock_guard<std::mutex> lock(mutex);
  auto known = found.find(family);
  if (known != found.end()) return known->second;

  const FontFiles files = LookUpFontFiles(family);
  auto regular = std::make_unique<Face>(files.regular, files.regularIndex);
  std::unique_ptr<Face> bold;
  // Path and index are both compared, since faces 0 and 1 of one collection share a path yet
  // differ.
  if (!files.bold.empty() && (files.bold != files.regular || files.boldIndex != files.regularIndex))
    bold = std::make_unique<Face>(files.bold, files.boldIndex);
  auto made = std::make_shared<const FontFamily>(std::move(regular), std::move(bold), family);
  found.emplace(family, made);
  return made;
}

}  // namespace nrw::typeset
