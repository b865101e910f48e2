// Waiting, with nothing to do, until the user stops the program: for a
// command that holds something open (a database snapshot) while other
// programs use it.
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

}  // namespace ctps::cli
