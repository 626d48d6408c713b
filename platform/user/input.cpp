// Mouse and keyboard input as the display layer or a test reports it: targeting, hit-testing,
// activation, the key state, TrackMouseEvent and TranslateMessage.
#include "internal.h"
#include "pf/user.h"

#include <algorithm>
#include <array>
#include <map>

namespace pf::user {
namespace {

// Turns reported mouse and key events into messages queued for windows. A mouse event updates the
// cursor and button state, picks a target by capture or hit-testing, sends it the hit-test,
// activation and cursor messages, and only then posts the event; a key event updates the key table
// and goes to the focus window. TranslateMessage and the key state functions read that same table.
// The mutex is not recursive, so it is released before messages are sent or posted and before
// calls to helpers that lock it again.
std::mutex g_mutex;  // everything below
POINT g_cursor{0, 0};
// Holds at most one request per window, since TrackMouseEvent removes the old one before adding
// another.
std::vector<TRACKMOUSEEVENT> g_tracking;
std::array<BYTE, 256> g_keys{};  // bit 0x80 down, bit 0x01 toggled
std::map<UINT_PTR, std::pair<HWND, UINT>> g_hoverTimers;  // thread timer -> tracked window, hover time

constexpr UINT kDefaultHoverMs = 400;

void CALLBACK hoverDue(HWND, UINT, UINT_PTR timer, DWORD) {
  // SetTimer timers repeat, so this one is stopped first to make the hover time fire once.
  KillTimer(nullptr, timer);
  HWND hwnd = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto t = g_hoverTimers.find(timer);
    // A cancelled request has lost its entry here although its timer still ran.
    if (t == g_hoverTimers.end()) return;
    hwnd = t->second.first;
    g_hoverTimers.erase(t);
    auto it = std::find_if(g_tracking.begin(), g_tracking.end(), [&](const TRACKMOUSEEVENT& e) { return e.hwndTrack == hwnd; });
    // The request may have ended while the timer ran, for instance when endTracking removed it as
    // the mouse left.
    if (it == g_tracking.end() || !(it->dwFlags & TME_HOVER)) return;
    it->dwFlags &= ~TME_HOVER;  // hovering is reported once per request
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  // The mouse may rest over another window by now; the hover is then dropped, as its flag is
  // already cleared.
  if (WindowFromPoint(cursor) != hwnd) return;
  ScreenToClient(hwnd, &cursor);
  WPARAM keys = ((GetKeyState(VK_LBUTTON) & 0x8000) ? MK_LBUTTON : 0) | ((GetKeyState(VK_RBUTTON) & 0x8000) ? MK_RBUTTON : 0) |
                ((GetKeyState(VK_SHIFT) & 0x8000) ? MK_SHIFT : 0) | ((GetKeyState(VK_CONTROL) & 0x8000) ? MK_CONTROL : 0);
  PostMessage(hwnd, WM_MOUSEHOVER, keys, MAKELPARAM(cursor.x, cursor.y));
}

// (Re)starts the hover time of a tracked window, on the layer's clock.
void startHover(HWND hwnd, UINT hoverMs) {
  UINT_PTR existing = 0;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& [timer, target] : g_hoverTimers)
      if (target.first == hwnd) existing = timer;
  }
  // Passing the existing timer id restarts that timer instead of adding a second one for the
  // window; 0 asks for a new id. The lock is not held across this call.
  UINT_PTR timer = SetTimer(nullptr, existing, hoverMs, hoverDue);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (timer) g_hoverTimers[timer] = {hwnd, hoverMs};
}

void restartHoverOver(HWND target) {
  // 0 stands for no pending hover. That is unambiguous because TrackMouseEvent replaces a zero
  // hover time with the default. After a hover has been reported the entry is gone, so movement
  // alone does not arm it again.
  UINT hoverMs = 0;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& [timer, tracked] : g_hoverTimers)
      if (tracked.first == target) hoverMs = tracked.second;
  }
  if (hoverMs) startHover(target, hoverMs);
}

bool keyDown(int vk) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return (g_keys[static_cast<size_t>(vk & 0xFF)] & 0x80) != 0;
}

void setKey(UINT vk, bool down) {
  std::lock_guard<std::mutex> lock(g_mutex);
  BYTE& k = g_keys[vk & 0xFF];
  // The toggle flips only when the key goes from up to down, so auto-repeat leaves it alone. From
  // 0x00: press gives 0x81, repeat 0x81, release 0x01, next press 0x80.
  if (down && !(k & 0x80)) k ^= 0x01;
  k = static_cast<BYTE>(down ? (k | 0x80) : (k & ~0x80));
}

bool isButtonDown(UINT msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_LBUTTONDBLCLK ||
         msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
}

void trackButtons(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN: setKey(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: setKey(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: setKey(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: setKey(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: setKey(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: setKey(VK_MBUTTON, false); break;
    default: break;
  }
}

// Ends the tracking of windows the mouse is no longer over.
void endTracking(HWND target, bool client) {
  // Collected under the lock and posted after it is released.
  std::vector<std::pair<HWND, UINT>> left;  // window, leave message
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto it = g_tracking.begin(); it != g_tracking.end();) {
      const bool nonClient = (it->dwFlags & TME_NONCLIENT) != 0;
      // A request survives only on the target and in the matching area: a client request ends when
      // the mouse moves onto the same window's frame, and a TME_NONCLIENT one when it enters the
      // client area.
      bool still = it->hwndTrack == target && (client != nonClient);
      // Requests without TME_LEAVE stay in the list even when the mouse is elsewhere.
      if (!still && (it->dwFlags & TME_LEAVE)) {
        left.emplace_back(it->hwndTrack, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE);
        it = g_tracking.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto [h, message] : left) PostMessage(h, message, 0, 0);
}

bool postInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = findWindow(hwnd);
  // The final true selects the input queue, which is served after posted messages.
  return w && w->tid && postLocalTo(w->tid, hwnd, msg, wParam, lParam, currentProcessId(), true);
}

// The character a key types with the current shift state, or 0.
char typedCharacter(UINT vk) {
  const bool shift = keyDown(VK_SHIFT);
  const bool control = keyDown(VK_CONTROL);
  if (vk >= 'A' && vk <= 'Z') {
    // Control with a letter gives its control code: Ctrl+C is 67 - 65 + 1 = 3.
    if (control) return static_cast<char>(vk - 'A' + 1);
    bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    // Shift and Caps Lock cancel each other, so both together type lower case.
    return static_cast<char>(shift != caps ? vk : vk - 'A' + 'a');
  }
  // Control with a key other than a letter types nothing, Space and Enter included.
  if (control) return 0;
  // The string is indexed by the digit: Shift+2 picks index 2, '@'.
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<char>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<char>('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return 0;
  }
}

// The window under a screen point other than those in `skipped`: a window answering
// HTTRANSPARENT lets the mouse through to the windows beneath it (a group box to the buttons
// it surrounds, a static to its parent).
HWND windowBeneath(POINT screen, const std::vector<HWND>& skipped) {
  // Right and bottom edges are exclusive, so of two windows side by side only one holds a point on
  // their shared edge. The region is tested last, once the rectangle is known to contain the
  // point.
  auto holds = [&](HWND hwnd) {
    RECT r{};
    return std::find(skipped.begin(), skipped.end(), hwnd) == skipped.end() && IsWindowVisible(hwnd) &&
           GetWindowRect(hwnd, &r) && screen.x >= r.left && screen.x < r.right && screen.y >= r.top &&
           screen.y < r.bottom && windowRegionHolds(hwnd, screen);
  };
  HWND found = nullptr;
  // Top-level windows come in Z order, so the first that holds the point is the one on top.
  for (HWND top : topLevelWindows())
    if (holds(top)) {
      found = top;
      break;
    }
  while (found) {
    RECT client{};
    POINT local = screen;
    ScreenToClient(found, &local);
    GetClientRect(found, &client);
    // On the frame, outside the client area, no child can be hit, so the search ends at this
    // window.
    if (local.x < 0 || local.y < 0 || local.x >= client.right || local.y >= client.bottom) break;
    // GW_CHILD starts at the topmost child and GW_HWNDNEXT goes down the Z order, so an upper
    // sibling wins over one it overlaps.
    HWND child = GetWindow(found, GW_CHILD);
    while (child && !holds(child)) child = GetWindow(child, GW_HWNDNEXT);
    if (!child) break;
    found = child;
  }
  return found;
}

}  // namespace
}  // namespace pf::user

using namespace pf::user;

namespace pf {

HWND injectMouse(UINT message, POINT screen, WPARAM keys) {
  // The stored cursor is clamped to the screen, while the messages below carry the point as given.
  SetCursorPos(screen.x, screen.y);
  trackButtons(message);
  LPARAM screenPoint = MAKELPARAM(screen.x, screen.y);
  // The wheel goes to the focus window whatever lies under the cursor, and keeps screen
  // coordinates.
  if (message == WM_MOUSEWHEEL) {
    HWND focus = GetFocus();
    return focus && postInput(focus, message, keys, screenPoint) ? focus : nullptr;
  }
  HWND capture = GetCapture();
  // A capturing window gets everything without a hit test: `hit` stays HTCLIENT, so it receives
  // client messages, whose coordinates may lie outside its client area.
  HWND target = capture ? capture : WindowFromPoint(screen);
  LRESULT hit = HTCLIENT;
  std::vector<HWND> transparent;
  while (target && !capture) {
    hit = SendMessage(target, WM_NCHITTEST, 0, screenPoint);
    // The window procedure runs during SendMessage and may destroy its own window, hence this
    // check and those after the later sends.
    if (hit != HTTRANSPARENT || !IsWindow(target)) break;
    // Each transparent window joins the list windowBeneath skips, so none comes up twice and the
    // loop ends.
    transparent.push_back(target);
    target = windowBeneath(screen, transparent);
  }
  if (!target) {
    // No window takes the point, so tracked windows still get the leave messages they asked for.
    endTracking(nullptr, true);
    return nullptr;
  }
  if (!IsWindow(target)) return nullptr;
  if (isButtonDown(message) && !capture) {
    HWND top = GetAncestor(target, GA_ROOT);
    if (top && top != GetActiveWindow()) {
      LRESULT how = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, message));
      // Activating and eating the click are separate answers: MA_ACTIVATEANDEAT activates and then
      // drops the click, MA_NOACTIVATEANDEAT does neither activation nor delivery.
      if (how != MA_NOACTIVATE && how != MA_NOACTIVATEANDEAT) SetActiveWindow(top);
      if (how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT) return nullptr;  // the click is eaten
    }
  }
  if (!capture) SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, message));
  if (!IsWindow(target)) return nullptr;
  const bool client = hit == HTCLIENT;
  endTracking(target, client);
  // Each move starts the hover time anew, so a hover is reported only after the mouse has rested
  // that long.
  if (message == WM_MOUSEMOVE) restartHoverOver(target);
  if (client) {
    POINT local = screen;
    ScreenToClient(target, &local);
    return postInput(target, message, keys, MAKELPARAM(local.x, local.y)) ? target : nullptr;
  }
  // Outside the client area the non-client form carries the hit code and the screen point.
  UINT ncMessage = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
  // Client and non-client mouse messages run in the same order, so one offset converts them:
  // WM_LBUTTONDOWN 0x201 - 0x200 + 0xA0 = 0xA1, WM_NCLBUTTONDOWN. The `keys` flags are not passed
  // on, as wParam holds the hit code.
  return postInput(target, ncMessage, static_cast<WPARAM>(hit), screenPoint) ? target : nullptr;
}

// Changes only the toggle bit, so a lock key's state can be set without a press or any message.
void setKeyToggled(UINT vk, bool toggled) {
  std::lock_guard<std::mutex> lock(g_mutex);
  BYTE& k = g_keys[vk & 0xFF];
  k = static_cast<BYTE>(toggled ? (k | 0x01) : (k & ~0x01));
}

HWND injectKey(UINT vk, bool down) {
  // Must be read before setKey changes the table, or every press would look like a repeat.
  bool repeat = keyDown(static_cast<int>(vk));
  setKey(vk, down);
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) setKey(VK_SHIFT, down);
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) setKey(VK_CONTROL, down);
  if (vk == VK_LMENU || vk == VK_RMENU) setKey(VK_MENU, down);
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  if (!target) return nullptr;
  // Alt together with Control does not count as a system key, so such presses arrive as
  // WM_KEYDOWN.
  const bool alt = keyDown(VK_MENU) && !keyDown(VK_CONTROL);
  // When VK_MENU is released the table already shows it up and `alt` is false, so the key itself
  // is tested to still give WM_SYSKEYUP.
  UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt || vk == VK_MENU ? WM_SYSKEYUP : WM_KEYUP);
  // The key data: a repeat count of 1, the previous state in bit 30, up in bit 31.
  LPARAM data = 1 | ((repeat || !down) ? (1L << 30) : 0) | (down ? 0 : static_cast<LPARAM>(0x80000000u));
  // Bit 29 tells that Alt is held: a first press of F with Alt down carries 0x20000001, its
  // auto-repeat 0x60000001.
  if (alt) data |= 1L << 29;
  return postInput(target, message, vk, data) ? target : nullptr;
}

}  // namespace pf

extern "C" {

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  if (!lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN)) return FALSE;
  char c = typedCharacter(static_cast<UINT>(lpMsg->wParam));
  if (!c) return FALSE;
  UINT charMessage = lpMsg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  // Goes to the posted queue, not the input queue, so the character is taken before keys still
  // waiting as input. It keeps the key message's lParam.
  postLocalTo(currentThreadId(), lpMsg->hwnd, charMessage, static_cast<BYTE>(c), lpMsg->lParam, currentProcessId());
  return TRUE;
}

void WINAPI keybd_event(BYTE bVk, BYTE, DWORD dwFlags, ULONG_PTR) { pf::injectKey(bVk, !(dwFlags & KEYEVENTF_KEYUP)); }

UINT WINAPI SendInput(UINT cInputs, LPINPUT pInputs, int cbSize) {
  if (!pInputs || cbSize != static_cast<int>(sizeof(INPUT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (UINT i = 0; i < cInputs; ++i) {
    const INPUT& in = pInputs[i];
    if (in.type != INPUT_KEYBOARD || (in.ki.dwFlags & (KEYEVENTF_UNICODE | KEYEVENTF_SCANCODE)) || !in.ki.wVk) {
      SetLastError(ERROR_INVALID_PARAMETER);  // only virtual keys are synthesised
      // Events before the rejected one have already been injected; the return value is their
      // count.
      return i;
    }
    pf::injectKey(in.ki.wVk, !(in.ki.dwFlags & KEYEVENTF_KEYUP));
  }
  return cInputs;
}

SHORT WINAPI GetKeyState(int nVirtKey) {
  std::lock_guard<std::mutex> lock(g_mutex);
  BYTE k = g_keys[static_cast<size_t>(nVirtKey & 0xFF)];
  // Bit 0x8000 makes the SHORT negative while the key is down; a key both down and toggled returns
  // 0x8001.
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int vKey) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return static_cast<SHORT>((g_keys[static_cast<size_t>(vKey & 0xFF)] & 0x80) ? 0x8000 : 0);
}

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT e) {
  if (!e || e->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::unique_lock<std::mutex> lock(g_mutex);
  if (e->dwFlags & TME_QUERY) {
    auto it = std::find_if(g_tracking.begin(), g_tracking.end(),
                           [&](const TRACKMOUSEEVENT& t) { return t.hwndTrack == e->hwndTrack; });
    if (it == g_tracking.end()) {
      // A query for an untracked window still succeeds and reports it by clearing the flags and
      // the handle.
      e->dwFlags = 0;
      e->hwndTrack = nullptr;
    } else {
      *e = *it;
    }
    return TRUE;
  }
  if (!findWindow(e->hwndTrack)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A new request replaces the window's earlier one whole, flags are not merged; a cancel likewise
  // drops leave and hover together.
  std::erase_if(g_tracking, [&](const TRACKMOUSEEVENT& t) { return t.hwndTrack == e->hwndTrack; });
  if (e->dwFlags & TME_CANCEL) {
    // Only the map entries go. The timer itself runs on until hoverDue stops it and finds nothing
    // to report.
    for (auto it = g_hoverTimers.begin(); it != g_hoverTimers.end();)
      it = it->second.first == e->hwndTrack ? g_hoverTimers.erase(it) : std::next(it);
    return TRUE;
  }
  g_tracking.push_back(*e);
  // startHover locks the same mutex, so it must be free by then.
  lock.unlock();
  if (e->dwFlags & TME_HOVER)
    startHover(e->hwndTrack, e->dwHoverTime == HOVER_DEFAULT || e->dwHoverTime == 0 ? kDefaultHoverMs : e->dwHoverTime);
  return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  if (!lpPoint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  *lpPoint = g_cursor;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int X, int Y) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Keeps the cursor on the 1920 by 1080 screen: X 5000 becomes 1919 and a negative Y becomes 0.
  g_cursor = {std::clamp<LONG>(X, 0, kScreenWidth - 1), std::clamp<LONG>(Y, 0, kScreenHeight - 1)};
  return TRUE;
}

}  // extern "C"
