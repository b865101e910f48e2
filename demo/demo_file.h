// The demo database as a file: what `ctps-report demo` writes.
#pragma once

#include <string>

#include "demo/demo_database.h"

namespace nrw::demo {

// Creates the SQLite demo database at `path`. A file already there that is
// not empty is kept and Exception raised, unless `force`. The database is
// built as platform::OutputFile writes: beside the target under a name of
// its own, renamed over it at the end, removed on a failure and on a signal
// that ends the program, so nothing is left behind and never half a database
// at `path`. Raises Exception with the reason when the file cannot be made,
// and as OutputFile does for a target that is no regular file.
void WriteDemoDatabaseFile(const std::string& path, const DemoOptions& options, bool force);

}  // namespace nrw::demo
