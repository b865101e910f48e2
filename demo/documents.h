// Brazilian document numbers with valid check digits, so that the demo's
// invented numbers pass the checks that payroll screens and tools apply.
#pragma once

#include <cstdint>
#include <string>

namespace nrw::demo {

// "123.456.789-09" from the first nine digits (base % 10^9).
std::string FormatCpf(uint64_t base);
// "12.345.678/0001-95" from the eight root digits and the branch number.
std::string FormatCnpj(uint64_t root, int branch);
// "123.45678.90-1" (PIS/PASEP/NIT) from the first ten digits.
std::string FormatPis(uint64_t base);
// `value` with leading zeros to at least `width` digits, as work card and
// registration numbers are written.
std::string ZeroPadded(int value, int width);

}  // namespace nrw::demo
