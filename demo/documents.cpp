/*
 * Formats numbers as punctuated Brazilian documents. The Format functions pad or cut their input
 * to a fixed digit count, append one or two Mod11 check digits, then insert the punctuation by
 * position. Where there are two, the second also covers the first, so they must be appended in
 * order.
 */
#include "demo/documents.h"

#include <array>
#include <cstddef>
#include <cstdio>

namespace nrw::demo {
namespace {

// Modulo-11 check digit over `digits` with the given weights: 0 when the
// remainder is below 2, otherwise 11 minus the remainder.
template <std::size_t N>
int Mod11(const std::string& digits, const std::array<int, N>& weights) {
  // Reads exactly N digits, so the text must be at least as long as the weights.
  int sum = 0;
  for (std::size_t i = 0; i < N; ++i) sum += (digits[i] - '0') * weights[i];
  const int rest = sum % 11;
  return rest < 2 ? 0 : 11 - rest;
}

// Fills from the right and drops what does not fit: 1234 at width 3 gives "234".
std::string Digits(uint64_t value, int width) {
  std::string text(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return text;
}

}  // namespace

std::string FormatCpf(uint64_t base) {
  std::string d = Digits(base % 1000000000ULL, 9);
  // For 123456789 the sum is 210, remainder 1, so the digit is 0; the second sum, 255, leaves 2
  // and gives 9.
  d += static_cast<char>('0' + Mod11(d, std::array{10, 9, 8, 7, 6, 5, 4, 3, 2}));
  d += static_cast<char>('0' + Mod11(d, std::array{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
  return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9, 2);
}

std::string FormatCnpj(uint64_t root, int branch) {
  std::string d = Digits(root % 100000000ULL, 8) + Digits(static_cast<uint64_t>(branch) % 10000, 4);
  d += static_cast<char>('0' + Mod11(d, std::array{5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
  d += static_cast<char>('0' + Mod11(d, std::array{6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
  return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" +
         d.substr(12, 2);
}

std::string FormatPis(uint64_t base) {
  std::string d = Digits(base % 10000000000ULL, 10);
  d += static_cast<char>('0' + Mod11(d, std::array{3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
  return d.substr(0, 3) + "." + d.substr(3, 5) + "." + d.substr(8, 2) + "-" + d.substr(10, 1);
}

std::string ZeroPadded(int value, int width) {
  char buffer[16];
  // snprintf cuts the result at 15 characters, so the width must stay below 16.
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

}  // namespace nrw::demo
