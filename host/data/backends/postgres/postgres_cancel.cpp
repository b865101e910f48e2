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
  // Its run's token was cancelled: every wait is cancelled until untied.
  std::atomic<bool> asked{false};
  bool closed = false;  // under the registry's mutex
  // Last, so that it is untied before the rest goes.
  CancelToken::Tied tied;
};

// What a byte on the watcher's pipe asks for: every waiting connection
// (Ctrl-C), or those whose run was cancelled.
constexpr char kCancelAll = 1;
constexpr char kCancelAsked = 2;

// How often a cancelled run's connection still waiting is asked again: a
// request that reached the server before the statement did is lost.
constexpr auto kCancelRepeat = std::chrono::milliseconds(100);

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
    it->second->tied.Untie();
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
    while (::read(readFd, &byte, 1) >= 0) CancelWaiting(byte != kCancelAsked);
  }

  // The request opens a connection of its own, which a server that does
  // not answer may hold: each is sent from a thread of its own.
  static void SendCancel(const std::shared_ptr<CancelTarget>& target) {
    std::thread([target] {
      char error[256];
      PQcancel(target->cancel, error, sizeof error);
    }).detach();
  }

  void CancelWaiting(bool all) {
    std::vector<std::shared_ptr<CancelTarget>> waiting;
    {
      std::lock_guard lock(mutex_);
      for (const auto& [conn, target] : targets_)
        if (target->waiting.load() > 0 && (all || target->asked.load())) waiting.push_back(target);
    }
    for (const auto& target : waiting) SendCancel(target);
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + kCancelGrace;
    auto repeat = start + kCancelRepeat;
    for (const auto& target : waiting) {
      while (target->waiting.load() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (target->asked.load() && std::chrono::steady_clock::now() >= repeat) {
          SendCancel(target);
          repeat += kCancelRepeat;
        }
      }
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

namespace {

void WakeWatcher(char byte) noexcept {
  const int fd = CancelRegistry::wakeFd.load();
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
}

}  // namespace

void CancelRunningStatements() noexcept { WakeWatcher(kCancelAll); }

void RegisterForCancel(PGconn* conn) { CancelRegistry::Instance().Add(conn); }
void UnregisterForCancel(PGconn* conn) { CancelRegistry::Instance().Remove(conn); }

void FollowCancel(PGconn* conn, const CancelToken* token) {
  const auto target = CancelRegistry::Instance().Find(conn);
  if (!target) return;
  target->tied.Untie();
  target->asked = false;
  if (token == nullptr) return;
  CancelTarget* told = target.get();
  target->tied = token->Tie([told] {
    told->asked = true;
    WakeWatcher(kCancelAsked);
  });
}

ServerWait::ServerWait(PGconn* conn) : conn_(conn) {
  const auto target = CancelRegistry::Instance().Find(conn_);
  if (!target) return;
  ++target->waiting;
  // Begun after its run was cancelled: the watcher cancels it too.
  if (target->asked.load()) WakeWatcher(kCancelAsked);
}

ServerWait::~ServerWait() {
  if (const auto target = CancelRegistry::Instance().Find(conn_)) --target->waiting;
}

}  // namespace nrw::data::postgres
