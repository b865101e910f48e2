/*
 * Wraps one system call per function and keeps no state between calls.
 */
#include "host/data/backends/postgres/wake_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nrw::data::postgres {

bool OpenWakePipe(int ends[2]) { return ::pipe2(ends, O_CLOEXEC) == 0; }

void ShutDownSocket(int socket) { ::shutdown(socket, SHUT_RDWR); }

bool SocketReadable(int socket) {
  pollfd watched{.fd = socket, .events = POLLIN, .revents = 0};
  // poll reports POLLHUP, POLLERR and POLLNVAL without being asked, so they count too; a poll that
  // fails gives false.
  return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace nrw::data::postgres
