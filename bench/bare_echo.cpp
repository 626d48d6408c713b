/*
 * Bounces bytes over one loopback TCP connection inside a single process. The constructor opens a
 * listener, hands it to a thread that accepts one peer and sends back whatever it receives, then
 * connects the client end. roundTrip writes from one shared buffer and blocks until as many bytes
 * have come back into it, so calls on one object must not overlap. The destructor shuts the
 * connection first, which ends the thread's recv, and joins before it closes the listener.
 */
#include "bare_echo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace {

bool sendAll(int fd, const char* data, size_t size) {
  for (size_t sent = 0; sent < size;) {
    // With MSG_NOSIGNAL, writing to a closed connection returns an error instead of raising
    // SIGPIPE, which would end the process.
    ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool receiveAll(int fd, char* data, size_t size) {
  for (size_t got = 0; got < size;) {
    ssize_t n = recv(fd, data + got, size - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

void noDelay(int fd) {
  int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
}

}  // namespace

struct BareEcho::Impl {
  int listener = -1;
  int client = -1;
  std::thread server;
  std::vector<char> buffer = std::vector<char>(1 << 16);
};

BareEcho::BareEcho() : impl_(std::make_unique<Impl>()) {
  impl_->listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // The zeroed address asks for port 0, so the kernel picks a free port; getsockname writes it
  // back into address for the connect below.
  if (bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(impl_->listener, 1) != 0 || getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  int listener = impl_->listener;
  impl_->server = std::thread([listener] {
    int peer = accept(listener, nullptr, nullptr);
    if (peer < 0) return;
    noDelay(peer);
    char buffer[1 << 16];
    for (;;) {
      ssize_t n = recv(peer, buffer, sizeof(buffer), 0);
      if (n <= 0 || !sendAll(peer, buffer, static_cast<size_t>(n))) break;
    }
    close(peer);
  });
  impl_->client = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(impl_->client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(impl_->client);
    impl_->client = -1;
    return;
  }
  noDelay(impl_->client);
}

BareEcho::~BareEcho() {
  if (impl_->client >= 0) {
    shutdown(impl_->client, SHUT_RDWR);
    close(impl_->client);
  } else if (impl_->listener >= 0) {
    shutdown(impl_->listener, SHUT_RDWR);  // ends a server thread still waiting in accept
  }
  if (impl_->server.joinable()) impl_->server.join();
  if (impl_->listener >= 0) close(impl_->listener);
}

bool BareEcho::ready() const { return impl_->client >= 0; }

bool BareEcho::roundTrip(size_t size) {
  if (size > impl_->buffer.size()) return false;
  return sendAll(impl_->client, impl_->buffer.data(), size) && receiveAll(impl_->client, impl_->buffer.data(), size);
}
