// The page's JSON API and the guard in front of every request: the token
// (first from the address, then a cookie or a header), the Host header
// against the listening address, the Origin of every POST, the size of a
// body. The routes are written up in the README ("In the browser").
#pragma once

#include <string>

#include "app/serve/run_manager.h"

namespace httplib {
class Server;
}

namespace ctps::cli::serve {

// The largest request body the server reads; a larger one is answered 413.
inline constexpr std::size_t kLargestBody = 64 * 1024;

struct ApiContext {
  std::string token;
  // HOST:PORT as the server listens; a request must name it (or localhost
  // with the port) in its Host header.
  std::string address;
  // Listening on every interface (0.0.0.0 or ::): a Host naming any IP
  // address with the port is the server too.
  bool anyAddress = false;
  std::string webDir;  // the page's files
  RunManager* runs = nullptr;
};

// Whether a request's Host header names this server: its listening
// address, localhost with its port, or, when it listens on every
// interface, an IP address with its port (a browser sends a name there
// only for a page of that name, which is what DNS rebinding needs; an
// address it sends only when the user opened the address itself).
bool HostIsTheServer(const std::string& host, const ApiContext& context);

// Puts the guard and every route on `server`; `context` must outlive it.
void InstallApi(httplib::Server& server, const ApiContext& context);

}  // namespace ctps::cli::serve
