// What a top-level window shows on screen, for the display layer and screenshots.
#pragma once

#include "pf/gdi.h"

#include <memory>

namespace pf {

// The window's surface as it appears: a 32-bit top-down BGRA bitmap of the window's size with
// straight (not premultiplied) alpha, 0 outside the window region and where a layered window's
// colour key matches, a layered window's constant alpha or per-pixel alpha (from
// UpdateLayeredWindow) applied, 255 elsewhere. A layered window given no attributes yet shows
// nothing. Null for a window that is not there.
std::shared_ptr<gdi::Bitmap> composeWindow(HWND topLevel);

}  // namespace pf
