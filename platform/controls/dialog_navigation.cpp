// Moving between a dialog's controls: the tab order, the groups the arrow keys move in, the
// default button, mnemonics, and IsDialogMessage, which turns a dialog's keys into these.
#include "dialogs.h"

#include "pf/text.h"

#include <algorithm>
#include <cctype>

namespace pf::controls {
namespace {

// Turns a dialog's keys into focus moves, clicks and WM_COMMAND messages. IsDialogMessageA()
// passes keys to handleDialogKey() and characters to handleMnemonic(), and dispatches what neither
// takes. Both work on the flat list from dialogControls() and ask the controls through
// WM_GETDLGCODE what they are and which keys they want. Focus moves go through
// focusDialogControl(), which also keeps the default look on the right push button, so calling
// SetFocus directly would leave that look behind.
DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

void collectControls(HWND parent, std::vector<HWND>& out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    // A usable container is replaced by its own controls, in place. A hidden or disabled one is
    // listed itself, which keeps the controls inside it out of the order.
    if ((GetWindowLong(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && usableControl(c))
      collectControls(c, out);
    else
      out.push_back(c);
  }
}

int indexOf(const std::vector<HWND>& controls, HWND hwnd) {
  auto it = std::find(controls.begin(), controls.end(), hwnd);
  return it == controls.end() ? -1 : static_cast<int>(it - controls.begin());
}

// A push button reports one of these two codes, depending on whether it has the default look;
// check boxes and radio buttons are told apart by lacking both.
bool isPushButton(UINT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

void setButtonLook(HWND button, bool asDefault) {
  SendMessage(button, BM_SETSTYLE, asDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

// Push buttons other than `keep` that show as the default lose that look.
void clearDefaultLooks(HWND dialog, HWND keep) {
  for (HWND c : dialogControls(dialog))
    if (c != keep && (dialogCode(c) & DLGC_DEFPUSHBUTTON)) setButtonLook(c, false);
}

// The default button shows as such again once the focus is on no push button.
void showDefaultButton(HWND dialog) {
  const WORD id = defaultButtonId(dialog);
  HWND button = id ? GetDlgItem(dialog, id) : nullptr;
  clearDefaultLooks(dialog, button);
  // Only a plain push button is given the look; a default ID may also belong to another kind of
  // control, whose style must stay.
  if (button && (dialogCode(button) & DLGC_UNDEFPUSHBUTTON)) setButtonLook(button, true);
}

// The character after a single '&' of a control's text, upper-cased for ASCII letters.
int mnemonicOf(HWND control) {
  char text[256] = {};
  GetWindowText(control, text, sizeof text);
  const char* end = text + std::strlen(text);
  // Steps by whole GBK characters, so that the second byte of one is not examined on its own.
  for (const char* p = text; p < end; p += gbkCharLength(p, end)) {
    if (*p != '&') continue;
    // A doubled '&' is a literal one: in "A&&B &Copy" the pair is passed over and the result is
    // 'C'.
    if (p[1] == '&') {
      ++p;
      continue;
    }
    // An '&' at the very end marks nothing and gives 0, which controlOfMnemonic() refuses to
    // search for.
    return p + 1 < end ? std::toupper(static_cast<unsigned char>(p[1])) : 0;
  }
  return 0;
}

// A static with SS_NOPREFIX shows its '&' as text, so it has no mnemonic.
bool wantsPrefix(HWND control, UINT code) { return !(code & DLGC_STATIC) || !(styleOf(control) & SS_NOPREFIX); }

// The control whose mnemonic is `ch`, searched from after the focus so that repeated
// presses go round the controls sharing it.
HWND controlOfMnemonic(HWND dialog, int ch, HWND focus) {
  const std::vector<HWND> controls = dialogControls(dialog);
  if (controls.empty() || ch == 0) return nullptr;
  // With the focus on none of the controls the search starts as if it were on the first.
  const int start = std::max(indexOf(controls, controlHolding(controls, focus)), 0);
  const int n = static_cast<int>(controls.size());
  // Going up to n brings the starting control in last: with 3 controls and start 2 the order is 0,
  // 1, 2.
  for (int i = 1; i <= n; ++i) {
    HWND c = controls[static_cast<size_t>((start + i) % n)];
    // A static is considered even when hidden or disabled, since its mnemonic acts on a later
    // control.
    if (!usableControl(c) && !(dialogCode(c) & DLGC_STATIC)) continue;
    if (wantsPrefix(c, dialogCode(c)) && mnemonicOf(c) == ch) return c;
  }
  return nullptr;
}

// A static's mnemonic moves to the control after it; a button's clicks it.
void actOnMnemonic(HWND dialog, HWND control) {
  const UINT code = dialogCode(control);
  if (code & DLGC_STATIC) {
    const std::vector<HWND> controls = dialogControls(dialog);
    // The search runs to the end of the list and does not wrap, so a label with no usable control
    // after it does nothing.
    for (size_t i = static_cast<size_t>(indexOf(controls, control)) + 1; i < controls.size(); ++i) {
      if (usableControl(controls[i]) && !(dialogCode(controls[i]) & DLGC_STATIC)) {
        focusDialogControl(dialog, controls[i]);
        return;
      }
    }
    return;
  }
  if (isPushButton(code)) {
    SendMessage(control, BM_CLICK, 0, 0);
  } else if (code & (DLGC_BUTTON | DLGC_RADIOBUTTON)) {
    // Check boxes and radio buttons take the focus before the click, unlike push buttons, which
    // are just clicked.
    focusDialogControl(dialog, control);
    SendMessage(control, BM_CLICK, 0, 0);
  } else {
    focusDialogControl(dialog, control);
  }
}

void pressDefaultButton(HWND dialog, HWND focus) {
  const UINT code = focus ? dialogCode(focus) : 0;
  WORD id = 0;
  HWND button = nullptr;
  // A focused push button goes before the dialog's default ID, so Enter presses the button the
  // user is on.
  if (focus && isPushButton(code) && IsWindowEnabled(focus)) {
    button = focus;
    id = static_cast<WORD>(GetDlgCtrlID(focus));
  } else {
    const LRESULT answer = SendMessage(dialog, DM_GETDEFID, 0, 0);
    // Without DC_HASDEFID in the high word the answer holds no ID, and Enter means IDOK.
    id = HIWORD(answer) == DC_HASDEFID ? LOWORD(answer) : IDOK;
    button = GetDlgItem(dialog, id);
  }
  if (button && !IsWindowEnabled(button)) {
    MessageBeep(0);
    return;
  }
  // The command is sent directly, not through a click, so it also reaches dialogs that have no
  // control with this ID; the handle is null then.
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void pressCancel(HWND dialog) {
  // A dialog without a Cancel button still gets IDCANCEL; only a disabled button holds Escape
  // back.
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  if (cancel && !IsWindowEnabled(cancel)) {
    MessageBeep(0);
    return;
  }
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
}

// An arrow moves within the group; a radio button reached that way is checked.
void moveInGroup(HWND dialog, HWND focus, bool backwards) {
  HWND next = GetNextDlgGroupItem(dialog, focus, backwards);
  // GetNextDlgGroupItem gives back the same control when the group has no other usable one.
  if (!next || next == focus) return;
  focusDialogControl(dialog, next);
  if ((dialogCode(next) & DLGC_RADIOBUTTON) && SendMessage(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
    SendMessage(next, BM_CLICK, 0, 0);
}

// The keys a dialog handles itself, unless the control wants them; true when it did.
bool handleDialogKey(HWND dialog, const MSG& msg) {
  HWND focus = GetFocus();
  // The message goes along with the question, so a control can answer according to the key.
  const UINT code = dialogCode(msg.hwnd, &msg);
  // This wish comes before all others and covers Enter and Escape too, which no other code keeps
  // from the dialog.
  if (code & DLGC_WANTMESSAGE) return false;
  switch (msg.wParam) {
    case VK_TAB:
      if (code & DLGC_WANTTAB) return false;
      // Tab counts as handled even if no control can take the focus, so it does not reach the
      // current one.
      if (HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0)) focusDialogControl(dialog, next);
      return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (code & DLGC_WANTARROWS) return false;
      moveInGroup(dialog, focus, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
      return true;
    case VK_RETURN: pressDefaultButton(dialog, focus); return true;
    case VK_ESCAPE: pressCancel(dialog); return true;
    default: return false;
  }
}

bool handleMnemonic(HWND dialog, const MSG& msg) {
  const int ch = static_cast<unsigned char>(msg.wParam);
  // Space, control characters and bytes from 0x80 up, which belong to GBK characters, are no
  // mnemonics.
  if (ch < 0x21 || ch >= 0x80) return false;
  HWND control = controlOfMnemonic(dialog, std::toupper(ch), GetFocus());
  if (!control) return false;
  actOnMnemonic(dialog, control);
  return true;
}

}  // namespace

std::vector<HWND> dialogControls(HWND dialog) {
  std::vector<HWND> out;
  collectControls(dialog, out);
  return out;
}

HWND controlHolding(const std::vector<HWND>& controls, HWND hwnd) {
  // Climbs from a window nested in a control, such as the edit of a combo box, to the control that
  // is in the list.
  for (HWND h = hwnd; h; h = GetParent(h))
    if (indexOf(controls, h) >= 0) return h;
  return nullptr;
}

// A null `msg` asks in general and not about one key.
UINT dialogCode(HWND control, const MSG* msg) {
  return static_cast<UINT>(SendMessage(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

// Its own style decides, so that the controls of a dialog not shown yet have an order too.
bool usableControl(HWND control) {
  const DWORD style = styleOf(control);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

WORD defaultButtonId(HWND dialog) {
  if (DialogState* state = dialogState(dialog); state && state->defaultId) return state->defaultId;
  // With no stored ID the answer follows the present look: the first control that shows as the
  // default.
  for (HWND c : dialogControls(dialog))
    if (dialogCode(c) & DLGC_DEFPUSHBUTTON) return static_cast<WORD>(GetDlgCtrlID(c));
  return 0;
}

void setDefaultButton(HWND dialog, WORD id) {
  // An ID of 0 removes the stored one, and defaultButtonId() goes by the look again.
  if (DialogState* state = dialogState(dialog)) state->defaultId = id;
  HWND focus = GetFocus();
  if (focus && IsChild(dialog, focus) && isPushButton(dialogCode(focus))) return;  // it keeps the look meanwhile
  showDefaultButton(dialog);
}

void focusDialogControl(HWND dialog, HWND control) {
  if (!control) return;
  const UINT code = dialogCode(control);
  // A plain push button takes over the default look as it gets the focus. One that has it already
  // is left alone, and any other control returns the look to the dialog's default button.
  if (code & DLGC_UNDEFPUSHBUTTON) {
    clearDefaultLooks(dialog, control);
    setButtonLook(control, true);
  } else if (!(code & DLGC_DEFPUSHBUTTON)) {
    showDefaultButton(dialog);
  }
  SetFocus(control);
  // Selects the whole text, so that typing replaces it.
  if (code & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, -1);
}

}  // namespace pf::controls

using namespace pf::controls;

extern "C" {

HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  const std::vector<HWND> controls = dialogControls(hDlg);
  const int n = static_cast<int>(controls.size());
  if (n == 0) return nullptr;
  int start = indexOf(controls, controlHolding(controls, hCtl));
  // Chosen so that the first step lands on an end of the list: forwards from n - 1 to 0, backwards
  // from 0 to n - 1.
  if (start < 0) start = bPrevious ? 0 : n - 1;
  for (int i = 1; i <= n; ++i) {
    // Adding n keeps the index from going negative: with n 4, one step back from 0 gives -1 + 4 =
    // 3. The last round comes back to the start, so a lone tab stop is its own successor.
    HWND c = controls[static_cast<size_t>(((start + (bPrevious ? -i : i)) % n + n) % n)];
    if ((styleOf(c) & WS_TABSTOP) && usableControl(c)) return c;
  }
  return nullptr;
}

HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  const std::vector<HWND> controls = dialogControls(hDlg);
  const int at = indexOf(controls, controlHolding(controls, hCtl));
  if (at < 0) return GetNextDlgTabItem(hDlg, nullptr, bPrevious);
  // A group runs from a control with WS_GROUP up to the next one with it, or to an end of the
  // list. With the style on controls 1 and 4, control 3 has first 1 and last 4.
  int first = at;
  while (first > 0 && !(styleOf(controls[static_cast<size_t>(first)]) & WS_GROUP)) --first;
  int last = at + 1;
  while (last < static_cast<int>(controls.size()) && !(styleOf(controls[static_cast<size_t>(last)]) & WS_GROUP)) ++last;
  const int size = last - first;
  for (int i = 1; i < size; ++i) {
    // Wraps within the group: from control 3 of the group 1 to 3, one step forward has offset (2 +
    // 1) % 3 = 0, which is control 1.
    const int offset = ((at - first + (bPrevious ? -i : i)) % size + size) % size;
    HWND c = controls[static_cast<size_t>(first + offset)];
    if (usableControl(c)) return c;
  }
  return hCtl;
}

BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg) {
  // FALSE leaves the message to the caller's loop. TRUE means that it has been dealt with or
  // dispatched here, so the caller must not dispatch it again.
  if (!lpMsg || !hDlg || (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd))) return FALSE;
  switch (lpMsg->message) {
    case WM_KEYDOWN:
      if (handleDialogKey(hDlg, *lpMsg)) return TRUE;
      break;
    case WM_CHAR: {
      const UINT code = dialogCode(lpMsg->hwnd, lpMsg);
      if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
      // The key press has done the work of Tab, Enter and Escape already; their characters must
      // not reach the control as well.
      if (lpMsg->wParam == '\t' || lpMsg->wParam == '\r' || lpMsg->wParam == 0x1B) return TRUE;
      // In a text control a plain letter is typing, so its mnemonics need Alt, which arrives as
      // WM_SYSCHAR.
      if (!(code & DLGC_HASSETSEL) && handleMnemonic(hDlg, *lpMsg)) return TRUE;
      break;
    }
    case WM_SYSCHAR:
      if (handleMnemonic(hDlg, *lpMsg)) return TRUE;
      break;
    default: break;
  }
  // Needed for keys the dialog leaves alone, since this call makes the WM_CHAR out of them.
  TranslateMessage(lpMsg);
  DispatchMessage(lpMsg);
  return TRUE;
}

}  // extern "C"
