/*
 * Runs a scripted TCP peer on loopback for a client under test. The constructor binds and listens
 * before it starts the thread, so a client can connect as soon as it returns. The thread accepts
 * connections one at a time, hands each to the script as a Connection and closes it afterwards.
 * m_mutex guards the accepted count and the descriptor being served, which Stop reads from another
 * thread.
 */
#include "ScriptServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace script {

void Gate::Open() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bOpen = true;
  m_opened.notify_all();
}

void Gate::Wait() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The predicate covers an Open that came before the Wait, as well as spurious wakeups. Nothing
  // sets the flag back, so later waits return at once.
  m_opened.wait(lock, [this] { return m_bOpen; });
}

std::string Connection::ReadHead() {
  for (;;) {
    // Searched before receiving, because an earlier read may already have brought a whole head.
    // Bytes after the blank line stay in m_pending for the next read.
    size_t end = m_pending.find("\r\n\r\n");
    if (end != std::string::npos) {
      std::string head = m_pending.substr(0, end + 4);
      m_pending.erase(0, end + 4);
      return head;
    }
    char buffer[4096];
    ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::string();
    m_pending.append(buffer, static_cast<size_t>(n));
  }
}

std::string Connection::ReadBytes(size_t n) {
  while (m_pending.size() < n) {
    char buffer[4096];
    ssize_t got = ::recv(m_fd, buffer, sizeof(buffer), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    m_pending.append(buffer, static_cast<size_t>(got));
  }
  // After an early end this is shorter: with 10 bytes asked for and 6 received, it returns and
  // removes 6.
  std::string bytes = m_pending.substr(0, n);
  m_pending.erase(0, bytes.size());
  return bytes;
}

void Connection::ResetOnClose() {
  // Lingering with a timeout of zero makes close() drop unsent data and send a reset.
  linger abort{1, 0};
  ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
}

void Connection::Send(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE and
    // end the test process.
    ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

bool Connection::PeerClosed() {
  char byte = 0;
  for (;;) {
    // Blocks until the stream ends or fails, so a reset counts as closed too. Bytes that arrive
    // first are kept for later reads.
    ssize_t n = ::recv(m_fd, &byte, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    m_pending.push_back(byte);
  }
}

Server::Server(Script script, int nConnections) : m_script(std::move(script)) {
  m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listenFd < 0) throw std::runtime_error("the test server has no socket");
  int reuse = 1;
  ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  // The port in addr is 0, so the kernel picks a free one and getsockname reads it back.
  if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(m_listenFd, 8) != 0 ||
      ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(m_listenFd);
    throw std::runtime_error("the test server cannot listen on loopback");
  }
  m_port = ntohs(addr.sin_port);
  m_thread = std::thread([this, nConnections] { Run(nConnections); });
}

Server::~Server() {
  // Stop has to precede Join, or a thread blocked in accept or recv could keep the destructor
  // waiting. It does not wake a script blocked on a Gate.
  Stop();
  Join();
  ::close(m_listenFd);
}

int Server::Accepted() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_accepted;
}

void Server::Stop() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ::shutdown(m_listenFd, SHUT_RDWR);  // ends a wait for a connection that will not come
  if (m_currentFd >= 0) ::shutdown(m_currentFd, SHUT_RDWR);
}

void Server::Join() {
  if (m_thread.joinable()) m_thread.join();
}

void Server::Run(int nConnections) {
  for (int i = 0; i < nConnections; ++i) {
    int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      ++m_accepted;
      m_currentFd = fd;
    }
    Connection connection(fd);
    m_script(connection);
    // Clearing and closing under one lock keeps Stop from shutting down a descriptor number that
    // has been closed and reused.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_currentFd = -1;
    ::close(fd);
  }
}

unsigned short UnusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace script
