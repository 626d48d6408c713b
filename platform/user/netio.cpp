// The POSIX side of Winsock: error numbers and the socket calls, kept apart from the Winsock
// records, which share names with POSIX's.
#include "internal.h"
#include "netio.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pf::user {

// Translates errno into Winsock error numbers and wraps the POSIX socket calls with Winsock's
// option numbers, structure layouts and argument checks. Most wrappers check their arguments, make
// the call and return through done() or fail(), which turn errno into the thread's last error.
// Connecting, listening, accepting, sending, receiving and closing also inform the socket watch in
// pf::user, so its calls sit at fixed points around the system call. Host lookup has error codes
// of its own and bypasses the errno table.
int wsaErrorFromErrno(int error) {
  switch (error) {
    case 0: return 0;
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES:
    case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE:
    case ENFILE: return 10024;
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10035;  // a non-blocking connect reports WSAEWOULDBLOCK
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET:
    case EPIPE: return 10054;
    case ENOBUFS:
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    default: return 10022;
  }
}

}  // namespace pf::user

namespace pf::net {
namespace {

// Reads errno, so it has to run before anything else can overwrite the failed call's value.
int fail() {
  SetLastError(static_cast<DWORD>(pf::user::wsaErrorFromErrno(errno)));
  return -1;
}

// Success clears the last error and passes the result through, which keeps byte counts and
// descriptors intact.
int done(int result) {
  if (result < 0) return fail();
  SetLastError(0);
  return result;
}

// Windows' option numbers onto POSIX's; false for an option without a POSIX form.
bool mapOption(int level, int name, int& posixLevel, int& posixName) {
  // 0xffff is Winsock's SOL_SOCKET, which differs from the Linux value, so level and name are both
  // replaced: 0xffff with 0x1002 becomes SOL_SOCKET with SO_RCVBUF.
  if (level == 0xffff) {
    posixLevel = SOL_SOCKET;
    switch (name) {
      case 0x0001: posixName = SO_DEBUG; return true;
      case 0x0004: posixName = SO_REUSEADDR; return true;
      case 0x0008: posixName = SO_KEEPALIVE; return true;
      case 0x0020: posixName = SO_BROADCAST; return true;
      case 0x0080: posixName = SO_LINGER; return true;
      case 0x1001: posixName = SO_SNDBUF; return true;
      case 0x1002: posixName = SO_RCVBUF; return true;
      case 0x1005: posixName = SO_SNDTIMEO; return true;
      case 0x1006: posixName = SO_RCVTIMEO; return true;
      case 0x1007: posixName = SO_ERROR; return true;
      case 0x1008: posixName = SO_TYPE; return true;
      default: return false;
    }
  }
  if (level == IPPROTO_TCP && name == 0x0001) {
    posixLevel = IPPROTO_TCP;
    posixName = TCP_NODELAY;
    return true;
  }
  return false;
}

// Only these two bits are carried over; other bits are dropped, so 0x6 becomes MSG_PEEK alone.
int posixFlags(int flags) { return ((flags & 0x1) ? MSG_OOB : 0) | ((flags & 0x2) ? MSG_PEEK : 0); }

}  // namespace

int socketOpen(int af, int type, int protocol) {
  if (af != AF_INET || (type != SOCK_STREAM && type != SOCK_DGRAM)) {
    SetLastError(10047);  // WSAEAFNOSUPPORT
    return -1;
  }
  // SOCK_CLOEXEC is set in the same call, so no other thread can start a program in between that
  // inherits the descriptor.
  return done(::socket(AF_INET, type | SOCK_CLOEXEC, protocol));
}

int socketClose(int fd) {
  // The watch goes first: once closed, the number can be given to a new socket at once, and a late
  // unwatch would hit that one.
  pf::user::unwatchSocket(fd);
  return done(::close(fd));
}

int socketConnect(int fd, const void* addr, int length) {
  if (!addr || length < static_cast<int>(sizeof(sockaddr_in))) {
    SetLastError(10014);  // WSAEFAULT
    return -1;
  }
  // The length is fixed at sizeof(sockaddr_in), whatever larger length the caller passed.
  int r = ::connect(fd, static_cast<const sockaddr*>(addr), sizeof(sockaddr_in));
  int connectError = errno;  // the watch below may change errno
  // A connect that finished at once and one still in progress are both announced; an immediate
  // failure is not.
  if (r == 0 || connectError == EINPROGRESS) pf::user::socketConnecting(fd);
  // done() reads errno when r is negative, so the connect's own error has to be back in place.
  errno = connectError;
  return done(r);
}

int socketBind(int fd, const void* addr, int length) {
  if (!addr || length < static_cast<int>(sizeof(sockaddr_in))) {
    SetLastError(10014);
    return -1;
  }
  return done(::bind(fd, static_cast<const sockaddr*>(addr), sizeof(sockaddr_in)));
}

int socketListen(int fd, int backlog) {
  // The backlog is clamped to 0..4096, so Winsock's SOMAXCONN of 0x7fffffff becomes 4096.
  int r = ::listen(fd, backlog < 0 ? 0 : std::min(backlog, 4096));
  if (r == 0) pf::user::socketListening(fd);
  return done(r);
}

int socketAccept(int fd, void* addr, int* length) {
  sockaddr_in peer{};
  socklen_t peerLength = sizeof(peer);
  int client = ::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
  pf::user::rearmSocket(fd, 0x08);  // FD_ACCEPT
  if (client < 0) return fail();
  if (addr && length) {
    // The connection is already accepted here, so it is closed before failing; the caller never
    // learns the descriptor and could not close it.
    if (*length < static_cast<int>(sizeof(peer))) {
      ::close(client);
      SetLastError(10014);
      return -1;
    }
    std::memcpy(addr, &peer, sizeof(peer));
    *length = sizeof(peer);
  }
  // Linux does not pass O_NONBLOCK on to an accepted socket, while Winsock's accepted socket takes
  // the listener's mode, so it is copied by hand.
  if (isNonBlocking(fd)) fcntl(client, F_SETFL, fcntl(client, F_GETFL) | O_NONBLOCK);
  pf::user::inheritWatch(fd, client);
  SetLastError(0);
  return client;
}

int socketSend(int fd, const void* data, int length, int flags, const void* to, int toLength) {
  if (length < 0 || (length > 0 && !data)) {
    SetLastError(10014);
    return -1;
  }
  // MSG_NOSIGNAL makes a send on a broken connection fail with EPIPE, reported as 10054. Without
  // it SIGPIPE would by default end the process.
  ssize_t n = to ? ::sendto(fd, data, static_cast<size_t>(length), posixFlags(flags) | MSG_NOSIGNAL,
                            static_cast<const sockaddr*>(to), static_cast<socklen_t>(toLength))
                 : ::send(fd, data, static_cast<size_t>(length), posixFlags(flags) | MSG_NOSIGNAL);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) pf::user::rearmSocket(fd, 0x02);  // FD_WRITE
  return done(static_cast<int>(n));
}

int socketReceive(int fd, void* data, int length, int flags, void* from, int* fromLength) {
  if (length < 0 || (length > 0 && !data)) {
    SetLastError(10014);
    return -1;
  }
  ssize_t n = 0;
  if (from && fromLength) {
    sockaddr_in peer{};
    socklen_t peerLength = sizeof(peer);
    n = ::recvfrom(fd, data, static_cast<size_t>(length), posixFlags(flags), reinterpret_cast<sockaddr*>(&peer),
                   &peerLength);
    if (n >= 0) {
      // Copies no more than the caller's buffer holds and treats a negative length as zero: with
      // *fromLength at 8, only the first 8 bytes of the address are written. The length stored
      // afterwards is the full size.
      std::memcpy(from, &peer, std::min<size_t>(sizeof(peer), static_cast<size_t>(std::max(*fromLength, 0))));
      *fromLength = sizeof(peer);
    }
  } else {
    n = ::recv(fd, data, static_cast<size_t>(length), posixFlags(flags));
  }
  // A stream's read that got less than it asked for emptied the socket.
  const bool emptied = n >= 0 && n < length && !(posixFlags(flags) & (MSG_PEEK | MSG_OOB));
  // Asking for 4096 bytes and getting 100 reports the socket as emptied; getting all 4096 does
  // not, since more may be waiting. Peeked and out-of-band reads never count, as they say nothing
  // about the ordinary data left.
  pf::user::socketRead(fd, emptied);
  return done(static_cast<int>(n));
}

int socketShutdown(int fd, int how) {
  // 0 and 1 close the receiving and sending side; every other value closes both.
  int posixHow = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
  return done(::shutdown(fd, posixHow));
}

int socketIoctl(int fd, long command, unsigned long* argument) {
  if (!argument) {
    SetLastError(10014);
    return -1;
  }
  if (command == static_cast<long>(0x8004667EL)) {  // FIONBIO
    // The current flags are read first so that only O_NONBLOCK changes and the other status flags
    // survive.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return fail();
    return done(fcntl(fd, F_SETFL, *argument ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)));
  }
  if (command == 0x4004667FL) {  // FIONREAD
    // The ioctl writes an int, so it gets one of its own; written straight into the wider unsigned
    // long it would leave the upper bytes unset.
    int available = 0;
    if (::ioctl(fd, FIONREAD, &available) < 0) return fail();
    *argument = static_cast<unsigned long>(available);
    return done(0);
  }
  SetLastError(10022);
  return -1;
}

int socketSetOption(int fd, int level, int name, const char* value, int length) {
  int posixLevel = 0, posixName = 0;
  if (!mapOption(level, name, posixLevel, posixName)) {
    SetLastError(10042);  // WSAENOPROTOOPT
    return -1;
  }
  // Every branch below reads four bytes from value: an int, a DWORD or two USHORTs. This one check
  // covers them all.
  if (!value || length < static_cast<int>(sizeof(int))) {
    SetLastError(10014);
    return -1;
  }
  if (posixName == SO_SNDTIMEO || posixName == SO_RCVTIMEO) {
    DWORD ms = 0;
    std::memcpy(&ms, value, sizeof(ms));
    // Winsock gives timeouts in milliseconds and POSIX wants a timeval: 1500 becomes 1 second and
    // 500000 microseconds.
    timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    return done(::setsockopt(fd, posixLevel, posixName, &tv, sizeof(tv)));
  }
  if (posixName == SO_LINGER) {
    // Winsock's linger record is two 16-bit fields, POSIX's is two ints, so the fields are
    // converted one by one. Any nonzero switch becomes 1.
    USHORT parts[2] = {};
    std::memcpy(parts, value, sizeof(parts));
    ::linger l{parts[0] ? 1 : 0, parts[1]};
    return done(::setsockopt(fd, posixLevel, posixName, &l, sizeof(l)));
  }
  int v = 0;
  std::memcpy(&v, value, sizeof(v));
  return done(::setsockopt(fd, posixLevel, posixName, &v, sizeof(v)));
}

int socketGetOption(int fd, int level, int name, char* value, int* length) {
  int posixLevel = 0, posixName = 0;
  if (!mapOption(level, name, posixLevel, posixName)) {
    SetLastError(10042);
    return -1;
  }
  if (!value || !length || *length < static_cast<int>(sizeof(int))) {
    SetLastError(10014);
    return -1;
  }
  int v = 0;
  if (posixName == SO_SNDTIMEO || posixName == SO_RCVTIMEO) {
    timeval tv{};
    socklen_t l = sizeof(tv);
    if (::getsockopt(fd, posixLevel, posixName, &tv, &l) < 0) return fail();
    // The reverse of the conversion in socketSetOption: 1 second and 500000 microseconds read back
    // as 1500.
    v = static_cast<int>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
  } else if (posixName == SO_LINGER) {
    ::linger li{};
    socklen_t l = sizeof(li);
    if (::getsockopt(fd, posixLevel, posixName, &li, &l) < 0) return fail();
    // Narrowed back to the two 16-bit fields. This record is four bytes, which the length check
    // above has already ensured.
    USHORT parts[2] = {static_cast<USHORT>(li.l_onoff), static_cast<USHORT>(li.l_linger)};
    std::memcpy(value, parts, sizeof(parts));
    *length = sizeof(parts);
    return done(0);
  } else {
    socklen_t l = sizeof(v);
    if (::getsockopt(fd, posixLevel, posixName, &v, &l) < 0) return fail();
    // The option's value is itself an errno, so it needs translating too: a refused connect is
    // read as 10061.
    if (posixName == SO_ERROR) v = pf::user::wsaErrorFromErrno(v);
  }
  std::memcpy(value, &v, sizeof(v));
  *length = sizeof(v);
  return done(0);
}

int socketName(int fd, void* addr, int* length, bool peer) {
  // The buffer must hold a whole sockaddr_in; a short one is refused here, where socketReceive
  // would truncate the address.
  if (!addr || !length || *length < static_cast<int>(sizeof(sockaddr_in))) {
    SetLastError(10014);
    return -1;
  }
  sockaddr_in a{};
  socklen_t l = sizeof(a);
  int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &l)
               : ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
  if (r < 0) return fail();
  std::memcpy(addr, &a, sizeof(a));
  *length = sizeof(a);
  return done(0);
}

// The sets are both input and output: select leaves only the ready descriptors in them, so callers
// must refill them before each call.
int socketSelect(fd_set* readable, fd_set* writable, fd_set* failed, const timeval* timeout) {
  int highest = -1;
  for (fd_set* set : {readable, writable, failed}) {
    if (!set) continue;
    // select wants one more than the highest descriptor in any set, so all positions are scanned:
    // descriptors 4 and 9 give 10.
    for (int fd = 0; fd < FD_SETSIZE; ++fd)
      if (FD_ISSET(fd, set)) highest = std::max(highest, fd);
  }
  // Without a timeout this would wait forever. With one, empty sets are allowed and the call
  // simply waits it out.
  if (highest < 0 && !timeout) {
    SetLastError(10022);  // Windows refuses a select on no socket
    return -1;
  }
  // Linux writes the time left into the timeout it is given; the copy keeps the caller's const
  // value unchanged.
  timeval copy{};
  if (timeout) copy = *timeout;
  return done(::select(highest + 1, readable, writable, failed, timeout ? &copy : nullptr));
}

// A descriptor whose flags cannot be read counts as blocking.
bool isNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK);
}

bool resolveHost(const char* name, std::vector<uint32_t>& addresses, std::string& canonicalName) {
  addresses.clear();
  if (!name || !*name || std::strlen(name) > 255) {
    SetLastError(11001);  // WSAHOST_NOT_FOUND
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps the resolver from listing each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* result = nullptr;
  int r = ::getaddrinfo(name, nullptr, &hints, &result);
  if (r != 0) {
    // A temporary failure gives 11002, a permanent one 11003, and everything else counts as host
    // not found.
    SetLastError(r == EAI_AGAIN ? 11002 : r == EAI_FAIL ? 11003 : 11001);
    return false;
  }
  canonicalName = result->ai_canonname ? result->ai_canonname : name;
  for (addrinfo* a = result; a; a = a->ai_next) {
    uint32_t v = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
    // Duplicates are dropped while the resolver's order is kept, so the first address stays first.
    if (std::find(addresses.begin(), addresses.end(), v) == addresses.end()) addresses.push_back(v);
  }
  ::freeaddrinfo(result);
  SetLastError(0);
  return !addresses.empty();
}

int localHostName(char* name, int length) {
  if (!name || length <= 0) {
    SetLastError(10014);
    return -1;
  }
  // Zero-filled and offered one byte short, so the name is terminated even if it was cut.
  char buffer[256] = {};
  if (::gethostname(buffer, sizeof(buffer) - 1) < 0) return fail();
  // The terminator needs room as well: a name of 8 characters takes a length of at least 9. This
  // is what lets the strcpy below fit.
  if (static_cast<int>(std::strlen(buffer)) >= length) {
    SetLastError(10014);
    return -1;
  }
  std::strcpy(name, buffer);
  return done(0);
}

}  // namespace pf::net
