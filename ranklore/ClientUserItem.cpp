/*
 * Holds one user's record, custom face, friend mark and note, and computes the values that are not
 * stored. The constructor runs ResetForReuse, so new and reused items start out alike. The play
 * count is summed from the four result counters on each call, and the rates are percentages of
 * that sum.
 */
#include "ClientUserItem.h"

#include <cstring>

CClientUserItem::CClientUserItem() { ResetForReuse(); }

void CClientUserItem::ResetUserInfo(tagUserInfo& UserInfo) {
  std::memset(&UserInfo, 0, sizeof(UserInfo));
  UserInfo.wTableID = INVALID_TABLE;
  UserInfo.wChairID = INVALID_CHAIR;
}

void CClientUserItem::ResetForReuse() {
  ResetUserInfo(m_UserInfo);
  std::memset(&m_CustomFaceInfo, 0, sizeof(m_CustomFaceInfo));
  m_dwExtraData = 0;
  m_cbCompanion = COMPANION_NULL;
  std::memset(m_szUserNote, 0, sizeof(m_szUserNote));
}

void CClientUserItem::ClearLeftUser() {
  m_cbCompanion = COMPANION_NULL;
  std::memset(&m_UserInfo, 0, sizeof(m_UserInfo));
}

void* CClientUserItem::QueryInterface(const GUID& Guid, DWORD dwQueryVer) {
  QUERYINTERFACE(IClientUserItem, Guid, dwQueryVer);
  QUERYINTERFACE_IUNKNOWNEX(IClientUserItem, Guid, dwQueryVer);
  return nullptr;
}

// Master order weighs most, then the friend mark, then member order: a friend with member order 3
// and master order 1 gets 1000 + 300 + 10000 = 11300.
INT CClientUserItem::GetImportOrder() {
  INT nOrder = 0;
  if (m_cbCompanion == COMPANION_FRIEND) nOrder += 1000;
  nOrder += m_UserInfo.cbMemberOrder * 100;
  nOrder += m_UserInfo.cbMasterOrder * 10000;
  return nOrder;
}

tagUserField236 CClientUserItem::GetUserField236() {
  tagUserField236 Field;
  std::memcpy(Field.dwValue, m_UserInfo.dwField236, sizeof(Field.dwValue));
  return Field;
}

DWORD CClientUserItem::GetUserPlayCount() {
  return m_UserInfo.dwWinCount + m_UserInfo.dwLostCount + m_UserInfo.dwDrawCount + m_UserInfo.dwFleeCount;
}

float CClientUserItem::PlayRate(DWORD dwCount) {
  DWORD dwPlayCount = GetUserPlayCount();
  if (dwPlayCount == 0) return 0.0f;
  // Working in double keeps the product from wrapping at 32 bits; 3 of 12 games give 25.0.
  return static_cast<float>(static_cast<double>(dwCount) * 100.0 / static_cast<double>(dwPlayCount));
}

void CClientUserItem::SetUserNoteInfo(LPCSTR pszUserNote) {
  // A null note leaves the old one in place; an empty string clears it.
  if (pszUserNote == nullptr) return;
  lstrcpynA(m_szUserNote, pszUserNote, sizeof(m_szUserNote));
}
