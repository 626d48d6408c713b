// The caret: one per thread, drawn by inverting its rectangle in its window and blinking on a
// thread timer of the layer's clock. Painting its window hides it for the time of the paint.
#include "internal.h"

#include <atomic>

namespace pf::gdi {
namespace {

// Keeps one thread's caret as an inverted rectangle whose on-screen state is tracked by a flag, so
// inverting the same place twice restores the pixels beneath. The exported calls first go through
// caretOf, which checks ownership and drops a caret whose window is gone, then change the hide
// count, position or timer. Create leaves the caret hidden, and the show that brings the count to
// 0 draws it and starts the blinking. Anything that moves, hides or destroys it must erase it
// first, while the old position and size are still stored.
constexpr UINT kDefaultBlinkMs = 530;
std::atomic<UINT> g_blinkMs{kDefaultBlinkMs};

const HBITMAP kGreyCaret = reinterpret_cast<HBITMAP>(1);

struct Caret {
  HWND hwnd = nullptr;
  HBITMAP bitmap = nullptr;  // null: solid; kGreyCaret: grey; else the picture inverted
  int width = 0;
  int height = 0;
  POINT pos{};
  // Hides nest: a new caret starts at 1, so one show makes it visible, while a hide before that
  // raises it to 2 and two shows are needed.
  int hidden = 1;     // ShowCaret undoes one HideCaret; it shows at 0
  bool drawn = false;  // inverted on the window now
  UINT_PTR timer = 0;
  bool hiddenForPaint = false;
};

thread_local Caret t_caret;

void invert(Caret& c) {
  HDC dc = GetDC(c.hwnd);
  if (!dc) return;
  if (c.bitmap && c.bitmap != kGreyCaret) {
    HDC picture = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(picture, c.bitmap);
    BitBlt(dc, c.pos.x, c.pos.y, c.width, c.height, picture, 0, 0, SRCINVERT);
    SelectObject(picture, old);
    DeleteDC(picture);
  } else if (c.bitmap == kGreyCaret) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(GRAY_BRUSH));
    PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, PATINVERT);
    SelectObject(dc, old);
  } else {
    PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, DSTINVERT);
  }
  ReleaseDC(c.hwnd, dc);
  // Flips only after drawing; when GetDC fails, the early return leaves the flag matching the
  // screen.
  c.drawn = !c.drawn;
}

void erase(Caret& c) {
  if (c.drawn) invert(c);
}

// A caret whose window went away goes with it.
bool caretOf(HWND hwnd, bool anyWindow) {
  if (t_caret.hwnd && !IsWindow(t_caret.hwnd)) {
    if (t_caret.timer) KillTimer(nullptr, t_caret.timer);
    t_caret = Caret{};
  }
  return t_caret.hwnd && (t_caret.hwnd == hwnd || (anyWindow && !hwnd));
}

void CALLBACK blink(HWND, UINT, UINT_PTR, DWORD) {
  // The timer keeps running while the caret is hidden, so ticks must do nothing then.
  if (!caretOf(nullptr, true) || t_caret.hidden > 0) return;
  invert(t_caret);
}

// The caret shows at once and blinks from now.
void showNow(Caret& c) {
  if (!c.drawn) invert(c);
  // Passing the existing timer id restarts its interval; an id of 0 creates a new timer.
  c.timer = SetTimer(nullptr, c.timer, g_blinkMs, blink);
}

}  // namespace

void hideCaretForPaint(HWND hwnd) {
  // An already hidden caret is left unmarked, so the call after painting cannot undo a hide made
  // by the application.
  if (!caretOf(hwnd, false) || t_caret.hidden > 0 || t_caret.hiddenForPaint) return;
  HideCaret(hwnd);
  t_caret.hiddenForPaint = true;
}

void showCaretAfterPaint(HWND hwnd) {
  if (!caretOf(hwnd, false) || !t_caret.hiddenForPaint) return;
  t_caret.hiddenForPaint = false;
  ShowCaret(hwnd);
}

}  // namespace pf::gdi

using namespace pf::gdi;

extern "C" {

BOOL WINAPI CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight) {
  DWORD pid = 0;
  if (!IsWindow(hWnd) || GetWindowThreadProcessId(hWnd, &pid) != GetCurrentThreadId())
    return failWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  BITMAP picture{};
  if (hBitmap && hBitmap != kGreyCaret && !GetObject(hBitmap, sizeof(picture), &picture))
    return failWith(ERROR_INVALID_HANDLE, FALSE);
  // Runs after the argument checks, so a rejected call keeps the old caret. Having none to destroy
  // is fine, and the result is ignored.
  DestroyCaret();
  Caret c;
  c.hwnd = hWnd;
  c.bitmap = hBitmap;
  // A picture's own size overrides the arguments; otherwise a zero size becomes the border
  // thickness.
  c.width = hBitmap && hBitmap != kGreyCaret ? picture.bmWidth : nWidth ? nWidth : GetSystemMetrics(SM_CXBORDER);
  c.height = hBitmap && hBitmap != kGreyCaret ? picture.bmHeight : nHeight ? nHeight : GetSystemMetrics(SM_CYBORDER);
  t_caret = c;
  return TRUE;
}

BOOL WINAPI DestroyCaret() {
  if (!caretOf(nullptr, true)) return failWith(ERROR_ACCESS_DENIED, FALSE);
  erase(t_caret);
  if (t_caret.timer) KillTimer(nullptr, t_caret.timer);
  t_caret = Caret{};
  return TRUE;
}

BOOL WINAPI ShowCaret(HWND hWnd) {
  if (!caretOf(hWnd, true) || t_caret.hidden == 0) return failWith(ERROR_ACCESS_DENIED, FALSE);
  if (--t_caret.hidden == 0) showNow(t_caret);
  return TRUE;
}

BOOL WINAPI HideCaret(HWND hWnd) {
  if (!caretOf(hWnd, true)) return failWith(ERROR_ACCESS_DENIED, FALSE);
  erase(t_caret);
  ++t_caret.hidden;
  return TRUE;
}

BOOL WINAPI SetCaretPos(int X, int Y) {
  if (!caretOf(nullptr, true)) return failWith(ERROR_ACCESS_DENIED, FALSE);
  if (t_caret.pos.x == X && t_caret.pos.y == Y) return TRUE;
  // Must precede the new position, since invert draws at the stored one.
  erase(t_caret);
  t_caret.pos = POINT{X, Y};
  if (t_caret.hidden == 0) showNow(t_caret);
  return TRUE;
}

BOOL WINAPI GetCaretPos(LPPOINT lpPoint) {
  if (!lpPoint) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  if (!caretOf(nullptr, true)) return failWith(ERROR_ACCESS_DENIED, FALSE);
  *lpPoint = t_caret.pos;
  return TRUE;
}

UINT WINAPI GetCaretBlinkTime() { return g_blinkMs; }

BOOL WINAPI SetCaretBlinkTime(UINT uMSeconds) {
  if (uMSeconds == 0) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  g_blinkMs = uMSeconds;
  // Only the calling thread's timer is rearmed here; other threads use the new interval when their
  // caret is next shown or moved while visible.
  if (t_caret.timer) t_caret.timer = SetTimer(nullptr, t_caret.timer, uMSeconds, blink);
  return TRUE;
}

}  // extern "C"
