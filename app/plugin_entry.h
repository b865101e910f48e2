// The plug-in as the host reaches it: loaded from its file and called only
// through its two exports.
#pragma once

#include <string>

#include "host/platform/platform.h"
#include "host/report/base_dll.h"
#include "host/sysutils/sysutils.h"

namespace ctps::cli {

class PluginEntry {
 public:
  // Loads the plug-in and checks it before anything of it runs but
  // ClassDll: the file against its own headers (SharedLibrary), its two
  // exports, and the class reference ClassDll gives, which must lie in the
  // plug-in's own image and carry the reference's mark. Raises Exception
  // naming the file when any of these fails.
  explicit PluginEntry(const std::string& path);

  void Imprimir(TObject* report) const { imprimir_(report); }
  // The registered class, as checked at load.
  const TnrwBaseDllClass& ClassDll() const { return *class_; }

 private:
  nrw::platform::SharedLibrary library_;
  void (*imprimir_)(TObject*);
  const TnrwBaseDllClass* class_;
};

}  // namespace ctps::cli
