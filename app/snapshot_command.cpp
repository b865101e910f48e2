// ctps-report snapshot: exports one snapshot of a PostgreSQL server's data
// and holds it open, so that runs of the report on other machines
// (run --slice K/N --snapshot NAME) all read the same committed state.
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/commands.h"
#include "app/connection_string.h"
#include "app/wait_for_stop.h"
#include "host/data/open_database.h"
#include "host/platform/platform.h"
#include "host/sysutils/sysutils.h"

namespace ctps::cli {

namespace {

struct SnapshotOptions {
  std::string db;
  std::string pg;
  bool quiet = false;
};

// The snapshot of the transaction under way on `db`, which must be
// repeatable read or serializable for the name to stay valid.
std::string ExportSnapshot(nrw::data::Connection& db) {
  const std::unique_ptr<nrw::data::Statement> exported = db.Prepare("Select pg_export_snapshot()", "Instantaneo");
  exported->Execute();
  if (!exported->Step()) throw Exception("O servidor não exportou o instantâneo.");
  return std::string(exported->ColumnText(0));
}

int Snapshot(const SnapshotOptions& o) {
  const std::optional<nrw::data::DatabaseName> database = ChooseDatabase(o.db, o.pg);
  if (!database) return UsageError(kOneDatabaseWanted);
  if (!database->server)
    return UsageError("um instantâneo exportado só existe no PostgreSQL: dê o servidor com --pg CONEXAO ou um URI "
                      "postgresql:// em --db (um banco SQLite é lido num estado só por run --jobs N).");
  // Closed, it is /dev/null now (platform::PrepareProgram): the name would
  // be lost, and the snapshot held for nobody.
  if (nrw::platform::StartedClosed(1)) {
    std::cerr << "A saída padrão estava fechada quando o programa começou: o nome do instantâneo não teria "
                 "aonde ir.\n";
    return kExitRunError;
  }
  std::unique_ptr<nrw::data::Connection> db;
  try {
    db = nrw::data::OpenDatabase(*database);
    // Read only: the snapshot's holder never writes. Repeatable read: the
    // transaction keeps one snapshot from its first query to its end, the
    // one exported, which stays importable while the transaction is open.
    db->ExecuteDirect("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    const std::string name = ExportSnapshot(*db);
    std::cout << name << std::endl;
    if (!std::cout) throw Exception("Não foi possível escrever o nome do instantâneo na saída padrão.");
    if (!o.quiet)
      std::cerr << "ctps-report: instantâneo " << name << " de " << database->Shown()
                << " aberto; as partes o usam com run --snapshot " << name
                << ". Para encerrar: Ctrl-C, ou feche a entrada padrão.\n"
                << std::flush;
    std::string why;
    if (WaitForStop([&db, &why] { return db->SessionEnded(&why); }) == StopReason::Lost)
      throw Exception("o servidor encerrou a sessão do instantâneo " + name +
                      "; as partes que ainda não começaram não podem mais importá-lo" +
                      (why.empty() ? std::string(".") : " (" + why + ")."));
    db->ExecuteDirect("COMMIT");
  } catch (const Exception& e) {
    std::cerr << "ctps-report: " << e.Message() << "\n";
    return kExitRunError;
  }
  if (!o.quiet) std::cerr << "ctps-report: instantâneo encerrado.\n";
  return kExitOk;
}

}  // namespace

void RegisterSnapshotCommand(CLI::App& app) {
  auto o = std::make_shared<SnapshotOptions>();
  CLI::App* command =
      AddCommand(app, "snapshot",
                 "Exporta um instantâneo dos dados de um servidor PostgreSQL, escreve o nome na saída padrão e o "
                 "mantém aberto até Ctrl-C, SIGTERM ou o fim da entrada padrão",
                 [o] { return Snapshot(*o); });
  CLI::Option* db = command->add_option("--db", o->db, "URI postgresql:// do servidor");
  command->add_option("--pg", o->pg, "Servidor PostgreSQL, por uma conexão da libpq ('host=... dbname=...')")
      ->type_name("CONEXAO")
      ->excludes(db);
  command->add_flag("--quiet", o->quiet, "Sem avisos na saída de erros");
}

}  // namespace ctps::cli
