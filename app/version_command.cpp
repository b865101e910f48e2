// ctps-report version: the host's version and the plug-in's, read through
// ClassDll without making a report.
#include <iostream>

#include "app/commands.h"
#include "app/plugin_entry.h"
#include "host/nrwhost.h"

namespace ctps::cli {

void RegisterVersionCommand(CLI::App& app) {
  // Shared ownership keeps the string alive for the callback and the option bound to it, both used
  // after this function returns.
  auto plugin = std::make_shared<std::string>();
  CLI::App* command = AddCommand(app, "version", "Mostra a versão do host e a do plug-in", [plugin] {
    // Flushed before the plug-in is loaded, so the host's version still appears when loading
    // fails.
    std::cout << NrwHostVersion() << "\n" << std::flush;
    try {
      const PluginEntry entry(plugin->empty() ? DefaultPluginPath() : *plugin);
      const TnrwBaseDllClass& reportClass = entry.ClassDll();
      std::cout << reportClass.className << " " << reportClass.Versao() << "\n" << std::flush;
    } catch (const Exception& e) {
      std::cerr << e.Message() << "\n";
      return kExitRunError;
    }
    return kExitOk;
  });
  // Without the flag the string stays empty, and the callback falls back to DefaultPluginPath().
  command->add_option("--plugin", *plugin, "Arquivo do plug-in (padrão: " + PluginFileName() + " junto do programa)");
}

}  // namespace ctps::cli
