// The simulator's video relay reading what its clients send: the first byte gives the number of
// clients (1 to 4) and the size of the pieces they arrive in; the rest is cut into turns
// ("\n--\n"), turn i sent by client i modulo the count. A client that breaks the protocol is
// removed at once, as the simulator drops it. Everything the relay writes must be well formed.
#include <cstdlib>
#include <string>
#include <vector>

#include "VideoRelay.h"
#include "fuzz_support.h"

namespace {

namespace relay = anychat::relay;

// Checks every message waiting for the client and takes them.
void checkOutput(tqsim::VideoRelay& server, tqsim::VideoRelay::ClientId client) {
  std::vector<uint8_t>& output = server.output(client);
  relay::Reader reader;
  reader.append(output.data(), output.size());
  output.clear();
  relay::Message message;
  const char* bad = nullptr;
  for (;;) {
    auto next = reader.next(message, bad);
    if (next == relay::Reader::Next::Malformed) std::abort();
    if (next == relay::Reader::Next::NeedMore) break;
    uint32_t words[2];
    uint32_t sender = 0, room = 0, error = 0;
    std::vector<relay::Member> members;
    relay::VideoFrame frame;
    switch (message.kind) {
      case relay::Kind::LoginResult:
      case relay::Kind::UserEntered:
      case relay::Kind::UserCamera: bad = relay::parseWords(message, words, 2); break;
      case relay::Kind::UserLeft: bad = relay::parseWords(message, words, 1); break;
      case relay::Kind::RoomEntered: bad = relay::parseRoomEntered(message, room, error, members); break;
      case relay::Kind::UserVideo:
        bad = relay::parseSender(message, sender);
        if (!bad) bad = relay::parseVideo(message.body + 4, message.size - 4, frame);
        break;
      case relay::Kind::UserAudio:
        bad = relay::parseSender(message, sender);
        if (!bad) bad = relay::parseAudio(message.size - 4);
        break;
      default: bad = "a kind the relay never sends";
    }
    if (bad) std::abort();
  }
  if (reader.pending() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  const size_t clients = 1 + (mode & 3);
  const size_t pieceSize = 1 + (mode >> 2) * 37;
  tqsim::VideoRelay server;
  std::vector<tqsim::VideoRelay::ClientId> ids;
  std::vector<bool> alive;
  for (size_t i = 0; i < clients; ++i) {
    ids.push_back(server.add());
    alive.push_back(true);
  }
  std::vector<std::string> turns = fuzz::Pieces(in.Rest());
  for (size_t turn = 0; turn < turns.size(); ++turn) {
    const size_t from = turn % clients;
    if (!alive[from]) continue;
    const std::string& bytes = turns[turn];
    for (size_t at = 0; at < bytes.size() && alive[from]; at += pieceSize) {
      std::string why;
      const size_t n = std::min(pieceSize, bytes.size() - at);
      if (!server.receive(ids[from], reinterpret_cast<const uint8_t*>(bytes.data()) + at, n, why)) {
        if (why.empty()) std::abort();
        server.remove(ids[from]);
        alive[from] = false;
      }
    }
    for (size_t i = 0; i < clients; ++i)
      if (alive[i]) checkOutput(server, ids[i]);
  }
  for (size_t i = 0; i < clients; ++i)
    if (alive[i]) server.remove(ids[i]);
  return 0;
}
