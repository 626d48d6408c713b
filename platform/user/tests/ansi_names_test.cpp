// The ANSI names: the system's code calls both forms an ANSI build of Windows' headers gives,
// the A name and the plain name standing for it. Here every window and drawing call is made
// by its A name, with the A records.
#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "pf/user.h"

namespace {

// The plain record names must be the very same types as the A ones, not just alike, or a program
// that mixes both spellings would not compile.
static_assert(std::is_same_v<WNDCLASS, WNDCLASSA> && std::is_same_v<WNDCLASSEX, WNDCLASSEXA>);
static_assert(std::is_same_v<CREATESTRUCT, CREATESTRUCTA> && std::is_same_v<LOGFONT, LOGFONTA>);
static_assert(std::is_same_v<TEXTMETRIC, TEXTMETRICA> && std::is_same_v<URL_COMPONENTS, URL_COMPONENTSA>);

// Holds the pointer that WM_CREATE carried, not a copy of the text.
const char* g_createdName = nullptr;

LRESULT CALLBACK AnsiProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) g_createdName = reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpszName;
  // One more than lParam: an answer of 42 to 41 can only come from here, as DefWindowProcA answers
  // WM_APP with 0.
  if (msg == WM_APP) return static_cast<LRESULT>(lParam + 1);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST(AnsiNames, WindowsMessagesAndDrawingByTheirANames) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = AnsiProc;
  wc.lpszClassName = "TqAnsi";
  ASSERT_NE(RegisterClassA(&wc), 0);
  WNDCLASSEXA info{};
  info.cbSize = sizeof(info);
  EXPECT_TRUE(GetClassInfoExA(nullptr, "TqAnsi", &info));
  HWND hwnd = CreateWindowExA(0, "TqAnsi", "窗口", WS_POPUP, 0, 0, 100, 40, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_STREQ(g_createdName, "窗口");
  EXPECT_EQ(FindWindowA("TqAnsi", "窗口"), hwnd);
  char text[32] = {};
  // The length is in bytes without the terminator: two characters of two bytes each make 4.
  EXPECT_EQ(GetWindowTextA(hwnd, text, sizeof text), 4);
  EXPECT_TRUE(SetWindowTextA(hwnd, "abc"));
  EXPECT_EQ(GetWindowTextLengthA(hwnd), 3);
  EXPECT_EQ(GetClassNameA(hwnd, text, sizeof text), 6);
  EXPECT_EQ(SendMessageA(hwnd, WM_APP, 0, 41), 42);
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutA(hwnd, WM_APP, 0, 1, SMTO_NORMAL, 100, &answer));
  EXPECT_EQ(answer, 2u);
  EXPECT_EQ(CallWindowProcA(AnsiProc, hwnd, WM_APP, 0, 2), 3);
  EXPECT_TRUE(PostMessageA(hwnd, WM_APP, 0, 0));
  // The filter WM_APP to WM_APP takes the posted message alone. Dispatching it then returns the
  // procedure's own answer, 0 + 1.
  MSG m{};
  EXPECT_TRUE(PeekMessageA(&m, hwnd, WM_APP, WM_APP, PM_REMOVE));
  EXPECT_EQ(DispatchMessageA(&m), 1);
  EXPECT_TRUE(SetPropA(hwnd, "prop", reinterpret_cast<HANDLE>(7)));
  EXPECT_EQ(GetPropA(hwnd, "prop"), reinterpret_cast<HANDLE>(7));
  EXPECT_EQ(RemovePropA(hwnd, "prop"), reinterpret_cast<HANDLE>(7));
  // The setter returns the value it replaces, 0 in a new window, so the 5 shows only in the next
  // call.
  EXPECT_EQ(SetWindowLongPtrA(hwnd, GWLP_USERDATA, 5), 0);
  EXPECT_EQ(GetWindowLongA(hwnd, GWL_USERDATA), 5);

  HDC dc = GetDC(hwnd);
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  ASSERT_NE(font, nullptr);
  LOGFONTA log{};
  EXPECT_EQ(GetObjectA(font, sizeof log, &log), static_cast<int>(sizeof log));
  EXPECT_STREQ(log.lfFaceName, "宋体");
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, 100, 40};
  // DT_CALCRECT measures without drawing, and the result is the height of the text.
  EXPECT_GT(DrawTextA(dc, "文字", -1, &r, DT_CALCRECT | DT_SINGLELINE), 0);
  TEXTMETRICA tm{};
  EXPECT_TRUE(GetTextMetricsA(dc, &tm));
  // The font must leave the DC before it is deleted, and the DC is released last.
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(hwnd, dc);
  EXPECT_NE(LoadImageA(nullptr, MAKEINTRESOURCEA(32512), IMAGE_CURSOR, 0, 0, LR_SHARED), nullptr);

  // MessageBoxA takes this answer instead of waiting for a user, so it has to be set before the
  // call.
  pf::setMessageBoxAnswer(IDOK);
  EXPECT_EQ(MessageBoxA(hwnd, "内容", "标题", MB_OK), IDOK);
  pf::setMessageBoxAnswer(0);
  // The window goes first, since a class with a living window cannot be unregistered.
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_TRUE(UnregisterClassA("TqAnsi", nullptr));
}

}  // namespace
