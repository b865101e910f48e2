// Ctrl-C and the signals that end the process, on POSIX systems: the first
// Ctrl-C only raises the flag and calls the interrupt hooks; an ending signal removes the temporary file
// of the output under way.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "host/platform/platform.h"
#include "host/sysutils/sysutils.h"

namespace nrw::platform {
namespace {

namespace fs = std::filesystem;

TEST(Interrupt, TheFirstCtrlCOnlyRaisesTheFlag) {
  ClearInterrupt();
  InstallInterruptHandler();
  EXPECT_FALSE(InterruptRequested());
  std::raise(SIGINT);
  EXPECT_TRUE(InterruptRequested()) << "and the process is still here";
  ClearInterrupt();
}

volatile std::sig_atomic_t hookCalls = 0;
void CountHookCall() noexcept { hookCalls = hookCalls + 1; }

TEST(Interrupt, TheFirstCtrlCCallsTheHooksInPlaceOnly) {
  ClearInterrupt();
  InstallInterruptHandler();
  hookCalls = 0;
  const int handle = AddInterruptHook(CountHookCall);
  std::raise(SIGINT);
  EXPECT_EQ(hookCalls, 1);
  ClearInterrupt();
  RemoveInterruptHook(handle);
  std::raise(SIGINT);
  EXPECT_EQ(hookCalls, 1) << "a removed hook is not called again";
  ClearInterrupt();
}

TEST(Interrupt, HooksAreRefusedPastTheirNumberAndTheirPlacesGoBack) {
  std::vector<int> handles;
  // Some may be in place already (a PostgreSQL test's cancel).
  try {
    for (int i = 0; i <= kMaxInterruptHooks; ++i) handles.push_back(AddInterruptHook(CountHookCall));
    ADD_FAILURE() << "a hook past the last place was taken";
  } catch (const Exception&) {
  }
  ASSERT_FALSE(handles.empty());
  RemoveInterruptHook(handles.back());
  EXPECT_EQ(AddInterruptHook(CountHookCall), handles.back()) << "a removed hook's place is free again";
  for (const int handle : handles) RemoveInterruptHook(handle);
}

// A signal that ends the process, in a child of the test started afresh: the
// process ends by that signal, and the temporary file of the OutputFile
// under way is gone, with the Ctrl-C handler in place or not yet.
TEST(Interrupt, ASignalThatEndsTheProcessRemovesTheTemporaryFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again from its start: the folder's name
  // reaches it in the environment.
  constexpr const char* kFolderVariable = "CTPS_SIGNAL_TEST_DIR";
  if (std::getenv(kFolderVariable) == nullptr) {
    const fs::path made = fs::temp_directory_path() / ("ctps-signal-" + std::to_string(::getpid()));
    ::setenv(kFolderVariable, made.c_str(), 1);
  }
  const fs::path dir = std::getenv(kFolderVariable);
  fs::create_directories(dir);
  struct Case {
    const char* name;
    int signal;
    int times;
    bool ctrlCHandler;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, 1, false},   {"SIGHUP", SIGHUP, 1, true},
      {"SIGQUIT", SIGQUIT, 1, false},   {"the second Ctrl-C", SIGINT, 2, true},
      {"Ctrl-C before the handler", SIGINT, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir / "r.txt";
    EXPECT_EXIT(
        {
          if (c.ctrlCHandler) InstallInterruptHandler();
          OutputFile file(target.string());
          file.Stream() << "pela metade" << std::flush;
          for (int i = 0; i < c.times; ++i) std::raise(c.signal);
          std::_Exit(0);
        },
        ::testing::KilledBySignal(c.signal), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 0) << "a temporary file stayed";
  }
  fs::remove_all(dir);
  ::unsetenv(kFolderVariable);
}

}  // namespace
}  // namespace nrw::platform
