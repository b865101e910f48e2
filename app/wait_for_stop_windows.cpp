// WaitForStop and StopRequests on Windows: the console's control events
// through handlers of their own; WaitForStop reads standard input to its
// end on a thread of its own.
#include <windows.h>

#include <atomic>
#include <functional>

#include "app/wait_for_stop.h"
#include "app/wait_for_stop_windows.h"

namespace ctps::cli {

namespace {

HANDLE stopEvent = nullptr;
std::atomic<StopReason> stopReason{StopReason::InputClosed};

BOOL WINAPI OnControlEvent(DWORD event) {
  stopReason = event == CTRL_C_EVENT ? StopReason::Interrupt : StopReason::Terminate;
  ::SetEvent(stopEvent);
  return TRUE;  // the program ends by itself, cleanly
}

// Reads and drops standard input until its end; the thread's end tells it.
DWORD WINAPI DrainInput(void* input) {
  char drop[4096];
  DWORD got = 0;
  while (::ReadFile(static_cast<HANDLE>(input), drop, sizeof drop, &got, nullptr) && got > 0) {
  }
  return 0;
}

// StopRequests': one for the process, made at its first construction.
HANDLE requested = nullptr;
HANDLE released = nullptr;
std::atomic<StopReason> requestedReason{StopReason::Interrupt};

BOOL WINAPI OnStopRequest(DWORD event) { return HandleStopRequest(event) ? TRUE : FALSE; }

}  // namespace

bool HandleStopRequest(unsigned long event) {
  requestedReason = event == CTRL_C_EVENT ? StopReason::Interrupt : StopReason::Terminate;
  ::SetEvent(requested);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    ::WaitForSingleObject(released, StopRequests::kClosingGraceMs);
  return true;
}

StopRequests::StopRequests() {
  if (requested == nullptr) {
    requested = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    released = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ::ResetEvent(requested);
  ::ResetEvent(released);
  ::SetConsoleCtrlHandler(OnStopRequest, TRUE);
}

// The handler stays: a Ctrl-C after the wait is taken and dropped.
StopRequests::~StopRequests() { ::SetEvent(released); }

StopReason StopRequests::Wait() {
  ::WaitForSingleObject(requested, INFINITE);
  return requestedReason.load();
}

StopReason WaitForStop(const std::function<bool()>& lost) {
  if (stopEvent == nullptr) stopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::ResetEvent(stopEvent);
  ::SetConsoleCtrlHandler(OnControlEvent, TRUE);
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  StopReason reason = StopReason::InputClosed;
  const HANDLE reader = input != nullptr && input != INVALID_HANDLE_VALUE
                            ? ::CreateThread(nullptr, 0, DrainInput, input, 0, nullptr)
                            : nullptr;
  if (reader != nullptr) {
    const HANDLE waits[] = {stopEvent, reader};
    DWORD woke = WAIT_TIMEOUT;
    while (woke == WAIT_TIMEOUT) {
      woke = ::WaitForMultipleObjects(2, waits, FALSE, lost ? 1000 : INFINITE);
      if (woke == WAIT_TIMEOUT && lost()) break;
    }
    if (woke == WAIT_OBJECT_0 || woke == WAIT_TIMEOUT) {
      reason = woke == WAIT_OBJECT_0 ? stopReason.load() : StopReason::Lost;
      // The read under way is cut short so that the thread ends.
      ::CancelSynchronousIo(reader);
      ::WaitForSingleObject(reader, 1000);
    }
    ::CloseHandle(reader);
  }
  ::SetConsoleCtrlHandler(OnControlEvent, FALSE);
  return reason;
}

}  // namespace ctps::cli
