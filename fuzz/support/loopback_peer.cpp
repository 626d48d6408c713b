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

void SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void Serve(int fd, const std::string& answer, size_t cut) {
  SendAll(fd, answer.data(), cut);
  SendAll(fd, answer.data() + cut, answer.size() - cut);
  ::shutdown(fd, SHUT_WR);
  char buffer[4096];
  pollfd wait{fd, POLLIN, 0};
  while (::poll(&wait, 1, 2000) > 0) {
    ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  ::close(fd);
}

}  // namespace

LoopbackPeer& LoopbackPeer::Instance() {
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
  m_port = ntohs(addr.sin_port);
  std::thread([this] { Run(); }).detach();
}

void LoopbackPeer::Answer(std::string_view bytes, size_t cut) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_answer.assign(bytes);
  m_cut = cut < bytes.size() ? cut : bytes.size();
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
    std::string answer;
    size_t cut = 0;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      answer = m_answer;
      cut = m_cut;
      ++m_serving;
    }
    Serve(fd, answer, cut);
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_serving;
    m_idle.notify_all();
  }
}

}  // namespace fuzz
