/*
 * Gives the program its Linux services: interrupts, its own location, progress display, output
 * files and plug-ins. Ctrl-C sets a flag that callers read through InterruptRequested, and also
 * asks running database statements to stop. An OutputFile writes to a temporary file beside its
 * target; Commit renames it into place and Discard removes it, with done_ ensuring that only one
 * of the two takes effect. Failures to locate the program, write output or load a plug-in are
 * raised as Exception with a message for the user.
 */
#include "host/platform/platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "host/data/backends/postgres/postgres_connection.h"
#include "host/sysutils/format_float.h"
#include "host/sysutils/sysutils.h"

namespace nrw::platform {

namespace {

// The type that a signal handler may write while the main program reads it; volatile makes each
// check read it afresh.
volatile std::sig_atomic_t interruptFlag = 0;

// Besides the flag, a statement running on a database server is asked to
// stop: the run may be waiting on it, far from any cancel probe.
extern "C" void OnInterrupt(int) {
  interruptFlag = 1;
  nrw::data::postgres::CancelRunningStatements();
}

// The reason of a failed file operation in the user's words: the C library
// speaks English whatever the user does, so the reasons a user can act on
// are worded here, and the rare rest is passed on as the library gives it.
std::string ReasonOf(int error) {
  switch (error) {
    case ENOENT: return "arquivo ou pasta inexistente";
    case ENOTDIR: return "uma parte do caminho não é uma pasta";
    case EISDIR: return "o caminho é uma pasta";
    case EACCES:
    case EPERM: return "sem permissão";
    case ENOSPC: return "disco cheio";
#ifdef EDQUOT
    case EDQUOT: return "cota de disco esgotada";
#endif
    case EROFS: return "sistema de arquivos somente para leitura";
    case ENAMETOOLONG: return "nome de arquivo longo demais";
    case EIO: return "erro de entrada e saída";
    default: return std::strerror(error);
  }
}

std::string SystemError(const std::string& doing) { return doing + ": " + ReasonOf(errno); }

std::string TwoDigits(long value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::string Duration(double seconds) {
  // Rounded to whole seconds before splitting, so 59.6 gives "01:00" and not "00:60"; 3725 gives
  // "1:02:05".
  const long total = std::lround(seconds);
  const long hours = total / 3600;
  const long minutes = (total / 60) % 60;
  const std::string mmss = TwoDigits(minutes) + ":" + TwoDigits(total % 60);
  return hours > 0 ? std::to_string(hours) + ":" + mmss : mmss;
}

}  // namespace

// After the first SIGINT the default action is back, so a second Ctrl-C ends the program even if
// nothing reads the flag. Serving another one takes a new call here.
void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: the handler serves the first Ctrl-C only.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
}

bool InterruptRequested() { return interruptFlag != 0; }

// Resets the flag only; it does not install the handler again.
void ClearInterrupt() { interruptFlag = 0; }

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

std::string ExecutableDir() {
  std::error_code error;
  // The error_code overload reports failure without throwing, so the user gets the message worded
  // below.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw Exception("Não foi possível localizar o programa: " + ReasonOf(error.value()));
  return exe.parent_path().string();
}

std::string FormatProgress(int done, int total, double elapsedSeconds) {
  constexpr int kBarWidth = 20;
  std::string text = "  " + std::to_string(done) + "/" + std::to_string(total) + " contratos";
  if (total > 0) {
    // Clamped so that a count outside 0..total can't give a negative or oversized bar. 30 of 120
    // is 0.25: 5 of 20 marks and "25%". Both are cut, not rounded.
    const double fraction = std::clamp(static_cast<double>(done) / total, 0.0, 1.0);
    const int filled = static_cast<int>(fraction * kBarWidth);
    text += "  [" + std::string(static_cast<size_t>(filled), '#') +
            std::string(static_cast<size_t>(kBarWidth - filled), '.') + "]  " +
            std::to_string(static_cast<int>(fraction * 100)) + "%";
  }
  // Under a tenth of a second the rate is noise.
  if (elapsedSeconds >= 0.1 && done > 0) {
    // `done` is above zero here, so the rate can divide below. 30 of 120 in 10 seconds is 3 per
    // second, and the 90 left show as "00:30".
    const double rate = done / elapsedSeconds;
    text += "  " + FormatFloat("0.0", rate) + "/s";
    if (total > done) text += "  restam " + Duration((total - done) / rate);
  }
  return text;
}

ProgressBar::ProgressBar(std::ostream& out, bool enabled)
    : out_(out), enabled_(enabled), start_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Show(int done, int total) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // At most one redraw per 100 ms, but the first call and the one that reaches the total always
  // draw, so the line doesn't end on a stale count.
  if (drawn_ && done < total && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  drawn_ = true;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // "\x1b[K" clears what a longer earlier line left behind.
  out_ << '\r' << FormatProgress(done, total, elapsed) << "\x1b[K" << std::flush;
}

void ProgressBar::Finish() {
  if (!drawn_) return;
  // Makes a repeated call harmless: the destructor adds no second line break after an explicit
  // Finish.
  drawn_ = false;
  out_ << '\n' << std::flush;
}

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
  const std::filesystem::path targetPath(target_);
  // The temporary file shares the target's folder because rename can't move a file between file
  // systems. A bare file name means the current folder.
  const std::filesystem::path folder = targetPath.has_parent_path() ? targetPath.parent_path() : ".";
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "." + targetPath.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                             IntToHex(random() & 0xFFFFFFFFu, 8);
    const std::string candidate = (folder / name).string();
    // O_EXCL: never write into a file someone else made; mode 0666 lets the
    // umask decide, as for any file the user creates.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      // Only a name already taken is worth another try; other errors would likely recur with a new
      // name.
      if (errno == EEXIST) continue;
      throw Exception(SystemError("Não foi possível criar o arquivo de saída junto de '" + target_ + "'"));
    }
    ::close(fd);
    // Recorded before the stream opens, so that Discard can remove the file if opening fails.
    tempPath_ = candidate;
    stream_.open(tempPath_, std::ios::binary | std::ios::trunc);
    if (!stream_) {
      // Needed here because a constructor that throws never gets its destructor run.
      Discard();
      throw Exception("Não foi possível abrir o arquivo temporário '" + candidate + "'.");
    }
    return;
  }
  throw Exception("Não foi possível criar um arquivo temporário junto de '" + target_ + "'.");
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Commit() {
  if (done_) return;
  // Closing flushes what is still buffered, so the test below catches late write errors as well as
  // earlier ones, before the target is touched.
  stream_.close();
  if (stream_.fail()) {
    Discard();
    throw Exception("Falha ao gravar '" + target_ + "'.");
  }
  // Replaces an existing target in one step; until then the old file stays as it was.
  if (std::rename(tempPath_.c_str(), target_.c_str()) != 0) {
    // Built before Discard, whose file removal may change errno.
    const std::string message = SystemError("Não foi possível gravar '" + target_ + "'");
    Discard();
    throw Exception(message);
  }
  // From here on the destructor's Discard does nothing.
  done_ = true;
}

void OutputFile::Discard() noexcept {
  if (done_) return;
  done_ = true;
  if (stream_.is_open()) stream_.close();
  if (!tempPath_.empty()) std::remove(tempPath_.c_str());
}

// RTLD_NOW makes unresolved functions fail at load rather than at their first call; RTLD_LOCAL
// keeps the plug-in's symbols from resolving those of libraries loaded later.
SharedLibrary::SharedLibrary(const std::string& path) : path_(path), handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    throw Exception("Não foi possível carregar o plug-in '" + path + "': " + (why ? why : "erro desconhecido"));
  }
}

// The handle is never null here, since a failed load throws in the constructor. Addresses from
// Symbol must not be used after this.
SharedLibrary::~SharedLibrary() { ::dlclose(handle_); }

void* SharedLibrary::Symbol(const char* name) const {
  ::dlerror();
  void* address = ::dlsym(handle_, name);
  // A symbol whose address is null is treated as missing, so callers never receive null.
  if (address == nullptr) throw Exception("O plug-in '" + path_ + "' não exporta '" + name + "'.");
  return address;
}

}  // namespace nrw::platform
