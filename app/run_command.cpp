// ctps-report run: one run of the report over an SQLite database or a
// PostgreSQL server, printed
// as JSON lines, text or a page format, to standard output or to a file.
#include <filesystem>
#include <iostream>
#include <thread>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/connection_string.h"
#include "app/plugin_entry.h"
#include "host/data/Nutildb.h"
#include "host/data/backends/sqlite/sqlite_backend.h"
#include "host/data/shared_read.h"
#include "host/data/sql_repository.h"
#include "host/platform/platform.h"
#include "host/render/pdf_sink.h"
#include "host/render/sink_factory.h"
#include "host/report/given_params.h"
#include "host/report/report_builder.h"
#include "host/report/report_definition.h"
#include "host/report/split/row_slices.h"
#include "host/report/split/sliced_run.h"
#include "host/sysutils/sysutils.h"

namespace ctps::cli {

namespace {

struct RunOptions {
  std::string db;
  std::string pg;
  std::string sqlDir;
  std::string report;  // empty: the shipped definition (ShippedReport)
  std::string plugin;
  std::vector<std::string> params;
  std::vector<std::string> noParams;
  std::string format;
  std::string out;
  bool quiet = false;
  int busyTimeoutMs = nrw::data::kDefaultSqliteBusyTimeoutMs;
  int renderThreads = nrw::render::DefaultRenderThreads();
  int jobs = 1;
  std::string slice;
  std::string snapshot;
};

// What the command line asked for, checked before anything is opened.
struct RunPlan {
  DatabaseArgument database;
  std::vector<std::pair<std::string, std::string>> params;
  nrw::render::OutputFormat format = nrw::render::OutputFormat::Bands;
  int jobs = 1;
  // --slice K/N: the K-th (from 0 here) of N slices; count 0 for the whole.
  int sliceIndex = 0;
  int sliceCount = 0;
  // Printed in slices on threads of their own, spooled and joined, rather
  // than by one instance straight into the sink.
  bool Sliced() const { return jobs > 1 || sliceCount > 0; }
};

// "K/N" with 1 <= K <= N into the plan; false for anything else.
bool ReadSlice(const std::string& text, RunPlan& plan) {
  const size_t slash = text.find('/');
  int64_t k = 0;
  int64_t n = 0;
  if (slash == std::string::npos || !TryStrToInt64(text.substr(0, slash), k) ||
      !TryStrToInt64(text.substr(slash + 1), n) || k < 1 || n < 1 || k > n || n > 1000000)
    return false;
  plan.sliceIndex = static_cast<int>(k - 1);
  plan.sliceCount = static_cast<int>(n);
  return true;
}

// What --out would destroy, if it names one of the run's inputs by device
// and inode (so under another name and through links too): the SQLite
// database or the files SQLite keeps its changes in beside it, the report
// definition, the plug-in. Empty when it names none.
std::string InputAt(const RunOptions& o, const DatabaseArgument& database) {
  const auto same = [&o](const std::string& path) { return nrw::platform::SameFile(o.out, path); };
  if (!database.server)
    for (const char* companion : {"", "-wal", "-journal"})
      if (same(database.text + companion)) return "o banco de dados lido (--db)";
  if (same(o.report)) return "a definição do relatório (--report)";
  std::string plugin = o.plugin;
  try {
    if (plugin.empty()) plugin = DefaultPluginPath();
  } catch (const std::exception&) {
    // No program folder, no plug-in beside it to overwrite; the run says so.
  }
  if (same(plugin)) return "o plug-in (--plugin)";
  return "";
}

std::optional<RunPlan> Plan(const RunOptions& o, std::string& problem) {
  RunPlan plan;
  const std::optional<DatabaseArgument> database = ChooseDatabase(o.db, o.pg);
  if (!database) {
    problem = kOneDatabaseWanted;
    return std::nullopt;
  }
  plan.database = *database;
  plan.jobs = o.jobs == 0 ? static_cast<int>(std::max(1U, std::thread::hardware_concurrency())) : o.jobs;
  if (!o.slice.empty() && !ReadSlice(o.slice, plan)) {
    problem = "--slice espera K/N, com 1 <= K <= N; recebeu '" + o.slice + "'.";
    return std::nullopt;
  }
  if (!o.snapshot.empty()) {
    if (!plan.database.server) {
      problem = "--snapshot vale só para o PostgreSQL: o SQLite não exporta snapshots.";
      return std::nullopt;
    }
    try {
      nrw::data::CheckSnapshotName(o.snapshot);
    } catch (const Exception& e) {
      problem = e.Message();
      return std::nullopt;
    }
  }
  if (const std::string input = InputAt(o, plan.database); !input.empty()) {
    problem = "--out '" + o.out + "' é " + input + "; dê outro arquivo de saída.";
    return std::nullopt;
  }
  for (const std::string& param : o.params) {
    const size_t equals = param.find('=');
    const std::string name = equals == std::string::npos ? "" : Trim(param.substr(0, equals));
    if (name.empty()) {
      problem = "--param espera NOME=VALOR, recebeu '" + param + "'.";
      return std::nullopt;
    }
    plan.params.emplace_back(name, param.substr(equals + 1));
  }
  if (!o.format.empty()) {
    plan.format = *nrw::render::FormatByName(o.format);  // CLI11 checked the name
  } else if (!o.out.empty()) {
    const auto byExtension = nrw::render::FormatByExtension(o.out);
    if (!byExtension) {
      problem = "não sei o formato de '" + o.out + "' pela extensão; use --format.";
      return std::nullopt;
    }
    plan.format = *byExtension;
  }
  if (nrw::render::NeedsFile(plan.format) && o.out.empty()) {
    problem = "o formato " + nrw::render::FormatName(plan.format) +
              " não vai para a saída padrão: dê o arquivo com --out.";
    return std::nullopt;
  }
  return plan;
}

bool Declares(const nrw::report::ReportDefinition& def, const RunPlan& plan, const std::string& name) {
  for (const auto& param : def.params)
    if (SameText(param.name, name)) return true;
  for (const auto& [given, value] : plan.params)
    if (SameText(given, name)) return true;
  return false;
}

std::string MessageOf(const std::exception& e) {
  const auto* exception = dynamic_cast<const Exception*>(&e);
  return exception != nullptr ? exception->Message() : std::string(e.what());
}

// The default connection points at the run's database only while it runs.
struct DefaultConnection {
  explicit DefaultConnection(nrw::data::Connection* connection) { Nutildb::SetDefaultConnection(connection); }
  ~DefaultConnection() { Nutildb::SetDefaultConnection(nullptr); }
};

// reports/atualizacao_ctps.json in the program's data folder.
std::string ShippedReport() { return nrw::platform::DataDir() + "/reports/atualizacao_ctps.json"; }

// The folder a split run's spools spill into: beside the output file, whose
// disk the output takes anyway, or the system's temporary folder.
std::string SpoolFolder(const nrw::platform::OutputFile* file) {
  if (file != nullptr) return std::filesystem::path(file->TempPath()).parent_path().string();
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  return ec ? std::string(".") : temp.string();
}

// The run's connections, every one in its read transaction on one state of
// the database: the first for the main query (and the first slice), one
// more for each further slice a split run may print.
struct Connections {
  std::vector<std::unique_ptr<nrw::data::Connection>> open;
  bool inTransaction = false;

  std::vector<nrw::data::Connection*> All() const {
    std::vector<nrw::data::Connection*> all;
    for (const auto& connection : open) all.push_back(connection.get());
    return all;
  }
  // Ends every transaction. A server that answered neither a statement nor
  // the cancel had its connection cut; the run only read, so nothing is
  // lost, and after a Ctrl-C that failure is no error.
  void Commit(bool cancelledOnServer) {
    inTransaction = false;
    for (const auto& connection : open) {
      try {
        connection->ExecuteDirect("COMMIT");
      } catch (const Exception&) {
        if (!cancelledOnServer) throw;
      }
    }
  }
  void RollBack() noexcept {
    if (!inTransaction) return;
    inTransaction = false;
    for (const auto& connection : open) {
      try {
        connection->ExecuteDirect("ROLLBACK");
      } catch (const std::exception&) {
      }
    }
  }
};

// Opens the run's connections and begins their transactions. One read
// transaction: every query of the run sees one snapshot, and SQLite takes its
// read lock once instead of once per statement. A server gives one snapshot
// only from repeatable read on, and read only keeps the run from writing as
// SQLite's read-only file does.
void OpenConnections(const RunOptions& o, const RunPlan& plan, Connections& connections) {
  const int count = plan.Sliced() ? plan.jobs : 1;
  for (int i = 0; i < count; ++i) connections.open.push_back(OpenDatabase(plan.database));
  // SQLite's check that no commit came between the slices' first reads
  // asks a connection outside every transaction.
  std::unique_ptr<nrw::data::Connection> watcher;
  if (count > 1 && !plan.database.server) watcher = OpenDatabase(plan.database);
  nrw::data::BeginSharedRead(connections.All(), o.snapshot, watcher.get());
  connections.inTransaction = true;
}

// Prints the report's rows (or the slice --slice asks for) in slices on
// --jobs threads with their own connections, joined into the sink in order.
nrw::report::RunEnd PrintSliced(const RunPlan& plan, PluginEntry& plugin, TnrwReport& report,
                                nrw::report::BandSink& sink, const Connections& connections,
                                nrw::platform::ProgressBar& bar, const nrw::platform::OutputFile* file) {
  const int rows = report.GetQueries(0)->GetDataQuery()->RecordCount();
  const nrw::report::RowRange whole = plan.sliceCount > 0
                                          ? nrw::report::SliceRows(rows, plan.sliceIndex, plan.sliceCount)
                                          : nrw::report::RowRange{0, rows};
  nrw::report::SlicedRun run;
  // One slice a thread: each slice pays for a set-up of the plug-in
  // (sliced_run.h), which more and smaller slices would repeat.
  run.ranges = nrw::report::SplitRange(whole, plan.jobs);
  for (const auto& connection : connections.open) run.connections.push_back(connection.get());
  run.imprimir = [&plugin](TObject* slice) { plugin.Imprimir(slice); };
  run.interrupted = [] { return nrw::platform::InterruptRequested(); };
  run.progress = [&bar](int done, int total) { bar.Show(done, total); };
  run.spoolFolder = SpoolFolder(file);
  return nrw::report::RunSliced(report, sink, run);
}

int Run(RunOptions o) {
  if (o.report.empty()) o.report = ShippedReport();
  std::string problem;
  const std::optional<RunPlan> plan = Plan(o, problem);
  if (!plan) return UsageError(problem);

  // Declared in the order they must outlive each other: the plug-in's code
  // and the database outlast the report and its datasets.
  std::unique_ptr<PluginEntry> plugin;
  Connections connections;
  std::unique_ptr<nrw::platform::OutputFile> file;
  std::unique_ptr<nrw::report::BandSink> sink;
  std::unique_ptr<TnrwReport> report;
  nrw::platform::ProgressBar bar(std::cerr, !o.quiet && nrw::platform::IsTerminal(2));
  try {
    const nrw::report::ReportDefinition def = nrw::report::LoadReportDefinition(o.report);
    for (const std::string& name : o.noParams)
      if (!Declares(def, *plan, name)) return UsageError("--no-param: o relatório não tem o parâmetro '" + name + "'.");
    const nrw::report::GivenParams given = nrw::report::CheckGivenParams(def, plan->params);
    for (const std::string& note : given.undeclared) std::cerr << "ctps-report: " << note << "\n";
    if (!o.sqlDir.empty())
      nrw::data::SetRepository(nrw::data::SqlRepository({nrw::data::SqlRepository::ShippedFolder(), o.sqlDir}));
    plugin = std::make_unique<PluginEntry>(o.plugin.empty() ? DefaultPluginPath() : o.plugin);
    nrw::data::SetSqliteBusyTimeout(o.busyTimeoutMs);
    OpenConnections(o, *plan, connections);
    const DefaultConnection connection(connections.open.front().get());

    if (!o.out.empty()) file = std::make_unique<nrw::platform::OutputFile>(o.out);
    std::ostream& stream = file ? file->Stream() : std::cout;
    sink = nrw::render::MakeSink(plan->format, {.stream = &stream,
                                                 .path = file ? file->Target() : "",
                                                 .title = def.title,
                                                 .renderThreads = o.renderThreads});

    try {
      report = nrw::report::BuildReport(def, given.values, o.noParams, *sink);
      bool cancelled = false;
      bool cancelledOnServer = false;
      nrw::platform::InstallInterruptHandler();
      if (plan->Sliced() && report->QueryCount() > 0) {
        cancelled = PrintSliced(*plan, *plugin, *report, *sink, connections, bar, file.get()) ==
                    nrw::report::RunEnd::Cancelled;
        cancelledOnServer = nrw::platform::InterruptRequested();
      } else {
        report->SetProgressDisplay([&bar](int done, int total) { bar.Show(done, total); });
        report->SetCancelProbe([&cancelled] { return cancelled = nrw::platform::InterruptRequested(); });
        try {
          plugin->Imprimir(report.get());
        } catch (const nrw::report::RunCancelled&) {
          // The engine stopped the run in the middle of a card: a cancel as
          // the plug-in's own, which the probe has already recorded.
        } catch (const Exception&) {
          // The Ctrl-C also asks the server to cancel the statement it is
          // running, which then fails: that failure is the cancel the user
          // asked for. A write that failed stays a failure.
          if (!nrw::platform::InterruptRequested() || (file && file->Failed())) throw;
          cancelled = cancelledOnServer = true;
        }
      }
      connections.Commit(cancelledOnServer);
      bar.Finish();
      report->Finish(cancelled ? nrw::report::RunEnd::Cancelled : nrw::report::RunEnd::Completed, "");
      if (file) file->Commit();
      return kExitOk;
    } catch (const std::exception& e) {
      // The output says how it ended even on failure; the error that
      // stopped the run is what the user must see, whatever this adds. A
      // write to the output file that failed is told by its file and reason,
      // whatever the sink made of it.
      const bool writeFailed = file && file->Failed();
      const std::string message = writeFailed ? file->FailureMessage() : MessageOf(e);
      try {
        if (report)
          report->Finish(nrw::report::RunEnd::Error, message);
        else
          sink->EndDocument(nrw::report::RunEnd::Error, message);
      } catch (const std::exception&) {
      }
      if (writeFailed) throw Exception(message);
      throw;
    }
  } catch (const std::exception& e) {
    bar.Finish();
    connections.RollBack();
    std::cerr << MessageOf(e) << "\n";
    return kExitRunError;
  }
}

}  // namespace

void RegisterRunCommand(CLI::App& app) {
  auto o = std::make_shared<RunOptions>();
  CLI::App* command = AddCommand(app, "run", "Imprime o relatório", [o] { return Run(*o); });
  CLI::Option* db =
      command->add_option("--db", o->db, "Banco SQLite a ler (aberto só para leitura), ou um URI postgresql://");
  command->add_option("--pg", o->pg, "Servidor PostgreSQL a ler, por uma conexão da libpq ('host=... dbname=...')")
      ->type_name("CONEXAO")
      ->excludes(db);
  command->add_option("--sql-dir", o->sqlDir, "Pasta de consultas NOME.sql posta sobre o repositório do host "
                      "(padrão: nenhuma; o repositório é PREFIXO/share/ctps-report/sql)")
      ->type_name("PASTA")
      // The check's own label ("DIR") would follow the Portuguese one.
      ->check(CLI::Validator(CLI::ExistingDirectory).description(""));
  command->add_option("--report", o->report,
                      "Definição do relatório, em JSON (padrão: reports/atualizacao_ctps.json da pasta de dados, "
                      "PREFIXO/share/ctps-report com o programa em PREFIXO/bin)");
  command->add_option("--plugin", o->plugin,
                      "Arquivo do plug-in (padrão: " + PluginFileName() + " em PREFIXO/lib/ctps-report)");
  command->add_option("--param", o->params, "Dá valor a um parâmetro (acrescenta-o se a definição não o tem)")
      ->type_name("NOME=VALOR")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  command->add_option("--no-param", o->noParams, "Tira do relatório um parâmetro da definição")
      ->type_name("NOME")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  command->add_option("--format", o->format, "Formato da saída (padrão: pela extensão de --out, ou bands)")
      ->type_name("FORMATO")
      ->check(CLI::IsMember({"bands", "text", "pdf", "html"}));
  command->add_option("--out", o->out, "Arquivo de saída (padrão: a saída padrão)");
  command->add_flag("--quiet", o->quiet, "Sem barra de progresso");
  command->add_option("--busy-timeout", o->busyTimeoutMs,
                      "Quanto esperar, em milissegundos, por um banco SQLite que outro programa bloqueou")
      ->type_name("MS")
      ->check(CLI::Validator(CLI::NonNegativeNumber).description(""))
      ->capture_default_str();
  command->add_option("--render-threads", o->renderThreads,
                      "Quantas linhas de execução montam as páginas do PDF (padrão: os núcleos da máquina, "
                      "no máximo 8)")
      ->type_name("N")
      ->check(CLI::Range(1, 1024).description(""));
  command->add_option("--jobs", o->jobs,
                      "Fatias impressas ao mesmo tempo, cada uma em sua conexão, todas sobre o mesmo estado do "
                      "banco (0: uma por núcleo)")
      ->type_name("N")
      ->check(CLI::Validator(CLI::Range(0, 256)).description(""))
      ->capture_default_str();
  command->add_option("--slice", o->slice,
                      "Imprime só a K-ésima de N fatias contíguas dos contratos (as mesmas de --jobs N), "
                      "para juntar depois com merge")
      ->type_name("K/N");
  command->add_option("--snapshot", o->snapshot,
                      "Lê o banco no snapshot que outra sessão exportou e mantém aberto (ctps-report snapshot; "
                      "só PostgreSQL)")
      ->type_name("NOME");
}

}  // namespace ctps::cli
