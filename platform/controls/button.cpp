// The "Button" class: push buttons, check boxes, radio buttons (with their automatic
// groups), group boxes and owner-drawn buttons.
#include "internal.h"

namespace pf::controls {
namespace {

// Runs a button window from its messages: buttonProc fetches the window's Button and turns mouse
// and space-key input into BM_SETSTATE while pressed and a call to click on release. click updates
// the check of the automatic kinds through BM_SETCHECK and then sends BN_CLICKED, so the owner
// finds the new check value when it is told. The check, pushed and focus bits share one state
// word, which the paint functions read to choose the look. The kind comes from the window style at
// the time of use, so BM_SETSTYLE takes effect without rebuilding any state.
struct Button {
  HFONT font = nullptr;
  // The check value 0, 1 or 2 sits in the low two bits, so `& 3` reads it and `& ~3u` clears it
  // without touching the pushed and focus bits.
  UINT state = 0;          // BST_ check bits | BST_PUSHED | BST_FOCUS
  bool mouseDown = false;  // the left button went down here and the mouse is captured
  // Set by the space key going down here. A key-up without it does not click, for instance when
  // the focus arrived while the key was already held.
  bool spaceDown = false;
};

// The masked value is a number, not a set of flags, so kinds are compared with == and not tested
// bit by bit.
UINT kindOf(HWND hwnd) { return styleOf(hwnd) & BS_TYPEMASK; }

bool isPushKind(UINT kind) { return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_USERBUTTON || kind == BS_PUSHBOX; }
bool isRadioKind(UINT kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
// Radio kinds count as check kinds too. Code that treats them differently must ask isRadioKind as
// well.
bool isCheckKind(UINT kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE || isRadioKind(kind);
}

void drawOwnerDrawn(HWND hwnd, Button& b, UINT action, HDC hdc) {
  UINT itemState = 0;
  if (b.state & BST_PUSHED) itemState |= ODS_SELECTED;
  if (b.state & BST_FOCUS) itemState |= ODS_FOCUS;
  RECT client{};
  GetClientRect(hwnd, &client);
  drawByOwner(hwnd, hdc, ODT_BUTTON, 0, action, itemState, client);
}

// A change of the pushed or focus state: owner-drawn buttons draw it at once, as their
// owner expects, the others repaint.
void showStateChange(HWND hwnd, Button& b, UINT action) {
  if (kindOf(hwnd) == BS_OWNERDRAW) {
    // This runs outside WM_PAINT, so it needs a device context of its own with the button's font
    // selected.
    ClientDC dc(hwnd, b.font);
    drawOwnerDrawn(hwnd, b, action, dc.get());
  } else {
    InvalidateRect(hwnd, nullptr, FALSE);
  }
}

UINT textFormat(DWORD style, UINT defaultAlign) {
  UINT format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
  // BS_CENTER is BS_LEFT and BS_RIGHT together, so one mask yields all the choices. With neither
  // bit set the caller's default applies: centred for push buttons, left for check boxes.
  // BS_VCENTER below combines top and bottom in the same way.
  switch (style & BS_CENTER) {
    case BS_LEFT: format |= DT_LEFT; break;
    case BS_RIGHT: format |= DT_RIGHT; break;
    case BS_CENTER: format |= DT_CENTER; break;
    default: format |= defaultAlign; break;
  }
  switch (style & BS_VCENTER) {
    case BS_TOP: format |= DT_TOP; break;
    case BS_BOTTOM: format |= DT_BOTTOM; break;
    default: format |= DT_VCENTER; break;
  }
  return format;
}

// Draws the text in `r` and answers the rectangle it took (for the focus rectangle).
RECT drawLabel(HWND hwnd, HDC hdc, RECT r, UINT format) {
  const std::string text = windowText(hwnd);
  // The empty rectangle tells paintCheck that there is no text to put a focus rectangle around.
  if (text.empty()) return RECT{};
  SetBkMode(hdc, TRANSPARENT);
  if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  RECT measured = r;
  DrawText(hdc, text.c_str(), -1, &measured, format | DT_CALCRECT);
  const int w = measured.right - measured.left, h = measured.bottom - measured.top;
  // Just the size is taken from the measurement, and the alignment is then worked out by hand. A
  // 40-pixel text centred in a 100-pixel rectangle moves right by (100 - 40) / 2 = 30.
  RECT placed{r.left, r.top, r.left + w, r.top + h};
  if (format & DT_CENTER) OffsetRect(&placed, (r.right - r.left - w) / 2, 0);
  if (format & DT_RIGHT) OffsetRect(&placed, r.right - r.left - w, 0);
  if (format & DT_VCENTER) OffsetRect(&placed, 0, (r.bottom - r.top - h) / 2);
  if (format & DT_BOTTOM) OffsetRect(&placed, 0, r.bottom - r.top - h);
  DrawText(hdc, text.c_str(), -1, &r, format);
  return placed;
}

void paintPush(HWND hwnd, Button& b, HDC hdc, RECT client) {
  FillRect(hdc, &client, controlBrush(hwnd, hdc, WM_CTLCOLORBTN));
  RECT face = client;
  if (kindOf(hwnd) == BS_DEFPUSHBUTTON) {
    FrameRect(hdc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
    // The default button's dark frame takes one pixel on each side, so the face shrinks to leave
    // it visible.
    InflateRect(&face, -1, -1);
  }
  const bool pushed = b.state & BST_PUSHED;
  DrawFrameControl(hdc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  RECT text = face;
  InflateRect(&text, -3, -2);
  // The label moves down and right by one pixel with the pressed face. The focus rectangle is
  // built from `face` and stays where it is.
  if (pushed) OffsetRect(&text, 1, 1);
  // This must come before drawLabel, which replaces the colour with grey when the button is
  // disabled.
  SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  drawLabel(hwnd, hdc, text, textFormat(styleOf(hwnd), DT_CENTER));
  if (b.state & BST_FOCUS) {
    RECT focus = face;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(hdc, &focus);
  }
}

void paintCheck(HWND hwnd, Button& b, HDC hdc, RECT client) {
  FillRect(hdc, &client, controlBrush(hwnd, hdc, WM_CTLCOLORSTATIC));
  const DWORD style = styleOf(hwnd);
  const UINT kind = style & BS_TYPEMASK;
  constexpr int kBox = 13;
  const bool leftText = style & BS_LEFTTEXT;
  // The box is 13 pixels wide and as high as the client area. In a client 100 wide it spans 0 to
  // 13 with text from 17, or with BS_LEFTTEXT 87 to 100 with text ending at 83.
  RECT box{leftText ? client.right - kBox : client.left, client.top, 0, client.bottom};
  box.right = box.left + kBox;
  UINT look = isRadioKind(kind) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
  const UINT check = b.state & 3;
  // The indeterminate look replaces the check box look and then also gets DFCS_CHECKED below,
  // because its check value 2 is not zero.
  if (check == BST_INDETERMINATE) look = DFCS_BUTTON3STATE;
  if (check) look |= DFCS_CHECKED;
  if (b.state & BST_PUSHED) look |= DFCS_PUSHED;
  if (!IsWindowEnabled(hwnd)) look |= DFCS_INACTIVE;
  DrawFrameControl(hdc, &box, DFC_BUTTON, look);
  RECT text = client;
  if (leftText)
    text.right = box.left - 4;
  else
    text.left = box.right + 4;
  const RECT took = drawLabel(hwnd, hdc, text, textFormat(style, DT_LEFT));
  if ((b.state & BST_FOCUS) && !IsRectEmpty(&took)) {
    RECT focus = took;
    InflateRect(&focus, 1, 1);
    DrawFocusRect(hdc, &focus);
  }
}

void paintGroup(HWND hwnd, HDC hdc, RECT client) {
  HBRUSH brush = controlBrush(hwnd, hdc, WM_CTLCOLORSTATIC);
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  RECT frame = client;
  // The frame starts half a text line down so that its top edge runs through the middle of the
  // caption. With a text height of 16 it starts at 8.
  frame.top += tm.tmHeight / 2;
  DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
  const std::string text = windowText(hwnd);
  if (text.empty()) return;
  RECT label{client.left + 8, client.top, client.right - 8, client.top + tm.tmHeight};
  DrawText(hdc, text.c_str(), -1, &label, DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
  // The caption's background is two pixels wider than the text on both sides and is filled over
  // the edge drawn before, which leaves the gap in the line. The InflateRect that follows takes
  // the two pixels off again for the text.
  label.left -= 2;
  label.right += 2;
  FillRect(hdc, &label, brush);
  InflateRect(&label, -2, 0);
  SetBkMode(hdc, TRANSPARENT);
  if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  DrawText(hdc, text.c_str(), -1, &label, DT_SINGLELINE | DT_LEFT);
}

void paint(HWND hwnd, Button& b) {
  PaintDC dc(hwnd, b.font);
  HDC hdc = dc.get();
  if (!hdc) return;
  const RECT& client = dc.client();
  const UINT kind = kindOf(hwnd);
  if (kind == BS_OWNERDRAW)
    drawOwnerDrawn(hwnd, b, ODA_DRAWENTIRE, hdc);
  else if (kind == BS_GROUPBOX)
    paintGroup(hwnd, hdc, client);
  else if (isCheckKind(kind))
    paintCheck(hwnd, b, hdc, client);
  else
    paintPush(hwnd, b, hdc, client);
}

void setPushed(HWND hwnd, Button& b, bool pushed) {
  // Without a change nothing is redrawn. Mouse moves during a press and a repeating space key send
  // the same state again and again.
  if (((b.state & BST_PUSHED) != 0) == pushed) return;
  b.state = pushed ? (b.state | BST_PUSHED) : (b.state & ~BST_PUSHED);
  showStateChange(hwnd, b, ODA_SELECT);
}

void setCheck(HWND hwnd, Button& b, UINT check) {
  const UINT kind = kindOf(hwnd);
  if (!isCheckKind(kind)) return;
  // Values above 2 become BST_CHECKED, and so does 2 on a kind without a third state. BM_SETCHECK
  // with 2 on an automatic check box therefore stores 1.
  if (check > BST_INDETERMINATE || (check == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE))
    check = BST_CHECKED;
  // A checked radio button is the one Tab stops at in its group.
  if (isRadioKind(kind)) {
    // The tab stop is set before the test for an unchanged check, so it is brought into line even
    // when the check value stays the same.
    const LONG style = GetWindowLong(hwnd, GWL_STYLE);
    SetWindowLong(hwnd, GWL_STYLE, check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
  }
  if ((b.state & 3) == check) return;
  b.state = (b.state & ~3u) | check;
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The other automatic radio buttons of the button's group (siblings from the last WS_GROUP
// before it up to the next one) are unchecked.
void uncheckGroupSiblings(HWND hwnd) {
  HWND first = hwnd;
  // The walk goes back to the nearest sibling with WS_GROUP, which may be the button itself.
  // Without one it ends at the first sibling.
  while (!(GetWindowLong(first, GWL_STYLE) & WS_GROUP)) {
    HWND previous = GetWindow(first, GW_HWNDPREV);
    if (!previous) break;
    first = previous;
  }
  for (HWND sibling = first; sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    // The first window usually carries WS_GROUP itself, so the test for the next group's start has
    // to leave it out.
    if (sibling != first && (GetWindowLong(sibling, GWL_STYLE) & WS_GROUP)) break;
    if (sibling == hwnd) continue;
    // Siblings may be of other classes, so each is asked for its dialog code before it is sent a
    // button message.
    if (SendMessage(sibling, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessage(sibling, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

void click(HWND hwnd, Button& b) {
  switch (kindOf(hwnd)) {
    case BS_AUTOCHECKBOX: SendMessage(hwnd, BM_SETCHECK, (b.state & 3) ? BST_UNCHECKED : BST_CHECKED, 0); break;
    // Each click goes one step round: unchecked 0, checked 1, indeterminate 2, then (2 + 1) % 3 =
    // 0 again.
    case BS_AUTO3STATE: SendMessage(hwnd, BM_SETCHECK, ((b.state & 3) + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON:
      SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      uncheckGroupSiblings(hwnd);
      break;
    default: break;
  }
  // This stays the last step: the owner may destroy the button in its handler, and `b` is not
  // touched afterwards here or in buttonProc. Kinds that are not automatic arrive here with their
  // check unchanged and leave it to the owner.
  notifyParent(hwnd, BN_CLICKED);
}

// Radio, owner-drawn and user buttons report a double click as such, others with BS_NOTIFY.
bool notifiesDoubleClicks(HWND hwnd) {
  const UINT kind = kindOf(hwnd);
  return isRadioKind(kind) || kind == BS_OWNERDRAW || kind == BS_USERBUTTON || (styleOf(hwnd) & BS_NOTIFY);
}

bool pointInside(HWND hwnd, LPARAM lParam) {
  RECT client{};
  GetClientRect(hwnd, &client);
  // The coordinates are read as signed because a captured mouse can be left of or above the
  // window. The right and bottom edges are outside: in an 80 by 24 client, (79, 23) is inside and
  // (80, 10) is not.
  return PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
}

LRESULT dialogCode(HWND hwnd) {
  const UINT kind = kindOf(hwnd);
  // This must be tested before isPushKind, which accepts the default button too and would report
  // it as not default.
  if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
  if (isPushKind(kind)) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  if (isRadioKind(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
  if (kind == BS_GROUPBOX) return DLGC_STATIC;
  return DLGC_BUTTON;
}

void setFocusState(HWND hwnd, Button& b, bool focused) {
  b.state = focused ? (b.state | BST_FOCUS) : (b.state & ~BST_FOCUS);
  showStateChange(hwnd, b, ODA_FOCUS);
  if (styleOf(hwnd) & BS_NOTIFY) notifyParent(hwnd, focused ? BN_SETFOCUS : BN_KILLFOCUS);
}

LRESULT CALLBACK buttonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Button* b = stateFor<Button>(hwnd, msg);
  if (!b) return DefWindowProc(hwnd, msg, wParam, lParam);
  // Font and text messages are answered first, so the switch below does not see those the helper
  // has handled.
  if (LRESULT r = 0; fontAndTextMessage(hwnd, b->font, msg, wParam, lParam, &r)) return r;
  switch (msg) {
    case WM_NCDESTROY:
      deleteState<Button>(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_PAINT: paint(hwnd, *b); return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return dialogCode(hwnd);
    case WM_NCHITTEST:
      // Mouse input passes through a group box to the controls lying beneath it.
      if (kindOf(hwnd) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDBLCLK:
      if (notifiesDoubleClicks(hwnd)) {
        // No press is begun here, so mouseDown stays false and the button-up that follows does not
        // add a BN_CLICKED.
        notifyParent(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];  // other buttons take the second click as a press
    case WM_LBUTTONDOWN:
      if (kindOf(hwnd) == BS_GROUPBOX) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      SetCapture(hwnd);
      b->mouseDown = true;
      SendMessage(hwnd, BM_SETSTATE, TRUE, 0);
      return 0;
    case WM_MOUSEMOVE:
      if (b->mouseDown) SendMessage(hwnd, BM_SETSTATE, pointInside(hwnd, lParam), 0);
      return 0;
    case WM_LBUTTONUP: {
      if (!b->mouseDown) return 0;
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once. With the flag still
      // set, that handler would take the release for a cancelled press.
      b->mouseDown = false;
      const bool inside = pointInside(hwnd, lParam);
      if (GetCapture() == hwnd) ReleaseCapture();
      SendMessage(hwnd, BM_SETSTATE, FALSE, 0);
      if (inside) click(hwnd, *b);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture in the middle of a press: the button comes up and no click
      // is reported.
      if (b->mouseDown && reinterpret_cast<HWND>(lParam) != hwnd) {
        b->mouseDown = false;
        setPushed(hwnd, *b, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && kindOf(hwnd) != BS_GROUPBOX) {
        b->spaceDown = true;
        SendMessage(hwnd, BM_SETSTATE, TRUE, 0);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && b->spaceDown) {
        b->spaceDown = false;
        SendMessage(hwnd, BM_SETSTATE, FALSE, 0);
        click(hwnd, *b);
      }
      return 0;
    case WM_SETFOCUS: setFocusState(hwnd, *b, true); return 0;
    case WM_KILLFOCUS:
      if (b->mouseDown && GetCapture() == hwnd) ReleaseCapture();
      // Losing the focus abandons a press by mouse or space, so a later release does not click.
      // The button is drawn up before the owner hears of the focus change.
      b->mouseDown = b->spaceDown = false;
      setPushed(hwnd, *b, false);
      setFocusState(hwnd, *b, false);
      return 0;
    case BM_GETCHECK: return isCheckKind(kindOf(hwnd)) ? (b->state & 3) : 0;
    case BM_SETCHECK: setCheck(hwnd, *b, static_cast<UINT>(wParam)); return 0;
    case BM_GETSTATE: return b->state;
    case BM_SETSTATE: setPushed(hwnd, *b, wParam != 0); return 0;
    case BM_SETSTYLE: {
      const LONG style = GetWindowLong(hwnd, GWL_STYLE);
      // The kind's bits alone are exchanged. Others, such as BS_NOTIFY and the alignment, are
      // kept.
      SetWindowLong(hwnd, GWL_STYLE, (style & ~BS_TYPEMASK) | (static_cast<LONG>(wParam) & BS_TYPEMASK));
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      // A whole press is played at client point (0, 0), so focus, drawing and notification follow
      // the same path as a real click.
      SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// Registration happens when the program's static objects are initialised. CS_DBLCLKS is what makes
// WM_LBUTTONDBLCLK arrive.
const bool g_registered = registerControlClass(WC_BUTTON, buttonProc, CS_DBLCLKS, IDC_ARROW);

}  // namespace
}  // namespace pf::controls
