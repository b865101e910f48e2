// What the host binds to the operating system: Ctrl-C, the terminal, the
// progress bar, output files written beside their target, the program's own
// folder with the files found from it, and loading the plug-in. Everything
// else of the host is plain C++.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace nrw::platform {

// The first Ctrl-C (SIGINT) only sets the interrupt flag, which the run's
// cancel probe reads before every band, so the run stops cleanly and keeps
// what it printed; it also calls the interrupt hooks, so that a run waiting
// far from any probe (on a database server) is stopped too. A second
// Ctrl-C ends the process by SIGINT, as usual, for a run stuck where it
// never asks; the OutputFile under way is removed first.
void InstallInterruptHandler();
bool InterruptRequested();
void ClearInterrupt();

// A call the first Ctrl-C makes besides raising the flag. It runs inside the
// signal handler (on Windows on the console's handler thread), so it may do
// only what is async-signal-safe there, as writing to a pipe; it must stay
// callable for the life of the process, since a call under way on another
// thread may end after its removal. AddInterruptHook gives the handle
// RemoveInterruptHook takes; it raises Exception when kMaxInterruptHooks are
// in place already.
using InterruptHook = void (*)() noexcept;
constexpr int kMaxInterruptHooks = 8;
int AddInterruptHook(InterruptHook hook);
void RemoveInterruptHook(int handle);

// Whether the descriptor is a terminal (standard error is 2).
bool IsTerminal(int fd);

// Called first in main. The program's arguments in UTF-8 (on Windows read
// from the wide command line, whatever the code page; elsewhere argv as it
// is). Standard input, output or error that the program was started
// without (closed, as `>&-` leaves them) is opened on /dev/null (NUL on
// Windows), so that no file, database or socket the program opens takes
// its place and gets the report's bytes or its messages; StartedClosed
// tells which. On Windows standard output and error are also set to binary
// mode, so the report's lines end in "\n" as on Linux, and a console shows
// UTF-8.
std::vector<std::string> PrepareProgram(int argc, char** argv);
// Whether the descriptor (0, 1 or 2) was closed when PrepareProgram ran.
bool StartedClosed(int fd);

// The file name of a shared library: "libNAME.so", or "NAME.dll" on Windows.
std::string SharedLibraryFileName(const std::string& name);

// The folder of the running program (from /proc/self/exe, or
// GetModuleFileNameW on Windows), without a
// trailing slash. Raises Exception "Não foi possível localizar o programa:
// REASON" when it cannot be read.
std::string ExecutableDir();

// Where the program's files lie, found from the program's own folder so an
// installed tree, an unpacked package and a moved folder all work: the
// program in PREFIX/bin, its data (report definitions, stored queries, the
// demo schema) in PREFIX/share/ctps-report and its plug-ins in
// PREFIX/lib/ctps-report. The build tree has the same layout. Both raise as
// ExecutableDir does.
std::string DataDir();
std::string PluginDir();

// The width of the terminal on the descriptor, in columns: what the
// terminal says (TIOCGWINSZ; the console's window on Windows), else the
// COLUMNS variable, else 80.
int TerminalColumns(int fd);

// "  1234/5000 contratos  [#####...............]  24%  410,5/s  restam 00:09"
// The rate and time left need some elapsed time; before that they are left
// out. The line fits in `columns` less one, so it never wraps: a narrow
// terminal loses the bar first, then the rate, the time left, the word
// "contratos" and the share done; the count is cut last. Pure, so the
// wording can be checked without a terminal.
std::string FormatProgress(int done, int total, double elapsedSeconds, int columns = 80);

// A progress line on a terminal (standard error), redrawn in place to the
// terminal's width at each redraw. Disabled, it writes
// nothing at all: the report output may be standard error's neighbour in a
// pipe, and a log must not fill with carriage returns.
class ProgressBar {
 public:
  ProgressBar(std::ostream& out, bool enabled);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Redraws at most ten times a second, and always for the last contract.
  void Show(int done, int total);
  // Ends the progress line, once, if one was drawn.
  void Finish();

 private:
  std::ostream& out_;
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

// The reason of a failed file operation (an errno value) in the user's
// words: "arquivo ou pasta inexistente", "sem permissão", "disco cheio"...
std::string ErrorReason(int error);

// What the file at `path` is, its links followed, when it is no regular
// file, as a message says it: "é uma pasta", "é um dispositivo", "é um pipe
// nomeado (FIFO)", "é um soquete", "é uma ligação simbólica que não leva a
// arquivo nenhum"; "" for a regular file and where nothing is.
std::string NotARegularFile(const std::string& path);

// Whether the two paths name one file, by device and inode: under other
// names and through links too. False when either cannot be read.
bool SameFile(const std::string& a, const std::string& b);

// A file written under a temporary name in the target's folder and renamed
// over the target only on Commit, so a failed run never leaves a partial
// file (nor destroys an earlier one) at the target. Without Commit the
// temporary file is removed. A target that is a symbolic link stays one: the
// file is written beside what the link leads to and renamed over that.
//
// The temporary file takes the mode of the file it replaces, or 0600 (its
// owner's only: a report holds personal data) when there is none. While it
// exists, a signal that ends the process (SIGTERM, SIGHUP, SIGQUIT, SIGPIPE,
// SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, and SIGINT but for the first Ctrl-C of
// InstallInterruptHandler) removes it and then ends the process by that same
// signal (exit status 128 + the signal's number, as a shell shows it);
// signals the process was started ignoring stay ignored. A crash (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT, where no sanitizer handles them; on
// Windows an unhandled exception or abort) removes it too, and the process
// dies by the crash as it would have. SIGXFSZ is ignored,
// so a file past the size limit is a write that fails and is reported.
class OutputFile {
 public:
  // Raises Exception naming the target and the reason ("Não foi possível
  // criar o arquivo de saída junto de 'X': sem permissão") when the
  // temporary file cannot be created, and "Não é possível gravar a saída em
  // 'X': é uma pasta; ..." (um dispositivo, um pipe nomeado (FIFO), um
  // soquete) when the target, its links followed, exists and is no regular
  // file: such a target is never replaced.
  explicit OutputFile(std::string target);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The stream and the names belong to this object and are valid while it
  // lives.
  std::ostream& Stream() { return stream_; }
  const std::string& TempPath() const { return tempPath_; }
  const std::string& Target() const { return target_; }
  // Whether a write to Stream() failed; the stream then writes nothing more.
  bool Failed() const;
  // "Não foi possível gravar 'X': REASON" (disco cheio, ...), X the target as
  // given; for a run that must name why its output failed.
  std::string FailureMessage() const;
  // Writes out what the stream holds, flushes the file to the disk (fsync),
  // closes it and renames it to the target; a second call does nothing.
  // Raises Exception "Não foi possível gravar 'X': REASON" when any of these
  // failed; the temporary file is then removed and the target untouched.
  void Commit();

 private:
  class Buffer;
  // Takes the temporary file's descriptor and makes Stream() write to it.
  void Attach(int fd, std::string tempPath);
  // Writes out the stream, puts the file on the disk with syncFile, closes
  // it with closeFile; on a failure removes the file and raises.
  void WriteOut(int (*syncFile)(int), int (*closeFile)(int));
  void Discard() noexcept;
  [[noreturn]] void Fail(const std::string& message);

  std::string target_;
  // Where the target's symbolic links lead: the file that is replaced.
  std::string finalPath_;
  std::string tempPath_;
  int fd_ = -1;
  std::unique_ptr<Buffer> buffer_;
  std::ostream stream_{nullptr};
  bool done_ = false;
};

// A path of std::filesystem from a path in UTF-8, as the platform unit
// takes them: on Windows a std::string converts by the ANSI code page, which
// has not every name (a user's folder "C:\Users\João" would not be found).
inline std::filesystem::path Utf8Path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The other way: a path of std::filesystem in UTF-8, for a message or a call
// that takes UTF-8. On Windows path.string() converts to the ANSI code page,
// and throws for a name beyond it.
inline std::string Utf8String(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// std::fopen of a path in UTF-8 (_wfopen on Windows, whose fopen takes the
// ANSI code page); nullptr with errno set when it fails.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Makes a folder for the user's own files under the system's temporary
// folder, named `prefix` and random characters, a name no folder there
// had, and gives its path; "" when none could be made. The caller removes
// it. On POSIX systems it is made mode 0700 (mkdtemp): its owner's alone.
// On Windows the user's temporary folder (%TEMP%, in the user's profile) is
// the user's alone already, and the folder inherits its permissions.
std::string MakePrivateTempFolder(const std::string& prefix);

// A file of scratch space in a folder, for data a run keeps on disk rather
// than in memory: made with a name of its own and removed from the folder at
// once, so nothing is left behind however the process ends; its space is
// given back when the object goes. Written and read by offset; one writer,
// readers of what was written before, from any thread.
class ScratchFile {
 public:
  // Raises Exception "Não foi possível criar um arquivo temporário em 'F':
  // REASON" when the folder does not take one.
  explicit ScratchFile(const std::string& folder);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Raise Exception "Não foi possível gravar o arquivo temporário em 'F':
  // REASON" (disco cheio, ...) and "Não foi possível ler o arquivo
  // temporário em 'F': REASON".
  void WriteAt(std::uint64_t offset, const char* data, std::size_t size);
  void ReadAt(std::uint64_t offset, char* data, std::size_t size) const;

 private:
  std::string folder_;
  int fd_ = -1;
};

// A shared library loaded with dlopen (LoadLibraryW on Windows), unloaded when this object goes: it
// must outlive every address Symbol gave and every object whose code or
// data lives in the library.
class SharedLibrary {
 public:
  // A path without a folder names a file of the current folder, never one
  // the loader would search for. The file is read against its own headers
  // before it is mapped (ELF: the header, the program headers and every
  // segment and section lie within the file; PE on Windows likewise), so a
  // truncated copy is refused instead of faulting when its pages are
  // touched. Raises Exception "Não foi possível carregar o plug-in 'P': "
  // and the reason: the file's own ("arquivo ou pasta inexistente", "não é
  // uma biblioteca compartilhada", "o arquivo está incompleto: ..."), or
  // the loader's, which names a missing library or symbol (on Windows the
  // system's message for the error).
  explicit SharedLibrary(const std::string& path);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The address of an exported symbol. Raises Exception "O plug-in 'P' não
  // exporta 'NAME'." when it is missing.
  void* Symbol(const char* name) const;
  // Whether the `size` bytes at `address` all lie in this library's own
  // image (its mapped file, data and zeroed data), not in another library,
  // the program or memory of no library. Reads nothing at the address.
  bool Holds(const void* address, std::size_t size) const;

 private:
  std::string path_;
  void* handle_;
};

}  // namespace nrw::platform
