// Two link windows in one process, bound by name, and raw windows that send or record packets.
#include "BorrowedSink.h"
#include "ComponentHelper.h"
#include "ICrosslink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Must equal the message number the link posts to itself, or Pump would count no replays.
constexpr UINT WM_LINK_DATA_REPLAY = WM_USER + 100;

// One call of the sink, kept with the circumstances in which it came, so a test can tell immediate
// delivery from a replay.
struct tagDelivery {
  WORD wMainCmdID;
  WORD wSubCmdID;
  // A copy made with its length, so it outlives the packet and may contain zero bytes.
  std::string strData;
  HWND hWndSend;
  bool bInsideSend;  // the test was inside a send call when the sink ran
  int nReplays;      // replay messages dispatched so far
};

// Records what reaches it, with the moment it came.
class CRecordingSink : public CBorrowedSink<ICrosslinkSink, IID_ICrosslinkSink, VER_ICrosslinkSink> {
 public:
  bool OnEventProcessData(WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize, HWND hWndSend) override {
    m_Deliveries.push_back({wMainCmdID, wSubCmdID, std::string(static_cast<char*>(pData), wDataSize), hWndSend,
                            m_bInsideSend, m_nReplays});
    return true;
  }

  std::vector<tagDelivery> m_Deliveries;
  // Set by the test around its sends; the sink only copies it into each delivery.
  bool m_bInsideSend = false;
  // Raised by Pump before it dispatches a replay, so the delivery made by the first replay carries
  // 1.
  int m_nReplays = 0;
};

// Answers every query with null: not a sink.
class CNotASink : public IUnknownEx {
 public:
  void Release() override {}
  void* QueryInterface(const GUID&, DWORD) override { return nullptr; }
};

// A plain window that records the raw packets it is sent.
struct tagRawPacket {
  ULONG_PTR dwKind;
  std::vector<BYTE> Bytes;
  HWND hWndSend;
};
// Global because the window procedure has no access to the fixture; SetUp empties it for each
// test.
std::vector<tagRawPacket> g_RawPackets;

LRESULT CALLBACK RecorderWndProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam) {
  if (uMessage != WM_COPYDATA) return DefWindowProc(hWnd, uMessage, wParam, lParam);
  const auto* pCopyData = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  const BYTE* pBytes = static_cast<const BYTE*>(pCopyData->lpData);
  // The bytes are copied because the sender's block is valid only during the message.
  g_RawPackets.push_back({pCopyData->dwData, std::vector<BYTE>(pBytes, pBytes + pCopyData->cbData),
                          reinterpret_cast<HWND>(wParam)});
  // Lets the sender see an accepted packet; the link's own sends do not look at this answer.
  return TRUE;
}

// Both ends live on the test's thread. A send therefore runs the receiver's handler before it
// returns, while posted replays wait until Pump is called, which lets a test look at the state in
// between.
class CrosslinkPair : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Lobby.CreateInstance()) << m_Lobby.GetErrorDescribe();
    ASSERT_TRUE(m_Game.CreateInstance()) << m_Game.GetErrorDescribe();
    // Sinks come before InitializeLink, which refuses to open a link without one.
    ASSERT_TRUE(m_Lobby->SetCrosslinkSink(&m_LobbySink));
    ASSERT_TRUE(m_Game->SetCrosslinkSink(&m_GameSink));
    ASSERT_TRUE(m_Lobby->InitializeLink());
    ASSERT_TRUE(m_Game->InitializeLink());
    g_RawPackets.clear();
  }
  void TearDown() override {
    if (m_hWndRecorder != nullptr) DestroyWindow(m_hWndRecorder);
  }

  HWND Recorder() {
    WNDCLASS WndClass = {};
    WndClass.lpfnWndProc = RecorderWndProc;
    WndClass.lpszClassName = "LinkRecorder";
    // Fails harmlessly when an earlier test has registered the class; the window is then made from
    // the existing one.
    RegisterClass(&WndClass);
    m_hWndRecorder = CreateWindow("LinkRecorder", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    return m_hWndRecorder;
  }

  // Dispatches what is queued, counting the link windows' replay messages.
  void Pump() {
    MSG Message;
    // A null window takes messages for every window of this thread, so one loop serves both links.
    // It ends as soon as the queue is empty.
    while (PeekMessage(&Message, nullptr, 0, 0, PM_REMOVE)) {
      if (Message.message == WM_LINK_DATA_REPLAY) {
        // Counted before the dispatch below, because the sink reads the counter while the message
        // is being handled.
        if (Message.hwnd == m_Game->GetCrosslinkWnd()) m_GameSink.m_nReplays++;
        if (Message.hwnd == m_Lobby->GetCrosslinkWnd()) m_LobbySink.m_nReplays++;
      }
      DispatchMessage(&Message);
    }
  }

  // Goes round the link's own building code, so a test can choose the head, the byte count, the
  // kind and the named sender freely, and returns the receiver's answer.
  LRESULT SendRaw(HWND hWndTarget, HWND hWndSend, ULONG_PTR dwKind, const void* pBytes, DWORD cbBytes) {
    COPYDATASTRUCT CopyData = {dwKind, cbBytes, const_cast<void*>(pBytes)};
    return SendMessage(hWndTarget, WM_COPYDATA, reinterpret_cast<WPARAM>(hWndSend), reinterpret_cast<LPARAM>(&CopyData));
  }

  ComponentHelper<ICrosslink> m_Lobby{IID_ICrosslink, VER_ICrosslink, CROSSLINK_MODULE_NAME, CROSSLINK_CREATE_PROC};
  ComponentHelper<ICrosslink> m_Game{IID_ICrosslink, VER_ICrosslink, CROSSLINK_MODULE_NAME, CROSSLINK_CREATE_PROC};
  CRecordingSink m_LobbySink;
  CRecordingSink m_GameSink;
  HWND m_hWndRecorder = nullptr;
};

TEST_F(CrosslinkPair, LinkWindowIsAnInvisibleEmptyChildOfTheDesktop) {
  HWND hWndLink = m_Game->GetCrosslinkWnd();
  ASSERT_TRUE(IsWindow(hWndLink));
  EXPECT_FALSE(IsWindowVisible(hWndLink));
  // The parent is the desktop, as InitializeLink passes it to Create.
  EXPECT_EQ(GetParent(hWndLink), GetDesktopWindow());
  EXPECT_EQ(GetDlgCtrlID(hWndLink), 100);
  EXPECT_NE(GetWindowLong(hWndLink, GWL_STYLE) & WS_CHILD, 0);
  RECT rcWindow = {1, 1, 1, 1};
  GetWindowRect(hWndLink, &rcWindow);
  EXPECT_EQ(rcWindow.right - rcWindow.left, 0);
  EXPECT_EQ(rcWindow.bottom - rcWindow.top, 0);
}

TEST_F(CrosslinkPair, DataComesInOrderEachAfterItsOwnReplayAndCommandsOvertakeIt) {
  HWND hWndGame = m_Game->GetCrosslinkWnd();
  // Marks the deliveries made during the four sends below; it is lowered again before Pump runs.
  m_GameSink.m_bInsideSend = true;
  for (int i = 1; i <= 3; i++) {
    std::string strBody = "data " + std::to_string(i);
    // Sub-commands 101 to 103 tell the three packets apart.
    ASSERT_TRUE(m_Lobby->SendData(hWndGame, 3, 100 + i, strBody.data(), static_cast<WORD>(strBody.size())));
    EXPECT_TRUE(m_GameSink.m_Deliveries.empty()) << "data was handed on inside the send";
  }
  // Sent last but expected first: the three data packets are still waiting for their replays.
  ASSERT_TRUE(m_Lobby->SendCommand(hWndGame, 2, 100, const_cast<char*>("cmd"), 3));
  m_GameSink.m_bInsideSend = false;
  Pump();

  const std::vector<tagDelivery>& Got = m_GameSink.m_Deliveries;
  // One command and three data packets, so index 0 is the command and indexes 1 to 3 match the
  // numbers used when sending.
  ASSERT_EQ(Got.size(), 4u);
  EXPECT_EQ(Got[0].wMainCmdID, 2);
  EXPECT_EQ(Got[0].wSubCmdID, 100);
  EXPECT_EQ(Got[0].strData, "cmd");
  EXPECT_TRUE(Got[0].bInsideSend);
  // The command arrived before Pump had dispatched any replay.
  EXPECT_EQ(Got[0].nReplays, 0);
  for (int i = 1; i <= 3; i++) {
    EXPECT_EQ(Got[i].wMainCmdID, 3);
    EXPECT_EQ(Got[i].wSubCmdID, 100 + i);
    EXPECT_EQ(Got[i].strData, "data " + std::to_string(i));
    EXPECT_EQ(Got[i].hWndSend, m_Lobby->GetCrosslinkWnd());
    EXPECT_FALSE(Got[i].bInsideSend);
    // Data packet 1 must arrive during replay 1, packet 2 during replay 2 and so on. If one replay
    // emptied the whole queue, all three would show 1.
    EXPECT_EQ(Got[i].nReplays, i);
  }
  EXPECT_TRUE(m_LobbySink.m_Deliveries.empty());
}

TEST_F(CrosslinkPair, PacketsOnTheWire) {
  HWND hWndRecorder = Recorder();
  ASSERT_NE(hWndRecorder, nullptr);
  // One byte more than a packet can carry: 10240 less the head of 8 leaves 10232.
  std::vector<BYTE> body(10233, 0x5A);
  EXPECT_TRUE(m_Lobby->SendData(hWndRecorder, 7, 8, body.data(), 10232));
  EXPECT_FALSE(m_Lobby->SendData(hWndRecorder, 7, 8, body.data(), 10233));
  EXPECT_FALSE(m_Lobby->SendCommand(hWndRecorder, 7, 8, body.data(), 10233));
  // A null pointer outweighs the size of 50, so only the head travels.
  EXPECT_TRUE(m_Lobby->SendData(hWndRecorder, 7, 9, nullptr, 50));
  EXPECT_TRUE(m_Lobby->SendData(hWndRecorder, 7, 10));
  EXPECT_TRUE(m_Lobby->SendCommand(hWndRecorder, 7, 11, body.data(), 2));

  // Six sends, of which the two oversized ones were refused before anything reached the window.
  ASSERT_EQ(g_RawPackets.size(), 4u);
  struct Expected {
    ULONG_PTR dwKind;
    DWORD dwBytes;
    WORD wSubCmdID;
  };
  // Whole packet sizes: 10232 + 8 = 10240, the two without data 8 each, and 2 + 8 = 10.
  const Expected expected[] = {{0x0201, 10240, 8}, {0x0201, 8, 9}, {0x0201, 8, 10}, {0x0101, 10, 11}};
  for (size_t i = 0; i < 4; i++) {
    const tagRawPacket& Packet = g_RawPackets[i];
    EXPECT_EQ(Packet.dwKind, expected[i].dwKind) << i;
    ASSERT_EQ(Packet.Bytes.size(), expected[i].dwBytes) << i;
    IPC_Head Head;
    // Copied out because the byte vector is not an IPC_Head object.
    std::memcpy(&Head, Packet.Bytes.data(), sizeof(Head));
    EXPECT_EQ(Head.wVersion, 1) << i;
    EXPECT_EQ(Head.wPacketSize, expected[i].dwBytes) << i;
    EXPECT_EQ(Head.wMainCmdID, 7) << i;
    EXPECT_EQ(Head.wSubCmdID, expected[i].wSubCmdID) << i;
    EXPECT_EQ(Packet.hWndSend, m_Lobby->GetCrosslinkWnd()) << i;
  }
  // Data begins right behind the head, at index 8, and its last byte is at 8 + 10232 - 1 = 10239.
  EXPECT_EQ(g_RawPackets[0].Bytes[8], 0x5A);
  EXPECT_EQ(g_RawPackets[0].Bytes[10239], 0x5A);
}

TEST_F(CrosslinkPair, MalformedPacketsAreAnsweredFalseAndReachNoSink) {
  HWND hWndGame = m_Game->GetCrosslinkWnd();
  HWND hWndLobby = m_Lobby->GetCrosslinkWnd();
  struct Malformed {
    const char* pszWhat;
    IPC_Head Head;
    DWORD cbBytes;
  };
  // Each case breaks a single rule. In the first, the size field and the delivered count agree on
  // 7, so only the minimum size refuses it; the last two have a valid length but a size field that
  // is off by one in either direction.
  const Malformed cases[] = {
      {"shorter than a head", {1, 7, 1, 1}, 7},
      {"version 2", {2, 8, 1, 1}, 8},
      {"size field one byte more", {1, 9, 1, 1}, 8},
      {"size field one byte less", {1, 11, 1, 1}, 12},
  };
  // Large enough for the longest case, which delivers 12 bytes.
  BYTE cbPacket[16] = {};
  for (const Malformed& c : cases) {
    std::memcpy(cbPacket, &c.Head, sizeof(c.Head));
    // Tried as a command and as data, since the check comes before the two kinds part ways.
    EXPECT_EQ(SendRaw(hWndGame, hWndLobby, 0x0101, cbPacket, c.cbBytes), FALSE) << c.pszWhat;
    EXPECT_EQ(SendRaw(hWndGame, hWndLobby, 0x0201, cbPacket, c.cbBytes), FALSE) << c.pszWhat;
  }
  // A byte count without a pointer must be refused before the head is read.
  EXPECT_EQ(SendRaw(hWndGame, hWndLobby, 0x0101, nullptr, 8), FALSE);
  std::vector<BYTE> cbLarger(IPC_PACKET_MAX + 1);  // one byte more than a sender may build
  // The size field matches the 10241 bytes delivered, so only the upper limit can refuse this
  // packet.
  const IPC_Head LargerHead = {1, IPC_PACKET_MAX + 1, 1, 1};
  std::memcpy(cbLarger.data(), &LargerHead, sizeof(LargerHead));
  for (DWORD dwKind : {0x0101u, 0x0201u})
    EXPECT_EQ(SendRaw(hWndGame, hWndLobby, dwKind, cbLarger.data(), IPC_PACKET_MAX + 1), FALSE) << "larger than a packet";

  // Well formed but not deliverable: answered TRUE and dropped.
  IPC_Head Head = {1, 8, 1, 2};
  // The form is right and the sender is this process, but the kind is neither command nor data.
  EXPECT_EQ(SendRaw(hWndGame, hWndLobby, 0x0301, &Head, sizeof(Head)), TRUE);
  // Data needs a sender window to be queued, so this packet is dropped.
  EXPECT_EQ(SendRaw(hWndGame, nullptr, 0x0201, &Head, sizeof(Head)), TRUE);
  // Without this the empty sink would prove little, since queued data would still be waiting.
  Pump();
  EXPECT_TRUE(m_GameSink.m_Deliveries.empty());

  // A command naming no sender still reaches the sink.
  EXPECT_EQ(SendRaw(hWndGame, nullptr, 0x0101, &Head, sizeof(Head)), TRUE);
  // No Pump is needed here, because commands are handed on inside the send.
  ASSERT_EQ(m_GameSink.m_Deliveries.size(), 1u);
  EXPECT_EQ(m_GameSink.m_Deliveries[0].hWndSend, nullptr);
  // The packet is a bare head of 8 bytes, which leaves 0 bytes of data.
  EXPECT_EQ(m_GameSink.m_Deliveries[0].strData, "");
}

TEST_F(CrosslinkPair, SendingNeedsBothWindows) {
  HWND hWndGame = m_Game->GetCrosslinkWnd();
  ASSERT_NE(Recorder(), nullptr);
  EXPECT_FALSE(m_Lobby->SendData(nullptr, 1, 1));
  // The recorder is a top-level window, so a real broadcast could have reached it.
  EXPECT_FALSE(m_Lobby->SendCommand(HWND_BROADCAST, 1, 1, nullptr, 0));
  EXPECT_TRUE(g_RawPackets.empty()) << "a packet was broadcast";
  ASSERT_TRUE(m_Game->UnInitializeLink());
  EXPECT_FALSE(IsWindow(hWndGame));
  EXPECT_EQ(m_Game->GetCrosslinkWnd(), nullptr);
  // The handle is neither null nor the broadcast value, so this send fails only at delivery,
  // because the window is gone.
  EXPECT_FALSE(m_Lobby->SendCommand(hWndGame, 1, 1, nullptr, 0));
  // Here the target exists but the sender has no window of its own.
  EXPECT_FALSE(m_Game->SendData(m_Lobby->GetCrosslinkWnd(), 1, 1));
  EXPECT_TRUE(m_LobbySink.m_Deliveries.empty());
}

TEST_F(CrosslinkPair, UnInitializeLosesQueuedDataAndTheLinkOpensAgain) {
  HWND hWndGame = m_Game->GetCrosslinkWnd();
  // Not pumped, so the record and its replay message are both still waiting when the link closes.
  ASSERT_TRUE(m_Lobby->SendData(hWndGame, 1, 1));
  ASSERT_TRUE(m_Game->UnInitializeLink());
  ASSERT_TRUE(m_Game->InitializeLink());
  HWND hWndAgain = m_Game->GetCrosslinkWnd();
  EXPECT_TRUE(IsWindow(hWndAgain));
  // A second call on an open link succeeds and keeps the window, as the unchanged handle shows.
  EXPECT_TRUE(m_Game->InitializeLink());
  EXPECT_EQ(m_Game->GetCrosslinkWnd(), hWndAgain);
  // Would deliver sub-command 1 if the record had survived the closing.
  Pump();
  EXPECT_TRUE(m_GameSink.m_Deliveries.empty());
  // Only this packet may arrive, which shows that the reopened link works and that nothing old
  // comes out ahead of it.
  ASSERT_TRUE(m_Lobby->SendData(hWndAgain, 1, 2));
  Pump();
  ASSERT_EQ(m_GameSink.m_Deliveries.size(), 1u);
  EXPECT_EQ(m_GameSink.m_Deliveries[0].wSubCmdID, 2);
}

TEST(Crosslink, SinkAndInterfaces) {
  ComponentHelper<ICrosslink> Link(IID_ICrosslink, VER_ICrosslink, CROSSLINK_MODULE_NAME, CROSSLINK_CREATE_PROC);
  ASSERT_TRUE(Link.CreateInstance()) << Link.GetErrorDescribe();
  EXPECT_EQ(Link->GetCrosslinkWnd(), nullptr);
  // Refused for want of a sink, and no window may be left behind.
  EXPECT_FALSE(Link->InitializeLink());
  EXPECT_EQ(Link->GetCrosslinkWnd(), nullptr);

  CNotASink NotASink;
  EXPECT_FALSE(Link->SetCrosslinkSink(&NotASink));
  // The refused object must not have been kept as a sink.
  EXPECT_FALSE(Link->InitializeLink());
  CRecordingSink Sink;
  EXPECT_TRUE(Link->SetCrosslinkSink(&Sink));
  EXPECT_TRUE(Link->SetCrosslinkSink(nullptr));
  // Detaching succeeded, so the link is again without a sink and cannot open.
  EXPECT_FALSE(Link->InitializeLink());

  EXPECT_EQ(Link->QueryInterface(IID_IUnknownEx, 0x06010100), static_cast<void*>(Link.GetInterface()));
  // A request for version 0x06010000 is answered, while the higher 0x06010200 on the next line is
  // not.
  EXPECT_EQ(Link->QueryInterface(IID_ICrosslink, 0x06010000), static_cast<void*>(Link.GetInterface()));
  EXPECT_EQ(Link->QueryInterface(IID_ICrosslink, 0x06010200), nullptr);
  // The link calls this interface on others but does not offer it itself.
  EXPECT_EQ(Link->QueryInterface(IID_ICrosslinkSink, 0x06010100), nullptr);

  // Asks for a different leading version number, 7 in place of 6, so no object may be created.
  ComponentHelper<ICrosslink> Wrong(IID_ICrosslink, 0x07010100, CROSSLINK_MODULE_NAME, CROSSLINK_CREATE_PROC);
  EXPECT_FALSE(Wrong.CreateInstance());
  // The error text names the create function that gave no object.
  EXPECT_STREQ(Wrong.GetErrorDescribe(), "调用函数“CreateCrosslink”生成对象失败");
}

}  // namespace
