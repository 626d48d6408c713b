// The client side of the HTTP CONNECT, SOCKS 4 and SOCKS 5 handshakes, without any socket: it
// says what to send and reads what the proxy answers, so the asynchronous socket and the
// blocking proxy test speak the same protocol.
#pragma once

#include "ProxyServer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wirecore {

class ProxyHandshake {
 public:
  enum class State { Waiting, Open, Refused, AuthFailed, Broken };

  // The connect request goes to an IPv4 address in network order.
  ProxyHandshake(uint8_t proxyType, const tagProxyServer& proxy, uint32_t targetAddress, uint16_t targetPort);

  // The first bytes to send.
  std::vector<uint8_t> start();
  // Reads the proxy's answer; `reply` receives what to send next (often nothing). Bytes after
  // the end of the handshake stay unread: `consumed` tells how many were used.
  State receive(const uint8_t* data, size_t size, size_t& consumed, std::vector<uint8_t>& reply);

  State state() const { return state_; }

 private:
  enum class Step { HttpReply, Socks4Reply, Socks5Method, Socks5Auth, Socks5Reply, Done };

  std::vector<uint8_t> httpRequest() const;
  std::vector<uint8_t> socks4Request() const;
  std::vector<uint8_t> socks5Greeting() const;
  std::vector<uint8_t> socks5Auth() const;
  std::vector<uint8_t> socks5Connect() const;
  State readHttpReply(size_t& consumed);
  State readSocks4Reply(size_t& consumed);
  State readSocks5Method(size_t& consumed, std::vector<uint8_t>& reply);
  State readSocks5Auth(size_t& consumed, std::vector<uint8_t>& reply);
  State readSocks5Reply(size_t& consumed);
  State finish(State state);

  uint8_t type_;
  std::string user_;
  std::string password_;
  uint32_t address_;
  uint16_t port_;
  Step step_ = Step::Done;
  State state_ = State::Waiting;
  std::vector<uint8_t> received_;
};

}  // namespace wirecore
