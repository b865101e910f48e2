/*
 * Starts a program with its standard streams on files or on the null device. StartProgram quotes
 * the arguments into one command line, opens three inheritable handles, hands them to
 * CreateProcessW and returns the process handle. RunProgram builds on it: it waits without a time
 * limit, reads the exit code and closes that handle.
 */
#include <windows.h>

#include "support/run_program.h"

namespace ctps::test {

namespace {

// Converted in two calls: the first, without a buffer, only measures. The length is passed in, so
// no terminating null is counted into the result.
std::wstring Wide(const std::string& text) {
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// One argument of a command line as CommandLineToArgvW reads it back:
// quoted, with the backslashes before a quote doubled.
std::wstring QuoteArgument(const std::wstring& arg) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only before a quote: a\"b has one there, so 1 * 2 + 1 = 3 are
    // written and then the quote. Before other characters they go out as they came.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

HANDLE Open(const std::filesystem::path& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // An empty path opens NUL, where reads end at once and writes vanish.
  return ::CreateFileW(path.empty() ? L"NUL" : path.wstring().c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

void* StartProgram(const std::vector<std::string>& args, const std::filesystem::path& out,
                   const std::filesystem::path& err, const std::filesystem::path& folder) {
  std::wstring line;
  for (const std::string& arg : args) line += (line.empty() ? L"" : L" ") + QuoteArgument(Wide(arg));
  const HANDLE in = Open({}, false);
  const HANDLE o = Open(out, true);
  const HANDLE e = Open(err, true);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = o;
  startup.hStdError = e;
  PROCESS_INFORMATION process{};
  const std::wstring where = folder.wstring();
  // Under wine a process now and then fails to start when many start at
  // once (the suites run in parallel): it is tried again a few times.
  BOOL started = FALSE;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(200);
    // CreateProcessW may write into the command line, hence the mutable buffer; the program is
    // taken from its first argument.
    started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               where.empty() ? nullptr : where.c_str(), &startup, &process);
  }
  ::CloseHandle(in);
  ::CloseHandle(o);
  ::CloseHandle(e);
  if (!started) return nullptr;
  ::CloseHandle(process.hThread);
  return process.hProcess;
}

int RunProgram(const std::vector<std::string>& args, const std::filesystem::path& out,
               const std::filesystem::path& err, const std::filesystem::path& folder) {
  const HANDLE process = StartProgram(args, out, err, folder);
  if (process == nullptr) return -1;
  ::WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process, &code);
  ::CloseHandle(process);
  return static_cast<int>(code);
}

}  // namespace ctps::test
