// ctps-report serve on Windows: not built there yet; the command says so.
#include <iostream>

#include "app/commands.h"

namespace ctps::cli {

void RegisterServeCommand(CLI::App& app) {
  CLI::App* command = AddCommand(app, "serve", "Serve a página do relatório no navegador (ainda não no Windows)", [] {
    std::cerr << "ctps-report: serve ainda não existe no Windows.\n";
    return kExitRunError;
  });
  command->allow_extras();
}

}  // namespace ctps::cli
