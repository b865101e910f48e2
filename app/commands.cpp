// The registry of ctps-report's subcommands and the usage error and checks
// they share.
#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

#include "app/commands.h"
#include "host/platform/platform.h"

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

CLI::Validator ExistingFolder() {
  return CLI::Validator(
      [](const std::string& value) -> std::string {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(nrw::platform::Utf8Path(value), error);
        if (!std::filesystem::exists(status)) return "a pasta não existe: " + value;
        if (!std::filesystem::is_directory(status)) return "não é uma pasta: " + value;
        return "";
      },
      "");
}

}  // namespace ctps::cli
