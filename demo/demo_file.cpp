#include "demo/demo_file.h"

#include <filesystem>
#include <system_error>

#include "host/data/open_database.h"
#include "host/sysutils/sysutils.h"

namespace nrw::demo {

namespace fs = std::filesystem;

void WriteDemoDatabaseFile(const std::string& path, const DemoOptions& options, bool force) {
  const fs::path target(path);
  std::error_code ec;
  if (fs::exists(target, ec) && !force && !(fs::is_regular_file(target, ec) && fs::file_size(target, ec) == 0))
    throw Exception("O arquivo '" + path + "' já existe; use --force para substituí-lo.");
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);

  const fs::path temporary = target.string() + ".tmp";
  fs::remove(temporary, ec);
  try {
    {
      auto db = nrw::data::OpenDatabase(nrw::data::DatabaseName::File(temporary.string()), {.create = true});
      // Nothing reads the file before the rename: a journal would only
      // slow the bulk load down.
      db->ExecuteDirect("PRAGMA journal_mode = OFF");
      db->ExecuteDirect("PRAGMA synchronous = OFF");
      CreateDemoDatabase(*db, options);
    }
    fs::rename(temporary, target);
  } catch (const fs::filesystem_error& e) {
    fs::remove(temporary, ec);
    throw Exception("Não foi possível gravar '" + path + "': " + e.code().message());
  } catch (...) {
    fs::remove(temporary, ec);
    throw;
  }
}

}  // namespace nrw::demo
