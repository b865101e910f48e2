// The PDF sink of a build without the PDF writer: a clear error instead.
#include "host/render/pdf_sink.h"
#include "host/sysutils/sysutils.h"

namespace nrw::render {

std::unique_ptr<report::BandSink> MakePdfSink(std::ostream&, const std::string&, const std::string&) {
  throw Exception("A saída em PDF não está disponível nesta versão do programa.");
}

}  // namespace nrw::render
