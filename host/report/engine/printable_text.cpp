#include "host/report/engine/printable_text.h"

#include "host/sysutils/utf8.h"

namespace nrw::report {

std::string PrintableText(std::string_view text, bool keepLineFeeds) {
  std::string line;
  line.reserve(text.size());
  size_t i = 0;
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
  return line;
}

}  // namespace nrw::report
