// Making dialogs from templates: the window in dialog units of its font, its controls, the
// WM_INITDIALOG that sets the focus, and the modal loop of DialogBox with EndDialog.
#include "dialog_template.h"
#include "dialogs.h"

#include "pf/user.h"

#include <cstdio>
#include <string>

namespace pf::controls {
namespace {

// Builds a dialog window from a parsed template and, for the DialogBox calls, runs it until it
// ends. Resource and in-memory templates both become a DialogTemplate for createFromTemplate(),
// which makes the font, derives the dialog units from it, creates the window, registers its
// DialogState, adds the controls and sends WM_INITDIALOG, in that order. runModal() then loops
// until the ModalOutcome it shares with EndDialog() is marked ended or the window is gone. Once
// the state is registered, destroying the window also releases the state.
HFONT templateFont(const DialogTemplate& t) {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return CreateFont(-MulDiv(t.pointSize, dpi, 72), 0, 0, 0, t.weight ? t.weight : FW_NORMAL, t.italic, FALSE, FALSE,
                    t.charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, t.face.c_str());
}

RECT toPixels(SIZE units, short x, short y, short cx, short cy) {
  // A horizontal unit is a quarter of units.cx and a vertical one an eighth of units.cy. The far
  // edges are converted, not the sizes, so that neighbours sharing an edge in units share it in
  // pixels. With units.cx 7, x 3 and cx 3 give edges 5 and 11, a width of 6, where cx alone would
  // round to 5.
  return RECT{MulDiv(x, units.cx, 4), MulDiv(y, units.cy, 8), MulDiv(x + cx, units.cx, 4), MulDiv(y + cy, units.cy, 8)};
}

// Where a dialog goes: its template position from the parent's client area (the screen with
// DS_ABSALIGN or without an owner), or centred with DS_CENTER.
RECT placeDialog(const DialogTemplate& t, DWORD style, DWORD exStyle, SIZE units, HWND parent) {
  RECT r = toPixels(units, t.x, t.y, t.cx, t.cy);
  // The template's size is that of the client area, so the frame and caption are added outside it.
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  const bool child = (style & WS_CHILD) != 0;
  // A child's position is already relative to its parent's client area and needs no shift to the
  // screen.
  if (parent && !child && !(t.style & DS_ABSALIGN)) {
    POINT origin{0, 0};
    ClientToScreen(parent, &origin);
    OffsetRect(&r, origin.x, origin.y);
  }
  if ((t.style & DS_CENTER) && !child) {
    RECT around{};
    // Without a parent, or if its rectangle cannot be read, the work area is what the dialog is
    // centred in.
    if (!parent || !GetWindowRect(parent, &around)) SystemParametersInfo(SPI_GETWORKAREA, 0, &around, 0);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // In a space from 0 to 1000 a dialog 400 wide gets left 300.
    const int left = around.left + (around.right - around.left - w) / 2, top = around.top + (around.bottom - around.top - h) / 2;
    r = RECT{left, top, left + w, top + h};
  }
  return r;
}

std::string classNameOf(const TemplateName& name, const char* fallback) {
  // A numbered class wins over a text; the fallback serves only when both are absent.
  if (name.ordinal) return standardClassName(name.ordinal);
  return name.text.empty() ? fallback : name.text;
}

bool createItem(HWND dialog, HINSTANCE instance, const DialogItemTemplate& item, SIZE units, HFONT font) {
  const std::string cls = classNameOf(item.className, "");
  const RECT r = toPixels(units, item.x, item.y, item.cx, item.cy);
  // A numbered title (the image of an SS_ICON or SS_BITMAP static) goes as a resource number.
  LPCSTR title = item.title.ordinal ? MAKEINTRESOURCE(item.title.ordinal) : item.title.text.c_str();
  void* data = item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data());
  // WS_EX_NOPARENTNOTIFY spares the dialog a WM_PARENTNOTIFY for each control, and for a child
  // window the menu argument carries the control ID.
  HWND control = CreateWindowEx(item.exStyle | WS_EX_NOPARENTNOTIFY, cls.c_str(), title, item.style | WS_CHILD, r.left,
                                r.top, r.right - r.left, r.bottom - r.top, dialog,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance, data);
  if (!control) {
    std::fprintf(stderr, "dialog: cannot make control %u of class \"%s\"\n", static_cast<unsigned>(item.id), cls.c_str());
    return false;
  }
  // Without a template font the control keeps the one it starts with.
  if (font) SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return true;
}

HWND createFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param) {
  // Visibility is held back until WM_INITDIALOG has run, so the dialog is not seen half built.
  DWORD style = t.style & ~WS_VISIBLE;
  DWORD exStyle = t.exStyle;
  if (t.style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  // This style lets collectControls() descend into the dialog, so that its controls join the tab
  // order of the one around it.
  if (t.style & DS_CONTROL) exStyle |= WS_EX_CONTROLPARENT;
  HFONT font = t.hasFont ? templateFont(t) : nullptr;
  const LONG systemUnits = GetDialogBaseUnits();
  // GetDialogBaseUnits packs the width in the low word and the height in the high word.
  const SIZE units = font ? baseUnitsOf(font) : SIZE{LOWORD(systemUnits), HIWORD(systemUnits)};
  // An owner has to be a top-level window, so a child given as parent is replaced by its root. The
  // placement below still uses the parent as given.
  HWND owner = parent && !(style & WS_CHILD) ? GetAncestor(parent, GA_ROOT) : parent;
  const RECT r = placeDialog(t, style, exStyle, units, parent);
  HWND dialog = CreateWindowEx(exStyle, classNameOf(t.className, "#32770").c_str(), t.title.c_str(), style, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, owner, nullptr, instance, reinterpret_cast<LPVOID>(param));
  if (!dialog) {
    // No DialogState owns the font yet, so it has to be deleted here.
    if (font) DeleteObject(font);
    return nullptr;
  }
  // The state is keyed by the window handle and so can exist only after CreateWindowEx. Messages
  // sent during creation find no state, and no dialog procedure either, as DWLP_DLGPROC is set
  // just below.
  DialogState& state = addDialogState(dialog);
  state.font = font;
  state.ownsFont = font != nullptr;
  state.baseUnits = units;
  SetWindowLongPtr(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  // This passes through the dialog procedure too, before any control exists and before
  // WM_INITDIALOG.
  if (font) SendMessage(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (const auto& item : t.items) {
    // createItem() comes first in the test, so with DS_NOFAILCREATE a failed control is left out
    // and the rest are still made.
    if (createItem(dialog, instance, item, units, font) || (t.style & DS_NOFAILCREATE)) continue;
    DestroyWindow(dialog);
    // Set after DestroyWindow, whose own calls could replace the error code.
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  // A nonzero answer asks for the focus on `first`; zero means that the procedure has placed the
  // focus itself.
  const LRESULT setFocus = SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  // The procedure may destroy the dialog during WM_INITDIALOG; its handle must not be used or
  // returned then.
  if (!IsWindow(dialog)) return nullptr;
  if (setFocus && first) focusDialogControl(dialog, first);
  // The template's own style is tested, as `style` has lost WS_VISIBLE.
  if (t.style & WS_VISIBLE) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
  }
  return dialog;
}

HWND createDialog(HINSTANCE instance, const void* data, size_t size, HWND parent, DLGPROC proc, LPARAM param) {
  std::string error;
  auto t = readDialogTemplate(data, size, &error);
  if (!t) {
    std::fprintf(stderr, "dialog: %s\n", error.c_str());
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return createFromTemplate(instance, *t, parent, proc, param);
}

HWND createDialogFromResource(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  HRSRC found = FindResource(instance, name, RT_DIALOG);
  // A failure at any step passes on as null, so the one test of `data` covers all three.
  HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) {
    // A numbered name is an integer in a pointer's clothes and must not be read as text.
    if (IS_INTRESOURCE(name))
      std::fprintf(stderr, "dialog: no template %u\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
    else
      std::fprintf(stderr, "dialog: no template \"%s\"\n", name);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return createDialog(instance, data, SizeofResource(instance, found), parent, proc, param);
}

// Runs a made dialog modally: shown, its owner disabled, until EndDialog.
INT_PTR runModal(HWND dialog, HWND parent) {
  if (!dialog) return -1;
  DialogState* state = dialogState(dialog);
  if (!state) return -1;
  // A copy of the shared pointer, because destroying the window deletes the DialogState while the
  // result is still needed below.
  std::shared_ptr<ModalOutcome> outcome = state->outcome;
  HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  // EndDialog may have been called already in WM_INITDIALOG; such a dialog is not shown at all.
  if (!outcome->ended && !IsWindowVisible(dialog)) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
  }
  // Waiting also on IsWindow ends the loop for a dialog destroyed without EndDialog. Each message
  // is offered to IsDialogMessage, which gives the dialog its keyboard handling.
  pf::runModalLoop([&] { return outcome->ended || !IsWindow(dialog); }, owner,
                   [dialog](MSG& m) { return IsDialogMessage(dialog, &m) != FALSE; });
  if (owner && IsWindow(owner)) SetActiveWindow(owner);  // the owner, enabled again, comes back
  // EndDialog only hides the window, so it is destroyed here, once the loop no longer needs it.
  if (IsWindow(dialog)) DestroyWindow(dialog);
  // The result is -1 for a dialog that vanished without EndDialog, the same as for one that could
  // not be made.
  return outcome->ended ? outcome->result : -1;
}

}  // namespace

INT_PTR runDialogTemplate(const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param) {
  return runModal(createFromTemplate(nullptr, t, parent, proc, param), parent);
}

}  // namespace pf::controls

using namespace pf::controls;

extern "C" {

HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
  return createDialogFromResource(hInstance, lpTemplateName, hWndParent, lpDialogFunc, dwInitParam);
}

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATE lpTemplate, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  // A template in memory comes with no length, so SIZE_MAX stands in for it and the counts within
  // the template have to be right.
  return createDialog(hInstance, lpTemplate, SIZE_MAX, hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
  // A creation that failed arrives as null, which runModal() turns into -1.
  return runModal(createDialogFromResource(hInstance, lpTemplateName, hWndParent, lpDialogFunc, dwInitParam), hWndParent);
}

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATE hDialogTemplate, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  return runModal(createDialog(hInstance, hDialogTemplate, SIZE_MAX, hWndParent, lpDialogFunc, dwInitParam), hWndParent);
}

// Records the result and leaves the destroying to runModal(), so the procedure can go on using the
// window after the call. A later call before the loop ends replaces the result.
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  DialogState* state = dialogState(hDlg);
  if (!state) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  state->outcome->ended = true;
  state->outcome->result = nResult;
  ShowWindow(hDlg, SW_HIDE);
  PostMessage(hDlg, WM_NULL, 0, 0);  // wakes the modal loop to see it
  return TRUE;
}

}  // extern "C"
