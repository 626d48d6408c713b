// A dotted IPv4 address or a host name turned into an address in network order. Header-only,
// so that every library resolves a server the same way.
#pragma once

#include <winsock2.h>

// INADDR_NONE when the text is empty or the name does not resolve to an IPv4 address.
inline DWORD ResolveIPv4Address(LPCSTR pszAddress) {
  if (pszAddress == nullptr || pszAddress[0] == 0) return INADDR_NONE;
  DWORD dwAddress = inet_addr(pszAddress);
  if (dwAddress != INADDR_NONE) return dwAddress;
  hostent* pHost = gethostbyname(pszAddress);
  if (pHost == nullptr || pHost->h_addrtype != AF_INET || pHost->h_addr_list[0] == nullptr) return INADDR_NONE;
  return reinterpret_cast<in_addr*>(pHost->h_addr_list[0])->s_addr;
}
