// Grapheme clusters: what a reader takes for one character (a letter with
// its marks, a flag, an emoji with its modifiers and joiners). A line never
// breaks inside one, and a word too wide for its line is cut only between
// them.
#pragma once

#include <cstddef>
#include <string_view>

namespace nrw::typeset {

// The end of the grapheme cluster that starts at text[at] (`at` inside
// `text`), by the rules of Unicode's text segmentation that matter for
// breaking lines: CR LF; marks, variation selectors, emoji modifiers, tags
// and joiners stay with what comes before them; a symbol or emoji after a
// zero width joiner stays with it (a letter, digit or blank does not);
// regional indicators go in pairs (a flag). A malformed byte counts as one
// character, U+FFFD.
size_t GraphemeClusterEnd(std::string_view text, size_t at);

}  // namespace nrw::typeset
