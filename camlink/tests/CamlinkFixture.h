// What Camlink's tests share: a client kernel of their own over users made by the user item
// component, the video SDK in scripted mode, the skin managers, a manager and seat windows in a
// shown host window.
#pragma once

#include "AnyChatScript.h"
#include "CamlinkControl.h"
#include "CamlinkManager.h"
#include "FakeClientKernel.h"
#include "SkinFixture.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pf/user.h"

namespace camlink_test {

using chromeset_test::shownPixel;

// The manager with its log texts heard.
class RecordingCamlinkManager : public CCamlinkManager {
 public:
  void AppendLogString(CString strLog) override { m_Logs.push_back(std::string(strLog)); }
  bool Logged(const std::string& strText) const {
    for (const std::string& strLog : m_Logs)
      if (strLog == strText) return true;
    return false;
  }
  std::vector<std::string> m_Logs;
};

// The window the seat windows live in: a shown popup.
class CHostWnd : public CWnd {
 public:
  bool Make(int nWidth = 400, int nHeight = 400) {
    return CreateEx(0, AfxRegisterWndClass(0), "camlink host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, nWidth,
                    nHeight, nullptr, nullptr) != FALSE;
  }
};

// With 4 chairs and the own user on chair 1, chairs 0-3 show at seats 1, 2, 3, 0.
class CamlinkFixture : public chromeset_test::SkinFixture {
 protected:
  static constexpr DWORD kMeID = 1234, kLeftID = 2001, kRightID = 2002;
  static constexpr WORD kServerID = 12, kTableID = 7;
  static constexpr DWORD kRoomID = 12007;

  FakeClientKernel kernel;
  std::unique_ptr<RecordingCamlinkManager> manager;
  CHostWnd host;
  CCamlinkControl seats[4];

  void SetUp() override {
    chromeset_test::SkinFixture::SetUp();
    anychat::script::Begin();
    kernel.SetTable(kServerID, kTableID);
    manager = std::make_unique<RecordingCamlinkManager>();
    ASSERT_EQ(CCamlinkManager::GetInstance(), manager.get());
    ASSERT_TRUE(host.Make());
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(seats[i].Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &host, 400 + i));
      ASSERT_TRUE(seats[i].InitCamlink(true, false));
      seats[i].SetWindowPos(nullptr, (i % 2) * 200, (i / 2) * 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    pf::pumpUntilIdle();
  }
  void TearDown() override {
    anychat::script::End();
    for (CCamlinkControl& seat : seats)
      if (seat.GetSafeHwnd()) seat.DestroyWindow();
    if (host.GetSafeHwnd()) host.DestroyWindow();
    manager.reset();
    chromeset_test::SkinFixture::TearDown();
  }

  // The own user on chair 1, the others on chairs 0 and 2; the seats registered; the kernel
  // and the video server's place given.
  void SeatTable() {
    kernel.AddUser(kMeID, "自己", 1, true);
    kernel.AddUser(kLeftID, "左手", 0);
    kernel.AddUser(kRightID, "右手", 2);
    RegisterSeats();
    ASSERT_TRUE(manager->SetClientKernel(&kernel));
    const BYTE cbAddress[4] = {127, 0, 0, 1};
    DWORD dwAddress;
    std::memcpy(&dwAddress, cbAddress, 4);
    manager->SetCamlinkInfo(kMeID, dwAddress, 8300);
  }
  void RegisterSeats() {
    for (WORD i = 0; i < 4; ++i) ASSERT_TRUE(manager->SetCamlinkControl(i, &seats[i]));
  }
  // Logs in and enters the room, with the scripted notices handled.
  void EnterRoom() {
    manager->LoginVideoSystem();
    pf::pumpUntilIdle();
  }
  bool CallMade(const std::string& strCall) const {
    for (const std::string& strMade : anychat::script::Calls())
      if (strMade == strCall) return true;
    return false;
  }
  static std::string WindowText(const CWnd& wnd) { return anychat::script::WindowText(wnd.GetSafeHwnd()); }
  // What the SDK delivered, handed on by the notice window.
  static void Deliver() {
    ASSERT_TRUE(anychat::script::WaitDelivered());
    pf::pumpUntilIdle();
  }
};

}  // namespace camlink_test
