// The simulator's video relay: a room per table; it tells each user of a room who else is
// there and what their cameras do, and passes their frames and voice on to the others
// (standins/anychat/relay/README.md). It only cuts and answers bytes: the simulator's loop does
// the sockets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "relay/AnyChatRelay.h"

namespace tqsim {

class VideoRelay {
 public:
  using ClientId = uint32_t;
  // Frames and voice for a client are skipped while this much is waiting to be sent to it.
  static constexpr size_t kSkipBacklog = 2 << 20;

  ClientId add();
  // Bytes a client sent; false (`why` saying what) when it broke the protocol and is to be
  // dropped: its bytes are then ignored until it is removed.
  bool receive(ClientId client, const uint8_t* bytes, size_t size, std::string& why);
  // The client is gone; the others of its room hear that it left.
  void remove(ClientId client);
  // What is waiting to be sent to the client; the caller takes from the front what it sent.
  std::vector<uint8_t>& output(ClientId client);
  size_t clientCount() const { return clients_.size(); }

 private:
  struct Client {
    ClientId id = 0;
    anychat::relay::Reader reader;
    std::vector<uint8_t> output;
    uint32_t userId = 0;
    uint32_t room = 0;  // 0: in none
    uint32_t cameraState = anychat::relay::kCameraClosed;
    bool broken = false;
  };

  const char* handle(Client& client, const anychat::relay::Message& message);
  const char* login(Client& client, const anychat::relay::Message& message);
  const char* enterRoom(Client& client, const anychat::relay::Message& message);
  const char* leaveRoom(Client& client, const anychat::relay::Message& message);
  const char* relayData(Client& client, const anychat::relay::Message& message);
  void leave(Client& client);
  // The message to every other client in the client's room; data messages skip slow readers.
  void toRoom(const Client& from, const std::vector<uint8_t>& message, bool skippable);

  ClientId nextId_ = 1;
  std::map<ClientId, Client> clients_;
  std::map<uint32_t, ClientId> byUser_;
  std::map<uint32_t, std::set<ClientId>> rooms_;
};

}  // namespace tqsim
