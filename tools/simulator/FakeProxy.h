// A small proxy for tests: HTTP CONNECT, SOCKS 4 or SOCKS 5 with user name and password, on a
// free loopback port, serving one client at a time on a thread of its own. It relays only to
// loopback addresses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tqsim {

class FakeProxy {
 public:
  enum class Kind { Http, Socks4, Socks5 };

  // `user` empty accepts every client; else the client must give this user (and, for HTTP and
  // SOCKS 5, this password).
  explicit FakeProxy(Kind kind, std::string user = {}, std::string password = {});
  ~FakeProxy();
  FakeProxy(const FakeProxy&) = delete;
  FakeProxy& operator=(const FakeProxy&) = delete;

  uint16_t port() const;
  // The target port of the last connect request.
  uint16_t lastTargetPort() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tqsim
