// The proxy settings of a harness whose proxy is the loopback peer: the mode byte of the input
// chooses the proxy type (bits 0 and 1) and whether a user name and password are set (bit 2).
#pragma once

#include "ProxyServer.h"

#include <cstring>

namespace fuzz {

inline BYTE ProxyTypeOf(BYTE cbMode) { return static_cast<BYTE>(cbMode & 3); }

inline tagProxyServer LoopbackProxy(WORD wPort, BYTE cbMode) {
  tagProxyServer Proxy = {};
  Proxy.wProxyPort = wPort;
  std::strcpy(Proxy.szProxyServer, "127.0.0.1");
  if (cbMode & 4) {
    std::strcpy(Proxy.szUserName, "user");
    std::strcpy(Proxy.szPassword, "pass");
  }
  return Proxy;
}

}  // namespace fuzz
