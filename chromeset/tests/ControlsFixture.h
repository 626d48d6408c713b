// What the skinned-control tests share: the skinned controls dialog, shown at the default skin
// colour, and pixels of its controls as the dialog shows them.
#pragma once

#include "SkinControlsDialog.h"
#include "SkinFixture.h"

namespace chromeset_test {

class ControlsDialogFixture : public ShownDialogFixture<CSkinControlsDialog, IDD_SKIN_CONTROLS> {
 protected:
  // The control's window rectangle in the dialog's client coordinates.
  CRect placeOf(const CWnd& control) {
    CRect rc;
    control.GetWindowRect(&rc);
    dialog.ScreenToClient(&rc);
    return rc;
  }
  // A pixel of the control's client area, as the dialog shows it.
  COLORREF clientPixel(const CWnd& control, int x, int y) {
    CPoint p(x, y);
    control.MapWindowPoints(&dialog, &p, 1);
    return shownPixel(dialog.GetSafeHwnd(), p.x, p.y);
  }
  // A pixel of the control's window rectangle (its frame included).
  COLORREF windowPixel(const CWnd& control, int x, int y) {
    const CRect rc = placeOf(control);
    return shownPixel(dialog.GetSafeHwnd(), rc.left + x, rc.top + y);
  }
  static CSize clientSize(const CWnd& control) {
    CRect rc;
    control.GetClientRect(&rc);
    return rc.Size();
  }
  // How many pixels of the client area show exactly this colour.
  int countColour(const CWnd& control, COLORREF colour) {
    pf::pumpUntilIdle();
    auto surface = pf::gdi::windowSurface(dialog.GetSafeHwnd());
    if (!surface) return -1;
    CRect rc;
    control.GetClientRect(&rc);
    control.MapWindowPoints(&dialog, &rc);
    int count = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x) count += pf::gdi::colorrefOf(surface->rawAt(x, y)) == colour;
    return count;
  }
};

}  // namespace chromeset_test
