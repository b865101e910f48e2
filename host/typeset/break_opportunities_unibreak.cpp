// Break opportunities by libunibreak.
#include <linebreak.h>
// The internal header, for set_linebreaks with a decoder of one's own and
// the end-of-text mark, declares them without C linkage.
extern "C" {
#include <linebreakdef.h>
}

#include <mutex>

#include "host/sysutils/utf8.h"
#include "host/typeset/break_opportunities.h"

namespace nrw::typeset {

namespace {

// libunibreak 1.1 (Debian's) aborts on two kinds of character: U+FFFF,
// which it takes for its own end-of-text mark, and the regional indicators
// of flags, whose class its pair table lacks. Its own UTF-8 decoder also
// passes malformed bytes on as they come. This decoder hands it a stand-in
// for each: U+FFFD for a malformed byte and for U+FFFF (both are
// "unknown", which breaks as a letter), and an ideograph for a regional
// indicator, which breaks on either side as a flag does; that no line
// breaks between the two halves of one flag is the grapheme clusters'
// business (BreakIntoLines). Any other character goes through as it is.
utf32_t NextCharacterForUnibreak(const void* text, size_t length, size_t* at) {
  if (*at >= length) return EOS;
  const std::string_view view(static_cast<const char*>(text), length);
  const char32_t code = Utf8Decode(view, *at);
  if (code == 0xFFFF) return 0xFFFD;
  if (code >= 0x1F1E6 && code <= 0x1F1FF) return 0x4E00;
  return code;
}

}  // namespace

void LineBreakOpportunities(std::string_view text, std::vector<BreakAfter>& breaks) {
  breaks.resize(text.size());
  if (text.empty()) return;
  static std::once_flag initialised;
  std::call_once(initialised, [] { init_linebreak(); });
  // libunibreak's answers are written over the entries, one byte each, and
  // turned into ours in place.
  static_assert(sizeof(BreakAfter) == sizeof(char));
  char* brks = reinterpret_cast<char*>(breaks.data());
  set_linebreaks(text.data(), text.size(), "pt", brks, NextCharacterForUnibreak);
  for (size_t i = 0; i < text.size(); ++i) {
    const char brk = brks[i];
    breaks[i] = brk == LINEBREAK_MUSTBREAK    ? BreakAfter::Forced
                : brk == LINEBREAK_ALLOWBREAK ? BreakAfter::Allowed
                                              : BreakAfter::None;
  }
}

}  // namespace nrw::typeset
