// The cancel of one run: whoever started the run (a front end; a signal
// handler through AlsoAsked, as Cancel is not for one) asks for it, and the run polls it between cards and stops.
// Each run has a token of its own, so that one run among several in a
// process can be stopped alone. What cannot poll (a statement a database
// server runs) is told at once by a function it ties to the token (Tie).
#pragma once

#include <atomic>
#include <functional>
#include <iterator>
#include <list>
#include <mutex>
#include <utility>

namespace nrw {

class CancelToken {
 public:
  // Another question the token asks when polled, for a cancel told some
  // other way than by Cancel (the process's Ctrl-C): a plain function,
  // safe to call from any thread and cheap, or none.
  using AlsoAsked = bool (*)();

  // A function tied to a token (Tie) until this goes.
  class Tied {
   public:
    Tied() = default;
    Tied(Tied&& other) noexcept : token_(std::exchange(other.token_, nullptr)), at_(other.at_) {}
    Tied& operator=(Tied&& other) noexcept {
      if (this != &other) {
        Untie();
        token_ = std::exchange(other.token_, nullptr);
        at_ = other.at_;
      }
      return *this;
    }
    ~Tied() { Untie(); }
    // Once this returns, the function is not called again, nor running.
    void Untie() noexcept {
      if (token_ == nullptr) return;
      const std::lock_guard lock(token_->mutex_);
      token_->told_.erase(at_);
      token_ = nullptr;
    }

   private:
    friend class CancelToken;
    Tied(const CancelToken* token, std::list<std::function<void()>>::iterator at) : token_(token), at_(at) {}
    const CancelToken* token_ = nullptr;
    std::list<std::function<void()>>::iterator at_;
  };

  CancelToken() = default;
  explicit CancelToken(AlsoAsked also) : also_(also) {}
  CancelToken(const CancelToken&) = delete;
  CancelToken& operator=(const CancelToken&) = delete;

  // Asks the run to stop; from any thread, any number of times. The first
  // call also calls every function tied to the token, on this thread.
  void Cancel() noexcept {
    if (cancelled_.load()) return;
    const std::lock_guard lock(mutex_);
    if (cancelled_.exchange(true)) return;
    for (const auto& told : told_) told();
  }

  // Whether the run was asked to stop. From any thread; one atomic read
  // (and the other question, if the token has one).
  bool Cancelled() const {
    return cancelled_.load(std::memory_order_relaxed) || (also_ != nullptr && also_());
  }

  // Calls `told` when Cancel is first called, or now when it has been
  // already, until the Tied returned goes. `told` must be quick and must
  // not throw, nor tie or untie on this token. The token must outlive the
  // Tied. Only Cancel tells: the other question is not.
  [[nodiscard]] Tied Tie(std::function<void()> told) const {
    const std::lock_guard lock(mutex_);
    told_.push_back(std::move(told));
    if (cancelled_.load()) told_.back()();
    return Tied(this, std::prev(told_.end()));
  }

 private:
  std::atomic<bool> cancelled_{false};
  AlsoAsked also_ = nullptr;
  mutable std::mutex mutex_;
  mutable std::list<std::function<void()>> told_;
};

}  // namespace nrw
