// What the window core of MFC asks of the control container (olecontainer.cpp).
#pragma once

class CWnd;

namespace pf::mfc {

// The window's controls (its container) and, when it is a control, its own site go.
void destroyControlsOf(CWnd* wnd);
bool paintsWindowlessControls(const CWnd* wnd);
// WM_PAINT of a window that holds windowless controls: its own painting, then the controls.
LRESULT paintWithWindowlessControls(CWnd* wnd, WPARAM wParam, LPARAM lParam);

}  // namespace pf::mfc
