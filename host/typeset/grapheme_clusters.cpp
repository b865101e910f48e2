#include "host/typeset/grapheme_clusters.h"

#include <hb.h>

#include "host/sysutils/utf8.h"

namespace nrw::typeset {

namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;

// Controls, line feeds and the line and paragraph separators stand alone:
// nothing joins them, so no mark or joiner can hide a forced line break.
bool IsControl(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}

bool IsRegionalIndicator(char32_t code) { return code >= 0x1F1E6 && code <= 0x1F1FF; }

// What stays with the character before it (Unicode's Extend and
// SpacingMark, and the joiner).
bool ExtendsCluster(char32_t code) {
  if (code < 0x300) return false;  // the common case, with no look-up
  if (code == kZeroWidthJoiner || code == 0x200C) return true;
  if (code >= 0x1F3FB && code <= 0x1F3FF) return true;  // emoji skin-tone modifiers
  if (code >= 0xE0020 && code <= 0xE007F) return true;  // tags (subdivision flags)
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), code)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

// What a zero width joiner binds to the character before it: the emoji and
// symbols of a joined sequence (Unicode binds pictographs, which are
// symbols, or not yet assigned in the character data at hand). Letters,
// digits and blanks are not bound: a blank must stay a place to break.
bool JoinsAfterZwj(char32_t code) {
  if (code < 0x80) return false;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), code)) {
    case HB_UNICODE_GENERAL_CATEGORY_OTHER_SYMBOL:
    case HB_UNICODE_GENERAL_CATEGORY_MATH_SYMBOL:
    case HB_UNICODE_GENERAL_CATEGORY_MODIFIER_SYMBOL:
    case HB_UNICODE_GENERAL_CATEGORY_CURRENCY_SYMBOL:
    case HB_UNICODE_GENERAL_CATEGORY_UNASSIGNED:
      return true;
    default:
      return false;
  }
}

}  // namespace

size_t GraphemeClusterEnd(std::string_view text, size_t at) {
  size_t next = at;
  const char32_t first = Utf8Decode(text, next);
  if (first == '\r' && next < text.size() && text[next] == '\n') return next + 1;
  if (IsControl(first)) return next;
  char32_t last = first;
  bool pairOpen = IsRegionalIndicator(first);
  while (next < text.size()) {
    size_t after = next;
    const char32_t code = Utf8Decode(text, after);
    if (IsControl(code)) break;
    const bool joined = last == kZeroWidthJoiner && JoinsAfterZwj(code);
    const bool secondIndicator = pairOpen && IsRegionalIndicator(code);
    if (!joined && !secondIndicator && !ExtendsCluster(code)) break;
    pairOpen = false;
    last = code;
    next = after;
  }
  return next;
}

}  // namespace nrw::typeset
