// Tracking a press on a scroll bar: the requests the bar sends while the left button holds an
// arrow, the track or the thumb, in a loop that sees the mouse until the button comes up.
#include "scroll_bars.h"

namespace pf::controls {
namespace {

constexpr UINT_PTR kRepeatTimer = 0xFFF0;  // private to the tracking loop, which takes its WM_TIMER
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 50;

// Where a bar's requests go: a control tells its parent, a standard bar its own window.
struct Requests {
  HWND target = nullptr;
  UINT message = 0;
  LPARAM control = 0;
  void send(WORD code, int pos = 0) const {
    if (IsWindow(target)) SendMessage(target, message, MAKEWPARAM(code, static_cast<WORD>(pos)), control);
  }
};

Requests requestsOf(HWND hwnd, int bar) {
  const UINT message = scrollBarVertical(hwnd, bar) ? WM_VSCROLL : WM_HSCROLL;
  if (bar == SB_CTL) return Requests{GetParent(hwnd), message, reinterpret_cast<LPARAM>(hwnd)};
  return Requests{hwnd, message, 0};
}

WORD requestOf(ScrollPart part) {
  switch (part) {
    case kFirstArrow: return SB_LINEUP;
    case kSecondArrow: return SB_LINEDOWN;
    case kPageBefore: return SB_PAGEUP;
    default: return SB_PAGEDOWN;
  }
}

bool arrowDisabled(const ScrollBar& state, ScrollPart part) {
  return (part == kFirstArrow && (state.disabledArrows & ESB_DISABLE_LTUP)) ||
         (part == kSecondArrow && (state.disabledArrows & ESB_DISABLE_RTDN));
}

class Tracker {
 public:
  Tracker(HWND hwnd, int bar, std::shared_ptr<ScrollBars> bars)
      : hwnd_(hwnd), bar_(bar), bars_(std::move(bars)), requests_(requestsOf(hwnd, bar)) {}

  void run(POINT screen) {
    const ScrollLayout l = layout();
    part_ = scrollPartAt(l, screen);
    if (part_ == kNoPart || arrowDisabled(state(), part_)) return;
    SetCapture(hwnd_);
    if (part_ == kThumb) {
      const SCROLLINFO info = shownScrollInfo(hwnd_, bar_);
      grip_ = along(screen) - l.thumbStart;
      state().trackPos = info.nPos;
      state().tracking = true;
    } else {
      state().pressedPart = part_;
      redrawScrollBar(hwnd_, bar_);
      requests_.send(requestOf(part_));
      SetTimer(hwnd_, kRepeatTimer, kFirstRepeatMs, nullptr);
    }
    cursor_ = screen;
    bool done = false;
    pf::runModalLoop([&] { return done || !IsWindow(hwnd_) || GetCapture() != hwnd_; }, nullptr, [&](MSG& m) {
      if (m.message == WM_TIMER && m.hwnd == hwnd_ && m.wParam == kRepeatTimer) {
        repeat();
        return true;
      }
      // Input queued before the capture was taken comes as its non-client form.
      if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
        follow(m.pt);
        return true;
      }
      if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) {
        follow(m.pt);
        done = true;
        return true;
      }
      return (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
             (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCRBUTTONDBLCLK);
    });
    finish();
  }

 private:
  ScrollBar& state() { return bars_->bars[bar_]; }
  int along(POINT p) const { return vertical_ ? p.y : p.x; }
  ScrollLayout layout() const {
    return layoutScrollBar(scrollBarScreenRect(hwnd_, bar_), vertical_, shownScrollInfo(hwnd_, bar_),
                           bars_->bars[bar_].disabledArrows);
  }

  // The part still under the cursor keeps repeating; the track repeats until the thumb
  // reaches the cursor.
  void repeat() {
    SetTimer(hwnd_, kRepeatTimer, kRepeatMs, nullptr);
    if (scrollPartAt(layout(), cursor_) != part_) return;
    requests_.send(requestOf(part_));
  }

  void follow(POINT screen) {
    cursor_ = screen;
    if (part_ != kThumb) {
      const int shown = scrollPartAt(layout(), screen) == part_ ? part_ : kNoPart;
      if (shown != state().pressedPart) {
        state().pressedPart = shown;
        redrawScrollBar(hwnd_, bar_);
      }
      return;
    }
    const SCROLLINFO info = shownScrollInfo(hwnd_, bar_);
    const int pos = positionForThumb(layout(), info, along(screen) - grip_);
    if (pos == state().trackPos) return;
    state().trackPos = pos;
    redrawScrollBar(hwnd_, bar_);
    requests_.send(SB_THUMBTRACK, pos);
  }

  void finish() {
    if (!IsWindow(hwnd_)) return;
    KillTimer(hwnd_, kRepeatTimer);
    if (GetCapture() == hwnd_) ReleaseCapture();
    if (part_ == kThumb) requests_.send(SB_THUMBPOSITION, state().trackPos);
    state().tracking = false;
    state().pressedPart = kNoPart;
    requests_.send(SB_ENDSCROLL);
    redrawScrollBar(hwnd_, bar_);
  }

  HWND hwnd_;
  int bar_;
  std::shared_ptr<ScrollBars> bars_;
  Requests requests_;
  bool vertical_ = scrollBarVertical(hwnd_, bar_);
  ScrollPart part_ = kNoPart;
  int grip_ = 0;  // from the thumb's leading edge to where it was taken
  POINT cursor_{};
};

}  // namespace

void trackScrollBar(HWND hwnd, int bar, POINT screen) {
  auto bars = scrollBarsOf(hwnd);
  if (!bars) return;
  Tracker(hwnd, bar, std::move(bars)).run(screen);
}

}  // namespace pf::controls
