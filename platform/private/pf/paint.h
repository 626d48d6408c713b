// Painting between the window library and the graphics library: the update region a window
// owes a WM_PAINT for, the painting the default window procedure hands to GDI, the window
// locked by LockWindowUpdate, and layered-window attributes. System code never includes this.
#pragma once

#include "pf/gdi.h"
#include "win/user.h"

#include <functional>
#include <optional>

namespace pf {

// What a window owes: the update region in client coordinates, whether its background is to
// be erased before painting (WM_ERASEBKGND), whether its frame is (WM_NCPAINT), and an
// internal paint (RDW_INTERNALPAINT) that asks for WM_PAINT with an empty region.
struct PendingPaint {
  gdi::RegionData region;
  bool erase = false;
  bool frame = false;
  bool internal = false;
};

// None when the window owes nothing (or is not a window of this process).
std::optional<PendingPaint> pendingPaint(HWND hwnd);
// BeginPaint: takes what the window owes and leaves it owing nothing.
std::optional<PendingPaint> takePendingPaint(HWND hwnd);
// The background (and frame) were erased ahead of painting: WM_PAINT no longer erases.
void clearPendingErase(HWND hwnd);
// The background was not erased after all: WM_PAINT erases, while the window still owes a region.
void restorePendingErase(HWND hwnd);

// RedrawWindow over a region in the window's client coordinates (null: the rectangle, or with
// neither the whole client area).
BOOL redrawWindow(HWND hwnd, const RECT* rect, const gdi::RegionData* region, UINT flags);

// What the default window procedure asks of the graphics library, registered when it loads.
struct PaintServices {
  std::function<void(HWND)> paint;                // WM_PAINT: BeginPaint and EndPaint
  std::function<BOOL(HWND, HDC)> eraseBackground;  // WM_ERASEBKGND: the class brush over the DC's clip
  std::function<void(HWND)> paintFrame;            // WM_NCPAINT: borders and caption
  std::function<void(HWND)> eraseNow;              // WM_ERASEBKGND on a DC of the update region
  // WM_CTLCOLOR*: sets the DC's system text and background colours for the message and
  // answers the system brush behind the control.
  std::function<LRESULT(UINT, HDC)> controlColour;
};
void setPaintServices(PaintServices services);

// The window LockWindowUpdate holds (null when none): it and its children draw nothing.
HWND lockedWindow();

// SetLayeredWindowAttributes and UpdateLayeredWindow's state of a WS_EX_LAYERED window.
struct LayeredAttributes {
  bool set = false;       // either call was made since the style was given
  bool perPixel = false;  // UpdateLayeredWindow: the surface holds premultiplied alpha
  COLORREF key = 0;
  BYTE alpha = 255;
  DWORD flags = 0;  // LWA_COLORKEY | LWA_ALPHA
};
std::optional<LayeredAttributes> layeredAttributes(HWND hwnd);
bool setLayeredAttributes(HWND hwnd, const LayeredAttributes& attributes);

}  // namespace pf
