// The message sequences of the window core that controls and skins lean on: frame changes
// painting the frame, focus leaving hidden and destroyed children, disabling, activation
// within a thread, between threads and between processes, waking for sent messages and the
// order in which parents and children paint.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "peer.h"
#include "pf/user.h"

namespace {

// One record is kept for each message SequenceProc receives. The handle is kept as a plain value,
// so records of a destroyed window can still be matched against it.
struct Logged {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

std::mutex g_logMutex;  // windows of a second thread log too
// Every access goes through logMessage, logCopy or clearLog, which take g_logMutex. A test that
// reads the vector directly would race with the window procedure of a second thread.
std::vector<Logged> g_log;
bool g_paintValidatesOnly = false;  // WM_PAINT validates without BeginPaint

// The lock covers the append alone and is gone before the message is handled. Handling can send
// further messages to the same procedure, and a std::mutex held across that would be locked twice
// by one thread.
void logMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_log.push_back({hwnd, msg, wParam, lParam});
}

constexpr int kResizedOnCreate = 77;  // a child that sizes itself while it is created

LRESULT CALLBACK SequenceProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Logging comes before handling, so messages sent from inside a handler stand after the one that
  // caused them. The order tests depend on this.
  logMessage(hwnd, msg, wParam, lParam);
  // BeginPaint would itself send WM_NCPAINT for an invalid frame. Validating without it shows
  // whether the frame is painted independently of what the window does in WM_PAINT.
  if (msg == WM_PAINT && g_paintValidatesOnly) {
    ValidateRect(hwnd, nullptr);
    return 0;
  }
  // The doubled lParam is a reply the sender can recognise: 21 comes back as 42.
  if (msg == WM_APP) return static_cast<LRESULT>(lParam * 2);
  // The control id is already in place during WM_CREATE, so it can select this behaviour. The
  // nested SetWindowPos runs before creation reports its size and position.
  if (msg == WM_CREATE && GetWindowLongPtr(hwnd, GWLP_ID) == kResizedOnCreate)
    SetWindowPos(hwnd, nullptr, 5, 6, 70, 30, SWP_NOZORDER | SWP_NOACTIVATE);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Callers get a snapshot they can walk without the lock while another thread keeps logging.
std::vector<Logged> logCopy() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  return g_log;
}

void clearLog() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_log.clear();
}

// The messages one window heard, restricted to `only` when it is given.
std::vector<UINT> messagesOf(HWND hwnd, const std::vector<UINT>& only = {}) {
  // Repeated messages are kept, so comparing the result with a list checks how often each one came
  // as well as the order.
  std::vector<UINT> out;
  for (const auto& e : logCopy())
    if (e.hwnd == hwnd && (only.empty() || std::find(only.begin(), only.end(), e.msg) != only.end()))
      out.push_back(e.msg);
  return out;
}

// Where a message to a window comes in the whole log; -1 when it never came.
int positionOf(HWND hwnd, UINT msg, int from = 0) {
  // The index counts the messages of every window, which lets two windows' messages be compared
  // for order. A search with `from` still returns a position in the whole log.
  const auto log = logCopy();
  for (size_t i = static_cast<size_t>(from); i < log.size(); ++i)
    if (log[i].hwnd == hwnd && log[i].msg == msg) return static_cast<int>(i);
  return -1;
}

// The result points into the caller's vector and is valid while that vector lives unchanged. It is
// null when nothing matches, which is why tests assert on it before a first use that could fail.
// Passing a temporary copy of the log would leave it dangling.
const Logged* firstOf(const std::vector<Logged>& log, HWND hwnd, UINT msg) {
  for (const auto& e : log)
    if (e.hwnd == hwnd && e.msg == msg) return &e;
  return nullptr;
}

class Sequences : public ::testing::Test {
 protected:
  // The log is emptied before each test because expectations compare whole sequences. The result
  // of RegisterClass is ignored: nothing here unregisters the class, so a later test in the same
  // process finds it already there.
  void SetUp() override {
    clearLog();
    g_paintValidatesOnly = false;
    WNDCLASS wc{};
    wc.lpfnWndProc = SequenceProc;
    wc.lpszClassName = "TqSequence";
    RegisterClass(&wc);
  }
  // Tests may have destroyed some of these windows already, hence the IsWindow check. The final
  // pump drains what is still queued so that it does not reach the next test.
  void TearDown() override {
    for (HWND w : made_)
      if (IsWindow(w)) DestroyWindow(w);
    pf::pumpUntilIdle();
  }
  // The rectangle gives corners, while CreateWindowEx wants a size: {10, 20, 210, 170} becomes 200
  // by 150 at (10, 20). For a child the menu argument carries the control id. Windows with a
  // parent are not recorded, since destroying the parent takes them along.
  HWND create(DWORD style, HWND parent = nullptr, RECT r = {10, 20, 210, 170}, int id = 0) {
    HWND w = CreateWindowEx(0, "TqSequence", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                            reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    if (!parent) made_.push_back(w);
    return w;
  }
  std::vector<HWND> made_;
};

TEST_F(Sequences, FrameChangesPaintTheFrame) {
  HWND top = create(WS_POPUP | WS_VISIBLE | WS_BORDER);
  HWND edge = create(WS_CHILD | WS_VISIBLE | WS_BORDER, top, {10, 10, 60, 40});
  pf::pumpUntilIdle();
  // The list serves both as the filter and as the expected order, so a message that is missing,
  // doubled or out of place fails the comparison.
  const std::vector<UINT> position{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_NCPAINT, WM_WINDOWPOSCHANGED};

  clearLog();
  // The zero position and size are ignored because of SWP_NOMOVE and SWP_NOSIZE. Only the frame
  // change is left to cause messages.
  SetWindowPos(top, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(messagesOf(top, position), position) << "SetWindowPos(SWP_FRAMECHANGED) on a shown window";

  clearLog();
  // After a successful SetWindowRgn the system owns the region, so the test must not delete it.
  HRGN round = CreateEllipticRgn(0, 0, 200, 150);
  EXPECT_EQ(SetWindowRgn(top, round, TRUE), 1);
  EXPECT_EQ(messagesOf(top, position), position) << "SetWindowRgn";

  // A child with a border whose painting validates without BeginPaint still gets its frame.
  g_paintValidatesOnly = true;
  clearLog();
  // RDW_UPDATENOW paints before the call returns, so the log is checked without pumping. The next
  // case drops the flag and sees nothing until the queue is pumped.
  RedrawWindow(edge, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  EXPECT_EQ(messagesOf(edge, {WM_NCPAINT, WM_PAINT}), (std::vector<UINT>{WM_NCPAINT, WM_PAINT}))
      << "RDW_FRAME | RDW_UPDATENOW on a bordered child";
  clearLog();
  RedrawWindow(edge, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
  EXPECT_TRUE(messagesOf(edge).empty());
  pf::pumpUntilIdle();
  EXPECT_EQ(messagesOf(edge, {WM_NCPAINT}), (std::vector<UINT>{WM_NCPAINT})) << "RDW_FRAME, painted later";

  // Only the frame invalid: there is no update rectangle, yet erasing paints the frame.
  clearLog();
  // In client coordinates this is the single pixel up and left of the client origin. It lies in
  // the one-pixel border, so no part of the client area becomes invalid.
  RECT border{-1, -1, 0, 0};
  RedrawWindow(edge, &border, nullptr, RDW_INVALIDATE | RDW_FRAME);
  RECT update{1, 1, 1, 1};
  EXPECT_FALSE(GetUpdateRect(edge, &update, FALSE));
  EXPECT_TRUE(messagesOf(edge).empty());
  EXPECT_FALSE(GetUpdateRect(edge, &update, TRUE));
  EXPECT_TRUE(IsRectEmpty(&update));
  EXPECT_EQ(messagesOf(edge), (std::vector<UINT>{WM_NCPAINT})) << "GetUpdateRect(TRUE) with the frame alone";
  clearLog();
  pf::pumpUntilIdle();
  EXPECT_TRUE(messagesOf(edge, {WM_NCPAINT, WM_PAINT}).empty()) << "the frame owes nothing more";

  // Hidden windows and SWP_NOREDRAW paint nothing.
  ShowWindow(top, SW_HIDE);
  clearLog();
  SetWindowPos(top, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowRgn(top, nullptr, TRUE);
  EXPECT_TRUE(messagesOf(top, {WM_NCPAINT}).empty());
  ShowWindow(top, SW_SHOWNA);
  pf::pumpUntilIdle();
  clearLog();
  SetWindowPos(top, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Compared with the full list only WM_NCPAINT is gone: SWP_NOREDRAW suppresses the painting, but
  // the frame is still recalculated.
  EXPECT_EQ(messagesOf(top, position), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED}));
}

TEST_F(Sequences, TheSizeAfterCreationIsTheOneTheWindowHasThen) {
  HWND top = create(WS_POPUP | WS_VISIBLE);
  clearLog();
  // The child asks for 200 by 100 at (10, 10), and SequenceProc changes that to 70 by 30 at (5, 6)
  // within WM_CREATE. The messages that end the creation must carry the second set of values, not
  // the requested ones.
  HWND child = create(WS_CHILD | WS_VISIBLE, top, {10, 10, 210, 110}, kResizedOnCreate);
  const auto log = logCopy();
  const Logged* last = nullptr;
  // The loop overwrites its result, so it ends on the last match. That skips the messages of the
  // nested SetWindowPos and lands on those sent by the creation itself.
  for (const auto& e : log)
    if (e.hwnd == child && (e.msg == WM_SIZE || e.msg == WM_MOVE)) last = &e;
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->msg, WM_MOVE);
  EXPECT_EQ(last->lParam, MAKELPARAM(5, 6));
  const Logged* sized = nullptr;
  for (const auto& e : log)
    if (e.hwnd == child && e.msg == WM_SIZE) sized = &e;
  ASSERT_NE(sized, nullptr);
  EXPECT_EQ(sized->lParam, MAKELPARAM(70, 30)) << "the last WM_SIZE tells the size set in WM_CREATE";
}

TEST_F(Sequences, FocusMovesToTheParentWhenTheFocusedChildGoes) {
  HWND top = create(WS_POPUP | WS_VISIBLE);
  HWND first = create(WS_CHILD | WS_VISIBLE, top, {0, 0, 50, 20}, 1);
  HWND second = create(WS_CHILD | WS_VISIBLE, top, {0, 30, 50, 50}, 2);
  pf::pumpUntilIdle();

  SetFocus(first);
  clearLog();
  ShowWindow(first, SW_HIDE);
  // The focus leaves after WM_WINDOWPOSCHANGED, when the child is already hidden.
  EXPECT_EQ(messagesOf(first, {WM_SHOWWINDOW, WM_WINDOWPOSCHANGED, WM_KILLFOCUS}),
            (std::vector<UINT>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGED, WM_KILLFOCUS}));
  auto log = logCopy();
  ASSERT_NE(firstOf(log, first, WM_SHOWWINDOW), nullptr);
  EXPECT_EQ(firstOf(log, first, WM_SHOWWINDOW)->wParam, static_cast<WPARAM>(FALSE));
  // Each focus message names the other side in wParam: WM_KILLFOCUS the window that gains the
  // focus, WM_SETFOCUS the one that loses it.
  EXPECT_EQ(firstOf(log, first, WM_KILLFOCUS)->wParam, reinterpret_cast<WPARAM>(top));
  ASSERT_NE(firstOf(log, top, WM_SETFOCUS), nullptr);
  EXPECT_EQ(firstOf(log, top, WM_SETFOCUS)->wParam, reinterpret_cast<WPARAM>(first));
  EXPECT_EQ(GetFocus(), top);

  SetFocus(second);
  clearLog();
  DestroyWindow(second);
  // Destroying a visible child hides it first, so the focus moves by the same route as above and
  // is gone before WM_DESTROY.
  EXPECT_EQ(messagesOf(second, {WM_SHOWWINDOW, WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY}),
            (std::vector<UINT>{WM_SHOWWINDOW, WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY}));
  log = logCopy();
  EXPECT_EQ(firstOf(log, second, WM_SHOWWINDOW)->wParam, static_cast<WPARAM>(FALSE));
  ASSERT_NE(firstOf(log, top, WM_SETFOCUS), nullptr);
  EXPECT_EQ(firstOf(log, top, WM_SETFOCUS)->wParam, reinterpret_cast<WPARAM>(second));
  // The parent hears of the focus while the child's handle in wParam still names a window that has
  // not begun WM_DESTROY.
  EXPECT_LT(positionOf(top, WM_SETFOCUS), positionOf(second, WM_DESTROY));
  EXPECT_EQ(GetFocus(), top);
}

TEST_F(Sequences, DisablingCancelsModesAndLeavesAChildsFocusAlone) {
  HWND top = create(WS_POPUP | WS_VISIBLE);
  HWND edit = create(WS_CHILD | WS_VISIBLE, top, {0, 0, 50, 20}, 1);
  pf::pumpUntilIdle();
  SetFocus(edit);
  // Focus and capture are put on different windows, so the test can tell that disabling the parent
  // takes the capture and leaves the focus of its child.
  SetCapture(top);
  clearLog();
  EnableWindow(top, FALSE);
  // The log is compared without a filter, so any additional message to the window fails here.
  EXPECT_EQ(messagesOf(top), (std::vector<UINT>{WM_CANCELMODE, WM_CAPTURECHANGED, WM_ENABLE}));
  EXPECT_TRUE(messagesOf(edit).empty());
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(GetCapture(), nullptr);
  EnableWindow(top, TRUE);

  // A window that holds the focus itself loses it between the two.
  SetFocus(top);
  clearLog();
  EnableWindow(top, FALSE);
  // No WM_CAPTURECHANGED is expected this time, because the first disabling already ended the
  // capture.
  EXPECT_EQ(messagesOf(top), (std::vector<UINT>{WM_CANCELMODE, WM_KILLFOCUS, WM_ENABLE}));
  EXPECT_EQ(GetFocus(), nullptr);
  EnableWindow(top, TRUE);
}

TEST_F(Sequences, TheActiveWindowGoingAwayDeactivatesBeforeTheFocusLeaves) {
  const std::vector<UINT> activation{WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_SETFOCUS};
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "hidden");
    HWND owner = create(WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 100});
    // A popup created with a parent argument is owned by that window rather than being its child.
    // The ownership makes `owner` the candidate for the activation.
    HWND box = CreateWindowEx(0, "TqSequence", "", WS_POPUP | WS_VISIBLE, 10, 10, 80, 80, owner, nullptr, nullptr, nullptr);
    HWND edit = create(WS_CHILD | WS_VISIBLE, box, {0, 0, 50, 20}, 1);
    pf::pumpUntilIdle();
    SetFocus(edit);
    ASSERT_EQ(GetActiveWindow(), box);
    clearLog();
    if (destroy)
      DestroyWindow(box);
    else
      ShowWindow(box, SW_HIDE);
    // The box gives up the activation to its owner, then the edit loses the focus to it.
    EXPECT_EQ(messagesOf(box, activation), (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE}));
    const auto log = logCopy();
    EXPECT_EQ(firstOf(log, box, WM_NCACTIVATE)->wParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(LOWORD(firstOf(log, box, WM_ACTIVATE)->wParam), WA_INACTIVE);
    EXPECT_LT(positionOf(box, WM_ACTIVATE), positionOf(edit, WM_KILLFOCUS));
    // WM_ACTIVATEAPP is in the filter but not in the expectation: the activation stays within the
    // thread, so the application as a whole remains active.
    EXPECT_EQ(messagesOf(owner, activation), (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetFocus(), owner);
    // Each pass removes its own windows. The last part of the test needs a thread with no other
    // window that could take the activation.
    if (!destroy) DestroyWindow(box);
    DestroyWindow(owner);
  }

  // Without a window to take over the application goes inactive before the focus leaves.
  HWND alone = create(WS_POPUP | WS_VISIBLE);
  HWND edit = create(WS_CHILD | WS_VISIBLE, alone, {0, 0, 50, 20}, 1);
  pf::pumpUntilIdle();
  SetFocus(edit);
  clearLog();
  ShowWindow(alone, SW_HIDE);
  // The window itself gets no WM_KILLFOCUS, since its edit held the focus.
  EXPECT_EQ(messagesOf(alone, activation), (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP}));
  EXPECT_LT(positionOf(alone, WM_ACTIVATEAPP), positionOf(edit, WM_KILLFOCUS));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Sequences, TheOwnerOfAModalBoxIsActiveAgainAfterTheLoop) {
  HWND owner = create(WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 100});
  HWND edit = create(WS_CHILD | WS_VISIBLE, owner, {0, 0, 50, 20}, 1);
  HWND box = CreateWindowEx(0, "TqSequence", "", WS_POPUP, 10, 10, 80, 80, owner, nullptr, nullptr, nullptr);
  pf::pumpUntilIdle();
  SetFocus(edit);
  bool done = false;
  int step = 0;
  // The callback shows the box on its first call, hides it on the second and then returns true to
  // end the loop. The owner passed as the last argument is disabled in the meantime.
  pf::runModalLoop(
      [&] {
        if (step == 0) {
          ShowWindow(box, SW_SHOW);
          // The owner is disabled with its edit's focus left alone until the box activates.
          EXPECT_FALSE(IsWindowEnabled(owner));
          EXPECT_EQ(GetActiveWindow(), box);
        } else if (step == 1) {
          ShowWindow(box, SW_HIDE);  // the box goes while its owner is still disabled
          done = true;
        }
        ++step;
        return done;
      },
      owner);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  // The focus is on the owner itself and not back on the edit that had it before the loop.
  EXPECT_EQ(GetFocus(), owner);
  DestroyWindow(box);
}

TEST_F(Sequences, ChildActivationAndMaximisedPopups) {
  HWND top = create(WS_POPUP | WS_VISIBLE);
  HWND child = create(WS_CHILD | WS_VISIBLE, top, {0, 0, 50, 20}, 1);
  pf::pumpUntilIdle();
  clearLog();
  // Without SWP_NOACTIVATE, moving a child sends it WM_CHILDACTIVATE. The second call moves it to
  // (6, 6), a real move again, so the missing message is due to the flag.
  SetWindowPos(child, nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(messagesOf(child, {WM_WINDOWPOSCHANGING, WM_CHILDACTIVATE, WM_WINDOWPOSCHANGED}),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_CHILDACTIVATE, WM_WINDOWPOSCHANGED}));
  clearLog();
  SetWindowPos(child, nullptr, 6, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(messagesOf(child, {WM_CHILDACTIVATE}).empty());

  clearLog();
  HWND big = create(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZE | WS_VISIBLE, nullptr, {30, 40, 330, 240});
  ASSERT_NE(big, nullptr);
  EXPECT_TRUE(IsZoomed(big));
  RECT r{};
  GetWindowRect(big, &r);
  const int frame = GetSystemMetrics(SM_CXFRAME);
  // A maximised window with a sizing frame hangs over the screen by the frame's width, so the
  // frame itself is out of sight: left is -frame and right is the screen width plus frame.
  EXPECT_EQ(r.left, -frame);
  EXPECT_EQ(r.top, -frame);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN) + frame);
  bool sizedMaximized = false;
  for (const auto& e : logCopy()) sizedMaximized |= e.hwnd == big && e.msg == WM_SIZE && e.wParam == SIZE_MAXIMIZED;
  EXPECT_TRUE(sizedMaximized);
  EXPECT_TRUE(IsWindowVisible(big));
  ShowWindow(big, SW_RESTORE);
  GetWindowRect(big, &r);
  // The rectangle given at creation was never shown, yet it must survive as the normal position
  // that SW_RESTORE returns to.
  const RECT created{30, 40, 330, 240};
  EXPECT_TRUE(EqualRect(&r, &created));

  // WS_MAXIMIZE without WS_VISIBLE sets the state but must not show the window.
  HWND hidden = create(WS_POPUP | WS_MAXIMIZE, nullptr, {30, 40, 330, 240});
  EXPECT_TRUE(IsZoomed(hidden));
  EXPECT_FALSE(IsWindowVisible(hidden));
}

// A second thread with a shown window of its own, pumping until told to stop.
class OtherThread {
 public:
  // The constructor waits until the thread has published its handle and id. Neither is written
  // again, so hwnd() and tid() read them without the lock.
  OtherThread() {
    thread_ = std::thread([this] {
      HWND w = CreateWindowEx(0, "TqSequence", "", WS_POPUP, 300, 300, 50, 50, nullptr, nullptr, nullptr, nullptr);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        hwnd_ = w;
        tid_ = GetCurrentThreadId();
      }
      cv_.notify_all();
      while (!stop_) {
        // Setting stop_ or show_ does not wake this wait. The 20 ms timeout bounds how long a
        // request stays unnoticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        pf::pumpUntilIdle();
        // The exchange reads and clears the flag in one step, so one request leads to one
        // ShowWindow.
        if (show_.exchange(false)) ShowWindow(w, SW_SHOW);
      }
      // A window can be destroyed only by the thread that created it, so this belongs here and not
      // in the destructor.
      DestroyWindow(w);
    });
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return hwnd_ != nullptr; });
  }
  ~OtherThread() {
    // The flag must be set before the join, or the loop would not end. The join in turn keeps the
    // members alive for as long as the thread uses them.
    stop_ = true;
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }
  DWORD tid() const { return tid_; }
  // The window starts hidden. This merely raises a flag, and the owning thread calls ShowWindow,
  // so the activation happens on that thread.
  void show() { show_ = true; }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  HWND hwnd_ = nullptr;
  DWORD tid_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> show_{false};
  std::thread thread_;
};

// Polls up to 500 times with 5 ms between tries, so it gives up after roughly 2.5 seconds plus the
// time spent pumping. Pumping lets this thread handle messages the condition may depend on. `done`
// is called once more at the end, so it must be repeatable.
template <typename Done>
bool waitFor(Done done) {
  for (int i = 0; i < 500 && !done(); ++i) {
    pf::pumpUntilIdle();
    Sleep(5);
  }
  return done();
}

TEST_F(Sequences, ActivateAppWhenTheActivationMovesBetweenThreads) {
  HWND mine = create(WS_POPUP);
  OtherThread other;
  other.show();
  // The other thread has to hold the activation first, otherwise there would be no change of
  // thread to observe.
  ASSERT_TRUE(waitFor([&] { return !messagesOf(other.hwnd(), {WM_ACTIVATE}).empty(); }));
  clearLog();
  ShowWindow(mine, SW_SHOW);
  // This thread's windows hear of it before the window activates.
  const auto log = logCopy();
  const Logged* app = firstOf(log, mine, WM_ACTIVATEAPP);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->wParam, static_cast<WPARAM>(TRUE));
  // On a gain lParam names the thread that loses the activation; on a loss, checked below, it
  // names the one that takes it.
  EXPECT_EQ(static_cast<DWORD>(app->lParam), other.tid());
  EXPECT_LT(positionOf(mine, WM_ACTIVATEAPP), positionOf(mine, WM_NCACTIVATE));
  // The other thread's window gives the activation up on its own thread.
  ASSERT_TRUE(waitFor([&] { return !messagesOf(other.hwnd(), {WM_ACTIVATEAPP}).empty(); }));
  // WM_ACTIVATEAPP is the last of the three, so waiting for it means the two before it are logged
  // as well.
  EXPECT_EQ(messagesOf(other.hwnd(), {WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP}),
            (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP}));
  const auto later = logCopy();
  const Logged* lost = firstOf(later, other.hwnd(), WM_ACTIVATEAPP);
  EXPECT_EQ(lost->wParam, static_cast<WPARAM>(FALSE));
  EXPECT_EQ(static_cast<DWORD>(lost->lParam), GetCurrentThreadId());
  EXPECT_EQ(GetForegroundWindow(), mine);

  // Bringing the other thread's window forward activates it on its thread, and this one's
  // window gives up the activation to that thread.
  clearLog();
  EXPECT_TRUE(SetForegroundWindow(other.hwnd()));
  ASSERT_TRUE(waitFor([&] { return !messagesOf(mine, {WM_ACTIVATEAPP}).empty(); }));
  EXPECT_EQ(messagesOf(mine, {WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP}),
            (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP}));
  const auto back = logCopy();
  EXPECT_EQ(static_cast<DWORD>(firstOf(back, mine, WM_ACTIVATEAPP)->lParam), other.tid());
  EXPECT_EQ(GetForegroundWindow(), other.hwnd());
  // The active window is kept per thread. This thread has none while the foreground window belongs
  // to another.
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(Sequences, ActivateAppWhenAnotherProcessIsBroughtForward) {
  tq_peer::Peer peer;
  ASSERT_NE(peer.hwnd(), nullptr);
  HWND mine = create(WS_POPUP | WS_VISIBLE);
  pf::pumpUntilIdle();
  ASSERT_EQ(GetActiveWindow(), mine);
  clearLog();
  EXPECT_TRUE(SetForegroundWindow(peer.hwnd()));
  // There is no waiting here: this thread's window must have heard everything by the time
  // SetForegroundWindow returns.
  EXPECT_EQ(messagesOf(mine, {WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP}),
            (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP}));
  const auto log = logCopy();
  const Logged* app = firstOf(log, mine, WM_ACTIVATEAPP);
  EXPECT_EQ(app->wParam, static_cast<WPARAM>(FALSE));
  EXPECT_EQ(static_cast<DWORD>(app->lParam), GetWindowThreadProcessId(peer.hwnd(), nullptr));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  // SendMessage returns after the peer's thread has answered, so its visibility is queried after a
  // full round trip.
  SendMessage(peer.hwnd(), WM_NULL, 0, 0);
  EXPECT_TRUE(IsWindowVisible(peer.hwnd()));
}

TEST_F(Sequences, AWaitForSentMessagesWakesAndTheNextPeekServesThem) {
  std::atomic<HWND> target{nullptr};
  // The starting value differs from WAIT_OBJECT_0, so the last check cannot pass unless the wait
  // really returned.
  std::atomic<DWORD> woke{WAIT_FAILED};
  std::atomic<bool> stop{false};
  std::thread waiter([&] {
    target = CreateWindowEx(0, "TqSequence", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // With no handles to wait on, waking for a message returns WAIT_OBJECT_0. The wait lasts 10
    // seconds against the sender's 2, so a wait that did not wake would make the send time out.
    woke = MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_SENDMESSAGE);
    MSG m;
    // Waking does not run the window procedure. PeekMessage delivers pending sent messages before
    // it looks for posted ones, even with PM_NOREMOVE.
    PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
    while (!stop) Sleep(1);
    DestroyWindow(target);
  });
  while (!target) Sleep(1);
  DWORD_PTR answer = 0;
  const DWORD start = GetTickCount();
  EXPECT_TRUE(SendMessageTimeout(target, WM_APP, 0, 21, SMTO_NORMAL, 2000, &answer));
  EXPECT_LT(GetTickCount() - start, 2000u);
  EXPECT_EQ(answer, 42u);
  stop = true;
  waiter.join();
  EXPECT_EQ(woke, static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST_F(Sequences, ParentsPaintBeforeTheirChildren) {
  HWND top = create(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = create(WS_CHILD | WS_VISIBLE, top, {10, 10, 60, 40}, 1);
  HWND grandchild = create(WS_CHILD | WS_VISIBLE, child, {5, 5, 20, 20}, 2);
  pf::pumpUntilIdle();
  // Invalidation runs from the innermost window outwards, the reverse of the expected painting, so
  // the order cannot simply follow the calls.
  InvalidateRect(grandchild, nullptr, FALSE);
  InvalidateRect(child, nullptr, FALSE);
  InvalidateRect(top, nullptr, FALSE);
  MSG m{};
  // Peeking does not validate, so the parent's WM_PAINT is still due and is counted again when the
  // queue is pumped.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  EXPECT_EQ(m.hwnd, top);
  clearLog();
  pf::pumpUntilIdle();
  std::vector<HWND> painted;
  for (const auto& e : logCopy())
    if (e.msg == WM_PAINT) painted.push_back(e.hwnd);
  EXPECT_EQ(painted, (std::vector<HWND>{top, child, grandchild}));
  // A filter for the child alone still hands out its WM_PAINT.
  InvalidateRect(top, nullptr, FALSE);
  InvalidateRect(child, nullptr, FALSE);
  // The parent is invalid too and would come first without the window filter.
  ASSERT_TRUE(PeekMessage(&m, child, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  EXPECT_EQ(m.hwnd, child);
}

}  // namespace
