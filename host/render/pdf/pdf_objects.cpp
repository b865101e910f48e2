/*
 * Spells text and times in the forms PDF objects and XMP take. Text goes from UTF-8 through UTF-16
 * units to hex digits, each step built on the one below it; both date forms come from one UTC
 * conversion and differ only in separators and wrapping.
 */
#include "host/render/pdf/pdf_objects.h"

#include <chrono>
#include <cstdint>

#include "host/sysutils/utf8.h"

namespace nrw::render::pdf {

// Bits above the low 16 are dropped, so a caller splits larger characters into surrogates first.
void AppendHex16(std::string& out, unsigned code) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char digits[4] = {kDigits[(code >> 12) & 0xF], kDigits[(code >> 8) & 0xF], kDigits[(code >> 4) & 0xF],
                    kDigits[code & 0xF]};
  out.append(digits, 4);
}

void AppendUtf16Hex(std::string& out, std::string_view utf8) {
  char16_t units[2];
  for (size_t at = 0; at < utf8.size();) {
    // The loop has no step of its own: it ends because Utf8Decode moves `at` on. U+1F600 yields
    // two units, D83D and DE00.
    const int count = Utf16Units(Utf8Decode(utf8, at), units);
    for (int i = 0; i < count; ++i) AppendHex16(out, units[i]);
  }
}

std::string TextString(std::string_view utf8) {
  std::string out = "<FEFF";
  AppendUtf16Hex(out, utf8);
  out.push_back('>');
  return out;
}

namespace {

// `when` in universal time, its fields joined by the separators given
// ("2024-12-31T23:59:59" or "20241231235959").
std::string UtcTime(std::time_t when, std::string_view dateSeparator, std::string_view timeMark,
                    std::string_view timeSeparator) {
  using namespace std::chrono;
  const sys_seconds at{seconds{when}};
  // Rounds down, not towards zero, so a time before 1970 still has a non-negative time of day: -1
  // is 1969-12-31, 23:59:59.
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss<seconds> time{at - day};
  std::string out;
  const auto two = [&out](unsigned value) {
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
  };
  const int y = static_cast<int>(date.year());
  // The year goes out as two pairs, 2024 as 20 and 24, because `two` keeps just the last two
  // digits.
  two(static_cast<unsigned>(y / 100));
  two(static_cast<unsigned>(y % 100));
  out += dateSeparator;
  two(static_cast<unsigned>(date.month()));
  out += dateSeparator;
  two(static_cast<unsigned>(date.day()));
  out += timeMark;
  two(static_cast<unsigned>(time.hours().count()));
  out += timeSeparator;
  two(static_cast<unsigned>(time.minutes().count()));
  out += timeSeparator;
  two(static_cast<unsigned>(time.seconds().count()));
  return out;
}

}  // namespace

std::string DateString(std::time_t when) { return "(D:" + UtcTime(when, "", "", "") + "Z)"; }

std::string XmpDate(std::time_t when) { return UtcTime(when, "-", "T", ":") + "Z"; }

}  // namespace nrw::render::pdf
