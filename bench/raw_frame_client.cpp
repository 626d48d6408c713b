/*
 * Exchanges length-prefixed frames with a loopback server over one blocking TCP socket. A round
 * trip builds and sends a whole frame, then reads the reply's fixed head to learn how much body
 * follows. If connecting fails, the descriptor stays at -1 and every round trip returns false.
 */
#include "raw_frame_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr size_t kHeadSize = 8;
constexpr size_t kFrameMax = 0x3FF8;

bool sendAll(int fd, const uint8_t* data, size_t size) {
  for (size_t sent = 0; sent < size;) {
    // A send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a closed peer into
    // an error instead of a SIGPIPE.
    ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool receiveAll(int fd, uint8_t* data, size_t size) {
  for (size_t got = 0; got < size;) {
    ssize_t n = recv(fd, data + got, size - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

void putWord(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

RawFrameClient::RawFrameClient(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return;
  }
  int yes = 1;
  // Sends small frames at once instead of holding them back to be merged.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
  fd_ = fd;
}

RawFrameClient::~RawFrameClient() {
  if (fd_ >= 0) close(fd_);
}

bool RawFrameClient::roundTrip(uint16_t mainCmd, uint16_t subCmd, size_t size) {
  if (fd_ < 0 || size + kHeadSize > kFrameMax) return false;
  std::vector<uint8_t> frame(kHeadSize + size, 'm');
  // The length includes the head: a 16-byte body gives 24, stored low byte first as 18 00.
  putWord(&frame[0], static_cast<uint16_t>(frame.size()));
  putWord(&frame[4], mainCmd);
  putWord(&frame[6], subCmd);
  // The check: 0xA55A plus every byte but the check's own two.
  uint32_t check = 0xA55A;
  for (size_t i = 0; i < frame.size(); ++i)
    if (i != 2 && i != 3) check += frame[i];
  // Only the low 16 bits are kept. An empty body with commands 9 and 9 sums to 0xA55A + 8 + 9 + 9
  // = 0xA574.
  putWord(&frame[2], static_cast<uint16_t>(check));
  if (!sendAll(fd_, frame.data(), frame.size())) return false;
  uint8_t head[kHeadSize];
  if (!receiveAll(fd_, head, kHeadSize)) return false;
  const size_t total = static_cast<size_t>(head[0] | (head[1] << 8));
  // A total below the head size would wrap the unsigned subtraction that follows.
  if (total < kHeadSize || total > kFrameMax) return false;
  std::vector<uint8_t> body(total - kHeadSize);
  return receiveAll(fd_, body.data(), body.size());
}
