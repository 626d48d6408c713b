/*
 * Runs one non-blocking TCP connection in rounds: prepare, then the caller's poll, then serve.
 * prepare compares the wanted session with the socket's, closes or connects accordingly, and
 * queues outgoing bytes; serve acts on what poll reported. Received bytes pass through the reader,
 * which cuts them into messages for the core. Connect outcomes and lost links are reported to the
 * core with their session number, so it can tell which connection they concern.
 */
#include "RelayLink.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace anychat {

namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(5);
constexpr size_t kUnsentMax = 8 << 20;     // a relay that reads nothing for this long is given up
constexpr size_t kReadPerRound = 1 << 20;  // so that the thread's ticks go on under a flood

std::string errorText(int error) { return std::strerror(error); }

}  // namespace

void RelayLink::prepare(AnyChatCore::LinkWork work, std::vector<pollfd>& polls, int& timeoutMs) {
  // Closing comes first, so that a changed session can start its new connection in this same call.
  if (fd_ >= 0 && (!work.wanted || work.session != session_)) close();
  // session_ keeps its number after a failure, so each session gets one connection attempt and a
  // new try needs a new number. As session_ starts at 0, a session numbered 0 would never connect.
  if (work.wanted && fd_ < 0 && work.session != session_) startConnect(work);
  if (fd_ < 0) return;
  // Bytes may be queued while the connect is still under way; they wait here until the socket is
  // connected.
  unsent_.insert(unsent_.end(), work.outgoing.begin(), work.outgoing.end());
  if (unsent_.size() > kUnsentMax) {
    fail("the video server has not read 8 MiB sent to it; closing the connection");
    return;
  }
  short events = POLLIN;
  // A finished connect shows up as writability. With nothing to send, POLLOUT is left out, since
  // an idle socket is nearly always writable and poll would return at once every round.
  if (connecting_ || !unsent_.empty()) events |= POLLOUT;
  pollIndex_ = polls.size();
  polls.push_back({fd_, events, 0});
  if (connecting_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    // The cast drops fractions of a millisecond, so 0.4 ms left becomes 0; adding 1 makes poll
    // sleep past the deadline instead of spinning just before it.
    timeoutMs = std::max(0, std::min(timeoutMs, static_cast<int>(left.count()) + 1));
  }
}

void RelayLink::startConnect(const AnyChatCore::LinkWork& work) {
  session_ = work.session;
  // A partial message left from the previous connection would otherwise be joined to the first
  // bytes of this one.
  reader_ = relay::Reader{};
  unsent_.clear();
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(work.port);
  inet_pton(AF_INET, work.address.c_str(), &address.sin_addr);
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    core_.onConnectOutcome(session_, BRAC_ERR_CONNECT_FAILED);
    std::fprintf(stderr, "BRAnyChatCore: cannot make a socket: %s\n", errorText(errno).c_str());
    return;
  }
  int yes = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
  connecting_ = true;
  deadline_ = std::chrono::steady_clock::now() + kConnectTimeout;
  // An immediate success also leaves connecting_ set, so both cases are reported by finishConnect
  // after the next poll.
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 || errno == EINPROGRESS) return;
  // Saved first because close may overwrite errno.
  int error = errno;
  ::close(fd_);
  fd_ = -1;
  connecting_ = false;
  std::fprintf(stderr, "BRAnyChatCore: cannot connect to the video server %s:%u: %s\n", work.address.c_str(), work.port,
               errorText(error).c_str());
  core_.onConnectOutcome(session_, BRAC_ERR_CONNECT_FAILED);
}

void RelayLink::serve(const std::vector<pollfd>& polls) {
  // prepare may have added no entry this round, leaving an old index, so the entry must exist and
  // carry this very descriptor.
  if (fd_ < 0 || pollIndex_ >= polls.size() || polls[pollIndex_].fd != fd_) return;
  short revents = polls[pollIndex_].revents;
  if (connecting_) {
    finishConnect(revents);
    return;
  }
  if (revents & (POLLIN | POLLHUP | POLLERR)) readMessages();
  // readMessages may have closed the socket, hence the second look at fd_.
  if (fd_ >= 0 && !unsent_.empty()) writeUnsent();
}

void RelayLink::finishConnect(short revents) {
  uint64_t session = session_;
  if (revents == 0) {
    if (std::chrono::steady_clock::now() < deadline_) return;
    close();
    std::fprintf(stderr, "BRAnyChatCore: connecting to the video server timed out\n");
    core_.onConnectOutcome(session, BRAC_ERR_CONNECT_FAILED);
    return;
  }
  // Writability alone does not mean success; SO_ERROR holds the actual result of the connect.
  int error = 0;
  socklen_t length = sizeof(error);
  if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error != 0) {
    close();
    std::fprintf(stderr, "BRAnyChatCore: cannot connect to the video server: %s\n", errorText(error).c_str());
    core_.onConnectOutcome(session, BRAC_ERR_CONNECT_FAILED);
    return;
  }
  connecting_ = false;
  core_.onConnectOutcome(session, BRAC_SUCCESS);
}

void RelayLink::fail(const std::string& why) {
  uint64_t session = session_;
  close();
  core_.onLinkLost(session, why);
}

void RelayLink::readMessages() {
  uint8_t buffer[65536];
  // Data beyond the limit stays in the socket, and poll reports it again next round.
  for (size_t total = 0; total < kReadPerRound;) {
    ssize_t received = recv(fd_, buffer, sizeof(buffer), 0);
    if (received == 0) return fail("the video server closed the connection");
    if (received < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
      return fail("reading from the video server failed: " + errorText(errno));
    }
    total += static_cast<size_t>(received);
    reader_.append(buffer, static_cast<size_t>(received));
    relay::Message message;
    const char* malformed = nullptr;
    // One read can hold several messages or a part of one. All whole ones are handled before the
    // next append, which would invalidate the body pointers.
    for (;;) {
      auto next = reader_.next(message, malformed);
      if (next == relay::Reader::Next::NeedMore) break;
      if (next == relay::Reader::Next::Malformed)
        return fail(std::string("the video server sent ") + malformed + "; closing the connection");
      std::string why;
      if (!core_.onRelayMessage(session_, message, why))
        return fail("the video server sent " + why + "; closing the connection");
    }
  }
}

void RelayLink::writeUnsent() {
  ssize_t sent = ::send(fd_, unsent_.data(), unsent_.size(), MSG_NOSIGNAL);
  if (sent < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
    return fail("writing to the video server failed: " + errorText(errno));
  }
  // send may take only part of the data, so just that part is removed and the rest goes out in a
  // later round.
  unsent_.erase(unsent_.begin(), unsent_.begin() + sent);
}

// Leaves session_ alone, which is what stops prepare from reconnecting a failed session. Calling
// it twice does no harm.
void RelayLink::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  connecting_ = false;
  unsent_.clear();
}

}  // namespace anychat
