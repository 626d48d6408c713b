// The game side of the link exchange: started by a lobby-side program with
// "/Transmittal:<lobby link window>", it binds its own Crosslink, runs the exchange of
// LinkScript.h and reports what it saw. With "/Stranger" it only sends one foreign command, with
// "/Claim:<window>" too it sends it as a raw packet naming that window as its sender. With
// "/Unnamed:<lobby link window>" it is a child of the lobby that was not started for that link.
#include "BorrowedSink.h"
#include "ComponentHelper.h"
#include "ICrosslink.h"
#include "LinkScript.h"
#include "TQCommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// A raw command packet without a body, sent to hWndTarget in the name of hWndSend (null: no
// sender window); the receiver's answer.
bool SendRawCommand(HWND hWndTarget, HWND hWndSend, WORD wSubCmdID) {
  IPC_Head Head = {IPC_VERSION, sizeof(IPC_Head), MDM_SCRIPT, wSubCmdID};
  COPYDATASTRUCT CopyDataStruct = {IPC_IDENTIFIER_COMMAND, sizeof(Head), &Head};
  return SendMessage(hWndTarget, WM_COPYDATA, reinterpret_cast<WPARAM>(hWndSend),
                     reinterpret_cast<LPARAM>(&CopyDataStruct)) != FALSE;
}

constexpr DWORD LOBBY_SILENCE_MS = 30000;  // the lobby went away without a word

HWND ReadWindowSwitch(LPCSTR pszCommandLine, LPCSTR pszSwitch) {
  char szValue[32] = {};
  CTQCommandLine CommandLine;
  if (!CommandLine.SearchCommandItem(pszCommandLine, pszSwitch, szValue, sizeof(szValue))) return nullptr;
  return reinterpret_cast<HWND>(static_cast<LONG_PTR>(std::strtoll(szValue, nullptr, 10)));
}

bool HasSwitch(LPCSTR pszCommandLine, LPCSTR pszSwitch) {
  char szValue[8] = {};
  CTQCommandLine CommandLine;
  return CommandLine.SearchCommandItem(pszCommandLine, pszSwitch, szValue, sizeof(szValue));
}

std::vector<BYTE> LargestBody() {
  std::vector<BYTE> body(IPC_DATA_MAX + 1);
  for (size_t i = 0; i < body.size(); i++) body[i] = static_cast<BYTE>(i * 7 + 3);
  return body;
}

// Starts this program again as a stranger to the lobby: a process the lobby did not start.
DWORD RunStranger(HWND hWndLobby) {
  char szProgram[MAX_PATH] = {};
  if (GetModuleFileNameA(nullptr, szProgram, sizeof(szProgram)) == 0) return 100;
  char szCommandLine[MAX_PATH * 2] = {};
  std::snprintf(szCommandLine, sizeof(szCommandLine), "\"%s\" %s%lld %s", szProgram, CROSSLINK_TRANSMITTAL_SWITCH,
                static_cast<long long>(reinterpret_cast<LONG_PTR>(hWndLobby)), LINK_STRANGER_SWITCH);
  STARTUPINFOA StartupInfo = {};
  StartupInfo.cb = sizeof(StartupInfo);
  PROCESS_INFORMATION ProcessInfo = {};
  if (!CreateProcessA(nullptr, szCommandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &StartupInfo,
                      &ProcessInfo))
    return 101;
  DWORD dwExitCode = 102;
  if (WaitForSingleObject(ProcessInfo.hProcess, LOBBY_SILENCE_MS) == WAIT_OBJECT_0)
    GetExitCodeProcess(ProcessInfo.hProcess, &dwExitCode);
  CloseHandle(ProcessInfo.hThread);
  CloseHandle(ProcessInfo.hProcess);
  return dwExitCode;
}

// Lives on the stack of main; the link only borrows it.
class CGameSide : public CBorrowedSink<ICrosslinkSink, IID_ICrosslinkSink, VER_ICrosslinkSink> {
 public:
  explicit CGameSide(HWND hWndLobby) : m_hWndLobby(hWndLobby) {}

  bool OnEventProcessData(WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize, HWND hWndSend) override {
    if (wMainCmdID != MDM_SCRIPT) return false;
    switch (wSubCmdID) {
      case SUB_LOBBY_WELCOME: return OnWelcome(pData, wDataSize);
      case SUB_LOBBY_DATA: return OnLobbyData(pData, wDataSize);
      case SUB_FOREIGN: m_bForeignReached = true; return true;
      case SUB_LOBBY_ANONYMOUS: m_bAnonymousReached = hWndSend == nullptr; return true;
      case SUB_LOBBY_CHECK: {
        tagScriptChecked Checked = {static_cast<BYTE>(m_bForeignReached), static_cast<BYTE>(m_bAnonymousReached)};
        return m_Crosslink->SendCommand(m_hWndLobby, MDM_SCRIPT, SUB_GAME_CHECKED, &Checked, sizeof(Checked));
      }
      case SUB_LOBBY_LEAVE: ExitProcess(0);
    }
    return false;
  }

  // A program claiming another process's window sends a raw packet in its name; exit code 0
  // when the lobby refused it.
  static int RunClaimingStranger(HWND hWndLobby, HWND hWndClaim) {
    return SendRawCommand(hWndLobby, hWndClaim, SUB_FOREIGN) ? 1 : 0;
  }

  // A child the lobby started for something else sends from a link window of its own, and
  // without a sender window; exit code 0 when the lobby refused both.
  int RunUnnamedChild() {
    if (!m_Crosslink.CreateInstance() || !m_Crosslink->SetCrosslinkSink(this) || !m_Crosslink->InitializeLink())
      return 11;
    bool bHeard = SendRawCommand(m_hWndLobby, m_Crosslink->GetCrosslinkWnd(), SUB_FOREIGN);
    bHeard = SendRawCommand(m_hWndLobby, nullptr, SUB_FOREIGN) || bHeard;
    return bHeard ? 1 : 0;
  }

  int Run(bool bStranger) {
    if (!m_Crosslink.CreateInstance()) {
      std::fprintf(stderr, "linkgame: %s\n", m_Crosslink.GetErrorDescribe());
      return 10;
    }
    if (!m_Crosslink->SetCrosslinkSink(this) || !m_Crosslink->InitializeLink()) return 11;
    if (bStranger) {
      bool bSent = m_Crosslink->SendCommand(m_hWndLobby, MDM_SCRIPT, SUB_FOREIGN, nullptr, 0);
      bool bAnonymousHeard = SendRawCommand(m_hWndLobby, nullptr, SUB_FOREIGN);
      return bSent && !bAnonymousHeard ? 0 : 12;
    }

    // Before the lobby links with this game, a process it did not start tries to reach it.
    m_Report.dwStrangerExitCode = RunStranger(m_hWndLobby);

    m_bInHello = true;
    bool bHelloSent = m_Crosslink->SendCommand(m_hWndLobby, MDM_SCRIPT, SUB_GAME_HELLO, nullptr, 0);
    m_bInHello = false;
    if (!bHelloSent) return 13;
    if (!PumpUntil([this] { return m_nDataCount >= LOBBY_DATA_COUNT; })) return 14;
    m_Report.cbDataCount = static_cast<BYTE>(m_nDataCount);
    m_Report.cbDataInOrder = m_bDataInOrder;
    m_Report.cbDataAfterHello = m_bDataAfterHello;
    m_Report.cbDataEachOwnReplay = m_bDataEachOwnReplay;

    SendSizes();
    SendMalformed();
    SendFromSecondWindow();
    m_Report.cbAnonymousAnswer = SendRawCommand(m_hWndLobby, nullptr, SUB_GAME_ANONYMOUS);
    if (!m_Crosslink->SendCommand(m_hWndLobby, MDM_SCRIPT, SUB_GAME_REPORT, &m_Report, sizeof(m_Report))) return 15;
    PumpUntil([] { return false; });  // the lobby's leave command ends the process
    return 16;
  }

 private:
  bool OnWelcome(void* pData, WORD wDataSize) {
    if (wDataSize != sizeof(tagScriptWelcome)) return false;
    tagScriptWelcome Welcome;
    std::memcpy(&Welcome, pData, sizeof(Welcome));
    m_hWndProbe = reinterpret_cast<HWND>(static_cast<LONG_PTR>(Welcome.llProbeWnd));
    m_Report.cbWelcomeInsideHello = m_bInHello;
    m_Report.cbWelcomeBeforeData = m_nDataCount == 0;
    return true;
  }

  bool OnLobbyData(void* pData, WORD wDataSize) {
    m_nDataCount++;
    char szExpected[32];
    std::snprintf(szExpected, sizeof(szExpected), "data packet %d", m_nDataCount);
    if (wDataSize != std::strlen(szExpected) || std::memcmp(pData, szExpected, wDataSize) != 0) m_bDataInOrder = false;
    if (m_bInHello) m_bDataAfterHello = false;
    if (m_nReplays != m_nDataCount) m_bDataEachOwnReplay = false;
    return true;
  }

  void SendSizes() {
    std::vector<BYTE> body = LargestBody();
    bool bProbe = m_Crosslink->SendData(m_hWndProbe, MDM_SCRIPT, SUB_GAME_LARGEST, body.data(), IPC_DATA_MAX);
    bool bLobby = m_Crosslink->SendData(m_hWndLobby, MDM_SCRIPT, SUB_GAME_LARGEST, body.data(), IPC_DATA_MAX);
    m_Report.cbLargestSent = bProbe && bLobby;
    m_Report.cbOversizeRefused =
        !m_Crosslink->SendData(m_hWndLobby, MDM_SCRIPT, SUB_FOREIGN, body.data(), IPC_DATA_MAX + 1);
  }

  // A head that claims one byte more than the message carries.
  void SendMalformed() {
    IPC_Head Head = {IPC_VERSION, sizeof(IPC_Head) + 1, MDM_SCRIPT, SUB_FOREIGN};
    COPYDATASTRUCT CopyDataStruct = {IPC_IDENTIFIER_COMMAND, sizeof(Head), &Head};
    LRESULT lAnswer = SendMessage(m_hWndLobby, WM_COPYDATA, reinterpret_cast<WPARAM>(m_Crosslink->GetCrosslinkWnd()),
                                  reinterpret_cast<LPARAM>(&CopyDataStruct));
    m_Report.cbMalformedAnswer = lAnswer != FALSE;
  }

  // The lobby has linked with this game's first link window; a second one is not its peer.
  void SendFromSecondWindow() {
    ComponentHelper<ICrosslink> Second(IID_ICrosslink, VER_ICrosslink, CROSSLINK_MODULE_NAME, CROSSLINK_CREATE_PROC);
    if (!Second.CreateInstance() || !Second->SetCrosslinkSink(this) || !Second->InitializeLink()) return;
    m_Report.cbForeignWindowSent = Second->SendCommand(m_hWndLobby, MDM_SCRIPT, SUB_FOREIGN, nullptr, 0);
  }

  // Runs the message loop until the condition holds; false when the lobby went away or fell
  // silent.
  bool PumpUntil(const std::function<bool()>& Done) {
    HWND hWndLink = m_Crosslink->GetCrosslinkWnd();
    while (!Done()) {
      if (!IsWindow(m_hWndLobby)) return false;
      if (MsgWaitForMultipleObjects(0, nullptr, FALSE, LOBBY_SILENCE_MS, QS_ALLINPUT) == WAIT_TIMEOUT) return false;
      MSG Message;
      while (PeekMessage(&Message, nullptr, 0, 0, PM_REMOVE)) {
        if (Message.hwnd == hWndLink && Message.message == WM_LINK_DATA_REPLAY) m_nReplays++;
        TranslateMessage(&Message);
        DispatchMessage(&Message);
      }
    }
    return true;
  }

  HWND m_hWndLobby;
  HWND m_hWndProbe = nullptr;
  ComponentHelper<ICrosslink> m_Crosslink{IID_ICrosslink, VER_ICrosslink, CROSSLINK_MODULE_NAME, CROSSLINK_CREATE_PROC};
  tagScriptReport m_Report = {};
  bool m_bInHello = false;
  bool m_bForeignReached = false;
  bool m_bAnonymousReached = false;
  int m_nDataCount = 0;
  int m_nReplays = 0;
  bool m_bDataInOrder = true;
  bool m_bDataAfterHello = true;
  bool m_bDataEachOwnReplay = true;
};

}  // namespace

int main() {
  LPCSTR pszCommandLine = GetCommandLine();
  HWND hWndLobby = ReadWindowSwitch(pszCommandLine, CROSSLINK_TRANSMITTAL_SWITCH);
  if (!IsWindow(hWndLobby)) {
    std::fprintf(stderr, "linkgame: no lobby link window on the command line \"%s\"\n", pszCommandLine);
    return 2;
  }
  HWND hWndUnnamedLobby = ReadWindowSwitch(pszCommandLine, LINK_UNNAMED_SWITCH);
  if (hWndUnnamedLobby != nullptr) return CGameSide(hWndUnnamedLobby).RunUnnamedChild();
  HWND hWndClaim = ReadWindowSwitch(pszCommandLine, LINK_CLAIM_SWITCH);
  if (hWndClaim != nullptr) return CGameSide::RunClaimingStranger(hWndLobby, hWndClaim);
  CGameSide GameSide(hWndLobby);
  return GameSide.Run(HasSwitch(pszCommandLine, LINK_STRANGER_SWITCH));
}
