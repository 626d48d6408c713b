// The game frame's client kernel as the game and the libraries beside it see it: the table
// (own user, users and lookers-on, chairs), the room's configuration, the game link to the lobby
// and the game clocks. Callers reach the operations through this slot order and read the
// attribute records at these byte positions.
#pragma once

#include "IClientUserItem.h"
#include "IStringMessage.h"
#include "UnknownEx.h"

#include <cstddef>

// The own user's place and rights, from the room's configuration.
struct tagUserAttribute {
  DWORD dwUserID;
  WORD wTableID;
  WORD wChairID;
  DWORD dwUserRight;
  DWORD dwMasterRight;
};
static_assert(sizeof(tagUserAttribute) == 16);
static_assert(offsetof(tagUserAttribute, wTableID) == 4 && offsetof(tagUserAttribute, wChairID) == 6);
static_assert(offsetof(tagUserAttribute, dwUserRight) == 8 && offsetof(tagUserAttribute, dwMasterRight) == 12);

// What the game tells the kernel about itself.
struct tagGameAttribute {
  WORD wKindID;
  WORD wChairCount;
  DWORD dwClientVersion;
  char szGameName[32];
};
static_assert(sizeof(tagGameAttribute) == 40);
static_assert(offsetof(tagGameAttribute, wChairCount) == 2 && offsetof(tagGameAttribute, dwClientVersion) == 4);
static_assert(offsetof(tagGameAttribute, szGameName) == 8);

// The room the game runs in, as the lobby sent it.
struct tagServerAttribute {
  WORD wKindID;
  WORD wServerID;
  WORD wServerType;    // 2 forbids looking on, 4 is a match room
  DWORD dwServerRule;  // 0x40 hides the table number in the title, 0x1 forbids table chat
  char szServerName[32];
  WORD wVideoPort;
  DWORD dwVideoAddr;  // IPv4 address of the table video server, network byte order
};
static_assert(sizeof(tagServerAttribute) == 52);
static_assert(offsetof(tagServerAttribute, wServerID) == 2 && offsetof(tagServerAttribute, wServerType) == 4);
static_assert(offsetof(tagServerAttribute, dwServerRule) == 8 && offsetof(tagServerAttribute, szServerName) == 12);
static_assert(offsetof(tagServerAttribute, wVideoPort) == 44 && offsetof(tagServerAttribute, dwVideoAddr) == 48);

inline constexpr GUID IID_IClientKernel = {0xB6F72CB2, 0x62A4, 0x42CC, {0xB6, 0x43, 0x26, 0x2F, 0xDA, 0x74, 0x11, 0x5C}};
constexpr DWORD VER_IClientKernel = INTERFACE_VERSION_CURRENT;

struct IClientKernel : public IUnknownEx {
  virtual bool InitClientKernel(LPCTSTR pszCommandLine) = 0;
  virtual bool AddUserEventSink(IUnknownEx* pIUnknownEx) = 0;
  virtual bool SetStringMessage(IUnknownEx* pIUnknownEx) = 0;
  virtual bool SetClientKernelSink(IUnknownEx* pIUnknownEx) = 0;
  virtual bool SetClientPropertySink(IUnknownEx* pIUnknownEx) = 0;
  virtual bool SetGameAttribute(WORD wKindID, WORD wChairCount, DWORD dwClientVersion, HICON hIcon,
                                LPCTSTR pszGameName) = 0;
  virtual bool ConnectLobbyLink() = 0;
  virtual bool CloseLobbyLink() = 0;
  virtual tagUserAttribute* GetUserAttribute() = 0;
  virtual tagGameAttribute* GetGameAttribute() = 0;
  virtual tagServerAttribute* GetServerAttribute() = 0;
  virtual bool IsSingleMode() = 0;
  virtual bool IsLookonMode() = 0;
  virtual bool IsAllowLookon() = 0;
  // Set once the lobby has ended the room's configuration.
  virtual bool IsServiceReady() = 0;
  virtual BYTE GetGameStatus() = 0;
  virtual void SetGameStatus(BYTE cbGameStatus) = 0;
  virtual WORD GetMeChairID() = 0;
  virtual IClientUserItem* GetMeUserItem() = 0;
  virtual IClientUserItem* GetTableUserItem(WORD wChairID) = 0;
  // Seated users first, then lookers-on.
  virtual IClientUserItem* SearchTableUserItem(DWORD dwUserID) = 0;
  virtual IClientUserItem* SearchUserByGameID(DWORD dwGameID) = 0;
  virtual IClientUserItem* SearchUserByNickName(LPCTSTR pszNickName) = 0;
  virtual IClientUserItem* EnumLookonUserItem(WORD wIndex) = 0;
  virtual bool SendSocketData(WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize) = 0;
  virtual bool SendSocketData(WORD wMainCmdID, WORD wSubCmdID) = 0;
  virtual bool SendProcessData(WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize) = 0;
  virtual bool SendProcessData(WORD wMainCmdID, WORD wSubCmdID) = 0;
  virtual bool SendProcessCommand(WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize) = 0;
  virtual bool SendUserReady(void* pData, WORD wDataSize) = 0;
  virtual bool SendUserLookon(DWORD dwUserID, bool bAllowLookon) = 0;
  virtual bool SendUserExpression(DWORD dwTargetUserID, WORD wItemIndex) = 0;
  virtual bool SendUserChatMessage(DWORD dwTargetUserID, LPCTSTR pszChatString, COLORREF crColor) = 0;
  virtual void ActiveTableside() = 0;
  // (chair + chair count * 3 / 2 - own chair) mod chair count; 0xFFFF for chair 0xFFFF or
  // while the kernel has no own user.
  virtual WORD SwitchViewChairID(WORD wChairID) = 0;
  virtual UINT GetClockID() = 0;
  virtual WORD GetClockChairID() = 0;
  virtual void KillGameClock(WORD wClockID) = 0;
  virtual void SetGameClock(WORD wChairID, WORD wClockID, UINT nElapse) = 0;
  virtual IStringMessage* GetStringMessage() = 0;
  virtual bool OnGameOptionChange() = 0;

 protected:
  ~IClientKernel() = default;
};
