/*
 * Checks that CTQService registers hot keys given as packed words and that it puts text on the
 * clipboard. The fixture owns a tiny popup window whose procedure stores the ID of an arriving hot
 * key in the window's user data. Press clears that slot, simulates the key, drains the message
 * queue and reads the slot back, so the IDs used here must not be 0.
 */
#include "TQService.h"

#include <windows.h>

#include "pf/user.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr UINT kKeyF8 = 0x77;
constexpr UINT kKeyF12 = 0x7B;

// The window keeps the ID of the last hot key that reached it.
LRESULT CALLBACK HotKeyWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HOTKEY) SetWindowLongPtr(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class HotKeyWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = HotKeyWindowProc;
    windowClass.lpszClassName = "TqServiceHotKeys";
    // The class outlives a single test, so a later SetUp may find it already registered. The
    // result is ignored for that reason, and the window handle is what gets checked.
    RegisterClass(&windowClass);
    hwnd_ = CreateWindowEx(0, "TqServiceHotKeys", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
  }
  void TearDown() override { DestroyWindow(hwnd_); }

  // The ID the window received for the key with the system's modifier flags, 0 for none.
  LONG_PTR Press(UINT modifiers, UINT virtualKey) {
    SetWindowLongPtr(hwnd_, GWLP_USERDATA, 0);
    pf::pressHotKey(modifiers, virtualKey);
    pf::pumpUntilIdle();
    return GetWindowLongPtr(hwnd_, GWLP_USERDATA);
  }

  HWND hwnd_ = nullptr;
};

TEST_F(HotKeyWindow, TranslatesTheHotKeyControlsModifiers) {
  struct Case {
    WORD hotKey;
    UINT modifiers;
    UINT virtualKey;
  };
  // The low byte is the virtual key and the high byte the hot key control's flags: 0x0541 splits
  // into 0x05, shift 1 plus alt 4, and 0x41, 'A'. The system numbers its flags differently
  // (MOD_ALT is 1, MOD_SHIFT is 4), so the byte cannot be passed on unchanged.
  const Case cases[] = {
      {0x027B, MOD_CONTROL, kKeyF12},
      {0x0077, 0, kKeyF8},
      {0x0541, MOD_SHIFT | MOD_ALT, 'A'},
      {0x0A42, MOD_CONTROL, 'B'},  // the extended-key flag is ignored
  };
  UINT id = 1;
  for (const Case& c : cases) {
    ASSERT_TRUE(CTQService::RegisterHotKey(hwnd_, id, c.hotKey)) << std::hex << c.hotKey;
    EXPECT_EQ(Press(c.modifiers, c.virtualKey), static_cast<LONG_PTR>(id)) << std::hex << c.hotKey;
    // Modifiers must match exactly: the same key with the Windows key added is another
    // combination.
    EXPECT_EQ(Press(c.modifiers | MOD_WIN, c.virtualKey), 0) << std::hex << c.hotKey;
    EXPECT_TRUE(CTQService::UnRegisterHotKey(hwnd_, id));
    EXPECT_EQ(Press(c.modifiers, c.virtualKey), 0) << std::hex << c.hotKey;
    ++id;
  }
}

TEST_F(HotKeyWindow, RefusesACombinationAnotherWindowHolds) {
  HWND other = CreateWindowEx(0, "TqServiceHotKeys", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(CTQService::RegisterHotKey(other, 5, 0x027B));
  EXPECT_FALSE(CTQService::RegisterHotKey(hwnd_, 6, 0x027B));
  DestroyWindow(other);
}

TEST(SetClipboardString, PutsPlainAnsiTextOnTheClipboard) {
  EXPECT_TRUE(CTQService::SetClipboardString("桔川 12345"));
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle stays the clipboard's property, so it is locked and unlocked but not freed, and it
  // is read before CloseClipboard.
  HANDLE data = GetClipboardData(CF_TEXT);
  ASSERT_NE(data, nullptr);
  const char* text = static_cast<const char*>(GlobalLock(data));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "桔川 12345");
  GlobalUnlock(data);
  CloseClipboard();
}

}  // namespace
