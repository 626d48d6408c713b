// The sockets watched for WSAAsyncSelect: an epoll set of one-shot entries that the session's
// thread polls beside its own connections, re-armed by whichever thread changes what a socket
// waits for (so a read that empties a socket re-arms it without waking the session's thread).
// Their readiness becomes the notifications Windows posts to the window, so that they come out
// of the same wait that serves its queue.
#include "internal.h"

#include <cerrno>
#include <functional>
#include <map>

#include <sys/epoll.h>
#include <sys/socket.h>

namespace pf::user {
namespace {

constexpr long kFdRead = 0x01, kFdWrite = 0x02, kFdAccept = 0x08, kFdConnect = 0x10, kFdClose = 0x20;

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
  bool active = false;    // connected or listening: there is something to watch
  bool finished = false;  // closed or failed: nothing more to report
  bool inSet = false;     // has an entry in the epoll set
};

struct Watches {
  int epollFd = ::epoll_create1(EPOLL_CLOEXEC);
  std::mutex mutex;  // everything below
  std::map<int, Watch> watches;
  uint64_t nextWatchGeneration = 1;
  std::function<void(const std::vector<UINT_PTR>&)> pollHook;
};

// Never destroyed: the session's thread polls until the process ends.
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
void arm(Watches& s, int fd, Watch& w) {
  const uint32_t events = interestOf(w);
  if (!events) {
    if (w.inSet) ::epoll_ctl(s.epollFd, EPOLL_CTL_DEL, fd, nullptr);
    w.inSet = false;
    return;
  }
  epoll_event entry{};
  entry.events = events | EPOLLONESHOT;
  entry.data.u64 = (w.generation << 32) | static_cast<uint32_t>(fd);
  if (w.inSet && ::epoll_ctl(s.epollFd, EPOLL_CTL_MOD, fd, &entry) == 0) return;
  w.inSet = ::epoll_ctl(s.epollFd, EPOLL_CTL_ADD, fd, &entry) == 0;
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

void checkConnectDeadlines() {
  Watches& s = watches();
  uint64_t now = pf::clockTickMs();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (auto& [fd, w] : s.watches) {
    if (!w.connecting || now < w.deadline) continue;
    w.connecting = false;
    w.finished = true;
    sockaddr unspec{};
    unspec.sa_family = AF_UNSPEC;
    ::connect(fd, &unspec, sizeof(unspec));  // abandon the attempt
    postSocketEvent(fd, w, kFdConnect, 10060);  // WSAETIMEDOUT
    arm(s, fd, w);
  }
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

}  // namespace

int watchedSocketsFd() { return watches().epollFd; }

int watchPollTimeout() {
  Watches& s = watches();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (const auto& [fd, w] : s.watches)
    if (w.connecting) return 50;  // the clock can be moved forward under a pending connect
  return -1;
}

void serveWatchedSockets() {
  Watches& s = watches();
  epoll_event ready[64];
  const int n = ::epoll_wait(s.epollFd, ready, 64, 0);
  std::vector<int> fds;
  for (int i = 0; i < n; ++i) fds.push_back(static_cast<int>(ready[i].data.u64 & 0xFFFFFFFFu));
  runPollHook(fds);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (int i = 0; i < n; ++i) {
      const int fd = fds[static_cast<size_t>(i)];
      auto it = s.watches.find(fd);
      // A socket closed and its number taken by a new one since: the result was the old one's.
      if (it == s.watches.end() || (it->second.generation & 0xFFFFFFFFu) != (ready[i].data.u64 >> 32)) continue;
      Watch& w = it->second;
      if (!w.finished) serveWatch(fd, w, static_cast<short>(ready[i].events));
      arm(s, fd, w);
    }
  }
  checkConnectDeadlines();
}

void watchSocket(int fd, HWND hwnd, UINT msg, long events) {
  if (events == 0) return unwatchSocket(fd);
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
  sockaddr_storage peer{};
  socklen_t peerLen = sizeof(peer);
  if (!w.connecting && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) == 0) {
    // Already connected: Windows reports that writing is possible at once.
    w.writeArmed = true;
    w.readArmed = true;
    w.active = true;
  }
  arm(s, fd, s.watches[fd] = w);
}

void socketConnecting(int fd) {
  Watches& s = watches();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.watches.find(fd);
    if (it == s.watches.end()) return;
    it->second.connecting = true;
    it->second.finished = false;
    it->second.deadline = pf::clockTickMs() + kConnectTimeoutMs;
    arm(s, fd, it->second);
  }
  wakeIoThread();  // its poll now times out to check the deadline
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
    arm(s, fd, it->second);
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
    arm(s, accepted, s.watches[accepted] = w);
  }
}

void unwatchSocket(int fd) {
  Watches& s = watches();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.watches.find(fd);
  if (it == s.watches.end()) return;
  if (it->second.inSet) ::epoll_ctl(s.epollFd, EPOLL_CTL_DEL, fd, nullptr);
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
    arm(s, fd, it->second);
  }
}

void socketRead(int fd) {
  Watches& s = watches();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.watches.find(fd);
    if (it == s.watches.end() || it->second.finished) return;
    Watch& w = it->second;
    if (w.readArmed) return;  // the service thread watches already
    char probe = 0;
    if (w.active && !w.listening && (w.events & kFdRead) && ::recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) > 0) {
      postSocketEvent(fd, w, kFdRead, 0);
      return;
    }
    w.readArmed = true;
    arm(s, fd, w);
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
