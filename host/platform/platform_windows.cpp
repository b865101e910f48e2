// The platform module on Windows: the console's control handler, wide-char
// file and loader calls on UTF-8 paths, the program's folder from its module.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <cwchar>

#include "host/platform/console_events.h"
#include "host/platform/file_errors.h"
#include "host/platform/interrupt_hooks.h"
#include "host/platform/output_file_buffer.h"
#include "host/platform/terminal_width.h"
#include "host/platform/platform.h"
#include "host/sysutils/sysutils.h"

namespace nrw::platform {

namespace {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Narrow(const wchar_t* text, int length) {
  if (length == 0) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

// The system's own message for an error, in the user's language, without
// the line break Windows ends it with.
std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 ? Narrow(text, static_cast<int>(length)) : "erro " + std::to_string(error);
  ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.'))
    message.pop_back();
  return message;
}

// The errors a user can act on in the same words as on Linux; the rest in
// the system's.
std::string ReasonOfWindows(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ReasonOf(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return ReasonOf(EACCES);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ReasonOf(ENOSPC);
    case ERROR_WRITE_PROTECT: return ReasonOf(EROFS);
    case ERROR_FILENAME_EXCED_RANGE: return ReasonOf(ENAMETOOLONG);
    case ERROR_DIRECTORY: return ReasonOf(ENOTDIR);
    default: return SystemMessage(error);
  }
}

std::atomic<bool> interruptFlag{false};
std::atomic<bool> interruptArmed{false};

// The temporary file a Ctrl-C, a closed console or a shutdown removes. The
// control handler runs on a thread of its own, so a lock suffices.
std::mutex pendingMutex;
std::wstring pendingTemp;
const void* pendingOwner = nullptr;

void GuardPath(const void* owner, const std::wstring& path) {
  const std::lock_guard lock(pendingMutex);
  if (pendingOwner != nullptr) return;
  pendingTemp = path;
  pendingOwner = owner;
}

void ReleasePath(const void* owner) {
  const std::lock_guard lock(pendingMutex);
  if (pendingOwner != owner) return;
  pendingTemp.clear();
  pendingOwner = nullptr;
}

BOOL WINAPI OnConsoleEvent(DWORD event) { return HandleConsoleEvent(event) ? TRUE : FALSE; }

// A crash (an access violation, an abort) ends the process too: the file is
// removed first. The lock is only tried: the crash may have come while it
// was held.
void RemovePendingAfterCrash() noexcept {
  if (!pendingMutex.try_lock()) return;
  if (pendingOwner != nullptr) ::DeleteFileW(pendingTemp.c_str());
  pendingMutex.unlock();
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  RemovePendingAfterCrash();
  return EXCEPTION_CONTINUE_SEARCH;
}

extern "C" void OnAbort(int) {
  RemovePendingAfterCrash();
  std::signal(SIGABRT, SIG_DFL);
}

void GuardTemporaryFiles() {
  static std::once_flag once;
  std::call_once(once, [] {
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    ::SetUnhandledExceptionFilter(OnCrash);
    std::signal(SIGABRT, OnAbort);
  });
}

// The file's volume and index, which tell one file under every name; false
// when it cannot be opened.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& identity) {
  // No access asked, every sharing allowed: a file another program holds
  // open is still told; a folder opens with backup semantics.
  const HANDLE file = ::CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool read = ::GetFileInformationByHandle(file, &identity) != 0;
  ::CloseHandle(file);
  return read;
}

}  // namespace

std::string ErrorReason(int error) { return ReasonOf(error); }

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return ::_wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return !a.empty() && !b.empty() && FileIdentity(a, first) && FileIdentity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

// The first Ctrl-C of an armed program raises the flag and calls the
// interrupt hooks; any other event removes the temporary file and
// lets the default handler end the process (STATUS_CONTROL_C_EXIT).
bool HandleConsoleEvent(unsigned long event) {
  if (event == CTRL_C_EVENT && interruptArmed && !interruptFlag.exchange(true)) {
    RunInterruptHooks();
    return true;
  }
  const std::lock_guard lock(pendingMutex);
  if (pendingOwner != nullptr) ::DeleteFileW(pendingTemp.c_str());
  return false;
}

void InstallInterruptHandler() {
  interruptArmed = true;
  GuardTemporaryFiles();
}

bool InterruptRequested() { return interruptFlag; }

void ClearInterrupt() { interruptFlag = false; }

namespace {

// Standard input, output and error, by descriptor.
constexpr DWORD kStandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
bool closedAtStart[3] = {false, false, false};

}  // namespace

bool IsTerminal(int fd) { return ::_isatty(fd) != 0; }

int WindowColumns(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (fd < 0 || fd > 2 || ::GetConsoleScreenBufferInfo(::GetStdHandle(kStandardHandles[fd]), &info) == 0) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

std::vector<std::string> PrepareProgram(int argc, char** argv) {
  // A program started without a handle (from a service, or one closed) has
  // none to write to; its stream is put on NUL.
  std::FILE* const streams[] = {stdin, stdout, stderr};
  for (int fd = 0; fd <= 2; ++fd) {
    const HANDLE handle = ::GetStdHandle(kStandardHandles[fd]);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    closedAtStart[fd] = true;
    // Left as it is when NUL does not open: nothing better is at hand.
    std::freopen("NUL", fd == 0 ? "rb" : "wb", streams[fd]);
  }
  ::_setmode(_fileno(stdout), _O_BINARY);
  ::_setmode(_fileno(stderr), _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide[i], static_cast<int>(std::wcslen(wide[i]))));
  ::LocalFree(wide);
  return arguments;
}

bool StartedClosed(int fd) { return fd >= 0 && fd <= 2 && closedAtStart[fd]; }

std::string SharedLibraryFileName(const std::string& name) { return name + ".dll"; }

std::string ExecutableDir() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw Exception("Não foi possível localizar o programa: " + ReasonOfWindows(::GetLastError()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::wstring folder = std::filesystem::path(path).parent_path().wstring();
  return Narrow(folder.c_str(), static_cast<int>(folder.size()));
}

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
  GuardTemporaryFiles();
  const std::string creating = "Não foi possível criar o arquivo de saída junto de '" + target_ + "'";
  finalPath_ = target_;
  const std::filesystem::path targetPath(Wide(target_));
  RefuseTargetThatIsNoFile(target_, targetPath);
  const std::filesystem::path folder = targetPath.has_parent_path() ? targetPath.parent_path() : L".";
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring name = L"." + targetPath.filename().wstring() + L".tmp-" +
                              std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              Wide(IntToHex(random() & 0xFFFFFFFFu, 8));
    const std::wstring candidate = (folder / name).wstring();
    // CREATE_NEW: never write into (nor remove) a file someone else made.
    // FILE_SHARE_DELETE: the console handler may remove it while it is open.
    // Reading and writing shared: a writer that opens the file by its name
    // (SQLite, making the demo's database in it) works beside this handle.
    const HANDLE file = ::CreateFileW(candidate.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      throw Exception(creating + ": " + ReasonOfWindows(error));
    }
    GuardPath(this, candidate);
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    tempPath_ = Narrow(candidate.c_str(), static_cast<int>(candidate.size()));
    if (fd < 0) {
      ::CloseHandle(file);
      const std::string message = SystemError(creating);
      Discard();
      throw Exception(message);
    }
    Attach(fd, tempPath_);
    return;
  }
  throw Exception("Não foi possível criar um arquivo temporário junto de '" + target_ + "'.");
}

void OutputFile::Commit() {
  if (done_) return;
  WriteOut(::_commit, ::_close);
  if (!::MoveFileExW(Wide(tempPath_).c_str(), Wide(finalPath_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    Fail("Não foi possível gravar '" + target_ + "': " + ReasonOfWindows(::GetLastError()));
  ReleasePath(this);
  done_ = true;
}

void OutputFile::Discard() noexcept {
  if (done_) return;
  done_ = true;
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) ::DeleteFileW(Wide(tempPath_).c_str());
  ReleasePath(this);
}

std::string MakePrivateTempFolder(const std::string& prefix) {
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) return "";
  const std::filesystem::path dir(std::wstring(temp, length));
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring candidate =
        (dir / (Wide(prefix) + Wide(IntToHex(random() & 0xFFFFFFFFFFFFu, 12)))).wstring();
    // No security attributes: the folder takes those of the user's own
    // temporary folder.
    if (::CreateDirectoryW(candidate.c_str(), nullptr))
      return Narrow(candidate.c_str(), static_cast<int>(candidate.size()));
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return "";
  }
  return "";
}

ScratchFile::ScratchFile(const std::string& folder) : folder_(folder) {
  const std::filesystem::path dir(Wide(folder.empty() ? std::string(".") : folder));
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring candidate =
        (dir / (L".ctps-spool-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                Wide(IntToHex(random() & 0xFFFFFFFFu, 8))))
            .wstring();
    // The system removes it when its last handle closes, however the
    // process ends: nothing is left behind, as on Linux.
    const HANDLE file = ::CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      throw Exception("Não foi possível criar um arquivo temporário em '" + folder_ + "': " + ReasonOfWindows(error));
    }
    fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
    if (fd_ < 0) {
      ::CloseHandle(file);
      throw Exception(SystemError("Não foi possível criar um arquivo temporário em '" + folder_ + "'"));
    }
    return;
  }
  throw Exception("Não foi possível criar um arquivo temporário em '" + folder_ + "'.");
}

ScratchFile::~ScratchFile() { ::_close(fd_); }

namespace {

// ReadFile or WriteFile at an offset until the whole range is done; false,
// with the system's error, when a call fails or gets no further.
template <typename Buffer, typename Call>
bool WholeRangeAt(Buffer data, std::size_t size, std::uint64_t offset, DWORD noProgress, DWORD& error, Call call) {
  while (size > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD done = 0;
    if (!call(data, ask, &done, &at)) {
      error = ::GetLastError();
      return false;
    }
    if (done == 0) {
      error = noProgress;
      return false;
    }
    data += done;
    size -= done;
    offset += done;
  }
  return true;
}

}  // namespace

void ScratchFile::WriteAt(std::uint64_t offset, const char* data, std::size_t size) {
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
  DWORD error = 0;
  if (!WholeRangeAt(data, size, offset, ERROR_DISK_FULL, error,
                    [file](const char* at, DWORD n, DWORD* done, OVERLAPPED* where) {
                      return ::WriteFile(file, at, n, done, where) != 0;
                    }))
    throw Exception("Não foi possível gravar o arquivo temporário em '" + folder_ + "': " + ReasonOfWindows(error));
}

void ScratchFile::ReadAt(std::uint64_t offset, char* data, std::size_t size) const {
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
  DWORD error = 0;
  if (!WholeRangeAt(data, size, offset, ERROR_HANDLE_EOF, error, [file](char* at, DWORD n, DWORD* done, OVERLAPPED* where) {
        return ::ReadFile(file, at, n, done, where) != 0;
      }))
    throw Exception("Não foi possível ler o arquivo temporário em '" + folder_ + "': " + ReasonOfWindows(error));
}

namespace {

// Why the DLL open as `file` cannot be mapped whole, or "" when its headers,
// and the sections they give, lie within the file.
std::string PeImageFault(HANDLE file) {
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(file, &length)) return ReasonOfWindows(::GetLastError());
  const auto size = static_cast<std::uint64_t>(length.QuadPart);
  const auto read = [file, size](void* into, std::uint64_t count, std::uint64_t offset) {
    if (offset > size || count > size - offset) return false;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    return ::ReadFile(file, into, static_cast<DWORD>(count), &done, &at) != 0 && done == count;
  };
  IMAGE_DOS_HEADER dos{};
  if (!read(&dos, sizeof dos, 0) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0) return kNotALibrary;
  const auto ntAt = static_cast<std::uint64_t>(dos.e_lfanew);
  DWORD signature = 0;
  IMAGE_FILE_HEADER header{};
  // The furthest byte of the file the headers name so far.
  std::uint64_t end = ntAt + sizeof signature + sizeof header;
  const auto reach = [&end](std::uint64_t offset, std::uint64_t count) {
    end = std::max(end, offset > UINT64_MAX - count ? UINT64_MAX : offset + count);
  };
  if (end <= size) {
    if (!read(&signature, sizeof signature, ntAt) || !read(&header, sizeof header, ntAt + sizeof signature) ||
        signature != IMAGE_NT_SIGNATURE || (header.Characteristics & IMAGE_FILE_DLL) == 0)
      return kNotALibrary;
#if defined(__x86_64__) || defined(_M_X64)
    constexpr WORD kMachine = IMAGE_FILE_MACHINE_AMD64;
#elif defined(__aarch64__) || defined(_M_ARM64)
    constexpr WORD kMachine = IMAGE_FILE_MACHINE_ARM64;
#else
    constexpr WORD kMachine = IMAGE_FILE_MACHINE_I386;
#endif
    if (header.Machine != kMachine) return kOtherArchitecture;
    const std::uint64_t sectionsAt = ntAt + sizeof signature + sizeof header + header.SizeOfOptionalHeader;
    reach(sectionsAt, std::uint64_t{header.NumberOfSections} * sizeof(IMAGE_SECTION_HEADER));
    if (end <= size) {
      std::vector<IMAGE_SECTION_HEADER> sections(header.NumberOfSections);
      if (!read(sections.data(), sections.size() * sizeof(IMAGE_SECTION_HEADER), sectionsAt)) return kNotALibrary;
      for (const IMAGE_SECTION_HEADER& section : sections) reach(section.PointerToRawData, section.SizeOfRawData);
    }
  }
  return end > size ? IncompleteLibrary(size, end) : "";
}

}  // namespace

// The path made absolute: a bare name would be searched for along the
// system's path, and a relative one with the altered search path is left
// undefined. The altered search path itself: the plug-in's own folder is
// searched first for the libraries it needs, as the folder of a program is
// for the program.
SharedLibrary::SharedLibrary(const std::string& path) : path_(path), handle_(nullptr) {
  const std::string refused = "Não foi possível carregar o plug-in '" + path + "': ";
  std::error_code error;
  const std::wstring file = std::filesystem::absolute(std::filesystem::path(Wide(path)), error).wstring();
  if (error) throw Exception(refused + ReasonOf(error.value()));
  const HANDLE image = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (image == INVALID_HANDLE_VALUE) throw Exception(refused + ReasonOfWindows(::GetLastError()));
  const std::string fault = PeImageFault(image);
  ::CloseHandle(image);
  if (!fault.empty()) throw Exception(refused + fault);
  handle_ = ::LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (handle_ == nullptr) throw Exception(refused + SystemMessage(::GetLastError()));
}

SharedLibrary::~SharedLibrary() { ::FreeLibrary(static_cast<HMODULE>(handle_)); }

void* SharedLibrary::Symbol(const char* name) const {
  const FARPROC address = ::GetProcAddress(static_cast<HMODULE>(handle_), name);
  if (address == nullptr) throw Exception("O plug-in '" + path_ + "' não exporta '" + name + "'.");
  return reinterpret_cast<void*>(address);
}

bool SharedLibrary::Holds(const void* address, std::size_t size) const {
  const auto first = reinterpret_cast<std::uintptr_t>(address);
  const std::uintptr_t last = first + (size == 0 ? 0 : size - 1);
  if (last < first) return false;
  // The module whose image (every section, as mapped) holds the address.
  const auto inOwn = [this](std::uintptr_t at) {
    HMODULE module = nullptr;
    return ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(at), &module) != 0 &&
           module == static_cast<HMODULE>(handle_);
  };
  return inOwn(first) && inOwn(last);
}

}  // namespace nrw::platform
