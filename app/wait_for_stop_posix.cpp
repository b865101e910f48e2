// WaitForStop on POSIX systems: the stop signals caught, standard input
// polled, both in one ppoll.
#include "app/wait_for_stop.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

namespace ctps::cli {

namespace {

// Zero means that no signal has arrived. The handler can receive no context, so the variable is
// shared by the whole process and only one WaitForStop can run at a time.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int number) { stopSignal = number; }

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t StopSignalSet() {
  sigset_t stops;
  sigemptyset(&stops);
  for (const int number : kStopSignals) sigaddset(&stops, number);
  return stops;
}

// The handlers of kStopSignals while it lives, the signals blocked but
// inside ppoll, so one that arrives between two waits is not lost.
class StopSignalsCaught {
 public:
  StopSignalsCaught() {
    sigset_t stops;
    sigemptyset(&stops);
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
      struct sigaction action {};
      action.sa_handler = OnStopSignal;
      sigemptyset(&action.sa_mask);
      // The old action is read before anything changes, so an ignored signal is skipped with its
      // disposition untouched, yet the destructor still has a valid action to restore.
      sigaction(kStopSignals[i], nullptr, &saved_[i]);
      if (saved_[i].sa_handler == SIG_IGN) continue;
      sigaction(kStopSignals[i], &action, nullptr);
      sigaddset(&stops, kStopSignals[i]);
    }
    // Blocking follows the installation of the handlers: a signal arriving in between sets
    // stopSignal, which the loop checks before it first waits.
    sigprocmask(SIG_BLOCK, &stops, &mask_);
    waitMask_ = mask_;
    // Removed even if the caller had them blocked, so that they can still wake ppoll.
    for (const int number : kStopSignals) sigdelset(&waitMask_, number);
  }
  ~StopSignalsCaught() {
    // The mask comes back while the handlers are still in place: a signal left pending then
    // reaches OnStopSignal, not a default action that would end the process.
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
    for (size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &saved_[i], nullptr);
  }
  StopSignalsCaught(const StopSignalsCaught&) = delete;
  StopSignalsCaught& operator=(const StopSignalsCaught&) = delete;

  // The mask to wait under: the caller's, with the stop signals let in.
  const sigset_t* WaitMask() const { return &waitMask_; }

 private:
  struct sigaction saved_[std::size(kStopSignals)] {};
  sigset_t mask_;
  sigset_t waitMask_;
};

}  // namespace

StopReason WaitForStop(const std::function<bool()>& lost) {
  // Cleared before the handlers go in; clearing it later could erase a signal just caught.
  stopSignal = 0;
  const StopSignalsCaught caught;
  pollfd input{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
  char drop[4096];
  const timespec aSecond{.tv_sec = 1, .tv_nsec = 0};
  for (;;) {
    if (stopSignal != 0) return stopSignal == SIGINT ? StopReason::Interrupt : StopReason::Terminate;
    if (lost && lost()) return StopReason::Lost;
    // ppoll swaps the mask and starts waiting atomically, so a pending signal interrupts it with
    // EINTR and the loop then finds stopSignal set. Without `lost` there is no timeout; with it, a
    // quiet second returns 0 and leads back to the question.
    const int ready = ::ppoll(&input, 1, lost ? &aSecond : nullptr, caught.WaitMask());
    if (ready < 0) {
      if (errno == EINTR) continue;
      return StopReason::InputClosed;
    }
    if ((input.revents & POLLNVAL) != 0) return StopReason::InputClosed;
    // A hang-up alone does not end the wait, as unread data may remain; the end is a read of 0
    // bytes. EINTR and EAGAIN just go round again.
    if ((input.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t got = ::read(STDIN_FILENO, drop, sizeof drop);
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return StopReason::InputClosed;
    }
  }
}

StopRequests::StopRequests() {
  const sigset_t stops = StopSignalSet();
  // A blocked signal stays pending, so one that arrives before Wait is called is taken by it at
  // once.
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
}

StopRequests::~StopRequests() = default;

StopReason StopRequests::Wait() {
  const sigset_t stops = StopSignalSet();
  int number = 0;
  sigwait(&stops, &number);
  return number == SIGINT ? StopReason::Interrupt : StopReason::Terminate;
}

}  // namespace ctps::cli
