// The interrupt hooks as the platform units' Ctrl-C handlers call them.
#pragma once

namespace nrw::platform {

// Calls every hook in place; async-signal-safe.
void RunInterruptHooks() noexcept;

}  // namespace nrw::platform
