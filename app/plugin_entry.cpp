#include "app/plugin_entry.h"

#include <cstdint>

namespace ctps::cli {

namespace {

// The reference `classDll` gives, once it is known to be one: nothing is
// read at it before it is known to lie in the plug-in's own image, so a
// wild or foreign pointer is refused instead of read.
const TnrwBaseDllClass* CheckedClass(const nrw::platform::SharedLibrary& library, const std::string& path,
                                     const TnrwBaseDllClass* (*classDll)()) {
  const TnrwBaseDllClass* registered = classDll();
  if (registered == nullptr)
    throw Exception("O plug-in '" + path +
                    "' não registrou nenhum relatório: está incompleto, ou não é um plug-in deste programa.");
  const bool aligned = reinterpret_cast<std::uintptr_t>(registered) % alignof(TnrwBaseDllClass) == 0;
  if (!aligned || !library.Holds(registered, sizeof *registered) || registered->mark != kTnrwBaseDllClassMark ||
      registered->Versao == nullptr || registered->Create == nullptr)
    throw Exception("O plug-in '" + path +
                    "' não é um plug-in de relatório deste programa: o relatório que ele registra não é reconhecido.");
  return registered;
}

}  // namespace

PluginEntry::PluginEntry(const std::string& path)
    : library_(path),
      imprimir_(reinterpret_cast<void (*)(TObject*)>(library_.Symbol("Imprimir"))),
      class_(CheckedClass(library_, path,
                          reinterpret_cast<const TnrwBaseDllClass* (*)()>(library_.Symbol("ClassDll")))) {}

std::string PluginFileName() { return nrw::platform::SharedLibraryFileName("xeloORAtualizacaoCTPS"); }

std::string DefaultPluginPath() { return nrw::platform::PluginDir() + "/" + PluginFileName(); }

}  // namespace ctps::cli
