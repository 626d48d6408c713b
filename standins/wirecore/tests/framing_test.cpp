/*
 * Checks the byte layout of frames, the proxy handshakes and the binary shape of the interfaces,
 * without connecting a socket. Frames are built with appendFrame, then cut up or damaged before a
 * FrameReader gets them. A ProxyHandshake is driven by hand: the bytes it wants to send are
 * compared, a canned answer is fed in, and its next bytes are compared in the following step. The
 * last tests check the virtual function slots and that the factories answer to the right name and
 * version.
 */
#include "ComponentHelper.h"
#include "ProxyHandshake.h"
#include "Wirecore.h"
#include "wirecore_framing.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using wirecore::Frame;
using wirecore::FrameReader;

// The body goes in by length, so it may be empty or hold zero bytes. A refusal by appendFrame is
// recorded as a failure but does not stop the calling test.
std::vector<uint8_t> FrameOf(uint16_t mainCmd, uint16_t subCmd, const std::string& body) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(wirecore::appendFrame(out, mainCmd, subCmd, body.data(), body.size()));
  return out;
}

// The size word counts the head too: 8 bytes of head and the 2 of "ab" give 10. Words are
// little-endian, so the 10 stands in the first byte and the second is 0.
TEST(WirecoreFraming, HeadCarriesSizeCheckAndCommands) {
  std::vector<uint8_t> frame = FrameOf(0x0102, 0x0304, "ab");
  ASSERT_EQ(frame.size(), 10u);
  EXPECT_EQ(frame[0], 10);
  EXPECT_EQ(frame[1], 0);
  // The check starts from 0xA55A and adds the bytes of the frame except the two of the check
  // itself. Here they add up to 215, so the word is 0xA631; the cast keeps the low 16 bits, as the
  // field does.
  uint32_t sum = 0xA55A + 10 + 0 + 0x02 + 0x01 + 0x04 + 0x03 + 'a' + 'b';
  EXPECT_EQ(wirecore::readWord(frame.data() + 2), static_cast<uint16_t>(sum));
  EXPECT_EQ(wirecore::readWord(frame.data() + 4), 0x0102);
  EXPECT_EQ(wirecore::readWord(frame.data() + 6), 0x0304);
}

// Seven bytes are fewer than a head, so the reader has to keep partial heads as well as partial
// bodies. The first frame has 13 bytes and is complete after the second piece, which already
// brings the first byte of the next frame. The third carries the largest body allowed.
TEST(WirecoreFraming, FramesArriveInPiecesAndTogether) {
  std::vector<uint8_t> stream = FrameOf(1, 2, "first");
  std::vector<uint8_t> second = FrameOf(3, 4, "");
  std::vector<uint8_t> third = FrameOf(5, 6, std::string(wirecore::kBodyMax, 'x'));
  stream.insert(stream.end(), second.begin(), second.end());
  stream.insert(stream.end(), third.begin(), third.end());
  FrameReader reader;
  std::vector<std::pair<uint16_t, std::string>> seen;
  Frame frame;
  for (size_t i = 0; i < stream.size(); i += 7) {
    reader.append(stream.data() + i, std::min<size_t>(7, stream.size() - i));
    // One piece may complete a frame and leave more behind it, so the reader is asked until it has
    // no whole frame left. The body is copied at once, before the reader is used again.
    while (reader.next(frame) == FrameReader::Next::Frame) {
      seen.emplace_back(frame.mainCmd, std::string(reinterpret_cast<const char*>(frame.body), frame.bodySize));
    }
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_pair(uint16_t(1), std::string("first")));
  EXPECT_EQ(seen[1], std::make_pair(uint16_t(3), std::string()));
  EXPECT_EQ(seen[2].second.size(), wirecore::kBodyMax);
  EXPECT_EQ(reader.pending(), 0u);
}

// Each case damages one place of a good 12-byte frame, chosen by the offset: 0 is the size word, 2
// the check, 8 the first body byte. An oversized claim has to be rejected from the head, as the
// bytes it promises are not there and waiting for them would stall the stream.
TEST(WirecoreFraming, BadHeadsAreMalformed) {
  struct Case {
    const char* what;
    size_t offset;
    uint16_t value;
  } cases[] = {
      {"size below the head", 0, 7},
      {"size above the largest frame", 0, static_cast<uint16_t>(wirecore::kFrameMax + 1)},
      {"check that does not match", 2, 0},
      {"body changed after the check", 8, 'X'},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> frame = FrameOf(1, 1, "body");
    if (c.offset == 8) {
      frame[8] = static_cast<uint8_t>(c.value);
    } else if (c.offset == 2) {
      // The check is raised by one rather than set to the value of the case, so it is sure to
      // differ from the right one.
      wirecore::writeWord(frame.data() + 2, static_cast<uint16_t>(wirecore::readWord(frame.data() + 2) + 1));
    } else {
      wirecore::writeWord(frame.data(), c.value);
    }
    FrameReader reader;
    reader.append(frame.data(), frame.size());
    Frame out;
    EXPECT_EQ(reader.next(out), FrameReader::Next::Malformed) << c.what;
  }
}

// A refused body must leave the output vector untouched, because a half-written head would spoil
// whatever is appended after it. The static_assert ties the limit of the framing to the one
// callers of the socket see.
TEST(WirecoreFraming, BodyAboveTheLimitIsNotSent) {
  std::vector<uint8_t> out;
  std::string body(wirecore::kBodyMax + 1, 'x');
  EXPECT_FALSE(wirecore::appendFrame(out, 1, 1, body.data(), body.size()));
  EXPECT_TRUE(out.empty());
  static_assert(wirecore::kBodyMax == SOCKET_BODY_MAX);
}

// What a proxy answers, and what the client does with it.
struct HandshakeStep {
  std::string expectSent;  // bytes the client sends before this answer
  std::string answer;
};

// Appending one char at a time keeps zero bytes, which a string literal read as a C string would
// end at.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// The names are copied unchecked, so they must fit the arrays of tagProxyServer. Port 1080 belongs
// to the proxy itself and must not turn up in the expected requests, which name the target port
// 8131.
tagProxyServer Proxy(const char* user, const char* password) {
  tagProxyServer proxy = {};
  proxy.wProxyPort = 1080;
  std::strcpy(proxy.szProxyServer, "127.0.0.1");
  std::strcpy(proxy.szUserName, user);
  std::strcpy(proxy.szPassword, password);
  return proxy;
}

using State = wirecore::ProxyHandshake::State;

// Plays the steps in order and returns the last state. Each round compares what the handshake
// wanted to send, then hands over the answer, and receive refills sent for the next round. Bytes
// produced by the final answer are not compared. If the steps run out too early the result is
// Waiting, which matches none of the expected results.
State RunHandshake(BYTE type, const tagProxyServer& proxy, const std::vector<HandshakeStep>& steps) {
  constexpr uint32_t kTarget = 0x0100007F;  // 127.0.0.1 in network order
  wirecore::ProxyHandshake handshake(type, proxy, kTarget, 8131);
  std::vector<uint8_t> sent = handshake.start();
  State state = State::Waiting;
  for (const HandshakeStep& step : steps) {
    EXPECT_EQ(std::string(sent.begin(), sent.end()), step.expectSent);
    size_t consumed = 0;
    state = handshake.receive(reinterpret_cast<const uint8_t*>(step.answer.data()), step.answer.size(), consumed, sent);
    // An answer has to be consumed whole, so a reply whose length is misjudged fails here even
    // when the state is right.
    EXPECT_EQ(consumed, step.answer.size());
    if (state != State::Waiting) break;
  }
  return state;
}

// Covers success, refusal and failed authentication per protocol where it can tell them apart.
// HTTP status 407 means AuthFailed, another error status Refused, and a reply that is not HTTP
// Broken. With SOCKS 5 the client offers method 2 only when it has credentials, and the answer
// 0xFF, no method accepted, counts as AuthFailed.
TEST(WirecoreProxyHandshake, SpeaksEachProtocol) {
  // Version 5, command 1 (connect), a reserved zero, address type 1 (IPv4), the address, then the
  // port with its high byte first: 0x1F * 256 + 0xC3 = 8131.
  const std::string socks5Connect = Bytes({5, 1, 0, 1, 127, 0, 0, 1, 0x1F, 0xC3});
  // Ten bytes with an IPv4 address. The password case below answers with address type 3 instead, a
  // length byte and "host", which makes 11 bytes, so the length must be taken from the reply.
  const std::string socks5Ok = Bytes({5, 0, 0, 1, 0, 0, 0, 0, 0, 0});
  struct Case {
    const char* what;
    BYTE type;
    tagProxyServer proxy;
    std::vector<HandshakeStep> steps;
    State result;
  } cases[] = {
      {"HTTP open", PROXY_HTTP, Proxy("", ""),
       {{"CONNECT 127.0.0.1:8131 HTTP/1.1\r\nHost: 127.0.0.1:8131\r\n\r\n", "HTTP/1.1 200 OK\r\nX: y\r\n\r\n"}},
       State::Open},
      {"HTTP with credentials", PROXY_HTTP, Proxy("user", "pass"),
       {{"CONNECT 127.0.0.1:8131 HTTP/1.1\r\nHost: 127.0.0.1:8131\r\nProxy-Authorization: Basic dXNlcjpwYXNz\r\n\r\n",
         "HTTP/1.0 407 Denied\r\n\r\n"}},
       State::AuthFailed},
      {"HTTP refused", PROXY_HTTP, Proxy("", ""),
       {{"CONNECT 127.0.0.1:8131 HTTP/1.1\r\nHost: 127.0.0.1:8131\r\n\r\n", "HTTP/1.1 502 Bad Gateway\r\n\r\n"}},
       State::Refused},
      {"HTTP garbage", PROXY_HTTP, Proxy("", ""),
       {{"CONNECT 127.0.0.1:8131 HTTP/1.1\r\nHost: 127.0.0.1:8131\r\n\r\n", "SSH-2.0\r\n\r\n"}},
       State::Broken},
      {"SOCKS 4 granted", PROXY_SOCKS4, Proxy("me", ""),
       {{Bytes({4, 1, 0x1F, 0xC3, 127, 0, 0, 1, 'm', 'e', 0}), Bytes({0, 0x5A, 0, 0, 0, 0, 0, 0})}}, State::Open},
      {"SOCKS 4 rejected", PROXY_SOCKS4, Proxy("", ""),
       {{Bytes({4, 1, 0x1F, 0xC3, 127, 0, 0, 1, 0}), Bytes({0, 0x5B, 0, 0, 0, 0, 0, 0})}}, State::Refused},
      {"SOCKS 5 without credentials", PROXY_SOCKS5, Proxy("", ""),
       {{Bytes({5, 1, 0}), Bytes({5, 0})}, {socks5Connect, socks5Ok}}, State::Open},
      {"SOCKS 5 user and password", PROXY_SOCKS5, Proxy("ab", "xyz"),
       {{Bytes({5, 2, 0, 2}), Bytes({5, 2})},
        {Bytes({1, 2, 'a', 'b', 3, 'x', 'y', 'z'}), Bytes({1, 0})},
        {socks5Connect, Bytes({5, 0, 0, 3, 4, 'h', 'o', 's', 't', 0, 1})}},
       State::Open},
      {"SOCKS 5 wrong password", PROXY_SOCKS5, Proxy("ab", "bad"),
       {{Bytes({5, 2, 0, 2}), Bytes({5, 2})}, {Bytes({1, 2, 'a', 'b', 3, 'b', 'a', 'd'}), Bytes({1, 1})}},
       State::AuthFailed},
      {"SOCKS 5 wants credentials we lack", PROXY_SOCKS5, Proxy("", ""), {{Bytes({5, 1, 0}), Bytes({5, 0xFF})}},
       State::AuthFailed},
      {"SOCKS 5 connect refused", PROXY_SOCKS5, Proxy("", ""),
       {{Bytes({5, 1, 0}), Bytes({5, 0})}, {socks5Connect, Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})}}, State::Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunHandshake(c.type, c.proxy, c.steps), c.result);
  }
}

// A SOCKS 4 reply has 8 bytes and arrives here in two halves. The second half is followed by
// "FRAME", which belongs to the server, so consumed must be 4 and not 9. It counts the bytes of
// the current call, not of the whole reply.
TEST(WirecoreProxyHandshake, LeavesTheServersFirstBytesUnread) {
  wirecore::ProxyHandshake handshake(PROXY_SOCKS4, Proxy("", ""), 0x0100007F, 8131);
  handshake.start();
  std::string answer = Bytes({0, 0x5A, 0, 0});
  std::vector<uint8_t> reply;
  size_t consumed = 0;
  EXPECT_EQ(handshake.receive(reinterpret_cast<const uint8_t*>(answer.data()), answer.size(), consumed, reply),
            State::Waiting);
  EXPECT_EQ(consumed, 4u);
  std::string rest = Bytes({0, 0, 0, 0}) + "FRAME";
  EXPECT_EQ(handshake.receive(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), consumed, reply), State::Open);
  EXPECT_EQ(consumed, 4u);
}

// Without the empty line that ends an HTTP head the handshake could wait and collect forever; 5000
// bytes must be enough for it to give up.
TEST(WirecoreProxyHandshake, OverlongHttpReplyIsBroken) {
  wirecore::ProxyHandshake handshake(PROXY_HTTP, Proxy("", ""), 0x0100007F, 8131);
  handshake.start();
  std::string junk(5000, 'a');
  std::vector<uint8_t> reply;
  size_t consumed = 0;
  EXPECT_EQ(handshake.receive(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), consumed, reply), State::Broken);
}

// The slot of a virtual function: the Itanium ABI keeps 1 + its byte offset in the table.
template <class F>
size_t SlotOf(F function) {
  // A pointer to a member function is two words in this ABI: the function part and an adjustment
  // of the this pointer.
  static_assert(sizeof(F) == 2 * sizeof(void*));
  uintptr_t words[2];
  std::memcpy(words, &function, sizeof(words));
  // With 8-byte pointers, slot 4 lies at byte offset 32 and is kept as 33, and (33 - 1) / 8 gives
  // 4 again.
  return (words[0] - 1) / sizeof(void*);
}

// Callers already built use these numbers, so a virtual function added, removed or moved in an
// interface shifts the slots after it and makes them call the wrong one. The casts pick one
// overload of Connect and SendData, whose order counts as well.
TEST(WirecoreInterfaces, SlotsAreWhereCallersLookForThem) {
  EXPECT_EQ(SlotOf(&ITCPSocket::Release), 0u);
  EXPECT_EQ(SlotOf(&ITCPSocket::QueryInterface), 1u);
  EXPECT_EQ(SlotOf(&ITCPSocket::SetTCPSocketSink), 4u);
  EXPECT_EQ(SlotOf(&ITCPSocket::GetSocketStatus), 6u);
  EXPECT_EQ(SlotOf(&ITCPSocket::SetProxyServerInfo), 10u);
  EXPECT_EQ(SlotOf(&ITCPSocket::CloseSocket), 11u);
  EXPECT_EQ(SlotOf(static_cast<BYTE (ITCPSocket::*)(DWORD, WORD)>(&ITCPSocket::Connect)), 13u);
  EXPECT_EQ(SlotOf(static_cast<bool (ITCPSocket::*)(WORD, WORD, VOID*, WORD)>(&ITCPSocket::SendData)), 14u);
  EXPECT_EQ(SlotOf(static_cast<bool (ITCPSocket::*)(WORD, WORD)>(&ITCPSocket::SendData)), 15u);
  EXPECT_EQ(SlotOf(&ITCPSocketSink::OnEventTCPSocketLink), 2u);
  EXPECT_EQ(SlotOf(&ITCPSocketSink::OnEventTCPSocketShut), 3u);
  EXPECT_EQ(SlotOf(&ITCPSocketSink::OnEventTCPSocketRead), 4u);
  EXPECT_EQ(SlotOf(&ITQNetwork::ProxyServerTesting), 5u);
}

TEST(WirecoreInterfaces, FactoriesAnswerByNameAndVersion) {
  ComponentHelper<ITCPSocket> socket(IID_ITCPSocket, VER_ITCPSocket, WIRECORE_MODULE_NAME, "CreateTCPSocket");
  ASSERT_TRUE(socket.CreateInstance()) << socket.GetErrorDescribe();
  EXPECT_EQ(socket->GetSocketStatus(), ITCPSocket::SOCKET_STATUS_IDLE);
  // The same object answers for the base interface, while a known interface asked for in another
  // version gives null.
  EXPECT_NE(socket->QueryInterface(IID_IUnknownEx, VER_IUnknownEx), nullptr);
  EXPECT_EQ(socket->QueryInterface(IID_ITCPSocket, 0x06010200), nullptr);

  ComponentHelper<ITQNetwork> network(IID_ITQNetwork, VER_ITQNetwork, WIRECORE_MODULE_NAME, "CreateTQNetwork");
  ASSERT_TRUE(network.CreateInstance()) << network.GetErrorDescribe();
  // The address comes back in network order, so 127 is the lowest byte on a little-endian machine.
  EXPECT_EQ(network->ConversionAddr("127.0.0.1"), 0x0100007Fu);
  EXPECT_EQ(network->ConversionAddr(""), INADDR_NONE);

  ComponentHelper<ITQNetwork> wrongVersion(IID_ITQNetwork, 0x07010100, WIRECORE_MODULE_NAME, "CreateTQNetwork");
  EXPECT_FALSE(wrongVersion.CreateInstance());
}

}  // namespace
