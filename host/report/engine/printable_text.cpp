#include "host/report/engine/printable_text.h"

#include "host/sysutils/utf8.h"

namespace nrw::report {

std::string PrintableText(std::string_view text, bool keepLineFeeds) {
  std::string line;
  PrintableText(text, keepLineFeeds, line);
  return line;
}

void PrintableText(std::string_view text, bool keepLineFeeds, std::string& line) {
  // Most texts are printable ASCII already, and are copied whole.
  size_t i = 0;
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
