// The data file of the platform simulator (README.md beside this file): the game kinds, rooms
// and users it serves, and how it answers each request.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tqsim {

struct Kind {
  uint16_t kindId = 0;
  std::string name;
};

struct Room {
  uint16_t serverId = 0;
  uint16_t kindId = 0;
  uint16_t port = 0;
  std::string name;
};

struct User {
  uint32_t userId = 0;
  std::string account;
  std::string password;
  std::string nickname;
};

// A user's bank: the amount carried into games, the amount in the bank and the digest of the
// bank password as the client sends it (32 upper-case hex characters).
struct InsureAccount {
  int64_t userScore = 0;
  int64_t insureScore = 0;
  std::string passwordDigest;
};

// One step of the answer to a request. Refuse, Short and Unterminated answer bank requests only.
struct Action {
  enum class Kind { Reply, Echo, Shut, Malformed, Oversized, Silent, Refuse, Short, Unterminated } kind = Kind::Reply;
  uint16_t mainCmd = 0;
  uint16_t subCmd = 0;
  std::vector<uint8_t> body;  // Reply: the body; Refuse: the message text
  bool broken = false;        // Shut: inside a frame, so that the client sees a broken connection
};

struct Data {
  std::vector<Kind> kinds;
  std::vector<Room> rooms;
  std::vector<User> users;
  std::map<uint32_t, InsureAccount> insure;  // by user ID
  // Keyed by the request's main and sub command; the steps run in file order.
  std::map<std::pair<uint16_t, uint16_t>, std::vector<Action>> answers;
};

// False with `error` naming the file and line when the file cannot be read or a line is wrong.
bool loadData(const std::string& path, Data& data, std::string& error);

// The logon server's bank requests: save, take and query.
bool isInsureRequest(uint16_t mainCmd, uint16_t subCmd);

}  // namespace tqsim
