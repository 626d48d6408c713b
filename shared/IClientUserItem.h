// One user as the lobby and the game see it: the user record, the custom face, the friend mark
// and a private note. Game programs read tagUserInfo at these byte positions and call the
// interface in this slot order.
#pragma once

#include "CustomFaceInfo.h"
#include "UnknownEx.h"

#include <cstddef>

// ComponentHelper hands a name like this to LoadLibraryA without a folder, so the library is found
// through the normal Windows search order.
inline constexpr char RANKLORE_MODULE_NAME[] = "Ranklore.dll";

// Counts bytes, not characters: with its terminator a name has room for 15 double-byte characters.
// The three names fill bytes 12 to 107, so another length would move every field after them.
#define NAME_LEN 32
#define INVALID_TABLE 0xFFFF
// The largest WORD value, because 0 is a real chair. IClientKernel::SwitchViewChairID passes it
// through as 0xFFFF instead of rotating it.
#define INVALID_CHAIR 0xFFFF

// User status values the managers and the rooms test.
#define US_LOOKON 5
#define US_PLAYING 6

// Friend marks.
#define COMPANION_NULL 0
#define COMPANION_FRIEND 1
#define COMPANION_DETEST 2

struct tagUserInfo {
  DWORD dwUserID;
  DWORD dwGameID;
  DWORD dwGroupID;
  char szNickName[NAME_LEN];
  char szGroupName[NAME_LEN];
  char szUnderWrite[NAME_LEN];
  WORD wFaceID;
  BYTE cbReserved110[2];
  // Only the version is kept here; the pixels, 10004 bytes with their size, are reached through
  // GetCustomFaceInfo.
  DWORD dwCustomID;  // version of the custom face, 0 = none
  BYTE cbGender;
  BYTE cbMemberOrder;
  BYTE cbMasterOrder;
  BYTE cbReserved119;
  DWORD dwUserRight;
  DWORD dwMasterRight;
  WORD wTableID;
  WORD wChairID;
  BYTE cbUserStatus;
  BYTE cbReserved133[3];
  LONGLONG lScore;
  LONGLONG lField144;
  LONGLONG lInsure;
  DWORD dwField160;
  BYTE cbReserved164[4];
  LONGLONG lField168;
  DWORD dwField176;
  DWORD dwWinCount;
  DWORD dwLostCount;
  DWORD dwDrawCount;
  DWORD dwFleeCount;
  DWORD dwField196;
  DWORD dwExperience;
  DWORD dwField204;
  BYTE cbReserved208[28];
  // Starts at 236, after 28 reserved bytes from 208, and ends at 251.
  DWORD dwField236[4];
  BYTE cbReserved252[16];
  BYTE cbVipLevel;
  BYTE cbReserved269[3];
  DWORD dwField272;
  // Brings the size from 276 to 280, the next multiple of 8, as the LONGLONG fields require of the
  // whole record.
  BYTE cbReserved276[4];
};
// These checks stop the build when an edit moves a field, instead of letting game programs read
// the wrong bytes. A new value has to take over reserved bytes of the same size and position.
static_assert(sizeof(tagUserInfo) == 280);
static_assert(offsetof(tagUserInfo, dwUserID) == 0 && offsetof(tagUserInfo, dwGameID) == 4);
static_assert(offsetof(tagUserInfo, dwGroupID) == 8 && offsetof(tagUserInfo, szNickName) == 12);
static_assert(offsetof(tagUserInfo, szGroupName) == 44 && offsetof(tagUserInfo, szUnderWrite) == 76);
static_assert(offsetof(tagUserInfo, wFaceID) == 108 && offsetof(tagUserInfo, dwCustomID) == 112);
static_assert(offsetof(tagUserInfo, cbGender) == 116 && offsetof(tagUserInfo, cbMemberOrder) == 117);
static_assert(offsetof(tagUserInfo, cbMasterOrder) == 118 && offsetof(tagUserInfo, dwUserRight) == 120);
static_assert(offsetof(tagUserInfo, dwMasterRight) == 124 && offsetof(tagUserInfo, wTableID) == 128);
static_assert(offsetof(tagUserInfo, wChairID) == 130 && offsetof(tagUserInfo, cbUserStatus) == 132);
static_assert(offsetof(tagUserInfo, lScore) == 136 && offsetof(tagUserInfo, lField144) == 144);
static_assert(offsetof(tagUserInfo, lInsure) == 152 && offsetof(tagUserInfo, dwField160) == 160);
static_assert(offsetof(tagUserInfo, lField168) == 168 && offsetof(tagUserInfo, dwField176) == 176);
static_assert(offsetof(tagUserInfo, dwWinCount) == 180 && offsetof(tagUserInfo, dwLostCount) == 184);
static_assert(offsetof(tagUserInfo, dwDrawCount) == 188 && offsetof(tagUserInfo, dwFleeCount) == 192);
static_assert(offsetof(tagUserInfo, dwField196) == 196 && offsetof(tagUserInfo, dwExperience) == 200);
static_assert(offsetof(tagUserInfo, dwField204) == 204 && offsetof(tagUserInfo, cbReserved208) == 208);
static_assert(offsetof(tagUserInfo, dwField236) == 236 && offsetof(tagUserInfo, cbReserved252) == 252);
static_assert(offsetof(tagUserInfo, cbVipLevel) == 268 && offsetof(tagUserInfo, dwField272) == 272);

// The four words at 236, handed out as one value.
struct tagUserField236 {
  DWORD dwValue[4];
};
static_assert(sizeof(tagUserField236) == 16);

// ComponentHelper keeps only the address of the GUID it is given, so the GUID must outlive the
// helper; this one lasts for the whole process.
inline constexpr GUID IID_IClientUserItem = {0x22DFA4E3, 0xA6B9, 0x4716, {0x86, 0x46, 0xF8, 0xB1, 0x3B, 0x51, 0x2D, 0x7B}};
constexpr DWORD VER_IClientUserItem = INTERFACE_VERSION_CURRENT;
// ComponentHelper copies the name into a 32-byte field. These 20 characters fit, but one longer
// than 31 would be cut and the export not found.
inline constexpr char CLIENT_USER_ITEM_CREATE_PROC[] = "CreateClientUserItem";

// Callers built separately find each method by its slot number. Inserting, removing or reordering
// a virtual method would send their calls to a different one, so both sides must be rebuilt
// together.
struct IClientUserItem : public IUnknownEx {
  virtual INT GetImportOrder() = 0;
  // The pointer is not const, so a caller can write to the record through it, unlike the getters
  // below that return single values.
  virtual tagUserInfo* GetUserInfo() = 0;
  virtual tagCustomFaceInfo* GetCustomFaceInfo() = 0;
  virtual DWORD* GetExtraData() = 0;
  virtual WORD GetFaceID() = 0;
  virtual DWORD GetCustomID() = 0;
  virtual BYTE GetGender() = 0;
  virtual DWORD GetUserID() = 0;
  virtual DWORD GetGameID() = 0;
  virtual DWORD GetGroupID() = 0;
  virtual LPCSTR GetNickName() = 0;
  virtual LPCSTR GetGroupName() = 0;
  virtual LPCSTR GetUnderWrite() = 0;
  virtual DWORD GetUserField196() = 0;
  virtual DWORD GetUserExperience() = 0;
  virtual DWORD GetUserField204() = 0;
  virtual BYTE GetMemberOrder() = 0;
  virtual BYTE GetMasterOrder() = 0;
  virtual tagUserField236 GetUserField236() = 0;
  virtual BYTE GetVipLevel() = 0;
  virtual DWORD GetUserField272() = 0;
  virtual DWORD GetUserRight() = 0;
  virtual DWORD GetMasterRight() = 0;
  virtual WORD GetTableID() = 0;
  virtual WORD GetChairID() = 0;
  virtual BYTE GetUserStatus() = 0;
  virtual LONGLONG GetUserScore() = 0;
  virtual LONGLONG GetUserField144() = 0;
  virtual LONGLONG GetUserInsure() = 0;
  virtual DWORD GetUserField160() = 0;
  virtual LONGLONG GetUserField168() = 0;
  virtual DWORD GetUserField176() = 0;
  virtual DWORD GetUserWinCount() = 0;
  virtual DWORD GetUserLostCount() = 0;
  virtual DWORD GetUserDrawCount() = 0;
  virtual DWORD GetUserFleeCount() = 0;
  // tagUserInfo has no field for the play count or for the four rates that follow; it stores only
  // the win, lost, draw and flee counts.
  virtual DWORD GetUserPlayCount() = 0;
  virtual float GetUserWinRate() = 0;
  virtual float GetUserLostRate() = 0;
  virtual float GetUserDrawRate() = 0;
  virtual float GetUserFleeRate() = 0;
  virtual BYTE GetUserCompanion() = 0;
  // Takes one of the COMPANION_ values. Neither the mark nor the note has a field in tagUserInfo,
  // so a copy of that record carries neither.
  virtual void SetUserCompanion(BYTE cbCompanion) = 0;
  virtual LPCSTR GetUserNoteInfo() = 0;
  virtual void SetUserNoteInfo(LPCSTR pszUserNote) = 0;

 protected:
  // Protected, so code holding the interface cannot delete the object and has to call Release.
  // ComponentHelper does so before it frees the library, because the code that Release runs lives
  // there.
  virtual ~IClientUserItem() = default;
};
