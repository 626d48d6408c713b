// What Facework's tests share: the skin managers and the face service of the process, and a
// white 32-bit canvas to draw on and read back.
#pragma once

#include "FaceItemControl.h"
#include "BoxProbe.h"
#include "SkinFixture.h"

#include <atlimage.h>

#include <functional>
#include <vector>

namespace facework_test {

using chromeset_test::click;
using chromeset_test::mouse;
using chromeset_test::shownPixel;

class Canvas {
 public:
  Canvas(int nWidth, int nHeight, COLORREF crFill = RGB(255, 255, 255)) {
    m_Image.Create(nWidth, nHeight, 32);
    m_pDC = CDC::FromHandle(m_Image.GetDC());
    m_pDC->FillSolidRect(0, 0, nWidth, nHeight, crFill);
  }
  ~Canvas() { m_Image.ReleaseDC(); }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  CDC* DC() { return m_pDC; }
  COLORREF Pixel(int x, int y) const { return m_Image.GetPixel(x, y); }
  // Whether the block of `other` at (xOther, yOther) equals this canvas's block at (x, y).
  bool SameBlock(int x, int y, const Canvas& other, int xOther, int yOther, int cx, int cy) const {
    for (int j = 0; j < cy; ++j)
      for (int i = 0; i < cx; ++i)
        if (Pixel(x + i, y + j) != other.Pixel(xOther + i, yOther + j)) return false;
    return true;
  }
  bool AllPixels(COLORREF crColor) const {
    for (int y = 0; y < m_Image.GetHeight(); ++y)
      for (int x = 0; x < m_Image.GetWidth(); ++x)
        if (Pixel(x, y) != crColor) return false;
    return true;
  }

 private:
  CImage m_Image;
  CDC* m_pDC = nullptr;
};

// Whether what the top-level window shows at (x, y) is the canvas's block at (xCanvas, yCanvas).
inline bool ShownBlockIs(HWND hTopLevel, int x, int y, const Canvas& canvas, int xCanvas, int yCanvas, int cx, int cy) {
  pf::pumpUntilIdle();
  auto surface = pf::gdi::windowSurface(hTopLevel);
  if (!surface || x < 0 || y < 0 || x + cx > surface->width || y + cy > surface->height) return false;
  for (int j = 0; j < cy; ++j)
    for (int i = 0; i < cx; ++i) {
      const uint32_t p = surface->rawAt(x + i, y + j);
      if (RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) != canvas.Pixel(xCanvas + i, yCanvas + j)) return false;
    }
  return true;
}

// A custom face whose every pixel tells where it is: 0x00RRGGBB with red the row, green the
// column and blue a fixed byte.
inline std::vector<DWORD> PositionFace(BYTE cbBlue = 0x40) {
  std::vector<DWORD> Face(FACE_ITEM_PIXELS);
  for (int i = 0; i < FACE_ITEM_PIXELS; ++i)
    Face[i] = (DWORD(i / FACE_ITEM_CX * 4) << 16) | (DWORD(i % FACE_ITEM_CX * 4) << 8) | cbBlue;
  return Face;
}

inline COLORREF PixelColor(DWORD dwPixel) {
  return RGB((dwPixel >> 16) & 0xFF, (dwPixel >> 8) & 0xFF, dwPixel & 0xFF);
}

using panekit_test::StepRunner;

// A step acting on the visible window with the title, waiting until it shows.
inline StepRunner::Step OnWindow(const char* pszTitle, std::function<bool(HWND)> act) {
  return [pszTitle, act] {
    HWND hWnd = FindWindow(nullptr, pszTitle);
    return hWnd != nullptr && IsWindowVisible(hWnd) && act(hWnd);
  };
}

// Clicks a dialog's control in its middle once it is enabled.
inline bool ClickItem(HWND hDialog, int nID) {
  HWND hItem = GetDlgItem(hDialog, nID);
  if (hItem == nullptr || !IsWindowEnabled(hItem)) return false;
  RECT rc;
  GetClientRect(hItem, &rc);
  click(hItem, rc.right / 2, rc.bottom / 2);
  return true;
}

class FaceFixture : public chromeset_test::SkinFixture {
 protected:
  CFaceItemControl faces;

  void SetUp() override {
    SkinFixture::SetUp();
    ASSERT_EQ(CFaceItemControl::GetInstance(), &faces);
    ASSERT_GT(faces.GetFaceCount(), 0);
  }
};

}  // namespace facework_test
