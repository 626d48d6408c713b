// The simulator's video relay without sockets: logins, rooms, what each member hears, frames and
// voice passed on under the sender's own login, and the connections it drops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VideoRelay.h"

namespace {

namespace relay = anychat::relay;
using relay::Kind;
using relay::Writer;
using tqsim::VideoRelay;

// One message as a client received it. The size is that of the whole body, even where words holds
// only its beginning.
struct Heard {
  Kind kind;
  std::vector<uint32_t> words;  // the body's leading 32-bit words (all of them for small bodies)
  size_t size;
};

// Takes and cuts what the relay has for a client.
std::vector<Heard> heard(VideoRelay& server, VideoRelay::ClientId client) {
  relay::Reader reader;
  std::vector<uint8_t>& output = server.output(client);
  reader.append(output.data(), output.size());
  // Emptying the output means that the next call returns only what arrived since this one.
  output.clear();
  std::vector<Heard> all;
  relay::Message message;
  const char* bad = nullptr;
  while (reader.next(message, bad) == relay::Reader::Next::Message) {
    Heard one{message.kind, {}, message.size};
    // Stops after 64 bytes, which is 16 words, or when fewer than four bytes are left. Pixels of a
    // large frame are therefore mostly not kept.
    for (size_t i = 0; i + 4 <= message.size && i < 64; i += 4) one.words.push_back(relay::readU32(message.body + i));
    all.push_back(one);
  }
  // The relay must queue whole messages; a partial one at the end would leave bytes pending.
  EXPECT_EQ(reader.pending(), 0u);
  return all;
}

// Returns whether the relay keeps the connection. A request that is refused by an answer still
// gives true; false means a breach of the protocol.
bool send(VideoRelay& server, VideoRelay::ClientId client, const std::vector<uint8_t>& message,
          std::string* why = nullptr) {
  std::string reason;
  bool kept = server.receive(client, message.data(), message.size(), reason);
  if (why) *why = reason;
  return kept;
}

// The body is the user number, one length byte and the password. The length byte holds up to 255,
// so the 65-byte password of the drop test is announced correctly.
std::vector<uint8_t> login(uint32_t userId, const std::string& password = "") {
  const auto length = static_cast<uint8_t>(password.size());
  return Writer(Kind::Login).putU32(userId).putBytes(&length, 1).putBytes(password.data(), password.size()).finish();
}
// Two 32-bit words: the room, then the camera state the client enters with.
std::vector<uint8_t> enter(uint32_t room, uint32_t camera = relay::kCameraClosed) {
  return Writer(Kind::EnterRoom).putU32(room).putU32(camera).finish();
}
// The buffer is sized by the row stride, not by the width times three, because rows are padded to
// a multiple of four bytes.
std::vector<uint8_t> video(uint32_t width, uint32_t height) {
  std::vector<uint8_t> pixels(relay::videoStride(width) * height, 0x5A);
  Writer writer(Kind::Video);
  relay::putVideo(writer, width, height, pixels.data(), pixels.size());
  return writer.finish();
}

// The relay is called directly and answers into its output buffers, so there is nothing to wait
// for.
class Relay : public ::testing::Test {
 protected:
  // A client logged in as `userId` and in `room`, its answers taken.
  VideoRelay::ClientId member(uint32_t userId, uint32_t room, uint32_t camera = relay::kCameraClosed) {
    VideoRelay::ClientId client = server.add();
    EXPECT_TRUE(send(server, client, login(userId)));
    EXPECT_TRUE(send(server, client, enter(room, camera)));
    // Takes only this client's own answers. Members already in the room still hold the news of its
    // arrival until a test drains them.
    heard(server, client);
    return client;
  }
  VideoRelay server;
};

TEST_F(Relay, ARoomListsItsMembersAndTellsThemWhoComesAndGoes) {
  VideoRelay::ClientId a = member(501, 12007, relay::kCameraOpen);
  // Sits in a different room and must hear nothing of what follows.
  VideoRelay::ClientId other = member(900, 3001);
  VideoRelay::ClientId b = server.add();
  ASSERT_TRUE(send(server, b, login(502, "secret")));
  ASSERT_TRUE(send(server, b, enter(12007)));
  std::vector<Heard> toB = heard(server, b);
  ASSERT_EQ(toB.size(), 2u);
  EXPECT_EQ(toB[0].kind, Kind::LoginResult);
  EXPECT_EQ(toB[0].words, (std::vector<uint32_t>{502, 0}));
  EXPECT_EQ(toB[1].kind, Kind::RoomEntered);
  // The room, result 0, the number of others present, then a user and camera pair for each: here
  // one other, user 501 with an open camera.
  EXPECT_EQ(toB[1].words, (std::vector<uint32_t>{12007, 0, 1, 501, relay::kCameraOpen}));
  std::vector<Heard> toA = heard(server, a);
  ASSERT_EQ(toA.size(), 1u);
  EXPECT_EQ(toA[0].kind, Kind::UserEntered);
  EXPECT_EQ(toA[0].words, (std::vector<uint32_t>{502, relay::kCameraClosed}));
  ASSERT_TRUE(send(server, b, Writer(Kind::CameraState).putU32(relay::kCameraOpen).finish()));
  toA = heard(server, a);
  ASSERT_EQ(toA.size(), 1u);
  EXPECT_EQ(toA[0].kind, Kind::UserCamera);
  EXPECT_EQ(toA[0].words, (std::vector<uint32_t>{502, relay::kCameraOpen}));
  ASSERT_TRUE(send(server, b, Writer(Kind::LeaveRoom).putU32(12007).finish()));
  toA = heard(server, a);
  ASSERT_EQ(toA.size(), 1u);
  EXPECT_EQ(toA[0].kind, Kind::UserLeft);
  EXPECT_EQ(toA[0].words, (std::vector<uint32_t>{502}));
  // Back in, then the connection ends: the room hears it left.
  ASSERT_TRUE(send(server, b, enter(12007)));
  // Drains the news of the return, so that the departure is the only message left to find.
  heard(server, a);
  server.remove(b);
  toA = heard(server, a);
  ASSERT_EQ(toA.size(), 1u);
  EXPECT_EQ(toA[0].kind, Kind::UserLeft);
  EXPECT_TRUE(heard(server, other).empty());
}

TEST_F(Relay, FramesAndVoiceReachTheOthersOfTheRoomUnderTheSendersLogin) {
  VideoRelay::ClientId a = member(501, 7);
  VideoRelay::ClientId b = member(502, 7);
  VideoRelay::ClientId c = member(503, 7);
  VideoRelay::ClientId elsewhere = member(504, 8);
  // The first member has heard two arrivals and the second one. The third entered last, so it has
  // nothing to drain.
  heard(server, a);
  heard(server, b);
  ASSERT_TRUE(send(server, a, video(161, 120)));
  const uint8_t samples[6] = {1, 0, 2, 0, 3, 0};
  ASSERT_TRUE(send(server, a, Writer(Kind::Audio).putBytes(samples, sizeof(samples)).finish()));
  for (VideoRelay::ClientId to : {b, c}) {
    std::vector<Heard> got = heard(server, to);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, Kind::UserVideo);
    EXPECT_EQ(got[0].words[0], 501u);
    // The sender's number takes 4 bytes. A row of 161 pixels is 483 bytes, padded to 484, and
    // there are 120 rows.
    EXPECT_EQ(got[0].size, 4 + relay::kVideoHeadSize + 484 * 120);
    EXPECT_EQ(got[1].kind, Kind::UserAudio);
    EXPECT_EQ(got[1].words[0], 501u);
    EXPECT_EQ(got[1].size, 4 + sizeof(samples));
  }
  // The sender does not get its own frames back.
  EXPECT_TRUE(heard(server, a).empty());
  EXPECT_TRUE(heard(server, elsewhere).empty());
  // A reader that falls behind misses frames, not news.
  server.output(b).resize(VideoRelay::kSkipBacklog + 1);
  ASSERT_TRUE(send(server, a, video(16, 16)));
  ASSERT_TRUE(send(server, a, Writer(Kind::CameraState).putU32(relay::kCameraOpen).finish()));
  // The backlog is one byte over the limit, so the frame adds nothing. The camera news still adds
  // a head and 8 bytes, the user and the state.
  EXPECT_EQ(server.output(b).size(), VideoRelay::kSkipBacklog + 1 + relay::kHeadSize + 8);
  // The filler bytes are not messages, so they are cleared here instead of being cut by heard.
  server.output(b).clear();
  // A frame sent just after leaving is dropped quietly.
  ASSERT_TRUE(send(server, c, Writer(Kind::LeaveRoom).putU32(7).finish()));
  // Takes the news that the third member left, so that the check below sees only what its late
  // frame might cause.
  heard(server, a);
  ASSERT_TRUE(send(server, c, video(16, 16)));
  EXPECT_TRUE(heard(server, a).empty());
}

// Refusals come as answers with a result code and leave the connection usable, so one client can
// go through all of them in turn.
TEST_F(Relay, ASecondLoginOfAUserAndAFullRoomAreRefused) {
  member(501, 7);
  VideoRelay::ClientId twin = server.add();
  ASSERT_TRUE(send(server, twin, login(501)));
  std::vector<Heard> got = heard(server, twin);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].words, (std::vector<uint32_t>{501, relay::kLoginRefused}));
  // Refused, it may log in as someone else.
  ASSERT_TRUE(send(server, twin, login(502)));
  EXPECT_EQ(heard(server, twin)[0].words, (std::vector<uint32_t>{502, 0}));
  // Room 0 stands for being in no room, so it cannot be entered.
  ASSERT_TRUE(send(server, twin, enter(0)));
  EXPECT_EQ(heard(server, twin)[0].words, (std::vector<uint32_t>{0, relay::kRoomRefused, 0}));
  // User 501 already holds one place, so one less than the maximum fills the room and the next
  // entry is one too many.
  for (uint32_t user = 1000; user < 1000 + relay::kRoomUsersMax - 1; ++user) member(user, 7);
  ASSERT_TRUE(send(server, twin, enter(7)));
  EXPECT_EQ(heard(server, twin)[0].words, (std::vector<uint32_t>{7, relay::kRoomRefused, 0}));
}

TEST_F(Relay, AConnectionThatBreaksTheProtocolIsDroppedWithTheReason) {
  std::vector<uint8_t> noMagic = login(1);
  noMagic[0] = 0;
  std::vector<uint8_t> huge = Writer(Kind::Login).finish();
  // Sets the highest byte of the length, giving 0x10000000. No body follows, so the relay has to
  // refuse on the head alone instead of waiting for the rest.
  huge[7] = 0x10;  // a body of 256 MiB
  // One byte less than 16 full rows.
  std::vector<uint8_t> shortPixels(relay::videoStride(16) * 16 - 1);
  Writer shortVideo(Kind::Video);
  relay::putVideo(shortVideo, 16, 16, shortPixels.data(), shortPixels.size());
  std::vector<uint8_t> badVideo = shortVideo.finish();
  std::vector<uint8_t> deepVideo = video(16, 16);
  // Overwrites the bit depth in the video head, leaving the pixel data as it was.
  deepVideo[relay::kHeadSize + 4] = 32;
  struct Case {
    std::vector<std::vector<uint8_t>> messages;
    std::string reason;
  };
  // In the longer cases the first messages are valid and bring the connection into the state where
  // the last one is wrong. A kind that the relay itself sends, such as UserVideo, counts as
  // unknown when a client sends it. The first audio case has 3 bytes, which is not a whole number
  // of 16-bit samples.
  const std::vector<Case> cases = {
      {{noMagic}, "a message head without the magic number"},
      {{huge}, "a message body above 1 MiB"},
      {{Writer(static_cast<Kind>(99)).finish()}, "a message of an unknown kind"},
      {{Writer(Kind::UserVideo).putU32(5).finish()}, "a message of an unknown kind"},
      {{login(0)}, "a login as user 0"},
      {{Writer(Kind::Login).putU32(1).finish()}, "a login body shorter than its fixed part"},
      {{login(1, std::string(65, 'x'))}, "a login password above 64 bytes"},
      {{login(1), login(2)}, "a second login on one connection"},
      {{enter(7)}, "a room entry before login"},
      {{login(1), enter(7), enter(8)}, "a room entry while in a room"},
      {{login(1), Writer(Kind::EnterRoom).putU32(7).finish()}, "a body of the wrong size"},
      {{login(1), enter(7, 3)}, "an unknown camera state"},
      {{login(1), Writer(Kind::LeaveRoom).putU32(7).finish()}, "leaving a room it is not in"},
      {{Writer(Kind::CameraState).putU32(2).finish()}, "a camera state before login"},
      {{video(16, 16)}, "video or voice before login"},
      {{login(1), enter(7), badVideo}, "a video frame whose pixels do not fill its size exactly"},
      {{login(1), enter(7), deepVideo}, "a video frame that is not 24-bit"},
      {{login(1), enter(7), video(1025, 1)}, "a video frame of a size out of range"},
      {{login(1), enter(7), Writer(Kind::Audio).putU16(1).putBytes("x", 1).finish()}, "an audio block of a wrong size"},
      {{login(1), enter(7), Writer(Kind::Audio).finish()}, "an audio block of a wrong size"},
  };
  for (const Case& c : cases) {
    // A fresh relay for each case, so that users and rooms of an earlier one cannot change the
    // reason.
    VideoRelay server;
    VideoRelay::ClientId client = server.add();
    std::string why;
    bool kept = true;
    // Sending stops at the first failure, so why keeps the reason for that message.
    for (const auto& message : c.messages) kept = kept && send(server, client, message, &why);
    EXPECT_FALSE(kept) << c.reason;
    EXPECT_EQ(why, c.reason);
    // Whatever it sends later is ignored; removing it is clean.
    EXPECT_FALSE(send(server, client, login(9)));
    server.remove(client);
    // A dropped client still counts until remove is called; the relay does not erase it by itself.
    EXPECT_EQ(server.clientCount(), 0u);
  }
}

TEST_F(Relay, MessagesMayArriveInPiecesAndTogether) {
  VideoRelay::ClientId a = member(501, 7);
  VideoRelay::ClientId b = server.add();
  // Login, entry and frame are joined into one stream without marks between them, so the relay
  // must find the borders from the heads.
  std::vector<uint8_t> stream = login(502);
  std::vector<uint8_t> second = enter(7);
  std::vector<uint8_t> third = video(8, 8);
  stream.insert(stream.end(), second.begin(), second.end());
  stream.insert(stream.end(), third.begin(), third.end());
  // One byte a call splits heads as well as bodies. An incomplete message must be kept and must
  // not count as an error, so each call has to return true.
  for (uint8_t byte : stream) {
    std::string why;
    ASSERT_TRUE(server.receive(b, &byte, 1, why)) << why;
  }
  std::vector<Heard> toA = heard(server, a);
  // The order matters: the entry has to be handled before the frame, which would otherwise reach
  // nobody.
  ASSERT_EQ(toA.size(), 2u);
  EXPECT_EQ(toA[0].kind, Kind::UserEntered);
  EXPECT_EQ(toA[1].kind, Kind::UserVideo);
}

}  // namespace
