/*
 * Keeps the user items of a lobby room and of a game table, and tells an optional sink about
 * arrivals, changes and departures. An arriving user's record is copied into an item taken from a
 * spare pool, and a deleted user's item returns to the pool instead of being freed. The lobby
 * manager holds a list with two ID indexes and shares its pool with the other lobby managers; the
 * table manager holds chair slots, a list of lookers-on and a pool of its own. Both send updates
 * through the same helpers, which write the item first and then call the sink.
 */
#include "UserManager.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The items released by plaza managers; they live until the process (or the library) ends.
class CUserItemStorage {
 public:
  // Frees pooled items only, so a manager has to hand over its active items before this runs.
  ~CUserItemStorage() {
    for (INT_PTR i = 0; i < m_Items.GetCount(); ++i) delete m_Items[i];
  }
  CClientUserItemArray m_Items;
};

// The cast is not checked at run time, so pass only an item already found in one of the manager's
// own containers.
CClientUserItem* ToUserItem(IClientUserItem* pIClientUserItem) {
  return static_cast<CClientUserItem*>(pIClientUserItem);
}

// Texts from the server end inside their fields, so every reader of the item stops there.
void CopyUserInfo(CClientUserItem* pUserItem, const tagUserInfo& UserInfo) {
  tagUserInfo* pUserInfo = pUserItem->GetUserInfo();
  std::memcpy(pUserInfo, &UserInfo, sizeof(UserInfo));
  // The last place of each field is overwritten: a text that fills its whole field loses its final
  // character, and a shorter one reads as before.
  pUserInfo->szNickName[NAME_LEN - 1] = 0;
  pUserInfo->szGroupName[NAME_LEN - 1] = 0;
  pUserInfo->szUnderWrite[NAME_LEN - 1] = 0;
}

// Compares addresses without reading through the pointer asked for, so null or an item of another
// manager simply gives -1.
INT_PTR FindUserItem(const CClientUserItemArray& Items, const IClientUserItem* pIClientUserItem) {
  for (INT_PTR i = 0; i < Items.GetCount(); ++i)
    if (Items[i] == pIClientUserItem) return i;
  return -1;
}

// The update operations both managers share; each hands the sink the values it replaced. A null
// item changes nothing and fails.
bool UpdateScore(IUserManagerSink* pSink, IClientUserItem* pIClientUserItem, const tagUserScore& UserScore) {
  if (pIClientUserItem == nullptr) return false;
  tagUserInfo* pUserInfo = pIClientUserItem->GetUserInfo();
  // The old values are saved before the record is overwritten, because the sink is called last.
  // When lScore goes from 100 to 150, the sink gets 100 in LastScore and reads 150 from the item.
  tagUserScore LastScore = {};
  LastScore.lScore = pUserInfo->lScore;
  LastScore.lInsure = pUserInfo->lInsure;
  LastScore.dwWinCount = pUserInfo->dwWinCount;
  LastScore.dwLostCount = pUserInfo->dwLostCount;
  LastScore.dwDrawCount = pUserInfo->dwDrawCount;
  LastScore.dwFleeCount = pUserInfo->dwFleeCount;
  LastScore.dwExperience = pUserInfo->dwExperience;
  pUserInfo->lScore = UserScore.lScore;
  pUserInfo->lInsure = UserScore.lInsure;
  pUserInfo->dwWinCount = UserScore.dwWinCount;
  pUserInfo->dwLostCount = UserScore.dwLostCount;
  pUserInfo->dwDrawCount = UserScore.dwDrawCount;
  pUserInfo->dwFleeCount = UserScore.dwFleeCount;
  pUserInfo->dwExperience = UserScore.dwExperience;
  if (pSink != nullptr) pSink->OnUserItemUpdate(pIClientUserItem, LastScore);
  return true;
}

bool UpdateStatus(IUserManagerSink* pSink, IClientUserItem* pIClientUserItem, const tagUserStatus& UserStatus) {
  if (pIClientUserItem == nullptr) return false;
  tagUserInfo* pUserInfo = pIClientUserItem->GetUserInfo();
  // The braces fill tagUserStatus by position, so table, chair and status must follow the order of
  // its members.
  tagUserStatus LastStatus = {pUserInfo->wTableID, pUserInfo->wChairID, pUserInfo->cbUserStatus};
  // Only the record changes. The game manager's chair slots and list of lookers-on are not
  // touched, so an item keeps the place it was given on arrival.
  pUserInfo->wTableID = UserStatus.wTableID;
  pUserInfo->wChairID = UserStatus.wChairID;
  pUserInfo->cbUserStatus = UserStatus.cbUserStatus;
  if (pSink != nullptr) pSink->OnUserItemUpdate(pIClientUserItem, LastStatus);
  return true;
}

bool UpdateAttrib(IUserManagerSink* pSink, IClientUserItem* pIClientUserItem, const tagUserAttrib& UserAttrib) {
  if (pIClientUserItem == nullptr) return false;
  // The mark changes on the item alone; the companion store behind IUserInformation is not written
  // here.
  tagUserAttrib LastAttrib = {pIClientUserItem->GetUserCompanion()};
  pIClientUserItem->SetUserCompanion(UserAttrib.cbCompanion);
  if (pSink != nullptr) pSink->OnUserItemUpdate(pIClientUserItem, LastAttrib);
  return true;
}

bool UpdateCustomFace(IUserManagerSink* pSink, IClientUserItem* pIClientUserItem, DWORD dwCustomID,
                      const tagCustomFaceInfo& CustomFaceInfo) {
  if (pIClientUserItem == nullptr) return false;
  pIClientUserItem->GetUserInfo()->dwCustomID = dwCustomID;
  std::memcpy(pIClientUserItem->GetCustomFaceInfo(), &CustomFaceInfo, sizeof(CustomFaceInfo));
  // The face event carries just the item, so a sink that needs the old face or custom ID must have
  // kept them itself.
  if (pSink != nullptr) pSink->OnUserFaceUpdate(pIClientUserItem);
  return true;
}

// Takes the most recently released item of a pool, or makes a new one; null when it cannot be made.
CClientUserItem* TakeUserItem(CClientUserItemArray& SparePool) {
  // The pool works as a stack: after A and then B are released, B is handed out first and A stays.
  INT_PTR nSpareCount = SparePool.GetCount();
  if (nSpareCount > 0) {
    CClientUserItem* pUserItem = SparePool[nSpareCount - 1];
    SparePool.RemoveAt(nSpareCount - 1);
    pUserItem->ResetForReuse();
    return pUserItem;
  }
  // A throwing new would bypass the null checks with which both ActiveUserItem methods report
  // failure.
  return new (std::nothrow) CClientUserItem();
}

}  // namespace

//////////////////////////////////////////////////////////////////////////////////////////////////
// Index of active items

void CUserItemIndex::Insert(DWORD dwKey, CClientUserItem* pUserItem) {
  // The lookup creates an entry for a new key, recognised by its null pFirst. Later items of the
  // key queue up in order of arrival: A, B, C give pFirst A and Others B, C.
  tagKeyItems& Items = m_Items[dwKey];
  if (Items.pFirst == nullptr)
    Items.pFirst = pUserItem;
  else
    Items.Others.push_back(pUserItem);
}

void CUserItemIndex::Remove(DWORD dwKey, CClientUserItem* pUserItem) {
  auto it = m_Items.find(dwKey);
  if (it == m_Items.end()) return;
  tagKeyItems& Items = it->second;
  if (Items.pFirst == pUserItem) {
    // When a key's only item leaves, the whole entry goes, so a stored entry has a non-null pFirst
    // and First can return it unchecked.
    if (Items.Others.empty()) {
      m_Items.erase(it);
      // Items refers into the erased entry, so nothing may use it after this point.
      return;
    }
    // The next oldest item moves up before it is dropped from Others: removing A from A, B, C
    // leaves pFirst B and Others C.
    Items.pFirst = Items.Others.front();
    Items.Others.erase(Items.Others.begin());
    return;
  }
  // std::remove keeps the order of the remaining items, and an item that is not listed changes
  // nothing.
  Items.Others.erase(std::remove(Items.Others.begin(), Items.Others.end(), pUserItem), Items.Others.end());
}

CClientUserItem* CUserItemIndex::First(DWORD dwKey) const {
  // Uses find because operator[] would add an empty entry for each unknown key that is searched.
  auto it = m_Items.find(dwKey);
  return it == m_Items.end() ? nullptr : it->second.pFirst;
}

//////////////////////////////////////////////////////////////////////////////////////////////////
// Plaza user manager

CClientUserItemArray& CPlazaUserManager::UserItemStorage() {
  // Built on the first call and the same object afterwards, which is how an item released by one
  // plaza manager can serve another.
  static CUserItemStorage Storage;
  return Storage.m_Items;
}

CPlazaUserManager::~CPlazaUserManager() {
  CClientUserItemArray& Storage = UserItemStorage();
  // Active items go to the pool rather than being deleted, so pointers kept elsewhere outlive the
  // manager. No delete event is sent and the records are not cleared; TakeUserItem resets an item
  // when it is used again.
  for (INT_PTR i = 0; i < m_UserItemActive.GetCount(); ++i) Storage.Add(m_UserItemActive[i]);
  m_UserItemActive.FreeMemory();
}

void* CPlazaUserManager::QueryInterface(const GUID& Guid, DWORD dwQueryVer) {
  QUERYINTERFACE(IPlazaUserManager, Guid, dwQueryVer);
  QUERYINTERFACE_IUNKNOWNEX(IPlazaUserManager, Guid, dwQueryVer);
  return nullptr;
}

bool CPlazaUserManager::SetUserInformation(IUnknownEx* pIUnknownEx) {
  // The member takes the result even when the query fails, so an unsuitable object also drops the
  // one set before. A null argument counts as success.
  m_pIUserInformation = QuerySinkInterface<IUserInformation>(pIUnknownEx, IID_IUserInformation, VER_IUserInformation);
  return pIUnknownEx == nullptr || m_pIUserInformation != nullptr;
}

bool CPlazaUserManager::SetUserManagerSink(IUnknownEx* pIUnknownEx) {
  m_pIUserManagerSink = QuerySinkInterface<IUserManagerSink>(pIUnknownEx, IID_IUserManagerSink, VER_IUserManagerSink);
  return pIUnknownEx == nullptr || m_pIUserManagerSink != nullptr;
}

bool CPlazaUserManager::DeleteUserItem(IClientUserItem* pIClientUserItem) {
  // Membership is settled first, so a null, foreign or already deleted item fails without an
  // event.
  INT_PTR nIndex = FindUserItem(m_UserItemActive, pIClientUserItem);
  if (nIndex < 0) return false;
  CClientUserItem* pUserItem = m_UserItemActive[nIndex];
  m_UserItemActive.RemoveAt(nIndex);
  // The indexes are searched by the IDs still in the record, so both removals must come before
  // ClearLeftUser. An entry left behind would let a search return a user who has gone.
  m_UserIDIndex.Remove(pUserItem->GetUserID(), pUserItem);
  m_GameIDIndex.Remove(pUserItem->GetGameID(), pUserItem);
  UserItemStorage().Add(pUserItem);
  // The item has left the list and the indexes, so the sink's searches no longer find it, but its
  // record is not cleared yet, so the sink can still read who left.
  if (m_pIUserManagerSink != nullptr) m_pIUserManagerSink->OnUserItemDelete(pUserItem);
  pUserItem->ClearLeftUser();
  return true;
}

IClientUserItem* CPlazaUserManager::ActiveUserItem(const tagUserInfo& UserInfo, const tagCustomFaceInfo& CustomFaceInfo) {
  CClientUserItem* pUserItem = TakeUserItem(UserItemStorage());
  if (pUserItem == nullptr) return nullptr;
  m_UserItemActive.Add(pUserItem);

  tagCompanionInfo* pCompanionInfo = nullptr;
  if (m_pIUserInformation != nullptr) pCompanionInfo = m_pIUserInformation->SearchCompanionInfo(UserInfo.dwUserID);
  if (pCompanionInfo != nullptr) {
    pUserItem->SetUserCompanion(pCompanionInfo->cbCompanion);
    pUserItem->SetUserNoteInfo(pCompanionInfo->szUserNote);
  } else {
    // A user the companion store does not know, or any user while no store is set, gets a neutral
    // mark and an empty note.
    pUserItem->SetUserCompanion(COMPANION_NULL);
    pUserItem->SetUserNoteInfo("");
  }
  CopyUserInfo(pUserItem, UserInfo);
  std::memcpy(pUserItem->GetCustomFaceInfo(), &CustomFaceInfo, sizeof(CustomFaceInfo));
  // Indexing has to follow CopyUserInfo, since the keys are read from the item. DeleteUserItem
  // later looks for the same values.
  m_UserIDIndex.Insert(pUserItem->GetUserID(), pUserItem);
  m_GameIDIndex.Insert(pUserItem->GetGameID(), pUserItem);

  // By now the item is filled, listed and indexed, so the sink can read it or search for it.
  if (m_pIUserManagerSink != nullptr) m_pIUserManagerSink->OnUserItemActive(pUserItem);

  // The store follows a friend's new game ID or nickname.
  if (pCompanionInfo != nullptr) {
    bool bGameIDChanged = pCompanionInfo->dwGameID != UserInfo.dwGameID;
    // The comparison uses the item's nickname, already cut to fit its field, rather than the raw
    // text from the server.
    bool bNickNameChanged = std::strncmp(pCompanionInfo->szNickName, pUserItem->GetNickName(), NAME_LEN) != 0;
    // Either difference is enough, and an arrival that matches the stored entry writes nothing.
    // InsertCompanionInfo gets the stored companion value, so the relation itself stays the same.
    if (bGameIDChanged || bNickNameChanged)
      m_pIUserInformation->InsertCompanionInfo(pUserItem, pCompanionInfo->cbCompanion);
  }
  return pUserItem;
}

bool CPlazaUserManager::UpdateUserItemScore(IClientUserItem* pIClientUserItem, const tagUserScore& UserScore) {
  return UpdateScore(m_pIUserManagerSink, pIClientUserItem, UserScore);
}

bool CPlazaUserManager::UpdateUserItemStatus(IClientUserItem* pIClientUserItem, const tagUserStatus& UserStatus) {
  return UpdateStatus(m_pIUserManagerSink, pIClientUserItem, UserStatus);
}

bool CPlazaUserManager::UpdateUserItemAttrib(IClientUserItem* pIClientUserItem, const tagUserAttrib& UserAttrib) {
  return UpdateAttrib(m_pIUserManagerSink, pIClientUserItem, UserAttrib);
}

bool CPlazaUserManager::UpdateUserCustomFace(IClientUserItem* pIClientUserItem, DWORD dwCustomID,
                                             const tagCustomFaceInfo& CustomFaceInfo) {
  return UpdateCustomFace(m_pIUserManagerSink, pIClientUserItem, dwCustomID, CustomFaceInfo);
}

IClientUserItem* CPlazaUserManager::EnumUserItem(WORD wEnumIndex) {
  // Valid positions run from 0 to the count minus one; null beyond them lets a caller loop until
  // it sees null.
  if (wEnumIndex >= m_UserItemActive.GetCount()) return nullptr;
  return m_UserItemActive[wEnumIndex];
}

IClientUserItem* CPlazaUserManager::SearchUserByUserID(DWORD dwUserID) {
  return m_UserIDIndex.First(dwUserID);
}

IClientUserItem* CPlazaUserManager::SearchUserByGameID(DWORD dwGameID) {
  return m_GameIDIndex.First(dwGameID);
}

IClientUserItem* CPlazaUserManager::SearchUserByNickName(LPCSTR pszNickName) {
  if (pszNickName == nullptr) return nullptr;
  // Nicknames have no index, so the list is scanned with a case-sensitive comparison. An item's
  // name ends within NAME_LEN, so a search text of NAME_LEN characters or more matches no one.
  for (INT_PTR i = 0; i < m_UserItemActive.GetCount(); ++i)
    if (std::strncmp(m_UserItemActive[i]->GetNickName(), pszNickName, NAME_LEN) == 0) return m_UserItemActive[i];
  return nullptr;
}

//////////////////////////////////////////////////////////////////////////////////////////////////
// Game user manager

CGameUserManager::CGameUserManager() { std::memset(m_pTableUserItem, 0, sizeof(m_pTableUserItem)); }

CGameUserManager::~CGameUserManager() {
  // An item stands on a chair, among the lookers-on or in the pool, and in just one of them, so
  // nothing is deleted twice. Empty chairs are null, which delete accepts.
  for (CClientUserItem* pUserItem : m_pTableUserItem) delete pUserItem;
  for (INT_PTR i = 0; i < m_UserItemLookon.GetCount(); ++i) delete m_UserItemLookon[i];
  for (INT_PTR i = 0; i < m_UserItemStorage.GetCount(); ++i) delete m_UserItemStorage[i];
}

void* CGameUserManager::QueryInterface(const GUID& Guid, DWORD dwQueryVer) {
  QUERYINTERFACE(IGameUserManager, Guid, dwQueryVer);
  QUERYINTERFACE_IUNKNOWNEX(IGameUserManager, Guid, dwQueryVer);
  return nullptr;
}

bool CGameUserManager::SetUserManagerSink(IUnknownEx* pIUnknownEx) {
  m_pIUserManagerSink = QuerySinkInterface<IUserManagerSink>(pIUnknownEx, IID_IUserManagerSink, VER_IUserManagerSink);
  return pIUnknownEx == nullptr || m_pIUserManagerSink != nullptr;
}

void* CGameUserManager::GetUserManagerSink(const GUID& Guid, DWORD dwQueryVer) {
  if (m_pIUserManagerSink == nullptr) return nullptr;
  return m_pIUserManagerSink->QueryInterface(Guid, dwQueryVer);
}

bool CGameUserManager::ResetUserItem() {
  // The reference lets the loop empty the slot itself. The sink gets no delete events from a
  // reset, and the records are not cleared here.
  for (CClientUserItem*& pUserItem : m_pTableUserItem) {
    if (pUserItem != nullptr) m_UserItemStorage.Add(pUserItem);
    pUserItem = nullptr;
  }
  // The pointers are pooled before the list drops them, or the items would be lost. With A and B
  // seated, C and D looking on and an empty pool, the pool becomes A, B, C, D and the next arrival
  // takes D.
  m_UserItemStorage.Append(m_UserItemLookon);
  m_UserItemLookon.RemoveAll();
  return true;
}

void CGameUserManager::RetireUserItem(CClientUserItem* pUserItem) {
  // The caller must already have taken the item off its chair or out of the list; otherwise it
  // would be held twice and the destructor would delete it twice.
  m_UserItemStorage.Add(pUserItem);
  if (m_pIUserManagerSink != nullptr) m_pIUserManagerSink->OnUserItemDelete(pUserItem);
  pUserItem->ClearLeftUser();
}

// An item is found by pointer wherever it stands, so a user whose status or chair changed
// since it was placed can still leave.
bool CGameUserManager::DeleteUserItem(IClientUserItem* pIClientUserItem) {
  // Empty chairs hold null, so without this test a null argument would match the first empty chair
  // in the loop below.
  if (pIClientUserItem == nullptr) return false;
  INT_PTR nLookonIndex = FindUserItem(m_UserItemLookon, pIClientUserItem);
  if (nLookonIndex >= 0) {
    m_UserItemLookon.RemoveAt(nLookonIndex);
    RetireUserItem(ToUserItem(pIClientUserItem));
    return true;
  }
  for (CClientUserItem*& pUserItem : m_pTableUserItem) {
    if (pUserItem == pIClientUserItem) {
      // The slot is emptied before the delete event, so a sink that looks at the chair finds no
      // one there.
      pUserItem = nullptr;
      RetireUserItem(ToUserItem(pIClientUserItem));
      return true;
    }
  }
  return false;
}

IClientUserItem* CGameUserManager::ActiveUserItem(const tagUserInfo& UserInfo, const tagCustomFaceInfo& CustomFaceInfo,
                                                  BYTE cbCompanion, LPCSTR pszUserNote) {
  // Lookers-on need a valid chair number too. The test comes before an item is taken, so a refused
  // user leaves the pool as it was.
  if (UserInfo.wChairID >= MAX_CHAIR) return nullptr;
  // The new item is taken before a replaced one is retired, so the two cannot be the same object.
  CClientUserItem* pUserItem = TakeUserItem(m_UserItemStorage);
  if (pUserItem == nullptr) return nullptr;

  // A looker-on names a chair without occupying it: one who arrives for chair 3 leaves the user
  // seated there in place.
  if (UserInfo.cbUserStatus == US_LOOKON) {
    m_UserItemLookon.Add(pUserItem);
  } else {
    // A user still on the chair leaves it as if deleted, so no holder keeps seeing it there.
    CClientUserItem* pReplacedItem = m_pTableUserItem[UserInfo.wChairID];
    m_pTableUserItem[UserInfo.wChairID] = pUserItem;
    if (pReplacedItem != nullptr) RetireUserItem(pReplacedItem);
  }

  CopyUserInfo(pUserItem, UserInfo);
  std::memcpy(pUserItem->GetCustomFaceInfo(), &CustomFaceInfo, sizeof(CustomFaceInfo));
  pUserItem->SetUserCompanion(cbCompanion);
  pUserItem->SetUserNoteInfo(pszUserNote);

  if (m_pIUserManagerSink != nullptr) m_pIUserManagerSink->OnUserItemActive(pUserItem);
  return pUserItem;
}

bool CGameUserManager::UpdateUserItemScore(IClientUserItem* pIClientUserItem, const tagUserScore& UserScore) {
  return UpdateScore(m_pIUserManagerSink, pIClientUserItem, UserScore);
}

bool CGameUserManager::UpdateUserItemStatus(IClientUserItem* pIClientUserItem, const tagUserStatus& UserStatus) {
  return UpdateStatus(m_pIUserManagerSink, pIClientUserItem, UserStatus);
}

bool CGameUserManager::UpdateUserItemAttrib(IClientUserItem* pIClientUserItem, const tagUserAttrib& UserAttrib) {
  return UpdateAttrib(m_pIUserManagerSink, pIClientUserItem, UserAttrib);
}

bool CGameUserManager::UpdateUserCustomFace(IClientUserItem* pIClientUserItem, DWORD dwCustomID,
                                            const tagCustomFaceInfo& CustomFaceInfo) {
  return UpdateCustomFace(m_pIUserManagerSink, pIClientUserItem, dwCustomID, CustomFaceInfo);
}

IClientUserItem* CGameUserManager::GetTableUserItem(WORD wChairID) {
  if (wChairID >= MAX_CHAIR) return nullptr;
  return m_pTableUserItem[wChairID];
}

IClientUserItem* CGameUserManager::EnumLookonUserItem(WORD wEnumIndex) {
  if (wEnumIndex >= m_UserItemLookon.GetCount()) return nullptr;
  return m_UserItemLookon[wEnumIndex];
}

// Seated users first, chair by chair, then the lookers-on in order of arrival.
template <class Match>
IClientUserItem* CGameUserManager::SearchUserItem(Match IsMatch) {
  // Reads the current records at each search, so there is no index to keep in step when items come
  // and go.
  for (CClientUserItem* pUserItem : m_pTableUserItem)
    if (pUserItem != nullptr && IsMatch(pUserItem)) return pUserItem;
  for (INT_PTR i = 0; i < m_UserItemLookon.GetCount(); ++i)
    if (IsMatch(m_UserItemLookon[i])) return m_UserItemLookon[i];
  return nullptr;
}

IClientUserItem* CGameUserManager::SearchUserByUserID(DWORD dwUserID) {
  return SearchUserItem([dwUserID](CClientUserItem* pUserItem) { return pUserItem->GetUserID() == dwUserID; });
}

IClientUserItem* CGameUserManager::SearchUserByGameID(DWORD dwGameID) {
  return SearchUserItem([dwGameID](CClientUserItem* pUserItem) { return pUserItem->GetGameID() == dwGameID; });
}

IClientUserItem* CGameUserManager::SearchUserByNickName(LPCSTR pszNickName) {
  if (pszNickName == nullptr) return nullptr;
  return SearchUserItem(
      [pszNickName](CClientUserItem* pUserItem) { return std::strncmp(pUserItem->GetNickName(), pszNickName, NAME_LEN) == 0; });
}
