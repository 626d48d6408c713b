// The proxy the user chose, handed with its type to the sockets that connect through it.
#pragma once

#include <windows.h>

#include <cstddef>

// Proxy types.
constexpr BYTE PROXY_NONE = 0;
constexpr BYTE PROXY_HTTP = 1;
constexpr BYTE PROXY_SOCKS4 = 2;
constexpr BYTE PROXY_SOCKS5 = 3;

struct tagProxyServer {
  WORD wProxyPort;
  char szUserName[32];
  char szPassword[32];
  char szProxyServer[32];  // host name or dotted address
};

static_assert(sizeof(tagProxyServer) == 98);
static_assert(offsetof(tagProxyServer, wProxyPort) == 0 && offsetof(tagProxyServer, szUserName) == 2);
static_assert(offsetof(tagProxyServer, szPassword) == 34 && offsetof(tagProxyServer, szProxyServer) == 66);
