// The plug-in is checked before the host calls it, through the built
// ctps-report: a file that is no loadable library (cut short by an
// interrupted install too) and a class reference that is not the
// plug-in's own are refused with a message naming the file; a name without
// a folder is a file of the current folder; a plug-in that crashes in
// Imprimir leaves no temporary output behind.
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/background_program.h"
#include "app/program_fixture.h"

namespace {

using ctps::test::BackgroundProgram;
using ctps::test::Outcome;
using ctps::test::ReadAll;
namespace fs = std::filesystem;

std::string RealPlugin() { return std::string(CTPS_BINARY_DIR) + "/lib/ctps-report/libxeloORAtualizacaoCTPS.so"; }

// An environment variable for the programs a test starts, put back after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class PluginLoading : public ctps::test::ProgramTest {
 protected:
  // `run` to a text file in the folder, then `version`, each given
  // `--plugin plugin`: both must refuse it with exit 1 and `message` on
  // standard error, the run writing nothing and leaving nothing.
  void ExpectRefused(const std::string& plugin, const std::string& message) {
    const std::vector<std::string> before = Leftovers();
    const Outcome run = Ctps({"run", "--db", db_, "--plugin", plugin, "--out", (dir_ / "cartoes.txt").string()});
    EXPECT_EQ(run.status, 1) << "run: " << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << "run: " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Leftovers(), before) << "run wrote beside its target";
    const Outcome version = Ctps({"version", "--plugin", plugin});
    EXPECT_EQ(version.status, 1) << "version: " << version.err;
    EXPECT_NE(version.err.find(message), std::string::npos) << "version: " << version.err;
    EXPECT_EQ(version.out, "nrwhost 1.0.0\n");
  }
};

// An interrupted install leaves the plug-in cut short: the loader maps its
// segments by its headers and the first page past the end faulted (SIGBUS,
// no message) in run and in version.
TEST_F(PluginLoading, AFileThatIsNoWholeLibraryIsRefusedNamingIt) {
  const std::string whole = ReadAll(RealPlugin());
  ASSERT_GT(whole.size(), 8192u);
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;
  };
  const std::string incomplete = "o arquivo está incompleto (tem ";
  const std::string notALibrary = "não é uma biblioteca compartilhada";
  const Case cases[] = {
      {"vazio.so", "", notALibrary},
      {"texto.so", "isto não é um plug-in\n", notALibrary},
      {"so-o-cabecalho.so", whole.substr(0, 64), incomplete + "64 bytes, e seus cabeçalhos descrevem " +
                                                     std::to_string(whole.size()) + "); reinstale-o"},
      {"primeira-pagina.so", whole.substr(0, 4096), incomplete + "4096 bytes"},
      {"metade.so", whole.substr(0, whole.size() / 2), incomplete},
      {"sem-o-ultimo-byte.so", whole.substr(0, whole.size() - 1), incomplete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path plugin = dir_ / c.name;
    std::ofstream(plugin, std::ios::binary) << c.bytes;
    ExpectRefused(plugin.string(), "Não foi possível carregar o plug-in '" + plugin.string() + "': " + c.reason);
    fs::remove(plugin);
  }
  const fs::path folder = dir_ / "pasta.so";
  fs::create_directory(folder);
  ExpectRefused(folder.string(), "Não foi possível carregar o plug-in '" + folder.string() + "': é uma pasta");
}

// ClassDll's answer is checked before anything is read at it: it must lie
// in the plug-in's own image and carry the class's mark. A null one made
// run exit 0 with only its end line, and version say "FClassDll está nil";
// a wild one made version crash.
TEST_F(PluginLoading, AClassThatIsNotThePluginsOwnIsRefused) {
  const std::string plugin = CTPS_FAULTY_PLUGIN;
  {
    const Outcome sound = Ctps({"version", "--plugin", plugin});
    ASSERT_EQ(sound.status, 0) << sound.err;
    EXPECT_EQ(sound.out, "nrwhost 1.0.0\nTFaultyPlugin [versao: 0.0.0]\n") << "the unbroken plug-in loads";
  }
  const std::string unknown =
      "O plug-in '" + plugin + "' não é um plug-in de relatório deste programa: o relatório que ele registra não é "
      "reconhecido.";
  const std::pair<const char*, std::string> cases[] = {
      {"null-class", "O plug-in '" + plugin +
                         "' não registrou nenhum relatório: está incompleto, ou não é um plug-in deste programa."},
      {"foreign-class", unknown},  // the host's own class: marked, but not the plug-in's
      {"unmarked-class", unknown},
      {"wild-class", unknown},
  };
  for (const auto& [fault, message] : cases) {
    SCOPED_TRACE(fault);
    const ScopedEnv broken("CTPS_FAULT", fault);
    ExpectRefused(plugin, message);
  }
}

// dlopen looked a bare name up in the loader's path: LD_LIBRARY_PATH
// decided what code ran, and `--plugin libc.so.6` loaded the C library.
TEST_F(PluginLoading, ANameWithoutAFolderIsAFileOfTheCurrentFolder) {
  fs::copy_file(RealPlugin(), dir_ / "meu-plugin.so");
  const Outcome here = Ctps({"version", "--plugin", "meu-plugin.so"}, true);
  EXPECT_EQ(here.status, 0) << here.err;
  EXPECT_EQ(here.out, "nrwhost 1.0.0\nTxeloORAtualizaCart [versao: 1.1.4.0]\n");

  const fs::path elsewhere = dir_ / "outra-pasta";
  fs::create_directory(elsewhere);
  fs::copy_file(RealPlugin(), elsewhere / "outro-plugin.so");
  const ScopedEnv path("LD_LIBRARY_PATH", elsewhere.string());
  for (const char* name : {"libc.so.6", "outro-plugin.so"}) {
    SCOPED_TRACE(name);
    const Outcome refused = Ctps({"version", "--plugin", name}, true);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, std::string("Não foi possível carregar o plug-in '") + name +
                               "': arquivo ou pasta inexistente\n");
  }
}

// A crash in the plug-in's run ends the process by its signal, as before,
// but the temporary output goes first and the earlier file at --out stays.
// A sanitizer's own handler of these signals would report the crash and
// keep the file: the child runs with it off.
TEST_F(PluginLoading, ACrashInImprimirRemovesTheTemporaryOutput) {
  const std::string off = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
  const char* asan = std::getenv("ASAN_OPTIONS");
  const char* ubsan = std::getenv("UBSAN_OPTIONS");
  const ScopedEnv asanOff("ASAN_OPTIONS", (asan != nullptr ? std::string(asan) + ":" : "") + off);
  const ScopedEnv ubsanOff("UBSAN_OPTIONS", (ubsan != nullptr ? std::string(ubsan) + ":" : "") + off);
  // No core files from the crashes.
  rlimit core{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
  const rlimit none{0, core.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &none), 0);

  const fs::path target = dir_ / "cartoes.txt";
  const std::string out = (dir_.parent_path() / (dir_.filename().string() + ".stdout")).string();
  const std::string err = (dir_.parent_path() / (dir_.filename().string() + ".stderr")).string();
  for (const auto& [name, number] : {std::pair{"SIGSEGV", SIGSEGV}, std::pair{"SIGBUS", SIGBUS},
                                     std::pair{"SIGFPE", SIGFPE}, std::pair{"SIGILL", SIGILL},
                                     std::pair{"SIGABRT", SIGABRT}}) {
    SCOPED_TRACE(name);
    std::ofstream(target, std::ios::binary) << "anterior\n";
    const ScopedEnv crash("CTPS_FAULT", name);
    BackgroundProgram program({"run", "--db", db_, "--plugin", CTPS_FAULTY_PLUGIN, "--out", target.string()}, out,
                              err);
    ASSERT_TRUE(program.Started());
    program.WaitUpTo(60);
    const int raw = program.Raw();
    ASSERT_TRUE(WIFSIGNALED(raw)) << "exit " << WEXITSTATUS(raw) << ": " << ReadAll(err);
    EXPECT_EQ(WTERMSIG(raw), number);
    EXPECT_EQ(ReadAll(target), "anterior\n");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"cartoes.txt"}) << "the temporary output was left";
  }
  fs::remove(out);
  fs::remove(err);
  ::setrlimit(RLIMIT_CORE, &core);
}

}  // namespace
