// WH_CBT hooks: when they hear of a window's creation and destruction, refusing a window, the
// order of a chain and which threads a hook hears.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Event {
  std::string who;  // a hook's name, or "proc" for the window procedure
  HWND hwnd;
  UINT what;  // HCBT_ code or window message
};
// One list for the procedure and both hooks, so that the order between them can be compared.
std::vector<Event> g_events;
std::string g_createdName;
// While nonzero, FirstHook gives this answer to every code it hears, destruction included.
LRESULT g_answer = 0;
// Each hook passes its own handle to CallNextHookEx. TearDown unhooks whatever is not null here,
// so a test that unhooks one itself must also set it to null.
HHOOK g_first = nullptr;
HHOOK g_second = nullptr;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Just these four messages are kept, which lets the tests compare positions and counts exactly.
  if (msg == WM_NCCREATE || msg == WM_CREATE || msg == WM_DESTROY || msg == WM_NCDESTROY)
    g_events.push_back({"proc", hwnd, msg});
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void record(const char* who, int code, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = reinterpret_cast<HWND>(wParam);
  g_events.push_back({who, hwnd, static_cast<UINT>(code)});
  // Only for this code does lParam point to a CBT_CREATEWND. The name is copied because the record
  // need not outlive the call.
  if (code == HCBT_CREATEWND) g_createdName = reinterpret_cast<CBT_CREATEWND*>(lParam)->lpcs->lpszName;
}

LRESULT CALLBACK FirstHook(int code, WPARAM wParam, LPARAM lParam) {
  record("first", code, wParam, lParam);
  // Returning before CallNextHookEx keeps the call from the hooks further down the chain; the
  // event has been recorded by then.
  if (g_answer) return g_answer;
  return CallNextHookEx(g_first, code, wParam, lParam);
}

LRESULT CALLBACK SecondHook(int code, WPARAM wParam, LPARAM lParam) {
  record("second", code, wParam, lParam);
  return CallNextHookEx(g_second, code, wParam, lParam);
}

std::vector<std::string> hooksHeard(UINT code) {
  std::vector<std::string> who;
  // Entries of the procedure are skipped because the field holds both hook codes and messages,
  // whose numbers overlap: HCBT_MINMAX and WM_CREATE are both 1.
  for (const Event& e : g_events)
    if (e.who != "proc" && e.what == code) who.push_back(e.who);
  return who;
}

class CbtHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    g_answer = 0;
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "TqHooked";
    RegisterClass(&wc);
  }
  void TearDown() override {
    for (HHOOK* h : {&g_first, &g_second}) {
      if (*h) UnhookWindowsHookEx(*h);
      *h = nullptr;
    }
  }
  static HWND create(const char* name, HWND parent = nullptr) {
    return CreateWindowEx(0, "TqHooked", name, parent ? WS_CHILD : WS_OVERLAPPED, 0, 0, 50, 40, parent, nullptr,
                          nullptr, nullptr);
  }
};

TEST_F(CbtHooks, HearCreationBeforeTheFirstMessageAndDestructionAfterTheLast) {
  g_first = SetWindowsHookEx(WH_CBT, FirstHook, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_first, nullptr);
  HWND top = create("top");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(g_createdName, "top");
  HWND child = create("child", top);
  ASSERT_NE(child, nullptr);
  ASSERT_GE(g_events.size(), 3u);
  EXPECT_EQ(g_events[0].who, "first");
  EXPECT_EQ(g_events[0].hwnd, top);
  EXPECT_EQ(g_events[0].what, static_cast<UINT>(HCBT_CREATEWND));
  EXPECT_EQ(g_events[1].what, static_cast<UINT>(WM_NCCREATE));

  g_events.clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> order;
  for (const Event& e : g_events) order.emplace_back(e.hwnd, e.what);
  // The child goes completely between its parent's WM_DESTROY and WM_NCDESTROY, and each window's
  // hook call follows its own last message.
  EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{top, WM_DESTROY},
                                                       {child, WM_DESTROY},
                                                       {child, WM_NCDESTROY},
                                                       {child, HCBT_DESTROYWND},
                                                       {top, WM_NCDESTROY},
                                                       {top, HCBT_DESTROYWND}}));
}

TEST_F(CbtHooks, NonzeroAnswerRefusesTheWindowWithoutAMessage) {
  g_first = SetWindowsHookEx(WH_CBT, FirstHook, nullptr, GetCurrentThreadId());
  g_answer = 1;
  EXPECT_EQ(create("refused"), nullptr);
  // The hook hears two calls and the procedure none: the refused window is still reported as
  // destroyed, though it never got WM_NCCREATE.
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[0].what, static_cast<UINT>(HCBT_CREATEWND));
  EXPECT_EQ(g_events[1].what, static_cast<UINT>(HCBT_DESTROYWND));
  EXPECT_FALSE(IsWindow(g_events[0].hwnd));
}

TEST_F(CbtHooks, ChainRunsThreadHooksBeforeProcessHooksLatestFirst) {
  // A thread id of 0 ties the hook to no single thread, while the next one hears the current
  // thread alone.
  g_second = SetWindowsHookEx(WH_CBT, SecondHook, nullptr, 0);
  g_first = SetWindowsHookEx(WH_CBT, FirstHook, nullptr, GetCurrentThreadId());
  HWND w = create("w");
  EXPECT_EQ(hooksHeard(HCBT_CREATEWND), (std::vector<std::string>{"first", "second"}));
  DestroyWindow(w);

  // A hook that answers itself ends the chain there.
  g_events.clear();
  g_answer = 1;
  EXPECT_EQ(create("stopped"), nullptr);
  EXPECT_EQ(hooksHeard(HCBT_CREATEWND), (std::vector<std::string>{"first"}));

  // An unhooked hook hears nothing more, and cannot be unhooked twice.
  ASSERT_TRUE(UnhookWindowsHookEx(g_first));
  SetLastError(0);
  EXPECT_FALSE(UnhookWindowsHookEx(g_first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE));
  // Already unhooked, so TearDown must not try it again.
  g_first = nullptr;
  g_events.clear();
  // g_answer is still 1, but the hook that would refuse with it is gone, so this window is
  // created.
  DestroyWindow(create("after"));
  EXPECT_EQ(hooksHeard(HCBT_CREATEWND), (std::vector<std::string>{"second"}));
}

TEST_F(CbtHooks, ThreadHookHearsOnlyItsThreadAndProcessHookEveryThread) {
  g_first = SetWindowsHookEx(WH_CBT, FirstHook, nullptr, GetCurrentThreadId());
  g_second = SetWindowsHookEx(WH_CBT, SecondHook, nullptr, 0);
  // The window is also destroyed on the new thread, since DestroyWindow works only from the thread
  // that created it. The join comes before g_events is read, so no two threads touch the list at
  // once.
  std::thread([] {
    HWND w = create("elsewhere");
    DestroyWindow(w);
  }).join();
  EXPECT_EQ(hooksHeard(HCBT_CREATEWND), (std::vector<std::string>{"second"}));
  EXPECT_EQ(hooksHeard(HCBT_DESTROYWND), (std::vector<std::string>{"second"}));
}

TEST_F(CbtHooks, RefusesOtherKindsAndAMissingProcedure) {
  SetLastError(0);
  EXPECT_EQ(SetWindowsHookEx(2, FirstHook, nullptr, 0), nullptr);  // WH_KEYBOARD
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_FILTER));
  EXPECT_EQ(SetWindowsHookEx(WH_CBT, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FILTER_PROC));
  // With no current hook there is nothing to pass the call on to, and the answer is 0.
  EXPECT_EQ(CallNextHookEx(nullptr, HCBT_CREATEWND, 0, 0), 0);
}

}  // namespace
