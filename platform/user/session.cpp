// The user's session: window handles unique across its processes, one Unix-domain socket
// per process in the runtime folder, and the thread that serves it (messages sent and posted
// from other processes, questions about this process's windows). A thread that asks another
// process writes on a connection of its own and reads the answer itself.
#include "internal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace pf::user {
namespace {

// Handles are given out in blocks of this many values, and value / kBlockSize names the block.
// Handle 8200 is in block 2, so its owner can be found from the number alone.
constexpr uintptr_t kBlockSize = 4096;
// 64 MiB, counted without the FrameHead. Both reading sides give up the connection over a larger
// size instead of buffering for it.
constexpr uint32_t kMaxFrameBody = 64u << 20;
// Limits the requests that a peer's session thread answers by itself, and also each wait in
// writeAll for room in a socket.
constexpr DWORD kQueryTimeoutMs = 5000;

enum Kind : uint16_t { kSend = 1, kReply = 2, kPost = 3, kPostThread = 4, kQuery = 5, kList = 6, kShow = 7 };
constexpr uint32_t kNotify = 1;  // message flags; the others are the data's (marshal.cpp)

// Starts each frame in both directions. bodySize leaves out these 16 bytes, so a post with its
// 32-byte MessageBody takes 48 bytes on the stream. A reply repeats the requestId of its request,
// which is how readAnswers matches them; notifications use 0, while the numbers of real requests
// start at 1.
struct FrameHead {
  uint32_t bodySize;
  uint16_t kind;
  uint16_t reserved;
  uint64_t requestId;
};
static_assert(sizeof(FrameHead) == 16);

// Copied to and from the stream as raw bytes, so both processes must agree on the layout; the
// fixed-width fields and the size check below hold it in place. Packed message data may follow
// directly after it in a kSend frame.
struct MessageBody {
  uint32_t hwnd;  // or the thread id for kPostThread
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;
  uint32_t senderTid;
  uint32_t flags;
};
static_assert(sizeof(MessageBody) == 32);

// sendReply sets ok exactly when error is 0. Any payload follows these 16 bytes.
struct ReplyBody {
  int64_t result;
  uint32_t error;
  uint32_t ok;
};
static_assert(sizeof(ReplyBody) == 16);

// The class name and then the text follow each record, with no terminators, so the two lengths are
// the only way to find the next record in a list.
struct WindowBody {
  uint32_t hwnd;
  uint32_t tid;
  uint32_t pid;
  uint32_t style;
  uint32_t exStyle;
  uint32_t parent;
  uint32_t owner;
  uint32_t classLength;
  int64_t id;
  RECT rect;
  uint32_t textLength;
  uint32_t reserved;
};
static_assert(sizeof(WindowBody) == 64);

struct ShowBody {
  uint32_t hwnd;
  int32_t cmd;
  uint32_t foreground;
  uint32_t reserved;
};
static_assert(sizeof(ShowBody) == 16);

}  // namespace

// Used for connections served by ioLoop and for those a thread keeps in OwnConnections. writeMutex
// keeps frames from different threads from mixing on the stream; input holds bytes received but
// not yet handled and belongs to the one thread that reads the connection.
struct Connection {
  int fd = -1;
  DWORD peerPid = 0;
  std::mutex writeMutex;
  std::vector<char> input;
  bool closed = false;
};

namespace {

struct Session {
  bool online = false;
  std::string dir;
  std::string socketPath;
  int listenFd = -1;
  int wakeFd = -1;
  std::mutex mutex;  // everything below
  std::map<int, std::shared_ptr<Connection>> connections;
  // Each entry is also in connections when connectTo adds it, so ioLoop notices when the peer goes
  // away.
  std::map<DWORD, std::shared_ptr<Connection>> outgoing;
  std::map<uintptr_t, DWORD> blockOwners;
  std::vector<uintptr_t> ownBlocks;
  uintptr_t nextHandle = 0;
  uintptr_t endHandle = 0;
};

Session& session();

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Sends the whole buffer or returns false. A full socket is waited on for up to 5000 ms at a time,
// and each bit of progress starts a new wait, so a slow reader can hold the caller longer than
// that. MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would
// end the process.
bool writeAll(Connection& c, const std::vector<char>& data) {
  std::lock_guard<std::mutex> lock(c.writeMutex);
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::send(c.fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{c.fd, POLLOUT, 0};
      if (::poll(&p, 1, static_cast<int>(kQueryTimeoutMs)) > 0) continue;
    }
    return false;
  }
  return true;
}

// Builds head, body and extra as one buffer, so that a single writeAll call, under one hold of
// writeMutex, sends the complete frame.
std::vector<char> frame(Kind kind, uint64_t requestId, const void* body, size_t bodySize, const void* extra = nullptr,
                        size_t extraSize = 0) {
  FrameHead head{static_cast<uint32_t>(bodySize + extraSize), kind, 0, requestId};
  std::vector<char> out(sizeof(head) + bodySize + extraSize);
  std::memcpy(out.data(), &head, sizeof(head));
  if (bodySize) std::memcpy(out.data() + sizeof(head), body, bodySize);
  if (extraSize) std::memcpy(out.data() + sizeof(head) + bodySize, extra, extraSize);
  return out;
}

void sendReply(Connection& c, uint64_t requestId, LRESULT result, DWORD error, const std::vector<char>& payload = {}) {
  ReplyBody body{static_cast<int64_t>(result), static_cast<uint32_t>(error), error == 0 ? 1u : 0u};
  writeAll(c, frame(kReply, requestId, &body, sizeof(body), payload.data(), payload.size()));
}

// Reads live fields of w, so both callers hold windowsMutex around it. Records are appended, which
// lets the list answer put many of them into one payload.
void appendWindow(std::vector<char>& out, const Window& w) {
  std::string cls = w.cls ? w.cls->name : "";
  POINT origin{w.rect.left, w.rect.top};
  WindowBody body{};
  body.hwnd = static_cast<uint32_t>(handleValue(w.hwnd));
  body.tid = w.tid;
  body.pid = currentProcessId();
  body.style = w.style;
  body.exStyle = w.exStyle;
  body.parent = static_cast<uint32_t>(handleValue(w.parent));
  body.owner = static_cast<uint32_t>(handleValue(w.owner));
  body.classLength = static_cast<uint32_t>(cls.size());
  body.id = w.id;
  body.rect = {origin.x, origin.y, origin.x + (w.rect.right - w.rect.left), origin.y + (w.rect.bottom - w.rect.top)};
  body.textLength = static_cast<uint32_t>(w.text.size());
  size_t at = out.size();
  out.resize(at + sizeof(body) + cls.size() + w.text.size());
  std::memcpy(out.data() + at, &body, sizeof(body));
  std::memcpy(out.data() + at + sizeof(body), cls.data(), cls.size());
  std::memcpy(out.data() + at + sizeof(body) + cls.size(), w.text.data(), w.text.size());
}

// Reads one window record; false when the bytes are short or inconsistent.
bool readWindow(const char*& p, const char* end, RemoteWindow& r) {
  WindowBody body{};
  if (static_cast<size_t>(end - p) < sizeof(body)) return false;
  std::memcpy(&body, p, sizeof(body));
  p += sizeof(body);
  // The lengths come from the peer, so they are checked against fixed limits and the bytes left
  // before anything is copied. On success p stands at the next record.
  if (body.classLength > 4096 || body.textLength > (1u << 20) ||
      static_cast<size_t>(end - p) < static_cast<size_t>(body.classLength) + body.textLength)
    return false;
  r.hwnd = toHwnd(body.hwnd);
  r.tid = body.tid;
  r.pid = body.pid;
  r.style = body.style;
  r.exStyle = body.exStyle;
  r.parent = toHwnd(body.parent);
  r.owner = toHwnd(body.owner);
  r.id = static_cast<LONG_PTR>(body.id);
  r.rect = body.rect;
  r.className.assign(p, body.classLength);
  p += body.classLength;
  r.text.assign(p, body.textLength);
  p += body.textLength;
  return true;
}

// Turns a kSend frame into a SentMessage and queues it for the window's thread; the session thread
// does not run the window procedure itself. When queueing succeeds nothing is answered here:
// connection and requestId stay in the message for replyRemote to use later. The caller has
// already checked that size covers a MessageBody.
void handleSendFrame(const std::shared_ptr<Connection>& c, uint64_t id, const char* body, size_t size) {
  MessageBody m{};
  std::memcpy(&m, body, sizeof(m));
  auto s = std::make_shared<SentMessage>();
  s->hwnd = toHwnd(m.hwnd);
  s->message = m.message;
  s->wParam = static_cast<WPARAM>(m.wParam);
  s->lParam = static_cast<LPARAM>(m.lParam);
  // The sender's process is the one recorded when the connection was made, not a value from the
  // frame.
  s->senderPid = c->peerPid;
  s->senderTid = m.senderTid;
  s->notify = (m.flags & kNotify) != 0;
  if (!s->notify) {
    s->connection = c;
    s->requestId = id;
  }
  // The payload must be in place before unpackSentMessage, which works on this message.
  s->payload.assign(body + sizeof(m), body + size);
  if (!unpackSentMessage(*s, m.flags)) return sendReply(*c, id, 0, ERROR_INVALID_PARAMETER);
  auto w = findWindow(s->hwnd);
  if (!w || w->tid == 0) {
    if (!s->notify) sendReply(*c, id, 0, ERROR_INVALID_WINDOW_HANDLE);
  } else if (!queueSent(w->tid, s) && !s->notify) {
    sendReply(*c, id, 0, GetLastError());
  }
}

// Called by readConnection on the session thread, so a slow case here delays all other peers. A
// case that returns has dealt with its frame; one that breaks, like an unknown kind, falls through
// to the line that closes the connection. body points into the connection's input buffer and need
// not be aligned, hence the memcpy into local structs.
void handleFrame(const std::shared_ptr<Connection>& c, const FrameHead& head, const char* body) {
  switch (head.kind) {
    case kSend:
      if (head.bodySize < sizeof(MessageBody)) break;
      handleSendFrame(c, head.requestId, body, head.bodySize);
      return;
    case kPost:
    case kPostThread: {
      if (head.bodySize < sizeof(MessageBody)) break;
      MessageBody m{};
      std::memcpy(&m, body, sizeof(m));
      bool ok = head.kind == kPost ? postLocal(toHwnd(m.hwnd), m.message, static_cast<WPARAM>(m.wParam),
                                               static_cast<LPARAM>(m.lParam), c->peerPid)
                                   : postThreadLocal(m.hwnd, m.message, static_cast<WPARAM>(m.wParam),
                                                     static_cast<LPARAM>(m.lParam), c->peerPid);
      sendReply(*c, head.requestId, ok, ok ? 0 : GetLastError());
      return;
    }
    case kQuery: {
      if (head.bodySize < sizeof(uint32_t)) break;
      uint32_t value = 0;
      std::memcpy(&value, body, sizeof(value));
      std::vector<char> out;
      {
        // The lookup and the copy happen under one lock, so the window cannot change between them.
        // An empty out then stands for the desktop, an unknown handle or a window being destroyed,
        // and is answered with an error.
        std::lock_guard<std::mutex> lock(windowsMutex());
        auto w = value == kDesktopHandle ? nullptr : findWindowLocked(toHwnd(value));
        if (w && !w->destroying) appendWindow(out, *w);
      }
      sendReply(*c, head.requestId, out.empty() ? 0 : 1, out.empty() ? ERROR_INVALID_WINDOW_HANDLE : 0, out);
      return;
    }
    case kList: {
      std::vector<char> out;
      // The handles are collected before the lock is taken. A window that has gone since then is
      // not found below and is left out.
      std::vector<HWND> tops = topLevelWindows();
      std::lock_guard<std::mutex> lock(windowsMutex());
      for (HWND h : tops)
        if (auto w = findWindowLocked(h); w && !w->destroying) appendWindow(out, *w);
      sendReply(*c, head.requestId, 1, 0, out);
      return;
    }
    case kShow: {
      if (head.bodySize < sizeof(ShowBody)) break;
      ShowBody b{};
      std::memcpy(&b, body, sizeof(b));
      HWND hwnd = toHwnd(b.hwnd);
      auto w = findWindow(hwnd);
      auto action = std::make_shared<SentMessage>();
      action->hwnd = hwnd;
      action->notify = true;
      action->senderPid = c->peerPid;
      // Runs on the window's own thread once it handles its sent messages. hwnd and b are captured
      // by value because this function has returned by then. The reply below therefore means the
      // action was queued, not that the window has been shown.
      action->action = [hwnd, b] {
        ShowWindow(hwnd, b.cmd);
        if (b.foreground) SetForegroundWindow(hwnd);
        return LRESULT{1};
      };
      bool ok = w && w->tid != 0 && queueSent(w->tid, action);
      sendReply(*c, head.requestId, ok, ok ? 0 : ERROR_INVALID_WINDOW_HANDLE);
      return;
    }
    default: break;
  }
  c->closed = true;  // a malformed frame ends the connection
}

// The map entries go before the descriptor is closed: after close the same number can be given to
// a new connection, and erasing by number would then remove that one. Clearing outgoing makes the
// next connectTo dial again.
void closeConnection(const std::shared_ptr<Connection>& c) {
  Session& s = session();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.connections.erase(c->fd);
    for (auto it = s.outgoing.begin(); it != s.outgoing.end();)
      it = it->second == c ? s.outgoing.erase(it) : std::next(it);
  }
  c->closed = true;
  // Waits for a write in progress on another thread, so the descriptor is not closed under it.
  std::lock_guard<std::mutex> lock(c->writeMutex);
  ::close(c->fd);
}

// Takes in all that the socket holds, then handles the complete frames. Frames that arrived before
// the end of the stream are still handled, because closed is tested only after each one.
void readConnection(const std::shared_ptr<Connection>& c) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::recv(c->fd, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (n > 0) {
      c->input.insert(c->input.end(), buffer, buffer + n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    c->closed = true;  // end of stream or error
    break;
  }
  size_t at = 0;
  while (!c->input.empty() && c->input.size() - at >= sizeof(FrameHead)) {
    FrameHead head{};
    std::memcpy(&head, c->input.data() + at, sizeof(head));
    if (head.bodySize > kMaxFrameBody) {
      c->closed = true;
      break;
    }
    // An incomplete frame stays in input for the next call. With two 48-byte posts and 4 more
    // bytes buffered, at moves to 48 and then 96, and the last 4 bytes are kept.
    if (c->input.size() - at < sizeof(head) + head.bodySize) break;
    handleFrame(c, head, c->input.data() + at + sizeof(head));
    at += sizeof(head) + head.bodySize;
    if (c->closed) break;
  }
  c->input.erase(c->input.begin(), c->input.begin() + static_cast<std::ptrdiff_t>(at));
  if (c->closed) closeConnection(c);
}

// The listening socket is non-blocking, so the loop takes every waiting connection and ends when
// accept4 has no more.
void acceptConnections(int listenFd) {
  for (;;) {
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    ucred cred{};
    socklen_t len = sizeof(cred);
    // The kernel supplies the peer's uid and pid. A process of another user is turned away, and
    // the pid becomes the sender id for everything that arrives on this connection.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
      ::close(fd);
      continue;
    }
    auto c = std::make_shared<Connection>();
    c->fd = fd;
    c->peerPid = static_cast<DWORD>(cred.pid);
    Session& s = session();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.connections[fd] = c;
  }
}

// The only thread that reads the connections in the session's map. It rebuilds the poll list each
// round, with the wake and listening descriptors first, so fds[i] belongs to conns[i - 2].
void ioLoop() {
  Session& s = session();
  std::vector<pollfd> fds;
  std::vector<std::shared_ptr<Connection>> conns;
  constexpr size_t kFirstConnection = 2;
  for (;;) {
    fds.clear();
    conns.clear();
    fds.push_back({s.wakeFd, POLLIN, 0});
    fds.push_back({s.listenFd, POLLIN, 0});
    {
      // The lock is released before poll, so other threads can add connections while this one
      // sleeps; they call wakeIoThread to have them polled. conns holds its own references, so a
      // connection erased from the map stays alive for the round.
      std::lock_guard<std::mutex> lock(s.mutex);
      for (auto& [fd, c] : s.connections) {
        fds.push_back({fd, POLLIN, 0});
        conns.push_back(c);
      }
    }
    int n = ::poll(fds.data(), fds.size(), -1);
    if (n < 0 && errno != EINTR) continue;
    if (fds[0].revents & POLLIN) {
      uint64_t drained = 0;
      (void)!::read(s.wakeFd, &drained, sizeof(drained));
    }
    if (fds[1].revents & POLLIN) acceptConnections(s.listenFd);
    for (size_t i = kFirstConnection; i < fds.size(); ++i)
      if (fds[i].revents) readConnection(conns[i - kFirstConnection]);
  }
}

// Runs at exit. It removes the socket and the block links but leaves the next-block counter, so
// later processes go on with fresh numbers.
void leaveSession() {
  Session& s = session();
  if (!s.online) return;
  ::unlink(s.socketPath.c_str());
  for (uintptr_t block : s.ownBlocks) ::unlink((s.dir + "/blocks/" + std::to_string(block)).c_str());
}

// Creates the folders and the listening socket named after this pid. False leaves the session
// offline: windows still work within the process, but no peer can be found or reached.
bool goOnline(Session& s) {
  std::error_code ec;
  std::string root = pf::runtimeDirectory();
  if (root.empty()) return false;
  s.dir = root + "/windows";
  std::filesystem::create_directories(s.dir + "/blocks", ec);
  if (ec) return false;
  s.socketPath = s.dir + "/" + std::to_string(getpid()) + ".sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path and its terminator must both fit in sun_path, so a path exactly as long as the array
  // is refused too.
  if (s.socketPath.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, s.socketPath.c_str(), s.socketPath.size() + 1);
  s.listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s.listenFd < 0) return false;
  ::unlink(s.socketPath.c_str());  // left by an earlier process with the same id
  if (::bind(s.listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(s.listenFd, 128) != 0) {
    ::close(s.listenFd);
    s.listenFd = -1;
    return false;
  }
  return true;
}

// Set up on first use. The static's initialization makes other threads wait, including the new
// ioLoop thread, which calls session() itself and so sees only the finished object. The object is
// never deleted, because the detached thread may still use it while the process exits.
Session& session() {
  static Session* s = [] {
    auto* session = new Session;
    session->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    session->online = goOnline(*session);
    if (session->listenFd < 0) session->listenFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);  // never ready
    std::atexit(leaveSession);
    std::thread(ioLoop).detach();
    return session;
  }();
  return *s;
}

// Takes the next block of handles from the session-wide counter.
bool reserveBlock(Session& s) {
  // The caller holds s.mutex. That covers this process's threads, while the file lock covers the
  // other processes: if the file holds 5, this process takes block 5, writes 6 and gets the values
  // 20480 to 24575.
  uintptr_t block = 0;
  if (s.online) {
    int fd = ::open((s.dir + "/next-block").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::flock(fd, LOCK_EX);
    uint64_t next = 1;
    if (::pread(fd, &next, sizeof(next), 0) != sizeof(next) || next == 0) next = 1;
    block = static_cast<uintptr_t>(next);
    uint64_t after = next + 1;
    bool written = ::pwrite(fd, &after, sizeof(after), 0) == sizeof(after);
    ::flock(fd, LOCK_UN);
    ::close(fd);
    // If the counter was not advanced, another process would read the same number, so the block is
    // not used.
    if (!written) return false;
    // The link's target is just the pid in digits, not a real path; ownerProcessOf reads it back
    // with readlink. It is made before any handle of the block is given out.
    std::string owner = std::to_string(getpid());
    ::symlink(owner.c_str(), (s.dir + "/blocks/" + std::to_string(block)).c_str());
  } else {
    block = s.endHandle / kBlockSize + 1;
  }
  // Keeps every handle within 31 bits, so it fits the 32-bit fields of the frames. The last usable
  // block is 524286.
  if ((block + 1) * kBlockSize > 0x7FFFFFFFu) return false;
  s.blockOwners[block] = currentProcessId();
  s.ownBlocks.push_back(block);
  s.nextHandle = block * kBlockSize;
  s.endHandle = s.nextHandle + kBlockSize;
  return true;
}

// A connection to another process's socket, checked to be that process of this user; -1 when
// it cannot be made.
int dialProcess(DWORD pid) {
  Session& s = session();
  if (!s.online) return -1;
  std::string path = s.dir + "/" + std::to_string(pid) + ".sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof(addr.sun_path)) return -1;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(fd);
    return -1;
  }
  ucred cred{};
  socklen_t len = sizeof(cred);
  // A socket file can outlive its process and its pid can be used again, so the name alone does
  // not prove who is listening.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || static_cast<DWORD>(cred.pid) != pid ||
      cred.uid != getuid()) {
    ::close(fd);
    return -1;
  }
  setNonBlocking(fd);
  return fd;
}

// The process's shared connection to another, served by the session thread: notifications
// that want no answer travel on it.
std::shared_ptr<Connection> connectTo(DWORD pid) {
  Session& s = session();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.outgoing.find(pid);
    if (it != s.outgoing.end() && !it->second->closed) return it->second;
  }
  int fd = dialProcess(pid);
  if (fd < 0) return nullptr;
  auto c = std::make_shared<Connection>();
  c->fd = fd;
  c->peerPid = pid;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.outgoing.find(pid);
    // The lock was not held while dialing, so another thread may have connected first. Its
    // connection is used and this one closed, which keeps one shared connection per peer.
    if (it != s.outgoing.end() && !it->second->closed) {
      ::close(fd);
      return it->second;
    }
    s.connections[fd] = c;
    s.outgoing[pid] = c;
  }
  wakeIoThread();
  return c;
}

// A thread's own connections to the processes it asks: the thread writes a request and reads
// the answer itself, so no other thread stands between them. Answers read while a nested
// request waited are kept for the request they answer; an answer that comes after its request
// gave up is dropped.
struct OwnConnections {
  DWORD pid = currentProcessId();  // a forked child starts afresh rather than share its parent's
  std::map<DWORD, std::shared_ptr<Connection>> byProcess;
  uint64_t nextRequest = 1;
  std::map<uint64_t, Reply> answered;
  std::set<uint64_t> abandoned;
  // Closes the thread's connections when the thread ends.
  ~OwnConnections() { closeAll(); }
  void closeAll() {
    for (auto& [peer, c] : byProcess) close(*c);
    byProcess.clear();
  }
  std::shared_ptr<Connection> to(DWORD peer) {
    if (pid != currentProcessId()) {
      closeAll();
      pid = currentProcessId();
    }
    auto it = byProcess.find(peer);
    if (it != byProcess.end()) return it->second;
    int fd = dialProcess(peer);
    if (fd < 0) return nullptr;
    auto c = std::make_shared<Connection>();
    c->fd = fd;
    c->peerPid = peer;
    return byProcess[peer] = c;
  }
  void drop(DWORD peer) {
    auto it = byProcess.find(peer);
    if (it == byProcess.end()) return;
    close(*it->second);
    byProcess.erase(it);
  }
  // A request further out may still hold the connection: it sees it closed, never a descriptor
  // number given to something else since.
  static void close(Connection& c) {
    ::close(c.fd);
    c.closed = true;
  }
};

OwnConnections& ownConnections() {
  thread_local OwnConnections own;
  return own;
}

// Reads what arrived on an own connection and keeps each complete answer, also those that came
// just before the connection ended (a peer answers, then exits). False when the connection
// ended or broke.
bool readAnswers(Connection& c, OwnConnections& own) {
  char buffer[65536];
  bool open = true;
  for (;;) {
    ssize_t n = ::recv(c.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (n > 0) {
      c.input.insert(c.input.end(), buffer, buffer + n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Only an empty socket counts as still open; end of stream and other errors do not. Either way
    // the bytes already read are handled below.
    open = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    break;
  }
  while (c.input.size() >= sizeof(FrameHead)) {
    FrameHead head{};
    std::memcpy(&head, c.input.data(), sizeof(head));
    if (head.kind != kReply || head.bodySize < sizeof(ReplyBody) || head.bodySize > kMaxFrameBody) return false;
    if (c.input.size() < sizeof(head) + head.bodySize) return open;
    const char* body = c.input.data() + sizeof(head);
    // If request 7 timed out and its answer arrives while request 9 waits, 7 is found here and
    // removed, and its answer is skipped instead of staying in answered for good.
    if (!own.abandoned.erase(head.requestId)) {
      ReplyBody r{};
      std::memcpy(&r, body, sizeof(r));
      Reply& answer = own.answered[head.requestId];
      answer.payload.assign(body + sizeof(r), body + head.bodySize);
      answer.result = static_cast<LRESULT>(r.result);
      // A refusal without a code gets one, so callers can test error alone.
      answer.error = r.ok ? 0 : (r.error ? r.error : ERROR_INVALID_WINDOW_HANDLE);
      answer.done = true;
    }
    c.input.erase(c.input.begin(), c.input.begin() + static_cast<std::ptrdiff_t>(sizeof(head) + head.bodySize));
  }
  return open;
}

std::shared_ptr<Reply> failedReply(DWORD error) {
  auto reply = std::make_shared<Reply>();
  reply->done = true;
  reply->error = error;
  return reply;
}

// Sends a request on the thread's own connection and reads the answer in the thread's own wait,
// which serves its sockets meanwhile and, while waiting for a sent message, ends for messages
// sent to the thread (unless block), which it handles; for anything else only the peer's
// service thread answers. Null when the request could not be sent.
std::shared_ptr<Reply> request(DWORD pid, Kind kind, const std::vector<char>& body, DWORD timeoutMs, bool block) {
  OwnConnections& own = ownConnections();
  auto c = own.to(pid);
  if (!c) return nullptr;
  const uint64_t id = own.nextRequest++;
  if (!writeAll(*c, frame(kind, id, body.data(), body.size()))) {
    // Part of the frame may already be on the stream, and a further request after it would be
    // misread, so the connection is given up.
    own.drop(pid);
    return nullptr;
  }
  auto q = currentQueue();
  ThreadQueue* queue = q.get();
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    // Looked up before anything else: a nested request started by handleSent may have read this
    // answer already, and no more data would arrive to wake the wait.
    if (auto answer = own.answered.find(id); answer != own.answered.end()) {
      auto reply = std::make_shared<Reply>(std::move(answer->second));
      own.answered.erase(answer);
      return reply;
    }
    // A nested request can drop the connection that this one still holds.
    if (c->closed) return failedReply(ERROR_INVALID_WINDOW_HANDLE);
    std::shared_ptr<SentMessage> next;
    if (!block) {
      // The message is taken out under the lock but handled after it is released, since handleSent
      // may itself send, wait or take the same lock. Serving these messages is what lets two
      // threads send to each other without both waiting forever.
      std::lock_guard<std::mutex> lock(waitMutex());
      if (!q->sent.empty()) {
        next = q->sent.front();
        q->sent.pop_front();
      }
    }
    if (next) {
      handleSent(next);
      continue;
    }
    DWORD wait = INFINITE;
    if (timeoutMs != INFINITE) {
      const auto spent = static_cast<uint64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
      // Worked out anew each round, so handled messages count against the limit: with 1000 ms
      // allowed, 300 spent leave 700 and 1200 spent leave 0. A wait of 0 still leads to one more
      // read before the timeout is declared.
      wait = spent >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - spent);
    }
    WaitHook hook;
    hook.descriptor = c->fd;
    if (!block) hook.ready = [queue] { return !queue->sent.empty(); };
    const DWORD waited = pf::waitForObjects({}, false, wait, &hook);
    if (!readAnswers(*c, own)) {
      own.drop(pid);
      if (own.answered.count(id)) continue;  // answered, then the peer went
      return failedReply(ERROR_INVALID_WINDOW_HANDLE);
    }
    if (waited == WAIT_TIMEOUT && !own.answered.count(id)) {
      // Remembered so that readAnswers can recognize the late answer.
      own.abandoned.insert(id);
      return failedReply(ERROR_TIMEOUT);
    }
  }
}

std::vector<char> messageBody(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, uint32_t flags) {
  MessageBody m{static_cast<uint32_t>(handleValue(hwnd)), msg, static_cast<uint64_t>(wParam),
                static_cast<int64_t>(lParam), currentThreadId(), flags};
  std::vector<char> body(sizeof(m));
  std::memcpy(body.data(), &m, sizeof(m));
  return body;
}

}  // namespace

std::string sessionFolder() {
  Session& s = session();
  return s.online ? s.dir : std::string();
}

// Makes the poll in ioLoop return. Calls made before the thread gets there add up in the eventfd
// and are cleared by one read.
void wakeIoThread() {
  uint64_t one = 1;
  (void)!::write(session().wakeFd, &one, sizeof(one));
}

// Takes the next value of the current block and reserves a new block when it is used up. Block 1
// gives 4097 to 8191; the next call finds 8192 at endHandle and reserves again.
HWND allocateWindowHandle() {
  Session& s = session();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.nextHandle >= s.endHandle && !reserveBlock(s)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (s.nextHandle % kBlockSize == 0) ++s.nextHandle;  // a block's first value is never a handle
  return toHwnd(s.nextHandle++);
}

// Finds the owning pid from the handle's block, first in the cache and then from the link in the
// blocks folder. 0 means no owner is known. The result does not say that the window exists or that
// the process still runs.
DWORD ownerProcessOf(HWND hwnd) {
  uintptr_t value = handleValue(hwnd);
  if (value < kBlockSize || value > 0x7FFFFFFFu) return 0;
  uintptr_t block = value / kBlockSize;
  Session& s = session();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.blockOwners.find(block);
    if (it != s.blockOwners.end()) return it->second;
  }
  if (!s.online) return 0;
  char target[32] = {};
  // One byte is held back so that target stays terminated for strtoul. The check below then
  // requires the whole link to be digits.
  ssize_t n = ::readlink((s.dir + "/blocks/" + std::to_string(block)).c_str(), target, sizeof(target) - 1);
  if (n <= 0) return 0;
  char* end = nullptr;
  unsigned long pid = std::strtoul(target, &end, 10);
  if (end != target + n || pid == 0 || pid > UINT32_MAX) return 0;
  std::lock_guard<std::mutex> lock(s.mutex);
  s.blockOwners[block] = static_cast<DWORD>(pid);  // blocks are never handed out twice
  return static_cast<DWORD>(pid);
}

std::optional<RemoteWindow> queryRemoteWindow(HWND hwnd) {
  DWORD pid = ownerProcessOf(hwnd);
  if (!pid || pid == currentProcessId()) return std::nullopt;
  uint32_t value = static_cast<uint32_t>(handleValue(hwnd));
  std::vector<char> body(sizeof(value));
  std::memcpy(body.data(), &value, sizeof(value));
  auto reply = request(pid, kQuery, body, kQueryTimeoutMs, true);
  if (!reply || reply->error) return std::nullopt;
  RemoteWindow r;
  const char* p = reply->payload.data();
  // The answer must describe the very window that was asked for.
  if (!readWindow(p, p + reply->payload.size(), r) || r.hwnd != hwnd) return std::nullopt;
  return r;
}

std::vector<RemoteWindow> listRemoteTopLevel() {
  Session& s = session();
  std::vector<RemoteWindow> all;
  if (!s.online) return all;
  std::vector<DWORD> pids;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(s.dir, ec)) {
    std::string name = entry.path().filename().string();
    // Six characters are the least for one digit and ".sock"; this also passes over the blocks
    // folder and the counter.
    if (name.size() < 6 || name.substr(name.size() - 5) != ".sock") continue;
    char* end = nullptr;
    unsigned long pid = std::strtoul(name.c_str(), &end, 10);
    if (*end == '.' && pid && pid != currentProcessId() && pid <= UINT32_MAX) pids.push_back(static_cast<DWORD>(pid));
  }
  std::sort(pids.begin(), pids.end());
  for (DWORD pid : pids) {
    auto reply = request(pid, kList, {}, kQueryTimeoutMs, true);
    // A process that has exited, or does not answer within the limit, is left out and the others
    // are still listed.
    if (!reply || reply->error) continue;
    const char* p = reply->payload.data();
    const char* end = p + reply->payload.size();
    RemoteWindow r;
    while (p < end && readWindow(p, end, r)) all.push_back(r);
  }
  return all;
}

// Packs the message's data, then sends it in one of two ways. A notification goes over the shared
// connection and succeeds once written; any other message goes through request, whose answer is
// unpacked into the caller's lParam data before result is set. A handle this process owns is
// refused, because sendTo comes here only after its local lookup failed.
bool sendRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, DWORD timeoutMs, bool notify,
                DWORD_PTR* result) {
  DWORD pid = ownerProcessOf(hwnd);
  if (!pid || pid == currentProcessId()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  OutgoingMessage packed;
  // The space for MessageBody is taken off first, so that body and data together stay within the
  // 67108864 bytes a reader accepts.
  if (!packSentMessage(msg, lParam, kMaxFrameBody - sizeof(MessageBody), packed)) return false;
  std::vector<char> body = messageBody(hwnd, msg, wParam, packed.lParam, packed.flags | (notify ? kNotify : 0));
  body.insert(body.end(), packed.data.begin(), packed.data.end());
  if (notify) {
    auto c = connectTo(pid);
    if (!c) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    std::vector<char> bytes = frame(kSend, 0, body.data(), body.size());
    return writeAll(*c, bytes);
  }
  auto reply = request(pid, kSend, body, timeoutMs, (flags & SMTO_BLOCK) != 0);
  if (!reply) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (reply->error) {
    SetLastError(reply->error);
    return false;
  }
  unpackReply(msg, wParam, lParam, reply->payload);
  if (result) *result = static_cast<DWORD_PTR>(reply->result);
  return true;
}

// Waits for the peer's session thread to confirm the posting, not for the message to be handled.
// lParam travels as a plain number; nothing it might point to is packed.
bool postRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD pid = ownerProcessOf(hwnd);
  if (!pid || pid == currentProcessId()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  auto reply = request(pid, kPost, messageBody(hwnd, msg, wParam, lParam, 0), kQueryTimeoutMs, true);
  if (!reply || reply->error) {
    SetLastError(reply ? reply->error : ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return true;
}

bool postThreadRemote(DWORD pid, DWORD tid, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto body = messageBody(nullptr, msg, wParam, lParam, 0);
  // For kPostThread the first field carries the thread id, so it is written over the null handle.
  std::memcpy(body.data(), &tid, sizeof(tid));
  auto reply = request(pid, kPostThread, body, kQueryTimeoutMs, true);
  if (!reply || reply->error) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return false;
  }
  return true;
}

// True means the peer queued the action for the window's thread.
bool showRemote(HWND hwnd, int cmd, bool foreground) {
  DWORD pid = ownerProcessOf(hwnd);
  if (!pid || pid == currentProcessId()) return false;
  ShowBody b{static_cast<uint32_t>(handleValue(hwnd)), cmd, foreground ? 1u : 0u, 0};
  std::vector<char> body(sizeof(b));
  std::memcpy(body.data(), &b, sizeof(b));
  auto reply = request(pid, kShow, body, kQueryTimeoutMs, true);
  return reply && !reply->error;
}

// A notification has no connection set and gets no answer. A closed connection is passed over,
// since nobody is left to read.
void replyRemote(const SentMessage& sent, LRESULT result, const std::vector<char>& payload) {
  if (!sent.connection || sent.connection->closed) return;
  sendReply(*sent.connection, sent.requestId, result, 0, payload);
}

}  // namespace pf::user
