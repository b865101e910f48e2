// ctps-report demo: the demo payroll database and its work cards.
#include <iostream>
#include <memory>

#include "app/commands.h"
#include "demo/demo_file.h"
#include "host/sysutils/sysutils.h"

namespace ctps::cli {

namespace {

struct DemoArguments {
  std::string db;
  nrw::demo::DemoOptions options;
  bool force = false;
};

}  // namespace

void RegisterDemoCommand(CLI::App& app) {
  auto args = std::make_shared<DemoArguments>();
  CLI::App* command = AddCommand(app, "demo", "Cria o banco de demonstração (SQLite) com dados fictícios", [args] {
    try {
      nrw::demo::WriteDemoDatabaseFile(args->db, args->options, args->force);
    } catch (const Exception& e) {
      std::cerr << "ctps-report: " << e.Message() << "\n";
      return kExitRunError;
    }
    std::cout << "Banco de demonstração: " << args->db << " (" << args->options.contracts << " contratos)\n"
              << "Período dos dados: " << nrw::demo::kDemoPeriodStart << " a " << nrw::demo::kDemoPeriodEnd
              << ", emissão em " << nrw::demo::kDemoEmissionDate << "\n"
              << std::flush;
    return kExitOk;
  });
  command->add_option("--db", args->db, "Arquivo do banco a criar")->required();
  command->add_option("--contracts", args->options.contracts, "Número de contratos (padrão: 40)")
      ->check(CLI::Range(0, 10000000));
  command->add_option("--seed", args->options.seed, "Semente dos dados (a mesma semente dá o mesmo banco)");
  command->add_flag("--force", args->force, "Substitui um arquivo já existente");
}

}  // namespace ctps::cli
