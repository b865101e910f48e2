/*
 * Looks up both exports once, when the entry is built, so later calls go straight through the
 * stored pointers.
 */
#include "app/plugin_entry.h"

namespace ctps::cli {

// library_ is declared before the pointers, so it is already loaded when the two Symbol calls use
// it.
PluginEntry::PluginEntry(const std::string& path)
    : library_(path),
      imprimir_(reinterpret_cast<void (*)(TObject*)>(library_.Symbol("Imprimir"))),
      classDll_(reinterpret_cast<const TnrwBaseDllClass* (*)()>(library_.Symbol("ClassDll"))) {}

const TnrwBaseDllClass& PluginEntry::ClassDll() const {
  const TnrwBaseDllClass* registered = classDll_();
  if (registered == nullptr) throw Exception("FClassDll está nil.");
  return *registered;
}

std::string PluginFileName() { return nrw::platform::SharedLibraryFileName("xeloORAtualizacaoCTPS"); }

std::string DefaultPluginPath() { return nrw::platform::PluginDir() + "/" + PluginFileName(); }

}  // namespace ctps::cli
