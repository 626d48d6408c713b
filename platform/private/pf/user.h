// The window library's services for the rest of the platform layer and for tests: the modal
// loop every dialog, message box and popup menu runs, and the headless test controls.
// System code never includes this.
#pragma once

#include "win/user.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pf {

namespace gdi {
class Bitmap;
struct RegionData;
}  // namespace gdi
namespace controls {
struct ScrollBars;
}  // namespace controls

// What the graphics library keeps on a window: the backing surface of a top-level window and
// the window region (SetWindowRgn) that hit-testing and showing follow, in coordinates from the
// window's top-left corner. Both go with the window. The setters fail for a window of another
// process or one that is not there.
std::shared_ptr<gdi::Bitmap> windowBackingSurface(HWND hwnd);
bool setWindowBackingSurface(HWND hwnd, std::shared_ptr<gdi::Bitmap> surface);
std::shared_ptr<const gdi::RegionData> windowRegion(HWND hwnd);
bool setWindowRegion(HWND hwnd, std::shared_ptr<const gdi::RegionData> region);

// What the controls library keeps on a window: the state of its scroll bars (the standard
// bars and, for a SCROLLBAR control, its own). It goes with the window.
std::shared_ptr<controls::ScrollBars> windowScrollBars(HWND hwnd);
bool setWindowScrollBars(HWND hwnd, std::shared_ptr<controls::ScrollBars> bars);

// The standard scroll bars of WS_HSCROLL/WS_VSCROLL windows, given by the controls library
// when it loads: drawn after the frame at WM_NCPAINT, and tracked when DefWindowProc gets
// WM_NCLBUTTONDOWN on HTHSCROLL or HTVSCROLL (`screen` is where the button went down).
struct NonClientScrollBars {
  std::function<void(HWND)> paint;
  std::function<void(HWND, UINT hit, POINT screen)> press;
};
void setNonClientScrollBars(NonClientScrollBars bars);

// Runs a nested message loop on the calling thread until `finished` says so. Timers, posted
// and sent messages and socket notifications keep flowing; a window may destroy itself
// inside. `owner` (when given) is disabled for the loop's time and enabled again after.
// `preTranslate` sees each message first and returns true when it consumed it. Returns false
// when WM_QUIT ended the loop; the quit is posted again for the loop outside.
bool runModalLoop(const std::function<bool()>& finished, HWND owner = nullptr,
                  const std::function<bool(MSG&)>& preTranslate = {});

// Handles every message queued for the calling thread, due timers included, until none is
// left; returns how many were dispatched. WM_QUIT stays queued for the real loop.
int pumpUntilIdle();
// Moves the clock forward, then pumps until idle.
int advanceClockAndPump(uint64_t ms);

// What a headless MessageBox was asked, and the answer it gives.
struct MessageBoxRecord {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  UINT type = 0;
};
// Every later MessageBox returns `answer` (0 restores the default: the default button).
void setMessageBoxAnswer(int answer);
// Called inside the box's modal loop instead of answering at once; its result is the answer.
void setMessageBoxHandler(std::function<int(const MessageBoxRecord&)> handler);
// The controls library shows the boxes no handler or set answer takes, on a display; 0 from
// it (no display) leaves the box to its default answer.
void setMessageBoxPresenter(std::function<int(const MessageBoxRecord&)> presenter);
MessageBoxRecord lastMessageBox();
int messageBoxCount();

// The GDI library turns bitmaps into bytes and back, so that CF_BITMAP crosses processes. The
// bytes are a packed DIB (header, masks, colour table, rows), so the clipboard offers them as
// CF_DIB too, and a DIB put there comes back as CF_BITMAP. `release` deletes a bitmap the
// clipboard owned (one handed to SetClipboardData or made by GetClipboardData).
struct BitmapCodec {
  std::function<bool(HBITMAP, std::vector<char>&)> encode;
  std::function<HBITMAP(const std::vector<char>&)> decode;
  std::function<void(HBITMAP)> release;
};
void setClipboardBitmapCodec(BitmapCodec codec);

// For tests: called on the socket thread after each poll that found watched sockets ready,
// before their notifications are made, with nothing locked, so that it may close sockets and
// open new ones (which take the freed numbers). An empty function removes it.
void setSocketPollHook(std::function<void(const std::vector<UINT_PTR>& ready)> hook);

// Input as the display layer (or a test) reports it. A mouse message at a screen point goes
// to the capture window or the window under the point after WM_NCHITTEST (a non-client
// message outside the client area), WM_MOUSEACTIVATE for a button pressed in an inactive
// window and WM_SETCURSOR, and ends TrackMouseEvent's tracking of a window the mouse left
// with WM_MOUSELEAVE; WM_MOUSEHOVER comes once the mouse rested over a window tracked for it
// for the hover time (on the layer's clock, restarted by every move). A wheel message goes to the focus window; its delta is the high word of
// `keys`. Returns the window the message went to, or null.
HWND injectMouse(UINT message, POINT screen, WPARAM keys = 0);
// A key going down or up for the focus window (the active window without one), as
// WM_KEYDOWN/WM_KEYUP, or the WM_SYS forms while Alt is down. TranslateMessage then makes
// WM_CHAR for keys that type a character.
HWND injectKey(UINT vk, bool down);
// Sets a key's toggle (Caps Lock, Num Lock), as the keyboard had it before the program started.
void setKeyToggled(UINT vk, bool toggled);

// The graphics library gives the window library the system's cursors (IDC_ARROW ...), which
// DefWindowProc shows over a window's frame.
void setSystemCursors(std::function<HCURSOR(LPCSTR id)> load);

// How many times FlashWindow inverted a window's caption, and whether it is inverted now.
int windowFlashCount(HWND hwnd);
bool windowFlashed(HWND hwnd);

// The display layer reports a key combination; the window that registered it (in any of the
// user's processes) gets WM_HOTKEY. False when no window registered it.
bool pressHotKey(UINT modifiers, UINT vk);

}  // namespace pf
