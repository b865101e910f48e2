#include "host/data/backends/postgres/postgres_cancel.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/data/backends/postgres/wake_pipe.h"
#include "host/platform/platform.h"

namespace nrw::data::postgres {
namespace {

// What the watcher knows of an open connection.
struct CancelTarget {
  explicit CancelTarget(PGconn* conn) : cancel(PQgetCancel(conn)), socket(PQsocket(conn)) {}
  ~CancelTarget() { PQfreeCancel(cancel); }
  CancelTarget(const CancelTarget&) = delete;
  CancelTarget& operator=(const CancelTarget&) = delete;

  PGcancel* cancel;
  int socket;
  std::atomic<int> waiting{0};
  bool closed = false;  // under the registry's mutex
};

// How long a connection may go on waiting after its cancel request before
// it is cut.
constexpr auto kCancelGrace = std::chrono::seconds(1);

class CancelRegistry {
 public:
  static CancelRegistry& Instance() {
    static CancelRegistry* registry = new CancelRegistry;  // lives as long as its thread
    return *registry;
  }

  void Add(PGconn* conn) {
    std::lock_guard lock(mutex_);
    targets_[conn] = std::make_shared<CancelTarget>(conn);
    StartWatcher();
  }
  void Remove(PGconn* conn) {
    std::lock_guard lock(mutex_);
    const auto it = targets_.find(conn);
    if (it == targets_.end()) return;
    it->second->closed = true;
    targets_.erase(it);
  }
  std::shared_ptr<CancelTarget> Find(PGconn* conn) {
    std::lock_guard lock(mutex_);
    const auto it = targets_.find(conn);
    return it == targets_.end() ? nullptr : it->second;
  }

  // The write end of the watcher's pipe, -1 until it runs.
  static std::atomic<int> wakeFd;

 private:
  void StartWatcher() {
    if (wakeFd.load() >= 0) return;
    int ends[2];
    if (!OpenWakePipe(ends)) return;
    std::thread([this, readFd = ends[0]] { Watch(readFd); }).detach();
    wakeFd.store(ends[1]);
    // Never removed: the registry lives as long as the process.
    platform::AddInterruptHook(CancelRunningStatements);
  }

  void Watch(int readFd) {
    char byte = 0;
    while (::read(readFd, &byte, 1) >= 0) CancelWaiting();
  }

  void CancelWaiting() {
    std::vector<std::shared_ptr<CancelTarget>> waiting;
    {
      std::lock_guard lock(mutex_);
      for (const auto& [conn, target] : targets_)
        if (target->waiting.load() > 0) waiting.push_back(target);
    }
    // The request opens a connection of its own, which a server that does
    // not answer may hold: each is sent from a thread of its own.
    for (const auto& target : waiting) {
      std::thread([target] {
        char error[256];
        PQcancel(target->cancel, error, sizeof error);
      }).detach();
    }
    const auto deadline = std::chrono::steady_clock::now() + kCancelGrace;
    for (const auto& target : waiting) {
      while (target->waiting.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::lock_guard lock(mutex_);
      // Shutting the socket down ends libpq's wait with a lost connection.
      if (target->waiting.load() > 0 && !target->closed) ShutDownSocket(target->socket);
    }
  }

  std::mutex mutex_;
  std::map<PGconn*, std::shared_ptr<CancelTarget>> targets_;
};

std::atomic<int> CancelRegistry::wakeFd{-1};

}  // namespace

void CancelRunningStatements() noexcept {
  const int fd = CancelRegistry::wakeFd.load();
  if (fd < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
}

void RegisterForCancel(PGconn* conn) { CancelRegistry::Instance().Add(conn); }
void UnregisterForCancel(PGconn* conn) { CancelRegistry::Instance().Remove(conn); }

ServerWait::ServerWait(PGconn* conn) : conn_(conn) {
  if (const auto target = CancelRegistry::Instance().Find(conn_)) ++target->waiting;
}

ServerWait::~ServerWait() {
  if (const auto target = CancelRegistry::Instance().Find(conn_)) --target->waiting;
}

}  // namespace nrw::data::postgres
