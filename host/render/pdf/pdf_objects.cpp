/*
 * Turns UTF-8 text and times into the ASCII forms PDF objects use. NextCodePoint decodes one
 * character at a time, replacing bad input instead of failing, and AppendUtf16Hex writes each
 * result through AppendHex16.
 */
#include "host/render/pdf/pdf_objects.h"

#include <chrono>
#include <cstdint>

namespace nrw::render::pdf {

namespace {

// The next code point of `text` from `at`, which it moves past; a byte that
// starts no valid sequence is U+FFFD and moves one byte.
char32_t NextCodePoint(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  // Moving one byte only means a sequence cut short by the end of the text gives one U+FFFD for
  // each byte left.
  if (length == 0 || at + length > text.size()) {
    ++at;
    return 0xFFFD;
  }
  // The mask keeps the lead byte's payload bits: for C3 A9, 0xC3 & 0x1F is 3, and the loop makes
  // (3 << 6) | 0x29 = 0xE9.
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return 0xFFFD;
    }
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  at += length;
  return code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? 0xFFFD : code;
}

}  // namespace

void AppendHex16(std::string& out, unsigned code) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char digits[4] = {kDigits[(code >> 12) & 0xF], kDigits[(code >> 8) & 0xF], kDigits[(code >> 4) & 0xF],
                    kDigits[code & 0xF]};
  out.append(digits, 4);
}

void AppendUtf16Hex(std::string& out, std::string_view utf8) {
  for (size_t at = 0; at < utf8.size();) {
    const char32_t code = NextCodePoint(utf8, at);
    if (code < 0x10000) {
      AppendHex16(out, code);
    } else {
      // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
      const char32_t high = code - 0x10000;
      AppendHex16(out, 0xD800 + (high >> 10));
      AppendHex16(out, 0xDC00 + (high & 0x3FF));
    }
  }
}

std::string TextString(std::string_view utf8) {
  std::string out = "<FEFF";
  AppendUtf16Hex(out, utf8);
  out.push_back('>');
  return out;
}

std::string DateString(std::time_t when) {
  using namespace std::chrono;
  const sys_seconds at{seconds{when}};
  // Rounds down, not towards zero, so a time before 1970 falls on the right day with a time of day
  // that is not negative.
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss<seconds> time{at - day};
  std::string out = "(D:";
  const auto two = [&out](unsigned value) {
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
  };
  const int y = static_cast<int>(date.year());
  // The year goes out as two pairs, 2024 as "20" and "24", which fits years 0 to 9999.
  two(static_cast<unsigned>(y / 100));
  two(static_cast<unsigned>(y % 100));
  two(static_cast<unsigned>(date.month()));
  two(static_cast<unsigned>(date.day()));
  two(static_cast<unsigned>(time.hours().count()));
  two(static_cast<unsigned>(time.minutes().count()));
  two(static_cast<unsigned>(time.seconds().count()));
  out += "Z)";
  return out;
}

}  // namespace nrw::render::pdf
