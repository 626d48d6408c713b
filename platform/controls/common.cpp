// What the standard controls share: registration, notifications, colours, fonts and GBK steps.
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pf::controls {

// Gives the controls' window procedures their common plumbing: class registration, messages to the
// parent, device contexts with a font selected, text steps by character and scroll bars. Whatever
// speaks to the owner finds it through notifyTarget, so a control without a parent sends nothing
// and gets a default result. No state is kept here; fonts, text and positions stay with the caller
// or the window.
bool registerControlClass(const char* name, WNDPROC proc, UINT style, LPCSTR cursor) {
  WNDCLASS wc{};
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = LoadCursor(nullptr, cursor);
  wc.lpszClassName = name;
  return RegisterClass(&wc) != 0;
}

HWND notifyTarget(HWND control) { return GetParent(control); }

void notifyParent(HWND control, int code) {
  HWND parent = notifyTarget(control);
  if (!parent) return;
  // SendMessage waits, so the parent has finished handling the code before the control goes on.
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

int copyToBuffer(const std::string& text, LPSTR buffer, int size) {
  // Must come before size - 1 is cast to size_t, where a size of 0 would turn into a huge limit.
  // With size 4, "hello" is stored as "hel" plus the terminator and 3 is returned.
  if (!buffer || size <= 0) return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// The parent gets the address of the caller's own header. When that header opens a larger
// notification struct, the parent can read the rest of it and write answers back.
LRESULT sendNotify(HWND control, UINT code, NMHDR& header) {
  header.hwndFrom = control;
  header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  header.code = code;
  HWND parent = notifyTarget(control);
  return parent ? SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

// The parent may set text colours in hdc while it answers. An answer that is zero or no brush
// handle, such as a plain TRUE, is replaced by the default procedure's brush. The caller only
// borrows the brush and must not delete it.
HBRUSH controlBrush(HWND control, HDC hdc, UINT message) {
  HWND parent = notifyTarget(control);
  const auto wParam = reinterpret_cast<WPARAM>(hdc);
  const auto lParam = reinterpret_cast<LPARAM>(control);
  LRESULT brush = parent ? SendMessage(parent, message, wParam, lParam) : 0;
  if (!brush || GetObjectType(reinterpret_cast<HGDIOBJ>(brush)) != OBJ_BRUSH)
    brush = DefWindowProc(parent ? parent : control, message, wParam, lParam);
  return reinterpret_cast<HBRUSH>(brush);
}

void drawByOwner(HWND control, HDC hdc, UINT type, UINT itemID, UINT action, UINT state, const RECT& rect,
                 ULONG_PTR data) {
  HWND owner = notifyTarget(control);
  if (!owner) return;
  if (!IsWindowEnabled(control)) state |= ODS_DISABLED;
  const auto id = static_cast<UINT>(GetDlgCtrlID(control));
  DRAWITEMSTRUCT dis{type, id, itemID, action, state, control, hdc, rect, data};
  SendMessage(owner, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&dis));
}

HFONT effectiveFont(HFONT font) { return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

// old_ is made from hdc_, so the class must declare hdc_ before old_: members are initialised in
// declaration order.
ClientDC::ClientDC(HWND hwnd, HFONT font)
    : hwnd_(hwnd), hdc_(GetDC(hwnd)), old_(SelectObject(hdc_, effectiveFont(font))) {}

ClientDC::~ClientDC() {
  // The old font goes back first, so the control's font is not left selected in a released
  // context.
  SelectObject(hdc_, old_);
  ReleaseDC(hwnd_, hdc_);
}

PaintDC::PaintDC(HWND hwnd, HFONT font) : hwnd_(hwnd) {
  // A null ps_.hdc tells the destructor that painting never began and there is nothing to restore
  // or end.
  if (!BeginPaint(hwnd, &ps_)) return;
  old_ = SelectObject(ps_.hdc, effectiveFont(font));
  GetClientRect(hwnd, &client_);
}

PaintDC::~PaintDC() {
  if (!ps_.hdc) return;
  SelectObject(ps_.hdc, old_);
  EndPaint(hwnd_, &ps_);
}

// True means the message is dealt with and *result is what the window procedure returns; false
// leaves *result untouched. The font handle is only stored, so whoever sent it still owns it.
bool fontAndTextMessage(HWND hwnd, HFONT& font, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_SETFONT:
      font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      *result = 0;
      return true;
    case WM_GETFONT: *result = reinterpret_cast<LRESULT>(font); return true;
    case WM_SETTEXT:
      *result = DefWindowProc(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return true;
    // Claims the background is erased, which avoids flicker but obliges the control to fill its
    // whole area when it paints.
    case WM_ERASEBKGND: *result = TRUE; return true;
    default: return false;
  }
}

int lineHeight(HWND hwnd, HFONT font) {
  ClientDC dc(hwnd, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc.get(), &tm);
  return tm.tmHeight > 0 ? static_cast<int>(tm.tmHeight) : 12;
}

// pos must be at the start of a character. A lead byte that ends the text counts as one byte; at
// the end the result is 0, so a loop must test for the end itself.
size_t charLength(const std::string& text, size_t pos) {
  if (pos >= text.size()) return 0;
  return IsDBCSLeadByte(static_cast<BYTE>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}

// Walks from the start because a trail byte can look like a lead byte, which makes stepping
// backwards unreliable. For one single-byte character followed by a double-byte one, pos 3 visits
// 0 and 1 and returns 1.
size_t previousChar(const std::string& text, size_t pos) {
  size_t at = 0, previous = 0;
  while (at < pos && at < text.size()) {
    previous = at;
    at += charLength(text, at);
  }
  return previous;
}

std::string windowText(HWND hwnd) {
  const int length = GetWindowTextLength(hwnd);
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  const int got = GetWindowText(hwnd, buffer.data(), length + 1);
  return std::string(buffer.data(), static_cast<size_t>(got > 0 ? got : 0));
}

void showOnScrollBar(HWND hwnd, int bar, int count, int page, int first, bool keepShown) {
  SCROLLINFO now{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(hwnd, bar, &now);
  const int max = std::max(count - 1, 0);
  const UINT wantedPage = static_cast<UINT>(std::max(page, 0));
  const DWORD styleBit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  // Read before SetScrollInfo, which can show or hide the bar and so change this bit.
  const bool shown = (styleOf(hwnd) & styleBit) != 0;
  const bool wantShown = keepShown || count > page;
  // Nothing changed, so the bar is not redrawn. With count 10 and page 4 the range is 0 to 9, and
  // the last reachable first line is 6.
  if (now.nMin == 0 && now.nMax == max && now.nPage == wantedPage && now.nPos == first && shown == wantShown) return;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | (keepShown ? SIF_DISABLENOSCROLL : 0u), 0, max,
                  wantedPage, first, 0};
  SetScrollInfo(hwnd, bar, &info, TRUE);
  // A bar that came or went changed the client area: all of it and the frame are drawn anew.
  if (shown != wantShown) RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
}

int thumbPosition(HWND hwnd, int bar, WPARAM request) {
  const int asked = HIWORD(request);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
  // The message carries only 16 bits of the position. For 70000 it says 4464; the tracked position
  // has the same low bits, so the full 70000 is returned. If they differ, the 16-bit value stands.
  if (GetScrollInfo(hwnd, bar, &info) && (info.nTrackPos & 0xFFFF) == asked) return info.nTrackPos;
  return asked;
}

// The result is not clamped: from position 1, a line step of 3 up gives -2. The caller has to
// bring it into range.
int requestedScrollPosition(HWND hwnd, UINT message, WPARAM request, int now, int line, int page, int end) {
  switch (LOWORD(request)) {
    case SB_LINEUP: return now - line;
    case SB_LINEDOWN: return now + line;
    case SB_PAGEUP: return now - page;
    case SB_PAGEDOWN: return now + page;
    case SB_TOP: return 0;
    case SB_BOTTOM: return end;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return thumbPosition(hwnd, message == WM_VSCROLL ? SB_VERT : SB_HORZ, request);
    default: return now;
  }
}

}  // namespace pf::controls
