/*
 * Clips each draw to the DC's clip box and then works with GDI on the visible piece alone.
 * visibleArea turns a request into a tagImageRender, which TransDraw feeds to raster operations
 * with a monochrome mask and blendArea to a per-pixel mix in two 32-bit working images.
 * StretchThenDraw and DrawTiles reduce scaled and repeated drawing to exact-size draws handed in
 * as callbacks. CreateImageRegion uses no clip box and gathers runs of non-key pixels.
 */
#include "BitImageDraw.h"

#include <algorithm>

namespace pictura {
namespace {

// A 32-bit bottom-up zero-filled working image.
bool makeWorkingImage(CImage& image, int cx, int cy) { return cx > 0 && cy > 0 && image.Create(cx, cy, 32); }

// The visible area of an exact-size draw; none when nothing is to be drawn.
struct VisibleArea {
  bool draw = false;
  bool result = true;
  tagImageRender area{};
};

VisibleArea visibleArea(const CImage& image, CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc) {
  VisibleArea visible;
  CRect clip;
  pDC->GetClipBox(&clip);
  if (image.IsNull()) {
    visible.result = false;
    return visible;
  }
  if (!IsRectIntersect(clip, x, y, cx, cy)) return visible;
  GetDrawImageArea(x, y, cx, cy, xSrc, ySrc, clip, visible.area);
  // Touching rectangles pass IsRectIntersect but share no area: with a clip right edge of 100 and
  // x of 100, cxRender is 0.
  visible.draw = visible.area.cxRender > 0 && visible.area.cyRender > 0;
  return visible;
}

// Rows are fetched one at a time because a bottom-up bitmap has a negative pitch: row y + 1 lies
// below row y in memory.
BYTE* rowOf(CImage& image, int y) { return static_cast<BYTE*>(image.GetPixelAddress(0, y)); }

// Constant-alpha blending of the image area over the destination area, skipping key pixels
// when a key is given.
bool blendArea(const CImage& image, CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, BYTE cbAlpha,
               const COLORREF* pKey) {
  const VisibleArea visible = visibleArea(image, pDC, x, y, cx, cy, xSrc, ySrc);
  if (!visible.draw) return visible.result;
  const tagImageRender& a = visible.area;
  CImage source;
  CImage target;
  if (!makeWorkingImage(source, a.cxRender, a.cyRender) || !makeWorkingImage(target, a.cxRender, a.cyRender)) {
    return false;
  }
  image.BitBlt(source.GetDC(), 0, 0, a.cxRender, a.cyRender, a.nXImage, a.nYImage, SRCCOPY);
  source.ReleaseDC();
  HDC targetDC = target.GetDC();
  ::BitBlt(targetDC, 0, 0, a.cxRender, a.cyRender, pDC->GetSafeHdc(), a.nXScreen, a.nYScreen, SRCCOPY);

  const float alpha = cbAlpha * (1.0f / 255.0f);
  const float rest = 1.0f - alpha;
  for (int row = 0; row < a.cyRender; ++row) {
    const BYTE* from = rowOf(source, row);
    BYTE* to = rowOf(target, row);
    for (int col = 0; col < a.cxRender; ++col, from += 4, to += 4) {
      // A skipped pixel keeps the background copied from the DC, so the copy back leaves it as it
      // was.
      if (pKey && from[0] == GetBValue(*pKey) && from[1] == GetGValue(*pKey) && from[2] == GetRValue(*pKey)) continue;
      // At cbAlpha 128 alpha is about 0.502, so 200 over 100 gives 100.4 + 49.8, cut to 150.
      for (int c = 0; c < 3; ++c) to[c] = static_cast<BYTE>(from[c] * alpha + to[c] * rest);
      to[3] = 0;
    }
  }
  ::BitBlt(pDC->GetSafeHdc(), a.nXScreen, a.nYScreen, a.cxRender, a.cyRender, targetDC, 0, 0, SRCCOPY);
  target.ReleaseDC();
  return true;
}

}  // namespace

bool IsRectIntersect(const CRect& rcClip, int x, int y, int cx, int cy) {
  return !(rcClip.right < x || rcClip.bottom < y || x + cx < rcClip.left || y + cy < rcClip.top);
}

// With a clip of 50 to 100, x 30, cx 100 and xSrc 5, drawing starts at 50, is 50 wide and reads
// from image column 25. Without overlap a size turns zero or negative, so callers must check both.
void GetDrawImageArea(int x, int y, int cx, int cy, int xSrc, int ySrc, const CRect& rcClip,
                      tagImageRender& area) {
  area.nXScreen = std::max<int>(rcClip.left, x);
  area.nYScreen = std::max<int>(rcClip.top, y);
  area.cxRender = std::min<int>(x + cx, rcClip.right) - area.nXScreen;
  area.cyRender = std::min<int>(y + cy, rcClip.bottom) - area.nYScreen;
  area.nXImage = area.nXScreen + xSrc - x;
  area.nYImage = area.nYScreen + ySrc - y;
}

bool TransDraw(const CImage& image, CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, COLORREF crKey) {
  const VisibleArea visible = visibleArea(image, pDC, x, y, cx, cy, xSrc, ySrc);
  if (!visible.draw) return visible.result;
  const tagImageRender& a = visible.area;
  HDC dest = pDC->GetSafeHdc();
  HDC mask = CreateCompatibleDC(dest);
  HBITMAP maskBitmap = CreateBitmap(a.cxRender, a.cyRender, 1, 1, nullptr);
  if (!mask || !maskBitmap) {
    if (mask) DeleteDC(mask);
    if (maskBitmap) DeleteObject(maskBitmap);
    return false;
  }
  const COLORREF oldText = SetTextColor(dest, RGB(0, 0, 0));
  const COLORREF oldBack = SetBkColor(dest, RGB(255, 255, 255));
  HGDIOBJ oldMask = SelectObject(mask, maskBitmap);
  HDC imageDC = image.GetDC();
  // A blit from colour to monochrome sets 1 where a pixel equals the source DC's background
  // colour, so key pixels become 1. The black text and white background colours set on dest turn
  // those bits back into white, the rest into black.
  const COLORREF oldImageBack = SetBkColor(imageDC, crKey);
  BitBlt(mask, 0, 0, a.cxRender, a.cyRender, imageDC, a.nXImage, a.nYImage, SRCCOPY);
  SetBkColor(imageDC, oldImageBack);

  // XOR, AND, XOR: with 0x30 on screen and 0xF0 in the image the first step gives 0xC0. A key
  // pixel's white mask keeps that and the last XOR returns 0x30; any other pixel is blackened to 0
  // and ends as 0xF0.
  BitBlt(dest, a.nXScreen, a.nYScreen, a.cxRender, a.cyRender, imageDC, a.nXImage, a.nYImage, SRCINVERT);
  BitBlt(dest, a.nXScreen, a.nYScreen, a.cxRender, a.cyRender, mask, 0, 0, SRCAND);
  BitBlt(dest, a.nXScreen, a.nYScreen, a.cxRender, a.cyRender, imageDC, a.nXImage, a.nYImage, SRCINVERT);
  image.ReleaseDC();

  SetTextColor(dest, oldText);
  SetBkColor(dest, oldBack);
  // A bitmap cannot be deleted while it is selected into a DC, so the mask is taken out first.
  SelectObject(mask, oldMask);
  DeleteDC(mask);
  DeleteObject(maskBitmap);
  return true;
}

bool AlphaDraw(const CImage& image, CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, BYTE cbAlpha) {
  return blendArea(image, pDC, x, y, cx, cy, xSrc, ySrc, cbAlpha, nullptr);
}

bool BlendDraw(const CImage& image, CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, COLORREF crKey,
               BYTE cbAlpha) {
  return blendArea(image, pDC, x, y, cx, cy, xSrc, ySrc, cbAlpha, &crKey);
}

bool StretchThenDraw(const CImage& image, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                     const ExactDraw& draw) {
  // Equal sizes need no copy and hand on the draw's own result; further down, true only tells that
  // the stretched copy was made.
  if (cx == cxSrc && cy == cySrc) return draw(image, xSrc, ySrc);
  if (image.IsNull()) return false;
  CImage stretched;
  if (!makeWorkingImage(stretched, cx, cy)) return false;
  image.StretchBlt(stretched.GetDC(), 0, 0, cx, cy, xSrc, ySrc, cxSrc, cySrc, SRCCOPY);
  stretched.ReleaseDC();
  draw(stretched, 0, 0);
  return true;
}

bool DrawTiles(const CImage& image, CDC* pDC, int x, int y, int cx, int cy, const TileDraw& drawTile) {
  if (image.IsNull()) return false;
  CRect clip;
  pDC->GetClipBox(&clip);
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  for (int left = 0; left < cx; left += w) {
    for (int top = 0; top < cy; top += h) {
      // The last column and row are cut: an image 64 wide over 150 gives widths of 64, 64 and 22.
      const int tileWidth = std::min(w, cx - left);
      const int tileHeight = std::min(h, cy - top);
      if (IsRectIntersect(clip, x + left, y + top, tileWidth, tileHeight)) {
        drawTile(x + left, y + top, tileWidth, tileHeight);
      }
    }
  }
  return true;
}

bool CreateImageRegion(const CImage& image, CRgn& rgn, int x, int y, int cx, int cy, COLORREF crKey) {
  if (image.IsNull()) return false;
  // Clamped to the image: width 100, x 80 and cx 50 leave 20. An x past the right edge makes cx
  // negative, and the region stays empty.
  cx = std::min(cx, image.GetWidth() - x);
  cy = std::min(cy, image.GetHeight() - y);
  // CombineRgn needs a region to add to, so rgn starts as an empty one.
  if (!rgn.CreateRectRgn(0, 0, 0, 0)) return false;
  CImage part;
  if (!makeWorkingImage(part, cx, cy)) return true;  // nothing of the image lies in the part
  image.BitBlt(part.GetDC(), 0, 0, cx, cy, x, y, SRCCOPY);
  part.ReleaseDC();

  auto isKey = [&](const BYTE* p) {
    return p[0] == GetBValue(crKey) && p[1] == GetGValue(crKey) && p[2] == GetRValue(crKey);
  };
  for (int row = 0; row < cy; ++row) {
    const BYTE* pixels = rowOf(part, row);
    // Both branches move col, so the loop head does not. With key pixels at 0, 1 and 5 of 8, the
    // runs are 2 to 5 and 6 to 8, ends exclusive as CreateRectRgn takes them.
    for (int col = 0; col < cx;) {
      if (isKey(pixels + col * 4)) {
        ++col;
        continue;
      }
      const int start = col;
      while (col < cx && !isKey(pixels + col * 4)) ++col;
      CRgn run;
      run.CreateRectRgn(start, row, col, row + 1);
      rgn.CombineRgn(&rgn, &run, RGN_OR);
    }
  }
  return true;
}

}  // namespace pictura
