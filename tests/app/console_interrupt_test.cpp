// The Windows console handler called as the system would call it: wine
// delivers no Ctrl-C to a program that has no console.
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host/platform/console_events.h"
#include "host/platform/platform.h"

namespace nrw::platform {
namespace {

namespace fs = std::filesystem;

std::atomic<int> hookCalls{0};
void CountHookCall() noexcept { ++hookCalls; }

// The handler removes the temporary file of a program it ends; Windows
// removes an open file when its last handle closes, at the process's end,
// which a test inside the process does not see: here the answers and the
// flag are checked.
TEST(ConsoleInterrupt, FirstCtrlCRaisesTheFlagTheSecondEndsTheProgram) {
  const fs::path dir = fs::temp_directory_path() / ("ctps-console-" + std::to_string(::GetCurrentProcessId()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    OutputFile out((dir / "cartoes.txt").string());
    out.Stream() << "linha\n";

    EXPECT_FALSE(HandleConsoleEvent(CTRL_C_EVENT)) << "a program that never armed the handler ends";
    EXPECT_FALSE(InterruptRequested());
  }
  {
    OutputFile out((dir / "cartoes.txt").string());
    InstallInterruptHandler();
    ClearInterrupt();
    hookCalls = 0;
    const int hook = AddInterruptHook(CountHookCall);
    EXPECT_TRUE(HandleConsoleEvent(CTRL_C_EVENT)) << "the first Ctrl-C lets the run stop by itself";
    EXPECT_TRUE(InterruptRequested());
    EXPECT_EQ(hookCalls.load(), 1) << "and calls the interrupt hooks";
    EXPECT_FALSE(HandleConsoleEvent(CTRL_C_EVENT)) << "the second Ctrl-C ends the program";
    EXPECT_EQ(hookCalls.load(), 1);
    RemoveInterruptHook(hook);
    ClearInterrupt();
  }
  {
    OutputFile out((dir / "cartoes.txt").string());
    EXPECT_FALSE(HandleConsoleEvent(CTRL_CLOSE_EVENT)) << "a closed console ends the program";
    EXPECT_FALSE(InterruptRequested());
  }
  EXPECT_TRUE(fs::is_empty(dir)) << "every temporary file is gone once closed";
  fs::remove_all(dir);
}

// The output file replaces an earlier one (MoveFileExW), and a run that
// never commits leaves the earlier file as it was.
TEST(ConsoleInterrupt, OutputFileReplacesTheEarlierFileOnlyOnCommit) {
  const fs::path dir = fs::temp_directory_path() / ("ctps-replace-" + std::to_string(::GetCurrentProcessId()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A name beyond ASCII: the platform unit takes paths in UTF-8.
  const fs::path target = dir / fs::path(u8"relatório.txt");
  const std::u8string utf8 = target.u8string();
  const std::string name(utf8.begin(), utf8.end());
  {
    OutputFile out(name);
    out.Stream() << "primeiro\n";
    out.Commit();
  }
  {
    OutputFile out(name);
    out.Stream() << "abandonado\n";
  }
  {
    OutputFile out(name);
    out.Stream() << "segundo\n";
    out.Commit();
  }
  EXPECT_EQ(fs::file_size(target), std::string("segundo\n").size());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace nrw::platform
