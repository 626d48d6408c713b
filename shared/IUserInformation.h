// The friends store: users marked as friend or detested, with their game ID, nickname and the
// player's note, kept on the local machine.
#pragma once

#include "IClientUserItem.h"

struct tagCompanionInfo {
  DWORD dwUserID;
  DWORD dwGameID;
  BYTE cbCompanion;  // COMPANION_FRIEND or COMPANION_DETEST
  char szUserNote[NAME_LEN];
  char szNickName[NAME_LEN];
  BYTE cbReserved73[3];
};
static_assert(sizeof(tagCompanionInfo) == 76);
static_assert(offsetof(tagCompanionInfo, dwUserID) == 0 && offsetof(tagCompanionInfo, dwGameID) == 4);
static_assert(offsetof(tagCompanionInfo, cbCompanion) == 8 && offsetof(tagCompanionInfo, szUserNote) == 9);
static_assert(offsetof(tagCompanionInfo, szNickName) == 41);

inline constexpr GUID IID_IUserCompanionSink = {0xD687FFA9, 0x21CA, 0x47EC, {0x8A, 0x99, 0x7D, 0xB9, 0xEC, 0xF0, 0x6B, 0x96}};
constexpr DWORD VER_IUserCompanionSink = INTERFACE_VERSION_CURRENT;

struct IUserCompanionSink : public IUnknownEx {
  virtual bool OnCompanionInsert(tagCompanionInfo* pCompanionInfo) = 0;
  // Keeps slot 3 in its place; the store never calls it.
  virtual bool OnCompanionReserved(tagCompanionInfo* pCompanionInfo) { return true; }
  virtual bool OnCompanionUpdate(tagCompanionInfo* pCompanionInfo) = 0;

 protected:
  ~IUserCompanionSink() = default;
};

inline constexpr GUID IID_IUserInformation = {0x77084681, 0xF172, 0x4352, {0xA3, 0x27, 0x11, 0x22, 0x17, 0x03, 0x3C, 0x47}};
constexpr DWORD VER_IUserInformation = INTERFACE_VERSION_CURRENT;

struct IUserInformation : public IUnknownEx {
  virtual bool LoadInformation() = 0;
  virtual bool SetUserCompanionSink(IUnknownEx* pIUnknownEx) = 0;
  virtual tagCompanionInfo* EmunCompanionInfo(WORD wIndex) = 0;
  virtual tagCompanionInfo* SearchCompanionInfo(DWORD dwUserID) = 0;
  virtual tagCompanionInfo* InsertCompanionInfo(IClientUserItem* pIClientUserItem, BYTE cbCompanion) = 0;

 protected:
  ~IUserInformation() = default;
};
