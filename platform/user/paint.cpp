// Update regions and what a window owes a WM_PAINT for: invalidation and validation through
// RedrawWindow's flags, the children an invalidation reaches, painting now, and the window
// LockWindowUpdate holds.
#include "internal.h"

#include <mutex>

namespace pf::user {
namespace {

using pf::gdi::RegionData;

// Keeps what each window still owes in painting and pays it on request. Invalidation and
// validation come through redrawWindow, which turns its arguments into an area in client
// coordinates; applyRedraw then records that area for the window and for the children it reaches.
// With RDW_UPDATENOW or RDW_ERASENOW, updateNow walks the same tree and sends the messages at
// once. The drawing itself belongs to the callbacks in services(), installed by setPaintServices,
// and the default message handling copes when some are missing.
PaintServices& services() {
  static auto* s = new PaintServices;
  return *s;
}

// Guards g_locked. A handle whose window is gone is cleared when the lock is next looked at, not
// when the window is destroyed.
std::mutex g_lockMutex;
HWND g_locked = nullptr;

RECT clientBounds(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}

bool reachesChildren(HWND hwnd, UINT flags) {
  // RDW_NOCHILDREN wins over RDW_ALLCHILDREN. With neither, children are reached only if the
  // parent does not clip them.
  if (flags & RDW_NOCHILDREN) return false;
  return (flags & RDW_ALLCHILDREN) || !(GetWindowLong(hwnd, GWL_STYLE) & WS_CLIPCHILDREN);
}

// A child's window rectangle and client origin in its parent's client coordinates.
void childPlacement(HWND parent, HWND child, RECT* window, POINT* clientOrigin) {
  GetWindowRect(child, window);
  // The rectangle is mapped as two points, from the screen (null) into the parent. A child placed
  // at (10,20) with a 3-pixel frame gets client origin (13,23).
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(window), 2);
  *clientOrigin = POINT{0, 0};
  MapWindowPoints(child, parent, clientOrigin, 1);
}

// Applies the flags in a fixed order within one change: additions first, removals after. If a call
// carries both RDW_ERASE and RDW_NOERASE, the erase ends up cleared.
void markPending(HWND hwnd, DWORD tid, const RegionData& inside, bool frame, UINT flags) {
  changePendingPaint(hwnd, tid, [&](PendingPaint& p) {
    if (flags & RDW_INVALIDATE) {
      p.region = gdi::combine(p.region, inside, RGN_OR);
      // The background is owed only if some of the client area was hit; an area lying wholly on
      // the frame sets no erase.
      if ((flags & RDW_ERASE) && !inside.empty()) p.erase = true;
      if (frame) p.frame = true;
    }
    if (flags & RDW_INTERNALPAINT) p.internal = true;
    if (flags & RDW_VALIDATE) {
      // Validation subtracts, so validating the left half of a fully invalid client leaves the
      // right half owed.
      p.region = gdi::combine(p.region, inside, RGN_DIFF);
      if ((flags & RDW_NOFRAME) || frame) p.frame = false;
    }
    if (flags & RDW_NOERASE) p.erase = false;
    if (flags & RDW_NOINTERNALPAINT) p.internal = false;
  });
}

// `area` is in the window's client coordinates; `beyondClient` says it reaches the frame.
void applyRedraw(HWND hwnd, const RegionData& area, bool beyondClient, UINT flags) {
  auto w = findWindow(hwnd);
  if (!w) return;
  // The update region holds client pixels only; what lies beyond is remembered just as the frame
  // flag.
  const RegionData inside = gdi::intersect(area, clientBounds(hwnd));
  const bool frame = (flags & RDW_FRAME) && beyondClient;
  // Hidden windows gather no update region; they may still be validated.
  if (!(flags & RDW_INVALIDATE) || isVisibleChain(hwnd)) markPending(hwnd, w->tid, inside, frame, flags);
  if (!reachesChildren(hwnd, flags)) return;
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT placed{};
    POINT origin{};
    childPlacement(hwnd, c, &placed, &origin);
    // Only the part over the child's whole window rectangle, frame included, is passed down, and
    // untouched children are skipped.
    RegionData part = gdi::intersect(area, placed);
    if (part.empty()) continue;
    RECT childClient = clientBounds(c);
    childClient = RECT{childClient.left + origin.x, childClient.top + origin.y, childClient.right + origin.x,
                       childClient.bottom + origin.y};
    // Anything left after removing the child's client area lies on its frame, so the child's frame
    // is hit too.
    const bool childFrame = !gdi::combine(part, RegionData::fromRect(childClient), RGN_DIFF).empty();
    // Moved into the child's own client coordinates before recursing: with origin (13,23), a part
    // starting at (20,30) starts at (7,7).
    part.offset(-origin.x, -origin.y);
    applyRedraw(c, part, childFrame, flags);
  }
}

void eraseNow(HWND hwnd) {
  // This is a snapshot: the erase decision below uses the state from before the frame was painted,
  // whatever the WM_NCPAINT handler changes.
  auto p = pendingPaint(hwnd);
  if (!p) return;
  if (p->frame) paintFrameNow(hwnd);
  if (p->erase && services().eraseNow) services().eraseNow(hwnd);
}

// Painting now: the frame and the background first, then WM_PAINT for what is still owed.
void updateNow(HWND hwnd, UINT flags) {
  // Handlers run by an earlier step may have destroyed this window, so each call checks its handle
  // again.
  if (!IsWindow(hwnd)) return;
  eraseNow(hwnd);
  // The debt is read afresh because erasing may have changed it. RDW_ERASENOW alone stops short of
  // WM_PAINT.
  if ((flags & RDW_UPDATENOW) && pendingPaint(hwnd)) SendMessage(hwnd, WM_PAINT, 0, 0);
  if (!reachesChildren(hwnd, flags)) return;
  // The children are listed before any is painted, since their handlers may create, destroy or
  // reorder siblings and upset a live walk.
  std::vector<HWND> children;
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  for (HWND c : children) updateNow(c, flags);
}

}  // namespace
}  // namespace pf::user

namespace pf {

using namespace pf::user;

std::optional<PendingPaint> pendingPaint(HWND hwnd) {
  auto w = findWindow(hwnd);
  return w ? pendingPaintOf(hwnd, w->tid) : std::nullopt;
}

std::optional<PendingPaint> takePendingPaint(HWND hwnd) {
  auto w = findWindow(hwnd);
  if (!w) return std::nullopt;
  std::optional<PendingPaint> taken;
  // Copying and resetting happen in one change, so an invalidation that comes later starts a new
  // debt and is not lost.
  changePendingPaint(hwnd, w->tid, [&](PendingPaint& p) {
    taken = p;
    p = PendingPaint{};
  });
  // A leftover erase flag alone is not a reason to paint.
  if (taken && taken->region.empty() && !taken->frame && !taken->internal) return std::nullopt;
  return taken;
}

void clearPendingErase(HWND hwnd) {
  if (auto w = findWindow(hwnd)) changePendingPaint(hwnd, w->tid, [](PendingPaint& p) { p.erase = false; });
}

// Makes the background owed again, but only while some region is still invalid.
void restorePendingErase(HWND hwnd) {
  if (auto w = findWindow(hwnd))
    changePendingPaint(hwnd, w->tid, [](PendingPaint& p) { p.erase = !p.region.empty(); });
}

BOOL redrawWindow(HWND hwnd, const RECT* rect, const gdi::RegionData* region, UINT flags) {
  if (!hwnd) hwnd = GetDesktopWindow();
  if (!findWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const RECT client = clientBounds(hwnd);
  gdi::RegionData area;
  bool beyondClient = true;  // with neither, the whole window: frame included
  if (region || rect) {
    // A region takes precedence when both are given.
    area = region ? *region : gdi::RegionData::fromRect(*rect);
    beyondClient = !gdi::combine(area, gdi::RegionData::fromRect(client), RGN_DIFF).empty();
  } else {
    RECT whole{};
    GetWindowRect(hwnd, &whole);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    // The window rectangle is shifted into client coordinates, so the frame gets negative
    // positions: a window at (100,100) whose client starts at (104,123) gives an area from
    // (-4,-23).
    area = gdi::RegionData::fromRect(RECT{whole.left - origin.x, whole.top - origin.y, whole.right - origin.x,
                                          whole.bottom - origin.y});
  }
  applyRedraw(hwnd, area, beyondClient, flags);
  // Runs after marking, so that it also paints what this call has just invalidated. Without these
  // flags the debt waits.
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) updateNow(hwnd, flags);
  return TRUE;
}

void setPaintServices(PaintServices s) { services() = std::move(s); }

HWND lockedWindow() {
  std::lock_guard<std::mutex> lock(g_lockMutex);
  if (g_locked && !findWindow(g_locked)) g_locked = nullptr;
  return g_locked;
}

}  // namespace pf

namespace pf::user {

void paintFrameNow(HWND hwnd) {
  // Cleared before the message is sent, so a frame invalidated again by the handler stays owed.
  // The wParam of 1 asks for the whole frame.
  if (auto w = findWindow(hwnd)) changePendingPaint(hwnd, w->tid, [](PendingPaint& p) { p.frame = false; });
  SendMessage(hwnd, WM_NCPAINT, 1, 0);
}

// The default window procedure's painting, done by the graphics library when it is loaded.
LRESULT defaultPaintMessage(HWND hWnd, UINT msg, WPARAM wParam) {
  const PaintServices& s = services();
  switch (msg) {
    case WM_PAINT:
      // Without a painter the pending state is still taken; otherwise the window would go on owing
      // the same WM_PAINT.
      if (s.paint)
        s.paint(hWnd);
      else
        takePendingPaint(hWnd);
      return 0;
    // Returning 0 tells the sender that the background was not erased.
    case WM_ERASEBKGND: return s.eraseBackground ? s.eraseBackground(hWnd, reinterpret_cast<HDC>(wParam)) : 0;
    case WM_NCPAINT:
      if (s.paintFrame) s.paintFrame(hWnd);
      // Scroll bars come after the frame, so that the frame's painting does not cover them.
      if (nonClientScrollBars().paint) nonClientScrollBars().paint(hWnd);
      return 0;
    default:
      if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC && s.controlColour)
        return s.controlColour(msg, reinterpret_cast<HDC>(wParam));
      return 0;
  }
}

}  // namespace pf::user

using namespace pf;
using namespace pf::user;

extern "C" {

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  // Without a window every window is redrawn, its frame and background before returning.
  if (!hWnd) return redrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASENOW);
  // A false bErase adds no erase but does not cancel one already pending from an earlier call.
  return redrawWindow(hWnd, lpRect, nullptr, RDW_INVALIDATE | (bErase ? RDW_ERASE : 0));
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect) {
  // A null window does not validate anything; it invalidates every window, as InvalidateRect does.
  if (!hWnd) return InvalidateRect(nullptr, nullptr, TRUE);
  return redrawWindow(hWnd, lpRect, nullptr, RDW_VALIDATE);
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
  if (!findWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto p = pendingPaint(hWnd);
  // A window that owes only its frame gives FALSE and an empty rectangle. Both results are fixed
  // before the erase below can change the state.
  const bool pending = p && !p->region.empty();
  if (lpRect) *lpRect = pending ? p->region.bounds() : RECT{};
  // Erasing paints an invalid frame too, even when that is all the window owes.
  if (p && bErase && (p->frame || p->erase)) eraseNow(hWnd);
  return pending ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  // Null is refused here because redrawWindow would take it for the desktop.
  if (!hWnd || !findWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return redrawWindow(hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

BOOL WINAPI LockWindowUpdate(HWND hWndLock) {
  HWND released = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_lockMutex);
    if (g_locked && !findWindow(g_locked)) g_locked = nullptr;
    if (hWndLock) {
      if (!findWindow(hWndLock)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
      }
      // One window at a time can be held; even locking the same window twice is refused until it
      // is released with null.
      if (g_locked) {
        SetLastError(ERROR_SCREEN_ALREADY_LOCKED);
        return FALSE;
      }
      g_locked = hWndLock;
      return TRUE;
    }
    // Only remembered here: the redraw waits until g_lockMutex is free, because lockedWindow()
    // takes the same non-recursive mutex.
    released = g_locked;
    g_locked = nullptr;
  }
  // What was drawn while locked never reached the surface: the window paints again.
  if (released) redrawWindow(released, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return TRUE;
}

}  // extern "C"
