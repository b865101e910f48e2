// The format of a slice's output, told from what the file holds, or from its
// name where the content shows none.
#pragma once

#include <string>

#include "host/render/sink_factory.h"

namespace ctps::merge {

// JSON lines, PDF and HTML by how the file starts, as their sinks write
// them; a file that starts as none of these is text, unless its extension
// names one of them (nrw::render::FormatByExtension), which a part that does
// not start so is not. An empty file is of its extension's format, text for
// another extension. Raises Exception "Não foi possível ler a parte 'X':
// REASON", or "A parte 'X' não é uma saída FORMAT inteira: ..." for a file
// whose extension promises what it does not hold.
nrw::render::OutputFormat PartFormat(const std::string& part);

}  // namespace ctps::merge
