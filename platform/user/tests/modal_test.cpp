// Modal loops: nesting, messages and timers flowing inside, a window destroying itself
// inside one, and the headless message box.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "pf/kernel.h"
#include "pf/user.h"

namespace {

std::vector<UINT> g_handled;
bool g_innerDone = false;

LRESULT CALLBACK ModalProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:  // inside the nested loop: asks the window to end itself
      g_handled.push_back(WM_TIMER);
      KillTimer(hwnd, wParam);
      PostMessage(hwnd, WM_USER + 3, 0, 0);
      return 0;
    case WM_USER + 1:
      g_handled.push_back(msg);
      pf::advanceClock(200);  // makes the nested loop's timer due
      return 0;
    case WM_USER + 2:  // opens a nested loop that lasts as long as the window
      g_handled.push_back(msg);
      SetTimer(hwnd, 5, 200, nullptr);
      pf::runModalLoop([hwnd] { return !IsWindow(hwnd); });
      g_innerDone = true;
      return 0;
    case WM_USER + 3:
      g_handled.push_back(msg);
      DestroyWindow(hwnd);  // from inside the nested loop
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

class Modal : public ::testing::Test {
 protected:
  void SetUp() override {
    g_handled.clear();
    g_innerDone = false;
    WNDCLASS wc{};
    wc.lpfnWndProc = ModalProc;
    wc.lpszClassName = "TqModal";
    RegisterClass(&wc);
    pf::setMessageBoxAnswer(0);
    pf::setMessageBoxHandler(nullptr);
  }
  static HWND make() {
    return CreateWindowEx(0, "TqModal", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
};

TEST_F(Modal, NestedLoopsKeepMessagesAndTimersFlowingAndSurviveTheWindowsEnd) {
  HWND owner = make();
  HWND w = make();
  PostMessage(w, WM_USER + 2, 0, 0);
  PostMessage(w, WM_USER + 1, 0, 0);  // handled inside the nested loop
  pf::runModalLoop([&] { return g_innerDone; }, owner);
  EXPECT_EQ(g_handled, (std::vector<UINT>{WM_USER + 2, WM_USER + 1, WM_TIMER, WM_USER + 3}));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

TEST_F(Modal, QuitEndsTheLoopAndIsPostedAgainForTheOuterOne) {
  PostQuitMessage(3);
  EXPECT_FALSE(pf::runModalLoop([] { return false; }));
  MSG m{};
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(Modal, MessageBoxAnswersHeadlessWithTheDefaultButtonOrTheAnswerSet) {
  HWND owner = make();
  struct Case {
    UINT type;
    int expected;
  } cases[] = {{MB_OK, IDOK},
               {MB_YESNO, IDYES},
               {MB_YESNO | MB_DEFBUTTON2, IDNO},
               {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
               {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
               {MB_RETRYCANCEL, IDRETRY}};
  for (const Case& c : cases) EXPECT_EQ(MessageBox(owner, "text", "title", c.type), c.expected) << c.type;
  pf::setMessageBoxAnswer(IDNO);
  EXPECT_EQ(MessageBox(nullptr, "再来一局？", "系统提示", MB_YESNO), IDNO);
  auto last = pf::lastMessageBox();
  EXPECT_EQ(last.text, "再来一局？");
  EXPECT_EQ(last.caption, "系统提示");
  EXPECT_EQ(last.type, static_cast<UINT>(MB_YESNO));
  // Posted messages are handled while the box is up, and the owner is disabled meanwhile.
  bool ownerEnabledInside = true;
  pf::setMessageBoxHandler([&](const pf::MessageBoxRecord& r) {
    ownerEnabledInside = IsWindowEnabled(owner) != FALSE;
    EXPECT_EQ(r.owner, owner);
    return IDRETRY;
  });
  PostMessage(owner, WM_USER + 1, 0, 0);
  int before = pf::messageBoxCount();
  EXPECT_EQ(MessageBox(owner, "x", nullptr, MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(pf::messageBoxCount(), before + 1);
  EXPECT_EQ(g_handled, (std::vector<UINT>{WM_USER + 1}));
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

}  // namespace
