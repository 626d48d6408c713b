// Winsock's calls in Windows' records over the POSIX side.
#include <winsock2.h>

#include <cstdio>
#include <cstring>

#include "internal.h"
#include "netio.h"

namespace {

int fd(SOCKET s) { return s > 0x7FFFFFFF ? -1 : static_cast<int>(s); }

int checked(SOCKET s) {
  if (fd(s) < 0) SetLastError(WSAENOTSOCK);
  return fd(s);
}

struct HostStorage {
  hostent entry{};
  std::string name;
  std::vector<uint32_t> addresses;
  std::vector<char*> pointers;
  char* noAliases = nullptr;
};
thread_local HostStorage t_host;
thread_local char t_dotted[16];

}  // namespace

int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
  if (!lpWSAData) return WSAEFAULT;
  if (LOBYTE(wVersionRequested) < 1) return WSAVERNOTSUPPORTED;
  std::memset(lpWSAData, 0, sizeof(*lpWSAData));
  lpWSAData->wVersion = LOBYTE(wVersionRequested) >= 2 ? MAKEWORD(2, 2) : wVersionRequested;
  lpWSAData->wHighVersion = MAKEWORD(2, 2);
  std::snprintf(lpWSAData->szDescription, sizeof(lpWSAData->szDescription), "WinSock 2.0");
  std::snprintf(lpWSAData->szSystemStatus, sizeof(lpWSAData->szSystemStatus), "Running");
  return 0;
}

int WINAPI WSACleanup() { return 0; }
int WINAPI WSAGetLastError() { return static_cast<int>(GetLastError()); }
void WINAPI WSASetLastError(int iError) { SetLastError(static_cast<DWORD>(iError)); }

SOCKET WINAPI socket(int af, int type, int protocol) {
  int s = pf::net::socketOpen(af, type, protocol);
  return s < 0 ? INVALID_SOCKET : static_cast<SOCKET>(s);
}

int WINAPI closesocket(SOCKET s) {
  int f = checked(s);
  return f < 0 ? SOCKET_ERROR : pf::net::socketClose(f);
}

int WINAPI connect(SOCKET s, const sockaddr* name, int namelen) {
  int f = checked(s);
  return f < 0 ? SOCKET_ERROR : pf::net::socketConnect(f, name, namelen);
}

int WINAPI bind(SOCKET s, const sockaddr* name, int namelen) {
  int f = checked(s);
  return f < 0 ? SOCKET_ERROR : pf::net::socketBind(f, name, namelen);
}

int WINAPI listen(SOCKET s, int backlog) {
  int f = checked(s);
  return f < 0 ? SOCKET_ERROR : pf::net::socketListen(f, backlog);
}

SOCKET WINAPI accept(SOCKET s, sockaddr* addr, int* addrlen) {
  int f = checked(s);
  int client = f < 0 ? -1 : pf::net::socketAccept(f, addr, addrlen);
  return client < 0 ? INVALID_SOCKET : static_cast<SOCKET>(client);
}

int WINAPI send(SOCKET s, const char* buf, int len, int flags) {
  int f = checked(s);
  return f < 0 ? SOCKET_ERROR : pf::net::socketSend(f, buf, len, flags);
}

int WINAPI recv(SOCKET s, char* buf, int len, int flags) {
  int f = checked(s);
  return f < 0 ? SOCKET_ERROR : pf::net::socketReceive(f, buf, len, flags);
}

int WINAPI sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
  int f = checked(s);
  return f < 0 ? SOCKET_ERROR : pf::net::socketSend(f, buf, len, flags, to, tolen);
}

int WINAPI recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
  int f = checked(s);
  return f < 0 ? SOCKET_ERROR : pf::net::socketReceive(f, buf, len, flags, from, fromlen);
}

int WINAPI shutdown(SOCKET s, int how) {
  int f = checked(s);
  return f < 0 ? SOCKET_ERROR : pf::net::socketShutdown(f, how);
}

int WINAPI ioctlsocket(SOCKET s, long cmd, u_long* argp) {
  int f = checked(s);
  return f < 0 ? SOCKET_ERROR : pf::net::socketIoctl(f, cmd, argp);
}

int WINAPI setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
  int f = checked(s);
  return f < 0 ? SOCKET_ERROR : pf::net::socketSetOption(f, level, optname, optval, optlen);
}

int WINAPI getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
  int f = checked(s);
  return f < 0 ? SOCKET_ERROR : pf::net::socketGetOption(f, level, optname, optval, optlen);
}

int WINAPI getsockname(SOCKET s, sockaddr* name, int* namelen) {
  int f = checked(s);
  return f < 0 ? SOCKET_ERROR : pf::net::socketName(f, name, namelen, false);
}

int WINAPI getpeername(SOCKET s, sockaddr* name, int* namelen) {
  int f = checked(s);
  return f < 0 ? SOCKET_ERROR : pf::net::socketName(f, name, namelen, true);
}

int WINAPI WinsockSelect(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout) {
  return pf::net::socketSelect(readfds, writefds, exceptfds, timeout);
}

ULONG WINAPI inet_addr(const char* cp) {
  if (!cp) return INADDR_NONE;
  // Windows takes dotted decimal with one to four parts, the last filling the rest.
  ULONG parts[4] = {};
  int count = 0;
  const char* p = cp;
  while (*p == ' ') ++p;
  if (!*p) return INADDR_NONE;
  for (;;) {
    if (*p < '0' || *p > '9' || count == 4) return INADDR_NONE;
    unsigned long long v = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + static_cast<unsigned>(*p++ - '0');
      if (v > 0xFFFFFFFFull) return INADDR_NONE;
    }
    parts[count++] = static_cast<ULONG>(v);
    if (*p != '.') break;
    ++p;
  }
  if (*p && *p != ' ') return INADDR_NONE;
  for (int i = 0; i < count - 1; ++i)
    if (parts[i] > 255) return INADDR_NONE;
  ULONG last = parts[count - 1];
  ULONG limit = count == 1 ? 0xFFFFFFFFu : count == 2 ? 0xFFFFFFu : count == 3 ? 0xFFFFu : 0xFFu;
  if (last > limit) return INADDR_NONE;
  ULONG host = last;
  for (int i = 0; i < count - 1; ++i) host |= parts[i] << (24 - 8 * i);
  return htonl(host);
}

char* WINAPI inet_ntoa(in_addr in) {
  std::snprintf(t_dotted, sizeof(t_dotted), "%u.%u.%u.%u", in.S_un.S_un_b.s_b1, in.S_un.S_un_b.s_b2,
                in.S_un.S_un_b.s_b3, in.S_un.S_un_b.s_b4);
  return t_dotted;
}

hostent* WINAPI gethostbyname(const char* name) {
  HostStorage& h = t_host;
  if (!pf::net::resolveHost(name, h.addresses, h.name)) return nullptr;
  h.pointers.clear();
  for (uint32_t& a : h.addresses) h.pointers.push_back(reinterpret_cast<char*>(&a));
  h.pointers.push_back(nullptr);
  h.entry.h_name = h.name.data();
  h.entry.h_aliases = &h.noAliases;
  h.entry.h_addrtype = AF_INET;
  h.entry.h_length = 4;
  h.entry.h_addr_list = h.pointers.data();
  return &h.entry;
}

int WINAPI gethostname(char* name, int namelen) { return pf::net::localHostName(name, namelen); }

int WINAPI WSAAsyncSelect(SOCKET s, HWND hWnd, UINT wMsg, long lEvent) {
  int f = checked(s);
  if (f < 0) return SOCKET_ERROR;
  if (lEvent && !pf::user::findWindow(hWnd)) {
    SetLastError(WSAEINVAL);
    return SOCKET_ERROR;
  }
  u_long on = 1;
  if (pf::net::socketIoctl(f, FIONBIO, &on) < 0) return SOCKET_ERROR;
  pf::user::watchSocket(f, hWnd, wMsg, lEvent);
  SetLastError(0);
  return 0;
}
