#include "host/data/backends/postgres/wake_pipe.h"

#include <winsock2.h>
#include <fcntl.h>
#include <io.h>

namespace nrw::data::postgres {

bool OpenWakePipe(int ends[2]) { return ::_pipe(ends, 256, _O_BINARY | _O_NOINHERIT) == 0; }

// libpq's socket is a Winsock SOCKET, which PQsocket gives as an int.
void ShutDownSocket(int socket) { ::shutdown(static_cast<SOCKET>(socket), SD_BOTH); }

bool SocketReadable(int socket) {
  WSAPOLLFD watched{};
  watched.fd = static_cast<SOCKET>(socket);
  watched.events = POLLRDNORM;
  return ::WSAPoll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDNORM | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace nrw::data::postgres
