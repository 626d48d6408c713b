// Kept apart from the harnesses: the host's socket headers and the platform's Winsock names
// do not mix.
#include "loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace fuzz {

namespace {

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a write to a closed
// connection into an error instead of a SIGPIPE that would end the process. Errors other than
// EINTR drop what is left.
void SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Reads what the client sent within the wait; false once it has closed.
bool ReadTurn(int fd, int waitMs) {
  char buffer[4096];
  pollfd wait{fd, POLLIN, 0};
  // A timeout or a failed poll counts as still open, so a silent client still gets its next piece.
  if (::poll(&wait, 1, waitMs) <= 0) return true;
  ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
  return n > 0 || (n < 0 && errno == EINTR);
}

// A client answers within a few milliseconds on loopback; the waits stay short so that an input
// of many pieces is still quick.
constexpr int kTurnWaitMs = 50;

void Serve(int fd, const std::vector<std::string>& pieces, size_t cut) {
  bool open = true;
  for (size_t i = 0; i < pieces.size() && open; ++i) {
    open = ReadTurn(fd, kTurnWaitMs);
    const std::string& piece = pieces[i];
    // With a cut of 3, a first piece of 10 bytes goes out as 3 and 7; a cut of 10 or more leaves
    // the second write empty.
    size_t first = i == 0 && cut < piece.size() ? cut : piece.size();
    SendAll(fd, piece.data(), first);
    SendAll(fd, piece.data() + first, piece.size() - first);
  }
  ::shutdown(fd, SHUT_WR);
  // Closing with unread bytes would make TCP reset the connection, which can cost the client
  // pieces it has not read yet. The drain gives up after 2 seconds of silence.
  char buffer[4096];
  pollfd wait{fd, POLLIN, 0};
  while (open && ::poll(&wait, 1, 2000) > 0) {
    ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    open = n > 0 || (n < 0 && errno == EINTR);
  }
  ::close(fd);
}

}  // namespace

LoopbackPeer& LoopbackPeer::Instance() {
  // Never deleted, as the detached thread uses it until the process ends.
  static LoopbackPeer* peer = new LoopbackPeer;
  return *peer;
}

LoopbackPeer::LoopbackPeer() {
  m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(addr);
  if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(m_listenFd, 16) != 0 || ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    std::perror("fuzz: the loopback peer cannot listen");
    std::abort();
  }
  // The bind to port 0 let the system pick a port; it is stored before the thread starts.
  m_port = ntohs(addr.sin_port);
  std::thread([this] { Run(); }).detach();
}

void LoopbackPeer::Answer(std::vector<std::string> pieces, size_t cut) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_pieces = std::move(pieces);
  m_cut = cut;
}

void LoopbackPeer::WaitIdle() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_idle.wait_for(lock, std::chrono::seconds(3), [this] { return m_serving == 0; });
}

void LoopbackPeer::Run() {
  for (;;) {
    int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    std::vector<std::string> pieces;
    size_t cut = 0;
    {
      // Copied and counted under one lock, then served without it, so Answer can set new pieces
      // while a connection runs on its own copy.
      std::lock_guard<std::mutex> lock(m_mutex);
      pieces = m_pieces;
      cut = m_cut;
      ++m_serving;
    }
    Serve(fd, pieces, cut);
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_serving;
    m_idle.notify_all();
  }
}

}  // namespace fuzz
