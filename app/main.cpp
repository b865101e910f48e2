// ctps-report: the command-line host of the work-card update report.
#include <iostream>
#include <vector>

#include "app/commands.h"

namespace ctps::cli {

namespace {

struct Registered {
  CLI::App* command;
  CommandBody body;
};

std::vector<Registered>& Commands() {
  static std::vector<Registered> commands;
  return commands;
}

}  // namespace

CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& description, CommandBody body) {
  CLI::App* command = app.add_subcommand(name, description);
  UsePortugueseTexts(*command);
  Commands().push_back({command, std::move(body)});
  return command;
}

int RunChosenCommand() {
  for (const Registered& r : Commands())
    if (r.command->parsed()) return r.body();
  return kExitUsage;
}

int UsageError(const std::string& message) {
  std::cerr << "ctps-report: " << message << "\n";
  return kExitUsage;
}

}  // namespace ctps::cli

int main(int argc, char** argv) {
  // The report output can be millions of lines; C stdio is never used
  // alongside, so the streams need not stay in step with it.
  std::ios::sync_with_stdio(false);

  CLI::App app{"ctps-report: imprime a atualização da CTPS pelo plug-in xeloORAtualizacaoCTPS"};
  ctps::cli::UsePortugueseTexts(app);
  app.require_subcommand(1);
  ctps::cli::RegisterRunCommand(app);
  ctps::cli::RegisterVersionCommand(app);
  ctps::cli::RegisterDemoCommand(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help is a ParseError too, and succeeds.
    return app.exit(e) == 0 ? ctps::cli::kExitOk : ctps::cli::kExitUsage;
  }
  return ctps::cli::RunChosenCommand();
}
