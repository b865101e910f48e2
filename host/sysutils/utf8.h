// UTF-8 well-formedness, for the outputs that must never pass on a broken
// byte sequence (JSON lines, the page formats).
#pragma once

#include <cstddef>
#include <string_view>

// U+FFFD, what a malformed byte is shown as.
inline constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence starting at text[i], or 0.
// Overlong forms, surrogates and code points past U+10FFFF are malformed.
size_t Utf8SequenceLength(std::string_view text, size_t i);
