// The system calls of the cancel watcher that differ by platform: its wake
// pipe and the cut of a connection's socket. One unit per platform.
#pragma once

namespace nrw::data::postgres {

// A pipe of two C library descriptors, not inherited by child processes;
// false when none could be made.
bool OpenWakePipe(int ends[2]);
// Shuts both directions of a connection's socket (PQsocket) down.
void ShutDownSocket(int socket);

}  // namespace nrw::data::postgres
