// Waiting, with nothing to do, until the user stops the program: for a
// command that holds something open (a database snapshot) while other
// programs use it, or whose other threads do the work (serve).
#pragma once

#include <functional>

namespace ctps::cli {

enum class StopReason { Interrupt, Terminate, InputClosed, Lost };

// Blocks until Ctrl-C (SIGINT), SIGTERM or SIGHUP arrives, or standard input
// reaches its end (closed by the other side, or never open); what standard
// input carries meanwhile is read and dropped. Those signals end the
// process only after the call returns: their handlers are in place while it
// waits and restored afterwards, so the caller ends cleanly. A signal the
// process was started ignoring (nohup) stays ignored. `lost`, when given,
// is asked about once a second whether what the caller holds is gone (a
// session the server ended); once it says so the wait ends with Lost. It
// must not wait itself.
StopReason WaitForStop(const std::function<bool()>& lost = {});

// The stop requests of a program whose other threads go on working while
// its main thread waits (serve): made first, before any other thread
// starts, it takes them for Wait alone, and the program ends only after
// the caller cleaned up. On POSIX systems SIGINT, SIGTERM and SIGHUP are
// blocked, in every thread since threads inherit the mask, and Wait takes
// one by sigwait; they stay blocked afterwards, so that a second Ctrl-C
// while the program cleans up does not cut that short. On Windows a
// console control handler takes Ctrl-C, Ctrl-Break and the console's
// closing (and the user's logging off, the system's shutdown), and keeps
// taking them afterwards; after a closing the system ends the process as
// soon as the handler returns, so the handler returns only once this
// object is gone (or after kClosingGraceMs, within the system's own limit).
class StopRequests {
 public:
  static constexpr unsigned kClosingGraceMs = 4500;
  StopRequests();
  ~StopRequests();
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  // Blocks until one arrives: Interrupt for Ctrl-C, Terminate for the
  // others.
  StopReason Wait();
};

}  // namespace ctps::cli
