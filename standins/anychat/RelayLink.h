// The SDK's TCP connection to the video relay, on the SDK thread: connects when the SDK wants a
// connection, closes it when the SDK's session changes, writes what the calls queued and hands
// every received message back to the SDK.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "AnyChatCore.h"

namespace anychat {

class RelayLink {
 public:
  explicit RelayLink(AnyChatCore& core) : core_(core) {}
  ~RelayLink() { close(); }
  RelayLink(const RelayLink&) = delete;
  RelayLink& operator=(const RelayLink&) = delete;

  // Brings the socket in line with `work`, then adds what to wait for to `polls` and shortens
  // `timeoutMs` to a connect deadline.
  void prepare(AnyChatCore::LinkWork work, std::vector<pollfd>& polls, int& timeoutMs);
  // After the wait: finishes a connect, reads and writes.
  void serve(const std::vector<pollfd>& polls);
  void close();
  size_t backlog() const { return unsent_.size(); }

 private:
  void startConnect(const AnyChatCore::LinkWork& work);
  void finishConnect(short revents);
  void fail(const std::string& why);
  void readMessages();
  void writeUnsent();

  AnyChatCore& core_;
  int fd_ = -1;
  uint64_t session_ = 0;  // the session the socket belongs to
  bool connecting_ = false;
  std::chrono::steady_clock::time_point deadline_;
  relay::Reader reader_;
  std::vector<uint8_t> unsent_;
  size_t pollIndex_ = 0;
};

}  // namespace anychat
