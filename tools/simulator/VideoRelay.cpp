/*
 * Passes camera states, video and voice between the members of a room. It touches no socket:
 * receive takes a connection's bytes, cuts them into messages and hands each to a handler, which
 * appends answers and relayed messages to the clients' output buffers for the caller to send. A
 * handler returns null to go on, or a reason that breaks the connection. clients_ holds the
 * connections, while byUser_ and rooms_ refer to them by ID and must be kept in step with it. A
 * client logs in, then enters a room, and only then is its media relayed.
 */
#include "VideoRelay.h"

#include <iostream>

namespace tqsim {

using anychat::relay::Kind;
using anychat::relay::Message;
using anychat::relay::Writer;
namespace relay = anychat::relay;

namespace {

void append(std::vector<uint8_t>& output, const std::vector<uint8_t>& message) {
  output.insert(output.end(), message.begin(), message.end());
}

}  // namespace

VideoRelay::ClientId VideoRelay::add() {
  ClientId id = nextId_++;
  clients_[id].id = id;
  return id;
}

std::vector<uint8_t>& VideoRelay::output(ClientId client) { return clients_.at(client).output; }

// One call may complete no message or several; an unfinished one waits in the client's reader.
// After an error the client takes no more bytes, but it keeps its room and user ID until remove is
// called.
bool VideoRelay::receive(ClientId id, const uint8_t* bytes, size_t size, std::string& why) {
  auto found = clients_.find(id);
  if (found == clients_.end() || found->second.broken) return false;
  Client& client = found->second;
  client.reader.append(bytes, size);
  Message message;
  const char* bad = nullptr;
  for (;;) {
    auto next = client.reader.next(message, bad);
    if (next == relay::Reader::Next::NeedMore) return true;
    // A reader error skips the handler and leaves `bad` as the reader set it, so both sorts of
    // error end in the same branch.
    if (next == relay::Reader::Next::Message) bad = handle(client, message);
    if (bad) {
      client.broken = true;
      why = bad;
      return false;
    }
  }
}

void VideoRelay::remove(ClientId id) {
  auto found = clients_.find(id);
  if (found == clients_.end()) return;
  // Must come before the erasures, since telling the room needs the client's user ID and room.
  leave(found->second);
  // Frees the user for a new login. A connection whose login was refused still has user ID 0, so
  // it cannot remove the entry of the one that holds the user.
  if (found->second.userId != 0) byUser_.erase(found->second.userId);
  clients_.erase(found);
}

const char* VideoRelay::handle(Client& client, const Message& message) {
  switch (message.kind) {
    case Kind::Login: return login(client, message);
    case Kind::EnterRoom: return enterRoom(client, message);
    case Kind::LeaveRoom: return leaveRoom(client, message);
    case Kind::CameraState: {
      uint32_t state = 0;
      if (client.userId == 0) return "a camera state before login";
      if (const char* bad = relay::parseWords(message, &state, 1)) return bad;
      if (const char* bad = relay::parseCameraState(state)) return bad;
      // Kept outside a room too, though entering one replaces it with the state sent in that
      // request.
      client.cameraState = state;
      if (client.room) toRoom(client, Writer(Kind::UserCamera).putU32(client.userId).putU32(state).finish(), false);
      return nullptr;
    }
    case Kind::Video:
    case Kind::Audio: return relayData(client, message);
    default: return "a message of an unknown kind";
  }
}

// A user already logged in elsewhere gets an answer with an error, not a broken connection; the
// user ID stays 0, so the client may try again.
const char* VideoRelay::login(Client& client, const Message& message) {
  uint32_t userId = 0;
  std::vector<uint8_t> password;
  if (client.userId != 0) return "a second login on one connection";
  if (const char* bad = relay::parseLogin(message, userId, password)) return bad;
  uint32_t error = 0;
  if (byUser_.count(userId)) {
    std::cerr << "tqsim: video login of user " << userId << " refused: logged in on another connection\n";
    error = relay::kLoginRefused;
  } else {
    client.userId = userId;
    byUser_[userId] = client.id;
  }
  append(client.output, Writer(Kind::LoginResult).putU32(userId).putU32(error).finish());
  return nullptr;
}

const char* VideoRelay::enterRoom(Client& client, const Message& message) {
  uint32_t words[2] = {};
  if (client.userId == 0) return "a room entry before login";
  if (client.room != 0) return "a room entry while in a room";
  if (const char* bad = relay::parseWords(message, words, 2)) return bad;
  if (const char* bad = relay::parseCameraState(words[1])) return bad;
  const uint32_t room = words[0];
  // The lookup creates the room when it is new, so a refusal has to erase it again if it is empty.
  std::set<ClientId>& members = rooms_[room];
  if (room == 0 || members.size() >= relay::kRoomUsersMax) {
    if (members.empty()) rooms_.erase(room);
    std::cerr << "tqsim: video room " << room << " refused to user " << client.userId << "\n";
    append(client.output, Writer(Kind::RoomEntered).putU32(room).putU32(relay::kRoomRefused).putU32(0).finish());
    return nullptr;
  }
  Writer answer(Kind::RoomEntered);
  // The list is built before the newcomer joins, so it names only the others. With users 7 and 9
  // inside, the words are room, 0, 2, 7, state of 7, 9, state of 9.
  answer.putU32(room).putU32(0).putU32(static_cast<uint32_t>(members.size()));
  for (ClientId member : members) answer.putU32(clients_.at(member).userId).putU32(clients_.at(member).cameraState);
  append(client.output, answer.finish());
  // Set before toRoom, which finds the members through the sender's room.
  client.room = room;
  client.cameraState = words[1];
  toRoom(client, Writer(Kind::UserEntered).putU32(client.userId).putU32(client.cameraState).finish(), false);
  members.insert(client.id);
  return nullptr;
}

const char* VideoRelay::leaveRoom(Client& client, const Message& message) {
  uint32_t room = 0;
  if (const char* bad = relay::parseWords(message, &room, 1)) return bad;
  if (client.room == 0 || room != client.room) return "leaving a room it is not in";
  leave(client);
  return nullptr;
}

// Shared by a leave request and a lost connection. The client is taken out first, and an emptied
// room is dropped, in which case toRoom finds nobody to tell. client.room is cleared last because
// toRoom still needs it.
void VideoRelay::leave(Client& client) {
  if (client.room == 0) return;
  auto room = rooms_.find(client.room);
  if (room != rooms_.end()) {
    room->second.erase(client.id);
    if (room->second.empty()) rooms_.erase(room);
  }
  toRoom(client, Writer(Kind::UserLeft).putU32(client.userId).finish(), false);
  client.room = 0;
}

// A frame or voice block from a connection that left its room a moment ago is dropped quietly:
// the SDK may have sent it before it knew.
const char* VideoRelay::relayData(Client& client, const Message& message) {
  if (client.userId == 0) return "video or voice before login";
  // The sender's user ID takes four bytes before the relayed body, so a body of kBodyMax - 4 just
  // fits.
  if (message.size > relay::kBodyMax - 4) return "a body too big to relay with its sender";
  if (message.kind == Kind::Video) {
    relay::VideoFrame frame;
    if (const char* bad = relay::parseVideo(message.body, message.size, frame)) return bad;
  } else if (const char* bad = relay::parseAudio(message.size)) {
    return bad;
  }
  // Comes after the checks, so a malformed body breaks the connection even outside a room.
  if (client.room == 0) return nullptr;
  Writer relayed(message.kind == Kind::Video ? Kind::UserVideo : Kind::UserAudio);
  relayed.putU32(client.userId).putBytes(message.body, message.size);
  toRoom(client, relayed.finish(), true);
  return nullptr;
}

// Queues the message for each member but the sender. Media is skippable: a member with more than
// kSkipBacklog bytes waiting misses it, which bounds the queue of a slow reader without holding up
// the others. Entries, departures and camera states are not skipped, or that member's picture of
// the room would become wrong.
void VideoRelay::toRoom(const Client& from, const std::vector<uint8_t>& message, bool skippable) {
  auto room = rooms_.find(from.room);
  if (room == rooms_.end() || message.empty()) return;
  for (ClientId member : room->second) {
    if (member == from.id) continue;
    Client& to = clients_.at(member);
    if (skippable && to.output.size() > kSkipBacklog) continue;
    append(to.output, message);
  }
}

}  // namespace tqsim
