// The sockets watched for WSAAsyncSelect: each is a one-shot entry in an epoll set of the thread
// of its window, which that thread's waits (and its looks at the queue) serve; whichever thread
// changes what a socket waits for re-arms its entry. Their readiness becomes the notifications
// Windows posts to the window, so that they come out of the same wait that serves its queue,
// with no other thread between the socket and the window's thread.
#include "internal.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>

#include <sys/epoll.h>
#include <sys/socket.h>

namespace pf::user {
namespace {

constexpr long kFdRead = 0x01, kFdWrite = 0x02, kFdAccept = 0x08, kFdConnect = 0x10, kFdClose = 0x20;

struct Watches;

// The sockets whose notifications go to one thread's windows.
class ThreadSockets : public pf::WaitSource {
 public:
  explicit ThreadSockets(DWORD tid) : tid(tid) {}
  ~ThreadSockets() override { ::close(epollFd); }
  int descriptor() const override { return epollFd; }
  uint64_t serve() override;

  const DWORD tid;
  const int epollFd = ::epoll_create1(EPOLL_CLOEXEC);
};

struct Watch {
  // Set anew for every socket watched: a poll's results for a socket number that was closed and
  // taken by a new socket meanwhile belong to the old one.
  uint64_t generation = 0;
  HWND hwnd = nullptr;
  UINT msg = 0;
  long events = 0;
  bool connecting = false;
  uint64_t deadline = 0;
  bool readArmed = true;
  bool writeArmed = false;
  bool acceptArmed = true;
  bool listening = false;
  bool stream = false;  // a short read empties it (a datagram's does not)
  bool active = false;    // connected or listening: there is something to watch
  bool finished = false;  // closed or failed: nothing more to report
  bool inSet = false;     // has an entry in its thread's epoll set
  std::shared_ptr<ThreadSockets> thread;
};

struct Watches {
  std::mutex mutex;  // everything below
  std::map<int, Watch> watches;
  std::map<DWORD, std::shared_ptr<ThreadSockets>> threads;
  uint64_t nextWatchGeneration = 1;
  std::function<void(const std::vector<UINT_PTR>&)> pollHook;
};

// Never destroyed: threads wait until the process ends.
Watches& watches() {
  static auto* w = new Watches;
  return *w;
}

// What the socket waits for now; none while a notification is out or nothing is left to report.
uint32_t interestOf(const Watch& w) {
  if (w.connecting) return EPOLLOUT;
  if (!w.active || w.finished) return 0;
  uint32_t events = 0;
  if (w.listening ? w.acceptArmed : w.readArmed) events |= EPOLLIN;
  if (w.writeArmed) events |= EPOLLOUT;
  return events;
}

// Gives the socket's entry in the set what it waits for, once; an entry waiting for nothing is
// taken out, since epoll would report hang-ups to it all the same.
void arm(int fd, Watch& w) {
  const int epollFd = w.thread->epollFd;
  const uint32_t events = interestOf(w);
  if (!events) {
    if (w.inSet) ::epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
    w.inSet = false;
    return;
  }
  epoll_event entry{};
  entry.events = events | EPOLLONESHOT;
  entry.data.u64 = (w.generation << 32) | static_cast<uint32_t>(fd);
  if (w.inSet && ::epoll_ctl(epollFd, EPOLL_CTL_MOD, fd, &entry) == 0) return;
  w.inSet = ::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &entry) == 0;
}

// Caller holds s.mutex. The thread's sockets, made when it gets its first and given to its waits.
std::shared_ptr<ThreadSockets> socketsOfThread(Watches& s, DWORD tid) {
  auto& sockets = s.threads[tid];
  if (!sockets) {
    sockets = std::make_shared<ThreadSockets>(tid);
    pf::attachWaitSource(tid, sockets);
  }
  return sockets;
}

// The socket's notifications go to the thread of its window (to the caller's while it has none).
DWORD threadOfWindow(HWND hwnd) {
  auto w = findWindow(hwnd);
  return w && w->tid ? w->tid : currentThreadId();
}

// Moves the watch to the thread's set.
void moveToThread(Watches& s, int fd, Watch& w, DWORD tid) {
  if (w.thread && w.thread->tid == tid) return;
  if (w.thread && w.inSet) ::epoll_ctl(w.thread->epollFd, EPOLL_CTL_DEL, fd, nullptr);
  w.inSet = false;
  w.thread = socketsOfThread(s, tid);
}

void postSocketEvent(int fd, Watch& w, long event, int error) {
  if (!(w.events & event)) return;
  LPARAM lParam = MAKELPARAM(event, error);
  if (!postLocal(w.hwnd, w.msg, static_cast<WPARAM>(fd), lParam, currentProcessId())) w.finished = true;
}

// One socket's readiness turned into the notifications Windows would post.
void serveWatch(int fd, Watch& w, short revents) {
  // poll reports POLLHUP for a socket that is neither connected nor connecting yet.
  if (!w.connecting && !w.active) return;
  if (w.connecting) {
    if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
    int error = 0;
    socklen_t len = sizeof(error);
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
    w.connecting = false;
    postSocketEvent(fd, w, kFdConnect, error ? wsaErrorFromErrno(error) : 0);
    if (error) {
      w.finished = true;
      return;
    }
    w.writeArmed = true;
    w.active = true;
    return;
  }
  if (w.listening) {
    if ((revents & POLLIN) && w.acceptArmed) {
      w.acceptArmed = false;
      postSocketEvent(fd, w, kFdAccept, 0);
    }
    return;
  }
  if ((revents & POLLOUT) && w.writeArmed) {
    w.writeArmed = false;
    postSocketEvent(fd, w, kFdWrite, 0);
  }
  if ((revents & (POLLIN | POLLHUP | POLLERR)) && w.readArmed) {
    char probe = 0;
    ssize_t n = ::recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
      w.readArmed = false;
      if (w.events & kFdRead)
        postSocketEvent(fd, w, kFdRead, 0);
      return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    int error = n == 0 ? 0 : wsaErrorFromErrno(errno);
    w.finished = true;
    postSocketEvent(fd, w, kFdClose, error);
  }
}

// Caller holds s.mutex. Fails the thread's connects past their deadline; returns the time
// until the next one's (UINT64_MAX when none is under way).
uint64_t checkConnectDeadlines(Watches& s, const ThreadSockets& sockets) {
  const uint64_t now = pf::clockTickMs();
  uint64_t next = UINT64_MAX;
  for (auto& [fd, w] : s.watches) {
    if (!w.connecting || w.thread.get() != &sockets) continue;
    if (now < w.deadline) {
      next = std::min(next, w.deadline - now);
      continue;
    }
    w.connecting = false;
    w.finished = true;
    sockaddr unspec{};
    unspec.sa_family = AF_UNSPEC;
    ::connect(fd, &unspec, sizeof(unspec));  // abandon the attempt
    postSocketEvent(fd, w, kFdConnect, 10060);  // WSAETIMEDOUT
    arm(fd, w);
  }
  return next;
}

// The test hook sees the watched sockets a poll found ready before their results are applied.
void runPollHook(const std::vector<int>& ready) {
  Watches& s = watches();
  std::function<void(const std::vector<UINT_PTR>&)> hook;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    hook = s.pollHook;
  }
  if (hook && !ready.empty()) hook(std::vector<UINT_PTR>(ready.begin(), ready.end()));
}

uint64_t ThreadSockets::serve() {
  Watches& s = watches();
  epoll_event ready[64];
  const int n = ::epoll_wait(epollFd, ready, 64, 0);
  std::vector<int> fds;
  for (int i = 0; i < n; ++i) fds.push_back(static_cast<int>(ready[i].data.u64 & 0xFFFFFFFFu));
  runPollHook(fds);
  std::lock_guard<std::mutex> lock(s.mutex);
  for (int i = 0; i < n; ++i) {
    const int fd = fds[static_cast<size_t>(i)];
    auto it = s.watches.find(fd);
    // A socket closed and its number taken by a new one since (the result was the old one's),
    // or moved to another thread's set.
    if (it == s.watches.end() || it->second.thread.get() != this ||
        (it->second.generation & 0xFFFFFFFFu) != (ready[i].data.u64 >> 32))
      continue;
    Watch& w = it->second;
    if (!w.finished) serveWatch(fd, w, static_cast<short>(ready[i].events));
    arm(fd, w);
  }
  return checkConnectDeadlines(s, *this);
}

}  // namespace

void forgetSocketsOfThread(DWORD tid) {
  Watches& s = watches();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.threads.erase(tid)) pf::attachWaitSource(tid, nullptr);
}

void watchSocket(int fd, HWND hwnd, UINT msg, long events) {
  if (events == 0) return unwatchSocket(fd);
  const DWORD tid = threadOfWindow(hwnd);
  Watches& s = watches();
  std::lock_guard<std::mutex> lock(s.mutex);
  Watch w;
  auto old = s.watches.find(fd);
  if (old != s.watches.end())
    w = old->second;
  else
    w.generation = s.nextWatchGeneration++;
  w.hwnd = hwnd;
  w.msg = msg;
  w.events = events;
  int accepting = 0;
  socklen_t len = sizeof(accepting);
  w.listening = getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &len) == 0 && accepting;
  w.active = w.listening;
  int type = 0;
  len = sizeof(type);
  w.stream = getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0 && type == SOCK_STREAM;
  sockaddr_storage peer{};
  socklen_t peerLen = sizeof(peer);
  if (!w.connecting && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) == 0) {
    // Already connected: Windows reports that writing is possible at once.
    w.writeArmed = true;
    w.readArmed = true;
    w.active = true;
  }
  moveToThread(s, fd, w, tid);
  arm(fd, s.watches[fd] = w);
}

void socketConnecting(int fd) {
  Watches& s = watches();
  DWORD tid = 0;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.watches.find(fd);
    if (it == s.watches.end()) return;
    it->second.connecting = true;
    it->second.finished = false;
    it->second.deadline = pf::clockTickMs() + kConnectTimeoutMs;
    arm(fd, it->second);
    tid = it->second.thread->tid;
  }
  pf::notifyThread(tid);  // its wait now ends in time to check the deadline
}

void socketListening(int fd) {
  Watches& s = watches();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.watches.find(fd);
    if (it == s.watches.end()) return;
    it->second.listening = true;
    it->second.active = true;
    it->second.acceptArmed = true;
    arm(fd, it->second);
  }
}

void inheritWatch(int listener, int accepted) {
  Watches& s = watches();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.watches.find(listener);
    if (it == s.watches.end()) return;
    Watch w;
    w.generation = s.nextWatchGeneration++;
    w.hwnd = it->second.hwnd;
    w.msg = it->second.msg;
    w.events = it->second.events;
    w.active = true;
    w.writeArmed = true;
    w.stream = true;
    w.thread = it->second.thread;
    arm(accepted, s.watches[accepted] = w);
  }
}

void unwatchSocket(int fd) {
  Watches& s = watches();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.watches.find(fd);
  if (it == s.watches.end()) return;
  if (it->second.inSet) ::epoll_ctl(it->second.thread->epollFd, EPOLL_CTL_DEL, fd, nullptr);
  s.watches.erase(it);
}

void rearmSocket(int fd, long events) {
  Watches& s = watches();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.watches.find(fd);
    if (it == s.watches.end() || it->second.finished) return;
    if (events & (kFdRead | kFdClose)) it->second.readArmed = true;
    if (events & kFdWrite) it->second.writeArmed = true;
    if (events & kFdAccept) it->second.acceptArmed = true;
    arm(fd, it->second);
  }
}

void socketRead(int fd, bool emptied) {
  Watches& s = watches();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.watches.find(fd);
    if (it == s.watches.end() || it->second.finished) return;
    Watch& w = it->second;
    if (w.readArmed) return;  // its thread's set watches already
    char probe = 0;
    if (w.active && !w.listening && (w.events & kFdRead) && !(emptied && w.stream) &&
        ::recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) > 0) {
      postSocketEvent(fd, w, kFdRead, 0);
      return;
    }
    w.readArmed = true;
    arm(fd, w);
  }
}

}  // namespace pf::user

namespace pf {

void setSocketPollHook(std::function<void(const std::vector<UINT_PTR>& ready)> hook) {
  user::Watches& s = user::watches();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.pollHook = std::move(hook);
}

}  // namespace pf
