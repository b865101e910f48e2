// The pieces of PDF syntax the writer's objects are made of: text strings
// for the document information, dates (the information's and the XMP
// metadata's), and the UTF-16 hex strings of the fonts' Unicode maps.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace nrw::render::pdf {

// A text string as the document information holds it: UTF-16BE with its
// byte order mark, in hex ("<FEFF0041>"). Each byte that starts no
// well-formed UTF-8 sequence counts as one U+FFFD.
std::string TextString(std::string_view utf8);

// `utf8` as UTF-16BE hex digits without brackets or mark (surrogate pairs
// above U+FFFF), appended to `out`.
void AppendUtf16Hex(std::string& out, std::string_view utf8);

// Four hex digits of a 16-bit code ("0041"), appended to `out`.
void AppendHex16(std::string& out, unsigned code);

// A date string in universal time: "(D:20241231235959Z)".
std::string DateString(std::time_t when);

// The same date as XMP metadata writes it: "2024-12-31T23:59:59Z".
std::string XmpDate(std::time_t when);

}  // namespace nrw::render::pdf
