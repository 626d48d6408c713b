// Shared by the standard controls: class registration, each window's state, notifications,
// colours from the parent, fonts and GBK character steps.
#pragma once

#include <windows.h>

#include <string>

namespace pf::controls {

// Registers a global class whose windows keep a pointer to their state in the first extra
// bytes; called once at load time by each control's source.
bool registerControlClass(const char* name, WNDPROC proc, UINT style, LPCSTR cursor);

// The state a control made at WM_NCCREATE and deletes at WM_NCDESTROY.
template <class State>
State* stateOf(HWND hwnd) {
  return reinterpret_cast<State*>(GetWindowLongPtr(hwnd, 0));
}
template <class State>
State* attachState(HWND hwnd, State* state) {
  SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
  return state;
}
// The control's state, made when WM_NCCREATE arrives; null for the messages before it, which
// the default window procedure answers.
template <class State>
State* stateFor(HWND hwnd, UINT message) {
  if (State* state = stateOf<State>(hwnd)) return state;
  return message == WM_NCCREATE ? attachState(hwnd, new State) : nullptr;
}
template <class State>
void deleteState(HWND hwnd) {
  delete stateOf<State>(hwnd);
  SetWindowLongPtr(hwnd, 0, 0);
}

inline DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// The window a control notifies: its parent, or the owner of a popup (a combo box's list).
HWND notifyTarget(HWND control);
// WM_COMMAND with the control's ID and `code` to the window it notifies.
void notifyParent(HWND control, int code);
// WM_NOTIFY to the window the control notifies, the header filled in from the control; the
// answer (0 without a parent).
LRESULT sendNotify(HWND control, UINT code, NMHDR& header);
// Asks the parent for the control's colours with `message` (a WM_CTLCOLOR*); a parent that
// answers no brush gets the default window procedure's colours.
HBRUSH controlBrush(HWND control, HDC hdc, UINT message);

// Asks the window the control notifies to draw one of its items (WM_DRAWITEM); a disabled
// control's item carries ODS_DISABLED.
void drawByOwner(HWND control, HDC hdc, UINT type, UINT itemID, UINT action, UINT state, const RECT& rect,
                 ULONG_PTR data = 0);

// The font of WM_SETFONT, or the system font when none was set.
HFONT effectiveFont(HFONT font);
// A DC of the control's client area with its font selected, released at the end of the scope.
class ClientDC {
 public:
  ClientDC(HWND hwnd, HFONT font);
  ~ClientDC();
  ClientDC(const ClientDC&) = delete;
  ClientDC& operator=(const ClientDC&) = delete;
  HDC get() const { return hdc_; }

 private:
  HWND hwnd_;
  HDC hdc_;
  HGDIOBJ old_;
};
// BeginPaint and EndPaint around a control's painting, with its font selected.
class PaintDC {
 public:
  PaintDC(HWND hwnd, HFONT font);
  ~PaintDC();
  PaintDC(const PaintDC&) = delete;
  PaintDC& operator=(const PaintDC&) = delete;
  HDC get() const { return ps_.hdc; }
  const RECT& client() const { return client_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
  HGDIOBJ old_ = nullptr;
  RECT client_{};
};

// WM_SETFONT, WM_GETFONT, WM_SETTEXT (repainting) and WM_ERASEBKGND (left to the painting)
// for controls that keep nothing else of them; false for other messages.
bool fontAndTextMessage(HWND hwnd, HFONT& font, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// The height of a line of text in the font.
int lineHeight(HWND hwnd, HFONT font);

// GBK: the length of the character starting at `pos` (1 or 2 bytes), and the start of the
// character before `pos`.
size_t charLength(const std::string& text, size_t pos);
size_t previousChar(const std::string& text, size_t pos);

// A combo box's drop-down list tells its combo box that the user picked an item (`picked`) or
// dismissed the list by pressing outside it.
void comboListDone(HWND combo, bool picked);

// Copies text into a message's buffer of `size` bytes, cut to fit and terminated; the length
// copied (0 for no buffer).
int copyToBuffer(const std::string& text, LPSTR buffer, int size);

// The window's text as WM_GETTEXT answers it.
std::string windowText(HWND hwnd);

// A control shows `count` lines (or pixels) of which `page` fit from `first` on its standard
// bar `bar` (SB_VERT or SB_HORZ), through SetScrollInfo (so a replaced scroll table sees it);
// nothing is set when the bar already says so. The bar hides while everything fits, unless
// `keepShown` keeps it there, disabled.
void showOnScrollBar(HWND hwnd, int bar, int count, int page, int first, bool keepShown);

// The position a thumb request (SB_THUMBTRACK, SB_THUMBPOSITION) asks for. Its 16 bits in the
// request are widened with the bar's track position when that agrees with them, so ranges
// beyond 65535 scroll to the right place.
int thumbPosition(HWND hwnd, int bar, WPARAM request);

// A view scrolled by rows up and down and by pixels sideways: how far a line moves sideways.
constexpr int kSidewaysLine = 8;

// Where a WM_VSCROLL/WM_HSCROLL request moves a view standing at `now`, which moves by `line`
// and `page` and ends at `end` (clamping is the caller's); `now` for a code that asks nothing.
int requestedScrollPosition(HWND hwnd, UINT message, WPARAM request, int now, int line, int page, int end);

// Showing or hiding a bar resizes the client area, which changes what the bars should show:
// `update` sets the bars and runs again until the client area stays the same. A call made
// while `busy` (from the resize an update caused) returns at once; the running one repeats.
template <class Update>
void settleScrollBars(HWND hwnd, bool& busy, Update update) {
  if (busy) return;
  busy = true;
  for (int round = 0; round < 4; ++round) {
    RECT before{}, after{};
    GetClientRect(hwnd, &before);
    update();
    GetClientRect(hwnd, &after);
    if (EqualRect(&before, &after)) break;
  }
  busy = false;
}

}  // namespace pf::controls
