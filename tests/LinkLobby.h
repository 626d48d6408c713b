// The lobby side of the link exchange (LinkScript.h): binds Crosslink by name, starts the game
// program "linkgame" with its link window and answers it. What travelled is kept as facts for
// the test and as plain sentences for the demo.
#pragma once

#include <windows.h>

#include "LinkScript.h"

#include <string>
#include <vector>

struct tagLobbyRunResult {
  std::string strFailure;           // empty when the run went to its end
  std::vector<std::string> Lines;   // what travelled, in plain words, in order

  HWND hWndLobby = nullptr;
  HWND hWndGame = nullptr;          // the game's link window, from its hello
  bool bHelloFromGame = false;      // the hello came from the started process's window
  int nDataSent = 0;                // data packets the lobby sent inside the hello handler
  bool bWelcomeSent = false;
  bool bReportReceived = false;
  tagScriptReport Report = {};
  int nProbePackets = 0;            // raw packets that reached the probe window
  ULONG_PTR dwProbeKind = 0;
  DWORD dwProbeBytes = 0;
  IPC_Head ProbeHead = {};
  bool bProbeSenderIsGame = false;
  WORD wLargestSize = 0;            // the largest data packet as the lobby's sink got it
  bool bLargestIntact = false;
  bool bLargestAfterReplay = false;
  int nForeignReached = 0;          // packets from non-peers that reached the lobby's sink
  DWORD dwClaimExitCode = 0xFFFFFFFF;  // a program the lobby started, naming a window not its own: 0 refused
  DWORD dwUnnamedExitCode = 0xFFFFFFFF;  // a child the lobby started for another window: 0 refused
  bool bAnonymousFromGame = false;  // the game's command naming no sender reached the sink without one
  bool bCheckedReceived = false;
  BYTE cbGameForeignReached = 0xFF;
  BYTE cbGameAnonymousReached = 0xFF;
  bool bLeaveDelivered = true;      // the game ended inside the handler: expected false
  bool bSendAfterExit = true;       // expected false
  DWORD dwGameExitCode = 0xFFFFFFFF;
};

// Runs the whole exchange; the program "linkgame" must be beside this executable.
tagLobbyRunResult RunLobbySide();
