// CLI11 in Portuguese: the labels and groups of its help, the help flag, and
// the messages of the parse errors this program's command line can raise.
// CLI11 words an error in English when it throws it and hands on only the
// finished text, so each known form is reworded here; a form not listed
// passes as CLI11 wrote it.
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/commands.h"

namespace ctps::cli {

namespace {

struct Rewording {
  std::regex english;
  const char* portuguese;  // $1, $2, ... are the parts the pattern caught
};

// The forms of CLI11 2.1, checked whole, the first match winning.
const std::vector<Rewording>& Rewordings() {
  static const std::vector<Rewording> table = {
      {std::regex("The following argument was not expected: (.*)"), "argumento não esperado: $1"},
      {std::regex("The following arguments were not expected: (.*)"), "argumentos não esperados: $1"},
      {std::regex("(\\S+): \\d+ required .* missing"), "$1: falta o valor"},
      {std::regex("Could not convert: (\\S+) = (.*)"), "$1: valor inválido: $2"},
      {std::regex("(\\S+): Value (.*) not in range (.*) to (.*)"), "$1: o valor $2 não está entre $3 e $4"},
      {std::regex("(\\S+): (.*) not in (\\{.*\\})"), "$1: $2 não é um de $3"},
      {std::regex("(\\S+) excludes (\\S+)"), "$1 não pode vir junto com $2"},
      {std::regex("(\\S+) requires (\\S+)"), "$1 precisa de $2"},
      {std::regex("(\\S+) is required"), "$1 é obrigatório"},
  };
  return table;
}

std::string Reworded(const std::string& english) {
  for (const Rewording& r : Rewordings())
    if (std::regex_match(english, r.english)) return std::regex_replace(english, r.english, r.portuguese);
  return english;
}

std::string FailureMessage(const CLI::App* app, const CLI::Error& e) {
  std::string text = e.what();
  if (text == "A subcommand is required") {
    std::string names;
    const std::vector<const CLI::App*> commands = app->get_subcommands({});
    for (size_t i = 0; i < commands.size(); ++i)
      names += (i == 0 ? "" : i + 1 == commands.size() ? " ou " : ", ") + commands[i]->get_name();
    text = "falta o subcomando: " + names;
  } else {
    text = Reworded(text);
  }
  return "ctps-report: " + text + "\nUse --help para mais informações.\n";
}

std::shared_ptr<CLI::Formatter> PortugueseFormatter() {
  auto formatter = std::make_shared<CLI::Formatter>();
  const std::pair<const char*, const char*> labels[] = {
      {"Usage", "Uso"},         {"OPTIONS", "OPÇÕES"},         {"SUBCOMMAND", "SUBCOMANDO"},
      {"SUBCOMMANDS", "SUBCOMANDOS"}, {"REQUIRED", "OBRIGATÓRIO"}, {"Excludes", "Exclui"},
      {"Needs", "Precisa de"},  {"TEXT", "TEXTO"},             {"INT", "INTEIRO"},
      {"UINT", "INTEIRO"},      {"Positionals", "Argumentos"},
  };
  for (const auto& [english, portuguese] : labels) formatter->label(english, portuguese);
  return formatter;
}

}  // namespace

void UsePortugueseTexts(CLI::App& app) {
  static const std::shared_ptr<CLI::Formatter> formatter = PortugueseFormatter();
  app.formatter(formatter);
  app.failure_message(FailureMessage);
  // A subcommand takes its group and option group from the app it is added
  // to, but makes its help flag before it takes them: the flag is made
  // again here so that it falls in the Portuguese group.
  app.group("Subcomandos");
  app.option_defaults()->group("Opções");
  app.set_help_flag("-h,--help", "Mostra esta ajuda e sai");
}

}  // namespace ctps::cli
