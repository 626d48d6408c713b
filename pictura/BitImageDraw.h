// The GDI drawing both bitmap classes share: clipping to the visible area, colour-keyed,
// constant-alpha and keyed-alpha draws, their stretched forms, tiling and region building.
#pragma once

#include <afxwin.h>
#include <atlimage.h>

#include <functional>

// The clipped draw request.
struct tagImageRender {
  int nXImage;
  int nYImage;
  int nXScreen;
  int nYScreen;
  int cxRender;
  int cyRender;
};
static_assert(sizeof(tagImageRender) == 24);

namespace pictura {

// True unless the rectangle lies wholly beyond the clip box (touching counts).
bool IsRectIntersect(const CRect& rcClip, int x, int y, int cx, int cy);
// The visible part of a draw request within the clip box.
void GetDrawImageArea(int x, int y, int cx, int cy, int xSrc, int ySrc, const CRect& rcClip,
                      tagImageRender& area);

// The exact-size draws: false without a bitmap or when a working image cannot be made; true
// (nothing drawn) when the destination lies outside the DC's clip box.
bool TransDraw(const CImage& image, CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, COLORREF crKey);
bool AlphaDraw(const CImage& image, CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, BYTE cbAlpha);
bool BlendDraw(const CImage& image, CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, COLORREF crKey,
               BYTE cbAlpha);

// The stretched forms: the source rectangle stretched to cx × cy, then drawn exactly by the
// given draw at (x, y) from (0, 0); the exact draw itself when the sizes are equal.
using ExactDraw = std::function<bool(const CImage& image, int xSrc, int ySrc)>;
bool StretchThenDraw(const CImage& image, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                     const ExactDraw& draw);

// Tiles the image over the rectangle; each visible tile (at x, y, of cx × cy, from the
// image's top-left) goes to drawTile.
using TileDraw = std::function<void(int x, int y, int cx, int cy)>;
bool DrawTiles(const CImage& image, CDC* pDC, int x, int y, int cx, int cy, const TileDraw& drawTile);

// The region of the image part's pixels that are not the key colour, from (0, 0).
bool CreateImageRegion(const CImage& image, CRgn& rgn, int x, int y, int cx, int cy, COLORREF crKey);

}  // namespace pictura
