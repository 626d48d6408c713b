// A user of the video relay that speaks the protocol by hand over a plain socket, so that a
// test can be the other side of the SDK: log in, enter, send frames, voice and camera states,
// and see what the relay passes on. Also a listening socket the test answers by hand, as a
// relay that breaks the protocol.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "relay/AnyChatRelay.h"

namespace anychat::testing {

inline sockaddr_in loopback(uint16_t port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

class RawRelayPeer {
 public:
  struct Heard {
    relay::Kind kind;
    std::vector<uint8_t> body;
  };

  RawRelayPeer() = default;
  explicit RawRelayPeer(int connected) : fd_(connected) {}
  ~RawRelayPeer() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawRelayPeer(const RawRelayPeer&) = delete;
  RawRelayPeer& operator=(const RawRelayPeer&) = delete;

  bool connect(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  bool send(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t sent = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      done += static_cast<size_t>(sent);
    }
    return true;
  }
  bool login(uint32_t userId) {
    const uint8_t noPassword = 0;
    return send(relay::Writer(relay::Kind::Login).putU32(userId).putBytes(&noPassword, 1).finish());
  }
  bool enter(uint32_t room, uint32_t camera) {
    return send(relay::Writer(relay::Kind::EnterRoom).putU32(room).putU32(camera).finish());
  }
  bool camera(uint32_t state) { return send(relay::Writer(relay::Kind::CameraState).putU32(state).finish()); }
  bool video(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height) {
    relay::Writer writer(relay::Kind::Video);
    relay::putVideo(writer, width, height, pixels.data(), pixels.size());
    return send(writer.finish());
  }
  bool audio(const std::vector<uint8_t>& samples) {
    return send(relay::Writer(relay::Kind::Audio).putBytes(samples.data(), samples.size()).finish());
  }

  // The next message of `kind`; the ones before it are dropped. False after `limitMs` or when
  // the connection ends.
  bool waitFor(relay::Kind kind, Heard& heard, int limitMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
      while (!queue_.empty()) {
        heard = std::move(queue_.front());
        queue_.pop_front();
        if (heard.kind == kind) return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !receive(static_cast<int>(left.count()))) return false;
    }
  }
  // True when the relay closed the connection within `limitMs`.
  bool closedWithin(int limitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (!receive(static_cast<int>(left.count()) + 1)) return ended_;
    }
    return false;
  }

 private:
  bool receive(int limitMs) {
    pollfd wait = {fd_, POLLIN, 0};
    if (poll(&wait, 1, limitMs) != 1) return false;
    uint8_t buffer[65536];
    ssize_t received = recv(fd_, buffer, sizeof(buffer), 0);
    if (received <= 0) {
      ended_ = true;
      return false;
    }
    reader_.append(buffer, static_cast<size_t>(received));
    relay::Message message;
    const char* bad = nullptr;
    while (reader_.next(message, bad) == relay::Reader::Next::Message)
      queue_.push_back({message.kind, std::vector<uint8_t>(message.body, message.body + message.size)});
    return true;
  }

  int fd_ = -1;
  bool ended_ = false;
  relay::Reader reader_;
  std::deque<Heard> queue_;
};

// A listening socket on a free loopback port; accept() gives the SDK's connection.
class RawListener {
 public:
  RawListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof(address);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(fd_, 4);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~RawListener() { ::close(fd_); }
  RawListener(const RawListener&) = delete;
  RawListener& operator=(const RawListener&) = delete;

  uint16_t port() const { return port_; }
  // The next connection within `limitMs`, or -1.
  int accept(int limitMs = 10000) {
    pollfd wait = {fd_, POLLIN, 0};
    if (poll(&wait, 1, limitMs) != 1) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace anychat::testing
