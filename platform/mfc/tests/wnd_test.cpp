// MFC's window side: message maps, commands and notifications, reflection to controls,
// the handle map, subclassing, PreTranslateMessage and the application's run.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/kernel.h"
#include "pf/user.h"

namespace {

// One log for controls, frames and the application, so tests can check the order between them. The
// fixture empties it before each test.
std::vector<std::string> g_events;

class CControl : public CWnd {
 public:
  BOOL takeClicks = TRUE;

 protected:
  afx_msg void OnReflectedClick() { g_events.push_back("control:click"); }
  afx_msg BOOL OnReflectedChange() {
    g_events.push_back("control:change");
    return FALSE;  // the parent sees it too
  }
  // The code is unsigned in NMHDR, and the cast makes it read as -2 in the log. The value stored
  // in result becomes the return value of the WM_NOTIFY message.
  afx_msg void OnReflectedNotify(NMHDR* header, LRESULT* result) {
    g_events.push_back("control:notify " + std::to_string(static_cast<int>(header->code)));
    *result = 5;
  }
  DECLARE_MESSAGE_MAP()
};

// These entries run in the control for notifications it sends to its parent. The plain forms end
// the routing there, while the EX form lets the handler's return value decide.
BEGIN_MESSAGE_MAP(CControl, CWnd)
  ON_CONTROL_REFLECT(BN_CLICKED, OnReflectedClick)
  ON_CONTROL_REFLECT_EX(EN_CHANGE, OnReflectedChange)
  ON_NOTIFY_REFLECT(-2, OnReflectedNotify)
END_MESSAGE_MAP()

class CBase : public CWnd {
 protected:
  afx_msg void OnTimer(UINT_PTR id) { g_events.push_back("base:timer " + std::to_string(id)); }
  // Returning the sum shows that both parameters arrived and who answered: 2 and 3 give 5, which
  // the window procedures used here would not return by themselves.
  afx_msg LRESULT OnPing(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w + l); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBase, CWnd)
  ON_WM_TIMER()
  ON_MESSAGE(WM_USER + 1, OnPing)
END_MESSAGE_MAP()

class CFrame : public CBase {
 public:
  CControl control;
  bool deleteOnDestroy = false;

  // TRUE tells the message loop that the message is finished, so it is not dispatched to the
  // window.
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_USER + 9) {
      g_events.push_back("frame:pretranslate");
      return TRUE;
    }
    return FALSE;
  }

 protected:
  // Returning -1 makes the creation of the frame fail, so a control that cannot be created also
  // stops its parent.
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    g_events.push_back(std::string("frame:create ") + cs->lpszName);
    if (CWnd::OnCreate(cs) == -1) return -1;
    // The child id 42 must match the ON_EN_CHANGE entry in the frame's map and the ids the tests
    // put into their messages.
    return control.Create(nullptr, "ctl", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, 42) ? 0 : -1;
  }
  afx_msg void OnSize(UINT, int cx, int cy) { g_events.push_back("frame:size " + std::to_string(cx) + "x" + std::to_string(cy)); }
  afx_msg void OnDestroy() {
    g_events.push_back("frame:destroy");
    CWnd::OnDestroy();
  }
  // A sender handle of 0 gives a null window pointer, so the test's message with wParam 0 is
  // answered with TRUE.
  afx_msg BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* cds) {
    g_events.push_back("frame:copydata " + std::to_string(cds->cbData));
    return from == nullptr;
  }
  afx_msg void OnOpen() { g_events.push_back("frame:open"); }
  afx_msg void OnRange(UINT id) { g_events.push_back("frame:range " + std::to_string(id)); }
  afx_msg void OnChange() { g_events.push_back("frame:change"); }
  afx_msg void OnClickNotify(NMHDR* header, LRESULT* result) {
    g_events.push_back("frame:notify " + std::to_string(header->idFrom));
    *result = 9;
  }
  // This is the last call the window makes on its object, so deleting here is possible as long as
  // no member is touched afterwards. Only frames made with new may set deleteOnDestroy; those on
  // the stack leave it false.
  void PostNcDestroy() override {
    g_events.push_back("frame:postncdestroy");
    if (deleteOnDestroy) delete this;
  }
  DECLARE_MESSAGE_MAP()
};

// Messages without an entry here go on to the map of CBase, which is how a frame answers WM_TIMER
// and WM_USER + 1.
BEGIN_MESSAGE_MAP(CFrame, CBase)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_WM_COPYDATA()
  ON_COMMAND(100, OnOpen)
  ON_COMMAND_RANGE(200, 210, OnRange)
  ON_EN_CHANGE(42, OnChange)
  ON_NOTIFY(-2, 43, OnClickNotify)
END_MESSAGE_MAP()

class Mfc : public ::testing::Test {
 protected:
  void SetUp() override { g_events.clear(); }
  static bool has(const std::string& e) { return std::find(g_events.begin(), g_events.end(), e) != g_events.end(); }
};

TEST_F(Mfc, MessageMapsDispatchThroughTheClassChain) {
  CFrame frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "main", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
  // OnCreate logs before it makes the child control, and the size message comes after creation, so
  // this entry is first.
  EXPECT_EQ(g_events[0], "frame:create main");
  EXPECT_TRUE(has("frame:size 300x200"));
  EXPECT_EQ(CWnd::FromHandlePermanent(frame.m_hWnd), &frame);
  EXPECT_EQ(frame.control.GetParent(), &frame);
  EXPECT_EQ(frame.SendMessage(WM_USER + 1, 2, 3), 5);  // from the base class's map
  frame.SetTimer(7, 100, nullptr);
  // The test clock is moved forward by exactly the timer's period, so the timer fires without a
  // real wait.
  pf::advanceClockAndPump(100);
  EXPECT_TRUE(has("base:timer 7"));
  COPYDATASTRUCT cds{1, 4, const_cast<char*>("abcd")};
  EXPECT_EQ(frame.SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), TRUE);
  EXPECT_TRUE(has("frame:copydata 4"));
  g_events.clear();
  frame.SendMessage(WM_COMMAND, 100, 0);
  frame.SendMessage(WM_COMMAND, 205, 0);
  frame.SendMessage(WM_COMMAND, 211, 0);  // outside the range: nobody
  EXPECT_EQ(g_events, (std::vector<std::string>{"frame:open", "frame:range 205"}));
  // The frame is on the stack and does not delete itself, so its handles can still be read after
  // the window is gone. The child window goes with its parent, which clears the control's handle
  // too.
  EXPECT_TRUE(frame.DestroyWindow());
  EXPECT_TRUE(has("frame:destroy"));
  EXPECT_TRUE(has("frame:postncdestroy"));
  EXPECT_EQ(frame.m_hWnd, nullptr);
  EXPECT_EQ(frame.control.m_hWnd, nullptr);
}

TEST_F(Mfc, ControlNotificationsAreReflectedBeforeTheParentSeesThem) {
  CFrame frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "main", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
  // Passing this handle in lParam marks a WM_COMMAND as coming from a control; the menu commands
  // in the test above pass 0.
  HWND control = frame.control.m_hWnd;
  g_events.clear();
  // A click the control handles itself never reaches the parent's map.
  frame.SendMessage(WM_COMMAND, MAKEWPARAM(42, BN_CLICKED), reinterpret_cast<LPARAM>(control));
  EXPECT_EQ(g_events, (std::vector<std::string>{"control:click"}));
  g_events.clear();
  // An _EX handler answering FALSE passes the notification on.
  frame.SendMessage(WM_COMMAND, MAKEWPARAM(42, EN_CHANGE), reinterpret_cast<LPARAM>(control));
  EXPECT_EQ(g_events, (std::vector<std::string>{"control:change", "frame:change"}));
  g_events.clear();
  NMHDR fromControl{control, 42, static_cast<UINT>(-2)};
  // The 5 is the value the control's reflected handler stored. The frame's own notify handler
  // would have given 9.
  EXPECT_EQ(frame.SendMessage(WM_NOTIFY, 42, reinterpret_cast<LPARAM>(&fromControl)), 5);
  EXPECT_EQ(g_events, (std::vector<std::string>{"control:notify -2"}));
  g_events.clear();
  // A notification from a window without an object goes to the parent's ON_NOTIFY.
  NMHDR plain{nullptr, 43, static_cast<UINT>(-2)};
  EXPECT_EQ(frame.SendMessage(WM_NOTIFY, 43, reinterpret_cast<LPARAM>(&plain)), 9);
  EXPECT_EQ(g_events, (std::vector<std::string>{"frame:notify 43"}));
  frame.DestroyWindow();
}

// The fixed answers 1000 and 2000 show when a message has reached this procedure and not a message
// map.
LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 1) return 1000;
  if (msg == WM_USER + 2) return 2000;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(Mfc, HandleMapAttachDetachAndSubclassing) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "TqPlain";
  RegisterClass(&wc);
  HWND plain = CreateWindowEx(0, "TqPlain", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  CWnd* temporary = CWnd::FromHandle(plain);
  // A second lookup finds the same temporary wrapper, while the permanent map stays empty because
  // no lasting object owns the window.
  EXPECT_EQ(CWnd::FromHandle(plain), temporary);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  // Drops the temporary wrapper before a lasting object takes over the handle. The pointer in
  // temporary must not be used after this.
  CWnd::DeleteTempMap();
  {
    CBase sub;
    ASSERT_TRUE(sub.SubclassWindow(plain));
    EXPECT_EQ(CWnd::FromHandle(plain), &sub);
    // CBase adds 1 and 1 to give 2, where PlainProc would have answered 1000.
    EXPECT_EQ(::SendMessage(plain, WM_USER + 1, 1, 1), 2);     // the map's handler first
    EXPECT_EQ(::SendMessage(plain, WM_USER + 2, 0, 0), 2000);  // then the procedure it replaced
    EXPECT_EQ(sub.UnsubclassWindow(), plain);
    // Unsubclassing has put the old procedure back, so PlainProc answers again.
    EXPECT_EQ(::SendMessage(plain, WM_USER + 1, 1, 1), 1000);
    EXPECT_TRUE(sub.Attach(plain));
    // An object that already holds a window refuses another Attach.
    EXPECT_FALSE(sub.Attach(plain));
    // Detaching gives up ownership, so the destructor at the end of this block finds no window to
    // destroy.
    EXPECT_EQ(sub.Detach(), plain);
  }
  EXPECT_TRUE(IsWindow(plain));  // a detached object leaves its window alone
  {
    CBase owner;
    owner.Attach(plain);
  }
  EXPECT_FALSE(IsWindow(plain));  // an attached object takes its window with it
}

TEST_F(Mfc, AFailedCreateEndsTheObject) {
  auto* frame = new CFrame;
  frame->deleteOnDestroy = true;
  // A failed CreateEx still calls PostNcDestroy, which deletes the frame here. It has to come from
  // new, and the pointer is dead after this call.
  EXPECT_FALSE(frame->CreateEx(0, "NoSuchClass", "x", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
  EXPECT_EQ(g_events.back(), "frame:postncdestroy");  // and the object is gone (LeakSanitizer checks)
}

TEST_F(Mfc, AWindowMayDeleteItselfAfterItsLastMessage) {
  auto* frame = new CFrame;
  frame->deleteOnDestroy = true;
  ASSERT_TRUE(frame->CreateEx(0, nullptr, "gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  // The handle is kept apart because the frame deletes itself while the queue is pumped, and its
  // members cannot be read after that.
  HWND hwnd = frame->m_hWnd;
  ::PostMessage(hwnd, WM_CLOSE, 0, 0);
  // The default handling of WM_CLOSE destroys the window, and its last message leads to
  // PostNcDestroy and the delete.
  pf::pumpUntilIdle();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(g_events.back(), "frame:postncdestroy");
}

// InitInstance queues all the messages the run will need, ending with WM_CLOSE, so the message
// loop ends without input from outside.
class CTestApp : public CWinApp {
 public:
  CTestApp() : CWinApp("TestApp") {}
  BOOL InitInstance() override {
    auto* frame = new CFrame;
    frame->deleteOnDestroy = true;
    // There is no delete on failure, because the failed creation has already ended the frame
    // through PostNcDestroy.
    if (!frame->CreateEx(0, nullptr, m_lpCmdLine, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr)) return FALSE;
    // The quit message is posted when the window registered here is destroyed; without this line
    // Run would keep waiting.
    m_pMainWnd = frame;
    ::PostMessage(frame->m_hWnd, WM_USER + 9, 0, 0);  // eaten by PreTranslateMessage
    ::PostMessage(frame->m_hWnd, WM_USER + 9, 0, 0);
    ::PostMessage(frame->m_hWnd, WM_CLOSE, 0, 0);
    return TRUE;
  }
  int ExitInstance() override {
    exitCalled = true;
    // The base class returns the exit code of the quit message, here 0, so the 40 in the result
    // proves that this override supplied it.
    return CWinApp::ExitInstance() + 40;
  }
  bool exitCalled = false;
};

TEST_F(Mfc, TheApplicationRunsUntilItsMainWindowQuits) {
  // Constructing the object registers it as the current application, which AfxGetApp and
  // AfxWinMain then use.
  CTestApp app;
  EXPECT_EQ(AfxGetApp(), &app);
  // The main window's end posts the quit that ends Run.
  int code = AfxWinMain(nullptr, nullptr, const_cast<LPTSTR>("/Transmittal:5"), SW_SHOW);
  EXPECT_EQ(code, 40);
  // The frame has deleted itself by now, so the pointer must have been cleared and not left
  // pointing at freed memory.
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_TRUE(app.exitCalled);
  EXPECT_STREQ(app.m_lpCmdLine, "/Transmittal:5");
  EXPECT_STREQ(AfxGetAppName(), "TestApp");
  // InitInstance uses the command line as the window's name, so finding it in the create event
  // shows it was set before InitInstance ran.
  EXPECT_EQ(g_events.front(), "frame:create /Transmittal:5");
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "frame:pretranslate"), 2);
  EXPECT_TRUE(has("frame:destroy"));
}

}  // namespace
