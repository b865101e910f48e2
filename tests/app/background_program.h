// The program started in the background and signalled, for the tests of
// Ctrl-C and of signals (POSIX systems); on Windows started and ended by
// force, for the tests of a server.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/program_fixture.h"

namespace ctps::test {

#if defined(_WIN32)

// The program started in the background with `args` (after the program's
// own name), standard input empty, its standard output and error written to
// the files named ("": to NUL). wine delivers no console event to a program
// without a console, so it cannot be asked to stop: Kill ends it.
class BackgroundProgram {
 public:
  BackgroundProgram(std::vector<std::string> args, const std::string& outPath, const std::string& errPath) {
    args.insert(args.begin(), Program());
    process_ = StartProgram(args, outPath, errPath);
  }
  ~BackgroundProgram() {
    Kill();
    if (process_ != nullptr) ::CloseHandle(process_);
  }
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  bool Started() const { return process_ != nullptr; }
  // Ends it by TerminateProcess, which leaves whatever it made, and waits
  // for its end.
  void Kill() {
    if (process_ == nullptr || ended_) return;
    ::TerminateProcess(process_, 137);
    ::WaitForSingleObject(process_, INFINITE);
    ended_ = true;
  }

 private:
  HANDLE process_ = nullptr;
  bool ended_ = false;
};

#else

// The program started in the background with `args` (after the program's
// own name), its standard output and error written to the files named
// ("" leaves them as the test's); signalled and waited for by its caller.
// With `pipedInput` its standard input is a pipe the test holds open until
// CloseInput; else it is the test's own.
class BackgroundProgram {
 public:
  BackgroundProgram(std::vector<std::string> args, const std::string& outPath, const std::string& errPath,
                    bool pipedInput = false) {
    args.insert(args.begin(), Program());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int input[2] = {-1, -1};
    if (pipedInput && ::pipe(input) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      if ((!outPath.empty() && !std::freopen(outPath.c_str(), "w", stdout)) ||
          (!errPath.empty() && !std::freopen(errPath.c_str(), "w", stderr)) ||
          (pipedInput && (::dup2(input[0], STDIN_FILENO) < 0 || ::close(input[1]) != 0)))
        ::_exit(126);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    if (pipedInput) {
      ::close(input[0]);
      input_ = input[1];
    }
  }
  ~BackgroundProgram() {
    CloseInput();
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &raw_, 0);
    }
  }
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  // Closes the pipe of standard input: the program reads its end.
  void CloseInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  void Signal(int number) const { ::kill(pid_, number); }

  // Waits up to `patience` seconds for the program to end, then kills it;
  // the seconds it took. Raw() is then its status as waitpid gives it.
  double WaitUpTo(double patience) {
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&start] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    while (::waitpid(pid_, &raw_, WNOHANG) == 0) {
      if (elapsed() > patience) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &raw_, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ended_ = true;
    return elapsed();
  }
  int Raw() const { return raw_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;  // the write end of the pipe of the program's standard input
  int raw_ = 0;
  bool ended_ = false;
};

#endif

}  // namespace ctps::test
