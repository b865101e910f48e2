// The console control handler of the Windows platform unit, reachable by
// its tests: wine delivers no Ctrl-C to a program without a console.
#pragma once

namespace nrw::platform {

// What the handler does for a console event (CTRL_C_EVENT, ...): true when
// the program goes on (the first Ctrl-C of an armed program), false when
// the default handler is to end it, the temporary output removed first.
bool HandleConsoleEvent(unsigned long event);

}  // namespace nrw::platform
