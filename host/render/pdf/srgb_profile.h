// The sRGB colour profile (ICC version 2, as PDF/A-1 allows) that every
// document's output intent embeds: the colours the pages paint in, device
// grey included, are read against it.
#pragma once

#include <string_view>

namespace nrw::render::pdf {

// The profile's bytes, built into the program.
std::string_view SrgbProfile();

}  // namespace nrw::render::pdf
