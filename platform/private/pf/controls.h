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

#include <string>
#include <utility>
#include <vector>

namespace pf {

// What a file dialog asks; the handler answers with a path (true) or cancels (false). It is
// asked again when the user declines to replace an existing file.
struct FileDialogRequest {
  bool save = false;
  HWND owner = nullptr;
  std::string title;
  std::string initialFile;  // what lpstrFile held
  std::string initialFolder;
  std::string defaultExtension;
  std::vector<std::pair<std::string, std::string>> filters;  // description, patterns
  DWORD filterIndex = 1;
  DWORD flags = 0;
  bool readOnlyBoxShown = true;  // false with OFN_HIDEREADONLY
};
struct FileDialogAnswer {
  std::string path;
  DWORD filterIndex = 0;  // 0 keeps the request's
  bool readOnly = false;  // the read-only box was ticked
};
// Without a handler the layer's own dialog asks the person on a display, and the request is
// cancelled headless. A test drives the layer's own dialogs by setting them as the handlers.
void setFileDialogHandler(std::function<bool(const FileDialogRequest&, FileDialogAnswer&)> handler);
bool layerFileDialog(const FileDialogRequest& request, FileDialogAnswer& answer);

struct ColorDialogRequest {
  HWND owner = nullptr;
  COLORREF initial = 0;  // with CC_RGBINIT, else black
  bool fullOpen = false;
  DWORD flags = 0;
};
// The handler answers the chosen colour (true) or cancels (false).
void setColorDialogHandler(std::function<bool(const ColorDialogRequest&, COLORREF&)> handler);
bool layerColorDialog(const ColorDialogRequest& request, COLORREF& chosen);

// The layer's own message box (MessageBox shows it on a display when nobody else answers): the
// button pressed.
struct MessageBoxRecord;
int layerMessageBox(const MessageBoxRecord& box);

}  // namespace pf
