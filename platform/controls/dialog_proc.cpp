// The dialog window class and DefDlgProc: the dialog procedure first, then the dialog's own
// handling of the background, the font, the default button, WM_NEXTDLGCTL, closing and
// keeping the focus across activation.
#include "dialogs.h"

#include <map>
#include <mutex>

namespace pf::controls {
namespace {

// Answers a dialog's messages, with the DialogState found for its window in a map guarded by a
// mutex. DefDlgProcA() asks the dialog procedure first and goes to defaultDialogMessage() if that
// returns 0. The state remembers the default button, the font and the focus, which is saved on
// deactivation or hiding and put back on activation. Creation adds the state after the window
// exists and WM_NCDESTROY removes it, so messages outside that span must manage without one.
struct States {
  std::mutex mutex;
  std::map<HWND, std::unique_ptr<DialogState>> byWindow;
};

States& states() {
  // Made at first use and not deleted, so it also serves windows used during static initialisation
  // or at exit.
  static auto* s = new States;
  return *s;
}

// Messages whose answer is the dialog procedure's result itself, not DWLP_MSGRESULT.
bool answersDirectly(UINT msg) {
  // Relies on the WM_CTLCOLOR messages having consecutive numbers.
  return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM ||
         msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON || msg == WM_INITDIALOG;
}

void saveFocus(HWND dialog, DialogState& state) {
  HWND focus = GetFocus();
  // A focus outside the dialog leaves the earlier saved one in place.
  if (focus && IsChild(dialog, focus)) state.savedFocus = focus;
}

void restoreFocus(HWND dialog, DialogState& state) {
  HWND target = state.savedFocus;
  // The saved control may have been destroyed, moved out of the dialog, hidden or disabled since;
  // the first tab stop replaces it then.
  if (!target || !IsWindow(target) || !IsChild(dialog, target) || !usableControl(target))
    target = GetNextDlgTabItem(dialog, nullptr, FALSE);
  if (target)
    focusDialogControl(dialog, target);
  else if (GetFocus() != dialog)
    SetFocus(dialog);
}

BOOL eraseBackground(HWND dialog, HDC hdc) {
  // Sent to the dialog itself, so its procedure can choose the brush before the default one
  // applies.
  auto brush = reinterpret_cast<HBRUSH>(SendMessage(dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(hdc),
                                                    reinterpret_cast<LPARAM>(dialog)));
  RECT box{};
  if (GetClipBox(hdc, &box) == ERROR) return FALSE;
  FillRect(hdc, &box, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  return TRUE;
}

LRESULT defaultDialogMessage(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  DialogState* state = dialogState(dialog);
  switch (msg) {
    case WM_ERASEBKGND: return eraseBackground(dialog, reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORMSGBOX:
      if (LRESULT brush = DefWindowProc(dialog, msg, wParam, lParam)) return brush;
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_SETFONT:
      if (state) state->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT: return state ? reinterpret_cast<LRESULT>(state->font) : 0;
    case DM_GETDEFID: {
      const WORD id = defaultButtonId(dialog);
      // An answer of 0 lacks DC_HASDEFID, and pressDefaultButton() then falls back to IDOK.
      return id ? MAKELONG(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: setDefaultButton(dialog, static_cast<WORD>(wParam)); return TRUE;
    case WM_NEXTDLGCTL: {
      // lParam decides how wParam is read: as the handle of the control to go to, or as a
      // direction in which nonzero means backwards.
      HWND target = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
      if (target) focusDialogControl(dialog, target);
      return 0;
    }
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      // Closing becomes a press of Cancel, and the window is not destroyed here; the procedure
      // decides. A disabled Cancel button blocks closing. The command is posted, so it runs after
      // WM_CLOSE has returned.
      if (!cancel || IsWindowEnabled(cancel))
        PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_ACTIVATE:
      if (!state) break;
      if (LOWORD(wParam) == WA_INACTIVE)
        saveFocus(dialog, *state);
      else if (!HIWORD(wParam))
        restoreFocus(dialog, *state);
      return 0;
    case WM_SETFOCUS:
      if (!state) break;
      restoreFocus(dialog, *state);
      return 0;
    case WM_SHOWWINDOW:
      // Saved while the focus is still inside, before hiding moves it away.
      if (state && !wParam) saveFocus(dialog, *state);
      break;
    case WM_NCDESTROY: {
      if (state && state->ownsFont) DeleteObject(state->font);
      // `state` dangles from here on, so everything needed from it has to be read before.
      removeDialogState(dialog);
      break;
    }
    default: break;
  }
  return DefWindowProc(dialog, msg, wParam, lParam);
}

// Registered during static initialisation. The DLGWINDOWEXTRA bytes hold the DWLP_ values, among
// them the procedure that createFromTemplate() stores; CS_GLOBALCLASS lets dialogs of any module
// instance use the class.
const bool g_registered = [] {
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_SAVEBITS;
  wc.lpfnWndProc = DefDlgProcA;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.lpszClassName = "#32770";
  return RegisterClass(&wc) != 0;
}();

}  // namespace

// The lock covers the lookup only. The pointer stays good until WM_NCDESTROY, so a caller that
// sends messages in between must allow for the dialog going away.
DialogState* dialogState(HWND hwnd) {
  auto& s = states();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.byWindow.find(hwnd);
  return it == s.byWindow.end() ? nullptr : it->second.get();
}

DialogState& addDialogState(HWND hwnd) {
  auto& s = states();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto& slot = s.byWindow[hwnd];
  // Replaces whatever an earlier window with the same handle value may have left.
  slot = std::make_unique<DialogState>();
  return *slot;
}

void removeDialogState(HWND hwnd) {
  // Declared before the lock so that it is destroyed after it: the state's destructor runs with
  // the mutex free.
  std::unique_ptr<DialogState> doomed;
  auto& s = states();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (auto it = s.byWindow.find(hwnd); it != s.byWindow.end()) {
    doomed = std::move(it->second);
    s.byWindow.erase(it);
  }
}

}  // namespace pf::controls

extern "C" LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(hDlg, DWLP_DLGPROC));
  if (proc) {
    const INT_PTR handled = proc(hDlg, Msg, wParam, lParam);
    // Nonzero means handled. For most messages the real answer is then what the procedure stored
    // in DWLP_MSGRESULT before returning.
    if (handled) return pf::controls::answersDirectly(Msg) ? handled : GetWindowLongPtr(hDlg, DWLP_MSGRESULT);
    // The procedure may have destroyed the dialog and still returned 0; the default handling needs
    // a living window.
    if (!IsWindow(hDlg)) return 0;
  }
  return pf::controls::defaultDialogMessage(hDlg, Msg, wParam, lParam);
}
