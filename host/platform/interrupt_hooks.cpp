// The hooks of the first Ctrl-C. A signal handler may take no lock, so the
// hooks are slots of atomic pointers, read there without one.
#include "host/platform/interrupt_hooks.h"

#include <atomic>

#include "host/platform/platform.h"
#include "host/sysutils/sysutils.h"

namespace nrw::platform {

namespace {

std::atomic<InterruptHook> hooks[kMaxInterruptHooks];
static_assert(std::atomic<InterruptHook>::is_always_lock_free);

}  // namespace

int AddInterruptHook(InterruptHook hook) {
  for (int slot = 0; slot < kMaxInterruptHooks; ++slot) {
    InterruptHook empty = nullptr;
    if (hooks[slot].compare_exchange_strong(empty, hook)) return slot + 1;
  }
  throw Exception("Não há lugar para mais uma ação de interrupção.");
}

void RemoveInterruptHook(int handle) {
  if (handle >= 1 && handle <= kMaxInterruptHooks) hooks[handle - 1].store(nullptr);
}

void RunInterruptHooks() noexcept {
  for (const std::atomic<InterruptHook>& slot : hooks)
    if (const InterruptHook hook = slot.load()) hook();
}

}  // namespace nrw::platform
