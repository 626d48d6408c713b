// The game kind and game server records of the logon server's list replies, as received; the
// room window and the options keep whole copies of them. Little-endian and packed.
#pragma once

#include <windows.h>

#include <cstddef>

#pragma pack(push, 1)

struct tagGameKind {
  WORD wSortID;
  WORD wTypeID;
  WORD wKindID;
  WORD wReserved;
  DWORD dwPatchVersion;
  DWORD dwOnLineCount;
  DWORD dwClientVersion;  // packed as CTQService::GetModuleVersion gives it
  BYTE cbReserved[8];
  char szKindName[32];
  char szProcessName[32];  // relative to the work directory
};

// Bits of tagGameServer::wListFlags.
constexpr WORD SERVER_LIST_SKIP = 0x04;
constexpr WORD SERVER_LIST_KIND_WITHDRAWN = 0x10;

struct tagGameServer {
  WORD wSortID;
  WORD wKindID;
  WORD wServerID;  // 0: the room is closed
  WORD wReserved;
  WORD wServerPort;
  WORD wMaxUserCount;
  DWORD dwServerAddr;
  DWORD dwOnLineCount;
  BYTE cbReserved1[44];
  char szServerName[32];
  BYTE cbReserved2[32];
  BYTE cbServerOption;
  BYTE cbReserved3[11];
  WORD wListFlags;
  BYTE cbReserved4[18];
};

#pragma pack(pop)

static_assert(sizeof(tagGameKind) == 92);
static_assert(offsetof(tagGameKind, wSortID) == 0 && offsetof(tagGameKind, wTypeID) == 2);
static_assert(offsetof(tagGameKind, wKindID) == 4 && offsetof(tagGameKind, dwPatchVersion) == 8);
static_assert(offsetof(tagGameKind, dwOnLineCount) == 12 && offsetof(tagGameKind, dwClientVersion) == 16);
static_assert(offsetof(tagGameKind, szKindName) == 28 && offsetof(tagGameKind, szProcessName) == 60);

static_assert(sizeof(tagGameServer) == 160);
static_assert(offsetof(tagGameServer, wSortID) == 0 && offsetof(tagGameServer, wKindID) == 2);
static_assert(offsetof(tagGameServer, wServerID) == 4 && offsetof(tagGameServer, wServerPort) == 8);
static_assert(offsetof(tagGameServer, wMaxUserCount) == 10 && offsetof(tagGameServer, dwServerAddr) == 12);
static_assert(offsetof(tagGameServer, dwOnLineCount) == 16 && offsetof(tagGameServer, szServerName) == 64);
static_assert(offsetof(tagGameServer, cbServerOption) == 128 && offsetof(tagGameServer, wListFlags) == 140);
