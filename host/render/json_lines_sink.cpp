#include "host/render/json_lines_sink.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "host/sysutils/sysutils.h"
#include "host/sysutils/utf8.h"

namespace nrw::render {

namespace {

// Bytes that WriteJsonString cannot copy as they are: control characters,
// the quote, the backslash and every byte of a multi-byte sequence.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  for (int b = 0; b < 256; ++b) special[static_cast<size_t>(b)] = b < 0x20 || b >= 0x80 || b == '"' || b == '\\';
  return special;
}();

// The most one byte of text can become: a control character is written as
// \u00XX.
constexpr size_t kMaxEscapedBytes = 6;

char* Write(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* WriteInt(char* out, int64_t value) { return std::to_chars(out, out + 24, value).ptr; }

// Writes text as the body of a JSON string at out, which has room for
// kMaxEscapedBytes per byte of text, and returns the end. Every band line
// passes a dozen values through here, so it writes through a pointer with
// no check of the room per byte.
char* WriteJsonString(char* out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Read through local pointers: a write through `out` may alias the text
  // as far as the compiler knows, and would make it reload the view for
  // every byte.
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  while (p != end) {
    const auto c = static_cast<unsigned char>(*p);
    if (!kSpecial[c]) {
      *out++ = static_cast<char>(c);
      ++p;
      continue;
    }
    if (c >= 0x80) {
      const size_t length = Utf8SequenceLength(text, static_cast<size_t>(p - begin));
      if (length == 0) {
        out = Write(out, kUtf8Replacement);
        ++p;
      } else {
        out = Write(out, std::string_view(p, length));
        p += length;
      }
      continue;
    }
    *out++ = '\\';
    switch (c) {
      case '"': *out++ = '"'; break;
      case '\\': *out++ = '\\'; break;
      case '\n': *out++ = 'n'; break;
      case '\r': *out++ = 'r'; break;
      case '\t': *out++ = 't'; break;
      default:
        out = Write(out, "u00");
        *out++ = kHex[c >> 4];
        *out++ = kHex[c & 0xF];
    }
    ++p;
  }
  return out;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  const size_t start = out.size();
  out.resize(start + text.size() * kMaxEscapedBytes);
  char* const end = WriteJsonString(out.data() + start, text);
  out.resize(static_cast<size_t>(end - out.data()));
}

JsonLinesSink::JsonLinesSink(std::ostream& out) : out_(out) {}

void JsonLinesSink::KeysOf(const std::vector<std::string>* names) {
  keysOf_ = names;
  keys_.clear();
  lastValues_.clear();
  if (names == nullptr) return;
  for (const std::string& name : *names) {
    keys_.push_back((keys_.empty() ? "\"" : ", \"") + name + "\": \"");
    lastValues_.push_back({"", keys_.back() + '"'});
  }
}

char* JsonLinesSink::Room(size_t bytes) {
  // Grown, never shrunk nor cleared: a line is written over what the last
  // one left.
  if (buffer_.size() < bytes) buffer_.resize(std::max(bytes, 2 * buffer_.size()));
  return buffer_.data();
}

void JsonLinesSink::WriteOut(std::string_view bytes) {
  // Straight to the stream's buffer, without the sentry that write builds
  // for every line, unless the stream asks for what the sentry does (flush
  // a tied stream first, or itself after each write). A failure stays in the
  // stream's state for EndDocument to report.
  const auto size = static_cast<std::streamsize>(bytes.size());
  if (out_.tie() != nullptr || (out_.flags() & std::ios::unitbuf)) {
    out_.write(bytes.data(), size);
  } else if (out_.good() && out_.rdbuf()->sputn(bytes.data(), size) != size) {
    out_.setstate(std::ios::badbit);
  }
}

std::unique_ptr<report::BandSink> JsonLinesSink::NewPiece(std::ostream& out) const {
  return std::make_unique<JsonLinesSink>(out);
}

void JsonLinesSink::WritePiece(std::string_view bytes, int) { WriteOut(bytes); }

void JsonLinesSink::Band(const report::PrintedBand& band) {
  // One line per band the plug-in printed, on the page where it began: what
  // the engine prints of its own accord (page headers and footers, headers
  // printed again, the rest of a band split between pages) has no values of
  // its own to log.
  if (band.pageHeaderOrFooter || band.continuation || band.piece > 0) return;
  if (band.outputNames != keysOf_) KeysOf(band.outputNames);
  constexpr std::string_view kHead = "{\"band\": ";
  constexpr std::string_view kPage = ", \"page\": ";
  constexpr std::string_view kValues = ", \"values\": {";
  constexpr std::string_view kTail = "}}\n";
  static const std::string kNone;
  // First each key's part of the line, written anew only where its value
  // changed; then the line, part by part.
  size_t room = kHead.size() + kPage.size() + kValues.size() + kTail.size() + 2 * 24;
  for (size_t i = 0; i < keys_.size(); ++i) {
    // A band with fewer values than keys leaves the others empty.
    const std::string& value = i < band.outputValues.size() ? band.outputValues[i] : kNone;
    LastValue& last = lastValues_[i];
    if (value != last.raw) {
      const size_t keySize = keys_[i].size();
      last.written.resize(keySize + value.size() * kMaxEscapedBytes + 1);
      char* end = WriteJsonString(last.written.data() + keySize, value);
      *end++ = '"';
      last.written.resize(static_cast<size_t>(end - last.written.data()));
      last.raw = value;
    }
    room += last.written.size();
  }
  char* out = Room(room);
  out = Write(out, kHead);
  out = WriteInt(out, band.number);
  out = Write(out, kPage);
  out = WriteInt(out, band.page);
  out = Write(out, kValues);
  for (const LastValue& last : lastValues_) out = Write(out, last.written);
  out = Write(out, kTail);
  WriteOut(out);
}

void JsonLinesSink::EndPage(int page, int) {
  char* out = Room(64);
  out = Write(out, "{\"pageEnd\": ");
  out = WriteInt(out, page);
  out = Write(out, "}\n");
  WriteOut(out);
}

// A blank page is a line of its own, with no page end after it.
void JsonLinesSink::BlankPage(int page, int) {
  char* out = Room(64);
  out = Write(out, "{\"blankPage\": ");
  out = WriteInt(out, page);
  out = Write(out, "}\n");
  WriteOut(out);
}

void JsonLinesSink::Progress(int done, int total) {
  char* out = Room(96);
  out = Write(out, "{\"progress\": [");
  out = WriteInt(out, done);
  out = Write(out, ", ");
  out = WriteInt(out, total);
  out = Write(out, "]}\n");
  WriteOut(out);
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
