#include "host/render/json_lines_sink.h"

#include <array>
#include <charconv>

#include "host/sysutils/sysutils.h"
#include "host/sysutils/utf8.h"

namespace nrw::render {

namespace {

void AppendInt(std::string& out, int64_t value) {
  char digits[24];
  const auto res = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, res.ptr);
}

}  // namespace

namespace {

// Bytes that AppendJsonString cannot copy as they are: control characters,
// the quote, the backslash and every byte of a multi-byte sequence.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  for (int b = 0; b < 256; ++b) special[static_cast<size_t>(b)] = b < 0x20 || b >= 0x80 || b == '"' || b == '\\';
  return special;
}();

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  size_t i = 0;
  while (i < text.size()) {
    // Most of a report's text needs no escape: copy such runs whole rather
    // than byte by byte.
    size_t plain = i;
    while (plain < text.size() && !kSpecial[static_cast<unsigned char>(text[plain])]) ++plain;
    if (plain > i) {
      out.append(text, i, plain - i);
      i = plain;
      if (i == text.size()) break;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t length = Utf8SequenceLength(text, i);
      if (length == 0) {
        out += kUtf8Replacement;
        ++i;
      } else {
        out.append(text, i, length);
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
}

JsonLinesSink::JsonLinesSink(std::ostream& out) : out_(out) {
  for (const std::string& name : report::OutputParameterNames())
    keys_.push_back((keys_.empty() ? "\"" : ", \"") + name + "\": \"");
}

void JsonLinesSink::Band(const report::PrintedBand& band) {
  if (band.pageHeaderOrFooter) return;
  line_.clear();
  line_ += "{\"band\": ";
  AppendInt(line_, band.number);
  line_ += ", \"page\": ";
  AppendInt(line_, band.page);
  line_ += ", \"values\": {";
  for (size_t i = 0; i < keys_.size(); ++i) {
    line_ += keys_[i];
    if (i < band.outputValues.size()) AppendJsonString(line_, band.outputValues[i]);
    line_ += '"';
  }
  line_ += "}}\n";
  out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

void JsonLinesSink::EndPage(int page, int) {
  line_.assign("{\"pageEnd\": ");
  AppendInt(line_, page);
  line_ += "}\n";
  out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

void JsonLinesSink::Progress(int done, int total) {
  line_.assign("{\"progress\": [");
  AppendInt(line_, done);
  line_ += ", ";
  AppendInt(line_, total);
  line_ += "]}\n";
  out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

void JsonLinesSink::EndDocument(report::RunEnd end, const std::string& message) {
  switch (end) {
    case report::RunEnd::Completed: out_ << "{\"end\": \"completed\"}\n"; break;
    case report::RunEnd::Cancelled: out_ << "{\"end\": \"cancelled\"}\n"; break;
    case report::RunEnd::Error: {
      std::string text = "{\"end\": \"error\", \"message\": \"";
      AppendJsonString(text, message);
      text += "\"}\n";
      out_ << text;
      break;
    }
  }
  out_.flush();
  if (!out_) throw Exception("Falha ao gravar a saída do relatório.");
}

}  // namespace nrw::render
