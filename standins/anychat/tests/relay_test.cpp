// The SDK against the simulator's video relay on loopback, with the test as the room's other
// user speaking the relay's protocol by hand: the notices in order, frames and voice both ways,
// logout, refusals, and a relay that breaks the protocol.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AnyChatScript.h"
#include "AnyChatTestSupport.h"
#include "CaptureDriverScript.h"
#include "RawRelayPeer.h"
#include "PeerProcess.h"
#include "SimulatorProcess.h"

namespace {

namespace relay = anychat::relay;
namespace script = anychat::script;
using anychat::testing::DataRecorder;
using anychat::testing::Notice;
using anychat::testing::NoticeWindow;
using anychat::testing::PeerProcess;
using anychat::testing::RawListener;
using anychat::testing::RawRelayPeer;
using anychat::testing::Received;

// The tests log in with the string "1234", which comes back as this number in notices and relay
// messages, so the two must be changed together.
constexpr DWORD kOwn = 1234;
constexpr DWORD kPeer = 502;
constexpr DWORD kRoom = 12007;

// Works for voice blocks as well as frames, since the recorder keeps both as Received.
bool hasFrameOf(const std::vector<Received>& frames, DWORD userId) {
  for (const Received& frame : frames)
    if (frame.userId == userId) return true;
  return false;
}

// A relayed frame's sender and whether it is a whole test-pattern frame of that sender.
bool isPatternFrom(const RawRelayPeer::Heard& heard, DWORD sender) {
  // The body is the sender's ID in 4 bytes, then the video head, then the pixels. The size is
  // checked first so that neither readU32 nor the subtraction below can run past a short body.
  if (heard.body.size() < 4 + relay::kVideoHeadSize || relay::readU32(heard.body.data()) != sender) return false;
  relay::VideoFrame frame;
  // parseVideo returns null when the frame is well formed, so a non-null result means it was
  // refused.
  if (relay::parseVideo(heard.body.data() + 4, heard.body.size() - 4, frame)) return false;
  BITMAPINFOHEADER header = script::TestPatternHeader(static_cast<LONG>(frame.width), static_cast<LONG>(frame.height));
  return script::IsTestPatternOf(sender, frame.pixels, static_cast<DWORD>(frame.pixelBytes), header);
}

// Each test gets a new relay process, notice window, recorder and hand-driven peer, while the SDK
// itself is one set of global functions shared by them. That is why SetUp initialises it again and
// TearDown logs it out.
class AgainstRelay : public ::testing::Test {
 protected:
  // Without a device the SDK's own camera gives the test pattern, which most checks on own frames
  // rely on. This runs once for the suite, so a test that scripts a camera has to put this state
  // back.
  static void SetUpTestSuite() { CaptureDriverScriptNoDevice(); }

  void SetUp() override {
    script::End();
    // start() gives an empty text on success; otherwise the text shows up in the failed assertion.
    ASSERT_EQ(simulator.start(TQSIM_PROGRAM, std::getenv("TQ_TEST_HOME"), ""), "");
    ASSERT_EQ(BRAC_InitSDK(window.handle(), BRAC_FUNC_ALL), BRAC_SUCCESS);
    data.install();
  }
  void TearDown() override {
    // The logout comes while the relay still runs and while the window and the recorder, whose
    // addresses the SDK holds, still exist: members are destroyed only after TearDown.
    BRAC_Logout();
    simulator.stop();
  }

  void connectTo(uint16_t port) {
    // Success here only means that the attempt is under way. The outcome is in the notice's
    // wParam, 1 or 0, which this helper leaves unchecked so that the test of an unreachable server
    // can use it too.
    ASSERT_EQ(BRAC_Connect("127.0.0.1", port), BRAC_SUCCESS);
    ASSERT_TRUE(window.waitFor(WM_BRAC_CONNECT));
  }
  // Connected, logged in as kOwn and in kRoom, the notices up to the room's list taken.
  void enterRoom() {
    connectTo(simulator.videoPort());
    ASSERT_EQ(BRAC_Login("1234", "", 0), BRAC_SUCCESS);
    ASSERT_TRUE(window.waitFor(WM_BRAC_LOGINSYSTEM));
    ASSERT_EQ(BRAC_EnterRoom(kRoom, nullptr, 0), BRAC_SUCCESS);
    // The list comes after the room entry notice, so both are there now. Waiting only collects:
    // the next take() still returns the connect, login and entry notices.
    ASSERT_TRUE(window.waitFor(WM_BRAC_ONLINEUSER));
  }
  // The peer logged in and in kRoom.
  void peerEnters(uint32_t camera) {
    ASSERT_TRUE(peer.connect(simulator.videoPort()));
    ASSERT_TRUE(peer.login(kPeer));
    RawRelayPeer::Heard heard;
    // Waiting for each answer makes the order certain: when this helper returns, the relay has the
    // peer in the room, and an SDK that enters afterwards finds it in the list.
    ASSERT_TRUE(peer.waitFor(relay::Kind::LoginResult, heard));
    ASSERT_TRUE(peer.enter(kRoom, camera));
    ASSERT_TRUE(peer.waitFor(relay::Kind::RoomEntered, heard));
  }

  tqsim::SimulatorProcess simulator;
  NoticeWindow window;
  DataRecorder data;
  RawRelayPeer peer;
};

TEST_F(AgainstRelay, LoggingInAndEnteringPostTheNoticesInOrder) {
  // The peer goes first, so the SDK gets it through the room's list (a count of 1) and not through
  // a USERATROOM notice.
  peerEnters(relay::kCameraOpen);
  enterRoom();
  // The camera state of a user already in the room follows the list, so enterRoom() may return
  // before it has come.
  ASSERT_TRUE(window.waitFor(WM_BRAC_CAMERASTATE));
  EXPECT_EQ(window.take(), (std::vector<Notice>{{WM_BRAC_CONNECT, 1, 0},
                                                {WM_BRAC_LOGINSYSTEM, kOwn, 0},
                                                {WM_BRAC_ENTERROOM, kRoom, 0},
                                                {WM_BRAC_ONLINEUSER, 1, kRoom},
                                                {WM_BRAC_CAMERASTATE, kPeer, BRAC_CAMERA_OPEN}}));
  DWORD ids[4] = {};
  // Goes in as the room in the array and comes back as the number of IDs written: 4 in, 1 out, as
  // the own ID is not listed.
  DWORD count = 4;
  ASSERT_EQ(BRAC_GetOnlineUser(ids, count), BRAC_SUCCESS);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(ids[0], kPeer);
  // The peer hears the SDK come in; its camera and its going reach the SDK.
  RawRelayPeer::Heard heard;
  ASSERT_TRUE(peer.waitFor(relay::Kind::UserEntered, heard));
  EXPECT_EQ(relay::readU32(heard.body.data()), kOwn);
  ASSERT_TRUE(peer.camera(relay::kCameraClosed));
  // The earlier camera notice was removed by take() above; had it stayed, this wait would return
  // at once on the old one.
  ASSERT_TRUE(window.waitFor(WM_BRAC_CAMERASTATE));
  // The peer only drops its socket and sends no leave message; the relay has to tell the room by
  // itself. In USERATROOM an lParam of 0 means gone and 1 means come in.
  peer.close();
  ASSERT_TRUE(window.waitFor(WM_BRAC_USERATROOM));
  EXPECT_EQ(window.take(),
            (std::vector<Notice>{{WM_BRAC_CAMERASTATE, kPeer, BRAC_CAMERA_CLOSED}, {WM_BRAC_USERATROOM, kPeer, 0}}));
  RawRelayPeer late;
  ASSERT_TRUE(late.connect(simulator.videoPort()));
  ASSERT_TRUE(late.login(kPeer + 1));
  // Sent without waiting for the login's answer, since messages on one connection are read in
  // order.
  ASSERT_TRUE(late.enter(kRoom, relay::kCameraNone));
  ASSERT_TRUE(window.waitFor(WM_BRAC_USERATROOM));
  EXPECT_EQ(window.take(), (std::vector<Notice>{{WM_BRAC_USERATROOM, kPeer + 1, 1}}));
}

TEST_F(AgainstRelay, TheOthersFramesAndVoiceReachTheCallbacksOnceOpened) {
  peerEnters(relay::kCameraNone);  // so that the only camera notice is the one below
  enterRoom();
  // Sent before the SDK opens the peer: not handed on. The camera state after it tells when
  // the SDK has read it.
  ASSERT_TRUE(peer.video(script::TestPatternFrame(kPeer, 1, 160, 120), 160, 120));
  ASSERT_TRUE(peer.audio({1, 0, 2, 0}));
  ASSERT_TRUE(peer.camera(relay::kCameraOpen));
  window.take();
  ASSERT_TRUE(window.waitFor(WM_BRAC_CAMERASTATE));
  // Video and voice are opened separately for each user; the frame and the block sent before this
  // point must not turn up later.
  ASSERT_EQ(BRAC_UserCameraControl(kPeer, 1), BRAC_SUCCESS);
  ASSERT_EQ(BRAC_UserSpeakControl(kPeer, 1), BRAC_SUCCESS);
  // An even number of bytes, because the SDK ends the link on an odd voice block.
  const std::vector<uint8_t> samples = {0xFF, 0x7F, 0x01, 0x00};
  ASSERT_TRUE(peer.video(script::TestPatternFrame(kPeer, 2, 160, 120), 160, 120));
  ASSERT_TRUE(peer.audio(samples));
  ASSERT_TRUE(data.waitUntil([](const auto& video, const auto& audio) { return !video.empty() && !audio.empty(); }));
  std::vector<Received> video = data.video(), audio = data.audio();
  // Exactly one: had the frame sent before the opening been kept and handed on late, there would
  // be two. The comparison with frame number 2 below also tells them apart.
  ASSERT_EQ(video.size(), 1u);
  EXPECT_EQ(video[0].userId, kPeer);
  EXPECT_EQ(video[0].bytes, script::TestPatternFrame(kPeer, 2, 160, 120));
  EXPECT_EQ(video[0].header.biSize, 40u);
  EXPECT_EQ(video[0].header.biWidth, 160);
  EXPECT_EQ(video[0].header.biHeight, 120);
  EXPECT_EQ(video[0].header.biBitCount, 24);
  // The SDK calls back on a thread other than the test's, so what the recorder holds is read
  // through its locked copies.
  EXPECT_NE(video[0].thread, std::this_thread::get_id());
  EXPECT_EQ(video[0].userValue, &data);
  ASSERT_EQ(audio.size(), 1u);
  EXPECT_EQ(audio[0].userId, kPeer);
  EXPECT_EQ(audio[0].bytes, samples);
  // Closing the peer's video again stops its frames.
  ASSERT_EQ(BRAC_UserCameraControl(kPeer, 0), BRAC_SUCCESS);
  ASSERT_TRUE(peer.video(script::TestPatternFrame(kPeer, 3, 160, 120), 160, 120));
  // Voice is still open and follows the frame on the same connection, so the arrival of the second
  // block shows that frame 3 has been passed over. This avoids a fixed wait for something that
  // should not happen.
  ASSERT_TRUE(peer.audio(samples));
  ASSERT_TRUE(data.waitUntil([](const auto&, const auto& audio) { return audio.size() == 2; }));
  EXPECT_EQ(data.video().size(), 1u);
}

TEST_F(AgainstRelay, TheOwnCameraAndVoiceReachTheOthersAndTheOwnCallbacks) {
  peerEnters(relay::kCameraNone);
  enterRoom();
  ASSERT_EQ(BRAC_UserCameraControl(kOwn, 1), BRAC_SUCCESS);
  ASSERT_EQ(BRAC_UserSpeakControl(kOwn, 1), BRAC_SUCCESS);
  ASSERT_TRUE(window.waitFor(WM_BRAC_CAMERASTATE));
  // Only the last notice is compared, as those from enterRoom() are still in the window.
  EXPECT_EQ(window.take().back(), (Notice{WM_BRAC_CAMERASTATE, kOwn, BRAC_CAMERA_OPEN}));
  RawRelayPeer::Heard heard;
  ASSERT_TRUE(peer.waitFor(relay::Kind::UserCamera, heard));
  EXPECT_EQ(relay::readU32(heard.body.data()), kOwn);
  EXPECT_EQ(relay::readU32(heard.body.data() + 4), relay::kCameraOpen);
  // waitFor drops messages of other kinds that come before the wanted one. Voice dropped here does
  // no harm, because the SDK goes on sending and a later block meets the next wait.
  ASSERT_TRUE(peer.waitFor(relay::Kind::UserVideo, heard));
  EXPECT_TRUE(isPatternFrom(heard, kOwn));
  ASSERT_TRUE(peer.waitFor(relay::Kind::UserAudio, heard));
  EXPECT_EQ(relay::readU32(heard.body.data()), kOwn);
  // The sender's ID in 4 bytes, then 1600 bytes of voice.
  EXPECT_EQ(heard.body.size(), 4u + 1600u);
  ASSERT_TRUE(data.waitUntil(
      [](const auto& video, const auto& audio) { return hasFrameOf(video, kOwn) && hasFrameOf(audio, kOwn); }));
  // The first frame must be the own one, as the peer sends none in this test.
  Received own = data.video().front();
  EXPECT_TRUE(script::IsTestPatternOf(kOwn, own.bytes.data(), static_cast<DWORD>(own.bytes.size()), own.header));
  char name[128] = {};
  ASSERT_EQ(BRAC_GetCurVideoCapture(name, sizeof(name)), BRAC_SUCCESS);
  EXPECT_STREQ(name, "Test pattern");
}

TEST_F(AgainstRelay, AMachineWithACameraSendsItsFramesInsteadOfTheTestPattern) {
  constexpr LONG kWidth = 5, kHeight = 3;  // rows of 15 bytes padded to 16
  // 16 bytes for each of 3 rows makes 48 bytes.
  std::vector<BYTE> still(16 * kHeight);
  // The highest value is 47 * 5 = 235, so nothing wraps and the 48 bytes all differ. A shifted or
  // swapped row would show, and the padding byte of each row is compared too.
  for (size_t i = 0; i < still.size(); ++i) still[i] = static_cast<BYTE>(i * 5);
  // The camera is scripted after SetUp has initialised the SDK, and the name asked for next must
  // already be the camera's.
  CaptureDriverScriptStill(kWidth, kHeight, still.data(), static_cast<DWORD>(still.size()));
  char name[128] = {};
  ASSERT_EQ(BRAC_GetCurVideoCapture(name, sizeof(name)), BRAC_SUCCESS);
  EXPECT_STREQ(name, "Video4Linux camera");
  peerEnters(relay::kCameraNone);
  enterRoom();
  ASSERT_EQ(BRAC_UserCameraControl(kOwn, 1), BRAC_SUCCESS);
  RawRelayPeer::Heard heard;
  ASSERT_TRUE(peer.waitFor(relay::Kind::UserVideo, heard));
  relay::VideoFrame frame;
  // The frame starts after the 4 bytes of the sender's ID.
  ASSERT_EQ(relay::parseVideo(heard.body.data() + 4, heard.body.size() - 4, frame), nullptr);
  EXPECT_EQ(frame.width, 5u);
  EXPECT_EQ(frame.height, 3u);
  EXPECT_EQ(std::vector<BYTE>(frame.pixels, frame.pixels + frame.pixelBytes), still);
  ASSERT_TRUE(data.waitUntil([](const auto& video, const auto&) { return hasFrameOf(video, kOwn); }));
  EXPECT_EQ(data.video().front().bytes, still);
  // A camera that gives no frames is none: the test pattern again.
  BRAC_Logout();
  CaptureDriverScriptCannotCapture(kWidth, kHeight);
  ASSERT_EQ(BRAC_InitSDK(window.handle(), BRAC_FUNC_ALL), BRAC_SUCCESS);
  ASSERT_EQ(BRAC_GetCurVideoCapture(name, sizeof(name)), BRAC_SUCCESS);
  EXPECT_STREQ(name, "Test pattern");
  // Puts back what SetUpTestSuite set for the tests that follow.
  CaptureDriverScriptNoDevice();
}

TEST_F(AgainstRelay, LogoutStopsTheCallbacksAndTheRoomHearsTheUserLeave) {
  peerEnters(relay::kCameraOpen);
  enterRoom();
  ASSERT_EQ(BRAC_UserCameraControl(kPeer, 1), BRAC_SUCCESS);
  ASSERT_EQ(BRAC_UserCameraControl(kOwn, 1), BRAC_SUCCESS);
  ASSERT_TRUE(peer.video(script::TestPatternFrame(kPeer, 1, 160, 120), 160, 120));
  // Shows that callbacks are running before the logout, so that their silence afterwards means
  // something.
  ASSERT_TRUE(data.waitUntil([](const auto& video, const auto&) { return hasFrameOf(video, kPeer); }));
  ASSERT_EQ(BRAC_Logout(), BRAC_SUCCESS);
  // Counted only after Logout has returned: frames handed on up to then are fine, later ones are
  // not.
  size_t made = data.video().size();
  RawRelayPeer::Heard heard;
  ASSERT_TRUE(peer.waitFor(relay::Kind::UserLeft, heard));
  EXPECT_EQ(relay::readU32(heard.body.data()), kOwn);
  // Five frames over about 300 ms give a late callback time to show. The own camera was open too,
  // so a frame from it would also raise the count.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(peer.video(script::TestPatternFrame(kPeer, 2 + i, 160, 120), 160, 120));
    Sleep(60);
  }
  EXPECT_EQ(data.video().size(), made);
  // A logout the program asked for is not reported as a lost link. Taking the notices here also
  // keeps old ones from satisfying the waits in enterRoom() below.
  for (const Notice& notice : window.take()) EXPECT_NE(notice.message, static_cast<UINT>(WM_BRAC_LINKCLOSE));
  // Logout ends the connection as well as the login, so a new BRAC_Connect has to come first.
  EXPECT_EQ(BRAC_Login("1234", "", 0), BRAC_ERR_NOT_CONNECTED);
  // Logging in again works.
  enterRoom();
}

// Whether the answer to the first entry comes before or after the leave depends on timing:
// either way the link stays and the second entry is the one that holds.
TEST_F(AgainstRelay, LeavingARoomWhileItsEntryIsUnderWayKeepsTheLink) {
  connectTo(simulator.videoPort());
  ASSERT_EQ(BRAC_Login("1234", "", 0), BRAC_SUCCESS);
  ASSERT_TRUE(window.waitFor(WM_BRAC_LOGINSYSTEM));
  window.take();
  // The three calls follow each other without waiting for a notice, so the leave may overtake the
  // answer to the first entry.
  ASSERT_EQ(BRAC_EnterRoom(kRoom, nullptr, 0), BRAC_SUCCESS);
  ASSERT_EQ(BRAC_LeaveRoom(kRoom), BRAC_SUCCESS);
  ASSERT_EQ(BRAC_EnterRoom(kRoom, nullptr, 0), BRAC_SUCCESS);
  peerEnters(relay::kCameraNone);
  // The peer's arrival serves as the end mark: by then the second entry has been answered.
  ASSERT_TRUE(window.waitFor(WM_BRAC_USERATROOM));
  std::vector<Notice> notices = window.take();
  ASSERT_GE(notices.size(), 3u);
  // Only the last three are compared, since notices of the first entry may stand before them.
  EXPECT_EQ(std::vector<Notice>(notices.end() - 3, notices.end()),
            (std::vector<Notice>{
                {WM_BRAC_ENTERROOM, kRoom, 0}, {WM_BRAC_ONLINEUSER, 0, kRoom}, {WM_BRAC_USERATROOM, kPeer, 1}}));
  for (const Notice& notice : notices) EXPECT_NE(notice.message, static_cast<UINT>(WM_BRAC_LINKCLOSE));
  EXPECT_EQ(script::Room(), kRoom);
}

// With the answers held back by a relay of the test's own: the answer to the room left while
// entering is dropped, the second entry's answer holds.
TEST_F(AgainstRelay, TheAnswerToARoomLeftWhileItWasEnteredIsDropped) {
  RawListener fake;
  ASSERT_EQ(BRAC_Connect("127.0.0.1", fake.port()), BRAC_SUCCESS);
  // The peer object takes over the accepted socket and closes it when the test ends.
  RawRelayPeer sdk(fake.accept());
  ASSERT_TRUE(window.waitFor(WM_BRAC_CONNECT));
  RawRelayPeer::Heard heard;
  ASSERT_EQ(BRAC_Login("1234", "", 0), BRAC_SUCCESS);
  ASSERT_TRUE(sdk.waitFor(relay::Kind::Login, heard));
  // The user's ID, then 0 for a login that is accepted.
  ASSERT_TRUE(sdk.send(relay::Writer(relay::Kind::LoginResult).putU32(kOwn).putU32(0).finish()));
  ASSERT_TRUE(window.waitFor(WM_BRAC_LOGINSYSTEM));
  window.take();
  ASSERT_EQ(BRAC_EnterRoom(kRoom, nullptr, 0), BRAC_SUCCESS);
  ASSERT_EQ(BRAC_LeaveRoom(kRoom), BRAC_SUCCESS);
  ASSERT_EQ(BRAC_EnterRoom(kRoom, nullptr, 0), BRAC_SUCCESS);
  // Reading the three requests before answering makes certain that the SDK has already left the
  // room when the first answer reaches it.
  ASSERT_TRUE(sdk.waitFor(relay::Kind::EnterRoom, heard));
  ASSERT_TRUE(sdk.waitFor(relay::Kind::LeaveRoom, heard));
  ASSERT_TRUE(sdk.waitFor(relay::Kind::EnterRoom, heard));
  // The room, a zero, the number of users, then an ID and a camera state for each user: here one
  // user, kPeer.
  const std::vector<uint8_t> entered =
      relay::Writer(relay::Kind::RoomEntered).putU32(kRoom).putU32(0).putU32(1).putU32(kPeer).putU32(0).finish();
  // One answer for each entry, with the same bytes. Were the first not dropped, the list below
  // would hold the ENTERROOM and ONLINEUSER pair twice.
  ASSERT_TRUE(sdk.send(entered));
  ASSERT_TRUE(sdk.send(entered));
  // Sent last as an end mark: once its notice is there, both answers have been dealt with.
  ASSERT_TRUE(sdk.send(relay::Writer(relay::Kind::UserEntered).putU32(kPeer + 1).putU32(0).finish()));
  ASSERT_TRUE(window.waitFor(WM_BRAC_USERATROOM));
  EXPECT_EQ(window.take(), (std::vector<Notice>{{WM_BRAC_ENTERROOM, kRoom, 0},
                                                {WM_BRAC_ONLINEUSER, 1, kRoom},
                                                {WM_BRAC_USERATROOM, kPeer + 1, 1}}));
  EXPECT_EQ(script::Room(), kRoom);
}

TEST_F(AgainstRelay, ARefusedLoginAndAnUnreachableServerArriveAsNotices) {
  ASSERT_TRUE(peer.connect(simulator.videoPort()));
  // The peer logs in under the SDK's own ID and waits for the answer, so the ID is certainly in
  // use when the SDK asks for it.
  ASSERT_TRUE(peer.login(kOwn));
  RawRelayPeer::Heard heard;
  ASSERT_TRUE(peer.waitFor(relay::Kind::LoginResult, heard));
  connectTo(simulator.videoPort());
  ASSERT_EQ(BRAC_Login("1234", "", 0), BRAC_SUCCESS);
  ASSERT_TRUE(window.waitFor(WM_BRAC_LOGINSYSTEM));
  EXPECT_EQ(window.take().back(), (Notice{WM_BRAC_LOGINSYSTEM, kOwn, BRAC_ERR_LOGIN_REFUSED}));
  // The error is about the login and not the connection: a refusal leaves the link up.
  EXPECT_EQ(BRAC_EnterRoom(kRoom, nullptr, 0), BRAC_ERR_NOT_LOGGED_IN);
  BRAC_Logout();
  uint16_t closedPort = 0;
  {
    // Borrows a free port from the system. The listener is closed at the end of the block, so
    // nothing answers on that port afterwards.
    RawListener gone;
    closedPort = gone.port();
  }
  connectTo(closedPort);
  EXPECT_EQ(window.take().back(), (Notice{WM_BRAC_CONNECT, 0, BRAC_ERR_CONNECT_FAILED}));
  EXPECT_EQ(BRAC_Login("1234", "", 0), BRAC_ERR_NOT_CONNECTED);
  // A later connect starts afresh.
  connectTo(simulator.videoPort());
  EXPECT_EQ(window.take().back(), (Notice{WM_BRAC_CONNECT, 1, 0}));
}

// A relay of the test's own that answers the login and the room entry, then sends `bad`.
struct BrokenRelayCase {
  // Names the case in the output of a failed check.
  const char* what;
  // Whether the SDK is logged in and in the room, with kPeer opened, before `bad` is sent.
  bool afterRoom;
  // The whole message as it goes over the wire, head included.
  std::vector<uint8_t> bad;
};

TEST_F(AgainstRelay, ARelayThatBreaksTheProtocolEndsTheConnection) {
  std::vector<uint8_t> noMagic = relay::Writer(relay::Kind::UserLeft).putU32(5).finish();
  noMagic[1] = 0;
  std::vector<uint8_t> tooBig = relay::Writer(relay::Kind::UserLeft).finish();
  // Changes only the size stated in the head; the body stays empty, so the SDK has to refuse on
  // the stated size without waiting for the bytes.
  tooBig[6] = 0x20;
  // One byte less than 16 rows need: 48 * 16 - 1 = 767.
  std::vector<uint8_t> shortPixels(relay::videoStride(16) * 16 - 1);
  relay::Writer shortVideo(relay::Kind::UserVideo);
  shortVideo.putU32(kPeer);
  relay::putVideo(shortVideo, 16, 16, shortPixels.data(), shortPixels.size());
  // The first five fail on a link that is only connected: the unasked answers are well formed and
  // wrong only because no request is waiting for them. The other five are messages about users in
  // a room. The odd voice block has 3 bytes after the ID, and the user entry of the wrong size
  // lacks its camera state.
  const std::vector<BrokenRelayCase> cases = {
      {"no magic", false, noMagic},
      {"a body above 1 MiB", false, tooBig},
      {"an unknown kind", false, relay::Writer(static_cast<relay::Kind>(99)).finish()},
      {"a login result nobody asked for", false, relay::Writer(relay::Kind::LoginResult).putU32(1).putU32(0).finish()},
      {"a room entry nobody asked for", false,
       relay::Writer(relay::Kind::RoomEntered).putU32(kRoom).putU32(0).putU32(0).finish()},
      {"a short frame", true, shortVideo.finish()},
      {"a frame from user 0", true, relay::Writer(relay::Kind::UserVideo).putU32(0).finish()},
      {"an odd voice block", true,
       relay::Writer(relay::Kind::UserAudio).putU32(kPeer).putU16(1).putBytes("x", 1).finish()},
      {"a user entry of the wrong size", true, relay::Writer(relay::Kind::UserEntered).putU32(kPeer).finish()},
      {"an unknown camera state", true, relay::Writer(relay::Kind::UserCamera).putU32(kPeer).putU32(7).finish()},
  };
  for (const BrokenRelayCase& c : cases) {
    SCOPED_TRACE(c.what);
    RawListener fake;
    // No logout is needed between cases, as the broken link before has already ended the
    // connection.
    ASSERT_EQ(BRAC_Connect("127.0.0.1", fake.port()), BRAC_SUCCESS);
    RawRelayPeer sdk(fake.accept());
    ASSERT_TRUE(window.waitFor(WM_BRAC_CONNECT));
    if (c.afterRoom) {
      RawRelayPeer::Heard heard;
      ASSERT_EQ(BRAC_Login("1234", "", 0), BRAC_SUCCESS);
      ASSERT_TRUE(sdk.waitFor(relay::Kind::Login, heard));
      ASSERT_TRUE(sdk.send(relay::Writer(relay::Kind::LoginResult).putU32(kOwn).putU32(0).finish()));
      ASSERT_TRUE(window.waitFor(WM_BRAC_LOGINSYSTEM));
      ASSERT_EQ(BRAC_EnterRoom(kRoom, nullptr, 0), BRAC_SUCCESS);
      ASSERT_TRUE(sdk.waitFor(relay::Kind::EnterRoom, heard));
      ASSERT_TRUE(sdk.send(
          relay::Writer(relay::Kind::RoomEntered).putU32(kRoom).putU32(0).putU32(1).putU32(kPeer).putU32(2).finish()));
      ASSERT_TRUE(window.waitFor(WM_BRAC_ONLINEUSER));
      // Frames of a user who is not opened are not handed on anyway, so without this the check for
      // an empty recorder would prove nothing.
      ASSERT_EQ(BRAC_UserCameraControl(kPeer, 1), BRAC_SUCCESS);
      ASSERT_EQ(BRAC_UserSpeakControl(kPeer, 1), BRAC_SUCCESS);
    }
    // Clears the notices of the setup, so that the link's end must be the only one left.
    window.take();
    ASSERT_TRUE(sdk.send(c.bad));
    ASSERT_TRUE(window.waitFor(WM_BRAC_LINKCLOSE));
    EXPECT_EQ(window.take(), (std::vector<Notice>{{WM_BRAC_LINKCLOSE, BRAC_ERR_LINK_BROKEN, 0}}));
    // The SDK must close its own side too and not just report the loss.
    EXPECT_TRUE(sdk.closedWithin(5000));
    EXPECT_EQ(script::OwnUserId(), 0u);
    // The recorder is not cleared between cases, so this covers the earlier ones as well.
    EXPECT_TRUE(data.video().empty());
  }
}

}  // namespace

namespace {

TEST_F(AgainstRelay, TwoProcessesSeeEachOthersTestPatternThroughTheRelay) {
  PeerProcess other;
  // The IDs are given from the other process's view: kPeer is its own and kOwn is the one it looks
  // for.
  ASSERT_TRUE(other.start(
      {std::to_string(simulator.videoPort()), std::to_string(kPeer), std::to_string(kOwn), std::to_string(kRoom)}));
  enterRoom();
  ASSERT_EQ(BRAC_UserCameraControl(kOwn, 1), BRAC_SUCCESS);
  ASSERT_EQ(BRAC_UserSpeakControl(kOwn, 1), BRAC_SUCCESS);
  // The peer is there already or comes in later.
  DWORD count = 0;
  // With no array this asks for the count alone. A peer that comes in after the list was made is
  // announced by USERATROOM, so one of the two ways finds it.
  ASSERT_EQ(BRAC_GetOnlineUser(nullptr, count), BRAC_SUCCESS);
  if (count == 0) {
    ASSERT_TRUE(window.waitFor(WM_BRAC_USERATROOM, 20000));
  }
  ASSERT_EQ(BRAC_UserCameraControl(kPeer, 1), BRAC_SUCCESS);
  ASSERT_EQ(BRAC_UserSpeakControl(kPeer, 1), BRAC_SUCCESS);
  auto framesOfPeer = [](const std::vector<Received>& video) {
    int whole = 0;
    for (const Received& frame : video)
      if (frame.userId == kPeer &&
          script::IsTestPatternOf(kPeer, frame.bytes.data(), static_cast<DWORD>(frame.bytes.size()), frame.header))
        ++whole;
    return whole;
  };
  // The condition runs with the recorder's mutex held, so it must use the vectors it is given;
  // calling data.video() inside would lock the same mutex again.
  ASSERT_TRUE(data.waitUntil(
      [&](const auto& video, const auto& audio) { return framesOfPeer(video) >= 3 && hasFrameOf(audio, kPeer); },
      20000));
  // Waited for before finish(), which closes the peer's input and so tells it to end.
  EXPECT_TRUE(other.says("seen", 20000));
  EXPECT_EQ(other.finish(), 0);
  for (const Received& frame : data.video()) {
    // Own frames are in the recorder too. Of the peer's, each one must be whole, not just the
    // three counted above.
    if (frame.userId != kPeer) continue;
    EXPECT_TRUE(
        script::IsTestPatternOf(kPeer, frame.bytes.data(), static_cast<DWORD>(frame.bytes.size()), frame.header));
  }
}

}  // namespace
