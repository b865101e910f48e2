// Dates as day counts from 30/12/1899; std::chrono does the calendar.
#include "host/sysutils/date_time.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/sysutils/format_settings.h"
#include "host/sysutils/sysutils.h"

namespace {

using std::chrono::day;
using std::chrono::days;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

constexpr sys_days kEpoch = sys_days(year(1899) / 12 / 30);
constexpr int64_t kMsecPerDay = 86'400'000;

// A value split the way the platform splits it: the whole value rounded to
// the millisecond first, so 23:59:59.9996 is the next day's midnight rather
// than a time of 24:00:00.
struct Split {
  int64_t days;  // signed, truncated toward zero
  int64_t msec;  // 0 .. kMsecPerDay-1
};

Split SplitValue(TDateTime d) {
  if (!std::isfinite(d)) return {0, 0};
  const auto total = static_cast<int64_t>(std::llround(std::fabs(d) * kMsecPerDay));
  Split s{total / kMsecPerDay, total % kMsecPerDay};
  if (d < 0) s.days = -s.days;
  return s;
}

int CurrentYear() {
  int y = 0, m = 0, dd = 0;
  DecodeDate(Date(), y, m, dd);
  return y;
}

struct Scanner {
  std::string_view s;
  std::size_t pos = 0;

  void SkipBlanks() {
    while (pos < s.size() && s[pos] == ' ') ++pos;
  }
  bool Number(int& value, int& length) {
    SkipBlanks();
    const std::size_t start = pos;
    value = 0;
    // Nine digits bound the value; nothing longer is a date part anyway.
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && pos - start < 9) value = value * 10 + (s[pos++] - '0');
    length = static_cast<int>(pos - start);
    return length > 0 && !(pos < s.size() && s[pos] >= '0' && s[pos] <= '9');
  }
  bool Char(char c) {
    SkipBlanks();
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool FixedNumber(int digits, int& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
      if (pos >= s.size() || s[pos] < '0' || s[pos] > '9') return false;
      value = value * 10 + (s[pos++] - '0');
    }
    return true;
  }
};

// Which of day, month and year the short date form writes first, second and
// third ('d', 'm', 'y').
std::string DateOrder() {
  std::string order;
  for (char c : FormatSettings.ShortDateFormat) {
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if ((lower == 'd' || lower == 'm' || lower == 'y') && order.find(lower) == std::string::npos) order += lower;
  }
  return order.size() == 3 ? order : "dmy";
}

// Writes value with at least `width` digits at out, which has room for
// sixteen bytes, and returns the end. Every date a report prints passes
// here, several per line: digits by hand rather than a printf format read
// for each.
char* WriteNumber(char* out, int value, int width) {
  if (value < 0) return out + std::snprintf(out, 16, "%0*d", width, value);
  int length = 1;
  for (int rest = value; rest >= 10; rest /= 10) ++length;
  if (length < width) length = width;
  char* const end = out + length;
  for (char* p = end; p != out; value /= 10) *--p = static_cast<char>('0' + value % 10);
  return end;
}

void AppendNumber(std::string& out, int value, int width) {
  char buf[16];
  out.append(buf, WriteNumber(buf, value, width));
}

}  // namespace

bool TryEncodeDate(int y, int m, int d, TDateTime& out) {
  // chrono keeps a day and a month in one byte: day 257 would wrap to the
  // 1st, so the ranges are checked before anything is built from them.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  const year_month_day ymd{year(y), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d))};
  if (!ymd.ok()) return false;
  out = static_cast<TDateTime>((sys_days(ymd) - kEpoch).count());
  return true;
}

TDateTime EncodeDate(int y, int m, int d) {
  TDateTime out = 0;
  if (!TryEncodeDate(y, m, d, out)) {
    std::string text;
    AppendNumber(text, d, 2);
    text += '/';
    AppendNumber(text, m, 2);
    text += '/';
    AppendNumber(text, y, 4);
    throw Exception("Data inválida: " + text);
  }
  return out;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
    throw Exception("Hora inválida");
  return (((hour * 60 + minute) * 60 + second) * 1000.0 + msec) / kMsecPerDay;
}

void DecodeDate(TDateTime d, int& y, int& m, int& dd) {
  const year_month_day ymd{kEpoch + days(SplitValue(d).days)};
  y = static_cast<int>(ymd.year());
  m = static_cast<int>(static_cast<unsigned>(ymd.month()));
  dd = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

void DecodeTime(TDateTime d, int& hour, int& minute, int& second, int& msec) {
  int64_t ms = SplitValue(d).msec;
  msec = static_cast<int>(ms % 1000);
  ms /= 1000;
  second = static_cast<int>(ms % 60);
  ms /= 60;
  minute = static_cast<int>(ms % 60);
  hour = static_cast<int>(ms / 60);
}

TDateTime DateOf(TDateTime d) { return static_cast<TDateTime>(SplitValue(d).days); }

TDateTime TimeOf(TDateTime d) { return static_cast<TDateTime>(SplitValue(d).msec) / kMsecPerDay; }

namespace {

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local;
}

}  // namespace

TDateTime Date() {
  const std::tm local = LocalNow();
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

TDateTime Now() {
  const std::tm local = LocalNow();
  // A leap second (tm_sec 60) counts as the last of its minute.
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59));
}

bool TryStrToDate(std::string_view s, TDateTime& out) {
  Scanner sc{s};
  const char sep = FormatSettings.DateSeparator;
  int n[3] = {0, 0, 0};
  int len[3] = {0, 0, 0};
  if (!sc.Number(n[0], len[0]) || !sc.Char(sep) || !sc.Number(n[1], len[1])) return false;
  int count = 2;
  if (sc.Char(sep)) {
    if (!sc.Number(n[2], len[2])) return false;
    count = 3;
  }
  sc.SkipBlanks();
  if (sc.pos != s.size()) return false;

  const std::string order = DateOrder();
  int y = 0, m = 0, d = 0;
  if (count == 2) {
    // Two numbers are day and month in the order the form writes them.
    const bool monthFirst = order.find('m') < order.find('d');
    m = monthFirst ? n[0] : n[1];
    d = monthFirst ? n[1] : n[0];
    y = CurrentYear();
  } else {
    int yearLength = 0;
    for (int i = 0; i < 3; ++i) {
      if (order[i] == 'd') d = n[i];
      if (order[i] == 'm') m = n[i];
      if (order[i] == 'y') {
        y = n[i];
        yearLength = len[i];
      }
    }
    if (yearLength <= 2) {
      const int current = CurrentYear();
      y += current / 100 * 100;
      if (y < current - 50) y += 100;
      if (y > current + 49) y -= 100;
    }
  }
  return TryEncodeDate(y, m, d, out);
}

TDateTime StrToDateDef(std::string_view s, TDateTime def) {
  TDateTime out = 0;
  return TryStrToDate(s, out) ? out : def;
}

TDateTime StrToDate(std::string_view s) {
  TDateTime out = 0;
  if (!TryStrToDate(s, out)) throw Exception("'" + std::string(s) + "' não é uma data válida");
  return out;
}

std::string FormatDateTime(std::string_view pattern, TDateTime d) {
  // Every date a report prints passes here, several per line: the value is
  // split once, and the text is written into a buffer on the stack (or one
  // of the pattern's size for a long pattern) and made a string once.
  const Split split = SplitValue(d);
  const year_month_day ymd{kEpoch + days(split.days)};
  const int y = static_cast<int>(ymd.year());
  const int mo = static_cast<int>(static_cast<unsigned>(ymd.month()));
  const int dd = static_cast<int>(static_cast<unsigned>(ymd.day()));
  const auto seconds = static_cast<int>(split.msec / 1000);
  const int h = seconds / 3600;
  const int mi = seconds / 60 % 60;
  const int se = seconds % 60;

  // A pattern letter gives at most three bytes (a negative two-digit year),
  // a run of year letters at most six, anything else itself.
  const std::size_t room = 3 * pattern.size() + 16;
  char local[128];
  std::string large;
  char* const begin = room <= sizeof local ? local : (large.resize(room), large.data());
  char* out = begin;
  if (pattern == "dd/mm/yyyy") {
    // The short date form, which most dates of a report take: written
    // without reading the pattern, as the loop below would write it.
    out = WriteNumber(out, dd, 2);
    *out++ = FormatSettings.DateSeparator;
    out = WriteNumber(out, mo, 2);
    *out++ = FormatSettings.DateSeparator;
    out = WriteNumber(out, y, 4);
    return std::string(begin, out);
  }
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    std::size_t run = 1;
    while (i + run < pattern.size() && (pattern[i + run] | 0x20) == lower && lower >= 'a' && lower <= 'z') ++run;
    switch (lower) {
      case 'd':
      case 'm':
      case 'h':
      case 'n':
      case 's': {
        const int value = lower == 'd' ? dd : lower == 'm' ? mo : lower == 'h' ? h : lower == 'n' ? mi : se;
        // A run longer than two is read as pairs, so "dddd" does not silently
        // swallow letters.
        run = run >= 2 ? 2 : 1;
        out = WriteNumber(out, value, static_cast<int>(run));
        break;
      }
      case 'y':
        out = run <= 2 ? WriteNumber(out, y % 100, 2) : WriteNumber(out, y, 4);
        break;
      case '/':
        *out++ = FormatSettings.DateSeparator;
        break;
      case ':':
        *out++ = FormatSettings.TimeSeparator;
        break;
      case '"':
      case '\'': {
        const std::size_t close = pattern.find(c, i + 1);
        const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
        std::memcpy(out, pattern.data() + i + 1, end - i - 1);
        out += end - i - 1;
        run = (close == std::string_view::npos ? pattern.size() : close + 1) - i;
        break;
      }
      default:
        std::memcpy(out, pattern.data() + i, run);
        out += run;
        break;
    }
    i += run;
  }
  return std::string(begin, out);
}

std::string DateToStr(TDateTime d) { return FormatDateTime(FormatSettings.ShortDateFormat, d); }

std::string DateTimeToStr(TDateTime d) {
  std::string out = DateToStr(d);
  if (SplitValue(d).msec != 0) out += ' ' + FormatDateTime(FormatSettings.LongTimeFormat, d);
  return out;
}

bool TryParseIsoDateTime(std::string_view s, TDateTime& out, bool* hasTime) {
  // "YYYY-MM-DD", the form a database gives most dates in: read at once.
  // Anything else, blanks and times included, takes the scanner below.
  if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
    // A byte that is not a digit gives a value over 9.
    const auto digit = [s](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(s[i])) - '0'; };
    const unsigned y0 = digit(0), y1 = digit(1), y2 = digit(2), y3 = digit(3);
    const unsigned m0 = digit(5), m1 = digit(6), d0 = digit(8), d1 = digit(9);
    if (y0 <= 9 && y1 <= 9 && y2 <= 9 && y3 <= 9 && m0 <= 9 && m1 <= 9 && d0 <= 9 && d1 <= 9) {
      const auto y = static_cast<int>(((y0 * 10 + y1) * 10 + y2) * 10 + y3);
      TDateTime date = 0;
      if (!TryEncodeDate(y, static_cast<int>(m0 * 10 + m1), static_cast<int>(d0 * 10 + d1), date)) return false;
      out = date;
      if (hasTime) *hasTime = false;
      return true;
    }
  }
  Scanner sc{s};
  int y = 0, m = 0, d = 0;
  if (!sc.FixedNumber(4, y) || !sc.Char('-') || !sc.FixedNumber(2, m) || !sc.Char('-') || !sc.FixedNumber(2, d))
    return false;
  TDateTime date = 0;
  if (!TryEncodeDate(y, m, d, date)) return false;
  bool timeGiven = false;
  double fraction = 0;
  if (sc.pos < s.size()) {
    if (s[sc.pos] != ' ' && s[sc.pos] != 'T') return false;
    ++sc.pos;
    int h = 0, mi = 0, se = 0;
    if (!sc.FixedNumber(2, h) || sc.pos >= s.size() || s[sc.pos++] != ':' || !sc.FixedNumber(2, mi)) return false;
    if (sc.pos < s.size() && s[sc.pos] == ':') {
      ++sc.pos;
      if (!sc.FixedNumber(2, se)) return false;
    }
    double msec = 0;
    if (sc.pos < s.size() && s[sc.pos] == '.') {
      ++sc.pos;
      double scale = 100;
      const std::size_t start = sc.pos;
      while (sc.pos < s.size() && s[sc.pos] >= '0' && s[sc.pos] <= '9') {
        msec += (s[sc.pos++] - '0') * scale;
        scale /= 10;
      }
      if (sc.pos == start) return false;
    }
    if (sc.pos != s.size() || h > 23 || mi > 59 || se > 59) return false;
    timeGiven = true;
    fraction = (((h * 60 + mi) * 60 + se) * 1000.0 + msec) / kMsecPerDay;
  }
  // Before the epoch the fraction counts away from zero, as the date part does.
  out = date < 0 ? date - fraction : date + fraction;
  if (hasTime) *hasTime = timeGiven;
  return true;
}

std::string FormatIsoDate(TDateTime d) {
  int y = 0, m = 0, dd = 0;
  DecodeDate(d, y, m, dd);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, dd);
  return buf;
}

std::string FormatIsoDateTime(TDateTime d) {
  int h = 0, mi = 0, se = 0, ms = 0;
  DecodeTime(d, h, mi, se, ms);
  char buf[16];
  std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", h, mi, se);
  return FormatIsoDate(d) + buf;
}
