// Winsock over POSIX sockets: Windows' records, constants and error numbers, and
// WSAAsyncSelect, whose notifications arrive as window messages from the same wait that
// serves the thread's queue. A SOCKET is the POSIX descriptor.
//
// fd_set, timeval and the FD_SET macros are POSIX's (the C library defines them in every
// unit); select is Winsock's, which ignores its first argument.
#pragma once

#include "win/types.h"
#include "win/message.h"

#include <sys/select.h>

// Unsigned, so a test for less than zero never catches failure; compare with INVALID_SOCKET, whose
// ~0 widens to all one bits, the same value a descriptor of -1 converts to.
typedef UINT_PTR SOCKET;
#define INVALID_SOCKET ((SOCKET)(~0))
#define SOCKET_ERROR (-1)

#define AF_UNSPEC 0
#define AF_INET 2
#define PF_INET AF_INET
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define IPPROTO_IP 0
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17
#define INADDR_ANY ((ULONG)0x00000000)
// In host byte order, unlike the s_addr field: htonl turns it into 0x0100007F, whose bytes lie in
// memory as 127, 0, 0, 1.
#define INADDR_LOOPBACK 0x7f000001
#define INADDR_NONE 0xffffffff
#define SOMAXCONN 0x7fffffff
// Differs from Linux, where SOL_SOCKET is 1, as do option numbers such as SO_REUSEADDR (2 there),
// so levels and options need translating before they reach a system call.
#define SOL_SOCKET 0xffff
#define SO_DEBUG 0x0001
#define SO_REUSEADDR 0x0004
#define SO_KEEPALIVE 0x0008
#define SO_BROADCAST 0x0020
#define SO_LINGER 0x0080
#define SO_DONTLINGER ((int)(~SO_LINGER))
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002
#define SO_SNDTIMEO 0x1005
#define SO_RCVTIMEO 0x1006
#define SO_ERROR 0x1007
#define SO_TYPE 0x1008
#define TCP_NODELAY 0x0001
#define MSG_OOB 0x1
#define MSG_PEEK 0x2
#define SD_RECEIVE 0x00
#define SD_SEND 0x01
#define SD_BOTH 0x02
#define FIONREAD 0x4004667FL
#define FIONBIO ((long)0x8004667EL)

#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20
// The event sits in the low word and the error in the high word: a refused connect is FD_CONNECT
// 0x10 with 10061 (0x274D), giving 0x274D0010. An error of 0 means the event succeeded.
#define WSAMAKESELECTREPLY(event, error) ((LONG)MAKELONG(event, error))
#define WSAGETSELECTEVENT(lParam) LOWORD(lParam)
#define WSAGETSELECTERROR(lParam) HIWORD(lParam)

// These are not errno values: Linux's ECONNREFUSED is 111, WSAECONNREFUSED 10061. Code that
// compares against the E names of the C library will not match them.
#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

struct in_addr {
  union {
    struct {
      UCHAR s_b1, s_b2, s_b3, s_b4;
    } S_un_b;
    struct {
      USHORT s_w1, s_w2;
    } S_un_w;
    ULONG S_addr;
  } S_un;
};
#define s_addr S_un.S_addr
#define s_net S_un.S_un_b.s_b1
#define s_host S_un.S_un_b.s_b2
#define s_lh S_un.S_un_b.s_b3
#define s_impno S_un.S_un_b.s_b4
typedef in_addr IN_ADDR;

struct sockaddr {
  USHORT sa_family;
  CHAR sa_data[14];
};
// Overlays sockaddr, with the family first, so a pointer to it can be cast for bind or connect.
// Port and address are held in network order.
struct sockaddr_in {
  SHORT sin_family;
  USHORT sin_port;
  in_addr sin_addr;
  CHAR sin_zero[8];
};
typedef sockaddr SOCKADDR;
typedef sockaddr* PSOCKADDR;
typedef sockaddr* LPSOCKADDR;
typedef sockaddr_in SOCKADDR_IN;
typedef sockaddr_in* PSOCKADDR_IN;
typedef sockaddr_in* LPSOCKADDR_IN;
// Callers pass these sizes as namelen, and a ULONG wider than 32 bits would stop the build here.
static_assert(sizeof(in_addr) == 4 && sizeof(sockaddr) == 16 && sizeof(sockaddr_in) == 16);

// The two SHORT fields are ints in Linux's hostent, so a record from the C library must be
// converted field by field, not cast.
struct hostent {
  char* h_name;
  char** h_aliases;
  SHORT h_addrtype;
  SHORT h_length;
  char** h_addr_list;
};
// Reads the first entry of a null-terminated list; it is null when the list is empty.
#define h_addr h_addr_list[0]
typedef hostent HOSTENT;
typedef hostent* PHOSTENT;
typedef hostent* LPHOSTENT;

// Four bytes, against eight for the POSIX record with its int fields, which matters for the optlen
// given with SO_LINGER.
struct linger {
  USHORT l_onoff;
  USHORT l_linger;
};

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  USHORT iMaxSockets;
  USHORT iMaxUdpDg;
  char* lpVendorInfo;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
};
typedef WSADATA* LPWSADATA;

// The shift runs in int and the cast drops the surplus high bits: port 80, 0x0050, becomes 0x5000.
// Swapping twice restores the value, so ntohs can reuse it. The swap is unconditional, which
// presumes a little-endian host.
inline USHORT htons(USHORT v) { return static_cast<USHORT>((v << 8) | (v >> 8)); }
inline USHORT ntohs(USHORT v) { return htons(v); }
inline ULONG htonl(ULONG v) { return __builtin_bswap32(v); }
inline ULONG ntohl(ULONG v) { return htonl(v); }

int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
int WINAPI WSACleanup();
int WINAPI WSAGetLastError();
void WINAPI WSASetLastError(int iError);
// Declared with C++ linkage, so these names can coexist at link time with the C library's
// functions of the same name.
SOCKET WINAPI socket(int af, int type, int protocol);
int WINAPI closesocket(SOCKET s);
int WINAPI connect(SOCKET s, const sockaddr* name, int namelen);
int WINAPI bind(SOCKET s, const sockaddr* name, int namelen);
int WINAPI listen(SOCKET s, int backlog);
SOCKET WINAPI accept(SOCKET s, sockaddr* addr, int* addrlen);
int WINAPI send(SOCKET s, const char* buf, int len, int flags);
int WINAPI recv(SOCKET s, char* buf, int len, int flags);
int WINAPI sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen);
int WINAPI recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen);
int WINAPI shutdown(SOCKET s, int how);
int WINAPI ioctlsocket(SOCKET s, long cmd, u_long* argp);
int WINAPI setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int WINAPI getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
int WINAPI getsockname(SOCKET s, sockaddr* name, int* namelen);
int WINAPI getpeername(SOCKET s, sockaddr* name, int* namelen);
int WINAPI WinsockSelect(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout);
// Replaces every later token named select, members included; <sys/select.h> is included above so
// that its own declaration keeps its name.
#define select WinsockSelect
ULONG WINAPI inet_addr(const char* cp);
char* WINAPI inet_ntoa(in_addr in);
// The result lives in storage of the calling thread until its next call.
hostent* WINAPI gethostbyname(const char* name);
int WINAPI gethostname(char* name, int namelen);
// Non-blocking from then on; lEvent 0 stops the notifications.
int WINAPI WSAAsyncSelect(SOCKET s, HWND hWnd, UINT wMsg, long lEvent);
