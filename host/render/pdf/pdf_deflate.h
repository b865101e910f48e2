// The zlib compression of every stream the PDF writer puts in the file.
#pragma once

#include <string>
#include <string_view>

namespace nrw::render::pdf {

// `data` compressed in the zlib format that /FlateDecode reads. Throws
// Exception "memória insuficiente para comprimir a página." when zlib
// cannot get the memory it needs.
std::string Deflate(std::string_view data);

}  // namespace nrw::render::pdf
