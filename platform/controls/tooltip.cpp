// The "tooltips_class32" class: tools (a rectangle of a window, or a whole window) with their
// texts; the mouse moves it is relayed (TTM_RELAYEVENT) show the tool's tip after the initial
// delay and hide it after the auto-pop delay, both on the layer's clock.
#include "internal.h"

#include <algorithm>
#include <vector>

namespace pf::controls {
namespace {

// Keeps a list of tools and shows one tip window for whichever tool the mouse rests on. Relayed
// mouse messages go through relay, which finds the tool with toolAt, notes it as pending and
// starts the show timer. When that timer fires, show sizes and places the window and starts the
// hide timer. Tools are referred to by their index in the list, both as pending and as shown, with
// -1 for none. The owner has to relay mouse messages, since the tip window takes no mouse input
// itself.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kHideTimer = 2;

struct Tool {
  UINT flags = 0;
  HWND window = nullptr;
  // With TTF_IDISHWND this holds a window handle and toolAt ignores rect. Otherwise it is the
  // caller's number for the tool. Together with window it identifies the tool.
  UINT_PTR id = 0;
  RECT rect{};
  std::string text;
};

struct ToolTip {
  HFONT font = nullptr;
  std::vector<Tool> tools;
  bool active = true;
  int pending = -1;  // the tool the mouse rests on
  // Index of the tool whose tip is on screen, or -1. It can be -1 while pending is set: before the
  // initial delay has passed, and after the tip has timed out.
  int shown = -1;
  // Indexed by the TTDT_ constants. The values are read when a timer starts, so a change doesn't
  // affect one already running.
  UINT delays[4] = {0, 100, 5000, 500};  // automatic, reshow, auto-pop, initial
};

bool sameTool(const Tool& tool, HWND window, UINT_PTR id) { return tool.window == window && tool.id == id; }

int findTool(const ToolTip& tt, const TOOLINFOA& info) {
  for (size_t i = 0; i < tt.tools.size(); ++i)
    if (sameTool(tt.tools[i], info.hwnd, info.uId)) return static_cast<int>(i);
  return -1;
}

// The tool under a point of `window` (client coordinates).
int toolAt(const ToolTip& tt, HWND window, POINT p) {
  // The first match wins, so where rectangles overlap the tool added earlier gets the tip.
  for (size_t i = 0; i < tt.tools.size(); ++i) {
    const Tool& tool = tt.tools[i];
    if (tool.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(tool.id) == window) return static_cast<int>(i);
    } else if (tool.window == window && PtInRect(&tool.rect, p)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Leaves pending alone. After a timeout the mouse still rests on the same tool, and relay starts
// no new tip until it has moved to another tool or off this one.
void hide(HWND hwnd, ToolTip& tt) {
  KillTimer(hwnd, kShowTimer);
  KillTimer(hwnd, kHideTimer);
  tt.shown = -1;
  ShowWindow(hwnd, SW_HIDE);
}

void show(HWND hwnd, ToolTip& tt, int index) {
  const Tool& tool = tt.tools[static_cast<size_t>(index)];
  // A tool without text shows nothing, and shown stays as it was.
  if (tool.text.empty()) return;
  SIZE size{};
  {
    ClientDC dc(hwnd, tt.font);
    // Text wraps at a width of 400. The margins added below match the inset in paint: text of 100
    // by 13 gives a window of 108 by 19, and taking 4 and 3 off each side leaves 100 by 13 again.
    RECT measure{0, 0, 400, 0};
    DrawTextA(dc.get(), tool.text.c_str(), -1, &measure, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
    size = SIZE{measure.right + 8, measure.bottom + 6};
  }
  POINT at{};
  GetCursorPos(&at);
  // Places the tip 20 pixels below the cursor position, and SWP_NOACTIVATE keeps the focus where
  // it is.
  SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y + 20, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  tt.shown = index;
  InvalidateRect(hwnd, nullptr, TRUE);
  SetTimer(hwnd, kHideTimer, tt.delays[TTDT_AUTOPOP], nullptr);
}

void relay(HWND hwnd, ToolTip& tt, const MSG& msg) {
  if (!tt.active) return;
  switch (msg.message) {
    case WM_MOUSEMOVE: {
      POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
      const int index = toolAt(tt, msg.hwnd, p);
      // Moves within the same tool end here. Without this, each small movement would restart the
      // initial delay.
      if (index == tt.pending) return;
      tt.pending = index;
      if (tt.shown >= 0) hide(hwnd, tt);
      // Setting a timer with the same id replaces the running one, so going quickly from tool to
      // tool keeps pushing the tip back. Off all tools an old timer may still fire, but the
      // WM_TIMER case checks pending first.
      if (index >= 0) SetTimer(hwnd, kShowTimer, tt.delays[TTDT_INITIAL], nullptr);
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSELEAVE:
      tt.pending = -1;
      hide(hwnd, tt);
      return;
    default: return;
  }
}

void toolFromInfo(Tool& tool, const TOOLINFOA& info) {
  tool.flags = info.uFlags;
  tool.window = info.hwnd;
  tool.id = info.uId;
  tool.rect = info.rect;
  // lpszText may carry a string resource number instead of a pointer, and must not be read as text
  // then. Such a number is loaded from hinst below; if that fails the text stays empty.
  tool.text = info.lpszText && !IS_INTRESOURCE(info.lpszText) ? info.lpszText : "";
  if (info.lpszText && IS_INTRESOURCE(info.lpszText)) {
    char text[512];
    if (LoadStringA(info.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info.lpszText)), text, sizeof(text)))
      tool.text = text;
  }
}

void paint(HWND hwnd, ToolTip& tt) {
  PaintDC dc(hwnd, tt.font);
  HDC hdc = dc.get();
  FillRect(hdc, &dc.client(), GetSysColorBrush(COLOR_INFOBK));
  FrameRect(hdc, &dc.client(), GetSysColorBrush(COLOR_WINDOWTEXT));
  if (tt.shown < 0) return;
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_INFOTEXT));
  RECT text = dc.client();
  InflateRect(&text, -4, -3);
  DrawTextA(hdc, tt.tools[static_cast<size_t>(tt.shown)].text.c_str(), -1, &text, DT_NOPREFIX | DT_WORDBREAK);
}

LRESULT CALLBACK toolTipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ToolTip* tt = stateFor<ToolTip>(hwnd, message);
  if (!tt) return DefWindowProc(hwnd, message, wParam, lParam);
  LRESULT result = 0;
  if (fontAndTextMessage(hwnd, tt->font, message, wParam, lParam, &result)) return result;
  auto* info = reinterpret_cast<TOOLINFOA*>(lParam);
  switch (message) {
    case WM_NCDESTROY: deleteState<ToolTip>(hwnd); return 0;
    case WM_PAINT: paint(hwnd, *tt); return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // Lets mouse input pass through to windows of the same thread beneath the tip.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_TIMER:
      if (wParam == kShowTimer) {
        // Windows timers repeat, so this one is stopped to make it fire once.
        KillTimer(hwnd, kShowTimer);
        if (tt->pending >= 0 && tt->active) show(hwnd, *tt, tt->pending);
      } else if (wParam == kHideTimer) {
        hide(hwnd, *tt);
      }
      return 0;
    case TTM_ACTIVATE:
      tt->active = wParam != 0;
      if (!tt->active) hide(hwnd, *tt);
      return 0;
    case TTM_SETDELAYTIME: {
      // A negative low word counts as 0: 0xFFFF reads as -1.
      const UINT value = static_cast<short>(LOWORD(lParam)) < 0 ? 0 : LOWORD(lParam);
      if (wParam == TTDT_AUTOMATIC) {
        // One value sets all three delays. 500, also used for 0, gives 500 initial, 5000 auto-pop
        // and 100 reshow, the same as the defaults.
        const UINT initial = value ? value : 500;
        tt->delays[TTDT_INITIAL] = initial;
        tt->delays[TTDT_AUTOPOP] = initial * 10;
        tt->delays[TTDT_RESHOW] = initial / 5;
      } else if (wParam <= TTDT_INITIAL) {
        tt->delays[wParam] = value;
      }
      return 0;
    }
    case TTM_GETDELAYTIME: return wParam <= TTDT_INITIAL ? tt->delays[wParam] : 0;
    case TTM_ADDTOOLA: {
      if (!info || info->cbSize < sizeof(TOOLINFOA)) return FALSE;
      Tool tool;
      toolFromInfo(tool, *info);
      int existing = findTool(*tt, *info);
      // Adding a known tool again replaces it in place, so its index, and with it pending and
      // shown, stays valid.
      if (existing >= 0) tt->tools[static_cast<size_t>(existing)] = tool;
      else tt->tools.push_back(tool);
      return TRUE;
    }
    case TTM_DELTOOLA: {
      int index = info ? findTool(*tt, *info) : -1;
      if (index < 0) return 0;
      if (index == tt->shown || index == tt->pending) {
        tt->pending = -1;
        hide(hwnd, *tt);
      }
      tt->tools.erase(tt->tools.begin() + index);
      return 0;
    }
    case TTM_NEWTOOLRECTA: {
      int index = info ? findTool(*tt, *info) : -1;
      if (index >= 0) tt->tools[static_cast<size_t>(index)].rect = info->rect;
      return 0;
    }
    case TTM_UPDATETIPTEXTA: {
      int index = info ? findTool(*tt, *info) : -1;
      if (index < 0) return 0;
      tt->tools[static_cast<size_t>(index)].text = info->lpszText && !IS_INTRESOURCE(info->lpszText) ? info->lpszText : "";
      if (index == tt->shown) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case TTM_GETTEXTA: {
      int index = info ? findTool(*tt, *info) : -1;
      if (index < 0 || !info->lpszText) return 0;
      // The cap keeps the cast to int in range. The caller's buffer must hold as many characters
      // as this size.
      const int size = wParam ? static_cast<int>(std::min<WPARAM>(wParam, 0x10000)) : 80;  // 80 without a size
      return copyToBuffer(tt->tools[static_cast<size_t>(index)].text, info->lpszText, size);
    }
    case TTM_GETTOOLINFOA: {
      int index = info ? findTool(*tt, *info) : -1;
      if (index < 0) return FALSE;
      const Tool& tool = tt->tools[static_cast<size_t>(index)];
      info->uFlags = tool.flags;
      info->rect = tool.rect;
      return TRUE;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(tt->tools.size());
    case TTM_RELAYEVENT:
      if (lParam) relay(hwnd, *tt, *reinterpret_cast<const MSG*>(lParam));
      return 0;
    case TTM_POP:
      tt->pending = -1;
      hide(hwnd, *tt);
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

const bool g_registered = registerControlClass(TOOLTIPS_CLASS, toolTipProc, CS_SAVEBITS, IDC_ARROW);

}  // namespace
}  // namespace pf::controls
