#include "host/report/engine/printable_text.h"

#include <cstdint>
#include <cstring>

#include "host/sysutils/utf8.h"

namespace nrw::report {

namespace {

// Whether each of the eight bytes is printable ASCII, 0x20 to 0x7E: none
// below 0x20 (subtracting 0x20 from each borrows into its high bit), none
// of 0x7F or above (adding one reaches its high bit, or it has it already).
bool PrintableWord(std::uint64_t bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const bool below = ((bytes - 0x20 * kOnes) & ~bytes & kHighs) != 0;
  const bool above = (((bytes + kOnes) | bytes) & kHighs) != 0;
  return !below && !above;
}

}  // namespace

std::string PrintableText(std::string_view text, bool keepLineFeeds) {
  std::string line;
  PrintableText(text, keepLineFeeds, line);
  return line;
}

void PrintableText(std::string_view text, bool keepLineFeeds, std::string& line) {
  // Most texts are printable ASCII already, and are copied whole.
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, text.data() + i, 8);
    if (!PrintableWord(bytes)) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x20 && static_cast<unsigned char>(text[i]) < 0x7F) ++i;
  line.assign(text.substr(0, i));
  if (i == text.size()) return;
  line.reserve(text.size());
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (keepLineFeeds && (c == '\n' || c == '\r')) {
        line += '\n';
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        continue;
      }
      line += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      line += kUtf8Replacement;
      ++i;
    } else {
      line.append(text.substr(i, length));
      i += length;
    }
  }
}

}  // namespace nrw::report
