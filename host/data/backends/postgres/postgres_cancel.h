// Ctrl-C's reach into the server. Every open connection is registered for
// it; the first connection also hooks CancelRunningStatements into the
// platform's Ctrl-C (platform::AddInterruptHook). It wakes a watcher thread
// that sends libpq's cancel request (PQcancel) for each connection waiting
// on the server, and cuts the connection of any still waiting a second
// later, so that a server that answers nothing cannot hold the run.
#pragma once

#include <libpq-fe.h>

namespace nrw::data::postgres {

// Async-signal-safe: it only writes to the watcher's pipe.
void CancelRunningStatements() noexcept;

// The registration of a connection for CancelRunningStatements.
void RegisterForCancel(PGconn* conn);
void UnregisterForCancel(PGconn* conn);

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
