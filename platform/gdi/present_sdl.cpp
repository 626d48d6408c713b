// Showing top-level windows on a display through SDL2. When DISPLAY is set, the first thread
// that paints a top-level window opens the display; each of its visible top-level windows then
// gets a borderless SDL window at the same screen place showing the window's surface, and a
// thread timer keeps them in step (pixels, place, size, visibility) and turns the display's
// mouse, keyboard, wheel and text input into window messages. A window that flashes asks the
// display for attention (the urgency a task bar shows) until it is focused. Without a display
// nothing shows.
#include "internal.h"

#include <SDL.h>

#include <cstdlib>
#include <map>
#include <string>

namespace pf::gdi {
namespace {

constexpr UINT kPresentIntervalMs = 20;

struct Shown {
  SDL_Window* window = nullptr;
  RECT rect{};
  int flashes = 0;   // FlashWindow's count the display has followed
  std::string title;  // the window's text the display names it by
};

const HCURSOR kNoCursorShown = reinterpret_cast<HCURSOR>(-1);

struct Presenter {
  DWORD thread = 0;  // the thread that opened the display; only its windows show
  UINT_PTR timer = 0;
  std::map<HWND, Shown> shown;
  HCURSOR cursor = kNoCursorShown;  // what the display shows
  std::map<HCURSOR, SDL_Cursor*> cursors;
};

Presenter& presenter() {
  static Presenter p;
  return p;
}

HWND windowOfSdl(Uint32 sdlWindowId) {
  SDL_Window* window = SDL_GetWindowFromID(sdlWindowId);
  for (const auto& [hwnd, shown] : presenter().shown)
    if (shown.window == window) return hwnd;
  return nullptr;
}

void copyPixels(HWND hwnd, const Shown& shown) {
  auto surface = windowSurface(hwnd);
  SDL_Surface* target = SDL_GetWindowSurface(shown.window);
  if (!surface || !target) return;
  const LONG w = std::min<LONG>(surface->width, target->w), h = std::min<LONG>(surface->height, target->h);
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(surface->bits, surface->width, surface->height, 32,
                                                           surface->stride, SDL_PIXELFORMAT_ARGB8888);
  if (!source) return;
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  SDL_Rect area{0, 0, w, h};
  SDL_BlitSurface(source, &area, target, &area);
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurface(shown.window);
}

void hide(std::map<HWND, Shown>::iterator it) {
  SDL_DestroyWindow(it->second.window);
  presenter().shown.erase(it);
}

SDL_SystemCursor sdlSystemCursor(WORD number) {
  switch (number) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
    case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648: return SDL_SYSTEM_CURSOR_NO;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    case 32650: return SDL_SYSTEM_CURSOR_WAITARROW;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// A cursor of a module: its picture (pixels without alpha become opaque) and its hot spot.
SDL_Cursor* pictureCursor(HCURSOR cursor) {
  auto picture = bitmapOf(cursor);
  if (!picture) return nullptr;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, picture->width, picture->height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  const uint32_t opaque = picture->bpp == 32 ? 0 : 0xFF000000u;
  for (LONG y = 0; y < picture->height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(surface->pixels) + y * surface->pitch);
    for (LONG x = 0; x < picture->width; ++x) row[x] = picture->colorOfRaw(picture->rawAt(x, y)) | opaque;
  }
  const POINT hot = cursorHotSpot(cursor);
  SDL_Cursor* made = SDL_CreateColorCursor(surface, hot.x, hot.y);
  SDL_FreeSurface(surface);
  return made;
}

// The display shows the cursor SetCursor chose last; none for a null cursor.
void showCursor() {
  Presenter& p = presenter();
  const HCURSOR wanted = GetCursor();
  if (wanted == p.cursor) return;
  p.cursor = wanted;
  SDL_ShowCursor(wanted ? SDL_ENABLE : SDL_DISABLE);
  if (!wanted) return;
  auto it = p.cursors.find(wanted);
  if (it == p.cursors.end()) {
    const WORD number = systemCursorNumber(wanted);
    it = p.cursors.emplace(wanted, number ? SDL_CreateSystemCursor(sdlSystemCursor(number)) : pictureCursor(wanted)).first;
  }
  if (it->second) SDL_SetCursor(it->second);
}

void closeDisplayWhenEmpty() {
  Presenter& p = presenter();
  if (!p.shown.empty() || !p.timer) return;
  KillTimer(nullptr, p.timer);
  p.timer = 0;
  p.thread = 0;
  for (auto& [handle, cursor] : p.cursors)
    if (cursor) SDL_FreeCursor(cursor);
  p.cursors.clear();
  p.cursor = kNoCursorShown;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // what SDL opened besides (its bus connection) goes too
}

// The display names the window by its text (a task bar shows it), in UTF-8.
void followTitle(HWND hwnd, Shown& shown) {
  char text[256] = {};
  GetWindowTextA(hwnd, text, sizeof(text));
  if (shown.title == text) return;
  shown.title = text;
  wchar_t wide[256];
  const int count = MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 256);
  char utf8[256 * 4];
  if (count > 0 && WideCharToMultiByte(CP_UTF8, 0, wide, count, utf8, sizeof(utf8), nullptr, nullptr) > 0)
    SDL_SetWindowTitle(shown.window, utf8);
}

// FlashWindow inverts the caption in the window's own pixels; the display's attention is
// asked for once more each time the window flashes again.
void followFlashing(HWND hwnd, Shown& shown) {
  const int flashes = windowFlashCount(hwnd);
  if (flashes == shown.flashes) return;
  shown.flashes = flashes;
  SDL_FlashWindow(shown.window, SDL_FLASH_UNTIL_FOCUSED);
}

bool showable(HWND hwnd) { return IsWindow(hwnd) && IsWindowVisible(hwnd) && GetAncestor(hwnd, GA_ROOT) == hwnd; }

void keepInStep() {
  Presenter& p = presenter();
  for (auto it = p.shown.begin(); it != p.shown.end();) {
    auto next = std::next(it);
    RECT rect{};
    if (!showable(it->first) || !GetWindowRect(it->first, &rect) || rect.right <= rect.left || rect.bottom <= rect.top) {
      hide(it);
    } else {
      Shown& shown = it->second;
      if (rect.left != shown.rect.left || rect.top != shown.rect.top) SDL_SetWindowPosition(shown.window, rect.left, rect.top);
      if (rect.right - rect.left != shown.rect.right - shown.rect.left || rect.bottom - rect.top != shown.rect.bottom - shown.rect.top)
        SDL_SetWindowSize(shown.window, rect.right - rect.left, rect.bottom - rect.top);
      shown.rect = rect;
      copyPixels(it->first, shown);
      followTitle(it->first, shown);
      followFlashing(it->first, shown);
    }
    it = next;
  }
}

UINT virtualKeyOf(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + static_cast<UINT>(key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + static_cast<UINT>(key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<UINT>(key - SDLK_F1);
  switch (key) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    default: return 0;
  }
}

UINT buttonMessage(Uint8 button, bool down) {
  switch (button) {
    case SDL_BUTTON_LEFT: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case SDL_BUTTON_RIGHT: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case SDL_BUTTON_MIDDLE: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return 0;
  }
}

WPARAM mouseKeys() {
  const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
  const SDL_Keymod mods = SDL_GetModState();
  WPARAM keys = 0;
  if (buttons & SDL_BUTTON_LMASK) keys |= MK_LBUTTON;
  if (buttons & SDL_BUTTON_RMASK) keys |= MK_RBUTTON;
  if (buttons & SDL_BUTTON_MMASK) keys |= MK_MBUTTON;
  if (mods & KMOD_SHIFT) keys |= MK_SHIFT;
  if (mods & KMOD_CTRL) keys |= MK_CONTROL;
  return keys;
}

// A point of an SDL window on the screen, through the place of the window it shows.
bool screenPoint(Uint32 sdlWindowId, int x, int y, POINT& out) {
  HWND hwnd = windowOfSdl(sdlWindowId);
  if (!hwnd) return false;
  const RECT& rect = presenter().shown[hwnd].rect;
  out = POINT{rect.left + x, rect.top + y};
  return true;
}

// Text the keys do not type themselves (ASCII comes as WM_CHAR from TranslateMessage): each
// byte of its ANSI form goes to the focus window as WM_CHAR.
void typeText(const char* utf8) {
  bool ascii = true;
  for (const char* c = utf8; *c; ++c) ascii = ascii && static_cast<unsigned char>(*c) < 0x80;
  HWND focus = GetFocus();
  if (ascii || !focus) return;
  wchar_t wide[SDL_TEXTINPUTEVENT_TEXT_SIZE];
  const int count = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, SDL_TEXTINPUTEVENT_TEXT_SIZE);
  char ansi[SDL_TEXTINPUTEVENT_TEXT_SIZE * 2];
  const int bytes = count > 0 ? WideCharToMultiByte(CP_ACP, 0, wide, count - 1, ansi, sizeof ansi, nullptr, nullptr) : 0;
  for (int i = 0; i < bytes; ++i) PostMessage(focus, WM_CHAR, static_cast<BYTE>(ansi[i]), 1);
}

void deliver(const SDL_Event& event) {
  POINT at{};
  switch (event.type) {
    case SDL_MOUSEMOTION:
      if (screenPoint(event.motion.windowID, event.motion.x, event.motion.y, at)) injectMouse(WM_MOUSEMOVE, at, mouseKeys());
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (UINT message = buttonMessage(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
          message && screenPoint(event.button.windowID, event.button.x, event.button.y, at))
        injectMouse(message, at, mouseKeys());
      break;
    case SDL_MOUSEWHEEL: {
      int x = 0, y = 0;
      SDL_GetGlobalMouseState(&x, &y);
      const WPARAM delta = static_cast<WORD>(static_cast<short>(event.wheel.y * WHEEL_DELTA));
      injectMouse(WM_MOUSEWHEEL, POINT{x, y}, (delta << 16) | mouseKeys());
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (UINT vk = virtualKeyOf(event.key.keysym.sym)) injectKey(vk, event.type == SDL_KEYDOWN);
      break;
    case SDL_TEXTINPUT:
      typeText(event.text.text);
      break;
    default:
      break;
  }
}

void CALLBACK presentTick(HWND, UINT, UINT_PTR, DWORD) {
  keepInStep();
  showCursor();
  SDL_Event event;
  while (SDL_PollEvent(&event)) deliver(event);
  closeDisplayWhenEmpty();
}

bool openDisplay() {
  Presenter& p = presenter();
  if (p.thread) return p.thread == GetCurrentThreadId();
  if (!displayPresent()) return false;
  // A Windows program's windows leave the screen saver alone (and SDL would take the session
  // bus to hold it off, a connection it never gives back).
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The pixels are ours already: the display's own framebuffer, no GL renderer under it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The click that activates a window reaches it, as on Windows (WM_MOUSEACTIVATE decides).
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  p.timer = SetTimer(nullptr, 0, kPresentIntervalMs, presentTick);
  if (!p.timer) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  p.thread = GetCurrentThreadId();
  SDL_StartTextInput();
  setKeyToggled(VK_CAPITAL, (SDL_GetModState() & KMOD_CAPS) != 0);
  return true;
}

}  // namespace

bool displayPresent() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

void presentWindow(HWND hwnd) {
  HWND top = GetAncestor(hwnd, GA_ROOT);
  if (!top || !showable(top) || !openDisplay()) return;
  Presenter& p = presenter();
  auto it = p.shown.find(top);
  if (it == p.shown.end()) {
    RECT rect{};
    GetWindowRect(top, &rect);
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    SDL_Window* window = SDL_CreateWindow("", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    if (!window) return;
    it = p.shown.emplace(top, Shown{window, rect, windowFlashCount(top), {}}).first;
    followTitle(top, it->second);
  }
  copyPixels(top, it->second);
}

}  // namespace pf::gdi
