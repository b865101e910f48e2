#include "demo/demo_file.h"

#include <filesystem>
#include <system_error>

#include "host/data/open_database.h"
#include "host/platform/platform.h"
#include "host/sysutils/sysutils.h"

namespace nrw::demo {

namespace fs = std::filesystem;

void WriteDemoDatabaseFile(const std::string& path, const DemoOptions& options, bool force) {
  const fs::path target = nrw::platform::Utf8Path(path);
  std::error_code ec;
  if (fs::exists(target, ec) && !force && !(fs::is_regular_file(target, ec) && fs::file_size(target, ec) == 0))
    throw Exception("O arquivo '" + path + "' já existe; use --force para substituí-lo.");
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);

  // Made as a report's output is: under a temporary name of its own beside
  // the target, removed on a failure and on every signal that ends the
  // program, renamed over the target only once whole.
  nrw::platform::OutputFile file(path);
  {
    auto db = nrw::data::OpenDatabase(nrw::data::DatabaseName::File(file.TempPath()), {.create = true});
    // Nothing reads the file before the rename: a journal would only slow
    // the bulk load down.
    db->ExecuteDirect("PRAGMA journal_mode = OFF");
    db->ExecuteDirect("PRAGMA synchronous = OFF");
    CreateDemoDatabase(*db, options);
  }
  file.Commit();
}

}  // namespace nrw::demo
