// What the data services call an SQL text in their messages and dataset
// names: the stored query it was made from, or else the tables it reads.
#pragma once

#include <string>

namespace nrw::data {

// Remembers that `text`, the stored text of query `name`, was handed out
// (PegarSQL), so that a text made from it is named after it. The latest 64
// are kept, per thread.
void NoteStoredText(const std::string& name, const std::string& text);

// The name of a text run as it is: the stored query, latest first, whose
// handed-out text it is, or equals once each "%s" of it is filled in;
// otherwise "texto SQL sobre A, B" with the tables named after From and
// Join, in order, each once; "texto SQL" when it names none.
std::string TextQueryName(const std::string& text);

}  // namespace nrw::data
