// The platform simulator: a logon server on loopback that speaks Wirecore's framing and answers
// from a data file, and the video relay of the video chat SDK.
// Usage: tqsim --data FILE [--port N] [--video-port N] [--watch-stdin]
//   --port 0 and --video-port 0 take free ports; the first two lines on standard output name the
//   ports taken.
//   --watch-stdin ends the simulator when its standard input ends (its starter went away).
#include "SimulatorAnswers.h"
#include "SimulatorData.h"
#include "VideoRelay.h"
#include "wirecore_framing.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs a single-threaded poll loop over two loopback listeners, one for logon clients and one for
// video clients. In a turn each ready client is read until its socket is empty, its bytes become
// replies in an output queue, and the queue is written as far as the socket takes it. Logon
// replies queue in the Client itself, video output in the relay, and outputOf hides the
// difference. Sockets are non-blocking throughout, so one slow client can't hold up the others.
// The loop ends on a stop signal, a poll failure or, when asked for, the end of standard input.
constexpr size_t kClientsMax = 256;
// 4 << 20 is 4194304 bytes (4 MiB). A queue of exactly that size is kept, one byte more drops the
// client.
constexpr size_t kSendQueueMax = 4 << 20;  // a client that reads nothing for this long is dropped
constexpr size_t kVideoQueueMax = 8 << 20;  // the same for the video relay, whose frames are skipped first

// The handler does nothing but set this flag, as little else is allowed in a signal handler; serve
// tests it at the top of each turn.
volatile std::sig_atomic_t g_stop = 0;
void onStopSignal(int) { g_stop = 1; }

struct Options {
  std::string dataPath;
  uint16_t port = 8131;
  uint16_t videoPort = 8132;
  bool watchStdin = false;
};

// Owned by the list in serve. The descriptor is closed by hand there, since destroying a Client
// doesn't close it. A video client uses relayId and leaves reader and output unused.
struct Client {
  int fd = -1;
  bool video = false;  // a video SDK's connection, served by the relay
  tqsim::VideoRelay::ClientId relayId = 0;
  wirecore::FrameReader reader;
  std::vector<uint8_t> output;
  bool closeWhenSent = false;
};

bool parsePort(const char* text, uint16_t& port) {
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 10);
  // Trailing text fails the first test, so "8131x" is refused; 65535 is the highest port taken,
  // and the check must come before the cast would wrap a larger value.
  if (*end != '\0' || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      options.dataPath = argv[++i];
    } else if (arg == "--port" && i + 1 < argc) {
      if (!parsePort(argv[++i], options.port)) return false;
    } else if (arg == "--video-port" && i + 1 < argc) {
      if (!parsePort(argv[++i], options.videoPort)) return false;
    } else if (arg == "--watch-stdin") {
      options.watchStdin = true;
    } else {
      return false;
    }
  }
  return !options.dataPath.empty();
}

int openListener(uint16_t port, uint16_t& boundPort) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int yes = 1;
  // Lets a restarted simulator bind its fixed port while connections of the last run are still in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  // getsockname has overwritten address with the bound one, so a request for port 0 yields the
  // port the kernel chose.
  boundPort = ntohs(address.sin_port);
  return fd;
}

// Reads what the client has sent and hands each piece to `take`; false when the client is to
// be dropped (it closed, or `take` said so).
template <typename Take>
bool readAvailable(int fd, Take take) {
  uint8_t buffer[65536];
  for (;;) {
    ssize_t received = recv(fd, buffer, sizeof(buffer), 0);
    if (received == 0) return false;
    // An empty socket or an interrupting signal keeps the client; poll reports it again if bytes
    // remain. Other errors drop it.
    if (received < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (!take(buffer, static_cast<size_t>(received))) return false;
  }
}

bool readClient(tqsim::Data& data, Client& client) {
  return readAvailable(client.fd, [&](const uint8_t* bytes, size_t size) {
    client.reader.append(bytes, size);
    wirecore::Frame frame;
    // One piece may hold several frames or only part of one. The reader keeps an incomplete tail
    // until the next piece is appended.
    for (;;) {
      auto next = client.reader.next(frame);
      if (next == wirecore::FrameReader::Next::NeedMore) break;
      if (next == wirecore::FrameReader::Next::Malformed) {
        std::fprintf(stderr, "tqsim: malformed frame from a client, dropping it\n");
        return false;
      }
      // Once an answer has asked for closing, later frames are still taken from the reader but no
      // longer answered, and the flag can't be reset.
      if (!client.closeWhenSent) client.closeWhenSent = tqsim::answerRequest(data, frame, client.output);
    }
    // Checked after each piece, because readAvailable goes on reading before writeClient gets a
    // chance to empty the queue.
    return client.output.size() <= kSendQueueMax;
  });
}

bool readVideoClient(tqsim::VideoRelay& relay, Client& client) {
  return readAvailable(client.fd, [&](const uint8_t* bytes, size_t size) {
    std::string why;
    if (!relay.receive(client.relayId, bytes, size, why)) {
      std::fprintf(stderr, "tqsim: video client sent %s, dropping it\n", why.c_str());
      return false;
    }
    return relay.output(client.relayId).size() <= kVideoQueueMax;
  });
}

// The reference is to the live queue, so what writeClient erases from it is gone from the relay or
// the client too.
std::vector<uint8_t>& outputOf(tqsim::VideoRelay& relay, Client& client) {
  return client.video ? relay.output(client.relayId) : client.output;
}

bool writeClient(Client& client, std::vector<uint8_t>& output) {
  while (!output.empty()) {
    ssize_t sent = send(client.fd, output.data(), output.size(), MSG_NOSIGNAL);
    // A full socket buffer keeps the client with the rest still queued; serve then asks for
    // POLLOUT.
    if (sent < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    output.erase(output.begin(), output.begin() + sent);
  }
  // Reached only with an empty queue, so a client marked for closing gets its last answer in full
  // before it is dropped.
  return !client.closeWhenSent;
}

void acceptClients(int listener, tqsim::VideoRelay* relay, std::vector<std::unique_ptr<Client>>& clients) {
  for (;;) {
    int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // The limit counts clients of both listeners together. A surplus connection is accepted and
    // closed, since leaving it in the backlog would make poll return at once again and again.
    if (clients.size() >= kClientsMax) {
      close(fd);
      continue;
    }
    int yes = 1;
    // Sends small frames at once instead of holding them back to be joined with later ones.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    auto client = std::make_unique<Client>();
    client->fd = fd;
    if (relay) {
      client->video = true;
      client->relayId = relay->add();
    }
    clients.push_back(std::move(client));
  }
}

int serve(tqsim::Data& data, int listener, int videoListener, bool watchStdin) {
  tqsim::VideoRelay relay;
  std::vector<std::unique_ptr<Client>> clients;
  std::vector<pollfd> polls;
  while (!g_stop) {
    polls.clear();
    polls.push_back({listener, POLLIN, 0});
    polls.push_back({videoListener, POLLIN, 0});
    if (watchStdin) polls.push_back({STDIN_FILENO, POLLIN, 0});
    // Client i is at polls[firstClient + i]: 2 without the standard input entry, 3 with it.
    size_t firstClient = polls.size();
    for (const auto& client : clients) {
      short events = POLLIN;
      // POLLOUT is asked for only with output waiting; an idle socket is nearly always writable
      // and would keep the loop spinning.
      if (!outputOf(relay, *client).empty()) events |= POLLOUT;
      polls.push_back({client->fd, events, 0});
    }
    // A signal interrupts the wait. The one second limit covers a signal that arrives between the
    // test of g_stop and this call.
    if (poll(polls.data(), polls.size(), 1000) < 0) {
      if (errno == EINTR) continue;
      std::perror("tqsim: poll");
      return 1;
    }
    if (watchStdin && polls[2].revents != 0) {
      char ignored[256];
      // Input is thrown away; only its end or a read error stops the simulator.
      if (read(STDIN_FILENO, ignored, sizeof(ignored)) <= 0) break;
    }
    std::vector<std::unique_ptr<Client>> kept;
    for (size_t i = 0; i < clients.size(); ++i) {
      Client& client = *clients[i];
      short revents = polls[firstClient + i].revents;
      bool keep = true;
      if (revents & (POLLIN | POLLHUP | POLLERR))
        keep = client.video ? readVideoClient(relay, client) : readClient(data, client);
      // Tried without looking at POLLOUT, so answers made just above leave in the same turn.
      if (keep) keep = writeClient(client, outputOf(relay, client));
      if (keep) {
        kept.push_back(std::move(clients[i]));
      } else {
        if (client.video) relay.remove(client.relayId);
        close(client.fd);
      }
    }
    clients = std::move(kept);
    // Accepting comes after the client loop because new clients have no entry in polls until the
    // next turn.
    if (polls[0].revents & POLLIN) acceptClients(listener, nullptr, clients);
    if (polls[1].revents & POLLIN) acceptClients(videoListener, &relay, clients);
  }
  for (const auto& client : clients) close(client->fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: tqsim --data FILE [--port N] [--video-port N] [--watch-stdin]\n");
    return 2;
  }
  tqsim::Data data;
  std::string error;
  if (!tqsim::loadData(options.dataPath, data, error)) {
    std::fprintf(stderr, "tqsim: %s\n", error.c_str());
    return 2;
  }
  uint16_t port = 0;
  int listener = openListener(options.port, port);
  if (listener < 0) {
    std::fprintf(stderr, "tqsim: cannot listen on 127.0.0.1:%u: %s\n", options.port, std::strerror(errno));
    return 1;
  }
  uint16_t videoPort = 0;
  int videoListener = openListener(options.videoPort, videoPort);
  if (videoListener < 0) {
    std::fprintf(stderr, "tqsim: cannot listen for the video relay on 127.0.0.1:%u: %s\n", options.videoPort,
                 std::strerror(errno));
    close(listener);
    return 1;
  }
  std::signal(SIGTERM, onStopSignal);
  std::signal(SIGINT, onStopSignal);
  // send already passes MSG_NOSIGNAL; this covers other writes, such as messages to a pipe whose
  // reader has gone.
  std::signal(SIGPIPE, SIG_IGN);
  std::printf("tqsim listening on 127.0.0.1:%u (%zu kinds, %zu rooms, %zu users, %zu banks, %zu requests answered)\n",
              port, data.kinds.size(), data.rooms.size(), data.users.size(), data.insure.size(), data.answers.size());
  std::printf("tqsim video relay on 127.0.0.1:%u\n", videoPort);
  // Standard output is buffered when it is a pipe, so without the flush a starter would wait for
  // the port lines. Both sockets already listen by now, so it may connect as soon as it reads
  // them.
  std::fflush(stdout);
  int result = serve(data, listener, videoListener, options.watchStdin);
  close(listener);
  close(videoListener);
  return result;
}
