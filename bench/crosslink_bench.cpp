// Game-link packets per second between two processes, beside a raw cross-process SendMessage
// of WM_COPYDATA with the same bytes, measured in the same run. The peer is this program again,
// started with "/LinkPeer /Transmittal:<link window>".
#include "BorrowedSink.h"
#include "ComponentHelper.h"
#include "ICrosslink.h"
#include "TQCommandLine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr WORD MDM_BENCH = 200;
constexpr WORD SUB_PEER_READY = 1;  // peer → bench: its link window and raw window
constexpr WORD SUB_PACKET = 2;      // bench → peer: the measured packets
constexpr WORD SUB_LEAVE = 3;       // bench → peer: end
constexpr UINT WM_PEER_DELIVERED = WM_USER + 1;  // raw window: data packets the peer's sink got so far
constexpr WORD BODY_SIZE = 1024;
constexpr DWORD PEER_SILENCE_MS = 30000;
constexpr char PEER_SWITCH[] = "/LinkPeer";
constexpr char RAW_CLASS[] = "LinkBenchRaw";

#pragma pack(push, 1)
// Window handles travel as 64-bit integers, packed without gaps, so the struct is 16 bytes in both
// processes. The receiving sink relies on that size to recognise it.
struct tagPeerReady {
  LONGLONG llLinkWnd;
  LONGLONG llRawWnd;
};
#pragma pack(pop)

long long HandleValue(HWND hWnd) { return static_cast<long long>(reinterpret_cast<LONG_PTR>(hWnd)); }
HWND HandleOf(long long llValue) { return reinterpret_cast<HWND>(static_cast<LONG_PTR>(llValue)); }

bool HasSwitch(LPCSTR pszCommandLine, LPCSTR pszSwitch, char* pszValue, WORD wValueSize) {
  CTQCommandLine CommandLine;
  return CommandLine.SearchCommandItem(pszCommandLine, pszSwitch, pszValue, wValueSize);
}

// Empties the queue without waiting. PeekMessage also lets messages sent from other threads and
// processes reach their window procedures, so a caller must keep coming back here to be reachable.
void PumpPending() {
  MSG Message;
  while (PeekMessage(&Message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&Message);
}

// Counts what reaches either end's sink and remembers the peer's announcement.
class CCountingSink : public CBorrowedSink<ICrosslinkSink, IID_ICrosslinkSink, VER_ICrosslinkSink> {
 public:
  bool OnEventProcessData(WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize, HWND hWndSend) override {
    // The exact size check comes before the copy, so a shorter or longer body never touches
    // m_PeerReady.
    if (wSubCmdID == SUB_PEER_READY && wDataSize == sizeof(tagPeerReady)) std::memcpy(&m_PeerReady, pData, wDataSize);
    if (wSubCmdID == SUB_PACKET) m_nPackets++;
    // Ends the process from inside the handler, so RunPeer never returns from its loop in this
    // case; StopPeer waits on the process handle instead.
    if (wSubCmdID == SUB_LEAVE) ExitProcess(0);
    return true;
  }
  tagPeerReady m_PeerReady = {};
  LONG m_nPackets = 0;
};

// Each process has its own instance: the bench's holds the peer's announcement, the peer's holds
// the packet count.
CCountingSink g_Sink;

// Answers WM_COPYDATA at once without looking at the bytes, so the floor holds little more than
// the delivery itself. The count it returns for WM_PEER_DELIVERED is that of the process owning
// the window.
LRESULT CALLBACK RawWndProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam) {
  if (uMessage == WM_COPYDATA) return TRUE;
  if (uMessage == WM_PEER_DELIVERED) return g_Sink.m_nPackets;
  return DefWindowProc(hWnd, uMessage, wParam, lParam);
}

using CrosslinkHelper = ComponentHelper<ICrosslink>;

int RunPeer(HWND hWndBench) {
  CrosslinkHelper Crosslink(IID_ICrosslink, VER_ICrosslink, CROSSLINK_MODULE_NAME, CROSSLINK_CREATE_PROC);
  // The short-circuit keeps the order: the instance must exist before it is used, and the sink is
  // in place before the link opens.
  if (!Crosslink.CreateInstance() || !Crosslink->SetCrosslinkSink(&g_Sink) || !Crosslink->InitializeLink()) return 3;
  WNDCLASS WndClass = {};
  WndClass.lpfnWndProc = RawWndProc;
  WndClass.lpszClassName = RAW_CLASS;
  RegisterClass(&WndClass);
  HWND hWndRaw = CreateWindow(RAW_CLASS, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  tagPeerReady Ready = {HandleValue(Crosslink->GetCrosslinkWnd()), HandleValue(hWndRaw)};
  // Sent only once both windows exist, because the bench starts using both handles as soon as this
  // arrives.
  if (!Crosslink->SendCommand(hWndBench, MDM_BENCH, SUB_PEER_READY, &Ready, sizeof(Ready))) return 4;
  // The timeout makes the check run at least every 30 seconds even when nothing arrives, so a peer
  // whose bench has died without saying goodbye still ends.
  while (IsWindow(hWndBench)) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, PEER_SILENCE_MS, QS_ALLINPUT);
    PumpPending();
  }
  return 0;
}

struct tagBenchLink {
  CrosslinkHelper Crosslink{IID_ICrosslink, VER_ICrosslink, CROSSLINK_MODULE_NAME, CROSSLINK_CREATE_PROC};
  HWND hWndPeerLink = nullptr;
  HWND hWndPeerRaw = nullptr;
  PROCESS_INFORMATION PeerProcess = {};
};
// Benchmark functions receive only their state, so they reach the link through this pointer. It
// refers to a local of main and is set before the benchmarks run.
tagBenchLink* g_pLink = nullptr;
double g_dRawPerSecond = 0;
double g_dCommandPerSecond = 0;
double g_dDataPerSecond = 0;

bool StartPeer(tagBenchLink& Link) {
  if (!Link.Crosslink.CreateInstance() || !Link.Crosslink->SetCrosslinkSink(&g_Sink) ||
      !Link.Crosslink->InitializeLink()) {
    std::fprintf(stderr, "bench_crosslink: %s\n", Link.Crosslink.GetErrorDescribe());
    return false;
  }
  char szProgram[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, szProgram, sizeof(szProgram));
  char szCommandLine[MAX_PATH * 2] = {};
  // The quotes keep a program path with spaces in one piece. The handle follows its switch
  // directly as a decimal number, which the peer's main turns back with strtoll.
  std::snprintf(szCommandLine, sizeof(szCommandLine), "\"%s\" %s %s%lld", szProgram, PEER_SWITCH,
                CROSSLINK_TRANSMITTAL_SWITCH, HandleValue(Link.Crosslink->GetCrosslinkWnd()));
  STARTUPINFOA StartupInfo = {};
  StartupInfo.cb = sizeof(StartupInfo);
  if (!CreateProcessA(nullptr, szCommandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &StartupInfo,
                      &Link.PeerProcess)) {
    std::fprintf(stderr, "bench_crosslink: the peer program cannot be started\n");
    return false;
  }
  while (g_Sink.m_PeerReady.llLinkWnd == 0) {
    DWORD dwWait = MsgWaitForMultipleObjects(1, &Link.PeerProcess.hProcess, FALSE, PEER_SILENCE_MS, QS_ALLINPUT);
    // Only WAIT_OBJECT_0 + 1 means that messages are waiting. WAIT_OBJECT_0 means the peer has
    // already exited and WAIT_TIMEOUT that it was silent for 30 seconds; both give up.
    if (dwWait != WAIT_OBJECT_0 + 1) {
      std::fprintf(stderr, "bench_crosslink: the peer did not announce itself\n");
      return false;
    }
    PumpPending();
  }
  Link.hWndPeerLink = HandleOf(g_Sink.m_PeerReady.llLinkWnd);
  Link.hWndPeerRaw = HandleOf(g_Sink.m_PeerReady.llRawWnd);
  return true;
}

void StopPeer(tagBenchLink& Link) {
  Link.Crosslink->SendCommand(Link.hWndPeerLink, MDM_BENCH, SUB_LEAVE, nullptr, 0);
  WaitForSingleObject(Link.PeerProcess.hProcess, PEER_SILENCE_MS);
  CloseHandle(Link.PeerProcess.hThread);
  CloseHandle(Link.PeerProcess.hProcess);
}

std::vector<BYTE> Body() { return std::vector<BYTE>(BODY_SIZE, 0x5A); }

// Both processes run each path a while before anything is measured.
void WarmUp(tagBenchLink& Link) {
  std::vector<BYTE> Data = Body();
  COPYDATASTRUCT CopyData = {IPC_IDENTIFIER_DATA, BODY_SIZE, Data.data()};
  for (int i = 0; i < 2000; i++) {
    SendMessage(Link.hWndPeerRaw, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&CopyData));
    // These packets also raise the peer's count, which is why BM_LinkData1KiB starts from a count
    // it reads and not from zero.
    Link.Crosslink->SendCommand(Link.hWndPeerLink, MDM_BENCH, SUB_PACKET, Data.data(), BODY_SIZE);
  }
}

double SecondsSince(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Keeps the rate in dRate; a link rate also gets its ratio to the raw send measured before it.
void ReportRate(benchmark::State& State, double dSeconds, double& dRate, bool bRaw) {
  // dRate refers to one of the globals, and every call overwrites it, so PrintSummary sees the
  // last run of each benchmark. An elapsed time of zero gives a rate of zero instead of a division
  // by it.
  dRate = dSeconds > 0 ? static_cast<double>(State.iterations()) / dSeconds : 0;
  State.counters["packets_per_s"] = dRate;
  if (!bRaw && g_dRawPerSecond > 0) State.counters["ratio_to_raw"] = dRate / g_dRawPerSecond;
}

void PrintSummary() {
  // Without a raw rate, for instance when a filter leaves that benchmark out, there is nothing to
  // divide by and no summary is printed.
  if (g_dRawPerSecond <= 0) return;
  std::printf("\nraw cross-process SendMessage of %u bytes: %.0f per second\n",
              static_cast<unsigned>(sizeof(IPC_Head) + BODY_SIZE), g_dRawPerSecond);
  std::printf("link commands with 1 KiB:     %.0f packets per second, %.2f of the raw send\n", g_dCommandPerSecond,
              g_dCommandPerSecond / g_dRawPerSecond);
  std::printf("link data packets with 1 KiB: %.0f packets per second, %.2f of the raw send\n", g_dDataPerSecond,
              g_dDataPerSecond / g_dRawPerSecond);
}

// The floor: WM_COPYDATA of a link packet's bytes (head + 1 KiB) to a plain window of the peer.
void BM_RawSendMessage1KiB(benchmark::State& State) {
  std::vector<BYTE> Packet(sizeof(IPC_Head) + BODY_SIZE, 0x5A);
  COPYDATASTRUCT CopyData = {IPC_IDENTIFIER_DATA, static_cast<DWORD>(Packet.size()), Packet.data()};
  // By the WM_COPYDATA convention, wParam names the sending window.
  WPARAM wSender = reinterpret_cast<WPARAM>(g_pLink->Crosslink->GetCrosslinkWnd());
  auto Start = std::chrono::steady_clock::now();
  for (auto _ : State) {
    if (!SendMessage(g_pLink->hWndPeerRaw, WM_COPYDATA, wSender, reinterpret_cast<LPARAM>(&CopyData)))
      State.SkipWithError("the raw send failed");
  }
  ReportRate(State, SecondsSince(Start), g_dRawPerSecond, true);
}

void BM_LinkCommand1KiB(benchmark::State& State) {
  std::vector<BYTE> Data = Body();
  auto Start = std::chrono::steady_clock::now();
  for (auto _ : State) {
    if (!g_pLink->Crosslink->SendCommand(g_pLink->hWndPeerLink, MDM_BENCH, SUB_PACKET, Data.data(), BODY_SIZE))
      State.SkipWithError("SendCommand failed");
  }
  ReportRate(State, SecondsSince(Start), g_dCommandPerSecond, false);
}

// Data packets count once the peer's sink has had them, after its own replay messages.
void BM_LinkData1KiB(benchmark::State& State) {
  std::vector<BYTE> Data = Body();
  LRESULT lBefore = SendMessage(g_pLink->hWndPeerRaw, WM_PEER_DELIVERED, 0, 0);
  // Timed by hand because the library's clock stops when the loop ends, while this measurement
  // also has to include the wait for delivery below.
  auto Start = std::chrono::steady_clock::now();
  for (auto _ : State) {
    if (!g_pLink->Crosslink->SendData(g_pLink->hWndPeerLink, MDM_BENCH, SUB_PACKET, Data.data(), BODY_SIZE))
      State.SkipWithError("SendData failed");
  }
  // If the peer had counted 5,000 packets before and this run sends 1,000, the wait lasts until
  // the count reaches 6,000.
  LRESULT lExpected = lBefore + static_cast<LRESULT>(State.iterations());
  while (SendMessage(g_pLink->hWndPeerRaw, WM_PEER_DELIVERED, 0, 0) < lExpected) {
    // A send to a vanished window returns 0, which stays below the expected count, so without this
    // check the loop would never end.
    if (!IsWindow(g_pLink->hWndPeerRaw)) {
      State.SkipWithError("the peer went away");
      break;
    }
  }
  ReportRate(State, SecondsSince(Start), g_dDataPerSecond, false);
}

// The raw benchmark is registered first because the two link benchmarks divide by the rate it
// leaves behind.
BENCHMARK(BM_RawSendMessage1KiB)->UseRealTime();
BENCHMARK(BM_LinkCommand1KiB)->UseRealTime();
BENCHMARK(BM_LinkData1KiB)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  LPCSTR pszCommandLine = GetCommandLine();
  char szValue[32] = {};
  // The peer branch comes before anything else, since a started copy must neither start a peer of
  // its own nor run benchmarks.
  if (HasSwitch(pszCommandLine, PEER_SWITCH, szValue, sizeof(szValue))) {
    if (!HasSwitch(pszCommandLine, CROSSLINK_TRANSMITTAL_SWITCH, szValue, sizeof(szValue))) return 2;
    return RunPeer(HandleOf(std::strtoll(szValue, nullptr, 10)));
  }
  tagBenchLink Link;
  if (!StartPeer(Link)) return 1;
  g_pLink = &Link;
  WarmUp(Link);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  StopPeer(Link);
  return 0;
}
