// The format of a slice's output, told from what the file holds, or from its
// name where the content shows none; and whether a file merge would replace
// is such an output.
#pragma once

#include <optional>
#include <string>

#include "host/render/sink_factory.h"

namespace ctps::merge {

// JSON lines, PDF and HTML by how the file starts, as their sinks write
// them; a file that starts as none of these is text, unless its extension
// names one of them (nrw::render::FormatByExtension), which a part that does
// not start so is not. An empty file is of no format (nothing): the text of a
// run of no page is empty, the outputs of the other formats never are.
// Raises Exception "Não foi possível ler a parte 'X': REASON", or "A parte
// 'X' não é uma saída FORMAT inteira: ..." for a file whose extension
// promises what it does not hold, an empty one included.
std::optional<nrw::render::OutputFormat> PartFormat(const std::string& part);

// Whether the regular file at `path`, which a merge of parts of `format`
// would replace, starts as an output of that format does (an empty file
// too): an earlier output, not a file of another kind (a database, a report
// definition) the join would destroy. Text is told by its first page, read
// whole. Raises Exception "Não foi possível ler 'X', que --out substituiria:
// REASON".
bool StartsAsOutputOf(const std::string& path, nrw::render::OutputFormat format);

}  // namespace ctps::merge
