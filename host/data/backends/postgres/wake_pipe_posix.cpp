/*
 * Makes the wake pipe close-on-exec in one call, and shuts sockets down without closing their
 * descriptors.
 */
#include "host/data/backends/postgres/wake_pipe.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nrw::data::postgres {

bool OpenWakePipe(int ends[2]) { return ::pipe2(ends, O_CLOEXEC) == 0; }

void ShutDownSocket(int socket) { ::shutdown(socket, SHUT_RDWR); }

}  // namespace nrw::data::postgres
