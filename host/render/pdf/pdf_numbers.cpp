#include "host/render/pdf/pdf_numbers.h"

#include <cmath>

namespace nrw::render::pdf {

namespace {

constexpr int64_t kScale[] = {1, 10, 100, 1000, 10000};

// Digits of a non-negative value, right to left into the end of `buffer`;
// returns where they start.
char* Digits(uint64_t value, char* end) {
  do {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return end;
}

}  // namespace

void AppendInteger(std::string& out, int64_t value) {
  char buffer[24];
  char* end = buffer + sizeof buffer;
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char* start = Digits(magnitude, end);
  if (value < 0) *--start = '-';
  out.append(start, end);
}

// Integer arithmetic on the value scaled to its last decimal: a page writes
// tens of thousands of coordinates, and printf's %f (with its locale and
// its trailing zeros to strip) took 7 % of a page's time in a profile of
// the demo; std::to_chars leaves the zeros too.
void AppendNumber(std::string& out, double value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  const int64_t scale = kScale[decimals];
  // Beyond any page: a coordinate that large (or not a number) is clamped
  // rather than overflow the integer.
  if (!(std::fabs(value) < 1e12)) value = std::isnan(value) ? 0 : std::copysign(1e12, value);
  const int64_t scaled = std::llround(value * static_cast<double>(scale));
  if (scaled == 0) {
    out.push_back('0');
    return;
  }
  const uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  uint64_t whole = magnitude / static_cast<uint64_t>(scale);
  uint64_t fraction = magnitude % static_cast<uint64_t>(scale);
  if (scaled < 0) out.push_back('-');
  char buffer[24];
  char* end = buffer + sizeof buffer;
  out.append(Digits(whole, end), end);
  if (fraction == 0) return;
  int places = decimals;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --places;
  }
  out.push_back('.');
  char* start = Digits(fraction, end);
  // Leading zeros of the fraction ("0.05"), which Digits does not write.
  for (int written = static_cast<int>(end - start); written < places; ++written) *--start = '0';
  out.append(start, end);
}

}  // namespace nrw::render::pdf
