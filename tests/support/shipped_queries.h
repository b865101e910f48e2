// The stored queries the program ships, read from the source tree.
#pragma once

#include <string>

namespace ctps::test {

inline std::string ShippedQueryFolder() { return std::string(CTPS_SOURCE_DIR) + "/queries"; }

}  // namespace ctps::test
