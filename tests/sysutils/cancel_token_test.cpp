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

// What cannot poll is told: a function tied to the token is called at its
// first cancel (once, however often asked), or at once when tied to a token
// already cancelled; an untied one, or one of another token, is not.
TEST(CancelToken, ItsFirstCancelTellsTheFunctionsTiedToIt) {
  nrw::CancelToken token;
  nrw::CancelToken other;
  int told = 0;
  int untied = 0;
  int otherTold = 0;
  const nrw::CancelToken::Tied tied = token.Tie([&told] { ++told; });
  nrw::CancelToken::Tied loose = token.Tie([&untied] { ++untied; });
  const nrw::CancelToken::Tied elsewhere = other.Tie([&otherTold] { ++otherTold; });
  loose.Untie();
  EXPECT_EQ(told, 0);
  std::thread asker([&token] { token.Cancel(); });
  asker.join();
  token.Cancel();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(untied, 0);
  EXPECT_EQ(otherTold, 0);
  int late = 0;
  {
    const nrw::CancelToken::Tied after = token.Tie([&late] { ++late; });
    EXPECT_EQ(late, 1) << "tied to a token already cancelled";
  }
}

}  // namespace
