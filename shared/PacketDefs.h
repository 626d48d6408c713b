// Heads of the records that travel: server packets, game-link packets and optional TLV items.
// All are little-endian and packed.
#pragma once

#include <windows.h>

#include <cstddef>

#pragma pack(push, 1)

// Heads every server packet.
struct TCP_Command {
  WORD wMainCmdID;
  WORD wSubCmdID;
};

// Heads every game-link packet.
struct IPC_Head {
  WORD wVersion;
  WORD wPacketSize;  // head included
  WORD wMainCmdID;
  WORD wSubCmdID;
};

// Heads each optional item appended to logon, user-service, user-entry and game-link packets.
struct tagTlvItemHead {
  WORD wDataSize;
  WORD wDataType;
};

#pragma pack(pop)

static_assert(sizeof(TCP_Command) == 4);
static_assert(offsetof(TCP_Command, wMainCmdID) == 0 && offsetof(TCP_Command, wSubCmdID) == 2);
static_assert(sizeof(IPC_Head) == 8);
static_assert(offsetof(IPC_Head, wVersion) == 0 && offsetof(IPC_Head, wPacketSize) == 2);
static_assert(offsetof(IPC_Head, wMainCmdID) == 4 && offsetof(IPC_Head, wSubCmdID) == 6);
static_assert(sizeof(tagTlvItemHead) == 4);
static_assert(offsetof(tagTlvItemHead, wDataSize) == 0 && offsetof(tagTlvItemHead, wDataType) == 2);

// Server packet bodies.
constexpr WORD SOCKET_BODY_MAX = 0x3FF0;

// Game-link packets.
constexpr WORD IPC_VERSION = 1;
constexpr WORD IPC_PACKET_MAX = 10240;
constexpr WORD IPC_DATA_MAX = IPC_PACKET_MAX - sizeof(IPC_Head);
static_assert(IPC_DATA_MAX == 10232);

// Packet kinds of a game-link WM_COPYDATA (its dwData).
constexpr DWORD IPC_IDENTIFIER_COMMAND = 0x0101;  // handed to the receiver inside the send
constexpr DWORD IPC_IDENTIFIER_DATA = 0x0201;     // queued by the receiver, handed on later
