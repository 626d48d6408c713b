// What Camlink's tests share: a client kernel of their own over users made by the user item
// component, the video SDK in scripted mode, the skin managers, a manager and seat windows in a
// shown host window.
#pragma once

#include "AnyChatScript.h"
#include "CamlinkControl.h"
#include "CamlinkManager.h"
#include "ComponentHelper.h"
#include "IClientKernel.h"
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

// The table as the game frame's kernel shows it: the users at their chairs, the own user among
// them, the room's attribute record.
class FakeClientKernel : public IClientKernel {
 public:
  FakeClientKernel() : m_ServerAttribute{}, m_UserAttribute{}, m_GameAttribute{} { m_GameAttribute.wChairCount = 4; }

  // A user at the table (status 2 sitting, 5 looking on); the first one made with bMe is the own user.
  IClientUserItem* AddUser(DWORD dwUserID, const char* pszNickName, WORD wChairID, bool bMe = false, BYTE cbStatus = 2) {
    auto Helper = std::make_unique<ComponentHelper<IClientUserItem>>(IID_IClientUserItem, VER_IClientUserItem,
                                                                     RANKLORE_MODULE_NAME, CLIENT_USER_ITEM_CREATE_PROC);
    EXPECT_TRUE(Helper->CreateInstance()) << Helper->GetErrorDescribe();
    IClientUserItem* pItem = Helper->GetInterface();
    tagUserInfo* pInfo = pItem->GetUserInfo();
    pInfo->dwUserID = dwUserID;
    pInfo->dwGameID = dwUserID + 500000;
    std::strncpy(pInfo->szNickName, pszNickName, NAME_LEN - 1);
    pInfo->wTableID = m_wTableID;
    pInfo->wChairID = wChairID;
    pInfo->cbUserStatus = cbStatus;
    m_Helpers.push_back(std::move(Helper));
    if (bMe) m_pMeUserItem = pItem;
    return pItem;
  }
  void RemoveUser(DWORD dwUserID) {
    for (auto it = m_Helpers.begin(); it != m_Helpers.end(); ++it)
      if ((*it)->GetInterface()->GetUserID() == dwUserID) {
        if (m_pMeUserItem == (*it)->GetInterface()) m_pMeUserItem = nullptr;
        m_Helpers.erase(it);
        return;
      }
  }
  void SetTable(WORD wServerID, WORD wTableID) {
    m_ServerAttribute.wServerID = wServerID;
    m_wTableID = wTableID;
  }

  bool m_bServiceReady = true;

  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    QUERYINTERFACE(IClientKernel, Guid, dwQueryVer);
    QUERYINTERFACE_IUNKNOWNEX(IClientKernel, Guid, dwQueryVer);
    return nullptr;
  }
  bool InitClientKernel(LPCTSTR) override { return true; }
  bool AddUserEventSink(IUnknownEx*) override { return false; }
  bool SetStringMessage(IUnknownEx*) override { return false; }
  bool SetClientKernelSink(IUnknownEx*) override { return false; }
  bool SetClientPropertySink(IUnknownEx*) override { return false; }
  bool SetGameAttribute(WORD, WORD, DWORD, HICON, LPCTSTR) override { return true; }
  bool ConnectLobbyLink() override { return false; }
  bool CloseLobbyLink() override { return false; }
  tagUserAttribute* GetUserAttribute() override { return &m_UserAttribute; }
  tagGameAttribute* GetGameAttribute() override { return &m_GameAttribute; }
  tagServerAttribute* GetServerAttribute() override { return &m_ServerAttribute; }
  bool IsSingleMode() override { return true; }
  bool IsLookonMode() override { return m_pMeUserItem == nullptr || m_pMeUserItem->GetUserStatus() == US_LOOKON; }
  bool IsAllowLookon() override { return false; }
  bool IsServiceReady() override { return m_bServiceReady; }
  BYTE GetGameStatus() override { return 0; }
  void SetGameStatus(BYTE) override {}
  WORD GetMeChairID() override { return m_pMeUserItem ? m_pMeUserItem->GetChairID() : INVALID_CHAIR; }
  IClientUserItem* GetMeUserItem() override { return m_pMeUserItem; }
  IClientUserItem* GetTableUserItem(WORD wChairID) override {
    for (auto& Helper : m_Helpers)
      if (Helper->GetInterface()->GetChairID() == wChairID && Helper->GetInterface()->GetUserStatus() != US_LOOKON)
        return Helper->GetInterface();
    return nullptr;
  }
  IClientUserItem* SearchTableUserItem(DWORD dwUserID) override {
    for (auto& Helper : m_Helpers)
      if (Helper->GetInterface()->GetUserID() == dwUserID) return Helper->GetInterface();
    return nullptr;
  }
  IClientUserItem* SearchUserByGameID(DWORD) override { return nullptr; }
  IClientUserItem* SearchUserByNickName(LPCTSTR) override { return nullptr; }
  IClientUserItem* EnumLookonUserItem(WORD) override { return nullptr; }
  bool SendSocketData(WORD, WORD, void*, WORD) override { return false; }
  bool SendSocketData(WORD, WORD) override { return false; }
  bool SendProcessData(WORD, WORD, void*, WORD) override { return false; }
  bool SendProcessData(WORD, WORD) override { return false; }
  bool SendProcessCommand(WORD, WORD, void*, WORD) override { return false; }
  bool SendUserReady(void*, WORD) override { return false; }
  bool SendUserLookon(DWORD, bool) override { return false; }
  bool SendUserExpression(DWORD, WORD) override { return false; }
  bool SendUserChatMessage(DWORD, LPCTSTR, COLORREF) override { return false; }
  void ActiveTableside() override {}
  WORD SwitchViewChairID(WORD wChairID) override {
    if (wChairID == INVALID_CHAIR || m_pMeUserItem == nullptr) return 0xFFFF;
    const WORD n = m_GameAttribute.wChairCount;
    return static_cast<WORD>((wChairID + n * 3 / 2 - m_pMeUserItem->GetChairID()) % n);
  }
  UINT GetClockID() override { return 0; }
  WORD GetClockChairID() override { return INVALID_CHAIR; }
  void KillGameClock(WORD) override {}
  void SetGameClock(WORD, WORD, UINT) override {}
  IStringMessage* GetStringMessage() override { return nullptr; }
  bool OnGameOptionChange() override { return true; }

 private:
  tagServerAttribute m_ServerAttribute;
  tagUserAttribute m_UserAttribute;
  tagGameAttribute m_GameAttribute;
  WORD m_wTableID = 0;
  IClientUserItem* m_pMeUserItem = nullptr;
  std::vector<std::unique_ptr<ComponentHelper<IClientUserItem>>> m_Helpers;
};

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
