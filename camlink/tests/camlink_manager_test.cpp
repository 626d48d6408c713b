// The manager's way into the video room and the seats: connecting to the server's dotted
// address, logging in as the own user (and refusing a server that answers for another user),
// entering the table's room, showing each user of the room at the seat of the user's chair,
// users leaving, the connection closing, camera states, re-entering and logging out.
#include "CamlinkFixture.h"

#include "ModulePath.h"
#include "own_folder.h"

using namespace camlink_test;
namespace script = anychat::script;

namespace {

// Runs the manager against a scripted SDK: a test sets what the SDK will answer, then checks the
// calls recorded, the lines logged and the user IDs at the seats. Results must be scripted before
// EnterRoom, which starts the login. SeatTable comes before that too, since it supplies the
// table's users, the kernel and the seat windows; tests that need another table set these up by
// hand. Events raised later reach the manager through the message loop, so they are pumped before
// the seats are read.
class CamlinkManagerTest : public CamlinkFixture {};

// A chat log that takes every line.
struct QuietChatLog : IStringMessage {
  // The log lives on the test's stack, so releasing it must not delete it.
  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    // The macro returns from the method when the ID matches, so the null below is reached only for
    // an interface this log does not have.
    QUERYINTERFACE(IStringMessage, Guid, dwQueryVer);
    QUERYINTERFACE_IUNKNOWNEX(IStringMessage, Guid, dwQueryVer);
    return nullptr;
  }
  bool InsertUserEnter(LPCTSTR) override { return true; }
  bool InsertUserLeave(LPCTSTR) override { return true; }
  bool InsertUserOffLine(LPCTSTR) override { return true; }
  bool InsertNormalString(LPCTSTR) override { return true; }
  bool InsertSystemString(LPCTSTR) override { return true; }
  bool InsertPromptString(LPCTSTR) override { return true; }
  bool InsertAfficheString(LPCTSTR) override { return true; }
  bool InsertCustomString(LPCTSTR, COLORREF, COLORREF) override { return true; }
  bool InsertCustomString(LPCTSTR, COLORREF) override { return true; }
  bool InsertExpression(LPCTSTR, LPCTSTR, LPCTSTR) override { return true; }
  bool InsertExpression(LPCTSTR, LPCTSTR, bool) override { return true; }
  bool InsertExpression(LPCTSTR, LPCTSTR) override { return true; }
  bool InsertUserChat(LPCTSTR, LPCTSTR, LPCTSTR, COLORREF) override { return true; }
  bool InsertUserChat(LPCTSTR, LPCTSTR, COLORREF) override { return true; }
  bool InsertWhisperChat(LPCTSTR, LPCTSTR, COLORREF, bool) override { return true; }
  bool InsertUserTrumpet(LPCTSTR, LPCTSTR, COLORREF) override { return true; }
  bool InsertUserTyphon(LPCTSTR, LPCTSTR, COLORREF) override { return true; }
};

TEST_F(CamlinkManagerTest, KernelMessageProxyAndSeatsAreChecked) {
  // A valid object that offers no interface, so a refusal comes from the failed query and not from
  // a null pointer.
  struct NoInterfaces : IUnknownEx {
    void Release() override {}
    void* QueryInterface(const GUID&, DWORD) override { return nullptr; }
  } nothing;
  EXPECT_FALSE(manager->SetClientKernel(&nothing));
  // A refused kernel leaves the manager without a window; the window is made when a kernel is
  // accepted.
  EXPECT_EQ(manager->GetSafeHwnd(), nullptr);
  EXPECT_FALSE(manager->SetMessageProxy(&nothing));
  EXPECT_FALSE(manager->SetMessageProxy(nullptr));
  QuietChatLog ChatLog;
  EXPECT_TRUE(manager->SetMessageProxy(&ChatLog));

  ASSERT_TRUE(manager->SetClientKernel(&kernel));
  EXPECT_EQ(manager->GetClientKernel(), &kernel);
  ASSERT_NE(manager->GetSafeHwnd(), nullptr);
  EXPECT_EQ(manager->GetDlgCtrlID(), 300);
  // The window stays hidden and stands outside the game's windows. It is there to be handed to the
  // SDK at initialisation, as the login test shows.
  EXPECT_EQ(::GetParent(manager->GetSafeHwnd()), GetDesktopWindow());
  EXPECT_FALSE(manager->IsWindowVisible());
  // A null kernel is accepted and clears the stored one, unlike a null message proxy, which is
  // refused.
  EXPECT_TRUE(manager->SetClientKernel(nullptr));
  EXPECT_EQ(manager->GetClientKernel(), nullptr);

  EXPECT_TRUE(manager->SetCamlinkControl(99, &seats[0]));
  EXPECT_EQ(manager->GetCamlinkControl(99), &seats[0]);
  // Seat indexes run from 0 to 99, so 100 is the first one refused, and reading it gives null.
  EXPECT_FALSE(manager->SetCamlinkControl(100, &seats[0]));
  EXPECT_EQ(manager->GetCamlinkControl(100), nullptr);
  EXPECT_EQ(manager->GetVideoIndex(static_cast<const tagUserInfo*>(nullptr)), INVALID_VIDEO_SEAT);
  EXPECT_EQ(manager->GetVideoIndex(DWORD{77}), INVALID_VIDEO_SEAT);
}

TEST_F(CamlinkManagerTest, LoginEntersTheTableRoomAndSeatsEveryUser) {
  // Both are in the room before the login, so they come from the list of users present and not
  // from later enter events.
  script::UserEnter(kLeftID);
  script::UserEnter(kRightID);
  SeatTable();
  EnterRoom();

  // The handle as the script writes it in its record of calls.
  const std::string strNotice = WindowText(*manager);
  EXPECT_TRUE(CallMade("BRAC_InitSDK(" + strNotice + ", 13)"));
  EXPECT_TRUE(CallMade("BRAC_SetVideoDataCallBack(0, callback)"));
  EXPECT_TRUE(CallMade("BRAC_SetAudioDataCallBack(callback)"));
  EXPECT_TRUE(CallMade("BRAC_Connect(\"127.0.0.1\", 8300)"));
  // The own user ID goes out as text, and the password is empty unless the settings file holds
  // one.
  EXPECT_TRUE(CallMade("BRAC_Login(\"1234\", password of 0 bytes, 0)"));
  EXPECT_TRUE(CallMade("BRAC_EnterRoom(12007, null, 0)"));
  EXPECT_EQ(script::Room(), kRoomID);
  EXPECT_TRUE(manager->Logged("IP:127.0.0.1,Port:8300"));
  EXPECT_TRUE(manager->Logged("登陆视频服务器成功"));
  EXPECT_TRUE(manager->Logged("成功进入编号为：12007 的视频房间"));

  // Own chair 1 shows at seat 2, chair 0 at seat 1, chair 2 at seat 3.
  EXPECT_EQ(seats[2].GetVideoUserID(), kMeID);
  EXPECT_EQ(seats[1].GetVideoUserID(), kLeftID);
  EXPECT_EQ(seats[3].GetVideoUserID(), kRightID);
  // Seat 0 would belong to chair 3, which nobody has taken.
  EXPECT_EQ(seats[0].GetVideoUserID(), 0u);
  EXPECT_STREQ(seats[2].GetVideoNickName(), "自己");
  EXPECT_STREQ(seats[1].GetVideoNickName(), "左手");
  EXPECT_EQ(manager->GetVideoIndex(kMeID), 2);
  EXPECT_EQ(manager->GetVideoIndex(kLeftID), 1);
  EXPECT_EQ(manager->GetVideoIndex(kRightID), 3);
  // Asking by user data or by ID gives the same seat.
  EXPECT_EQ(manager->GetVideoIndex(kernel.SearchTableUserItem(kRightID)->GetUserInfo()), 3);
  for (DWORD dwUserID : {kMeID, kLeftID, kRightID}) {
    EXPECT_TRUE(script::CameraOpened(dwUserID)) << dwUserID;
    EXPECT_TRUE(script::SpeakOpened(dwUserID)) << dwUserID;
  }
  const script::VideoPosition Position = script::VideoPos(kLeftID);
  // The SDK is given the seat's window with the video area in its client coordinates, the same
  // rectangle GetVideoSize gives in normal mode.
  EXPECT_EQ(Position.window, seats[1].GetSafeHwnd());
  EXPECT_EQ(CRect(Position.rect), CRect(5, 5, 166, 125));
}

TEST_F(CamlinkManagerTest, TheServerAddressIsDottedInMemoryOrder) {
  SeatTable();
  const BYTE cbAddress[4] = {192, 168, 1, 20};
  DWORD dwAddress;
  // The bytes are copied as they lie, so the first in memory is the first in the dotted text. On a
  // little-endian machine this value is 0x1401A8C0.
  std::memcpy(&dwAddress, cbAddress, 4);
  manager->SetCamlinkInfo(kMeID, dwAddress, 8301);
  // No answers come back, so the login stops after the connect call under test.
  script::SetAutoNotices(false);
  manager->LoginVideoSystem();
  EXPECT_TRUE(CallMade("BRAC_Connect(\"192.168.1.20\", 8301)"));
  EXPECT_TRUE(manager->Logged("IP:192.168.1.20,Port:8301"));
}

TEST_F(CamlinkManagerTest, NoOwnUserOrALookerOnTakesNoPart) {
  // Set up by hand, because SeatTable would also seat the own user.
  RegisterSeats();
  ASSERT_TRUE(manager->SetClientKernel(&kernel));
  // In memory these bytes are 127, 0, 0, 1. The address is given so that the missing own user is
  // what keeps the manager quiet.
  manager->SetCamlinkInfo(kMeID, 0x0100007F, 8300);
  EnterRoom();
  EXPECT_TRUE(script::Calls().empty());

  // This user has a valid chair, so only the looker-on status keeps the manager from taking part.
  kernel.AddUser(kMeID, "自己", 1, true, US_LOOKON);
  EnterRoom();
  EXPECT_TRUE(script::Calls().empty());
  // The reset reports success although it has nothing to do.
  EXPECT_TRUE(manager->OnEventGameReset());
  EXPECT_TRUE(script::Calls().empty());
}

TEST_F(CamlinkManagerTest, AnOwnUserWithoutASeatInitialisesButDoesNotConnect) {
  kernel.AddUser(kMeID, "自己", INVALID_CHAIR, true);
  RegisterSeats();
  ASSERT_TRUE(manager->SetClientKernel(&kernel));
  EnterRoom();
  // The SDK is initialised before the chair is looked at, so this call is made even for a user
  // without one.
  EXPECT_TRUE(CallMade("BRAC_InitSDK(" + WindowText(*manager) + ", 13)"));
  for (const std::string& strCall : script::Calls()) EXPECT_EQ(strCall.find("BRAC_Connect"), std::string::npos);
}

TEST_F(CamlinkManagerTest, FailuresAreOnlyLoggedAndAFailedLoginForgetsTheOwnUser) {
  SeatTable();
  script::SetConnectResult(false, BRAC_ERR_CONNECT_FAILED);
  EnterRoom();
  EXPECT_TRUE(manager->Logged("连接视频服务器失败..."));
  // A failed connection must end the attempt: no login may follow it.
  for (const std::string& strCall : script::Calls()) EXPECT_EQ(strCall.find("BRAC_Login"), std::string::npos);

  manager->LogoutVideoSystem();
  script::SetConnectResult(true, 0);
  script::SetLoginResult(0, BRAC_ERR_LOGIN_REFUSED);
  EnterRoom();
  EXPECT_TRUE(manager->Logged("登录视频服务器失败，出错代码为：202 "));
  EXPECT_EQ(script::Room(), 0u);
  // The own seat is filled only after the room is entered, so a refused login leaves it empty.
  EXPECT_EQ(seats[2].GetVideoUserID(), 0u);

  // The own user ID is gone: the next login goes out as user 0.
  manager->LogoutVideoSystem();
  // Drops the record of the earlier attempts, so the call found below belongs to this one.
  script::ClearCalls();
  script::SetLoginResult(0, 0);
  EnterRoom();
  EXPECT_TRUE(CallMade("BRAC_Login(\"0\", password of 0 bytes, 0)"));
}

TEST_F(CamlinkManagerTest, ALoginAnsweredForAnotherUserStopsAsAFailedLogin) {
  SeatTable();
  // The error code is 0, so nothing but the comparison of the two IDs can stop this login.
  script::SetLoginResult(4321, 0);
  EnterRoom();
  EXPECT_TRUE(manager->Logged("视频服务器返回用户标识和本地标识不一致，返回:4321，本地:1234"));
  EXPECT_FALSE(manager->Logged("登陆视频服务器成功"));
  for (const std::string& strCall : script::Calls()) EXPECT_EQ(strCall.find("BRAC_EnterRoom"), std::string::npos);
  EXPECT_EQ(seats[2].GetVideoUserID(), 0u);
}

TEST_F(CamlinkManagerTest, ARefusedRoomShowsNobody) {
  script::UserEnter(kLeftID);
  SeatTable();
  script::SetEnterRoomResult(BRAC_ERR_ROOM_REFUSED);
  EnterRoom();
  EXPECT_TRUE(manager->Logged("申请进入房间失败，出错代码为： 302 "));
  // The own seat is empty as well: being logged in is not enough without the room.
  for (CCamlinkControl& seat : seats) EXPECT_EQ(seat.GetVideoUserID(), 0u);
}

TEST_F(CamlinkManagerTest, UsersTheTableDoesNotKnowOrWithoutASeatAreSkipped) {
  // The room lists, in order: a stranger, a user on a chair no seat shows, then two users.
  script::UserEnter(9999);
  script::UserEnter(3003);
  script::UserEnter(kLeftID);
  script::UserEnter(kRightID);
  SeatTable();
  kernel.AddUser(3003, "远方", 3);  // chair 3 -> seat 0, which has no window
  // The user on chair 3 is known to the table, so the missing window is the only reason to skip
  // that user.
  manager->SetCamlinkControl(0, nullptr);
  EnterRoom();
  EXPECT_TRUE(manager->Logged("ID为：9999 的玩家在进入游戏平台前进入视频系统，视频显示失败！"));
  EXPECT_EQ(manager->GetVideoIndex(DWORD{3003}), INVALID_VIDEO_SEAT);
  // These two come after the skipped ones in the list, so skipping a user must not end the walk
  // through it.
  EXPECT_EQ(seats[1].GetVideoUserID(), kLeftID);
  EXPECT_EQ(seats[3].GetVideoUserID(), kRightID);
  EXPECT_EQ(seats[0].GetVideoUserID(), 0u);
}

TEST_F(CamlinkManagerTest, UsersComeAndGoAndTheCameraStateFollows) {
  SeatTable();
  EnterRoom();
  // The left user already sits at the table, but a seat shows only users who are in the video
  // room.
  EXPECT_EQ(seats[1].GetVideoUserID(), 0u);
  script::UserEnter(kLeftID, BRAC_CAMERA_CLOSED);
  pf::pumpUntilIdle();
  EXPECT_EQ(seats[1].GetVideoUserID(), kLeftID);
  // A closed camera does not keep the user from the seat; only the video is marked absent.
  EXPECT_FALSE(seats[1].IsVideoPresent());
  script::CameraState(kLeftID, BRAC_CAMERA_OPEN);
  pf::pumpUntilIdle();
  EXPECT_TRUE(seats[1].IsVideoPresent());
  script::CameraState(kLeftID, BRAC_CAMERA_CLOSED);
  pf::pumpUntilIdle();
  EXPECT_FALSE(seats[1].IsVideoPresent());

  // Gives the meter a level, so that the zero after leaving shows it was emptied.
  seats[1].SetVolume(40);
  script::UserLeave(kLeftID);
  pf::pumpUntilIdle();
  EXPECT_EQ(seats[1].GetVideoUserID(), 0u);
  EXPECT_EQ(seats[1].GetVolumeLevel(), 0.0f);
  EXPECT_EQ(manager->GetVideoIndex(kLeftID), INVALID_VIDEO_SEAT);

  // The connection closing frees the own seat.
  EXPECT_EQ(seats[2].GetVideoUserID(), kMeID);
  script::CloseLink();
  pf::pumpUntilIdle();
  EXPECT_TRUE(manager->Logged("你与视频服务器断开连接，暂时不能视频"));
  EXPECT_EQ(seats[2].GetVideoUserID(), 0u);
}

TEST_F(CamlinkManagerTest, ALaterLoginReentersTheRoomAndLogoutLeavesIt) {
  SeatTable();
  EnterRoom();
  ASSERT_EQ(script::Room(), kRoomID);
  script::ClearCalls();
  // The manager is still logged in and in the room, which is the case under test.
  EnterRoom();
  const std::vector<std::string> Calls = script::Calls();
  // Stops the test before the indexes below would read past the end.
  ASSERT_GE(Calls.size(), 2u);
  // The old room is left before it is entered again, and as this is the first call, no new
  // connection or login comes before it.
  EXPECT_EQ(Calls[0], "BRAC_LeaveRoom(12007)");
  EXPECT_EQ(Calls[1], "BRAC_EnterRoom(12007, null, 0)");
  EXPECT_EQ(script::Room(), kRoomID);

  script::ClearCalls();
  manager->LogoutVideoSystem();
  EXPECT_EQ(script::Calls(), (std::vector<std::string>{"BRAC_LeaveRoom(12007)", "BRAC_Logout()"}));
  script::ClearCalls();
  manager->LogoutVideoSystem();
  // The first logout has already left the room, so only the logout itself is repeated.
  EXPECT_EQ(script::Calls(), (std::vector<std::string>{"BRAC_Logout()"}));
}

TEST_F(CamlinkManagerTest, TheLoginPasswordIsASetting) {
  // The settings file lies beside the module, where other tests would read it too, so this test
  // runs in a folder of its own.
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  const std::string strSettings = GetModulePath().strFolder + "ServerInfo.INI";
  ASSERT_TRUE(WritePrivateProfileStringA("Video", "LoginPassword", "tablekey", strSettings.c_str()));
  SeatTable();
  EnterRoom();
  // A null value deletes the key, so the password does not stay behind for a later login.
  WritePrivateProfileStringA("Video", "LoginPassword", nullptr, strSettings.c_str());
  // The script records only the length of the password, 8 for "tablekey".
  EXPECT_TRUE(CallMade("BRAC_Login(\"1234\", password of 8 bytes, 0)"));
}

TEST_F(CamlinkManagerTest, ASeatWindowGoingAwayLeavesItsSeatsAndStopsTheData) {
  SeatTable();
  {
    // The inner block ends this window's life while the manager still holds it at two seats.
    CCamlinkControl passing;
    ASSERT_TRUE(passing.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), &host, 450));
    // One window may stand at several seats, and its going must clear both entries and leave seat
    // 1 alone.
    manager->SetCamlinkControl(7, &passing);
    manager->SetCamlinkControl(8, &passing);
  }
  EXPECT_EQ(manager->GetCamlinkControl(7), nullptr);
  EXPECT_EQ(manager->GetCamlinkControl(8), nullptr);
  EXPECT_EQ(manager->GetCamlinkControl(1), &seats[1]);
}

}  // namespace
