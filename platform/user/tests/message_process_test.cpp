// Messages between two processes of the session: the peer program is the other side.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "peer.h"
#include "pf/user.h"
#include "pump_until.h"

namespace {

// Checks that window handles, sent and posted messages, copied data and the death of a process
// behave across a process boundary. HomeProc is the receiving side here: what a peer sends or
// posts to home_ ends up in g_got, which the test bodies then compare. A peer's message reaches
// HomeProc only while the test thread waits, inside its own SendMessage or in tq::PumpUntil, so
// the tests read g_got after one of these returns. The fixture clears g_got and makes a new home_
// before each test, and each test starts its own peers.
struct Received {
  std::vector<BYTE> bytes;
  ULONG_PTR dwData = 0;
  int copies = 0;
  int answers = 0;
  std::vector<LPARAM> posted;
  DWORD senderPid = 0;
};
Received g_got;

LRESULT CALLBACK HomeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COPYDATA: {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      const auto* p = static_cast<const BYTE*>(cds->lpData);
      // Copied here because the data of WM_COPYDATA is valid only while the message is handled.
      // With cbData 0 the range is empty, even for a null pointer.
      g_got.bytes.assign(p, p + cds->cbData);
      g_got.dwData = cds->dwData;
      g_got.senderPid = PlatformGetMessageSenderProcessId();
      ++g_got.copies;
      return TRUE;
    }
    case tq_peer::kAnswer:
      ++g_got.answers;
      g_got.senderPid = PlatformGetMessageSenderProcessId();
      return lParam + 1;
    // Both kinds go into one list, so a test can check their order of arrival against each other.
    case tq_peer::kPosted:
    case tq_peer::kPong:
      g_got.posted.push_back(lParam);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

class CrossProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    g_got = {};
    WNDCLASS wc{};
    wc.lpfnWndProc = HomeProc;
    wc.lpszClassName = "TqHome";
    // TearDown leaves the class registered, so a later test in the same process may find it
    // already there. The result is therefore not checked; the ASSERT on the window catches a class
    // that is really absent.
    RegisterClass(&wc);
    home_ = CreateWindowEx(0, "TqHome", "home", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(home_, nullptr);
  }
  void TearDown() override { DestroyWindow(home_); }

  HWND home_ = nullptr;
};

TEST_F(CrossProcess, HandlesAreUniqueAcrossProcessesAndSurviveASignedDecimalRoundTrip) {
  tq_peer::Peer peer("first");
  ASSERT_NE(peer.hwnd(), nullptr);
  EXPECT_NE(peer.hwnd(), home_);
  for (HWND h : {peer.hwnd(), home_}) {
    auto value = reinterpret_cast<uintptr_t>(h);
    EXPECT_GE(value, 1u);
    // The upper limit keeps a handle positive even as a signed 32-bit number.
    EXPECT_LE(value, 0x7FFFFFFFu);
    char text[32];
    std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(reinterpret_cast<LONG_PTR>(h)));
    EXPECT_EQ(reinterpret_cast<HWND>(std::strtoll(text, nullptr, 10)), h);
  }
  EXPECT_TRUE(IsWindow(peer.hwnd()));
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(peer.hwnd(), &pid), 0u);
  EXPECT_EQ(pid, static_cast<DWORD>(peer.pid()));
  EXPECT_EQ(FindWindow(tq_peer::kClassName, nullptr), peer.hwnd());
  EXPECT_EQ(FindWindow(nullptr, "FIRST"), peer.hwnd());  // titles compare without case
  EXPECT_EQ(FindWindow("TqHome", "home"), home_);
  // Class and title must both match: the class is the peer's, but its title is "first".
  EXPECT_EQ(FindWindow(tq_peer::kClassName, "other"), nullptr);
  // A top-level window may be owned by another process's window.
  HWND owned = CreateWindowEx(0, "TqHome", "owned", WS_POPUP, 0, 0, 1, 1, peer.hwnd(), nullptr, nullptr, nullptr);
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), peer.hwnd());
  DestroyWindow(owned);
  // Owning across processes is allowed, but a WS_CHILD window with a parent in another process is
  // refused.
  EXPECT_EQ(CreateWindowEx(0, "TqHome", "", WS_CHILD, 0, 0, 1, 1, peer.hwnd(), nullptr, nullptr, nullptr), nullptr);
  char title[16] = {};
  // The size of 4 counts the terminator, so three characters of "first" fit.
  EXPECT_EQ(GetWindowText(peer.hwnd(), title, 4), 3);
  EXPECT_STREQ(title, "fir");
  char cls[16] = {};
  EXPECT_EQ(GetClassName(peer.hwnd(), cls, sizeof(cls)), 6);
  EXPECT_STREQ(cls, "TqPeer");
}

TEST_F(CrossProcess, SendIsAnsweredWhileTheReceiverSendsBackInsideItsHandler) {
  tq_peer::Peer peer;
  ASSERT_NE(peer.hwnd(), nullptr);
  // The peer's handler sends kAnswer to us; we answer 41 + 1 from inside our own wait.
  LRESULT r = SendMessage(peer.hwnd(), tq_peer::kAskBack, reinterpret_cast<WPARAM>(home_), 41);
  // 84 is twice the 42 that HomeProc returned, so the peer had the nested answer before it gave
  // its own.
  EXPECT_EQ(r, 84);
  EXPECT_EQ(g_got.answers, 1);
  EXPECT_EQ(g_got.senderPid, static_cast<DWORD>(peer.pid()));
  EXPECT_EQ(SendMessage(peer.hwnd(), tq_peer::kSender, 0, 0), static_cast<LRESULT>(getpid()));
  EXPECT_TRUE(SetWindowText(peer.hwnd(), "renamed"));
  char title[16] = {};
  // The buffer lies in this process, where the peer cannot write directly, so the text has to be
  // carried back with the answer.
  EXPECT_EQ(SendMessage(peer.hwnd(), WM_GETTEXT, sizeof(title), reinterpret_cast<LPARAM>(title)), 7);
  EXPECT_STREQ(title, "renamed");
  EXPECT_EQ(FindWindow(nullptr, "renamed"), peer.hwnd());
}

// Each sending thread reads its own answers: a send that timed out leaves its late answer
// behind, and threads sending at once each get the answer to their own message.
TEST_F(CrossProcess, AnswersReachTheirOwnSendsAcrossTimeOutsAndThreads) {
  tq_peer::Peer peer;
  ASSERT_NE(peer.hwnd(), nullptr);
  DWORD_PTR result = 0;
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeout(peer.hwnd(), tq_peer::kSlowEcho, 1, 300, SMTO_NORMAL, 50, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  // Sends 2 where the timed-out message sent 1, so a late answer taken for this one would show.
  EXPECT_EQ(SendMessage(peer.hwnd(), tq_peer::kSlowEcho, 2, 0), 2);
  std::vector<LRESULT> answers(4);
  std::vector<std::thread> senders;
  for (size_t t = 0; t < answers.size(); ++t)
    senders.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        // The ranges do not overlap: thread 0 sends 100 to 119, thread 3 sends 400 to 419. An
        // answer given to the wrong thread can never match.
        const WPARAM mine = 100 * (t + 1) + static_cast<WPARAM>(i);
        if (SendMessage(peer.hwnd(), tq_peer::kSlowEcho, mine, 0) != static_cast<LRESULT>(mine)) return;
        // Each thread writes only its own element and the vector keeps its size, so no lock is
        // needed. The main thread reads after the joins.
        answers[t] = static_cast<LRESULT>(mine);
      }
    });
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(answers, (std::vector<LRESULT>{119, 219, 319, 419}));
}

TEST_F(CrossProcess, CopyDataArrivesIntactAndTheAnswerComesBack) {
  tq_peer::Peer peer;
  ASSERT_NE(peer.hwnd(), nullptr);
  for (size_t size : {size_t{0}, size_t{1}, size_t{8}, size_t{10240}, size_t{300000}}) {
    std::vector<BYTE> data(size);
    // The size shifts the pattern, so rounds start differently: size 8 begins 8, 15, 22, while
    // size 10240 begins 0, 7, 14.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<BYTE>(i * 7 + size);
    // Cleared each round, so that copies must be exactly 1 for this size.
    g_got = {};
    COPYDATASTRUCT cds{0x0101, static_cast<DWORD>(size), size ? data.data() : nullptr};
    LRESULT r = SendMessage(peer.hwnd(), WM_COPYDATA, reinterpret_cast<WPARAM>(home_), reinterpret_cast<LPARAM>(&cds));
    // Only the low 32 bits are compared, so the upper half of a wider LRESULT does not matter.
    EXPECT_EQ(static_cast<uint32_t>(r), tq_peer::fnv1a(data.data(), data.size())) << size;
    // The peer's copy back arrived inside our SendMessage, reversed.
    ASSERT_EQ(g_got.copies, 1) << size;
    EXPECT_EQ(g_got.dwData, 0x0102u);
    EXPECT_EQ(g_got.bytes, std::vector<BYTE>(data.rbegin(), data.rend())) << size;
    EXPECT_EQ(g_got.senderPid, static_cast<DWORD>(peer.pid()));
  }
}

TEST_F(CrossProcess, PostedMessagesArriveInOrderAndCarryTheSender) {
  tq_peer::Peer peer;
  ASSERT_NE(peer.hwnd(), nullptr);
  for (LPARAM i = 0; i < 5; ++i)
    EXPECT_TRUE(PostMessage(peer.hwnd(), tq_peer::kPing, reinterpret_cast<WPARAM>(home_), i * 10));
  EXPECT_TRUE(PostMessage(peer.hwnd(), tq_peer::kPingSender, reinterpret_cast<WPARAM>(home_), 0));
  // Posting does not wait for the peer, so the replies have to be pumped in before the list is
  // read.
  ASSERT_TRUE(tq::PumpUntil([] { return g_got.posted.size() == 6; }));
  // Each ping comes back one higher, 40 as 41; the last entry is this process's id as the peer saw
  // it.
  EXPECT_EQ(g_got.posted, (std::vector<LPARAM>{1, 11, 21, 31, 41, static_cast<LPARAM>(getpid())}));
  EXPECT_EQ(SendMessage(peer.hwnd(), tq_peer::kPostBack, reinterpret_cast<WPARAM>(home_), 77), TRUE);
  // The list still holds the six earlier entries, so the seventh is the new one.
  ASSERT_TRUE(tq::PumpUntil([] { return g_got.posted.size() == 7; }));
  EXPECT_EQ(g_got.posted.back(), 77);
}

TEST_F(CrossProcess, WindowsOfADeadProcessStopExisting) {
  HWND gone = nullptr;
  {
    tq_peer::Peer peer;
    gone = peer.hwnd();
    ASSERT_TRUE(IsWindow(gone));
    // Dying inside the handler: the sender gets 0 rather than waiting for ever.
    SetLastError(0);
    // 0 could also be an ordinary answer; the error code below tells the two apart.
    EXPECT_EQ(SendMessage(gone, tq_peer::kDie, 0, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(peer.wait(), 3);
  }
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_FALSE(PostMessage(gone, WM_NULL, 0, 0));
  EXPECT_EQ(GetWindowThreadProcessId(gone, nullptr), 0u);
  EXPECT_EQ(FindWindow(tq_peer::kClassName, nullptr), nullptr);
  {
    tq_peer::Peer killed;
    HWND h = killed.hwnd();
    ASSERT_TRUE(IsWindow(h));
    // SIGKILL lets the process clean up nothing, so its window must vanish without its help. The
    // wait makes sure it has ended before the check.
    kill(killed.pid(), SIGKILL);
    killed.wait();
    EXPECT_FALSE(IsWindow(h));
  }
}

TEST_F(CrossProcess, AnotherProcessesWindowCanBeShownAndBroughtForward) {
  tq_peer::Peer peer;
  ASSERT_NE(peer.hwnd(), nullptr);
  EXPECT_FALSE(IsWindowVisible(peer.hwnd()));
  EXPECT_TRUE(ShowWindow(peer.hwnd(), SW_SHOW));
  EXPECT_TRUE(SetForegroundWindow(peer.hwnd()));
  // The peer's own thread does the showing; a message sent after it is answered after it.
  SendMessage(peer.hwnd(), WM_NULL, 0, 0);
  EXPECT_TRUE(IsWindowVisible(peer.hwnd()));
}

// The peer answers and ends at once, so its answer and the end of its connection often arrive
// together: the answer still counts. Several peers make that meeting likely.
TEST_F(CrossProcess, QuitEndsThePeerLoop) {
  for (int round = 0; round < 8; ++round) {
    tq_peer::Peer peer;
    ASSERT_NE(peer.hwnd(), nullptr);
    // The peer answers with its process id, which cannot be mistaken for the 0 of a failed send.
    EXPECT_EQ(SendMessage(peer.hwnd(), tq_peer::kQuit, 0, 0), peer.pid()) << "round " << round;
    EXPECT_EQ(peer.wait(), 0);
    EXPECT_FALSE(IsWindow(peer.hwnd()));
  }
}

}  // namespace
