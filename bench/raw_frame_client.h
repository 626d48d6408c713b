// A raw TCP client speaking the frames of the network component with blocking sockets: the
// floor a mission is measured against, talking to the same server.
#pragma once

#include <cstddef>
#include <cstdint>

class RawFrameClient {
 public:
  explicit RawFrameClient(uint16_t port);  // connects to 127.0.0.1:port
  ~RawFrameClient();
  RawFrameClient(const RawFrameClient&) = delete;
  RawFrameClient& operator=(const RawFrameClient&) = delete;

  bool ready() const { return fd_ >= 0; }
  // Sends one frame of the commands with `size` bytes of body and reads one whole frame back;
  // false when the connection failed.
  bool roundTrip(uint16_t mainCmd, uint16_t subCmd, size_t size);

 private:
  int fd_ = -1;
};
