// The reflection of owner drawing shared by MFC's control classes.
#pragma once

#include <afxwin.h>

namespace pf::mfc {

// A reflected WM_DRAWITEM, or WM_MEASUREITEM for controls that measure their items, runs the
// object's handler; other messages take CWnd's reflection.
template <class Control>
BOOL reflectOwnerDraw(Control& control, UINT message, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM) {
    control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  } else if constexpr (requires { control.MeasureItem(LPMEASUREITEMSTRUCT{}); }) {
    if (message != WM_MEASUREITEM) return FALSE;
    control.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
  } else {
    return FALSE;
  }
  if (pResult) *pResult = TRUE;
  return TRUE;
}

}  // namespace pf::mfc
