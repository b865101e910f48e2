// The text a cell prints: valid UTF-8 without control characters, which
// the shapers refuse or misdraw. Data from the database is the usual source
// of both.
#pragma once

#include <string>
#include <string_view>

namespace nrw::report {

// Bytes that are not UTF-8 become U+FFFD and control characters blanks.
// With `keepLineFeeds` (a cell that wraps) a line break stays a line feed,
// a forced break: "\r\n" and a lone "\r" become "\n". Without it (a cell
// that is one line of a printed form) a line break is a blank too.
std::string PrintableText(std::string_view text, bool keepLineFeeds);
// The same into `out`, replacing its contents: a string kept from one text
// to the next allocates nothing once it is long enough.
void PrintableText(std::string_view text, bool keepLineFeeds, std::string& out);

inline std::string PrintableLine(std::string_view text) { return PrintableText(text, false); }

}  // namespace nrw::report
