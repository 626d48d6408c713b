// What the graphics and controls libraries keep on a window, and the window region's part in
// hit-testing.
#include "internal.h"

#include "pf/gdi.h"

namespace pf {

// The functions here read or replace one field of a window's entry under windowsMutex: backing
// surface, region, layered attributes and scroll bar state. The pointer getters hand out shared
// pointers, so an object stays alive for its reader after the lock is released or another takes
// its place. They give null both for an unknown window and for an unset field, while the setters
// return false when they store nothing. The scroll bar callbacks sit apart, in one object for the
// whole process.
std::shared_ptr<gdi::Bitmap> windowBackingSurface(HWND hwnd) {
  std::lock_guard<std::mutex> lock(user::windowsMutex());
  auto w = user::findWindowLocked(hwnd);
  return w ? w->surface : nullptr;
}

bool setWindowBackingSurface(HWND hwnd, std::shared_ptr<gdi::Bitmap> surface) {
  std::lock_guard<std::mutex> lock(user::windowsMutex());
  auto w = user::findWindowLocked(hwnd);
  if (!w) return false;
  w->surface = std::move(surface);
  return true;
}

std::shared_ptr<const gdi::RegionData> windowRegion(HWND hwnd) {
  std::lock_guard<std::mutex> lock(user::windowsMutex());
  auto w = user::findWindowLocked(hwnd);
  return w ? w->region : nullptr;
}

bool setWindowRegion(HWND hwnd, std::shared_ptr<const gdi::RegionData> region) {
  std::lock_guard<std::mutex> lock(user::windowsMutex());
  auto w = user::findWindowLocked(hwnd);
  if (!w) return false;
  w->region = std::move(region);
  return true;
}

namespace user {

bool windowRegionHolds(HWND hwnd, POINT screen) {
  // windowRegion takes the non-recursive windowsMutex itself, so a caller already holding that
  // lock would deadlock here.
  auto region = windowRegion(hwnd);
  if (!region) return true;
  RECT r{};
  if (!GetWindowRect(hwnd, &r)) return false;
  // Regions are measured from the window's corner: with the window at (100, 50), screen point
  // (130, 70) is tested as (30, 20).
  return region->contains(screen.x - r.left, screen.y - r.top);
}

}  // namespace user
}  // namespace pf

namespace pf {

std::optional<LayeredAttributes> layeredAttributes(HWND hwnd) {
  std::lock_guard<std::mutex> lock(user::windowsMutex());
  auto w = user::findWindowLocked(hwnd);
  if (!w || !(w->exStyle & WS_EX_LAYERED)) return std::nullopt;
  // A layered window not yet given attributes yields default ones, so nullopt is left for unknown
  // or non-layered windows.
  return w->layered.value_or(LayeredAttributes{});
}

bool setLayeredAttributes(HWND hwnd, const LayeredAttributes& attributes) {
  std::lock_guard<std::mutex> lock(user::windowsMutex());
  auto w = user::findWindowLocked(hwnd);
  if (!w || !(w->exStyle & WS_EX_LAYERED)) return false;
  w->layered = attributes;
  // Overrides whatever `set` value the caller passed in.
  w->layered->set = true;
  return true;
}

}  // namespace pf

namespace pf {

std::shared_ptr<controls::ScrollBars> windowScrollBars(HWND hwnd) {
  std::lock_guard<std::mutex> lock(user::windowsMutex());
  auto w = user::findWindowLocked(hwnd);
  return w ? w->scrollBars : nullptr;
}

bool setWindowScrollBars(HWND hwnd, std::shared_ptr<controls::ScrollBars> bars) {
  std::lock_guard<std::mutex> lock(user::windowsMutex());
  auto w = user::findWindowLocked(hwnd);
  if (!w) return false;
  w->scrollBars = std::move(bars);
  return true;
}

namespace {
NonClientScrollBars& scrollBarServices() {
  // Deliberately not destroyed, so the reference stays valid while other statics are torn down at
  // exit.
  static auto* s = new NonClientScrollBars;
  return *s;
}
}  // namespace

void setNonClientScrollBars(NonClientScrollBars bars) { scrollBarServices() = std::move(bars); }

namespace user {
const NonClientScrollBars& nonClientScrollBars() { return scrollBarServices(); }
}  // namespace user

}  // namespace pf
