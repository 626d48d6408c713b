// Dialog units: the base units of the template's font or of the system font, and
// MapDialogRect.
#include "dialogs.h"

namespace pf::controls {

// Derives dialog units from a font and scales rectangles by them. baseUnitsOf measures text in a
// memory DC, GetDialogBaseUnits keeps its answer for the system font, and MapDialogRect uses the
// units stored in the dialog's state.
SIZE baseUnitsOf(HFONT font) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SIZE letters{};
  GetTextExtentPoint32(dc, kLetters, static_cast<int>(sizeof kLetters - 1), &letters);
  SelectObject(dc, old);
  DeleteDC(dc);
  // The average letter width, rounded: 52 letters 338 pixels wide give 338 / 26 = 13, then (13 +
  // 1) / 2 = 7.
  return SIZE{(letters.cx / 26 + 1) / 2, tm.tmHeight};
}

}  // namespace pf::controls

extern "C" {

LONG WINAPI GetDialogBaseUnits() {
  static const SIZE units = pf::controls::baseUnitsOf(nullptr);
  return MAKELONG(units.cx, units.cy);
}

BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
  auto* state = pf::controls::dialogState(hDlg);
  if (!state || !lpRect) {
    SetLastError(state ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const SIZE u = state->baseUnits;
  // MulDiv rounds to the nearest: with u.cx 7, 10 units are 17.5 and become 18.
  lpRect->left = MulDiv(lpRect->left, u.cx, 4);
  lpRect->right = MulDiv(lpRect->right, u.cx, 4);
  lpRect->top = MulDiv(lpRect->top, u.cy, 8);
  lpRect->bottom = MulDiv(lpRect->bottom, u.cy, 8);
  return TRUE;
}

}  // extern "C"
