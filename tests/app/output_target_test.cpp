// What --out does to the files it names, through ctps-report: a write that
// fails (a full disk, a file size limit) ends the run with exit 1 naming the
// file and keeps the earlier file byte for byte, in every format; an --out
// that is one of the run's inputs is refused before anything is opened; the
// new file keeps the mode of the one it replaces (its owner's only when
// there was none) and a symbolic link leads the file to the link's target;
// SIGTERM and SIGHUP end the run leaving no temporary file behind; an --out
// that is no regular file (a device, a FIFO, a socket, a folder) is refused
// and left as it is, by every command that writes one.
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "app/program_fixture.h"

namespace {

using namespace ctps::test;
using ::testing::HasSubstr;

constexpr const char* kTargets[] = {"cartoes.jsonl", "cartoes.txt", "cartoes.html", "cartoes.pdf"};

// While it lives, files the program writes stop at `bytes` (RLIMIT_FSIZE,
// inherited by the programs the test starts), a write past it failing with
// EFBIG as on a full disk; SIGXFSZ is ignored so the write fails instead of
// the signal ending the program.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*savedHandler_)(int) = SIG_DFL;
};

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

class OutputTarget : public ProgramTest {
 protected:
  Outcome Run(std::vector<std::string> args) const {
    args.insert(args.begin(), {"run", "--db", db_, "--quiet"});
    return Ctps(args);
  }

  // Starts the program with `args` writing `target` (which holds
  // "anterior\n"), sends `signal` once the temporary file beside the target
  // holds more than `bytes`, and checks that the program ended with
  // `status` as a shell shows it, the earlier file unchanged and no
  // temporary file left.
  void SignalWhileWriting(const std::vector<std::string>& args, const fs::path& target, uintmax_t bytes, int signal,
                          int status) const {
    std::ofstream(target) << "anterior\n";
    const std::string program = Program();
    std::vector<const char*> argv = {program.c_str()};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::execv(program.c_str(), const_cast<char* const*>(argv.data()));
      ::_exit(127);
    }
    const std::string temporary = "." + target.filename().string() + ".tmp-";
    bool writing = false;
    for (int i = 0; i < 1500 && !writing; ++i) {
      for (const auto& name : Leftovers()) {
        std::error_code ec;
        writing = writing || (name.rfind(temporary, 0) == 0 && fs::file_size(dir_ / name, ec) > bytes);
      }
      if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(child, signal);
    int raw = 0;
    ::waitpid(child, &raw, 0);
    ASSERT_TRUE(writing) << "the temporary file did not grow in half a minute";
    EXPECT_EQ(WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw), status);
    EXPECT_TRUE(ReadAll(target) == "anterior\n") << "the earlier file was replaced";
    EXPECT_EQ(Leftovers(), std::vector<std::string>{target.filename().string()});
  }
};

// The limit falls one byte short of the whole file, so only the last write
// fails (for a PDF, the document's tail written as it closes), and at a
// tenth of it, so a write in the middle of the run fails.
TEST_F(OutputTarget, AWriteThatFailsEndsTheRunNamingTheFileAndKeepsTheEarlierOne) {
  for (const char* name : kTargets) {
    const fs::path whole = dir_ / (std::string("inteiro-") + name);
    ASSERT_EQ(Run({"--out", whole.string()}).status, 0);
    const auto size = fs::file_size(whole);
    fs::remove(whole);
    for (const rlim_t limit : {static_cast<rlim_t>(size - 1), static_cast<rlim_t>(size / 10)}) {
      SCOPED_TRACE(std::string(name) + " limited to " + std::to_string(limit) + " of " + std::to_string(size));
      const fs::path target = dir_ / name;
      std::ofstream(target, std::ios::binary) << "arquivo anterior\n";
      Outcome run;
      {
        const FileSizeLimit full(limit);
        run = Run({"--out", target.string()});
      }
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_EQ(run.err, "Não foi possível gravar '" + target.string() + "': arquivo maior que o tamanho permitido\n");
      EXPECT_TRUE(ReadAll(target) == "arquivo anterior\n") << "the earlier file was replaced";
      EXPECT_EQ(Leftovers(), std::vector<std::string>{name}) << "no temporary file stays";
      fs::remove(target);
    }
  }
}

// The same file by device and inode, whatever the name: under its own, a
// hard link's, a symbolic link's. Exit 2, and the file as it was.
TEST_F(OutputTarget, AnOutThatIsOneOfTheRunsInputsIsRefused) {
  const fs::path report = dir_ / "relatorio.json";
  fs::copy_file(std::string(CTPS_SOURCE_DIR) + "/reports/atualizacao_ctps.json", report);
  const fs::path plugin = dir_ / "plugin.so";
  fs::copy_file(std::string(CTPS_BINARY_DIR) + "/lib/ctps-report/libxeloORAtualizacaoCTPS.so", plugin);
  fs::create_hard_link(db_, dir_ / "outro-nome.db");
  fs::create_symlink(db_, dir_ / "atalho.pdf");
  fs::create_hard_link(report, dir_ / "relatorio.txt");
  fs::create_hard_link(plugin, dir_ / "plugin.html");
  const std::string database = "o banco de dados lido (--db)";
  struct Case {
    fs::path out;
    std::vector<std::string> extra;
    std::string input;
    fs::path file;
  };
  const std::vector<Case> cases = {
      {db_, {"--format", "pdf"}, database, db_},
      {dir_ / "outro-nome.db", {"--format", "text"}, database, db_},
      {dir_ / "atalho.pdf", {}, database, db_},
      {dir_ / "relatorio.txt", {"--report", report.string()}, "a definição do relatório (--report)", report},
      {dir_ / "plugin.html", {"--plugin", plugin.string()}, "o plug-in (--plugin)", plugin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out.string());
    const std::string before = ReadAll(c.file);
    const auto files = Files();
    std::vector<std::string> args = {"--out", c.out.string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Outcome run = Run(args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err, "ctps-report: --out '" + c.out.string() + "' é " + c.input + "; dê outro arquivo de saída.\n");
    EXPECT_TRUE(ReadAll(c.file) == before) << "the input was overwritten";
    EXPECT_EQ(Files(), files);
  }
}

TEST_F(OutputTarget, TheNewFileKeepsTheModeItReplacesAndIsTheOwnersOnlyWhenNew) {
  const mode_t savedMask = ::umask(022);
  struct Case {
    const char* name;
    int earlierMode;  // -1: no earlier file
    mode_t expected;
  };
  const Case cases[] = {
      {"novo.txt", -1, 0600},
      {"privado.pdf", 0600, 0600},
      {"grupo.html", 0640, 0640},
      {"publico.jsonl", 0644, 0644},
      {"somente-leitura.txt", 0400, 0400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir_ / c.name;
    if (c.earlierMode >= 0) {
      std::ofstream(target) << "anterior\n";
      fs::permissions(target, static_cast<fs::perms>(c.earlierMode));
    }
    const Outcome run = Run({"--out", target.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadAll(target), "anterior\n");
    EXPECT_EQ(ModeOf(target), c.expected);
  }
  ::umask(savedMask);
}

// The link stays a link, its target gets the report, and the temporary file
// was made beside the target (no file stays in either folder).
TEST_F(OutputTarget, AnOutThatIsASymbolicLinkWritesWhereTheLinkLeads) {
  const fs::path elsewhere = dir_ / "arquivo";
  fs::create_directories(elsewhere);
  const fs::path real = elsewhere / "cartoes.txt";
  std::ofstream(real) << "anterior\n";
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(fs::path("arquivo") / "cartoes.txt", dir_ / "atalho.txt");
  const Outcome run = Run({"--out", (dir_ / "atalho.txt").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "atalho.txt"));
  EXPECT_EQ(fs::read_symlink(dir_ / "atalho.txt"), fs::path("arquivo") / "cartoes.txt");
  EXPECT_THAT(ReadAll(real), HasSubstr("Assinatura do empregador"));
  EXPECT_EQ(ModeOf(real), 0600u);
  EXPECT_EQ(Leftovers(), (std::vector<std::string>{"arquivo", "atalho.txt"}));
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(elsewhere)) beside.push_back(entry.path().filename().string());
  EXPECT_EQ(beside, std::vector<std::string>{"cartoes.txt"});
}

// A long PDF run signalled once pages reached the temporary file: the run
// ends with the signal's status as a shell shows it, the temporary file is
// gone and the earlier file at --out is as it was.
TEST_F(OutputTarget, SigtermAndSighupEndTheRunAndRemoveTheTemporaryFile) {
  AddContracts(20000);
  const fs::path target = dir_ / "cartoes.pdf";
  for (const auto& [signal, status] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
    SCOPED_TRACE(status);
    SignalWhileWriting({"run", "--db", db_, "--quiet", "--out", target.string()}, target, 20000, signal, status);
  }
}

// What is there and is no regular file is never replaced: a device (run as
// root, `--out /dev/null` replaced the machine's), a FIFO whose reader
// would get nothing, a socket, a folder (found before the run, not at its
// end). Refused by run, merge and demo, with the same message, nothing
// written beside it.
TEST_F(OutputTarget, AnOutThatIsNoRegularFileIsRefusedAndLeftAsItIs) {
  const fs::path part = dir_.parent_path() / (dir_.filename().string() + "-parte.jsonl");
  ASSERT_EQ(Run({"--out", part.string()}).status, 0);
  const fs::path fifo = dir_ / "fila.jsonl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path socket = dir_ / "soquete.jsonl";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socket.string().copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const fs::path folder = dir_ / "pasta.jsonl";
  fs::create_directory(folder);
  struct Case {
    fs::path out;
    const char* what;
    fs::file_type type;
  };
  std::vector<Case> cases = {
      {fifo, "é um pipe nomeado (FIFO)", fs::file_type::fifo},
      {socket, "é um soquete", fs::file_type::socket},
      {folder, "é uma pasta", fs::file_type::directory},
  };
  // A device of the test's own, the null device's numbers, by its name and
  // through a link (only root may make one): a fault would replace this
  // node, never the machine's /dev/null.
  const fs::path device = dir_ / "nulo";
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
    fs::create_symlink(device, dir_ / "nulo.jsonl");
    cases.push_back({device, "é um dispositivo", fs::file_type::character});
    cases.push_back({dir_ / "nulo.jsonl", "é um dispositivo", fs::file_type::character});
  }
  const auto files = Files();
  for (const Case& c : cases) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"run", "--db", db_, "--quiet", "--format", "bands", "--out", c.out.string()},
          std::vector<std::string>{"merge", "--out", c.out.string(), part.string()},
          std::vector<std::string>{"demo", "--force", "--db", c.out.string()}}) {
      SCOPED_TRACE(command.front() + " --out " + c.out.string());
      const Outcome outcome = Ctps(command);
      EXPECT_NE(outcome.status, 0);
      EXPECT_THAT(outcome.err, HasSubstr("Não é possível gravar a saída em '" + c.out.string() + "': " + c.what));
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(fs::status(c.out).type(), c.type);
      EXPECT_EQ(Files(), files) << "something was written beside it";
    }
  }
  ::close(listener);
  fs::remove(part);
}

// The demo's database is written as a report is: a signal in the middle of
// a large one removes its temporary file and keeps the earlier file.
TEST_F(OutputTarget, ADemoEndedBySigtermOrSighupLeavesNoTemporaryFile) {
  const fs::path target = dir_ / "demo.db";
  for (const auto& [signal, status] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}, std::pair{SIGINT, 130}}) {
    SCOPED_TRACE(status);
    SignalWhileWriting({"demo", "--db", target.string(), "--force", "--contracts", "200000"}, target, 100000, signal,
                       status);
  }
}

}  // namespace
