// The user item the managers hand out and the free-standing one the factory makes.
#pragma once

#include "IClientUserItem.h"

// All data is held by value, and most getters read straight from m_UserInfo, so a change to the
// record shows in the next call.
class CClientUserItem : public IClientUserItem {
 public:
  CClientUserItem();
  ~CClientUserItem() override = default;

  // The item deletes itself, so this may be called only on one created with new, and the pointer
  // is dead afterwards.
  void Release() override { delete this; }
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override;

  INT GetImportOrder() override;
  // Hands out the live record, not a copy. Writes through the pointer change what the getters
  // return, and the resets overwrite the same memory.
  tagUserInfo* GetUserInfo() override { return &m_UserInfo; }
  tagCustomFaceInfo* GetCustomFaceInfo() override { return &m_CustomFaceInfo; }
  DWORD* GetExtraData() override { return &m_dwExtraData; }
  WORD GetFaceID() override { return m_UserInfo.wFaceID; }
  DWORD GetCustomID() override { return m_UserInfo.dwCustomID; }
  BYTE GetGender() override { return m_UserInfo.cbGender; }
  DWORD GetUserID() override { return m_UserInfo.dwUserID; }
  DWORD GetGameID() override { return m_UserInfo.dwGameID; }
  DWORD GetGroupID() override { return m_UserInfo.dwGroupID; }
  // This and the other text getters return pointers into the item, so the text changes with the
  // record and is gone once the item is released.
  LPCSTR GetNickName() override { return m_UserInfo.szNickName; }
  LPCSTR GetGroupName() override { return m_UserInfo.szGroupName; }
  LPCSTR GetUnderWrite() override { return m_UserInfo.szUnderWrite; }
  DWORD GetUserField196() override { return m_UserInfo.dwField196; }
  DWORD GetUserExperience() override { return m_UserInfo.dwExperience; }
  DWORD GetUserField204() override { return m_UserInfo.dwField204; }
  BYTE GetMemberOrder() override { return m_UserInfo.cbMemberOrder; }
  BYTE GetMasterOrder() override { return m_UserInfo.cbMasterOrder; }
  // Returns a copy, so later changes to the record do not reach it.
  tagUserField236 GetUserField236() override;
  BYTE GetVipLevel() override { return m_UserInfo.cbVipLevel; }
  DWORD GetUserField272() override { return m_UserInfo.dwField272; }
  DWORD GetUserRight() override { return m_UserInfo.dwUserRight; }
  DWORD GetMasterRight() override { return m_UserInfo.dwMasterRight; }
  WORD GetTableID() override { return m_UserInfo.wTableID; }
  WORD GetChairID() override { return m_UserInfo.wChairID; }
  BYTE GetUserStatus() override { return m_UserInfo.cbUserStatus; }
  LONGLONG GetUserScore() override { return m_UserInfo.lScore; }
  LONGLONG GetUserField144() override { return m_UserInfo.lField144; }
  LONGLONG GetUserInsure() override { return m_UserInfo.lInsure; }
  DWORD GetUserField160() override { return m_UserInfo.dwField160; }
  LONGLONG GetUserField168() override { return m_UserInfo.lField168; }
  DWORD GetUserField176() override { return m_UserInfo.dwField176; }
  DWORD GetUserWinCount() override { return m_UserInfo.dwWinCount; }
  DWORD GetUserLostCount() override { return m_UserInfo.dwLostCount; }
  DWORD GetUserDrawCount() override { return m_UserInfo.dwDrawCount; }
  DWORD GetUserFleeCount() override { return m_UserInfo.dwFleeCount; }
  DWORD GetUserPlayCount() override;
  // The rates are percentages from 0 to 100 and are 0 for a user without games, because PlayRate
  // checks for a zero play count before it divides.
  float GetUserWinRate() override { return PlayRate(m_UserInfo.dwWinCount); }
  float GetUserLostRate() override { return PlayRate(m_UserInfo.dwLostCount); }
  float GetUserDrawRate() override { return PlayRate(m_UserInfo.dwDrawCount); }
  float GetUserFleeRate() override { return PlayRate(m_UserInfo.dwFleeCount); }
  BYTE GetUserCompanion() override { return m_cbCompanion; }
  // The value is stored unchecked; COMPANION_FRIEND is the one that raises the import order.
  void SetUserCompanion(BYTE cbCompanion) override { m_cbCompanion = cbCompanion; }
  LPCSTR GetUserNoteInfo() override { return m_szUserNote; }
  void SetUserNoteInfo(LPCSTR pszUserNote) override;

  // A user record with no user: every byte zero but the table and the chair.
  static void ResetUserInfo(tagUserInfo& UserInfo);
  // Back to the state of a new item, for the next user of a pooled item.
  void ResetForReuse();
  // What a manager clears once the user has left: the friend mark and the record.
  void ClearLeftUser();

 private:
  float PlayRate(DWORD dwCount);

  // ResetUserInfo sets table and chair to their invalid marks, while ClearLeftUser zeroes the
  // whole record, those two included.
  tagUserInfo m_UserInfo;
  tagCustomFaceInfo m_CustomFaceInfo;
  // ClearLeftUser leaves this value, the custom face and the note alone; only ResetForReuse clears
  // them, so it must run before another user gets the item.
  DWORD m_dwExtraData;
  // Kept outside the record, so replacing m_UserInfo does not change the friend mark.
  BYTE m_cbCompanion;
  char m_szUserNote[NAME_LEN];
};
