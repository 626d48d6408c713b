// The user managers of a lobby game room and of a game table. Both recycle the items of users
// who left, so a pointer a holder kept stays valid memory while the manager lives.
#pragma once

#include "ClientUserItem.h"
#include "IUserInformation.h"
#include "IUserManager.h"
#include "TQArray.h"

#include <unordered_map>
#include <vector>

typedef CTQArray<CClientUserItem*> CClientUserItemArray;

// The active items of each key (a user ID or a game ID), each key's items in list order, so the
// first of them is the first match a scan of the list would find. An item's keys are those it
// arrived with: no one changes an active user's IDs.
class CUserItemIndex {
 public:
  void Insert(DWORD dwKey, CClientUserItem* pUserItem);
  void Remove(DWORD dwKey, CClientUserItem* pUserItem);
  CClientUserItem* First(DWORD dwKey) const;

 private:
  // The first item sits in the map's own node, so a search reads no further; keys shared by
  // several users keep the rest in order behind it.
  struct tagKeyItems {
    CClientUserItem* pFirst = nullptr;
    std::vector<CClientUserItem*> Others;
  };
  std::unordered_map<DWORD, tagKeyItems> m_Items;
};

class CPlazaUserManager : public IPlazaUserManager {
 public:
  CPlazaUserManager() = default;
  ~CPlazaUserManager() override;

  void Release() override { delete this; }
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override;

  bool SetUserInformation(IUnknownEx* pIUnknownEx) override;
  bool SetUserManagerSink(IUnknownEx* pIUnknownEx) override;
  bool DeleteUserItem(IClientUserItem* pIClientUserItem) override;
  IClientUserItem* ActiveUserItem(const tagUserInfo& UserInfo, const tagCustomFaceInfo& CustomFaceInfo) override;
  bool UpdateUserItemScore(IClientUserItem* pIClientUserItem, const tagUserScore& UserScore) override;
  bool UpdateUserItemStatus(IClientUserItem* pIClientUserItem, const tagUserStatus& UserStatus) override;
  bool UpdateUserItemAttrib(IClientUserItem* pIClientUserItem, const tagUserAttrib& UserAttrib) override;
  bool UpdateUserCustomFace(IClientUserItem* pIClientUserItem, DWORD dwCustomID,
                            const tagCustomFaceInfo& CustomFaceInfo) override;
  IClientUserItem* EnumUserItem(WORD wEnumIndex) override;
  IClientUserItem* SearchUserByUserID(DWORD dwUserID) override;
  IClientUserItem* SearchUserByGameID(DWORD dwGameID) override;
  IClientUserItem* SearchUserByNickName(LPCSTR pszNickName) override;
  DWORD GetActiveUserCount() override { return static_cast<DWORD>(m_UserItemActive.GetCount()); }

  // The items every plaza manager of the process released, most recent last.
  static CClientUserItemArray& UserItemStorage();

 private:
  CClientUserItemArray m_UserItemActive;
  CUserItemIndex m_UserIDIndex;
  CUserItemIndex m_GameIDIndex;
  IUserManagerSink* m_pIUserManagerSink = nullptr;
  IUserInformation* m_pIUserInformation = nullptr;
};

class CGameUserManager : public IGameUserManager {
 public:
  CGameUserManager();
  ~CGameUserManager() override;

  void Release() override { delete this; }
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override;

  bool SetUserManagerSink(IUnknownEx* pIUnknownEx) override;
  void* GetUserManagerSink(const GUID& Guid, DWORD dwQueryVer) override;
  bool ResetUserItem() override;
  bool DeleteUserItem(IClientUserItem* pIClientUserItem) override;
  IClientUserItem* ActiveUserItem(const tagUserInfo& UserInfo, const tagCustomFaceInfo& CustomFaceInfo,
                                  BYTE cbCompanion, LPCSTR pszUserNote) override;
  bool UpdateUserItemScore(IClientUserItem* pIClientUserItem, const tagUserScore& UserScore) override;
  bool UpdateUserItemStatus(IClientUserItem* pIClientUserItem, const tagUserStatus& UserStatus) override;
  bool UpdateUserItemAttrib(IClientUserItem* pIClientUserItem, const tagUserAttrib& UserAttrib) override;
  bool UpdateUserCustomFace(IClientUserItem* pIClientUserItem, DWORD dwCustomID,
                            const tagCustomFaceInfo& CustomFaceInfo) override;
  IClientUserItem* GetTableUserItem(WORD wChairID) override;
  IClientUserItem* EnumLookonUserItem(WORD wEnumIndex) override;
  IClientUserItem* SearchUserByUserID(DWORD dwUserID) override;
  IClientUserItem* SearchUserByGameID(DWORD dwGameID) override;
  IClientUserItem* SearchUserByNickName(LPCSTR pszNickName) override;

 private:
  // Sends an item that left to the spare pool: the delete event while it still holds the user,
  // then the user's record and mark are cleared.
  void RetireUserItem(CClientUserItem* pUserItem);
  template <class Match>
  IClientUserItem* SearchUserItem(Match IsMatch);

  CClientUserItemArray m_UserItemLookon;
  CClientUserItemArray m_UserItemStorage;
  CClientUserItem* m_pTableUserItem[MAX_CHAIR];
  IUserManagerSink* m_pIUserManagerSink = nullptr;
};
