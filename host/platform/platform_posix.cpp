// The platform module on Linux and other POSIX systems: signals, descriptors,
// dlopen, /proc/self/exe.
#include "host/platform/platform.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "host/platform/file_errors.h"
#include "host/platform/interrupt_hooks.h"
#include "host/platform/output_file_buffer.h"
#include "host/platform/terminal_width.h"
#include "host/sysutils/sysutils.h"

namespace nrw::platform {

namespace {

volatile std::sig_atomic_t interruptFlag = 0;
// Set once InstallInterruptHandler ran: from then on the first SIGINT only
// raises the flag.
volatile std::sig_atomic_t interruptArmed = 0;

// The temporary file a fatal signal removes. A handler may neither allocate
// nor take a lock, so the path is copied into a static buffer, and the flag
// is raised only once the copy is whole (signals blocked meanwhile).
char pendingTemp[PATH_MAX];
volatile std::sig_atomic_t pendingTempSet = 0;
const void* pendingTempOwner = nullptr;

// Only async-signal-safe calls here: unlink, sigaction, raise, and the
// interrupt hooks, which must be so.
extern "C" void OnSignal(int number) {
  if (number == SIGINT && interruptArmed != 0 && interruptFlag == 0) {
    interruptFlag = 1;
    // What the run may be waiting on, far from any cancel probe, is asked
    // to stop too.
    RunInterruptHooks();
    return;
  }
  if (pendingTempSet != 0) ::unlink(pendingTemp);
  // The signal ends the process as it would have without this handler, so
  // the parent sees which one it was; it is blocked while the handler runs
  // and is delivered on return.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(number, &fallback, nullptr);
  raise(number);
}

void Catch(int number) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

// The signals that end a process by default and can be caught, SIGINT aside
// (InstallInterruptHandler's).
constexpr int kFatalSignals[] = {SIGHUP, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU};
// A crash, of the host or of the plug-in's code, ends the process too. The
// handler trusts nothing of the process but the pending path, a static
// buffer, and it re-raises at once, so the process still dies by the crash's
// signal (with its core dump). Only a signal left at its default is caught:
// a sanitizer's own handler, which reports the crash, stays in place.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Installed once, before the first temporary file exists. A signal the
// process was started ignoring (nohup) stays ignored.
void GuardTemporaryFiles() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const int number : kFatalSignals) {
    struct sigaction current {};
    if (sigaction(number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) Catch(number);
  }
  for (const int number : kCrashSignals) {
    struct sigaction current {};
    if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) Catch(number);
  }
  if (interruptArmed == 0) {
    struct sigaction current {};
    if (sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) Catch(SIGINT);
  }
  // Past the file size limit a write fails with EFBIG, reported as any
  // other failed write, instead of the process dying with its file.
  std::signal(SIGXFSZ, SIG_IGN);
}

// Blocks every signal while it lives, so a handler never sees the pending
// path half written.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// One file at a time is guarded: the first that asks, until it lets go.
void GuardPath(const void* owner, const std::string& path) {
  if (pendingTempOwner != nullptr || path.size() >= sizeof pendingTemp) return;
  path.copy(pendingTemp, path.size());
  pendingTemp[path.size()] = '\0';
  pendingTempOwner = owner;
  pendingTempSet = 1;
}

void ReleasePath(const void* owner) {
  if (pendingTempOwner != owner) return;
  pendingTempSet = 0;
  pendingTempOwner = nullptr;
}

// Where a path's symbolic links lead, link after link; a link's relative
// target is read from the link's own folder. The path itself when it is no
// link. A cycle gives ELOOP.
std::filesystem::path FollowLinks(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) return current;
    const std::filesystem::path next = std::filesystem::read_symlink(current, error);
    if (error) return current;
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  errno = ELOOP;
  return {};
}

}  // namespace

std::string ErrorReason(int error) { return ReasonOf(error); }

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return !a.empty() && !b.empty() && ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void InstallInterruptHandler() {
  interruptArmed = 1;
  Catch(SIGINT);
}

bool InterruptRequested() { return interruptFlag != 0; }

void ClearInterrupt() { interruptFlag = 0; }

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

int WindowColumns(int fd) {
  struct winsize size {};
  return ::ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

namespace {

bool closedAtStart[3] = {false, false, false};

}  // namespace

std::vector<std::string> PrepareProgram(int argc, char** argv) {
  // In order: with the lower ones open, open() gives the lowest free
  // descriptor, the one closed.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closedAtStart[fd] = true;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  return {argv, argv + argc};
}

bool StartedClosed(int fd) { return fd >= 0 && fd <= 2 && closedAtStart[fd]; }

std::string SharedLibraryFileName(const std::string& name) { return "lib" + name + ".so"; }

std::string ExecutableDir() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw Exception("Não foi possível localizar o programa: " + ReasonOf(error.value()));
  return exe.parent_path().string();
}

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
  GuardTemporaryFiles();
  const std::string creating = "Não foi possível criar o arquivo de saída junto de '" + target_ + "'";
  const std::filesystem::path targetPath = FollowLinks(target_);
  if (targetPath.empty()) throw Exception(SystemError(creating));
  finalPath_ = targetPath.string();
  RefuseTargetThatIsNoFile(target_, targetPath);
  // The file replaced keeps its mode; a new one is its owner's only.
  struct stat replaced {};
  const mode_t mode = ::stat(finalPath_.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)
                          ? replaced.st_mode & 07777
                          : S_IRUSR | S_IWUSR;
  const std::filesystem::path folder = targetPath.has_parent_path() ? targetPath.parent_path() : ".";
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "." + targetPath.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                             IntToHex(random() & 0xFFFFFFFFu, 8);
    const std::string candidate = (folder / name).string();
    int fd = -1;
    {
      const SignalsHeld held;
      // O_EXCL: never write into (nor, on a signal, remove) a file someone
      // else made.
      fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
      if (fd >= 0) GuardPath(this, candidate);
    }
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw Exception(SystemError(creating));
    }
    Attach(fd, candidate);
    // fchmod, not open's mode: the umask must not narrow the mode kept.
    if (::fchmod(fd_, mode) != 0) {
      const std::string message = SystemError(creating);
      Discard();
      throw Exception(message);
    }
    return;
  }
  throw Exception("Não foi possível criar um arquivo temporário junto de '" + target_ + "'.");
}

void OutputFile::Commit() {
  if (done_) return;
  WriteOut(::fsync, ::close);
  if (std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) Fail(WriteError(target_, errno));
  ReleasePath(this);
  done_ = true;
  // The rename itself reaches the disk with the folder; the file is in place
  // whatever this gives, so a failure here is not the run's.
  const std::filesystem::path folder = std::filesystem::path(finalPath_).parent_path();
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void OutputFile::Discard() noexcept {
  if (done_) return;
  done_ = true;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  ReleasePath(this);
}

std::string MakePrivateTempFolder(const std::string& prefix) {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / (prefix + "XXXXXX")).string();
  if (ec || ::mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

ScratchFile::ScratchFile(const std::string& folder) : folder_(folder) {
  std::string name = (folder.empty() ? std::string(".") : folder) + "/.ctps-spool-XXXXXX";
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) throw Exception(SystemError("Não foi possível criar um arquivo temporário em '" + folder_ + "'"));
  ::unlink(name.c_str());
}

ScratchFile::~ScratchFile() { ::close(fd_); }

namespace {

// pwrite or pread until the whole range is done: both may do part of it.
// Returns false, errno set, when the call fails or gets no further.
template <typename Buffer, typename Call>
bool WholeRange(Buffer data, std::size_t size, std::uint64_t offset, int noProgress, Call call) {
  while (size > 0) {
    const ssize_t done = call(data, size, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = noProgress;
      return false;
    }
    data += done;
    size -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
  return true;
}

}  // namespace

void ScratchFile::WriteAt(std::uint64_t offset, const char* data, std::size_t size) {
  const int fd = fd_;
  if (!WholeRange(data, size, offset, ENOSPC, [fd](const char* at, std::size_t n, off_t from) {
        return ::pwrite(fd, at, n, from);
      }))
    throw Exception(SystemError("Não foi possível gravar o arquivo temporário em '" + folder_ + "'"));
}

void ScratchFile::ReadAt(std::uint64_t offset, char* data, std::size_t size) const {
  const int fd = fd_;
  if (!WholeRange(data, size, offset, EIO, [fd](char* at, std::size_t n, off_t from) { return ::pread(fd, at, n, from); }))
    throw Exception(SystemError("Não foi possível ler o arquivo temporário em '" + folder_ + "'"));
}

namespace {

// Why the shared library open on `fd` cannot be mapped whole, or "" when its
// headers, and the extents they give, lie within the file. The loader maps
// the segments by what the headers say, without asking the file's size, and
// the first touch of a page past its end faults (SIGBUS): an interrupted
// install would end the program without a word.
std::string ElfImageFault(int fd) {
  struct stat file {};
  if (::fstat(fd, &file) != 0) return ReasonOf(errno);
  if (S_ISDIR(file.st_mode)) return "é uma pasta";
  if (!S_ISREG(file.st_mode)) return "não é um arquivo comum";
  const auto size = static_cast<std::uint64_t>(file.st_size);
  const auto read = [fd](void* into, std::uint64_t length, std::uint64_t offset) {
    return WholeRange(static_cast<char*>(into), static_cast<std::size_t>(length), offset, EIO,
                      [fd](char* at, std::size_t n, off_t from) { return ::pread(fd, at, n, from); });
  };
  ElfW(Ehdr) header{};
  if (size < sizeof header || !read(&header, sizeof header, 0) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return kNotALibrary;
  constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  constexpr unsigned char kData = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
  if (header.e_ident[EI_CLASS] != kClass || header.e_ident[EI_DATA] != kData)
    return kOtherArchitecture;
  if (header.e_type != ET_DYN || header.e_phnum == 0 || header.e_phentsize != sizeof(ElfW(Phdr)) ||
      (header.e_shnum != 0 && header.e_shentsize != sizeof(ElfW(Shdr))))
    return kNotALibrary;

  // The furthest byte of the file the headers name so far.
  std::uint64_t end = sizeof header;
  const auto reach = [&end](std::uint64_t offset, std::uint64_t length) {
    end = std::max(end, offset > UINT64_MAX - length ? UINT64_MAX : offset + length);
  };
  reach(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr)));
  if (header.e_shnum != 0) reach(header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(ElfW(Shdr)));
  if (end <= size) {
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!read(segments.data(), segments.size() * sizeof(ElfW(Phdr)), header.e_phoff)) return ReasonOf(errno);
    for (const ElfW(Phdr)& segment : segments) reach(segment.p_offset, segment.p_filesz);
    std::vector<ElfW(Shdr)> sections(header.e_shnum);
    if (!read(sections.data(), sections.size() * sizeof(ElfW(Shdr)), header.e_shoff)) return ReasonOf(errno);
    for (const ElfW(Shdr)& section : sections)
      if (section.sh_type != SHT_NOBITS) reach(section.sh_offset, section.sh_size);
  }
  return end > size ? IncompleteLibrary(size, end) : "";
}

}  // namespace

// A name without a slash is looked up by dlopen in the loader's path
// (LD_LIBRARY_PATH, the system's folders): "./" keeps it in the current
// folder, where the user means it.
SharedLibrary::SharedLibrary(const std::string& path) : path_(path), handle_(nullptr) {
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  const std::string refused = "Não foi possível carregar o plug-in '" + path + "': ";
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Exception(refused + ReasonOf(errno));
  const std::string fault = ElfImageFault(fd);
  ::close(fd);
  if (!fault.empty()) throw Exception(refused + fault);
  handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    throw Exception(refused + (why ? why : "erro desconhecido"));
  }
}

SharedLibrary::~SharedLibrary() { ::dlclose(handle_); }

void* SharedLibrary::Symbol(const char* name) const {
  ::dlerror();
  void* address = ::dlsym(handle_, name);
  if (address == nullptr) throw Exception("O plug-in '" + path_ + "' não exporta '" + name + "'.");
  return address;
}

bool SharedLibrary::Holds(const void* address, std::size_t size) const {
  const auto first = reinterpret_cast<std::uintptr_t>(address);
  const std::uintptr_t last = first + (size == 0 ? 0 : size - 1);
  if (last < first) return false;
  link_map* own = nullptr;
  if (::dlinfo(handle_, RTLD_DI_LINKMAP, &own) != 0 || own == nullptr) return false;
  // dladdr finds the object whose loaded segments hold the address.
  const auto inOwn = [own](std::uintptr_t at) {
    Dl_info info{};
    link_map* map = nullptr;
    return ::dladdr1(reinterpret_cast<const void*>(at), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0 &&
           map == own;
  };
  return inOwn(first) && inOwn(last);
}

}  // namespace nrw::platform
