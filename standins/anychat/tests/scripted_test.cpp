// The SDK in scripted mode: the calls' checks and notices, the room the script makes, the
// failures it sets, and the data it hands to the callbacks on the SDK's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "AnyChatScript.h"
#include "AnyChatTestSupport.h"

namespace {

using anychat::testing::DataRecorder;
using anychat::testing::Notice;
using anychat::testing::NoticeWindow;
namespace script = anychat::script;

// The same number as the "1234" the tests log in with: the login name is a user ID in decimal, so
// the login notice and OwnUserId are expected to carry 1234.
constexpr DWORD kOwn = 1234;
constexpr DWORD kRoom = 12007;

// Begin and End bracket each test, so no scripted user, failure or queued notice is meant to reach
// the next one. The window and the recorder are members, so they are still alive when TearDown
// calls End and are destroyed after it.
class Scripted : public ::testing::Test {
 protected:
  void SetUp() override { script::Begin(); }
  void TearDown() override { script::End(); }

  // An ASSERT in a helper leaves the helper, not the test that called it, so a failure here is
  // recorded but the test body runs on. The calls log gets three entries from this: InitSDK, then
  // the video and the audio callback that install sets.
  void initialise() {
    ASSERT_EQ(BRAC_InitSDK(window.handle(), BRAC_FUNC_ALL), BRAC_SUCCESS);
    data.install();
  }
  // Initialised, connected and logged in as kOwn.
  void logIn() {
    initialise();
    ASSERT_EQ(BRAC_Connect("192.168.1.20", 8300), BRAC_SUCCESS);
    ASSERT_EQ(BRAC_Login("1234", "", 0), BRAC_SUCCESS);
  }
  // Each helper builds on the one before, since the SDK refuses a login without a connection and a
  // room without a login. The notices of all three steps stay in the window until a test takes
  // them.
  void enter() {
    logIn();
    ASSERT_EQ(BRAC_EnterRoom(kRoom, nullptr, 0), BRAC_SUCCESS);
  }

  NoticeWindow window;
  DataRecorder data;
};

TEST_F(Scripted, LoggingInAndEnteringPostTheNoticesInOrderAndListTheRoom) {
  // Users scripted before the entry are already in the room when it is entered, so they are
  // announced by the online count and not by arrival notices of their own.
  script::UserEnter(501, BRAC_CAMERA_OPEN);
  script::UserEnter(502, BRAC_CAMERA_NONE);
  script::UserEnter(503, BRAC_CAMERA_CLOSED);
  enter();
  // The ONLINEUSER notice gives the count, 3, and the camera states follow in the order the users
  // were scripted. User 502 has no camera and so gets no camera notice, which makes six notices in
  // all.
  EXPECT_EQ(window.take(), (std::vector<Notice>{{WM_BRAC_CONNECT, 1, 0},
                                                {WM_BRAC_LOGINSYSTEM, kOwn, 0},
                                                {WM_BRAC_ENTERROOM, kRoom, 0},
                                                {WM_BRAC_ONLINEUSER, 3, kRoom},
                                                {WM_BRAC_CAMERASTATE, 501, BRAC_CAMERA_OPEN},
                                                {WM_BRAC_CAMERASTATE, 503, BRAC_CAMERA_CLOSED}}));
  DWORD count = 0;
  // With a null array the call just counts: the 0 passed in comes back as 3.
  ASSERT_EQ(BRAC_GetOnlineUser(nullptr, count), BRAC_SUCCESS);
  EXPECT_EQ(count, 3u);
  // With an array, count goes in as its capacity and comes out as the number of IDs written. Two
  // places for three users still succeed and give the first two, 501 and 502.
  DWORD ids[2] = {};
  count = 2;
  ASSERT_EQ(BRAC_GetOnlineUser(ids, count), BRAC_SUCCESS);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(ids[0], 501u);
  EXPECT_EQ(ids[1], 502u);
  EXPECT_EQ(script::OwnUserId(), kOwn);
  EXPECT_EQ(script::Room(), kRoom);
  // The log holds the SDK calls with their arguments as passed in, so the two list calls show 0
  // and 2 and not the counts they returned. A password is logged by its length, and the script's
  // own calls, such as UserEnter, do not appear.
  EXPECT_EQ(script::Calls(), (std::vector<std::string>{
                                 "BRAC_InitSDK(" + script::WindowText(window.handle()) + ", 13)",
                                 "BRAC_SetVideoDataCallBack(0, callback)",
                                 "BRAC_SetAudioDataCallBack(callback)",
                                 "BRAC_Connect(\"192.168.1.20\", 8300)",
                                 "BRAC_Login(\"1234\", password of 0 bytes, 0)",
                                 "BRAC_EnterRoom(12007, null, 0)",
                                 "BRAC_GetOnlineUser(null, 0)",
                                 "BRAC_GetOnlineUser(array, 2)",
                             }));
}

TEST_F(Scripted, SeatingCallsAreKeptPerUserAndRefusedForStrangers) {
  script::UserEnter(501);
  enter();
  EXPECT_EQ(BRAC_SetVideoPos(501, window.handle(), 5, 5, 166, 125), BRAC_SUCCESS);
  EXPECT_EQ(BRAC_UserCameraControl(501, 1), BRAC_SUCCESS);
  EXPECT_EQ(BRAC_UserSpeakControl(501, 1), BRAC_SUCCESS);
  EXPECT_EQ(BRAC_UserCameraControl(kOwn, 1), BRAC_SUCCESS);
  EXPECT_EQ(BRAC_SetVideoPos(777, window.handle(), 5, 5, 166, 125), BRAC_ERR_NO_USER);
  EXPECT_EQ(BRAC_UserCameraControl(777, 1), BRAC_ERR_NO_USER);
  EXPECT_EQ(BRAC_UserSpeakControl(777, 1), BRAC_ERR_NO_USER);
  // The user is known here, but the handle belongs to no window. The refused call must leave the
  // earlier position alone, which the checks of the window and the rectangle below confirm.
  EXPECT_EQ(BRAC_SetVideoPos(501, reinterpret_cast<HWND>(0x7FFFFFF0), 0, 0, 1, 1), BRAC_ERR_BAD_ARGUMENT);
  // The last two numbers of BRAC_SetVideoPos are the right and bottom edges, not a size: with left
  // at 5 and 166 given, right is 166 and not 171.
  script::VideoPosition position = script::VideoPos(501);
  EXPECT_EQ(position.window, window.handle());
  EXPECT_EQ(position.rect.right, 166);
  EXPECT_EQ(position.rect.bottom, 125);
  EXPECT_TRUE(script::CameraOpened(501));
  EXPECT_TRUE(script::SpeakOpened(501));
  EXPECT_TRUE(script::CameraOpened(kOwn));
  // The own camera's state reaches the own window too.
  std::vector<Notice> notices = window.take();
  EXPECT_EQ(notices.back(), (Notice{WM_BRAC_CAMERASTATE, kOwn, BRAC_CAMERA_OPEN}));
  // The same call with 0 undoes the request made with 1 above.
  EXPECT_EQ(BRAC_UserSpeakControl(501, 0), BRAC_SUCCESS);
  EXPECT_FALSE(script::SpeakOpened(501));
}

TEST_F(Scripted, CallsOutOfOrderOrWithBadArgumentsAreRefused) {
  // The buffer starts with text so that the checks for an empty string below can tell a cleared
  // buffer from an untouched one.
  char name[128] = "x";
  DWORD count = 0;
  // The calls run in the order of the SDK's states: not initialised, initialised, connected,
  // logged in, in a room. Each refusal is checked while its state holds, so moving a line changes
  // the code it should expect.
  EXPECT_EQ(BRAC_Connect("127.0.0.1", 8300), BRAC_ERR_NOT_INIT);
  EXPECT_EQ(BRAC_InitSDK(nullptr, 13), BRAC_ERR_BAD_ARGUMENT);
  // BRAC_FUNC_ALL is logged as 13, and 0x10 is a bit outside it, so a flag the SDK does not know
  // is refused.
  EXPECT_EQ(BRAC_InitSDK(window.handle(), 0x10), BRAC_ERR_BAD_ARGUMENT);
  EXPECT_EQ(BRAC_SetVideoDataCallBack(7, nullptr, nullptr), BRAC_ERR_BAD_ARGUMENT);
  initialise();
  EXPECT_EQ(BRAC_Login("1234", "", 0), BRAC_ERR_NOT_CONNECTED);
  // The address must be four dotted numbers of at most 255: these have a part of 300, three parts,
  // a host name, nothing, five parts, and 31 digits without a dot.
  for (const char* address : {"300.1.1.1", "1.2.3", "localhost", "", "1.2.3.4.5", "0123456789012345678901234567890"})
    EXPECT_EQ(BRAC_Connect(address, 8300), BRAC_ERR_BAD_ARGUMENT) << address;
  EXPECT_EQ(BRAC_Connect(nullptr, 8300), BRAC_ERR_BAD_ARGUMENT);
  // Ports 0 and 65536 lie just outside the 16-bit range on either side.
  EXPECT_EQ(BRAC_Connect("127.0.0.1", 0), BRAC_ERR_BAD_ARGUMENT);
  EXPECT_EQ(BRAC_Connect("127.0.0.1", 65536), BRAC_ERR_BAD_ARGUMENT);
  ASSERT_EQ(BRAC_Connect("127.0.0.1", 8300), BRAC_SUCCESS);
  EXPECT_EQ(BRAC_Connect("127.0.0.1", 8300), BRAC_ERR_ALREADY_CONNECTED);
  EXPECT_EQ(BRAC_EnterRoom(kRoom, nullptr, 0), BRAC_ERR_NOT_LOGGED_IN);
  // The user must be a whole decimal number from 1 to 4294967295. "12a" fails for what follows the
  // digits, and 4294967296 is one more than a DWORD holds, so it must not wrap round to 0.
  for (const char* user : {"", "0", "abc", "12a", "-5", "4294967296", "99999999999"})
    EXPECT_EQ(BRAC_Login(user, "", 0), BRAC_ERR_BAD_ARGUMENT) << user;
  EXPECT_EQ(BRAC_Login("1234", std::string(65, 'p').c_str(), 0), BRAC_ERR_BAD_ARGUMENT);
  // The largest ID is accepted, and the refused logins before it have left the session not logged
  // in. The last line of the test reads the same ID back in full.
  ASSERT_EQ(BRAC_Login("4294967295", "", 0), BRAC_SUCCESS);
  EXPECT_EQ(BRAC_Login("1234", "", 0), BRAC_ERR_ALREADY_LOGGED_IN);
  EXPECT_EQ(BRAC_GetOnlineUser(nullptr, count), BRAC_ERR_NOT_IN_ROOM);
  EXPECT_EQ(BRAC_LeaveRoom(kRoom), BRAC_ERR_NOT_IN_ROOM);
  EXPECT_EQ(BRAC_EnterRoom(0, nullptr, 0), BRAC_ERR_BAD_ARGUMENT);
  ASSERT_EQ(BRAC_EnterRoom(kRoom, nullptr, 0), BRAC_SUCCESS);
  // One room at a time: a second entry is refused while the first room is held, and leaving needs
  // the ID of the room that was entered.
  EXPECT_EQ(BRAC_EnterRoom(kRoom + 1, nullptr, 0), BRAC_ERR_ALREADY_IN_ROOM);
  EXPECT_EQ(BRAC_LeaveRoom(kRoom + 1), BRAC_ERR_NOT_IN_ROOM);
  EXPECT_EQ(BRAC_GetCurVideoCapture(nullptr, 128), BRAC_ERR_BAD_ARGUMENT);
  // "Test pattern" needs 13 bytes with its terminator, so 5 are too few. The failed call empties
  // the buffer and does not leave a cut-off name in it.
  EXPECT_EQ(BRAC_GetCurVideoCapture(name, 5), BRAC_ERR_BUFFER_SMALL);
  EXPECT_EQ(name[0], '\0');
  ASSERT_EQ(BRAC_GetCurVideoCapture(name, sizeof(name)), BRAC_SUCCESS);
  EXPECT_STREQ(name, "Test pattern");
  // A null name takes the local camera away. The buffer still holds "Test pattern" from the call
  // before, so the empty string checked below must come from this failing call.
  script::SetLocalCamera(nullptr);
  EXPECT_EQ(BRAC_GetCurVideoCapture(name, sizeof(name)), BRAC_ERR_NO_DEVICE);
  EXPECT_EQ(name[0], '\0');
  EXPECT_EQ(script::OwnUserId(), 4294967295u);
}

TEST_F(Scripted, EveryCallCanBeMadeToFail) {
  initialise();
  DWORD count = 0;
  char name[128];
  // Pairs a call the script can fail with a function that makes it. The lambdas that use the
  // test's locals hold them by reference, so cases must not outlive window, count and name.
  struct Case {
    script::Call call;
    std::function<DWORD()> make;
  };
  const std::vector<Case> cases = {
      {script::Call::InitSDK, [&] { return BRAC_InitSDK(window.handle(), 13); }},
      {script::Call::SetVideoDataCallBack, [] { return BRAC_SetVideoDataCallBack(0, nullptr, nullptr); }},
      {script::Call::SetAudioDataCallBack, [] { return BRAC_SetAudioDataCallBack(nullptr, nullptr); }},
      {script::Call::Connect, [] { return BRAC_Connect("127.0.0.1", 8300); }},
      {script::Call::Login, [] { return BRAC_Login("1", "", 0); }},
      {script::Call::EnterRoom, [] { return BRAC_EnterRoom(1, nullptr, 0); }},
      {script::Call::SetVideoPos, [] { return BRAC_SetVideoPos(1, nullptr, 0, 0, 0, 0); }},
      {script::Call::UserCameraControl, [] { return BRAC_UserCameraControl(1, 1); }},
      {script::Call::UserSpeakControl, [] { return BRAC_UserSpeakControl(1, 1); }},
      {script::Call::GetOnlineUser, [&] { return BRAC_GetOnlineUser(nullptr, count); }},
      {script::Call::GetCurVideoCapture, [&] { return BRAC_GetCurVideoCapture(name, sizeof(name)); }},
      {script::Call::LeaveRoom, [] { return BRAC_LeaveRoom(1); }},
      {script::Call::Logout, [] { return BRAC_Logout(); }},
  };
  // Each case gets its own code, 9001 to 9013, so an answer left over from another case cannot
  // pass. The set code comes before the SDK's own checks: Login, the fifth case, must return 9005
  // although nothing is connected.
  DWORD code = 9000;
  for (const Case& c : cases) {
    script::FailCall(c.call, ++code);
    EXPECT_EQ(c.make(), code) << static_cast<int>(c.call);
  }
  // Nothing a failed call would have done happened.
  EXPECT_EQ(script::OwnUserId(), 0u);
  EXPECT_TRUE(window.take().empty());
  // Code 0 lifts the failure, and the connection then succeeds, which also shows that the failed
  // Connect had not made one.
  script::FailCall(script::Call::Connect, 0);
  EXPECT_EQ(BRAC_Connect("127.0.0.1", 8300), BRAC_SUCCESS);
  // That is 3 + 13 + 1 = 17 entries: failed calls are logged like the others.
  EXPECT_EQ(script::Calls().size(), cases.size() + 4);  // the three of initialise, the failures, the last connect
}

TEST_F(Scripted, NoticeOutcomesComeFromTheScript) {
  initialise();
  // The return value says that the request was taken, and the notice says how it ended. Connect
  // therefore returns success here while its notice carries 0 and 10061, and the login after it
  // finds no connection.
  script::SetConnectResult(false, 10061);
  ASSERT_EQ(BRAC_Connect("127.0.0.1", 8300), BRAC_SUCCESS);
  EXPECT_EQ(BRAC_Login("1234", "", 0), BRAC_ERR_NOT_CONNECTED);
  script::SetConnectResult(true);
  ASSERT_EQ(BRAC_Connect("127.0.0.1", 8300), BRAC_SUCCESS);
  // With 0 as the scripted ID the refusal notice names the user who asked, 1234. The connection
  // stays, so the next login needs no new Connect.
  script::SetLoginResult(0, BRAC_ERR_LOGIN_REFUSED);
  ASSERT_EQ(BRAC_Login("1234", "", 0), BRAC_SUCCESS);
  EXPECT_EQ(BRAC_EnterRoom(kRoom, nullptr, 0), BRAC_ERR_NOT_LOGGED_IN);
  // A server that answers with another user ID than the one asked for.
  script::SetLoginResult(999, 0);
  ASSERT_EQ(BRAC_Login("1234", "", 0), BRAC_SUCCESS);
  // A refused entry leaves Room at 0 but keeps the login, so the room can be asked for again below
  // without logging in.
  script::SetEnterRoomResult(BRAC_ERR_ROOM_REFUSED);
  ASSERT_EQ(BRAC_EnterRoom(kRoom, nullptr, 0), BRAC_SUCCESS);
  EXPECT_EQ(script::Room(), 0u);
  EXPECT_EQ(window.take(), (std::vector<Notice>{{WM_BRAC_CONNECT, 0, 10061},
                                                {WM_BRAC_CONNECT, 1, 0},
                                                {WM_BRAC_LOGINSYSTEM, kOwn, BRAC_ERR_LOGIN_REFUSED},
                                                {WM_BRAC_LOGINSYSTEM, 999, 0},
                                                {WM_BRAC_ENTERROOM, kRoom, BRAC_ERR_ROOM_REFUSED}}));
  EXPECT_EQ(script::OwnUserId(), 999u);
  // With automatic notices off, a call that succeeds posts nothing. The test then posts the notice
  // itself, with values of its own choice that must arrive unchanged.
  script::SetAutoNotices(false);
  script::SetEnterRoomResult(0);
  ASSERT_EQ(BRAC_EnterRoom(kRoom, nullptr, 0), BRAC_SUCCESS);
  EXPECT_TRUE(window.take().empty());
  script::PostNotice(WM_BRAC_ENTERROOM, kRoom, 77);
  EXPECT_EQ(window.take(), (std::vector<Notice>{{WM_BRAC_ENTERROOM, kRoom, 77}}));
}

TEST_F(Scripted, UsersComeAndGoAndTheLinkCloses) {
  enter();
  // Takes the notices of connecting, logging in and entering out of the window, so that the list
  // below starts with the first arrival.
  window.take();
  script::UserEnter(601, BRAC_CAMERA_CLOSED);
  // A user without a camera is announced by the arrival alone, while 601 above brings a camera
  // state as well.
  script::UserEnter(602, BRAC_CAMERA_NONE);
  script::CameraState(601, BRAC_CAMERA_OPEN);
  script::UserLeave(602);
  script::UserLeave(603);  // never there: nothing
  script::CloseLink(77);
  script::CloseLink();  // no connection any more: nothing
  // Arrivals and departures share one message and differ in its last value: 1 for coming, 0 for
  // going. User 603 and the second CloseLink must add nothing.
  EXPECT_EQ(window.take(), (std::vector<Notice>{{WM_BRAC_USERATROOM, 601, 1},
                                                {WM_BRAC_CAMERASTATE, 601, BRAC_CAMERA_CLOSED},
                                                {WM_BRAC_USERATROOM, 602, 1},
                                                {WM_BRAC_CAMERASTATE, 601, BRAC_CAMERA_OPEN},
                                                {WM_BRAC_USERATROOM, 602, 0},
                                                {WM_BRAC_LINKCLOSE, 77, 0}}));
  // A closed link ends the login and the room along with the connection, so all three calls are
  // needed again below.
  EXPECT_EQ(script::OwnUserId(), 0u);
  EXPECT_EQ(script::Room(), 0u);
  EXPECT_EQ(BRAC_Login("1234", "", 0), BRAC_ERR_NOT_CONNECTED);
  // The user still in the script's room is listed again on the next entry.
  ASSERT_EQ(BRAC_Connect("127.0.0.1", 8300), BRAC_SUCCESS);
  ASSERT_EQ(BRAC_Login("1234", "", 0), BRAC_SUCCESS);
  ASSERT_EQ(BRAC_EnterRoom(kRoom, nullptr, 0), BRAC_SUCCESS);
  std::vector<Notice> notices = window.take();
  // 601 was last set to open, and the new entry reports that state, not the closed one it arrived
  // with.
  EXPECT_EQ(notices.back(), (Notice{WM_BRAC_CAMERASTATE, 601, BRAC_CAMERA_OPEN}));
  // The camera state tells what the user's camera does, while CameraOpened tells whether
  // BRAC_UserCameraControl asked for it. No such request was made for 601.
  EXPECT_FALSE(script::CameraOpened(601));
}

TEST_F(Scripted, DataReachesTheCallbacksOnTheSdkThreadAsGiven) {
  enter();
  script::DeliverTestPattern(501);
  // The header and the ten bytes do not fit each other or a 24-bit frame. The script must hand
  // them on without checking or correcting them, so that tests can feed a program bad data.
  BITMAPINFOHEADER odd = script::TestPatternHeader(160, 120);
  odd.biSize = 52;
  odd.biBitCount = 8;
  const BYTE shortFrame[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  script::DeliverVideo(502, shortFrame, sizeof(shortFrame), odd);
  // A null pointer with size 0 still makes a callback, which is recorded as a frame without bytes.
  script::DeliverVideo(503, nullptr, 0, odd);
  // The sums are built from 16-bit samples of at most 32767. The first fits in one sample, the
  // second needs at least two, and 200000 needs at least seven, since six reach just 196602.
  script::DeliverAudioSum(501, 32767);
  script::DeliverAudioSum(501, 65534);
  script::DeliverAudioSum(501, 200000);
  const BYTE block[4] = {1, 0, 2, 0};
  script::DeliverAudio(502, block, sizeof(block));
  // The callbacks run on the SDK's thread, so the test must wait for the queue to empty before it
  // reads what was recorded.
  ASSERT_TRUE(script::WaitDelivered());
  std::vector<anychat::testing::Received> video = data.video(), audio = data.audio();
  ASSERT_EQ(video.size(), 3u);
  EXPECT_TRUE(
      script::IsTestPatternOf(501, video[0].bytes.data(), static_cast<DWORD>(video[0].bytes.size()), video[0].header));
  EXPECT_EQ(video[1].userId, 502u);
  EXPECT_EQ(video[1].bytes, std::vector<BYTE>(shortFrame, shortFrame + 10));
  EXPECT_EQ(video[1].header.biSize, 52u);
  EXPECT_EQ(video[1].header.biBitCount, 8);
  EXPECT_TRUE(video[2].bytes.empty());
  // The callbacks must come from another thread than the test's, and carry the value that was
  // given when they were set.
  for (const auto& frame : video) {
    EXPECT_NE(frame.thread, std::this_thread::get_id());
    EXPECT_EQ(frame.userValue, &data);
  }
  ASSERT_EQ(audio.size(), 4u);
  // Adds the samples up, low byte first: FF 7F gives 255 + 127 * 256 = 32767. The bytes are read
  // as unsigned, so it suits blocks without negative samples.
  auto sum = [](const std::vector<BYTE>& bytes) {
    ULONGLONG total = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) total += bytes[i] | (bytes[i + 1] << 8);
    return total;
  };
  EXPECT_EQ(audio[0].bytes, (std::vector<BYTE>{0xFF, 0x7F}));
  EXPECT_EQ(sum(audio[1].bytes), 65534u);
  EXPECT_EQ(sum(audio[2].bytes), 200000u);
  EXPECT_EQ(audio[3].bytes, std::vector<BYTE>(block, block + 4));
  EXPECT_EQ(script::VideoCallbacksMade(), 3u);
  EXPECT_EQ(script::AudioCallbacksMade(), 4u);
}

TEST_F(Scripted, DataIsStillHandedOverAfterLogoutButNotAfterANewScript) {
  enter();
  // Logging out does not unset the callbacks, so the frame delivered after it is still recorded.
  ASSERT_EQ(BRAC_Logout(), BRAC_SUCCESS);
  script::DeliverTestPattern(501);
  ASSERT_TRUE(script::WaitDelivered());
  EXPECT_EQ(data.video().size(), 1u);
  // A null callback ends the delivery: the next frame leaves the count at 1, and WaitDelivered
  // still returns.
  BRAC_SetVideoDataCallBack(0, nullptr, nullptr);
  script::DeliverTestPattern(501);
  ASSERT_TRUE(script::WaitDelivered());
  EXPECT_EQ(data.video().size(), 1u);
  // Queued, then a new script before the SDK's thread gets to them: never made.
  data.install();
  // How many of the 50 are made before Begin depends on the threads' timing. With the one from
  // before there can be 51 at most, so the bound accepts any split.
  for (int i = 0; i < 50; ++i) script::DeliverTestPattern(501, 320, 240);
  script::Begin();
  ASSERT_TRUE(script::WaitDelivered());
  size_t made = data.video().size();
  EXPECT_LT(made, 52u);
  // Begin has dropped the callbacks as well, so a frame delivered under the new script must not
  // reach the recorder.
  script::DeliverTestPattern(501);
  ASSERT_TRUE(script::WaitDelivered());
  EXPECT_EQ(data.video().size(), made);
}

// A callback that takes its time, or logs out from inside.
struct SlowCallback {
  static void CALLBACK onVideo(DWORD, LPVOID, DWORD, BITMAPINFOHEADER, LPVOID value) {
    auto* self = static_cast<SlowCallback*>(value);
    self->inside = true;
    if (self->logOutInside) self->logoutResult = BRAC_Logout();
    Sleep(200);
    self->done = true;
  }
  std::atomic<bool> inside{false};
  std::atomic<bool> done{false};
  bool logOutInside = false;
  std::atomic<DWORD> logoutResult{99};
};

TEST_F(Scripted, LogoutWaitsForARunningCallbackUnlessItComesFromOne) {
  enter();
  SlowCallback slow;
  ASSERT_EQ(BRAC_SetVideoDataCallBack(0, &SlowCallback::onVideo, &slow), BRAC_SUCCESS);
  script::DeliverTestPattern(501);
  // Without this wait, of some five seconds at most, Logout could run before the callback had
  // started, and the test would prove nothing.
  for (int waited = 0; waited < 5000 && !slow.inside; ++waited) Sleep(1);
  ASSERT_TRUE(slow.inside);
  ASSERT_EQ(BRAC_Logout(), BRAC_SUCCESS);
  // The callback sets done after sleeping 200 ms, so finding it true straight after Logout shows
  // that Logout waited.
  EXPECT_TRUE(slow.done);

  SlowCallback loggingOut;
  // A Logout that waited for the running callback from inside that callback would never return.
  // Here it must come back at once with success, and the callback then runs to its end.
  loggingOut.logOutInside = true;
  ASSERT_EQ(BRAC_SetVideoDataCallBack(0, &SlowCallback::onVideo, &loggingOut), BRAC_SUCCESS);
  script::DeliverTestPattern(501);
  // Also keeps loggingOut alive until the SDK's thread is done with it.
  ASSERT_TRUE(script::WaitDelivered());
  EXPECT_EQ(loggingOut.logoutResult, static_cast<DWORD>(BRAC_SUCCESS));
  EXPECT_TRUE(loggingOut.done);
}

TEST(TestPattern, RecognisesOnlyWholeFramesOfItsUser) {
  std::vector<BYTE> frame = script::TestPatternFrame(7, 33, 160, 120);
  BITMAPINFOHEADER header = script::TestPatternHeader(160, 120);
  // A row of 160 pixels takes 480 bytes, already a multiple of 4, so there is no padding.
  ASSERT_EQ(frame.size(), 480u * 120u);
  EXPECT_EQ(header.biSizeImage, frame.size());
  const auto size = static_cast<DWORD>(frame.size());
  EXPECT_TRUE(script::IsTestPatternOf(7, frame.data(), size, header));
  EXPECT_TRUE(script::IsTestPatternOf(15, frame.data(), size, header));  // the bars repeat every eight users
  EXPECT_FALSE(script::IsTestPatternOf(8, frame.data(), size, header));
  // One byte less than the header's size is enough to refuse the frame.
  EXPECT_FALSE(script::IsTestPatternOf(7, frame.data(), size - 1, header));
  BITMAPINFOHEADER wrong = header;
  // The header must match as well as the bytes: a biSize other than 40 or another bit depth is
  // refused although the pixels are right.
  wrong.biSize = 44;
  EXPECT_FALSE(script::IsTestPatternOf(7, frame.data(), size, wrong));
  wrong = header;
  wrong.biBitCount = 32;
  EXPECT_FALSE(script::IsTestPatternOf(7, frame.data(), size, wrong));
  // One changed byte must be noticed, so the comparison allows no tolerance.
  frame[100] ^= 0xFF;
  EXPECT_FALSE(script::IsTestPatternOf(7, frame.data(), size, header));
  // An odd width pads its rows.
  EXPECT_EQ(script::TestPatternFrame(1, 0, 161, 3).size(), 484u * 3u);
  // The second argument changes the picture for the same user, so successive frames can be told
  // apart. IsTestPatternOf does not take it and must recognise a frame without being told.
  EXPECT_NE(script::TestPatternFrame(1, 0, 160, 120), script::TestPatternFrame(1, 1, 160, 120));
}

}  // namespace
