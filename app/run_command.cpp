// ctps-report run: one run of the report over an SQLite database or a
// PostgreSQL server, printed
// as JSON lines, text or a page format, to standard output or to a file.
// The command line's half: its options made into a RunRequest, the
// problems printed, and the steps of ReportRun (app/report_run.h) taken.
#include <cstdlib>
#include <iostream>
#include <limits>
#include <thread>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/connection_string.h"
#include "app/report_run.h"
#include "app/run_request.h"
#include "host/data/shared_read.h"
#include "host/platform/platform.h"
#include "host/render/pdf_sink.h"
#include "host/render/sink_factory.h"
#include "host/report/given_params.h"
#include "host/report/report_definition.h"
#include "host/sysutils/cancel_token.h"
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
  bool duplex = false;
  int busyTimeoutMs = nrw::data::kDefaultBusyTimeoutMs;
  int renderThreads = nrw::render::DefaultRenderThreads();
  int jobs = 1;
  std::string slice;
  std::string snapshot;
};

// "K/N" with 1 <= K <= N into the request; false for anything else.
bool ReadSlice(const std::string& text, RunRequest& request) {
  const size_t slash = text.find('/');
  int64_t k = 0;
  int64_t n = 0;
  if (slash == std::string::npos || !TryStrToInt64(text.substr(0, slash), k) ||
      !TryStrToInt64(text.substr(slash + 1), n) || k < 1 || n < 1 || k > n || n > 1000000)
    return false;
  request.sliceIndex = static_cast<int>(k - 1);
  request.sliceCount = static_cast<int>(n);
  return true;
}

// What --out would destroy, if it names one of the run's inputs by device
// and inode (so under another name and through links too): the SQLite
// database or the files SQLite keeps its changes in beside it, the report
// definition, the plug-in. Empty when it names none.
std::string InputAt(const RunOptions& o, const nrw::data::DatabaseName& database) {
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

// What the command line asks for, as far as the command line alone tells
// (the definition is read next); nothing, with the usage error in
// `problem`, for the first thing it gets wrong.
std::optional<RunRequest> Plan(const RunOptions& o, std::string& problem) {
  RunRequest request;
  const std::optional<nrw::data::DatabaseName> database = ChooseDatabase(o.db, o.pg);
  if (!database) {
    problem = kOneDatabaseWanted;
    return std::nullopt;
  }
  request.database = *database;
  request.open = {.busyTimeoutMs = o.busyTimeoutMs};
  request.jobs = o.jobs == 0 ? static_cast<int>(std::max(1U, std::thread::hardware_concurrency())) : o.jobs;
  if (!o.slice.empty() && !ReadSlice(o.slice, request)) {
    problem = "--slice espera K/N, com 1 <= K <= N; recebeu '" + o.slice + "'.";
    return std::nullopt;
  }
  if (!o.snapshot.empty()) {
    if (!request.database.server) {
      problem = "--snapshot vale só para o PostgreSQL: o SQLite não exporta snapshots.";
      return std::nullopt;
    }
    try {
      nrw::data::CheckSnapshotName(o.snapshot);
    } catch (const Exception& e) {
      problem = e.Message();
      return std::nullopt;
    }
    request.snapshot = o.snapshot;
  }
  if (const std::string input = InputAt(o, request.database); !input.empty()) {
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
    request.params.emplace_back(name, param.substr(equals + 1));
  }
  if (!o.format.empty()) {
    request.format = *nrw::render::FormatByName(o.format);  // CLI11 checked the name
  } else if (!o.out.empty()) {
    const auto byExtension = nrw::render::FormatByExtension(o.out);
    if (!byExtension) {
      problem = "não sei o formato de '" + o.out + "' pela extensão; use --format.";
      return std::nullopt;
    }
    request.format = *byExtension;
  }
  if (nrw::render::NeedsFile(request.format) && o.out.empty()) {
    problem = "o formato " + nrw::render::FormatName(request.format) +
              " não vai para a saída padrão: dê o arquivo com --out.";
    return std::nullopt;
  }
  request.removed = o.noParams;
  request.sqlDir = o.sqlDir;
  request.plugin = o.plugin;
  request.out = o.out;
  request.renderThreads = o.renderThreads;
  return request;
}

// For the options whose absence means a default (the shipped definition,
// the program's plug-in, standard output, the run's own snapshot, every
// contract): given empty, as a shell gives an unset variable, the value is
// refused, never taken for the default.
CLI::Validator NotEmpty() {
  return CLI::Validator([](const std::string& value) { return value.empty() ? "o valor está vazio" : ""; }, "");
}

// The usage error of `--no-param name`, or "": the name must be one the
// definition declares, and no --param may give it a value the removal would
// then throw away.
std::string RemovalProblem(const RunRequest& request, const std::string& name) {
  for (const auto& [given, value] : request.params)
    if (SameText(given, name))
      return "--no-param " + name + " tira do relatório o parâmetro a que --param " + given +
             " dá valor; use só um dos dois.";
  for (const auto& param : request.definition.params)
    if (SameText(param.name, name)) return "";
  return "--no-param: o relatório não tem o parâmetro '" + name + "'.";
}

// reports/atualizacao_ctps.json in the program's data folder.
std::string ShippedReport() { return nrw::platform::DataDir() + "/reports/atualizacao_ctps.json"; }

// The run's steps, to standard output or the file the request names; a
// Ctrl-C cancels the run (kExitOk, the output saying so).
int Print(const RunRequest& request, const nrw::report::GivenValues& given, nrw::platform::ProgressBar& bar) {
  ReportRun run(request, given);
  try {
    run.LoadPlugin();
    run.OpenDatabase();
    run.OpenOutput(std::cout);
    run.BuildReport();
    const nrw::CancelToken token(nrw::platform::InterruptRequested);
    nrw::platform::InstallInterruptHandler();
    const nrw::report::RunEnd end = run.Print(token, [&bar](int done, int total) { bar.Show(done, total); });
    bar.Finish();
    run.WriteOutput(end);
    return kExitOk;
  } catch (const std::exception& e) {
    const std::string message = run.Failed(e);
    bar.Finish();
    std::cerr << message << "\n";
    return kExitRunError;
  }
}

int Run(RunOptions o) {
  if (o.report.empty()) o.report = ShippedReport();
  std::string problem;
  std::optional<RunRequest> request = Plan(o, problem);
  if (!request) return UsageError(problem);
  // Closed, it is /dev/null now (platform::PrepareProgram): the report
  // would be lost without a word.
  if (request->out.empty() && nrw::platform::StartedClosed(1)) {
    std::cerr << "A saída padrão estava fechada quando o programa começou: o relatório não "
                 "teria aonde ir; dê o arquivo com --out.\n";
    return kExitRunError;
  }
  nrw::platform::ProgressBar bar(std::cerr, !o.quiet && nrw::platform::IsTerminal(2));
  try {
    // Only a PDF records when it was made.
    if (request->format == nrw::render::OutputFormat::Pdf)
      request->creationTime = ReadSourceDateEpoch(std::getenv("SOURCE_DATE_EPOCH"));
    request->definition = nrw::report::LoadReportDefinition(o.report);
    request->definition.layout.duplex = o.duplex;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return kExitRunError;
  }
  for (const std::string& name : request->removed)
    if (const std::string problem = RemovalProblem(*request, name); !problem.empty()) return UsageError(problem);
  const nrw::report::GivenParams given = CheckRequest(*request);
  for (const nrw::report::ParamProblem& each : given.problems) std::cerr << each.message << "\n";
  if (!given.problems.empty()) return kExitRunError;
  for (const std::string& note : given.undeclared) std::cerr << "ctps-report: " << note << "\n";
  return Print(*request, given.values, bar);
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
      ->check(ExistingFolder());
  command->add_option("--report", o->report,
                      "Definição do relatório, em JSON (padrão: reports/atualizacao_ctps.json da pasta de dados, "
                      "PREFIXO/share/ctps-report com o programa em PREFIXO/bin)")
      ->check(NotEmpty());
  command->add_option("--plugin", o->plugin,
                      "Arquivo do plug-in (padrão: " + PluginFileName() + " em PREFIXO/lib/ctps-report)")
      ->check(NotEmpty());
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
  command->add_option("--out", o->out, "Arquivo de saída (padrão: a saída padrão)")
      ->check(NotEmpty());
  command->add_flag("--quiet", o->quiet, "Sem barra de progresso");
  command->add_flag("--duplex", o->duplex,
                    "Completa cada cartão com uma página em branco quando tem número ímpar de páginas, para que "
                    "cada um comece numa página da frente ao imprimir nos dois lados");
  // The bound is what the option's int holds.
  command->add_option("--busy-timeout", o->busyTimeoutMs,
                      "Quanto esperar, em milissegundos, de 0 a 2147483647, por um banco SQLite que outro programa "
                      "bloqueou")
      ->type_name("MS")
      ->check(CLI::Range(0, std::numeric_limits<int>::max()).description(""))
      ->capture_default_str();
  command->add_option("--render-threads", o->renderThreads,
                      "Quantas linhas de execução montam as páginas do PDF, de 1 a 1024 (padrão: os núcleos da "
                      "máquina, até 8)")
      ->type_name("N")
      ->check(CLI::Range(1, 1024).description(""));
  command->add_option("--jobs", o->jobs,
                      "Fatias impressas ao mesmo tempo, de 0 a 256, cada uma em sua conexão, todas sobre o mesmo "
                      "estado do banco (0: uma por núcleo)")
      ->type_name("N")
      ->check(CLI::Validator(CLI::Range(0, 256)).description(""))
      ->capture_default_str();
  command->add_option("--slice", o->slice,
                      "Imprime só a K-ésima de N fatias contíguas dos contratos (as mesmas de --jobs N), "
                      "para juntar depois com merge")
      ->type_name("K/N")
      ->check(NotEmpty());
  command->add_option("--snapshot", o->snapshot,
                      "Lê o banco no snapshot que outra sessão exportou e mantém aberto (ctps-report snapshot; "
                      "só PostgreSQL)")
      ->type_name("NOME")
      ->check(NotEmpty());
}

}  // namespace ctps::cli
