// The join of PDF parts in a build without qpdf: a clear error instead.
#include "app/merge/merge_parts.h"
#include "host/sysutils/sysutils.h"

namespace ctps::merge {

void MergePdf(const std::vector<std::string>&, std::ostream&) {
  throw Exception("A junção de partes em PDF não está disponível nesta versão do programa.");
}

}  // namespace ctps::merge
