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
  // Raises Exception when the file does not load or lacks an export.
  explicit PluginEntry(const std::string& path);

  void Imprimir(TObject* report) const { imprimir_(report); }
  // The registered class; Exception when the plug-in registered none.
  const TnrwBaseDllClass& ClassDll() const;

 private:
  nrw::platform::SharedLibrary library_;
  void (*imprimir_)(TObject*);
  const TnrwBaseDllClass* (*classDll_)();
};

}  // namespace ctps::cli
