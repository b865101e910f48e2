// ctps-report demo: the demo payroll database and its work cards.
#include <iostream>
#include <memory>
#include <optional>

#include "app/commands.h"
#include "app/connection_string.h"
#include "demo/demo_database.h"
#include "demo/demo_file.h"
#include "host/data/open_database.h"
#include "host/sysutils/sysutils.h"

namespace ctps::cli {

namespace {

struct DemoArguments {
  std::string db;
  std::string pg;
  nrw::demo::DemoOptions options;
  bool force = false;
};

}  // namespace

void RegisterDemoCommand(CLI::App& app) {
  auto args = std::make_shared<DemoArguments>();
  const char* description = "Cria o banco de demonstração (SQLite ou PostgreSQL) com dados fictícios";
  CLI::App* command = AddCommand(app, "demo", description, [args] {
    const std::optional<nrw::data::DatabaseName> target = ChooseDatabase(args->db, args->pg);
    if (!target) return UsageError(kOneDatabaseWanted);
    if (target->server && args->force)
      return UsageError("--force vale só para um arquivo SQLite: no PostgreSQL o banco precisa estar vazio.");
    try {
      if (!target->server) {
        nrw::demo::WriteDemoDatabaseFile(target->text, args->options, args->force);
      } else {
        // Tables already there make the load fail and roll back: a server's
        // database is never replaced.
        auto db = nrw::data::OpenDatabase(*target);
        nrw::demo::CreateDemoDatabase(*db, args->options);
      }
    } catch (const Exception& e) {
      std::cerr << "ctps-report: " << e.Message() << "\n";
      return kExitRunError;
    }
    std::cout << "Banco de demonstração: " << target->Shown() << " (" << args->options.contracts << " contratos)\n"
              << "Período dos dados: " << nrw::demo::kDemoPeriodStart << " a " << nrw::demo::kDemoPeriodEnd
              << ", emissão em " << nrw::demo::kDemoEmissionDate << "\n"
              << std::flush;
    return kExitOk;
  });
  CLI::Option* db = command->add_option("--db", args->db, "Arquivo do banco a criar, ou um URI postgresql://");
  command->add_option("--pg", args->pg, "Servidor PostgreSQL cujo banco, vazio, recebe o esquema e os dados")
      ->type_name("CONEXAO")
      ->excludes(db);
  command->add_option("--contracts", args->options.contracts, "Número de contratos (padrão: 40)")
      ->type_name("N")
      ->check(CLI::Range(0, 10000000).description("de 0 a 10000000"));
  command->add_option("--seed", args->options.seed, "Semente dos dados (a mesma semente dá o mesmo banco)");
  command->add_flag("--force", args->force, "Substitui um arquivo já existente");
}

}  // namespace ctps::cli
