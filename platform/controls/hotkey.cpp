// The "msctls_hotkey32" class: the key combination the user presses, kept as the virtual key
// in the low byte and the HOTKEYF_* modifiers in the high byte, shown as "Ctrl + Alt + K".
#include "internal.h"

namespace pf::controls {
namespace {

struct HotKey {
  HFONT font = nullptr;
  WORD value = 0;
};

std::string keyName(UINT vk) {
  // The virtual keys of digits and Latin letters equal their character codes, so the value is its
  // own name.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, static_cast<char>(vk));
  if (vk >= VK_F1 && vk <= VK_F12) return "F" + std::to_string(vk - VK_F1 + 1);
  switch (vk) {
    case VK_SPACE: return "Space";
    case VK_HOME: return "Home";
    case VK_END: return "End";
    case VK_INSERT: return "Ins";
    case VK_DELETE: return "Del";
    case VK_PRIOR: return "PgUp";
    case VK_NEXT: return "PgDn";
    case VK_LEFT: return "Left";
    case VK_RIGHT: return "Right";
    case VK_UP: return "Up";
    case VK_DOWN: return "Down";
    // A key without a name here shows its number, such as "#186". Zero means no key and gives an
    // empty name.
    default: return vk ? "#" + std::to_string(vk) : std::string();
  }
}

// The modifiers appear in a fixed order, whatever order they were pressed in: 0x064B gives "Ctrl +
// Alt + K". A value of 0 shows the word for "none", and modifiers without a key keep their
// trailing " + ".
std::string describe(WORD value) {
  const BYTE modifiers = HIBYTE(value);
  std::string text;
  if (modifiers & HOTKEYF_CONTROL) text += "Ctrl + ";
  if (modifiers & HOTKEYF_SHIFT) text += "Shift + ";
  if (modifiers & HOTKEYF_ALT) text += "Alt + ";
  const std::string key = keyName(LOBYTE(value));
  return key.empty() ? (text.empty() ? "无" : text) : text + key;
}

bool isModifierKey(UINT vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU; }

BYTE heldModifiers() {
  BYTE modifiers = 0;
  // A negative result means the high bit is set, that is, the key is down.
  if (GetKeyState(VK_SHIFT) < 0) modifiers |= HOTKEYF_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) modifiers |= HOTKEYF_CONTROL;
  if (GetKeyState(VK_MENU) < 0) modifiers |= HOTKEYF_ALT;
  return modifiers;
}

// An equal value returns early, so a held key that repeats causes neither a repaint nor another
// EN_CHANGE.
void setValue(HWND hwnd, HotKey& hk, WORD value, bool notify) {
  if (value == hk.value) return;
  hk.value = value;
  InvalidateRect(hwnd, nullptr, TRUE);
  if (notify) notifyParent(hwnd, EN_CHANGE);
}

LRESULT CALLBACK hotKeyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HotKey* hk = stateFor<HotKey>(hwnd, message);
  if (!hk) return DefWindowProc(hwnd, message, wParam, lParam);
  LRESULT result = 0;
  // WM_SETTEXT is kept from the shared handler and reaches DefWindowProc; what is painted comes
  // from the value, not from the window text.
  if (message != WM_SETTEXT && fontAndTextMessage(hwnd, hk->font, message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_NCDESTROY: deleteState<HotKey>(hwnd); return 0;
    case WM_PAINT: {
      PaintDC dc(hwnd, hk->font);
      FillRect(dc.get(), &dc.client(), GetSysColorBrush(COLOR_WINDOW));
      RECT frame = dc.client();
      DrawEdge(dc.get(), &frame, EDGE_SUNKEN, BF_RECT);
      SetBkMode(dc.get(), TRANSPARENT);
      SetTextColor(dc.get(), GetSysColor(COLOR_WINDOWTEXT));
      RECT text{frame.left + 4, frame.top, frame.right - 4, frame.bottom};
      DrawTextA(dc.get(), describe(hk->value).c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      return 0;
    }
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    // Asks the dialog manager for the arrow keys, which would otherwise move the focus instead of
    // being recorded.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_KEYDOWN:
    // Combinations with Alt arrive as WM_SYSKEYDOWN. Returning 0 keeps them from DefWindowProc, so
    // Alt+F4 is recorded and does not close the window.
    case WM_SYSKEYDOWN: {
      const UINT vk = static_cast<UINT>(wParam);
      // Backspace or Delete alone clears the value, while Ctrl+Delete is stored like other
      // combinations. A modifier pressed by itself leaves the value as it is.
      if ((vk == VK_BACK || vk == VK_DELETE) && !heldModifiers()) setValue(hwnd, *hk, 0, true);
      else if (!isModifierKey(vk)) setValue(hwnd, *hk, MAKEWORD(vk, heldModifiers()), true);
      return 0;
    }
    case WM_CHAR:
    // The key was handled when it went down; passing on the Alt characters would start a menu
    // search.
    case WM_SYSCHAR: return 0;
    // A value set by the program sends no EN_CHANGE; only key presses do.
    case HKM_SETHOTKEY: setValue(hwnd, *hk, static_cast<WORD>(wParam), false); return 0;
    case HKM_GETHOTKEY: return hk->value;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

const bool g_registered = registerControlClass(HOTKEY_CLASS, hotKeyProc, 0, IDC_ARROW);

}  // namespace
}  // namespace pf::controls
