// Where the program's data and plug-ins lie, from the program's own folder.
#include <filesystem>
#include <string>

#include "host/platform/platform.h"

namespace nrw::platform {

namespace {

std::string BesideProgram(const char* relative) {
  return Utf8String(Utf8Path(ExecutableDir()).parent_path() / relative);
}

}  // namespace

std::string DataDir() { return BesideProgram("share/ctps-report"); }

std::string PluginDir() { return BesideProgram("lib/ctps-report"); }

}  // namespace nrw::platform
