// What Chromeset's window tests share: the process's skin managers at the default skin colour,
// pixels of what a top-level window shows, and mouse input at client points.
#pragma once

#include "BitImage.h"
#include "ChromesetModule.h"
#include "SkinRenderManager.h"
#include "SkinResourceManager.h"
#include "SkinTestDialog.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include "pf/gdi.h"
#include "pf/user.h"

namespace chromeset_test {

class SkinFixture : public ::testing::Test {
 protected:
  CSkinRenderManager render;
  CSkinResourceManager resources;

  void SetUp() override {
    ASSERT_EQ(CSkinRenderManager::GetInstance(), &render);
    ASSERT_EQ(CSkinResourceManager::GetInstance(), &resources);
    resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0});
  }
  void TearDown() override { pf::pumpUntilIdle(); }

  static void skin(WORD hue, double s = 0.0, double b = 0.0) {
    CSkinResourceManager::GetInstance()->SetSkinResource(tagSkinRenderInfo{hue, s, b});
  }
};

// A skinned dialog made from its template and shown, at the default skin colour.
template <class Dialog, UINT nTemplate>
class ShownDialogFixture : public SkinFixture {
 protected:
  Dialog dialog;

  void SetUp() override {
    SkinFixture::SetUp();
    ASSERT_TRUE(dialog.Create(nTemplate));
    dialog.ShowWindow(SW_SHOW);
    pf::pumpUntilIdle();
  }
  void TearDown() override {
    if (dialog.GetSafeHwnd()) dialog.DestroyWindow();
    SkinFixture::TearDown();
  }
};

using TestDialogFixture = ShownDialogFixture<CSkinTestDialog, IDD_SKIN_TEST>;

// A pixel of what the top-level window shows, at a point of its window rectangle.
inline COLORREF shownPixel(HWND topLevel, int x, int y) {
  pf::pumpUntilIdle();
  auto surface = pf::gdi::windowSurface(topLevel);
  if (!surface || x < 0 || y < 0 || x >= surface->width || y >= surface->height) return CLR_INVALID;
  const uint32_t p = surface->rawAt(x, y);
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

inline POINT screenPoint(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  return p;
}

inline void mouse(UINT message, HWND hwnd, int x, int y, WPARAM keys = 0) {
  pf::injectMouse(message, screenPoint(hwnd, x, y), keys);
  pf::pumpUntilIdle();
}

// Mouse input at a screen point, handled before the next is aimed (a press may capture the
// mouse, and the moves and the release then go to the capturing window).
inline void mouseAt(UINT message, POINT screen, WPARAM keys = 0) {
  pf::injectMouse(message, screen, keys);
  pf::pumpUntilIdle();
}

inline void clickAt(POINT screen) {
  mouseAt(WM_MOUSEMOVE, screen);
  mouseAt(WM_LBUTTONDOWN, screen, MK_LBUTTON);
  mouseAt(WM_LBUTTONUP, screen);
}

inline void dragAt(POINT from, POINT to) {
  mouseAt(WM_MOUSEMOVE, from);
  mouseAt(WM_LBUTTONDOWN, from, MK_LBUTTON);
  mouseAt(WM_MOUSEMOVE, to, MK_LBUTTON);
  mouseAt(WM_LBUTTONUP, to);
}

inline void click(HWND hwnd, int x, int y) {
  mouse(WM_MOUSEMOVE, hwnd, x, y);
  mouse(WM_LBUTTONDOWN, hwnd, x, y, MK_LBUTTON);
  mouse(WM_LBUTTONUP, hwnd, x, y);
}

// A pixel of a bitmap resource of Chromeset, recoloured at the skin hue given.
inline COLORREF bitmapPixel(UINT uBitmap, int x, int y, WORD wHue = DEFAULT_SKIN_HUE) {
  CBitImage image;
  image.LoadFromResource(ChromesetInstance(), uBitmap);
  if (image.IsNull()) return CLR_INVALID;
  CSkinRenderManager recolour;
  recolour.SetSkinRenderInfo(tagSkinRenderInfo{wHue, 0.0, 0.0});
  recolour.RenderImage(image);
  return image.GetPixel(x, y);
}

}  // namespace chromeset_test
