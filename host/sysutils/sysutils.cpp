// Root object, error class and text helpers.
#include "host/sysutils/sysutils.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <typeinfo>

// Backs the host's objects and text handling: a readable class name taken from run-time type
// information, and locale-free helpers that trim, parse, print and compare text byte by byte.
// Trimming works on views, and the string versions copy the result. The integer parsers all go
// through TryStrToInt64 and differ only in how they answer a failure. Comparison and hashing fold
// the same ASCII letters, so they can serve one lookup table together.
TObject::~TObject() = default;

std::string TObject::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so the pointer is released with free, not
  // delete.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
  // Only the namespace of the class itself goes; qualified template
  // arguments stay as the compiler wrote them.
  const std::size_t open = name.find('<');
  // Searching backwards from the first '<' turns "a::B<c::D>" into "B<c::D>"; without a '<' the
  // whole name is searched.
  const std::size_t colon = name.rfind("::", open);
  if (colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

Exception::Exception(const std::string& message) : std::runtime_error(message), message_(message) {}

Exception::~Exception() = default;

namespace {

// The cast keeps bytes from 128 up, such as those of accented letters, from counting as negative
// and being trimmed where char is signed.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

std::string_view TrimView(std::string_view s) { return TrimRightView(TrimLeftView(s)); }

// The result points into the caller's text and must not outlive it.
std::string_view TrimLeftView(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsTrimmed(s[i])) ++i;
  return s.substr(i);
}

std::string_view TrimRightView(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && IsTrimmed(s[n - 1])) --n;
  return s.substr(0, n);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }
std::string TrimLeft(std::string_view s) { return std::string(TrimLeftView(s)); }
std::string TrimRight(std::string_view s) { return std::string(TrimRightView(s)); }

// Takes leading blanks, one sign and then digits to the end; a trailing blank fails. `out` is
// written only on success.
bool TryStrToInt64(std::string_view s, int64_t& out) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  if (i == s.size()) return false;
  // Accumulated as a negative number so that INT64_MIN is reachable.
  int64_t value = 0;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    // Tests before multiplying, as signed overflow is undefined. With digit 8 the bound is
    // -922337203685477580, which still reaches the minimum; with 9 it is one nearer zero, so that
    // value fails.
    if (value < (kMin + digit) / 10) return false;
    value = value * 10 - digit;
  }
  if (!negative) {
    // The minimum has no positive counterpart, so negating it would overflow.
    if (value == kMin) return false;
    value = -value;
  }
  out = value;
  return true;
}

int64_t StrToInt64Def(std::string_view s, int64_t def) {
  int64_t value = 0;
  return TryStrToInt64(s, value) ? value : def;
}

int StrToIntDef(std::string_view s, int def) {
  int64_t value = 0;
  // A number that fits 64 bits but not an int gives `def` rather than a truncated value.
  if (!TryStrToInt64(s, value) || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max())
    return def;
  return static_cast<int>(value);
}

int64_t StrToInt64(std::string_view s) {
  int64_t value = 0;
  if (!TryStrToInt64(s, value)) throw Exception("'" + std::string(s) + "' não é um valor inteiro válido");
  return value;
}

bool TryStrToFloat(std::string_view s, double& out) {
  s = TrimView(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // from_chars reads "nan" and "inf" in any case as numbers; a payroll
  // value that holds them is text.
  double value = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(value)) return false;
  out = value;
  return true;
}

std::string IntToHex(uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // The body runs once even for zero, giving "0". `digits` is a minimum: 255 with 4 gives "00FF",
  // with 1 "FF".
  do {
    out.insert(out.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(out.size()) < digits) out.insert(0, static_cast<std::size_t>(digits) - out.size(), '0');
  return out;
}

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Names are mostly written as they were declared: a plain compare settles
  // those at once.
  if (a == b) return true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::size_t TextHashIgnoreCase::operator()(std::string_view s) const {
  // FNV-1a over the upper-cased bytes, consistent with SameText.
  std::size_t h = 14695981039346656037ull;
  for (char c : s) {
    // Must fold exactly as SameText does, or equal names would hash apart and lookups miss.
    const char folded = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    h ^= static_cast<unsigned char>(folded);
    h *= 1099511628211ull;
  }
  return h;
}
