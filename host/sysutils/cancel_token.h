// The cancel of one run: whoever started the run (a front end, a signal
// handler) asks for it, and the run polls it between cards and stops.
// Each run has a token of its own, so that one run among several in a
// process can be stopped alone.
#pragma once

#include <atomic>

namespace nrw {

class CancelToken {
 public:
  // Another question the token asks when polled, for a cancel told some
  // other way than by Cancel (the process's Ctrl-C): a plain function,
  // safe to call from any thread and cheap, or none.
  using AlsoAsked = bool (*)();

  CancelToken() = default;
  explicit CancelToken(AlsoAsked also) : also_(also) {}
  CancelToken(const CancelToken&) = delete;
  CancelToken& operator=(const CancelToken&) = delete;

  // Asks the run to stop; from any thread, any number of times.
  void Cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }

  // Whether the run was asked to stop. From any thread; one atomic read
  // (and the other question, if the token has one).
  bool Cancelled() const {
    return cancelled_.load(std::memory_order_relaxed) || (also_ != nullptr && also_());
  }

 private:
  std::atomic<bool> cancelled_{false};
  AlsoAsked also_ = nullptr;
};

}  // namespace nrw
