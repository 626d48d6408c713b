// Showing, moving and sizing windows, Z order, focus, activation, capture, the update
// rectangle and the default window procedure.
#include "internal.h"

#include <algorithm>
#include <set>

namespace pf::user {
namespace {

// Process-wide foreground window, guarded by g_inputMutex. Active window, focus and capture are
// kept per thread in the message queue under pf::waitMutex(), while styles, rectangles and child
// lists are changed under windowsMutex(). Messages go out after these locks are released, because
// a window procedure may call straight back into these functions.
HWND g_foreground = nullptr;
std::mutex g_inputMutex;

bool isDesktopHandle(HWND hwnd) { return handleValue(hwnd) == kDesktopHandle; }

void invalidateTree(HWND hwnd) {
  pf::redrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// What a child window covered shows its parent again once it moves away or hides.
void exposeParent(HWND parent, const RECT& uncovered) {
  if (parent && !isDesktopHandle(parent)) pf::redrawWindow(parent, &uncovered, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

// Works on the parent's child list, whose front is the top of the Z order. The caller must hold
// windowsMutex(), as SetWindowPos does. An `insertAfter` handle that is not among the siblings
// falls through to the same placement as HWND_TOP.
void reorderLocked(Window& w, HWND insertAfter) {
  auto parent = findWindowLocked(w.parent);
  if (!parent) return;
  auto& siblings = parent->children;
  // The window leaves the list before its new place is searched, so it cannot appear twice or be
  // found as its own predecessor.
  std::erase(siblings, w.hwnd);
  if (insertAfter == HWND_TOPMOST) w.exStyle |= WS_EX_TOPMOST;
  if (insertAfter == HWND_NOTOPMOST) w.exStyle &= ~WS_EX_TOPMOST;
  auto isTopmost = [&](HWND h) {
    auto s = findWindowLocked(h);
    return s && (s->exStyle & WS_EX_TOPMOST);
  };
  if (insertAfter == HWND_BOTTOM) {
    siblings.push_back(w.hwnd);
    return;
  }
  if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST) {
    auto it = std::find(siblings.begin(), siblings.end(), insertAfter);
    if (it != siblings.end()) {
      siblings.insert(it + 1, w.hwnd);
      return;
    }
  }
  auto it = siblings.begin();
  // A window without WS_EX_TOPMOST goes below the leading run of topmost siblings. With A and B
  // topmost in {A, B, C}, raising D gives {A, B, D, C}; if D is topmost itself, it goes in front
  // of A.
  if (!(w.exStyle & WS_EX_TOPMOST))
    while (it != siblings.end() && isTopmost(*it)) ++it;
  siblings.insert(it, w.hwnd);
}

// The thread holding the process's foreground window; 0 when there is none.
DWORD foregroundThread() {
  // The handle is copied under the lock and looked up after it. A foreground window that no longer
  // exists also counts as none and gives 0.
  HWND foreground = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_inputMutex);
    foreground = g_foreground;
  }
  auto w = findWindow(foreground);
  return w ? w->tid : 0;
}

void setForeground(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_inputMutex);
  g_foreground = hwnd;
}

// WM_ACTIVATEAPP to every top-level window of the calling thread; `otherThread` is the thread
// the activation comes from or goes to.
void sendActivateApp(bool active, DWORD otherThread) {
  const DWORD me = currentThreadId();
  // Handles are looked up again one by one, since a WM_ACTIVATEAPP handler can destroy a window
  // that comes later in the list.
  for (HWND h : topLevelWindows())
    if (auto w = findWindow(h); w && w->tid == me) SendMessage(h, WM_ACTIVATEAPP, active ? TRUE : FALSE, otherThread);
}

HWND changeActivation(HWND hWnd, DWORD otherThread);

// Another thread of this process took the activation: that thread's active window gives it
// up on its own thread, unless it won the activation back meanwhile.
void tellThreadItLostActivation(DWORD tid, DWORD winner) {
  // The active window lives in the losing thread's own queue, which changeActivation reaches
  // through currentQueue(), so the change has to run as an action on that thread.
  auto action = std::make_shared<SentMessage>();
  action->notify = true;
  action->senderPid = currentProcessId();
  action->senderTid = currentThreadId();
  action->action = [tid, winner] {
    // Checked when the action runs, not when it is queued. By then the foreground belongs to
    // another thread, so changeActivation leaves g_foreground alone, and the nonzero `winner`
    // makes it send WM_ACTIVATEAPP all the same.
    if (foregroundThread() != tid) changeActivation(nullptr, winner);
    return LRESULT{0};
  };
  queueSent(tid, action);
}

// Makes `hWnd` (a top-level window of the calling thread, or null) the thread's active window
// in Windows' order: the old window hears WM_NCACTIVATE and WM_ACTIVATE first; when the
// application's activation changes hands, WM_ACTIVATEAPP follows a deactivation and comes
// before an activation; the focus leaves a deactivated window last. `otherThread` is the
// thread (of this or another process) that takes the activation away.
HWND changeActivation(HWND hWnd, DWORD otherThread) {
  auto q = currentQueue();
  HWND old = nullptr;
  {
    std::lock_guard<std::mutex> lock(pf::waitMutex());
    old = q->active;
    // Activating the window that is already active sends nothing. The queue is updated before the
    // first message, so handlers calling GetActiveWindow see the new window, and a nested
    // activation of the same window ends here.
    if (old == hWnd) return old;
    q->active = hWnd;
  }
  // Read before setForeground replaces it; afterwards it could no longer tell whether the
  // activation came from another thread.
  const DWORD previous = foregroundThread();
  if (old && IsWindow(old)) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), reinterpret_cast<LPARAM>(hWnd));
  }
  // The old window's handlers may have destroyed `hWnd`. In that case the code continues as a
  // plain deactivation.
  if (hWnd && IsWindow(hWnd)) {
    setForeground(hWnd);
    // Switching between two windows of one thread sends no WM_ACTIVATEAPP. When no thread of this
    // process held the foreground, `previous` is 0: there is nobody to tell, but this thread's
    // windows still hear that the application became active, with 0 as the other thread.
    if (previous != q->tid) {
      if (previous) tellThreadItLostActivation(previous, q->tid);
      sendActivateApp(true, previous);
    }
    SendMessage(hWnd, WM_NCACTIVATE, TRUE, 0);
    SendMessage(hWnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(hWnd)), reinterpret_cast<LPARAM>(old));
    return old;
  }
  // The foreground is cleared only while this thread still holds it; otherwise the window of the
  // thread that took over would be wiped out.
  if (previous == q->tid) setForeground(nullptr);
  if (previous == q->tid || otherThread) sendActivateApp(false, otherThread);
  HWND focus = GetFocus();
  // Focus is dropped only when it sits in the window that was deactivated. A handler may already
  // have moved it elsewhere, and that choice is kept.
  if (focus && old && (focus == old || IsChild(old, focus))) SetFocus(nullptr);
  return old;
}

}  // namespace

// The window that takes the activation from a window going away: its owner, when that can
// be active.
HWND successorOf(HWND hwnd) {
  HWND owner = GetWindow(hwnd, GW_OWNER);
  auto w = findWindow(owner);
  // The owner must belong to the calling thread because SetActiveWindow refuses windows of other
  // threads. A null result leaves the thread with no active window.
  return w && w->tid == currentThreadId() && IsWindowVisible(owner) && IsWindowEnabled(owner) ? owner : nullptr;
}

// A window being hidden or destroyed gives up the activation and then the focus: a child's
// focus goes to its parent.
void releaseActivationAndFocus(HWND hwnd) {
  // Activation goes first because it can move the focus itself: changeActivation clears it, or the
  // successor's WM_ACTIVATE handling takes it. The focus is therefore read afterwards, and nothing
  // more happens if it has already left this window.
  if (GetActiveWindow() == hwnd) SetActiveWindow(successorOf(hwnd));
  HWND focus = GetFocus();
  if (!focus || (focus != hwnd && !IsChild(hwnd, focus))) return;
  const bool child = (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) != 0;
  HWND parent = child ? GetParent(hwnd) : nullptr;
  auto p = findWindow(parent);
  // A parent that is itself being destroyed, or that lives on another thread, cannot take the
  // focus; the thread is then left without one.
  SetFocus(p && p->tid == currentThreadId() && !p->destroying ? parent : nullptr);
}

// Fills the work area (a child: its parent's client area) with the window, its frame just
// outside, as WM_GETMINMAXINFO gives; `flags` adds to SetWindowPos's.
void placeMaximized(HWND hwnd, UINT flags) {
  auto w = findWindow(hwnd);
  if (!w) return;
  RECT area{};
  const bool child = (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) != 0;
  if (child) {
    GetClientRect(GetParent(hwnd), &area);
  } else {
    const MINMAXINFO mmi = minMaxInfoOf(hwnd);
    area = RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
  }
  {
    std::lock_guard<std::mutex> lock(windowsMutex());
    // The normal rectangle is saved only from the normal state. A minimized window's current
    // rectangle is its parking place off screen, which must not become the restore position.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normalRect = w->rect;
    // The style changes before SetWindowPos runs. With WS_MAXIMIZE set, SetWindowPos does not
    // store the maximized rectangle in normalRect, and the default WM_WINDOWPOSCHANGING handling
    // does not clamp it to the tracking sizes.
    w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
  }
  SetWindowPos(hwnd, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_NOZORDER | SWP_FRAMECHANGED | (child ? SWP_NOACTIVATE : 0) | flags);
}

}  // namespace pf::user

using namespace pf::user;

extern "C" {

// Runs in phases: propose the position, apply style and Z order, compute the client area,
// activate, report, then repaint. Window procedures run between the phases and can destroy the
// window, hence the repeated IsWindow checks. Once the change has been applied, a window that
// disappears still counts as success.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  auto w = findWindow(hWnd);
  if (!w || isDesktopHandle(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  WINDOWPOS pos{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
  {
    std::lock_guard<std::mutex> lock(windowsMutex());
    // Ignored coordinates are replaced by the current ones, so WM_WINDOWPOSCHANGING handlers see
    // the real position and size rather than whatever the caller passed, often zeros.
    if (uFlags & SWP_NOMOVE) {
      pos.x = w->rect.left;
      pos.y = w->rect.top;
    }
    if (uFlags & SWP_NOSIZE) {
      pos.cx = w->rect.right - w->rect.left;
      pos.cy = w->rect.bottom - w->rect.top;
    }
  }
  // The handler may edit `pos`, including its flags, so the position, visibility and Z order below
  // are taken from `pos`. If the window is destroyed here nothing has been applied yet, and the
  // call fails.
  if (!(uFlags & SWP_NOSENDCHANGING)) SendMessage(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if (!IsWindow(hWnd)) return FALSE;
  bool moved = false, sized = false, shown = false, hidden = false;
  // A negative width or height becomes 0, so the rectangle cannot turn inside out.
  RECT newRect{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
  RECT oldRect{};
  HWND parent = nullptr;
  {
    std::lock_guard<std::mutex> lock(windowsMutex());
    oldRect = w->rect;
    if (w->style & WS_CHILD) parent = w->parent;
    moved = newRect.left != w->rect.left || newRect.top != w->rect.top;
    sized = (newRect.right - newRect.left) != (w->rect.right - w->rect.left) ||
            (newRect.bottom - newRect.top) != (w->rect.bottom - w->rect.top);
    // `shown` and `hidden` record a real change of visibility, not the request. Showing a visible
    // window again therefore neither activates it nor repaints it on that account.
    if ((pos.flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
      w->style |= WS_VISIBLE;
      shown = true;
    }
    if ((pos.flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
      w->style &= ~WS_VISIBLE;
      hidden = true;
    }
    if (!(pos.flags & SWP_NOZORDER)) reorderLocked(*w, pos.hwndInsertAfter);
  }
  // SWP_FRAMECHANGED asks for a new client area even when the window stays put, as after a style
  // change that alters the frame.
  if (sized || moved || (pos.flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = newRect;
    params.lppos = &pos;
    SendMessage(hWnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    std::lock_guard<std::mutex> lock(windowsMutex());
    w->rect = newRect;
    // The handler turned the window rectangle into the client rectangle in the same coordinates;
    // it is stored relative to the window's corner. For a window at (100,100)-(500,400) and a
    // client area at (104,123)-(496,396), that is {4, 23, 396, 296}. An untouched rectangle makes
    // the whole window client area.
    const RECT& c = params.rgrc[0];
    w->client = {c.left - newRect.left, c.top - newRect.top, c.right - newRect.left, c.bottom - newRect.top};
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normalRect = newRect;
  }
  // A changed frame of a shown window is painted at once: skinned frames draw there.
  if ((uFlags & SWP_FRAMECHANGED) && !(uFlags & SWP_NOREDRAW) && !hidden && isVisibleChain(hWnd)) paintFrameNow(hWnd);
  if (!IsWindow(hWnd)) return TRUE;
  // The flags are rewritten to say what really changed, because DefWindowProcA derives WM_MOVE and
  // WM_SIZE from them. Asking for the size the window already has sets SWP_NOSIZE, and no WM_SIZE
  // follows.
  pos.flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
  if (!moved) pos.flags |= SWP_NOMOVE;
  if (!sized) pos.flags |= SWP_NOSIZE;
  // As Windows does, a window being shown is activated before it hears that it changed; a
  // child hears WM_CHILDACTIVATE instead.
  if (!(uFlags & SWP_NOACTIVATE) && !hidden) {
    if (parent)
      SendMessage(hWnd, WM_CHILDACTIVATE, 0, 0);
    else if (shown)
      SetActiveWindow(hWnd);
  }
  if (!IsWindow(hWnd)) return TRUE;
  SendMessage(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  if (!IsWindow(hWnd)) return TRUE;
  if (hidden) {
    // Paint work still waiting for the window is discarded, since it is no longer on screen.
    changePendingPaint(hWnd, w->tid, [](pf::PendingPaint& p) { p = pf::PendingPaint{}; });
    releaseActivationAndFocus(hWnd);
  }
  if (!(uFlags & SWP_NOREDRAW)) {
    // A window that was only just shown covered nothing before, so its parent has nothing to
    // repaint. For a top-level window `parent` is null and exposeParent does nothing.
    if ((hidden || moved || sized) && !shown) exposeParent(parent, oldRect);
    // A top-level window keeps its surface when it moves; a child draws into its parent's.
    if ((shown || sized || (moved && parent)) && isVisibleChain(hWnd)) invalidateTree(hWnd);
  }
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                      SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

// Returns whether the window was visible before the call, not whether the call succeeded. Every
// state change goes through SetWindowPos, after the WS_MINIMIZE and WS_MAXIMIZE bits have been set
// or cleared.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  auto w = findWindow(hWnd);
  if (!w) {
    if (showRemote(hWnd, nCmdShow, false)) return TRUE;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  DWORD style = static_cast<DWORD>(GetWindowLong(hWnd, GWL_STYLE));
  const bool wasVisible = (style & WS_VISIBLE) != 0;
  const bool child = (style & WS_CHILD) != 0;
  // A child window is shown without activation, whatever the command.
  UINT noActivate = child ? SWP_NOACTIVATE : 0;
  switch (nCmdShow) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      SendMessage(hWnd, WM_SHOWWINDOW, FALSE, 0);
      SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | noActivate);
      return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: {
      if (!wasVisible) SendMessage(hWnd, WM_SHOWWINDOW, TRUE, 0);
      {
        std::lock_guard<std::mutex> lock(windowsMutex());
        // Saves the restore position before the window is moved away. Minimizing (50,60)-(450,360)
        // keeps that rectangle in normalRect while the window's own becomes
        // (-32000,-32000)-(-31840,-31969).
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normalRect = w->rect;
        w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
      }
      // Of the minimizing commands only SW_SHOWMINIMIZED may activate the window, and then only a
      // top-level one.
      UINT act = (nCmdShow == SW_SHOWMINIMIZED) ? noActivate : SWP_NOACTIVATE;
      SetWindowPos(hWnd, nullptr, -32000, -32000, 160, 31, SWP_SHOWWINDOW | SWP_NOZORDER | act);
      SendMessage(hWnd, WM_SIZE, SIZE_MINIMIZED, 0);
      return wasVisible;
    }
    case SW_SHOWMAXIMIZED:
      if (!wasVisible) SendMessage(hWnd, WM_SHOWWINDOW, TRUE, 0);
      placeMaximized(hWnd, SWP_SHOWWINDOW);
      return wasVisible;
    default: {
      // Only these three commands leave the minimized or maximized state. SW_SHOW or SW_SHOWNA on
      // a minimized window makes it visible but keeps it minimized.
      bool restore = (style & (WS_MINIMIZE | WS_MAXIMIZE)) &&
                     (nCmdShow == SW_RESTORE || nCmdShow == SW_SHOWNORMAL || nCmdShow == SW_SHOWDEFAULT);
      if (!wasVisible) SendMessage(hWnd, WM_SHOWWINDOW, TRUE, 0);
      UINT flags = SWP_SHOWWINDOW | SWP_NOZORDER;
      if (nCmdShow == SW_SHOWNA || nCmdShow == SW_SHOWNOACTIVATE || child) flags |= SWP_NOACTIVATE;
      if (restore) {
        RECT r{};
        {
          std::lock_guard<std::mutex> lock(windowsMutex());
          // The bits are cleared first so that SetWindowPos treats the window as normal again and
          // keeps normalRect up to date from here on.
          w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
          r = w->normalRect;
        }
        SetWindowPos(hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags | SWP_FRAMECHANGED);
      } else {
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
      }
      return wasVisible;
    }
  }
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  // A window of this process is judged by isVisibleChain, one of another process by its own
  // WS_VISIBLE bit alone.
  if (findWindow(hWnd)) return isVisibleChain(hWnd) ? TRUE : FALSE;
  auto remote = queryRemoteWindow(hWnd);
  return remote && (remote->style & WS_VISIBLE) ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND hWnd) { return (GetWindowLong(hWnd, GWL_STYLE) & WS_MINIMIZE) ? TRUE : FALSE; }
BOOL WINAPI IsZoomed(HWND hWnd) { return (GetWindowLong(hWnd, GWL_STYLE) & WS_MAXIMIZE) ? TRUE : FALSE; }

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  auto w = findWindow(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool wasDisabled = false;
  {
    std::lock_guard<std::mutex> lock(windowsMutex());
    wasDisabled = (w->style & WS_DISABLED) != 0;
    // No message is sent when nothing changes. Disabling a disabled window compares true with
    // !FALSE, which is also true, and returns at once.
    if (wasDisabled == !bEnable) return wasDisabled;
    if (bEnable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
  }
  // A disabled window ends what it was doing (DefWindowProc releases its capture) and loses
  // the focus when it holds it itself; a focused child keeps it, so a modal box does not leave
  // its owner's control without focus.
  if (!bEnable) {
    SendMessage(hWnd, WM_CANCELMODE, 0, 0);
    if (GetFocus() == hWnd) SetFocus(nullptr);
  }
  SendMessage(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  if (!IsWindow(hWnd)) return FALSE;
  return (GetWindowLong(hWnd, GWL_STYLE) & WS_DISABLED) ? FALSE : TRUE;
}

// Focus is kept per thread: this reads the calling thread's queue and does not show the focus of
// other threads.
HWND WINAPI GetFocus() {
  auto q = currentQueue();
  std::lock_guard<std::mutex> lock(pf::waitMutex());
  return q->focus;
}

HWND WINAPI SetFocus(HWND hWnd) {
  auto q = currentQueue();
  if (hWnd) {
    auto w = findWindow(hWnd);
    if (!w || w->tid != q->tid) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    HWND root = GetAncestor(hWnd, GA_ROOT);
    // The top-level window is activated before the focus moves. Its WM_ACTIVATE handling may take
    // the focus for itself first; the code below then moves it on to `hWnd`.
    if (root && GetActiveWindow() != root) SetActiveWindow(root);
  }
  HWND old = nullptr;
  {
    std::lock_guard<std::mutex> lock(pf::waitMutex());
    old = q->focus;
    if (old == hWnd) return old;
    // Stored before the messages are sent, so GetFocus in a WM_KILLFOCUS handler already returns
    // the new window. That handler may also destroy the new window, which is why it is checked
    // again before WM_SETFOCUS.
    q->focus = hWnd;
  }
  if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  if (hWnd && IsWindow(hWnd)) SendMessage(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND WINAPI GetActiveWindow() {
  auto q = currentQueue();
  std::lock_guard<std::mutex> lock(pf::waitMutex());
  return q->active;
}

HWND WINAPI SetActiveWindow(HWND hWnd) {
  auto q = currentQueue();
  if (hWnd) {
    auto w = findWindow(hWnd);
    if (!w || w->tid != q->tid) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // A child stands for its top-level window. Null skips this block and deactivates the thread's
    // current window.
    hWnd = GetAncestor(hWnd, GA_ROOT);
  }
  return changeActivation(hWnd, 0);
}

// A window of another thread activates on its own thread; a window of another process is
// shown there and this process's active window gives up the activation to its thread.
BOOL WINAPI SetForegroundWindow(HWND hWnd) {
  auto w = findWindow(hWnd);
  if (!w) {
    if (!showRemote(hWnd, SW_SHOW, true)) return FALSE;
    const DWORD remoteThread = GetWindowThreadProcessId(hWnd, nullptr);
    const DWORD foreground = foregroundThread();
    // Only a thread can change its own active window, so the calling thread does it directly and
    // another thread is sent an action.
    if (foreground == currentThreadId())
      changeActivation(nullptr, remoteThread);
    else if (foreground)
      tellThreadItLostActivation(foreground, remoteThread);
    return TRUE;
  }
  if (w->tid != currentThreadId()) {
    auto action = std::make_shared<SentMessage>();
    action->notify = true;
    action->senderPid = currentProcessId();
    action->senderTid = currentThreadId();
    action->action = [hWnd] { return LRESULT{SetForegroundWindow(hWnd)}; };
    // The result says only that the request was queued. When it runs on the owning thread, the
    // same function takes the direct path below.
    return queueSent(w->tid, action) ? TRUE : FALSE;
  }
  SetActiveWindow(hWnd);
  BringWindowToTop(hWnd);
  return TRUE;
}

HWND WINAPI GetForegroundWindow() {
  std::lock_guard<std::mutex> lock(g_inputMutex);
  // A handle whose window is gone is forgotten here, so callers get null instead of a dead window.
  if (g_foreground && !findWindow(g_foreground)) g_foreground = nullptr;
  return g_foreground;
}

// Another process's window is raised by its owner, which makes it the foreground window too.
BOOL WINAPI BringWindowToTop(HWND hWnd) {
  // A hidden window of another process is left as it is and the call reports success. An invalid
  // handle falls through to SetWindowPos, which sets the error.
  if (!findWindow(hWnd) && IsWindow(hWnd)) return IsWindowVisible(hWnd) ? SetForegroundWindow(hWnd) : TRUE;
  return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HWND WINAPI GetCapture() {
  auto q = currentQueue();
  std::lock_guard<std::mutex> lock(pf::waitMutex());
  return q->capture;
}

HWND WINAPI SetCapture(HWND hWnd) {
  auto q = currentQueue();
  auto w = findWindow(hWnd);
  if (!w || w->tid != q->tid) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND old = nullptr;
  {
    std::lock_guard<std::mutex> lock(pf::waitMutex());
    old = q->capture;
    q->capture = hWnd;
  }
  // The old holder learns which window took over. Capturing again for the same window sends
  // nothing.
  if (old && old != hWnd && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
  return old;
}

BOOL WINAPI ReleaseCapture() {
  auto q = currentQueue();
  HWND old = nullptr;
  {
    std::lock_guard<std::mutex> lock(pf::waitMutex());
    old = q->capture;
    // Cleared before WM_CAPTURECHANGED goes out, so a handler that calls ReleaseCapture again
    // finds no holder and the messages do not recurse.
    q->capture = nullptr;
  }
  if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

// Allocated by BeginDeferWindowPos and handed out as the HDWP. It is freed by EndDeferWindowPos or
// by a DeferWindowPos call given an invalid window; after either, the handle must not be used
// again.
struct DeferredPositions {
  std::vector<WINDOWPOS> entries;
};

HDWP WINAPI BeginDeferWindowPos(int nNumWindows) {
  if (nNumWindows < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* d = new DeferredPositions;
  // The count only reserves room; more entries than announced are accepted.
  d->entries.reserve(static_cast<size_t>(nNumWindows));
  return reinterpret_cast<HDWP>(d);
}

HDWP WINAPI DeferWindowPos(HDWP hWinPosInfo, HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy,
                           UINT uFlags) {
  auto* d = reinterpret_cast<DeferredPositions*>(hWinPosInfo);
  if (!d) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!findWindow(hWnd)) {
    delete d;  // Windows drops the whole set when one entry fails
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  d->entries.push_back({hWnd, hWndInsertAfter, x, y, cx, cy, uFlags});
  return hWinPosInfo;
}

BOOL WINAPI EndDeferWindowPos(HDWP hWinPosInfo) {
  auto* d = reinterpret_cast<DeferredPositions*>(hWinPosInfo);
  if (!d) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL ok = TRUE;
  // Entries are applied one after another in the order they were added. A failure, such as a
  // window destroyed by an earlier entry's handlers, makes the result FALSE but does not stop the
  // rest.
  for (const WINDOWPOS& p : d->entries)
    if (!SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags)) ok = FALSE;
  delete d;
  return ok;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (!lpRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (screenRectOf(hWnd, lpRect, false)) return TRUE;
  if (auto remote = queryRemoteWindow(hWnd)) {
    *lpRect = remote->rect;
    return TRUE;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (!lpRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECT r{};
  // The screen rectangle is shifted to the origin, so right and bottom are the width and height:
  // (104,123)-(496,396) becomes {0, 0, 392, 273}.
  if (!screenRectOf(hWnd, &r, true)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *lpRect = {0, 0, r.right - r.left, r.bottom - r.top};
  return TRUE;
}

BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* p) {
  auto w = findWindow(hWnd);
  if (!w || !p) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(windowsMutex());
  p->length = sizeof(WINDOWPLACEMENT);
  p->flags = 0;
  // Hidden is tested first, so a hidden maximized window reports SW_HIDE.
  p->showCmd = !(w->style & WS_VISIBLE)     ? SW_HIDE
               : (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
               : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                          : SW_SHOWNORMAL;
  p->ptMinPosition = {-1, -1};
  p->ptMaxPosition = {-1, -1};
  // While minimized or maximized, the current rectangle is not the normal one, so the saved one is
  // reported.
  p->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rect;
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  RECT r{};
  if (!lpPoint || !screenRectOf(hWnd, &r, true)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  lpPoint->x += r.left;
  lpPoint->y += r.top;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  RECT r{};
  if (!lpPoint || !screenRectOf(hWnd, &r, true)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  lpPoint->x -= r.left;
  lpPoint->y -= r.top;
  return TRUE;
}

// Null and the desktop stand for screen coordinates: their rectangle stays zero. With client
// origins (104,123) and (204,223) the shift is (-100,-100), so the point (150,150) becomes
// (50,50).
int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
  RECT from{}, to{};
  if (hWndFrom && !isDesktopHandle(hWndFrom) && !screenRectOf(hWndFrom, &from, true)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (hWndTo && !isDesktopHandle(hWndTo) && !screenRectOf(hWndTo, &to, true)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG dx = from.left - to.left, dy = from.top - to.top;
  for (UINT i = 0; lpPoints && i < cPoints; ++i) {
    lpPoints[i].x += dx;
    lpPoints[i].y += dy;
  }
  // A return value of 0 is also the correct answer when both origins coincide. Clearing the last
  // error lets the caller tell that from a failure.
  SetLastError(0);
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
  if (!lpRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Frame widths are measured by asking for the client area of a sample window. If it comes back
  // as (4,23)-(996,996), then {0, 0, 400, 300} grows to {-4, -23, 404, 304}; a menu raises the top
  // by 19 more, to -42.
  RECT probe{0, 0, 1000, 1000};
  RECT client = clientFromWindowRect(probe, dwStyle, dwExStyle);
  lpRect->left -= client.left;
  lpRect->top -= client.top + (bMenu ? 19 : 0);
  lpRect->right += probe.right - client.right;
  lpRect->bottom += probe.bottom - client.bottom;
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) {
  return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}

HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT pt) {
  RECT client{};
  if (!GetClientRect(hWndParent, &client)) return nullptr;
  // A point outside the client area gives null, while a point inside it that hits no child gives
  // the parent itself. Right and bottom edges are outside.
  if (pt.x < 0 || pt.y < 0 || pt.x >= client.right || pt.y >= client.bottom) return nullptr;
  POINT screen = pt;
  ClientToScreen(hWndParent, &screen);
  // Children are walked from the top of the Z order, so the first hit is the one seen. The
  // comparison uses screen coordinates because GetWindowRect returns those. Hidden children are
  // passed over, disabled ones are not.
  for (HWND c = GetWindow(hWndParent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT r{};
    if (!IsWindowVisible(c) || !GetWindowRect(c, &r)) continue;
    if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom &&
        windowRegionHolds(c, screen))
      return c;
  }
  return hWndParent;
}

HWND WINAPI WindowFromPoint(POINT pt) {
  HWND found = nullptr;
  for (HWND top : topLevelWindows()) {
    RECT r{};
    if (!IsWindowVisible(top) || !GetWindowRect(top, &r)) continue;
    if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom && windowRegionHolds(top, pt)) {
      found = top;
      break;
    }
  }
  // Descends one level at a time until no child holds the point. Null means the point lies outside
  // the client area, for instance on the frame, and the window reached so far is the answer.
  while (found) {
    POINT local = pt;
    ScreenToClient(found, &local);
    HWND child = ChildWindowFromPoint(found, local);
    if (!child || child == found) break;
    found = child;
  }
  return found;
}

int WINAPI GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXSCREEN: return kScreenWidth;
    case SM_CYSCREEN: return kScreenHeight;
    case SM_CXFULLSCREEN: return workArea().right - workArea().left;
    // The work area less the 19-pixel caption that SM_CYCAPTION reports.
    case SM_CYFULLSCREEN: return workArea().bottom - workArea().top - 19;
    // A maximized window extends past the work area by the 4-pixel SM_CXFRAME frame on both sides.
    case SM_CXMAXIMIZED: return workArea().right - workArea().left + 2 * 4;
    case SM_CYMAXIMIZED: return workArea().bottom - workArea().top + 2 * 4;
    case SM_CXMAXTRACK: return kScreenWidth + 2 * 4;
    case SM_CYMAXTRACK: return kScreenHeight + 2 * 4;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 27;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CMONITORS: return 1;
    default: return 0;
  }
}

BOOL WINAPI MessageBeep(UINT) { return TRUE; }

LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!lpPrevWndFunc) return 0;
  return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  bool handled = false;
  // `handled` tells whether the message was dealt with, since 0 is a possible result in its own
  // right.
  LRESULT fieldResult = defaultWindowField(hWnd, Msg, wParam, lParam, &handled);
  if (handled) return fieldResult;
  switch (Msg) {
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_NCPAINT:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return defaultPaintMessage(hWnd, Msg, wParam);
    // Repaints the frame of a visible window at once. The active flag in wParam is not passed to
    // the painting code.
    case WM_NCACTIVATE:
      if (IsWindowVisible(hWnd)) defaultPaintMessage(hWnd, WM_NCPAINT, 1);
      return TRUE;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_SETCURSOR: return defaultSetCursor(hWnd, wParam, lParam);
    case WM_CANCELMODE:
      if (GetCapture() == hWnd) ReleaseCapture();
      return 0;
    case WM_MOUSEACTIVATE: return 1;  // MA_ACTIVATE
    case WM_ACTIVATE:
      // The high word is set for a minimized window, which takes no focus. A focus already inside
      // the window stays where it is. SetFocus does not activate again here, because
      // changeActivation has already stored this window as the active one.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
        HWND focus = GetFocus();
        if (!focus || (focus != hWnd && !IsChild(hWnd, focus))) SetFocus(hWnd);
      }
      return 0;
    // WM_MOVE and WM_SIZE are derived here from the flags SetWindowPos rewrote. A window procedure
    // that handles this message without passing it on does not get them from here.
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!pos) return 0;
      RECT client{};
      GetClientRect(hWnd, &client);
      if (!(pos->flags & SWP_NOMOVE)) {
        // WM_MOVE carries the corner of the client area, on the screen for a top-level window and
        // in the parent's client area for a child. A child's corner at (114,133) under a parent's
        // at (104,123) is reported as (10,10).
        POINT origin{0, 0};
        ClientToScreen(hWnd, &origin);
        HWND parent = (GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd) : nullptr;
        if (parent) ScreenToClient(parent, &origin);
        SendMessage(hWnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
      }
      if (!(pos->flags & SWP_NOSIZE)) {
        WPARAM kind = IsIconic(hWnd) ? SIZE_MINIMIZED : IsZoomed(hWnd) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendMessage(hWnd, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
      }
      return 0;
    }
    case WM_NCHITTEST: return defaultHitTest(hWnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    // Border hit codes and WMSZ edge codes run in the same order, so a subtraction converts them:
    // HTBOTTOMRIGHT is 17, and 17 - 10 + 1 gives 8, WMSZ_BOTTOMRIGHT. Scroll bar presses are
    // passed on only when a `press` handler is installed.
    case WM_NCLBUTTONDOWN:
      // The caption moves the window, a sizing border sizes it from that edge.
      if (wParam == HTCAPTION)
        SendMessage(hWnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
      else if (wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT)
        SendMessage(hWnd, WM_SYSCOMMAND, SC_SIZE + (wParam - HTLEFT + WMSZ_LEFT), lParam);
      else if ((wParam == HTHSCROLL || wParam == HTVSCROLL) && nonClientScrollBars().press)
        nonClientScrollBars().press(hWnd, static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_WINDOWPOSCHANGING: {
      // Sizable and overlapped windows keep within their tracking sizes.
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      const DWORD style = static_cast<DWORD>(GetWindowLong(hWnd, GWL_STYLE));
      // Minimized and maximized windows are exempt; clamping would otherwise enlarge the 160 by 31
      // rectangle ShowWindow uses for minimizing.
      if (!pos || (pos->flags & SWP_NOSIZE) || (style & (WS_MINIMIZE | WS_MAXIMIZE))) return 0;
      if (!(style & WS_THICKFRAME)) return 0;
      const MINMAXINFO mmi = minMaxInfoOf(hWnd);
      // std::clamp requires its upper bound not to be below the lower one, and a window may answer
      // with such limits. With a minimum of 112 and a maximum of 50 the upper bound becomes 112,
      // and so does the width.
      pos->cx = std::clamp(pos->cx, static_cast<int>(mmi.ptMinTrackSize.x),
                           static_cast<int>(std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x)));
      pos->cy = std::clamp(pos->cy, static_cast<int>(mmi.ptMinTrackSize.y),
                           static_cast<int>(std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y)));
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits carry the hit code or edge and are masked off for the comparison:
      // SC_MOVE | HTCAPTION is 0xF012 and matches 0xF010. runSizeMove receives the full value
      // because it needs them.
      switch (wParam & 0xFFF0) {
        case SC_MOVE:
        case SC_SIZE: runSizeMove(hWnd, wParam); break;
        case SC_CLOSE: SendMessage(hWnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hWnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hWnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hWnd, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
      // A child hands the message to its parent unchanged. If the parent does not handle it
      // either, its default procedure passes it further up, until a window without WS_CHILD ends
      // the chain.
      if (GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD) {
        HWND parent = GetParent(hWnd);
        if (parent && !isDesktopHandle(parent)) return SendMessage(parent, Msg, wParam, lParam);
      }
      return 0;
    default: return 0;
  }
}

}  // extern "C"
