// The sockets watched for WSAAsyncSelect: the session's thread polls them beside its own
// connections, and their readiness becomes the notifications Windows posts to the window, so
// that they come out of the same wait that serves its queue.
#include "internal.h"

#include <cerrno>
#include <functional>
#include <map>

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
};

struct Watches {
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
  }
}

// The test hook sees the watched sockets a poll found ready before their results are applied.
void runPollHook(const std::vector<pollfd>& fds, size_t watchStart) {
  Watches& s = watches();
  std::function<void(const std::vector<UINT_PTR>&)> hook;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    hook = s.pollHook;
  }
  if (!hook) return;
  std::vector<UINT_PTR> ready;
  for (size_t i = watchStart; i < fds.size(); ++i)
    if (fds[i].fd >= 0 && fds[i].revents) ready.push_back(static_cast<UINT_PTR>(fds[i].fd));
  if (!ready.empty()) hook(ready);
}

}  // namespace

void addWatchesToPoll(std::vector<pollfd>& fds, WatchPoll& poll, int& timeout) {
  Watches& s = watches();
  poll.start = fds.size();
  poll.watched.clear();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (auto& [fd, w] : s.watches) {
    short events = 0;
    if (w.connecting) {
      events = POLLOUT;
      timeout = 50;  // the clock can be moved forward under a pending connect
    } else if (w.active && !w.finished) {
      if (w.listening ? w.acceptArmed : w.readArmed) events |= POLLIN;
      if (w.writeArmed) events |= POLLOUT;
    }
    fds.push_back({events ? fd : -1, events, 0});  // poll reports hang-ups even for no events
    poll.watched.emplace_back(fd, w.generation);
  }
}

void serveWatchPoll(const std::vector<pollfd>& fds, const WatchPoll& poll) {
  Watches& s = watches();
  runPollHook(fds, poll.start);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (size_t i = poll.start; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || !fds[i].revents) continue;
      const auto& [fd, generation] = poll.watched[i - poll.start];
      auto it = s.watches.find(fd);
      if (it == s.watches.end() || it->second.generation != generation || it->second.finished) continue;
      serveWatch(fd, it->second, fds[i].revents);
    }
  }
  checkConnectDeadlines();
}

void watchSocket(int fd, HWND hwnd, UINT msg, long events) {
  Watches& s = watches();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (events == 0) {
      s.watches.erase(fd);
    } else {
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
      s.watches[fd] = w;
    }
  }
  wakeIoThread();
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
  }
  wakeIoThread();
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
  }
  wakeIoThread();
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
    s.watches[accepted] = w;
  }
  wakeIoThread();
}

void unwatchSocket(int fd) {
  Watches& s = watches();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.watches.erase(fd);
  }
  wakeIoThread();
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
  }
  wakeIoThread();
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
  }
  wakeIoThread();
}

}  // namespace pf::user

namespace pf {

void setSocketPollHook(std::function<void(const std::vector<UINT_PTR>& ready)> hook) {
  user::Watches& s = user::watches();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.pollHook = std::move(hook);
}

}  // namespace pf
