// The system calls on a connection's socket that differ by platform: the
// cancel watcher's wake pipe and the cut of a connection's socket, and the
// look at an idle connection's socket. One unit per platform.
#pragma once

namespace nrw::data::postgres {

// A pipe of two C library descriptors, not inherited by child processes;
// false when none could be made.
bool OpenWakePipe(int ends[2]);
// Shuts both directions of a connection's socket (PQsocket) down.
void ShutDownSocket(int socket);
// Whether the socket has something to read, or its other end closed it,
// without waiting.
bool SocketReadable(int socket);

}  // namespace nrw::data::postgres
