/*
 * Plays the lobby half of a scripted exchange with a separate game process and keeps what happened
 * as facts and sentences in one tagLobbyRunResult. Run opens the link window, lets two helper
 * programs try to reach it, then starts the game and pumps messages. From the hello on, the game's
 * packets drive the work through OnEventProcessData, until its report hands control back to Run
 * for the closing commands. The probe window shares g_Probe with its window procedure, and
 * RecordProbe copies that into the result when the report arrives.
 */
#include "LinkLobby.h"

#include "BorrowedSink.h"
#include "ComponentHelper.h"
#include "ICrosslink.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

constexpr DWORD GAME_SILENCE_MS = 30000;  // the game went quiet: the run fails instead of hanging
constexpr char PROBE_CLASS[] = "LinkProbeWindow";

// A plain window that records the raw link packets it is sent.
struct tagProbeRecord {
  int nPackets = 0;
  ULONG_PTR dwKind = 0;
  DWORD dwBytes = 0;
  IPC_Head Head = {};
  HWND hWndSend = nullptr;
};
tagProbeRecord g_Probe;

// The data behind lParam is valid only while WM_COPYDATA is being handled, so the head is copied
// out and no pointer is kept. The sender's window comes in wParam.
LRESULT CALLBACK ProbeWndProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam) {
  if (uMessage != WM_COPYDATA) return DefWindowProc(hWnd, uMessage, wParam, lParam);
  const auto* pCopyDataStruct = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  g_Probe.nPackets++;
  g_Probe.dwKind = pCopyDataStruct->dwData;
  g_Probe.dwBytes = pCopyDataStruct->cbData;
  // A packet shorter than a head still counts, but leaves the previously recorded head in place.
  if (pCopyDataStruct->cbData >= sizeof(IPC_Head)) std::memcpy(&g_Probe.Head, pCopyDataStruct->lpData, sizeof(IPC_Head));
  g_Probe.hWndSend = reinterpret_cast<HWND>(wParam);
  return TRUE;
}

HWND CreateProbeWindow() {
  WNDCLASS WndClass = {};
  WndClass.lpfnWndProc = ProbeWndProc;
  WndClass.hInstance = GetModuleHandleA(nullptr);
  WndClass.lpszClassName = PROBE_CLASS;
  // On a later run in the same process the class is already registered and this call fails.
  // CreateWindow still finds the earlier registration, so only a null window is treated as an
  // error, by Run.
  RegisterClass(&WndClass);
  return CreateWindow(PROBE_CLASS, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, WndClass.hInstance, nullptr);
}

std::string ProgramBeside(const char* pszName) {
  char szPath[MAX_PATH] = {};
  DWORD dwLength = GetModuleFileNameA(nullptr, szPath, sizeof(szPath));
  std::string strPath(szPath, dwLength);
  size_t nSeparator = strPath.find_last_of("\\/");
  // The separator is kept, so "C:\t\demo.exe" with "linkgame" gives "C:\t\linkgame"; CreateProcess
  // adds ".exe" to a name without an extension.
  return (nSeparator == std::string::npos ? std::string() : strPath.substr(0, nSeparator + 1)) + pszName;
}

// Handles travel as signed decimal numbers, because the game reads them back from its command line
// with strtoll in base 10.
long long HandleValue(HWND hWnd) { return static_cast<long long>(reinterpret_cast<LONG_PTR>(hWnd)); }

// Lives on the stack of RunLobbySide; the link only borrows it.
class CLobbySide : public CBorrowedSink<ICrosslinkSink, IID_ICrosslinkSink, VER_ICrosslinkSink> {
 public:
  explicit CLobbySide(tagLobbyRunResult& Result) : m_Result(Result) {}
  ~CLobbySide() {
    if (m_ProcessInfo.hProcess != nullptr) {
      // A zero timeout only polls. A game still running after a failed run is ended here, so that
      // it does not outlive the lobby side.
      if (WaitForSingleObject(m_ProcessInfo.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(m_ProcessInfo.hProcess, 1);
      CloseHandle(m_ProcessInfo.hThread);
      CloseHandle(m_ProcessInfo.hProcess);
    }
    if (m_hWndProbe != nullptr) DestroyWindow(m_hWndProbe);
  }

  // True means the command was handled; a foreign main command, an unknown sub command or a body
  // of the wrong size gives false. The second link of SendFromSecondLink uses this same sink.
  bool OnEventProcessData(WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize, HWND hWndSend) override {
    if (wMainCmdID != MDM_SCRIPT) return false;
    switch (wSubCmdID) {
      case SUB_GAME_HELLO: return OnHello(hWndSend);
      case SUB_GAME_LARGEST: return OnLargest(pData, wDataSize);
      case SUB_GAME_REPORT: return OnReport(pData, wDataSize);
      case SUB_GAME_CHECKED: return OnChecked(pData, wDataSize);
      case SUB_GAME_ANONYMOUS:
        m_Result.bAnonymousFromGame = hWndSend == nullptr;
        Say("game -> lobby: command %u/%u naming no sender window, from the game's process", MDM_SCRIPT,
            SUB_GAME_ANONYMOUS);
        return true;
      case SUB_FOREIGN:
        // The helpers, the game's second window and its malformed and oversized packets all use
        // this sub command, so one counter covers them and is expected to stay 0.
        m_Result.nForeignReached++;
        Say("lobby: a packet from a window that is not its peer reached the lobby (it must not)");
        return true;
    }
    return false;
  }

  bool Run() {
    g_Probe = {};  // each run counts its own packets
    m_hWndProbe = CreateProbeWindow();
    if (m_hWndProbe == nullptr) return Fail("the probe window cannot be created");
    if (!m_Crosslink.CreateInstance()) return Fail(m_Crosslink.GetErrorDescribe());
    if (!m_Crosslink->SetCrosslinkSink(this) || !m_Crosslink->InitializeLink()) return Fail("InitializeLink failed");
    m_Result.hWndLobby = m_Crosslink->GetCrosslinkWnd();
    Say("lobby: bound Crosslink by name (\"%s\" from \"%s\") and opened its link window %lld", CROSSLINK_CREATE_PROC,
        CROSSLINK_MODULE_NAME, HandleValue(m_Result.hWndLobby));
    // The game comes last, so both helpers have made their attempts before it says hello. The
    // first failure stops the chain and has already been recorded by Fail.
    if (!RunClaimingProgram() || !RunUnnamedChild() || !StartGame()) return false;

    if (!PumpUntil([this] { return m_Result.bReportReceived; })) return Fail("the game sent no report");
    // The game sends its report last and then just pumps messages. The foreign and the anonymous
    // packet must go out before the check command, whose reply tells whether they reached the
    // game.
    SendFromSecondLink();
    SendAnonymousToGame();
    Say("lobby -> game: command %u/%u, asking whether anything foreign reached the game", MDM_SCRIPT, SUB_LOBBY_CHECK);
    // The game replies from inside its handler, so OnChecked runs while this send is still
    // waiting.
    if (!m_Crosslink->SendCommand(m_Result.hWndGame, MDM_SCRIPT, SUB_LOBBY_CHECK, nullptr, 0))
      return Fail("the check command could not be sent");
    Leave();
    return true;
  }

 private:
  // The game program with the lobby's link window, followed by the given switches.
  bool StartGameProgram(const std::string& strSwitches, PROCESS_INFORMATION& ProcessInfo) {
    // The switches are appended directly after the window number, so a caller that passes any must
    // begin them with a space.
    return StartProgram("\"" + ProgramBeside("linkgame") + "\" " + CROSSLINK_TRANSMITTAL_SWITCH +
                            std::to_string(HandleValue(m_Result.hWndLobby)) + strSwitches,
                        ProcessInfo);
  }

  // The command line is taken by value because CreateProcessA wants a writable buffer.
  bool StartProgram(std::string strCommandLine, PROCESS_INFORMATION& ProcessInfo) {
    STARTUPINFOA StartupInfo = {};
    StartupInfo.cb = sizeof(StartupInfo);
    if (CreateProcessA(nullptr, strCommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &StartupInfo,
                       &ProcessInfo))
      return true;
    // Cleared so that the destructor finds a null process handle and leaves it alone.
    ProcessInfo = {};
    return Fail("the game program cannot be started: " + strCommandLine);
  }

  bool StartGame() {
    if (!StartGameProgram("", m_ProcessInfo)) return false;
    Say("lobby: started the game program (process %lu) with \"%s%lld\"",
        static_cast<unsigned long>(m_ProcessInfo.dwProcessId), CROSSLINK_TRANSMITTAL_SWITCH,
        HandleValue(m_Result.hWndLobby));
    return true;
  }

  // Runs while the game is still blocked in its hello send, which is what lets the game tell
  // commands from data: a command arrives inside that send, data only after it.
  bool OnHello(HWND hWndSend) {
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hWndSend, &dwProcessId);
    m_Result.hWndGame = hWndSend;
    // A null sender is ruled out first. The process id is already known here, since the hello
    // cannot be dispatched before StartGame has returned to the message loop.
    m_Result.bHelloFromGame = hWndSend != nullptr && dwProcessId == m_ProcessInfo.dwProcessId;
    Say("game -> lobby: command %u/%u, the game announces its link window %lld", MDM_SCRIPT, SUB_GAME_HELLO,
        HandleValue(hWndSend));
    for (int i = 1; i <= LOBBY_DATA_COUNT; i++) {
      char szBody[32];
      // The length leaves out the terminating zero, so "data packet 1" travels as 13 bytes; the
      // game compares the size with strlen of the text it expects.
      int nLength = std::snprintf(szBody, sizeof(szBody), "data packet %d", i);
      if (m_Crosslink->SendData(hWndSend, MDM_SCRIPT, SUB_LOBBY_DATA, szBody, static_cast<WORD>(nLength)))
        m_Result.nDataSent++;
      Say("lobby -> game: data %u/%u \"%s\" (%d bytes), sent from inside the hello handler", MDM_SCRIPT,
          SUB_LOBBY_DATA, szBody, nLength);
    }
    tagScriptWelcome Welcome = {HandleValue(m_hWndProbe)};
    // Sent after the data but expected to arrive first, because data packets wait in the game for
    // their posted replay messages.
    m_Result.bWelcomeSent = m_Crosslink->SendCommand(hWndSend, MDM_SCRIPT, SUB_LOBBY_WELCOME, &Welcome, sizeof(Welcome));
    Say("lobby -> game: command %u/%u, the welcome, after the three data packets", MDM_SCRIPT, SUB_LOBBY_WELCOME);
    return true;
  }

  bool OnLargest(void* pData, WORD wDataSize) {
    m_Result.wLargestSize = wDataSize;
    bool bIntact = wDataSize == IPC_DATA_MAX;
    // The game fills byte i with i * 7 + 3 cut to eight bits: 3, 10, 17 and so on, 255 at i = 36
    // and 6 at i = 37. A wrong size skips the loop, and the first mismatch ends it.
    for (WORD i = 0; bIntact && i < wDataSize; i++) bIntact = static_cast<BYTE*>(pData)[i] == static_cast<BYTE>(i * 7 + 3);
    m_Result.bLargestIntact = bIntact;
    m_Result.bLargestAfterReplay = m_bInReplay;
    Say("game -> lobby: data %u/%u with the largest body a packet carries, %u bytes%s", MDM_SCRIPT, SUB_GAME_LARGEST,
        wDataSize, bIntact ? ", intact" : ", damaged");
    return true;
  }

  bool OnReport(void* pData, WORD wDataSize) {
    // The size is checked before the copy, so a shorter body is never read past its end.
    if (wDataSize != sizeof(tagScriptReport)) return false;
    std::memcpy(&m_Result.Report, pData, sizeof(tagScriptReport));
    m_Result.bReportReceived = true;
    // The game sends its largest packet to the probe window before it reports, so the probe's
    // record is complete by now.
    RecordProbe();
    const tagScriptReport& Report = m_Result.Report;
    Say("game -> lobby: command %u/%u, the game's report:", MDM_SCRIPT, SUB_GAME_REPORT);
    Say("  the welcome command arrived %s the game's own hello send, %s any data packet",
        Report.cbWelcomeInsideHello ? "inside" : "outside", Report.cbWelcomeBeforeData ? "before" : "after");
    Say("  %u data packets arrived, %s, %s, %s", Report.cbDataCount, Report.cbDataInOrder ? "in order" : "out of order",
        Report.cbDataAfterHello ? "all after the lobby's sends had returned" : "some inside a send",
        Report.cbDataEachOwnReplay ? "each with its own posted message" : "not one per posted message");
    Say("  a %u-byte body was %s; a %u-byte body was %s", IPC_DATA_MAX, Report.cbLargestSent ? "sent" : "not sent",
        IPC_DATA_MAX + 1, Report.cbOversizeRefused ? "refused" : "not refused");
    Say("  a packet one byte short of its head's size was answered %s by the lobby",
        Report.cbMalformedAnswer ? "TRUE" : "FALSE");
    Say("  a program the lobby did not start (exit code %lu) and a second link window of the game tried to reach the "
        "lobby",
        static_cast<unsigned long>(Report.dwStrangerExitCode));
    Say("lobby: its probe window got %d raw packet(s); the last: kind 0x%04lX, %lu bytes, head size %u", g_Probe.nPackets,
        static_cast<unsigned long>(g_Probe.dwKind), static_cast<unsigned long>(g_Probe.dwBytes),
        g_Probe.Head.wPacketSize);
    return true;
  }

  bool OnChecked(void* pData, WORD wDataSize) {
    if (wDataSize != sizeof(tagScriptChecked)) return false;
    m_Result.bCheckedReceived = true;
    m_Result.cbGameForeignReached = static_cast<const BYTE*>(pData)[0];
    m_Result.cbGameAnonymousReached = static_cast<const BYTE*>(pData)[1];
    Say("game -> lobby: command %u/%u from inside the check handler: %s", MDM_SCRIPT, SUB_GAME_CHECKED,
        m_Result.cbGameForeignReached ? "a foreign packet reached the game" : "nothing foreign reached the game");
    return true;
  }

  void RecordProbe() {
    m_Result.nProbePackets = g_Probe.nPackets;
    m_Result.dwProbeKind = g_Probe.dwKind;
    m_Result.dwProbeBytes = g_Probe.dwBytes;
    m_Result.ProbeHead = g_Probe.Head;
    // Without the null check, a probe that got nothing and a game that never said hello would
    // compare as equal.
    m_Result.bProbeSenderIsGame = g_Probe.hWndSend != nullptr && g_Probe.hWndSend == m_Result.hWndGame;
  }

  // Before any game links, a program the lobby started sends in the name of a window it does
  // not own (the lobby's probe window).
  bool RunClaimingProgram() {
    // The game program looks at the claim switch before the stranger switch, so this run sends
    // just the one raw packet and exits with 0 if it was refused, 1 if it was heard.
    std::string strSwitches = std::string(" ") + LINK_STRANGER_SWITCH + " " + LINK_CLAIM_SWITCH +
                              std::to_string(HandleValue(m_hWndProbe));
    if (!RunHelperProgram(StartGameProgram(strSwitches, m_ProcessInfoHelper), m_Result.dwClaimExitCode)) return false;
    Say("a program started by the lobby -> lobby: command %u/%u naming a window of the lobby as its sender; %s",
        MDM_SCRIPT, SUB_FOREIGN, m_Result.dwClaimExitCode == 0 ? "the lobby answered FALSE" : "the lobby did not refuse it");
    return true;
  }

  // Before any game links, a child the lobby started with its probe window on the command line,
  // not its link window, sends from a link window of its own and with no sender window.
  bool RunUnnamedChild() {
    // The probe window stands where the link window normally goes. It is a real window, so the
    // program accepts it, and the link window it should try comes in the second switch.
    std::string strCommandLine = "\"" + ProgramBeside("linkgame") + "\" " + CROSSLINK_TRANSMITTAL_SWITCH +
                                 std::to_string(HandleValue(m_hWndProbe)) + " " + LINK_UNNAMED_SWITCH +
                                 std::to_string(HandleValue(m_Result.hWndLobby));
    if (!RunHelperProgram(StartProgram(strCommandLine, m_ProcessInfoHelper), m_Result.dwUnnamedExitCode)) return false;
    Say("a child the lobby started for its probe window -> lobby: a command from the child's own link window and one "
        "naming no sender; %s",
        m_Result.dwUnnamedExitCode == 0 ? "the lobby answered FALSE to both" : "the lobby heard it");
    return true;
  }

  // Waits for a program started to try the lobby, dispatching what it sends; its exit code.
  bool RunHelperProgram(bool bStarted, DWORD& dwExitCode) {
    // StartProgram has already recorded why the start failed.
    if (!bStarted) return false;
    HANDLE hProcess = m_ProcessInfoHelper.hProcess;
    // The helper's SendMessage blocks until this thread handles messages, so a plain wait on the
    // process would stall both sides. With one handle, WAIT_OBJECT_0 + 1 means messages are
    // waiting and WAIT_OBJECT_0 means the process ended.
    while (MsgWaitForMultipleObjects(1, &hProcess, FALSE, GAME_SILENCE_MS, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
      DispatchPending();
    GetExitCodeProcess(hProcess, &dwExitCode);
    CloseHandle(m_ProcessInfoHelper.hThread);
    CloseHandle(hProcess);
    m_ProcessInfoHelper = {};
    return true;
  }

  // The lobby is the process of the game's named peer: a command naming no sender is heard.
  void SendAnonymousToGame() {
    IPC_Head Head = {IPC_VERSION, sizeof(IPC_Head), MDM_SCRIPT, SUB_LOBBY_ANONYMOUS};
    COPYDATASTRUCT CopyDataStruct = {IPC_IDENTIFIER_COMMAND, sizeof(Head), &Head};
    // Built by hand because a zero wParam is what names no sender. The answer is not used here;
    // the game tells what it saw in its reply to the check command.
    SendMessage(m_Result.hWndGame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&CopyDataStruct));
    Say("lobby -> game: command %u/%u naming no sender window", MDM_SCRIPT, SUB_LOBBY_ANONYMOUS);
  }

  // A second link window of the lobby is not the window named on the game's command line.
  void SendFromSecondLink() {
    ComponentHelper<ICrosslink> Second(IID_ICrosslink, VER_ICrosslink, CROSSLINK_MODULE_NAME, CROSSLINK_CREATE_PROC);
    if (!Second.CreateInstance() || !Second->SetCrosslinkSink(this) || !Second->InitializeLink()) return;
    Second->SendCommand(m_Result.hWndGame, MDM_SCRIPT, SUB_FOREIGN, nullptr, 0);
    Say("lobby -> game: command %u/%u from a second lobby link window, not the one on the game's command line",
        MDM_SCRIPT, SUB_FOREIGN);
  }

  void Leave() {
    // The game calls ExitProcess inside its handler, so this send never gets an answer and is
    // expected to return false.
    m_Result.bLeaveDelivered = m_Crosslink->SendCommand(m_Result.hWndGame, MDM_SCRIPT, SUB_LOBBY_LEAVE, nullptr, 0);
    Say("lobby -> game: command %u/%u, leave; the game ended inside its handler and the send returned %s", MDM_SCRIPT,
        SUB_LOBBY_LEAVE, m_Result.bLeaveDelivered ? "true" : "false (not delivered)");
    // The exit code is read only once the process has ended; after a timeout the field keeps its
    // initial 0xFFFFFFFF.
    if (WaitForSingleObject(m_ProcessInfo.hProcess, GAME_SILENCE_MS) == WAIT_OBJECT_0)
      GetExitCodeProcess(m_ProcessInfo.hProcess, &m_Result.dwGameExitCode);
    m_Result.bSendAfterExit = m_Crosslink->SendCommand(m_Result.hWndGame, MDM_SCRIPT, SUB_LOBBY_LEAVE, nullptr, 0);
    Say("lobby: the game program ended with exit code %lu; a send to its window now returns %s",
        static_cast<unsigned long>(m_Result.dwGameExitCode), m_Result.bSendAfterExit ? "true" : "false");
    Say("lobby: %d packet(s) from windows other than its peer reached the lobby", m_Result.nForeignReached);
  }

  // Runs the message loop until the condition holds; false when the game ended or fell silent.
  bool PumpUntil(const std::function<bool()>& Done) {
    while (!Done()) {
      DWORD dwWait = MsgWaitForMultipleObjects(1, &m_ProcessInfo.hProcess, FALSE, GAME_SILENCE_MS, QS_ALLINPUT);
      // Reached when the game ended or stayed silent for the whole timeout. The condition is asked
      // once more, and its answer is the result. The timeout starts anew with each wait, so it
      // limits silence and not the length of the run.
      if (dwWait != WAIT_OBJECT_0 + 1) return Done();
      DispatchPending();
    }
    return true;
  }

  void DispatchPending() {
    HWND hWndLink = m_Crosslink->GetCrosslinkWnd();
    MSG Message;
    // The queue is emptied completely, because MsgWaitForMultipleObjects does not wake for
    // messages that were already there at an earlier look.
    while (PeekMessage(&Message, nullptr, 0, 0, PM_REMOVE)) {
      // The flag holds just for the dispatch of one replay message. Packets sent by another
      // process are delivered inside PeekMessage, when it is false, so OnLargest can tell the two
      // ways apart.
      m_bInReplay = Message.hwnd == hWndLink && Message.message == WM_LINK_DATA_REPLAY;
      TranslateMessage(&Message);
      DispatchMessage(&Message);
      m_bInReplay = false;
    }
  }

  // Returns false so that a caller can record the reason and give up in one statement.
  bool Fail(const std::string& strFailure) {
    m_Result.strFailure = strFailure;
    Say("lobby: %s", strFailure.c_str());
    return false;
  }

  void Say(const char* pszFormat, ...) {
    char szLine[512];
    va_list args;
    va_start(args, pszFormat);
    // Text beyond 511 characters is cut off, not written past the buffer.
    std::vsnprintf(szLine, sizeof(szLine), pszFormat, args);
    va_end(args);
    m_Result.Lines.emplace_back(szLine);
  }

  tagLobbyRunResult& m_Result;
  ComponentHelper<ICrosslink> m_Crosslink{IID_ICrosslink, VER_ICrosslink, CROSSLINK_MODULE_NAME, CROSSLINK_CREATE_PROC};
  // A null process handle means that no game was started.
  PROCESS_INFORMATION m_ProcessInfo = {};
  PROCESS_INFORMATION m_ProcessInfoHelper = {};
  HWND m_hWndProbe = nullptr;
  bool m_bInReplay = false;
};

}  // namespace

tagLobbyRunResult RunLobbySide() {
  tagLobbyRunResult Result;
  CLobbySide LobbySide(Result);
  // The returned bool can be dropped, since a failed run leaves its reason in strFailure.
  // LobbySide is declared after Result and so destroyed before it, which keeps its reference
  // valid.
  LobbySide.Run();
  return Result;
}
