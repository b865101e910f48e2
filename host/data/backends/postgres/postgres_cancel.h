// Ctrl-C's reach into the server, and a run's own cancel's. Every open
// connection is registered for it; the first connection also hooks
// CancelRunningStatements into the platform's Ctrl-C
// (platform::AddInterruptHook). It wakes a watcher thread that sends
// libpq's cancel request (PQcancel) for each connection waiting on the
// server, and cuts the connection of any still waiting a second later, so
// that a server that answers nothing cannot hold the run. A connection tied
// to a run's token (FollowCancel) is woken for alone when that token is
// cancelled, and for every wait it begins from then on until it is untied.
#pragma once

#include <libpq-fe.h>

#include "host/sysutils/cancel_token.h"

namespace nrw::data::postgres {

// Async-signal-safe: it only writes to the watcher's pipe.
void CancelRunningStatements() noexcept;

// The registration of a connection for CancelRunningStatements.
void RegisterForCancel(PGconn* conn);
void UnregisterForCancel(PGconn* conn);
// Ties a registered connection's waits to `token` (nullptr unties), as
// Connection::FollowCancel says.
void FollowCancel(PGconn* conn, const CancelToken* token);

// Marks its connection as waiting on the server while it lives: held
// around every call that waits for the server's answer.
class ServerWait {
 public:
  explicit ServerWait(PGconn* conn);
  ~ServerWait();
  ServerWait(const ServerWait&) = delete;
  ServerWait& operator=(const ServerWait&) = delete;

 private:
  PGconn* conn_;
};

}  // namespace nrw::data::postgres
