#include "host/render/pdf/pdf_deflate.h"

#include <zlib.h>

#include "host/sysutils/sysutils.h"

namespace nrw::render::pdf {

std::string Deflate(std::string_view data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string packed(size, '\0');
  const int status = compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                               reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                               Z_DEFAULT_COMPRESSION);
  if (status != Z_OK) throw Exception("memória insuficiente para comprimir a página.");
  packed.resize(size);
  return packed;
}

}  // namespace nrw::render::pdf
