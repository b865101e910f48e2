// ctps-report: the command-line host of the work-card update report.
#include <iostream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "host/platform/platform.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments = nrw::platform::PrepareProgram(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  // The report output can be millions of lines; C stdio is never used
  // alongside, so the streams need not stay in step with it.
  std::ios::sync_with_stdio(false);

  CLI::App app{"ctps-report: imprime a atualização da CTPS pelo plug-in xeloORAtualizacaoCTPS"};
  ctps::cli::UsePortugueseTexts(app);
  app.require_subcommand(1);
  ctps::cli::RegisterRunCommand(app);
  ctps::cli::RegisterVersionCommand(app);
  ctps::cli::RegisterDemoCommand(app);
  ctps::cli::RegisterSnapshotCommand(app);
  ctps::cli::RegisterMergeCommand(app);
  ctps::cli::RegisterServeCommand(app);
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& e) {
    // --help is a ParseError too, and succeeds.
    return app.exit(e) == 0 ? ctps::cli::kExitOk : ctps::cli::kExitUsage;
  }
  return ctps::cli::RunChosenCommand();
}
