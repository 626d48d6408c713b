// A bare TCP echo on loopback with blocking sockets: the floor a framed socket is measured against.
#pragma once

#include <cstddef>
#include <memory>

class BareEcho {
 public:
  BareEcho();  // starts the echo server on a thread and connects a client to it
  ~BareEcho();
  BareEcho(const BareEcho&) = delete;
  BareEcho& operator=(const BareEcho&) = delete;

  bool ready() const;
  // Sends `size` bytes and reads them back; false when the connection failed.
  bool roundTrip(size_t size);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
