/*
 * Runs a small HTTP or SOCKS proxy on a loopback port, on a thread of its own that serves one
 * client at a time. Each client goes through accept, the handshake for the chosen kind, and a
 * relay that copies bytes both ways until one side ends. A handshake that succeeds leaves the open
 * connection in target_ for the relay. The waits for input also watch a stop pipe, which lets the
 * destructor wake the thread and join it.
 */
#include "FakeProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tqsim {

class FakeProxy::Impl {
 public:

  // The setup steps run in order and stop at the first failure; then no thread starts and port()
  // stays 0.
  Impl(Kind kind, std::string user = {}, std::string password = {})
      : kind_(kind), user_(std::move(user)), password_(std::move(password)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system pick a free port, which getsockname reads back after the bind.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof(address);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe2(stop_, O_CLOEXEC) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }

  ~Impl() {
    if (thread_.joinable()) {
      // Nothing reads this byte, so the pipe stays readable and each later wait on it also stops
      // at once.
      char c = 1;
      (void)!write(stop_[1], &c, 1);
      // The join comes before the closes because the thread still polls these descriptors.
      thread_.join();
    }
    if (listener_ >= 0) close(listener_);
    if (stop_[0] >= 0) close(stop_[0]);
    if (stop_[1] >= 0) close(stop_[1]);
  }

  uint16_t port() const { return port_; }
  uint16_t lastTargetPort() const { return lastTargetPort_; }

 private:
  static sockaddr_in loopback(uint16_t port) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }

  // True when fd has something to report, which includes a hang-up that recv then shows as 0 or an
  // error. False on a stop, a poll error or ten seconds of silence; a stop wins even if data is
  // waiting.
  bool waitReadable(int fd) {
    pollfd polls[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    return poll(polls, 2, 10000) > 0 && polls[1].revents == 0 && polls[0].revents != 0;
  }

  // Loops because TCP may deliver the bytes in pieces. The ten-second limit applies to each piece,
  // not to the whole. A size of 0 succeeds without reading.
  bool readExactly(int fd, uint8_t* data, size_t size) {
    for (size_t got = 0; got < size;) {
      if (!waitReadable(fd)) return false;
      ssize_t n = recv(fd, data + got, size - got, 0);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }

  bool readText(int fd, std::string& text, size_t size) {
    text.resize(size);
    return size == 0 || readExactly(fd, reinterpret_cast<uint8_t*>(text.data()), size);
  }

  // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
  // would end the process. A partial send counts as failure.
  static bool sendAll(int fd, const void* data, size_t size) {
    return send(fd, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
  }

  void run() {
    for (;;) {
      // Ends the thread on a stop, and also after ten seconds without a new client.
      if (!waitReadable(listener_)) return;
      int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      serve(client);
      close(client);
    }
  }

  void serve(int client) {
    uint32_t address = 0;
    uint16_t port = 0;
    bool granted = false;
    switch (kind_) {
      case Kind::Http: granted = httpHandshake(client, address, port); break;
      case Kind::Socks4: granted = socks4Handshake(client, address, port); break;
      case Kind::Socks5: granted = socks5Handshake(client, address, port); break;
    }
    if (!granted) return;
    relay(client, target_);
    close(target_);
  }

  // Connects to the target; only loopback addresses are reached.
  bool connectTarget(uint32_t address, uint16_t port) {
    // Recorded before the address check, so the port of a refused target is reported too.
    lastTargetPort_ = port;
    if ((ntohl(address) >> 24) != 127) return false;
    target_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to = loopback(port);
    to.sin_addr.s_addr = address;
    if (connect(target_, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0) return true;
    close(target_);
    target_ = -1;
    return false;
  }

  bool httpHandshake(int client, uint32_t& address, uint16_t& port) {
    std::string request;
    char c = 0;
    // Reads one byte at a time so that nothing past the blank line is consumed; bytes the client
    // sends early stay in the socket for the relay.
    while (request.size() < 4096 && request.find("\r\n\r\n") == std::string::npos) {
      if (!readExactly(client, reinterpret_cast<uint8_t*>(&c), 1)) return false;
      request += c;
    }
    char host[64] = "";
    unsigned targetPort = 0;
    // Takes numeric addresses only: a host name fails the match and the client is dropped without
    // an answer. The width 63 leaves room for the terminator in host.
    if (std::sscanf(request.c_str(), "CONNECT %63[0-9.]:%u HTTP/1.1", host, &targetPort) != 2) return false;
    if (!user_.empty() && request.find("Proxy-Authorization: Basic " + base64(user_ + ":" + password_) + "\r\n") ==
                              std::string::npos) {
      const char denied[] = "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n";
      sendAll(client, denied, sizeof(denied) - 1);
      return false;
    }
    // inet_addr returns network order, as connectTarget expects. Malformed text gives all ones,
    // whose top byte 255 is refused there.
    address = inet_addr(host);
    port = static_cast<uint16_t>(targetPort);
    if (!connectTarget(address, port)) {
      const char failed[] = "HTTP/1.1 502 Bad Gateway\r\n\r\n";
      sendAll(client, failed, sizeof(failed) - 1);
      return false;
    }
    const char opened[] = "HTTP/1.1 200 Connection established\r\nProxy-Agent: fake\r\n\r\n";
    return sendAll(client, opened, sizeof(opened) - 1);
  }

  bool socks4Handshake(int client, uint32_t& address, uint16_t& port) {
    uint8_t head[8];
    if (!readExactly(client, head, sizeof(head)) || head[0] != 4 || head[1] != 1) return false;
    std::string userId;
    uint8_t c = 0;
    // The user id has no length field; it ends at a zero byte, which is consumed but not stored.
    while (userId.size() < 256) {
      if (!readExactly(client, &c, 1)) return false;
      if (c == 0) break;
      userId += static_cast<char>(c);
    }
    // The port is sent high byte first: 0x1F, 0x90 gives 8080.
    port = static_cast<uint16_t>((head[2] << 8) | head[3]);
    std::memcpy(&address, head + 4, 4);
    bool allowed = user_.empty() || userId == user_;
    // The reply starts as a refusal, 0x5B, and becomes 0x5A only once the target is connected. A
    // wrong user id skips the connection attempt, so lastTargetPort_ keeps its old value.
    uint8_t reply[8] = {0, 0x5B, 0, 0, 0, 0, 0, 0};
    if (allowed && connectTarget(address, port)) reply[1] = 0x5A;
    return sendAll(client, reply, sizeof(reply)) && reply[1] == 0x5A;
  }

  bool socks5Handshake(int client, uint32_t& address, uint16_t& port) {
    uint8_t greeting[2];
    if (!readExactly(client, greeting, 2) || greeting[0] != 5) return false;
    std::vector<uint8_t> methods(greeting[1]);
    if (!readExactly(client, methods.data(), methods.size())) return false;
    // Method 0 is no authentication and 2 is user name and password. With a user set, a client
    // that does not offer 2 gets 0xFF and is dropped.
    uint8_t wanted = user_.empty() ? 0x00 : 0x02;
    bool offered = std::find(methods.begin(), methods.end(), wanted) != methods.end();
    uint8_t choice[2] = {5, offered ? wanted : uint8_t(0xFF)};
    if (!sendAll(client, choice, 2) || !offered) return false;
    if (wanted == 0x02 && !socks5Password(client)) return false;
    uint8_t request[10];
    // Accepts only a connect request with an IPv4 address, whose length is fixed: 4 bytes of
    // header, 4 of address and 2 of port.
    if (!readExactly(client, request, sizeof(request)) || request[0] != 5 || request[1] != 1 || request[3] != 1) return false;
    std::memcpy(&address, request + 4, 4);
    port = static_cast<uint16_t>((request[8] << 8) | request[9]);
    uint8_t reply[10] = {5, 5, 0, 1, 0, 0, 0, 0, 0, 0};
    if (connectTarget(address, port)) reply[1] = 0;
    return sendAll(client, reply, sizeof(reply)) && reply[1] == 0;
  }

  // This exchange has its own version number, 1, not the 5 of the messages around it. Name and
  // password each follow a length byte, and the status is sent on a mismatch too, before the
  // client is dropped.
  bool socks5Password(int client) {
    uint8_t head[2];
    std::string user, password;
    uint8_t length = 0;
    if (!readExactly(client, head, 2) || head[0] != 1 || !readText(client, user, head[1]) ||
        !readExactly(client, &length, 1) || !readText(client, password, length)) {
      return false;
    }
    uint8_t status[2] = {1, uint8_t(user == user_ && password == password_ ? 0 : 1)};
    return sendAll(client, status, 2) && status[1] == 0;
  }

  // Forwards each chunk to the opposite socket, 1 - side, before reading more. Either side closing
  // ends both directions, as do a stop and ten seconds with no traffic.
  void relay(int client, int target) {
    uint8_t buffer[65536];
    for (;;) {
      pollfd polls[3] = {{client, POLLIN, 0}, {target, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(polls, 3, 10000) <= 0 || polls[2].revents != 0) return;
      for (int side = 0; side < 2; ++side) {
        if (polls[side].revents == 0) continue;
        ssize_t n = recv(polls[side].fd, buffer, sizeof(buffer), 0);
        if (n <= 0 || !sendAll(polls[1 - side].fd, buffer, static_cast<size_t>(n))) return;
      }
    }
  }

  // Packs three bytes into 24 bits and cuts them into four 6-bit digits: "a:b" is 0x613A62, giving
  // 24, 19, 41, 34 and so "YTpi". Missing bytes count as zero and their digits become '=': "a"
  // gives "YQ==". The uint8_t casts keep bytes above 127 from being sign-extended.
  static std::string base64(const std::string& text) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < text.size(); i += 3) {
      uint32_t chunk = uint8_t(text[i]) << 16;
      if (i + 1 < text.size()) chunk |= uint8_t(text[i + 1]) << 8;
      if (i + 2 < text.size()) chunk |= uint8_t(text[i + 2]);
      out += digits[(chunk >> 18) & 63];
      out += digits[(chunk >> 12) & 63];
      out += i + 1 < text.size() ? digits[(chunk >> 6) & 63] : '=';
      out += i + 2 < text.size() ? digits[chunk & 63] : '=';
    }
    return out;
  }

  Kind kind_;
  std::string user_;
  std::string password_;
  int listener_ = -1;
  // -1 marks an end that was not opened, which the destructor skips.
  int stop_[2] = {-1, -1};
  int target_ = -1;
  uint16_t port_ = 0;
  // Atomic because the proxy thread writes it while the owner may read it.
  std::atomic<uint16_t> lastTargetPort_{0};
  std::thread thread_;
};

FakeProxy::FakeProxy(Kind kind, std::string user, std::string password)
    : impl_(std::make_unique<Impl>(kind, std::move(user), std::move(password))) {}
// Defined here, where Impl is a complete type, as unique_ptr needs to delete it; this also stops
// and joins the thread.
FakeProxy::~FakeProxy() = default;
uint16_t FakeProxy::port() const { return impl_->port(); }
uint16_t FakeProxy::lastTargetPort() const { return impl_->lastTargetPort(); }

}  // namespace tqsim
