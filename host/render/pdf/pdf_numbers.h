// Numbers as the PDF writer puts them in content streams and objects:
// fixed point, no exponent, no locale, trailing zeros left out.
#pragma once

#include <cstdint>
#include <string>

namespace nrw::render::pdf {

// Appends `value` rounded to `decimals` places (0 to 4) in the form PDF
// reads ("12.5", "-0.25", "3"); a value that rounds to zero is "0".
void AppendNumber(std::string& out, double value, int decimals = 3);

void AppendInteger(std::string& out, int64_t value);

}  // namespace nrw::render::pdf
