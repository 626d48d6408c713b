// The user managers of a game room and of a game table, and the sink they tell every change.
#pragma once

#include "IClientUserItem.h"

// Defines how the users present in a room or at a table are kept as IClientUserItem objects and
// how changes to them reach one sink. ActiveUserItem takes the records of a user and returns the
// item, the search and enumeration methods find it again, and the Update methods take that item
// with a score, status, attribute or face record. The sink has a callback for each of these kinds
// of change. Until SetUserManagerSink has been given a sink, a change has no receiver.
#define MAX_CHAIR 100

// The score part of a user as the game server reports it.
struct tagUserScore {
  LONGLONG lScore;
  LONGLONG lInsure;
  DWORD dwField160;  // applied by the caller
  // Fills bytes 20 to 23 so that the 64-bit lField168 starts at 24, a multiple of 8. The five
  // DWORDs from offset 36 end at 56, again a multiple of 8, so no hidden padding follows them.
  BYTE cbReserved20[4];
  LONGLONG lField168;  // applied by the caller
  DWORD dwField176;    // applied by the caller
  DWORD dwWinCount;
  DWORD dwLostCount;
  DWORD dwDrawCount;
  DWORD dwFleeCount;
  DWORD dwExperience;
};
static_assert(sizeof(tagUserScore) == 56);
static_assert(offsetof(tagUserScore, lScore) == 0 && offsetof(tagUserScore, lInsure) == 8);
static_assert(offsetof(tagUserScore, dwField160) == 16 && offsetof(tagUserScore, lField168) == 24);
static_assert(offsetof(tagUserScore, dwField176) == 32 && offsetof(tagUserScore, dwWinCount) == 36);
static_assert(offsetof(tagUserScore, dwLostCount) == 40 && offsetof(tagUserScore, dwDrawCount) == 44);
static_assert(offsetof(tagUserScore, dwFleeCount) == 48 && offsetof(tagUserScore, dwExperience) == 52);

// The members take 5 bytes and WORD alignment adds one, which makes 6. That last byte has no name
// and may hold anything, so compare two records member by member, not with memcmp.
struct tagUserStatus {
  WORD wTableID;
  WORD wChairID;
  BYTE cbUserStatus;
};
static_assert(sizeof(tagUserStatus) == 6);
static_assert(offsetof(tagUserStatus, wChairID) == 2 && offsetof(tagUserStatus, cbUserStatus) == 4);

struct tagUserAttrib {
  BYTE cbCompanion;
};
static_assert(sizeof(tagUserAttrib) == 1);

inline constexpr GUID IID_IUserManagerSink = {0x6B48DEAF, 0x28F0, 0x4CD4, {0xBF, 0x08, 0x0D, 0x99, 0x93, 0x4E, 0x5D, 0x37}};
constexpr DWORD VER_IUserManagerSink = INTERFACE_VERSION_CURRENT;

struct IUserManagerSink : public IUnknownEx {
  virtual void OnUserItemActive(IClientUserItem* pIClientUserItem) = 0;
  virtual void OnUserItemDelete(IClientUserItem* pIClientUserItem) = 0;
  virtual void OnUserFaceUpdate(IClientUserItem* pIClientUserItem) = 0;
  // The type of the second argument alone selects among the three overloads. A class that declares
  // just one of them hides the other two from calls made through that class, and it stays abstract
  // until all three are implemented.
  virtual void OnUserItemUpdate(IClientUserItem* pIClientUserItem, const tagUserAttrib& LastUserAttrib) = 0;
  virtual void OnUserItemUpdate(IClientUserItem* pIClientUserItem, const tagUserStatus& LastUserStatus) = 0;
  virtual void OnUserItemUpdate(IClientUserItem* pIClientUserItem, const tagUserScore& LastUserScore) = 0;

 protected:
  // Protected and not virtual, so code that holds only a sink pointer cannot delete the object
  // through it.
  ~IUserManagerSink() = default;
};

inline constexpr GUID IID_IPlazaUserManager = {0xE733FB10, 0x4B3C, 0x442E, {0x8C, 0xC2, 0x37, 0x42, 0x8B, 0x67, 0x35, 0x0B}};
constexpr DWORD VER_IPlazaUserManager = INTERFACE_VERSION_CURRENT;
inline constexpr char PLAZA_USER_MANAGER_CREATE_PROC[] = "CreatePlazaUserManager";

// The users of one lobby game room, in order of arrival.
struct IPlazaUserManager : public IUnknownEx {
  virtual bool SetUserInformation(IUnknownEx* pIUnknownEx) = 0;
  // The compiler accepts any IUnknownEx here; whether the object really offers IUserManagerSink
  // shows only at run time.
  virtual bool SetUserManagerSink(IUnknownEx* pIUnknownEx) = 0;
  virtual bool DeleteUserItem(IClientUserItem* pIClientUserItem) = 0;
  virtual IClientUserItem* ActiveUserItem(const tagUserInfo& UserInfo, const tagCustomFaceInfo& CustomFaceInfo) = 0;
  virtual bool UpdateUserItemScore(IClientUserItem* pIClientUserItem, const tagUserScore& UserScore) = 0;
  virtual bool UpdateUserItemStatus(IClientUserItem* pIClientUserItem, const tagUserStatus& UserStatus) = 0;
  virtual bool UpdateUserItemAttrib(IClientUserItem* pIClientUserItem, const tagUserAttrib& UserAttrib) = 0;
  virtual bool UpdateUserCustomFace(IClientUserItem* pIClientUserItem, DWORD dwCustomID,
                                    const tagCustomFaceInfo& CustomFaceInfo) = 0;
  // The index is a WORD while GetActiveUserCount returns a DWORD. A WORD loop counter wraps from
  // 65,535 to 0, so it would never reach a larger count.
  virtual IClientUserItem* EnumUserItem(WORD wEnumIndex) = 0;
  virtual IClientUserItem* SearchUserByUserID(DWORD dwUserID) = 0;
  virtual IClientUserItem* SearchUserByGameID(DWORD dwGameID) = 0;
  virtual IClientUserItem* SearchUserByNickName(LPCSTR pszNickName) = 0;
  virtual DWORD GetActiveUserCount() = 0;

 protected:
  virtual ~IPlazaUserManager() = default;
};

inline constexpr GUID IID_IGameUserManager = {0x2E5D87FF, 0x3150, 0x4897, {0x8C, 0x1F, 0xBB, 0x3D, 0x29, 0xFC, 0x51, 0x2E}};
constexpr DWORD VER_IGameUserManager = INTERFACE_VERSION_CURRENT;
inline constexpr char GAME_USER_MANAGER_CREATE_PROC[] = "CreateGameUserManager";

// The users of one game table: chairs 0 to 99 and the lookers-on.
struct IGameUserManager : public IUnknownEx {
  virtual bool SetUserManagerSink(IUnknownEx* pIUnknownEx) = 0;
  // The void pointer carries no type: the caller must cast it to exactly the interface whose Guid
  // and version it passed, since a mismatch still compiles.
  virtual void* GetUserManagerSink(const GUID& Guid, DWORD dwQueryVer) = 0;
  virtual bool ResetUserItem() = 0;
  virtual bool DeleteUserItem(IClientUserItem* pIClientUserItem) = 0;
  // This manager has no SetUserInformation, unlike the one for rooms, so the companion mark and
  // the note come in with the call.
  virtual IClientUserItem* ActiveUserItem(const tagUserInfo& UserInfo, const tagCustomFaceInfo& CustomFaceInfo,
                                          BYTE cbCompanion, LPCSTR pszUserNote) = 0;
  virtual bool UpdateUserItemScore(IClientUserItem* pIClientUserItem, const tagUserScore& UserScore) = 0;
  virtual bool UpdateUserItemStatus(IClientUserItem* pIClientUserItem, const tagUserStatus& UserStatus) = 0;
  virtual bool UpdateUserItemAttrib(IClientUserItem* pIClientUserItem, const tagUserAttrib& UserAttrib) = 0;
  virtual bool UpdateUserCustomFace(IClientUserItem* pIClientUserItem, DWORD dwCustomID,
                                    const tagCustomFaceInfo& CustomFaceInfo) = 0;
  // Seated users and lookers-on are reached separately. A walk over the whole table needs chairs 0
  // to MAX_CHAIR - 1 here and then EnumLookonUserItem, as this interface offers no joint
  // enumeration and no user count.
  virtual IClientUserItem* GetTableUserItem(WORD wChairID) = 0;
  virtual IClientUserItem* EnumLookonUserItem(WORD wEnumIndex) = 0;
  virtual IClientUserItem* SearchUserByUserID(DWORD dwUserID) = 0;
  virtual IClientUserItem* SearchUserByGameID(DWORD dwGameID) = 0;
  virtual IClientUserItem* SearchUserByNickName(LPCSTR pszNickName) = 0;

 protected:
  virtual ~IGameUserManager() = default;
};
