// The window-less sender and receiver, with a window of the test's own that forwards its
// WM_COPYDATA to the receiver.
#include "ProcessTrade.h"

#include "BorrowedSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One operation as the sink saw it; bCommand tells whether it came through OnProcessCommand or
// OnProcessData.
struct tagTrade {
  bool bCommand;
  WORD wMainCmdID;
  WORD wSubCmdID;
  std::string strData;
  HWND hWndSend;
};

// Records every operation and accepts it. The payload is copied into a string because WM_COPYDATA
// memory is valid only while the message is being handled.
class CTradeSink : public CBorrowedSink<IProcessTradeSink, IID_IProcessTradeSink, VER_IProcessTradeSink> {
 public:
  bool OnProcessCommand(WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize, HWND hWndSend) override {
    m_Trades.push_back({true, wMainCmdID, wSubCmdID, std::string(static_cast<char*>(pData), wDataSize), hWndSend});
    return true;
  }
  bool OnProcessData(WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize, HWND hWndSend) override {
    m_Trades.push_back({false, wMainCmdID, wSubCmdID, std::string(static_cast<char*>(pData), wDataSize), hWndSend});
    return true;
  }
  std::vector<tagTrade> m_Trades;
};

// Answers null for every interface, so it stands for an object that cannot serve as a trade sink.
class CNotASink : public IUnknownEx {
 public:
  void Release() override {}
  void* QueryInterface(const GUID&, DWORD) override { return nullptr; }
};

// A window procedure is a free function, so it reaches the fixture's receiver through this
// pointer. SetUp sets it before the windows exist and TearDown clears it after they are gone.
CProcessRecvData* g_pReceiver = nullptr;

LRESULT CALLBACK ServerWndProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam) {
  if (uMessage != WM_COPYDATA) return DefWindowProc(hWnd, uMessage, wParam, lParam);
  // The receiver's result becomes the message's result, which goes back to whoever sent it.
  return g_pReceiver->OnCopyData(reinterpret_cast<HWND>(wParam), reinterpret_cast<COPYDATASTRUCT*>(lParam));
}

constexpr char SERVER_CLASS[] = "ProcessTradeServer";

class ProcessTrade : public ::testing::Test {
 protected:
  void SetUp() override {
    g_pReceiver = &m_Receiver;
    WNDCLASS WndClass = {};
    WndClass.lpfnWndProc = ServerWndProc;
    WndClass.lpszClassName = SERVER_CLASS;
    // The class is not unregistered between tests, so a repeated registration in one process fails
    // and the windows use the first one. The result is therefore not checked.
    RegisterClass(&WndClass);
    m_hWndServer = CreateWindow(SERVER_CLASS, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    m_hWndClient = CreateWindow(SERVER_CLASS, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_hWndServer, nullptr);
    ASSERT_NE(m_hWndClient, nullptr);
  }
  void TearDown() override {
    DestroyWindow(m_hWndServer);
    DestroyWindow(m_hWndClient);
    g_pReceiver = nullptr;
  }

  CProcessRecvData m_Receiver;
  CTradeSink m_Sink;
  HWND m_hWndServer = nullptr;
  HWND m_hWndClient = nullptr;
};

// A sender counts as connected only while it holds a server window, and each setter reports
// whether it now has one.
TEST_F(ProcessTrade, WindowsAreKeptOnlyWhenTheyExist) {
  CProcessSendData Sender(m_hWndServer, m_hWndClient);
  EXPECT_EQ(Sender.GetServerHwnd(), m_hWndServer);
  EXPECT_TRUE(Sender.IsConnect());

  // The cast picks the window overload; a bare nullptr would fit the class name overload as well.
  EXPECT_FALSE(Sender.SetServerHwnd(static_cast<HWND>(nullptr)));
  EXPECT_EQ(Sender.GetServerHwnd(), nullptr);
  EXPECT_FALSE(Sender.IsConnect());
  EXPECT_TRUE(Sender.SetServerHwnd(m_hWndServer));
  EXPECT_FALSE(Sender.SetClientHwnd(static_cast<HWND>(nullptr)));
  EXPECT_EQ(Sender.GetClientHwnd(), nullptr);
  EXPECT_TRUE(Sender.SetClientHwnd(m_hWndClient));

  // A null class name leaves the stored window alone, while a name that finds no window clears it.
  EXPECT_FALSE(Sender.SetServerHwnd(static_cast<LPCSTR>(nullptr)));
  EXPECT_EQ(Sender.GetServerHwnd(), m_hWndServer);
  EXPECT_FALSE(Sender.SetServerHwnd("NoSuchWindowClass"));
  EXPECT_EQ(Sender.GetServerHwnd(), nullptr);
  EXPECT_TRUE(Sender.SetServerHwnd(SERVER_CLASS));
  EXPECT_TRUE(Sender.IsConnect());
}

// No message loop runs between the sends and the checks, so delivery must be complete when a send
// returns.
TEST_F(ProcessTrade, CommandsAndDataReachTheirOperationsAtOnce) {
  ASSERT_TRUE(m_Receiver.SetProcessTradeSink(&m_Sink));
  CProcessSendData Sender(m_hWndServer, m_hWndClient);
  EXPECT_TRUE(Sender.TransferCommand(2, 100, const_cast<char*>("go"), 2));
  EXPECT_TRUE(Sender.SendData(3, 101, const_cast<char*>("table"), 5));
  EXPECT_TRUE(Sender.SendData(3, 102));
  std::vector<char> tooLarge(10233);
  // The sender itself must refuse this size; the count of three below shows that nothing reached
  // the sink.
  EXPECT_FALSE(Sender.SendData(3, 103, tooLarge.data(), 10233));

  ASSERT_EQ(m_Sink.m_Trades.size(), 3u);
  EXPECT_TRUE(m_Sink.m_Trades[0].bCommand);
  EXPECT_EQ(m_Sink.m_Trades[0].strData, "go");
  EXPECT_EQ(m_Sink.m_Trades[0].hWndSend, m_hWndClient);
  EXPECT_FALSE(m_Sink.m_Trades[1].bCommand);
  EXPECT_EQ(m_Sink.m_Trades[1].wSubCmdID, 101);
  EXPECT_EQ(m_Sink.m_Trades[1].strData, "table");
  // Data sent without a payload still arrives, as an empty string.
  EXPECT_EQ(m_Sink.m_Trades[2].strData, "");

  Sender.SetServerHwnd(static_cast<HWND>(nullptr));
  EXPECT_FALSE(Sender.SendData(3, 104));
  EXPECT_EQ(m_Sink.m_Trades.size(), 3u);
}

TEST_F(ProcessTrade, ReceiverRefusesWithoutSinkMalformedAndUnknownKinds) {
  IPC_Head Head = {1, 8, 1, 1};
  COPYDATASTRUCT Command = {0x0101, 8, &Head};
  EXPECT_FALSE(m_Receiver.OnCopyData(m_hWndClient, &Command));

  CNotASink NotASink;
  // A refused object must leave the receiver without a sink, so the same command fails again.
  EXPECT_FALSE(m_Receiver.SetProcessTradeSink(&NotASink));
  EXPECT_FALSE(m_Receiver.OnCopyData(m_hWndClient, &Command));
  ASSERT_TRUE(m_Receiver.SetProcessTradeSink(&m_Sink));
  EXPECT_TRUE(m_Receiver.OnCopyData(m_hWndClient, &Command));

  COPYDATASTRUCT Unknown = {0x0301, 8, &Head};
  EXPECT_FALSE(m_Receiver.OnCopyData(m_hWndClient, &Unknown));
  COPYDATASTRUCT Short = {0x0101, 7, &Head};
  EXPECT_FALSE(m_Receiver.OnCopyData(m_hWndClient, &Short));
  // This head gives 9 where the copied block has 8 bytes, while the accepted head above gives 8.
  IPC_Head WrongSize = {1, 9, 1, 1};
  COPYDATASTRUCT Mismatch = {0x0201, 8, &WrongSize};
  EXPECT_FALSE(m_Receiver.OnCopyData(m_hWndClient, &Mismatch));
  EXPECT_EQ(m_Sink.m_Trades.size(), 1u);

  // Passing null detaches the sink and counts as success.
  EXPECT_TRUE(m_Receiver.SetProcessTradeSink(nullptr));
  EXPECT_FALSE(m_Receiver.OnCopyData(m_hWndClient, &Command));
}

}  // namespace
