// What the fuzz targets share: a broken property stops the run with the
// input that broke it, so libFuzzer keeps that input as a crash artifact.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace ctps_fuzz {

[[noreturn]] inline void Violated(std::string_view property, std::string_view input, const std::string& detail) {
  std::fprintf(stderr, "\nproperty broken: %.*s\ninput: [%.*s]\n%s\n", static_cast<int>(property.size()),
               property.data(), static_cast<int>(input.size()), input.data(), detail.c_str());
  std::abort();
}

inline void Check(bool holds, std::string_view property, std::string_view input, const std::string& detail = {}) {
  if (!holds) Violated(property, input, detail);
}

}  // namespace ctps_fuzz
