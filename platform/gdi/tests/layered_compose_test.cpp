// What a window shows: the window region, a layered window's colour key and constant alpha,
// and per-pixel alpha handed over by UpdateLayeredWindow, position and size included.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "pf/compose.h"
#include "pf/user.h"

namespace {

// Draws known colours into small popup windows and reads single points of what pf::composeWindow
// makes of them, as alpha, red, green, blue from the high byte down. The fixture registers one
// window class for each test; create makes the windows and remembers them, paint fills them, and
// shown composes afresh on each call, so it reflects the state at that moment. At the end the
// windows are destroyed before the class is unregistered, because a class with living windows
// cannot be removed.
class Layered : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "TqLayered";
    RegisterClassEx(&wc);
  }
  void TearDown() override {
    for (HWND w : made_) DestroyWindow(w);
    UnregisterClass("TqLayered", nullptr);
  }
  HWND create(DWORD exStyle) {
    HWND w = CreateWindowEx(exStyle, "TqLayered", "", WS_POPUP | WS_VISIBLE, 10, 10, 20, 10, nullptr, nullptr,
                            nullptr, nullptr);
    made_.push_back(w);
    // Lets the messages from creation run out before a test draws.
    pf::pumpUntilIdle();
    return w;
  }
  // Left half red, right half blue, drawn the ordinary way (GDI leaves alpha 0).
  static void paint(HWND w) {
    HDC dc = GetDC(w);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT left{0, 0, 10, 10}, right{10, 0, 20, 10};
    FillRect(dc, &left, red);
    FillRect(dc, &right, blue);
    DeleteObject(red);
    DeleteObject(blue);
    ReleaseDC(w, dc);
  }
  static uint32_t shown(HWND w, int x, int y) { return pf::composeWindow(w)->rawAt(x, y); }
  std::vector<HWND> made_;
};

TEST_F(Layered, OrdinaryWindowsAreOpaqueInsideTheirRegion) {
  HWND w = create(0);
  paint(w);
  EXPECT_EQ(shown(w, 2, 2), 0xFFFF0000u);
  EXPECT_EQ(shown(w, 15, 2), 0xFF0000FFu);
  // A successful call hands the region to the system, so it is not deleted here. The point (7, 7)
  // is still in the painted red half but outside the 5 by 5 region.
  SetWindowRgn(w, CreateRectRgn(0, 0, 5, 5), FALSE);
  EXPECT_EQ(shown(w, 2, 2), 0xFFFF0000u);
  EXPECT_EQ(shown(w, 7, 7), 0u);
}

TEST_F(Layered, ColourKeyAndConstantAlpha) {
  HWND w = create(WS_EX_LAYERED);
  paint(w);
  EXPECT_EQ(shown(w, 2, 2), 0u);  // no attributes yet: nothing shows
  COLORREF key = 0;
  BYTE alpha = 0;
  DWORD flags = 0;
  EXPECT_FALSE(GetLayeredWindowAttributes(w, &key, &alpha, &flags));
  EXPECT_FALSE(SetLayeredWindowAttributes(create(0), 0, 128, LWA_ALPHA));  // not layered
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // The expected values keep the colour straight and put the window's alpha on top: 128 turns red
  // into 0x80FF0000. In the second case alpha 0 has no effect, since LWA_ALPHA is not set, yet it
  // is read back as given. A COLORREF has red in its low byte, unlike the composed values.
  struct Case {
    COLORREF key;
    BYTE alpha;
    DWORD flags;
    uint32_t red, blue;
  };
  for (const Case& c : std::vector<Case>{
           {0, 128, LWA_ALPHA, 0x80FF0000u, 0x800000FFu},
           {RGB(255, 0, 0), 0, LWA_COLORKEY, 0u, 0xFF0000FFu},
           {RGB(0, 0, 255), 64, LWA_COLORKEY | LWA_ALPHA, 0x40FF0000u, 0u},
       }) {
    ASSERT_TRUE(SetLayeredWindowAttributes(w, c.key, c.alpha, c.flags));
    paint(w);
    EXPECT_EQ(shown(w, 2, 2), c.red) << c.flags;
    EXPECT_EQ(shown(w, 15, 2), c.blue) << c.flags;
    ASSERT_TRUE(GetLayeredWindowAttributes(w, &key, &alpha, &flags));
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(alpha, c.alpha);
    EXPECT_EQ(flags, c.flags);
  }
}

TEST_F(Layered, UpdateLayeredWindowShowsPremultipliedPixelsAtItsPositionAndSize) {
  HWND w = create(WS_EX_LAYERED);
  BITMAPINFO bi{};
  // The negative height puts the top row first in memory, so pixels[4] begins row 1.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  const uint32_t pixels[8] = {0x80400000u, 0xFF00FF00u, 0x00000000u, 0xFF0000FFu,
                              0x80400000u, 0xFF00FF00u, 0x00000000u, 0xFF0000FFu};
  std::memcpy(bits, pixels, sizeof(pixels));
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, dib);
  POINT at{300, 200}, from{0, 0};
  SIZE size{4, 2};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(w, nullptr, &at, &size, mem, &from, 0, &blend, ULW_ALPHA));
  RECT r{};
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 200);
  EXPECT_EQ(r.right - r.left, 4);
  EXPECT_EQ(r.bottom - r.top, 2);
  // The stored red 0x40 at alpha 0x80 is 64 * 255 / 128, about 128, once the premultiplication is
  // undone.
  EXPECT_EQ(shown(w, 0, 0), 0x80800000u);  // half-covered red, straight colour
  EXPECT_EQ(shown(w, 1, 1), 0xFF00FF00u);
  EXPECT_EQ(shown(w, 2, 0), 0u);
  EXPECT_FALSE(GetLayeredWindowAttributes(w, nullptr, nullptr, nullptr));  // per-pixel windows have none

  blend.SourceConstantAlpha = 128;
  // Null position and size leave the window where it is. The constant multiplies the pixel's
  // alpha: 128 * 128 / 255 gives 0x40, while the straight red stays 0x80.
  ASSERT_TRUE(UpdateLayeredWindow(w, nullptr, nullptr, nullptr, mem, &from, 0, &blend, ULW_ALPHA));
  EXPECT_EQ(shown(w, 0, 0), 0x40800000u);
  EXPECT_EQ(shown(w, 3, 0), 0x800000FFu);
  // With only a colour key, the green pixel vanishes and blue shows at full alpha, so the constant
  // of 128 from the last update no longer counts.
  ASSERT_TRUE(UpdateLayeredWindow(w, nullptr, nullptr, nullptr, mem, &from, RGB(0, 255, 0), nullptr, ULW_COLORKEY));
  EXPECT_EQ(shown(w, 1, 0), 0u);
  EXPECT_EQ(shown(w, 3, 0), 0xFF0000FFu);
  EXPECT_FALSE(UpdateLayeredWindow(w, nullptr, nullptr, nullptr, mem, &from, 0, nullptr, ULW_ALPHA));
  // The bitmap must be out of the device context before it can be deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(dib);
}

}  // namespace
