// WaitForStop on Windows: the console's control events through a handler of
// its own, standard input read to its end on a thread of its own.
#include <windows.h>

#include <atomic>
#include <functional>

#include "app/wait_for_stop.h"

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

}  // namespace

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
