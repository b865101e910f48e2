// A run's cancel: asked from another thread, seen by the run polling it, and
// by no other run's token.
#include "host/sysutils/cancel_token.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<bool> processInterrupted{false};
bool ProcessInterrupted() { return processInterrupted.load(); }

TEST(CancelToken, ACancelReachesItsOwnRunAloneFromAnyThread) {
  nrw::CancelToken first;
  nrw::CancelToken second;
  EXPECT_FALSE(first.Cancelled());
  std::thread asker([&first] { first.Cancel(); });
  asker.join();
  EXPECT_TRUE(first.Cancelled());
  EXPECT_FALSE(second.Cancelled()) << "a cancel stops one run, not its neighbours";
  first.Cancel();
  EXPECT_TRUE(first.Cancelled()) << "asked twice, still cancelled";
}

TEST(CancelToken, ATokenThatAlsoAsksTheProcessSeesItsInterrupt) {
  const nrw::CancelToken commandLine(ProcessInterrupted);
  const nrw::CancelToken other;
  EXPECT_FALSE(commandLine.Cancelled());
  processInterrupted = true;
  EXPECT_TRUE(commandLine.Cancelled());
  EXPECT_FALSE(other.Cancelled());
  processInterrupted = false;
}

}  // namespace
