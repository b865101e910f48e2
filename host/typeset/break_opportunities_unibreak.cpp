// Break opportunities by libunibreak.
#include <linebreak.h>

#include <mutex>

#include "host/typeset/break_opportunities.h"

namespace nrw::typeset {

std::vector<BreakAfter> LineBreakOpportunities(std::string_view text) {
  std::vector<BreakAfter> breaks(text.size(), BreakAfter::None);
  if (text.empty()) return breaks;
  static std::once_flag initialised;
  // The library's tables are set up once before first use; threads arriving together wait for it.
  std::call_once(initialised, [] { init_linebreak(); });
  std::vector<char> brks(text.size());
  set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(text.data()), text.size(), "pt", brks.data());
  for (size_t i = 0; i < text.size(); ++i) {
    // `brks` has one mark per byte; the marks for no break and for a byte inside a character leave
    // None in place.
    if (brks[i] == LINEBREAK_MUSTBREAK)
      breaks[i] = BreakAfter::Forced;
    else if (brks[i] == LINEBREAK_ALLOWBREAK)
      breaks[i] = BreakAfter::Allowed;
  }
  return breaks;
}

}  // namespace nrw::typeset
