// The demo database as a file: what `ctps-report demo` writes.
#pragma once

#include <string>

#include "demo/demo_database.h"

namespace nrw::demo {

// Creates the SQLite demo database at `path`. A file already there that is
// not empty is kept and Exception raised, unless `force`. The database is
// built beside the target under another name and renamed over it at the
// end, so a failed or interrupted run never leaves half a database at
// `path`. Raises Exception with the reason when the file cannot be made.
void WriteDemoDatabaseFile(const std::string& path, const DemoOptions& options, bool force);

}  // namespace nrw::demo
