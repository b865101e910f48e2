// The registry of ctps-report's subcommands and the usage error they share.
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
