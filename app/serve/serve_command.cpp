// ctps-report serve: the report in the browser. Listens on the loopback
// interface, prints the address to open (with the token every request must
// carry), and serves the page and its API (api.h) until Ctrl-C or SIGTERM
// (on Windows Ctrl-C, Ctrl-Break or the console closed), which cancel the
// run under way and remove every output.
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include "app/commands.h"
#include "app/connection_string.h"
#include "app/serve/api.h"
#include "app/serve/run_manager.h"
#include "app/wait_for_stop.h"
#include "host/platform/platform.h"
#include "host/report/report_definition.h"
#include "host/sysutils/sysutils.h"

namespace ctps::cli {

namespace {

struct ServeOptions {
  std::string db;
  std::string pg;
  // Port 0 makes Serve ask for a free port; the one actually bound appears in the printed address.
  std::string listen = "127.0.0.1:0";
  std::string report;
  std::string plugin;
  std::string sqlDir;
};

// 32 hexadecimal digits from the system's source of randomness.
std::string NewToken() {
  std::random_device random;
  std::string token;
  for (int i = 0; i < 4; ++i) {
    // Eight digits and the terminating NUL. The zero padding keeps the length fixed: a draw of
    // 0x1a2b adds "00001a2b", so four draws give 32 digits.
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    token += part;
  }
  return token;
}

// The folder of the server's outputs, its user's alone, removed whole when
// it goes.
class PrivateFolder {
 public:
  PrivateFolder() : path_(nrw::platform::MakePrivateTempFolder("ctps-report-serve-")) {
    // A constructor that throws leaves no object to destroy, so the destructor never calls
    // remove_all with an empty path.
    if (path_.empty()) throw Exception("Não foi possível criar a pasta temporária das saídas.");
  }
  ~PrivateFolder() {
    // With an error_code, remove_all reports a failed removal there instead of throwing out of the
    // destructor; the result is ignored.
    std::error_code ec;
    std::filesystem::remove_all(nrw::platform::Utf8Path(path_), ec);
  }
  // A copy would remove the folder while the other object still relied on it.
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Compares the text alone, resolving nothing, and expects an IPv6 address without its brackets.
// Serve uses it only to decide whether to print the warning.
bool IsLoopback(const std::string& host) { return host == "127.0.0.1" || host == "localhost" || host == "::1"; }

// Milliseconds from the environment: unset, unreadable or negative gives 0, and a larger value is
// capped before it is narrowed to int, so "90000" gives 60000.
int SlowMs() {
  int64_t ms = 0;
  const char* text = std::getenv("CTPS_SERVE_SLOW_MS");
  if (text == nullptr || !TryStrToInt64(text, ms) || ms < 0) return 0;
  return static_cast<int>(std::min<int64_t>(ms, 60000));
}

int Serve(const ServeOptions& o) {
  const std::optional<nrw::data::DatabaseName> database = ChooseDatabase(o.db, o.pg);
  if (!database) return UsageError(kOneDatabaseWanted);
  // The last colon separates the port, since an IPv6 address has colons of its own: "[::1]:8080"
  // splits at index 5 into "[::1]" and 8080. An empty host, as in ":8080", is refused below.
  const size_t colon = o.listen.rfind(':');
  int64_t port = -1;
  if (colon == std::string::npos || colon == 0 || !TryStrToInt64(o.listen.substr(colon + 1), port) || port < 0 ||
      port > 65535)
    return UsageError("--listen espera ENDERECO:PORTA (0: uma porta livre), recebeu '" + o.listen + "'.");
  std::string host = o.listen.substr(0, colon);
  // An IPv6 address comes in brackets, as in an address to open.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

  // Taken by the main thread alone, before any thread starts.
  StopRequests stops;

  RunRequest base;
  base.database = *database;
  base.plugin = o.plugin;
  base.sqlDir = o.sqlDir;
  try {
    base.definition = nrw::report::LoadReportDefinition(
        o.report.empty() ? nrw::platform::DataDir() + "/reports/atualizacao_ctps.json" : o.report);
    // The order of these declarations matters: destruction runs backwards, so the server goes
    // before the run manager it points to, and the folder is removed after both. `stops`, declared
    // outside the try, outlives them all, which keeps a Windows closing handler waiting until the
    // outputs are removed.
    const PrivateFolder folder;
    serve::RunManager runs(base, folder.Path(), SlowMs());
    httplib::Server server;
    // The address stays empty until the bind below tells the port.
    serve::ApiContext context{.token = NewToken(), .address = "", .webDir = nrw::platform::DataDir() + "/web",
                              .runs = &runs};
    serve::InstallApi(server, context);
    // Both ways of binding end in one number: the port in use, or a value that is not positive on
    // failure.
    const int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, static_cast<int>(port))
                                                                     ? static_cast<int>(port) : -1);
    if (bound <= 0) throw Exception("Não foi possível escutar em " + o.listen + ".");
    // An IPv6 host gets its brackets back, or its colons would run into the port's: "::1" on 8080
    // is shown as "[::1]:8080".
    const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    context.address = shownHost + ":" + std::to_string(bound);
    context.anyAddress = host == "0.0.0.0" || host == "::";
    if (!IsLoopback(host))
      std::cerr << "ctps-report: aviso: escutando em " << host
                << ", fora da interface local; outras máquinas alcançam o servidor (o código ainda é exigido).\n";
    // Binding is already done, so its failure was reported on the main thread. The address fields
    // are also complete before this thread can serve a request.
    std::thread listening([&server] { server.listen_after_bind(); });
    // Standard output carries the address alone, with the messages on standard error; endl flushes
    // it, so a program reading through a pipe gets it at once.
    std::cout << "http://" << context.address << "/?token=" << context.token << std::endl;
    std::cerr << "ctps-report: abra o endereço acima no navegador. Para encerrar: Ctrl-C.\n" << std::flush;
    stops.Wait();
    // Runs are cancelled before the server stops, because listen_after_bind waits for handlers
    // under way. The stop makes that call return, and the join must come before `listening` is
    // destroyed, since destroying a joinable thread terminates the program.
    runs.CancelAll();
    server.stop();
    listening.join();
  } catch (const std::exception& e) {
    std::cerr << "ctps-report: " << e.what() << "\n";
    return kExitRunError;
  }
  std::cerr << "ctps-report: servidor encerrado.\n";
  return kExitOk;
}

}  // namespace

void RegisterServeCommand(CLI::App& app) {
  // The options are shared with the callback because parsing fills them, and the command runs,
  // after this function has returned.
  auto o = std::make_shared<ServeOptions>();
  CLI::App* command = AddCommand(app, "serve",
                                 "Serve a página do relatório no navegador (escolher, executar, acompanhar, ver e "
                                 "salvar) até Ctrl-C ou SIGTERM",
                                 [o] { return Serve(*o); });
  CLI::Option* db = command->add_option("--db", o->db, "Banco SQLite a ler, ou um URI postgresql://");
  command->add_option("--pg", o->pg, "Servidor PostgreSQL, por uma conexão da libpq ('host=... dbname=...')")
      ->type_name("CONEXAO")
      ->excludes(db);
  command->add_option("--listen", o->listen,
                      "Endereço e porta em que escutar (padrão: 127.0.0.1:0, a interface local numa porta livre)")
      ->type_name("ENDERECO:PORTA");
  command->add_option("--report", o->report, "Definição do relatório, em JSON (padrão: a instalada)");
  command->add_option("--plugin", o->plugin, "Arquivo do plug-in (padrão: " + PluginFileName() + " instalado)");
  command->add_option("--sql-dir", o->sqlDir, "Pasta de consultas NOME.sql posta sobre as instaladas")
      ->type_name("PASTA")
      ->check(ExistingFolder());
}

}  // namespace ctps::cli
