// Where a line may break in a text, by the platform's implementation of the
// Unicode line breaking rules (libunibreak on Linux, Uniscribe on Windows),
// kept apart so that BreakIntoLines is one routine on every platform.
#pragma once

#include <string_view>
#include <vector>

namespace nrw::typeset {

enum class BreakAfter : char { None, Allowed, Forced };

// One entry per byte of `text` (valid UTF-8), replacing the contents of
// `breaks`: whether a line may or must break after that byte. A line feed,
// and the end of the text, force a break; a byte inside a UTF-8 sequence
// allows none.
void LineBreakOpportunities(std::string_view text, std::vector<BreakAfter>& breaks);

}  // namespace nrw::typeset
