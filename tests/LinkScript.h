// The exchange a lobby-side and a game-side program run over the game link to show that it
// works between two processes. The game side is the program "linkgame".
#pragma once

#include <windows.h>

#include "PacketDefs.h"

#include <cstddef>

constexpr WORD MDM_SCRIPT = 100;
constexpr WORD SUB_GAME_HELLO = 1;       // game → lobby, command: announces the game's link window
constexpr WORD SUB_LOBBY_DATA = 2;       // lobby → game, data ×3, sent inside the hello handler
constexpr WORD SUB_LOBBY_WELCOME = 3;    // lobby → game, command after them: the probe window
constexpr WORD SUB_GAME_LARGEST = 4;     // game → lobby, data: the largest body a packet carries
constexpr WORD SUB_FOREIGN = 5;          // sent by windows that are not the receiver's peer
constexpr WORD SUB_GAME_REPORT = 6;      // game → lobby, command: what the game saw
constexpr WORD SUB_LOBBY_CHECK = 7;      // lobby → game, command: answered with SUB_GAME_CHECKED
constexpr WORD SUB_GAME_CHECKED = 8;     // game → lobby, command inside the check handler
constexpr WORD SUB_LOBBY_LEAVE = 9;      // lobby → game, command: the game ends inside the handler
constexpr WORD SUB_GAME_ANONYMOUS = 10;  // game → lobby, command naming no sender window
constexpr WORD SUB_LOBBY_ANONYMOUS = 11; // lobby → game, command naming no sender window

constexpr int LOBBY_DATA_COUNT = 3;
constexpr char LINK_STRANGER_SWITCH[] = "/Stranger";
constexpr char LINK_CLAIM_SWITCH[] = "/Claim:";  // the stranger names this window as its sender
// A child of the lobby given another window on "/Transmittal:" and the lobby's link window here.
constexpr char LINK_UNNAMED_SWITCH[] = "/Unnamed:";

#pragma pack(push, 1)

// The welcome command's body.
struct tagScriptWelcome {
  LONGLONG llProbeWnd;  // a plain window of the lobby that records the raw packets it gets
};

// What the game side saw and what its sends returned.
struct tagScriptReport {
  BYTE cbWelcomeInsideHello;         // the welcome arrived while the hello send was running
  BYTE cbWelcomeBeforeData;          // no data packet had been handed on before the welcome
  BYTE cbDataCount;                  // data packets handed on
  BYTE cbDataInOrder;                // bodies 1, 2, 3 in that order
  BYTE cbDataAfterHello;             // none arrived while the hello send was running
  BYTE cbDataEachOwnReplay;          // the i-th packet came with the i-th replay message
  BYTE cbLargestSent;                // SendData of 10232 bytes returned true
  BYTE cbOversizeRefused;            // SendData of 10233 bytes returned false
  BYTE cbMalformedAnswer;            // the lobby's answer to a packet one byte short (FALSE expected)
  BYTE cbForeignWindowSent;          // a second link window of the game sent (answer not examined)
  DWORD dwStrangerExitCode;          // a program started by the game, not by the lobby, sent too
  BYTE cbAnonymousAnswer;            // the lobby's answer to a command naming no sender (TRUE expected)
};

// The checked command's body.
struct tagScriptChecked {
  BYTE cbForeignReached;    // a packet from a window other than the named lobby reached the sink
  BYTE cbAnonymousReached;  // the lobby's command naming no sender reached the sink, without a sender
};

#pragma pack(pop)

static_assert(sizeof(tagScriptWelcome) == 8);
static_assert(sizeof(tagScriptReport) == 15 && offsetof(tagScriptReport, dwStrangerExitCode) == 10);
static_assert(sizeof(tagScriptChecked) == 2);

// The replay message a link window posts to itself for each queued data packet.
constexpr UINT WM_LINK_DATA_REPLAY = WM_USER + 100;
