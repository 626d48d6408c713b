// A client kernel for Camlink's tests and demo: a table of users made by the user item
// component (Ranklore), the own user among them, the room's attribute record, and the view seat
// arithmetic of the game frame's kernel.
#pragma once

#include "ComponentHelper.h"
#include "IClientKernel.h"

#include <cstring>
#include <memory>
#include <vector>

namespace camlink_test {

// The table as the game frame's kernel shows it: the users at their chairs, the own user among
// them, the room's attribute record.
class FakeClientKernel : public IClientKernel {
 public:
  // Four chairs from the start give SwitchViewChairID a divisor other than zero; the rest of the
  // three records begins as zeros.
  FakeClientKernel() : m_ServerAttribute{}, m_UserAttribute{}, m_GameAttribute{} { m_GameAttribute.wChairCount = 4; }

  // A user at the table (status 2 sitting, 5 looking on), or null when the user item component
  // cannot be made; with bMe the own user.
  IClientUserItem* AddUser(DWORD dwUserID, const char* pszNickName, WORD wChairID, bool bMe = false, BYTE cbStatus = 2) {
    // Made afresh for each user and kept in a local owner, so a failed CreateInstance destroys it
    // and leaves the table as it was.
    auto Helper = std::make_unique<ComponentHelper<IClientUserItem>>(IID_IClientUserItem, VER_IClientUserItem,
                                                                     RANKLORE_MODULE_NAME, CLIENT_USER_ITEM_CREATE_PROC);
    if (!Helper->CreateInstance()) return nullptr;
    IClientUserItem* pItem = Helper->GetInterface();
    tagUserInfo* pInfo = pItem->GetUserInfo();
    pInfo->dwUserID = dwUserID;
    // Offset from the user ID, so user 1234 gets game ID 501234 and a mix-up of the two numbers
    // shows.
    pInfo->dwGameID = dwUserID + 500000;
    std::strncpy(pInfo->szNickName, pszNickName, NAME_LEN - 1);
    // Copied from the table set at this moment, so SetTable has to come before AddUser; a later
    // call does not move users already added.
    pInfo->wTableID = m_wTableID;
    pInfo->wChairID = wChairID;
    pInfo->cbUserStatus = cbStatus;
    // The list holds pointers, so its growth does not move the helpers from which the handed-out
    // items came.
    m_Helpers.push_back(std::move(Helper));
    // A later user added with bMe takes over as the own user, while the earlier one stays at the
    // table.
    if (bMe) m_pMeUserItem = pItem;
    return pItem;
  }
  void SetTable(WORD wServerID, WORD wTableID) {
    m_ServerAttribute.wServerID = wServerID;
    m_wTableID = wTableID;
  }

  // Open to the tests, which can clear it to play a service that is not ready; IsServiceReady
  // returns it unchanged.
  bool m_bServiceReady = true;

  // Does nothing because the kernel belongs to whoever declared it, as the fixture does with its
  // member; a release must not delete it.
  void Release() override {}
  // A GUID or version that matches neither interface falls through to null.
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
  // Without an own user this counts as looking on, so callers need not find a user item before
  // they ask.
  bool IsLookonMode() override { return m_pMeUserItem == nullptr || m_pMeUserItem->GetUserStatus() == US_LOOKON; }
  bool IsAllowLookon() override { return false; }
  bool IsServiceReady() override { return m_bServiceReady; }
  BYTE GetGameStatus() override { return 0; }
  void SetGameStatus(BYTE) override {}
  WORD GetMeChairID() override { return m_pMeUserItem ? m_pMeUserItem->GetChairID() : INVALID_CHAIR; }
  IClientUserItem* GetMeUserItem() override { return m_pMeUserItem; }
  // Skips lookers-on, since they carry the number of the chair they watch and could otherwise be
  // returned in place of the player sitting there. An empty chair gives null.
  IClientUserItem* GetTableUserItem(WORD wChairID) override {
    for (auto& Helper : m_Helpers)
      if (Helper->GetInterface()->GetChairID() == wChairID && Helper->GetInterface()->GetUserStatus() != US_LOOKON)
        return Helper->GetInterface();
    return nullptr;
  }
  // Unlike the search by chair, this one also finds lookers-on. If an ID was added twice, the
  // first record added is returned.
  IClientUserItem* SearchTableUserItem(DWORD dwUserID) override {
    for (auto& Helper : m_Helpers)
      if (Helper->GetInterface()->GetUserID() == dwUserID) return Helper->GetInterface();
    return nullptr;
  }
  IClientUserItem* SearchUserByGameID(DWORD) override { return nullptr; }
  IClientUserItem* SearchUserByNickName(LPCTSTR) override { return nullptr; }
  IClientUserItem* EnumLookonUserItem(WORD) override { return nullptr; }
  // The sending methods refuse and keep no trace, so a caller sees each request fail.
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
    // Turns the chairs so that the own one lands at half the chair count. With 4 chairs and the
    // own user on chair 3, chair 3 gives (3 + 6 - 3) % 4 = 2 and chair 0 gives (0 + 6 - 3) % 4 =
    // 3. Adding one and a half rounds keeps the sum from going negative for an own chair below the
    // count.
    return static_cast<WORD>((wChairID + n * 3 / 2 - m_pMeUserItem->GetChairID()) % n);
  }
  UINT GetClockID() override { return 0; }
  WORD GetClockChairID() override { return INVALID_CHAIR; }
  void KillGameClock(WORD) override {}
  void SetGameClock(WORD, WORD, UINT) override {}
  IStringMessage* GetStringMessage() override { return nullptr; }
  bool OnGameOptionChange() override { return true; }

 private:
  // The getters hand out pointers to these records, not copies, so a chair count written through
  // GetGameAttribute changes the seat arithmetic at once.
  tagServerAttribute m_ServerAttribute;
  tagUserAttribute m_UserAttribute;
  tagGameAttribute m_GameAttribute;
  WORD m_wTableID = 0;
  // Borrowed from an entry of m_Helpers, which owns the items; null until a user is added with
  // bMe.
  IClientUserItem* m_pMeUserItem = nullptr;
  std::vector<std::unique_ptr<ComponentHelper<IClientUserItem>>> m_Helpers;
};

}  // namespace camlink_test
