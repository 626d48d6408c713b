// The controls library's services for tests and the rest of the platform layer. System code
// never includes this.
#pragma once

#include "windows.h"

#include <functional>

namespace pf {

// Called inside a popup menu's modal loop each time a menu (the first or a submenu) has been
// shown and painted, with its popup window; the test picks by input from there (injectKey,
// injectMouse at GetMenuItemRect's points) or ends it with EndMenu. An empty function removes
// it.
void setPopupMenuHandler(std::function<void(HWND menuWindow, HMENU menu)> handler);
// The menu a popup window shows, or null.
HMENU popupWindowMenu(HWND menuWindow);

}  // namespace pf

namespace pf {

// The menu whose owner-drawn item is being measured on this thread (WM_MEASUREITEM carries no
// menu handle), or null outside a measurement.
HMENU menuBeingMeasured();

}  // namespace pf
