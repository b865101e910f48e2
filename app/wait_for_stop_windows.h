// The console control handler of StopRequests on Windows, reachable by its
// tests: wine delivers no Ctrl-C to a program without a console.
#pragma once

namespace ctps::cli {

// What the handler does for a console event (CTRL_C_EVENT, ...): raises the
// stop request StopRequests::Wait returns, and answers true: the program
// ends by itself, once it cleaned up. For a closing (and a logging off, a
// shutdown) it returns only once the StopRequests is gone, or after
// StopRequests::kClosingGraceMs.
bool HandleStopRequest(unsigned long event);

}  // namespace ctps::cli
