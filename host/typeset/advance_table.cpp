#include "host/typeset/advance_table.h"

#include <fribidi.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "host/sysutils/utf8.h"
#include "host/typeset/font_family.h"

namespace nrw::typeset {

namespace {

constexpr int32_t kNotShaped = INT32_MIN;       // not asked for yet
constexpr int32_t kNotSimple = INT32_MIN + 1;  // harfbuzz shapes it otherwise

// A table's bytes, read big-endian; a read past the end marks the whole
// table as not understood.
class Bytes {
 public:
  explicit Bytes(hb_blob_t* blob) : blob_(blob) {
    unsigned length = 0;
    data_ = hb_blob_get_data(blob, &length);
    length_ = length;
  }
  ~Bytes() { hb_blob_destroy(blob_); }
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;

  bool Empty() const { return length_ == 0; }
  bool Broken() const { return broken_; }
  void Break() const { broken_ = true; }
  uint16_t U16(size_t at) const {
    if (at + 2 > length_) {
      broken_ = true;
      return 0;
    }
    return static_cast<uint16_t>((static_cast<unsigned char>(data_[at]) << 8) | static_cast<unsigned char>(data_[at + 1]));
  }
  uint32_t U32(size_t at) const { return (static_cast<uint32_t>(U16(at)) << 16) | U16(at + 2); }

 private:
  hb_blob_t* blob_;
  const char* data_ = nullptr;
  size_t length_ = 0;
  mutable bool broken_ = false;
};

class GlyphSet {
 public:
  GlyphSet() : set_(hb_set_create()) {}
  ~GlyphSet() { hb_set_destroy(set_); }
  GlyphSet(const GlyphSet&) = delete;
  GlyphSet& operator=(const GlyphSet&) = delete;
  hb_set_t* get() const { return set_; }
  bool Has(hb_codepoint_t glyph) const { return hb_set_has(set_, glyph); }

 private:
  hb_set_t* set_;
};

// Adds the glyphs of the Coverage table at `at`.
void AddCoverage(const Bytes& table, size_t at, const GlyphSet& out) {
  const uint16_t format = table.U16(at);
  const uint16_t count = table.U16(at + 2);
  if (format == 1) {
    for (size_t i = 0; i < count; ++i) hb_set_add(out.get(), table.U16(at + 4 + 2 * i));
  } else if (format == 2) {
    for (size_t i = 0; i < count; ++i) {
      const uint16_t first = table.U16(at + 4 + 6 * i);
      const uint16_t last = table.U16(at + 6 + 6 * i);
      if (first <= last) hb_set_add_range(out.get(), first, last);
    }
  } else {
    table.Break();
  }
}

// Whether the Coverage table at `at` holds a glyph of `glyphs`.
bool CoverageMeets(const Bytes& table, size_t at, const GlyphSet& glyphs) {
  const GlyphSet covered;
  AddCoverage(table, at, covered);
  hb_set_intersect(covered.get(), glyphs.get());
  return !hb_set_is_empty(covered.get());
}

// The glyphs at which a contextual rule of the subtable at `at` (format 3,
// one coverage per position; `chained` with the glyphs before and after)
// can start, into `unsafe`, unless one of its positions covers none of the
// `candidates`: then no text of them ever matches it.
void AddContextStart(const Bytes& table, size_t at, bool chained, const GlyphSet& candidates,
                     const GlyphSet& unsafe) {
  std::vector<size_t> coverages;
  size_t firstInput = 0;
  size_t cursor = at + 2;
  for (int sequence = 0; sequence < (chained ? 3 : 1); ++sequence) {
    const uint16_t count = table.U16(cursor);
    cursor += chained ? 2 : 4;  // an unchained rule has its count of lookups here
    if (sequence == (chained ? 1 : 0)) {
      if (count == 0) table.Break();
      firstInput = at + table.U16(cursor);
    }
    for (size_t i = 0; i < count; ++i, cursor += 2) coverages.push_back(at + table.U16(cursor));
  }
  for (const size_t coverage : coverages)
    if (!CoverageMeets(table, coverage, candidates)) return;
  AddCoverage(table, firstInput, unsafe);
}

// Whether class `value` of the ClassDef table at `at` holds a glyph of
// `glyphs`. Class 0 holds every glyph the table leaves out, and is taken to.
bool ClassMeets(const Bytes& table, size_t at, uint16_t value, const GlyphSet& glyphs) {
  if (value == 0) return true;
  const uint16_t format = table.U16(at);
  if (format == 1) {
    const uint16_t start = table.U16(at + 2);
    const uint16_t count = table.U16(at + 4);
    for (size_t i = 0; i < count; ++i)
      if (table.U16(at + 6 + 2 * i) == value && glyphs.Has(static_cast<hb_codepoint_t>(start + i))) return true;
  } else if (format == 2) {
    const uint16_t count = table.U16(at + 2);
    for (size_t i = 0; i < count; ++i) {
      if (table.U16(at + 8 + 6 * i) != value) continue;
      const hb_codepoint_t first = table.U16(at + 4 + 6 * i);
      hb_codepoint_t next = first == 0 ? HB_SET_VALUE_INVALID : first - 1;
      if (hb_set_next(glyphs.get(), &next) && next <= table.U16(at + 6 + 6 * i)) return true;
    }
  } else {
    table.Break();
  }
  return false;
}

// Whether a rule of the class-based contextual subtable at `at` (format 2;
// `chained` with the classes before and after) can match a text of
// `candidates`: every class of it holds one of them.
bool ClassRulesMeet(const Bytes& table, size_t at, bool chained, const GlyphSet& candidates) {
  const size_t before = chained ? at + table.U16(at + 4) : 0;
  const size_t input = at + table.U16(at + (chained ? 6 : 4));
  const size_t after = chained ? at + table.U16(at + 8) : 0;
  const size_t sets = at + (chained ? 10 : 6);
  const uint16_t setCount = table.U16(sets);
  // The classes `count` of the ClassDef `classes`, listed from `cursor`.
  const auto meet = [&](size_t classes, size_t cursor, size_t count) {
    for (size_t i = 0; i < count; ++i)
      if (!ClassMeets(table, classes, table.U16(cursor + 2 * i), candidates)) return false;
    return true;
  };
  for (uint16_t first = 0; first < setCount; ++first) {
    const uint16_t offset = table.U16(sets + 2 + 2 * first);
    if (offset == 0 || !ClassMeets(table, input, first, candidates)) continue;
    const size_t set = at + offset;
    const uint16_t rules = table.U16(set);
    for (size_t r = 0; r < rules; ++r) {
      size_t rule = set + table.U16(set + 2 + 2 * r);
      if (!chained) {
        const uint16_t count = table.U16(rule);
        if (count == 0) table.Break();
        if (count == 0 || meet(input, rule + 4, count - 1u)) return true;
        continue;
      }
      const uint16_t backtrack = table.U16(rule);
      if (!meet(before, rule + 2, backtrack)) continue;
      rule += 2 + 2 * backtrack;
      const uint16_t count = table.U16(rule);
      if (count == 0) {
        table.Break();
        return true;
      }
      if (!meet(input, rule + 2, count - 1u)) continue;
      rule += 2 + 2 * (count - 1u);
      if (meet(after, rule + 2, table.U16(rule))) return true;
    }
  }
  return false;
}

// The value formats whose advance a positioning changes: the advance
// itself, or its device adjustment.
constexpr uint16_t kAdvanceValues = 0x0004 | 0x0040;
constexpr uint16_t kIgnoreBaseGlyphs = 0x0002;

// Walks the lookups `lookups` of a GSUB or GPOS table: the glyphs where a
// substitution, or a positioning other than pair kerning, can start go into
// `unsafe`, the lookups of pair kerning into `kerning`.
void ReadLookups(const Bytes& table, bool positioning, const GlyphSet& lookups, const GlyphSet& candidates,
                 const GlyphSet& unsafe, std::vector<unsigned>& kerning) {
  const size_t lookupList = table.U16(8);
  const uint16_t lookupCount = table.U16(lookupList);
  const uint16_t extensionType = positioning ? 9 : 7;
  for (hb_codepoint_t index = HB_SET_VALUE_INVALID; hb_set_next(lookups.get(), &index);) {
    if (index >= lookupCount) {
      table.Break();
      return;
    }
    const size_t lookup = lookupList + table.U16(lookupList + 2 + 2 * index);
    const uint16_t lookupType = table.U16(lookup);
    const uint16_t flag = table.U16(lookup + 2);
    const uint16_t subtables = table.U16(lookup + 4);
    bool kerns = false;
    for (size_t s = 0; s < subtables; ++s) {
      size_t at = lookup + table.U16(lookup + 6 + 2 * s);
      uint16_t type = lookupType;
      if (type == extensionType) {
        type = table.U16(at + 2);
        at += table.U32(at + 4);
      }
      const uint16_t format = table.U16(at);
      const size_t coverage = at + table.U16(at + 2);
      const bool contextual = positioning ? (type == 7 || type == 8) : (type == 5 || type == 6);
      const bool chained = positioning ? type == 8 : type == 6;
      if (contextual && format == 3) {
        AddContextStart(table, at, chained, candidates, unsafe);
      } else if (contextual && format == 2) {
        if (ClassRulesMeet(table, at, chained, candidates)) AddCoverage(table, coverage, unsafe);
      } else if (contextual && format == 1) {
        AddCoverage(table, coverage, unsafe);
      } else if (!positioning && type >= 1 && type <= 8 && type != 7) {
        AddCoverage(table, coverage, unsafe);  // single, multiple, alternate, ligature, reverse chained
      } else if (positioning && type == 1) {
        if ((table.U16(at + 4) & kAdvanceValues) != 0) AddCoverage(table, coverage, unsafe);
      } else if (positioning && type == 2) {
        // A pair that moves its second glyph too steps past it, so that
        // glyph starts no pair of its own: not a sum over neighbours.
        if (table.U16(at + 6) != 0 || (flag & kIgnoreBaseGlyphs) != 0)
          AddCoverage(table, coverage, unsafe);
        else
          kerns = true;
      } else if (positioning && type >= 3 && type <= 6) {
        AddCoverage(table, coverage, unsafe);  // cursive, and marks (which never reach the table)
      } else {
        table.Break();
      }
    }
    if (kerns) kerning.push_back(index);
  }
}

bool IsTableCharacter(hb_unicode_funcs_t* unicode, char32_t character) {
  switch (hb_unicode_general_category(unicode, character)) {
    case HB_UNICODE_GENERAL_CATEGORY_CONTROL:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
    case HB_UNICODE_GENERAL_CATEGORY_UNASSIGNED:
    case HB_UNICODE_GENERAL_CATEGORY_PRIVATE_USE:
    case HB_UNICODE_GENERAL_CATEGORY_SURROGATE:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_LINE_SEPARATOR:
    case HB_UNICODE_GENERAL_CATEGORY_PARAGRAPH_SEPARATOR:
      return false;
    default:
      break;
  }
  const FriBidiCharType bidi = fribidi_get_bidi_type(character);
  return !FRIBIDI_IS_RTL(bidi) && !FRIBIDI_IS_EXPLICIT_OR_BN(bidi) && !FRIBIDI_IS_ISOLATE(bidi);
}

// The segment harfbuzz shapes `sample` in, as the shaping cache sets it up.
hb_segment_properties_t PropertiesOf(const char* sample) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, sample, -1, 0, -1);
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  hb_buffer_set_language(buffer, hb_language_from_string("pt", -1));
  hb_buffer_guess_segment_properties(buffer);
  hb_segment_properties_t properties;
  hb_buffer_get_segment_properties(buffer, &properties);
  hb_buffer_destroy(buffer);
  return properties;
}

// Tables harfbuzz shapes with instead of GSUB and GPOS when a face has
// them: the table does not read them, so such a face is always shaped.
bool HasOtherLayout(hb_face_t* face, bool positioning) {
  for (const char* tag : {"morx", "mort", "kerx", "trak"}) {
    hb_blob_t* blob = hb_face_reference_table(face, hb_tag_from_string(tag, 4));
    const bool present = hb_blob_get_length(blob) > 0;
    hb_blob_destroy(blob);
    if (present) return true;
  }
  hb_blob_t* kern = hb_face_reference_table(face, HB_TAG('k', 'e', 'r', 'n'));
  const bool legacyKerning = !positioning && hb_blob_get_length(kern) > 0;
  hb_blob_destroy(kern);
  return legacyKerning;
}

}  // namespace

struct AdvanceTable::Plan {
  // What the table knows of one character.
  struct Entry {
    mutable std::atomic<int32_t> advance{kNotShaped};
    hb_codepoint_t glyph = 0;
    uint16_t kerned = 0;  // its row and column among the pairs, from 1; 0: it kerns with nothing
    bool held = false;
    bool latin = false;   // of the Latin script
  };
  hb_segment_properties_t properties{};
  std::unique_ptr<Entry[]> entries;  // by slot
  size_t kernedCount = 0;
  std::unique_ptr<std::atomic<int32_t>[]> pairs;  // row by first character, column by second
};

namespace {

// The advance of `codes` shaped by harfbuzz as one segment of `properties`,
// or kNotSimple unless it comes out as their own glyphs one for one.
int32_t ShapedAdvance(const Face& face, const hb_segment_properties_t& properties, const uint32_t* codes,
                      const hb_codepoint_t* glyphs, unsigned count) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_codepoints(buffer, codes, static_cast<int>(count), 0, static_cast<int>(count));
  hb_buffer_set_segment_properties(buffer, &properties);
  hb_shape(face.HbFont(), buffer, nullptr, 0);
  unsigned shaped = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &shaped);
  const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &shaped);
  int64_t advance = 0;
  bool simple = shaped == count;
  for (unsigned i = 0; simple && i < shaped; ++i) {
    simple = info[i].codepoint == glyphs[i];
    advance += position[i].x_advance;
  }
  hb_buffer_destroy(buffer);
  return simple && advance > kNotSimple && advance <= INT32_MAX ? static_cast<int32_t>(advance) : kNotSimple;
}

}  // namespace

AdvanceTable::AdvanceTable(const Face& face) : face_(face) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  hb_face_t* hbFace = face.HbFace();
  const Bytes gsub(hb_face_reference_table(hbFace, HB_TAG('G', 'S', 'U', 'B')));
  const Bytes gpos(hb_face_reference_table(hbFace, HB_TAG('G', 'P', 'O', 'S')));
  const bool usable = !HasOtherLayout(hbFace, !gpos.Empty());
  std::vector<char32_t> characters(kSlots);
  for (int slot = 0; slot < kSlots; ++slot) characters[static_cast<size_t>(slot)] = CharacterOf(slot);

  for (const bool latin : {true, false}) {
    auto plan = std::make_unique<Plan>();
    plan->properties = PropertiesOf(latin ? "a" : "1");
    plan->entries = std::make_unique<Plan::Entry[]>(kSlots);

    // The characters the table could hold, before the layout tables speak.
    const GlyphSet candidates;
    for (int slot = 0; usable && slot < kSlots; ++slot) {
      const auto s = static_cast<size_t>(slot);
      const char32_t c = characters[s];
      Plan::Entry& entry = plan->entries[s];
      const hb_script_t script = hb_unicode_script(unicode, c);
      entry.latin = script == HB_SCRIPT_LATIN;
      if (script != HB_SCRIPT_COMMON && !(latin && script == HB_SCRIPT_LATIN)) continue;
      if (!IsTableCharacter(unicode, c)) continue;
      hb_codepoint_t glyph = 0;
      if (!hb_font_get_nominal_glyph(face.HbFont(), c, &glyph) || glyph == 0) continue;
      const hb_ot_layout_glyph_class_t glyphClass = hb_ot_layout_get_glyph_class(hbFace, glyph);
      if (glyphClass != HB_OT_LAYOUT_GLYPH_CLASS_UNCLASSIFIED && glyphClass != HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH)
        continue;
      entry.held = true;
      entry.glyph = glyph;
      hb_set_add(candidates.get(), glyph);
    }

    hb_shape_plan_t* shapePlan = hb_shape_plan_create_cached(hbFace, &plan->properties, nullptr, 0, nullptr);
    const GlyphSet unsafe;
    std::vector<unsigned> kerning;
    for (const bool positioning : {false, true}) {
      const GlyphSet lookups;
      hb_ot_shape_plan_collect_lookups(shapePlan, positioning ? HB_OT_TAG_GPOS : HB_OT_TAG_GSUB, lookups.get());
      if (!hb_set_is_empty(lookups.get()))
        ReadLookups(positioning ? gpos : gsub, positioning, lookups, candidates, unsafe, kerning);
    }
    hb_shape_plan_destroy(shapePlan);
    const GlyphSet kerned;
    for (const unsigned lookup : kerning)
      hb_ot_layout_lookup_collect_glyphs(hbFace, HB_OT_TAG_GPOS, lookup, nullptr, kerned.get(), nullptr, nullptr);

    const bool understood = !gsub.Broken() && !gpos.Broken();
    for (int slot = 0; slot < kSlots; ++slot) {
      Plan::Entry& entry = plan->entries[static_cast<size_t>(slot)];
      if (!entry.held) continue;
      if (!understood || unsafe.Has(entry.glyph)) {
        entry.held = false;
        continue;
      }
      if (kerned.Has(entry.glyph)) entry.kerned = static_cast<uint16_t>(++plan->kernedCount);
    }
    const size_t pairs = plan->kernedCount * plan->kernedCount;
    plan->pairs = std::make_unique<std::atomic<int32_t>[]>(pairs);
    for (size_t i = 0; i < pairs; ++i) plan->pairs[i].store(kNotShaped);
    (latin ? latin_ : common_) = std::move(plan);
  }
}

AdvanceTable::~AdvanceTable() = default;

int32_t AdvanceTable::ShapeAdvance(const Plan& plan, int slot) const {
  const Plan::Entry& entry = plan.entries[static_cast<size_t>(slot)];
  const uint32_t code = CharacterOf(slot);
  const int32_t advance = ShapedAdvance(face_, plan.properties, &code, &entry.glyph, 1);
  entry.advance.store(advance, std::memory_order_relaxed);
  return advance;
}

int32_t AdvanceTable::ShapeKerning(const Plan& plan, int first, int second) const {
  const Plan::Entry& a = plan.entries[static_cast<size_t>(first)];
  const Plan::Entry& b = plan.entries[static_cast<size_t>(second)];
  const uint32_t pair[2] = {CharacterOf(first), CharacterOf(second)};
  const hb_codepoint_t glyphs[2] = {a.glyph, b.glyph};
  const int32_t both = ShapedAdvance(face_, plan.properties, pair, glyphs, 2);
  // Both advances are known: a pair is asked for once its second character
  // has been measured.
  const int32_t kerning = both == kNotSimple ? kNotSimple
                                             : both - a.advance.load(std::memory_order_relaxed) -
                                                   b.advance.load(std::memory_order_relaxed);
  plan.pairs[(a.kerned - 1u) * plan.kernedCount + (b.kerned - 1u)].store(kerning, std::memory_order_relaxed);
  return kerning;
}

std::optional<int64_t> AdvanceTable::AdvanceIn(const Plan& plan, std::string_view text, bool& latin) const {
  // Shaped the first time they are asked for; two threads that ask at once
  // store the same figure.
  int64_t advance = 0;
  int previous = -1;
  size_t row = 0;  // the previous character's among the pairs
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    int slot = byte;
    if (byte < 0x80) {
      ++at;
    } else {
      slot = Slot(Utf8Decode(text, at));
      if (slot < 0) return std::nullopt;
    }
    const Plan::Entry& entry = plan.entries[static_cast<size_t>(slot)];
    if (!entry.held) return std::nullopt;
    latin = latin || entry.latin;
    int32_t own = entry.advance.load(std::memory_order_relaxed);
    if (own == kNotShaped) own = ShapeAdvance(plan, slot);
    if (own == kNotSimple) return std::nullopt;
    advance += own;
    const size_t column = entry.kerned;
    if (row != 0 && column != 0) {
      int32_t kerning = plan.pairs[(row - 1) * plan.kernedCount + (column - 1)].load(std::memory_order_relaxed);
      if (kerning == kNotShaped) kerning = ShapeKerning(plan, previous, slot);
      if (kerning == kNotSimple) return std::nullopt;
      advance += kerning;
    }
    row = column;
    previous = slot;
  }
  return advance;
}

std::optional<int64_t> AdvanceTable::Advance(std::string_view text) const {
  if (text.empty()) return std::nullopt;
  bool latin = false;
  // Dates, amounts and codes: ASCII without a letter has no character of
  // the Latin script, and the Latin plan would only hand it on to the
  // default script's.
  const bool letters = std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z');
  });
  if (!letters) return AdvanceIn(*common_, text, latin);
  const auto advance = AdvanceIn(*latin_, text, latin);
  if (latin) return advance;
  return AdvanceIn(*common_, text, latin);
}

}  // namespace nrw::typeset
