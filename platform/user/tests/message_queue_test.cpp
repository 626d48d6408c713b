// Thread queues: Windows' order, filters, quit, sending between threads, time-outs and
// timers on the layer's clock.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "pf/kernel.h"
#include "pf/user.h"
#include "pump_until.h"

namespace {

std::vector<std::pair<UINT, WPARAM>> g_seen;
HWND g_other = nullptr;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER || msg == WM_TIMER) g_seen.push_back({msg, wParam});
  if (msg == WM_USER + 50) return SendMessage(g_other, WM_USER + 51, 0, lParam) + 1;  // re-enters the sender
  if (msg == WM_USER + 51) return lParam * 10;
  if (msg == WM_USER + 60) return static_cast<LRESULT>(InSendMessageEx(nullptr));
  if (msg == WM_USER + 61) return static_cast<LRESULT>(PlatformGetMessageSenderProcessId());
  if (msg == WM_USER + 62) {  // answers early, then goes on working
    ReplyMessage(5);
    g_seen.push_back({WM_USER + 63, InSendMessageEx(nullptr)});  // what the handler saw after answering
    return 6;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Queues : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "TqRecording";
    RegisterClass(&wc);
    w_ = makeWindow();
  }
  void TearDown() override { DestroyWindow(w_); }
  static HWND makeWindow() {
    return CreateWindowEx(0, "TqRecording", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  }
  HWND w_ = nullptr;
};

TEST_F(Queues, PostedBeforeQuitBeforeTimersAndFiltersPick) {
  SetTimer(w_, 9, 100, nullptr);
  pf::advanceClock(100);
  PostMessage(w_, WM_USER + 1, 1, 0);
  PostMessage(w_, WM_USER + 2, 2, 0);
  PostMessage(w_, WM_USER + 1, 3, 0);
  MSG m{};
  // A filter takes the first message in range, leaving the others in order.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(m.wParam, 2u);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 1u);
  PostQuitMessage(4);
  std::vector<UINT> order;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(m.message);
    if (m.message == WM_QUIT) {
      EXPECT_EQ(m.wParam, 4u);
      continue;
    }
    DispatchMessage(&m);
    if (m.message == WM_TIMER) break;
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 1, WM_QUIT, WM_TIMER}));
  EXPECT_TRUE(KillTimer(w_, 9));
  EXPECT_FALSE(KillTimer(w_, 9));
}

TEST_F(Queues, TimersFireOnTheLayersClock) {
  EXPECT_EQ(SetTimer(w_, 1, 1000, nullptr), 1u);
  EXPECT_EQ(SetTimer(w_, 2, 250, nullptr), 2u);
  EXPECT_EQ(pf::pumpUntilIdle(), 0);
  pf::advanceClock(300);
  EXPECT_EQ(pf::pumpUntilIdle(), 1);  // one WM_TIMER per due timer, however late
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0], (std::pair<UINT, WPARAM>{WM_TIMER, 2}));
  pf::advanceClock(1000);
  pf::pumpUntilIdle();
  EXPECT_EQ(g_seen.size(), 3u);
  // A wait ends when the moved clock makes a timer due.
  g_seen.clear();
  std::thread mover([] {
    Sleep(20);
    pf::advanceClock(5000);
  });
  MSG m{};
  ASSERT_TRUE(GetMessage(&m, w_, WM_TIMER, WM_TIMER));
  mover.join();
  static int procCalls = 0;
  UINT_PTR threadTimer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) { ++procCalls; });
  EXPECT_NE(threadTimer, 0u);
  pf::advanceClock(60);
  pf::pumpUntilIdle();
  EXPECT_GE(procCalls, 1);
  EXPECT_TRUE(KillTimer(nullptr, threadTimer));
  KillTimer(w_, 1);
  KillTimer(w_, 2);
}

TEST_F(Queues, SendingToAnotherThreadWaitsAndStaysReentrant) {
  g_other = w_;
  std::atomic<HWND> remote{nullptr};
  std::atomic<bool> stop{false};
  std::atomic<DWORD> threadId{0};
  std::thread owner([&] {
    threadId = GetCurrentThreadId();
    remote = makeWindow();
    tq::PumpUntil([&] { return stop.load(); }, INFINITE);
    DestroyWindow(remote);
  });
  while (!remote) Sleep(1);
  EXPECT_EQ(GetWindowThreadProcessId(remote, nullptr), threadId.load());
  // The other thread's handler sends back to this thread, which answers while it waits.
  EXPECT_EQ(SendMessage(remote, WM_USER + 50, 0, 4), 41);
  EXPECT_EQ(SendMessage(remote, WM_USER + 60, 0, 0), ISMEX_SEND);
  EXPECT_EQ(SendMessage(w_, WM_USER + 60, 0, 0), ISMEX_NOSEND);  // a direct call on the own thread
  EXPECT_EQ(SendMessage(remote, WM_USER + 61, 0, 0), static_cast<LRESULT>(GetCurrentProcessId()));
  DWORD_PTR result = 7;
  EXPECT_TRUE(SendMessageTimeout(remote, WM_USER + 51, 0, 3, SMTO_NORMAL, 1000, &result));
  EXPECT_EQ(result, 30u);
  EXPECT_EQ(SendMessage(remote, WM_USER + 62, 0, 0), 5);  // the early answer wins
  EXPECT_TRUE(SendNotifyMessage(remote, WM_USER + 51, 0, 1));  // no waiting for this one
  EXPECT_TRUE(PostThreadMessage(threadId, WM_USER + 70, 0, 0));
  stop = true;
  owner.join();
  // The thread took its window with it.
  EXPECT_FALSE(IsWindow(remote));
  auto early = std::find_if(g_seen.begin(), g_seen.end(), [](const auto& e) { return e.first == WM_USER + 63; });
  ASSERT_NE(early, g_seen.end());
  EXPECT_EQ(early->second, static_cast<WPARAM>(ISMEX_SEND | ISMEX_REPLIED));
  SetLastError(0);
  EXPECT_EQ(SendMessage(remote, WM_USER + 51, 0, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Queues, SendTimesOutWhenTheReceiverDoesNotAnswer) {
  std::atomic<HWND> remote{nullptr};
  std::atomic<bool> stop{false};
  std::thread idle([&] {
    remote = makeWindow();
    while (!stop) Sleep(2);  // never reads its queue
    DestroyWindow(remote);
  });
  while (!remote) Sleep(1);
  DWORD_PTR result = 0;
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeout(remote, WM_USER + 51, 0, 1, SMTO_NORMAL, 30, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  stop = true;
  idle.join();
}

TEST_F(Queues, AFullQueueRefusesMorePostedMessages) {
  int accepted = 0;
  while (accepted < 20000 && PostMessage(w_, WM_USER + 3, 0, 0)) ++accepted;
  EXPECT_EQ(accepted, 10000);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
  EXPECT_EQ(pf::pumpUntilIdle(), 10000);
  EXPECT_TRUE(PostMessage(w_, WM_USER + 3, 0, 0));
  pf::pumpUntilIdle();
}

TEST_F(Queues, MsgWaitEndsForAnObjectOrForInput) {
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  PostMessage(w_, WM_USER, 0, 0);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 1000, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
  pf::pumpUntilIdle();
  SetEvent(event);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 1000, QS_ALLINPUT), WAIT_OBJECT_0);
  CloseHandle(event);
}

}  // namespace

namespace {

// A thread whose queue waits in GetMessage until WM_QUIT, counting the messages it got.
struct WaitingThread {
  std::atomic<DWORD> id{0};
  std::atomic<int> got{0};
  std::thread thread{[this] {
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
    id = GetCurrentThreadId();
    while (GetMessage(&msg, nullptr, 0, 0)) ++got;
  }};
  WaitingThread() {
    while (id == 0) Sleep(1);
    Sleep(50);  // in its wait, with nothing left to wake it
  }
  ~WaitingThread() {
    PostThreadMessage(id, WM_QUIT, 0, 0);
    thread.join();
  }
};

}  // namespace

// Messages posted to one thread wake that thread's wait alone.
TEST(QueueWakeUps, PostsToOneThreadWakeOnlyItsWait) {
  WaitingThread target;
  WaitingThread bystander;
  const uint64_t bystanderWakes = pf::wakeUpsOfThread(bystander.id);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(PostThreadMessage(target.id, WM_USER + i, 0, 0));
  ASSERT_TRUE(tq::PumpUntil([&] { return target.got == 100; }));
  EXPECT_EQ(pf::wakeUpsOfThread(bystander.id), bystanderWakes);
  EXPECT_GT(pf::wakeUpsOfThread(target.id), 0u);
  EXPECT_EQ(bystander.got, 0);
}
