// Where the eight pieces of a framed background go: edges tiled from the corners inwards, the
// last tile cut to what is left, corners last over the edges.
#pragma once

#include "EncircleInfo.h"
#include "Resource.h"

#include <afxwin.h>

#include <algorithm>

namespace chromeset {

// These values index the size arrays and the name and image tables, so a change of order must be
// carried into EncircleName and both Pieces functions. kPieceCount is the array length, not a
// piece.
enum EncirclePiece { kPieceTL, kPieceTM, kPieceTR, kPieceML, kPieceMR, kPieceBL, kPieceBM, kPieceBR, kPieceCount };

inline LPCTSTR EncircleName(const tagEncircleResource& resource, int nPiece) {
  const LPCTSTR names[kPieceCount] = {resource.pszImageTL, resource.pszImageTM, resource.pszImageTR,
                                      resource.pszImageML, resource.pszImageMR, resource.pszImageBL,
                                      resource.pszImageBM, resource.pszImageBR};
  return names[nPiece];
}

// draw(piece, x, y, cx, cy) draws the top-left cx × cy of the piece at (x, y).
template <class DrawPiece>
void LayoutEncircle(const CRect& rc, const SIZE (&size)[kPieceCount], DrawPiece&& draw) {
  // For a rectangle from x = 0 to 100 with corners 10 wide and a tile 30 wide, tiles start at 10,
  // 40 and 70, and the last is cut to 90 - 70 = 20. When the corners leave no room, xFrom is not
  // below xTo and nothing is drawn.
  auto tileAcross = [&](int nPiece, int y, int xFrom, int xTo) {
    const int cx = size[nPiece].cx;
    // A piece that did not load has width 0, with which the loop below would never advance.
    if (cx <= 0) return;
    for (int x = xFrom; x < xTo; x += cx) draw(nPiece, x, y, std::min(cx, xTo - x), size[nPiece].cy);
  };
  auto tileDown = [&](int nPiece, int x, int yFrom, int yTo) {
    const int cy = size[nPiece].cy;
    if (cy <= 0) return;
    for (int y = yFrom; y < yTo; y += cy) draw(nPiece, x, y, size[nPiece].cx, std::min(cy, yTo - y));
  };
  // Each edge runs between its own two corners, so corners of different sizes fit. The bottom and
  // right edges are set back by their own thickness to end on the rectangle's border.
  tileAcross(kPieceTM, rc.top, rc.left + size[kPieceTL].cx, rc.right - size[kPieceTR].cx);
  tileAcross(kPieceBM, rc.bottom - size[kPieceBM].cy, rc.left + size[kPieceBL].cx, rc.right - size[kPieceBR].cx);
  tileDown(kPieceML, rc.left, rc.top + size[kPieceTL].cy, rc.bottom - size[kPieceBL].cy);
  tileDown(kPieceMR, rc.right - size[kPieceMR].cx, rc.top + size[kPieceTR].cy, rc.bottom - size[kPieceBR].cy);
  // Corners are not cut to the space left. In a rectangle 15 wide with corners 10 wide, the right
  // one starts at 5 and, drawn later, covers half of the left one.
  auto corner = [&](int nPiece, int x, int y) { draw(nPiece, x, y, size[nPiece].cx, size[nPiece].cy); };
  corner(kPieceTL, rc.left, rc.top);
  corner(kPieceTR, rc.right - size[kPieceTR].cx, rc.top);
  corner(kPieceBL, rc.left, rc.bottom - size[kPieceBL].cy);
  corner(kPieceBR, rc.right - size[kPieceBR].cx, rc.bottom - size[kPieceBR].cy);
}

// The borders measured from the four edge pieces; a piece that did not load measures 0.
inline tagEncircleInfo MeasureEncircle(const SIZE (&size)[kPieceCount]) {
  // The field order is top, bottom, left, right: heights for the first two, widths for the others.
  // Corner sizes do not count.
  return tagEncircleInfo{static_cast<int>(size[kPieceTM].cy), static_cast<int>(size[kPieceBM].cy),
                         static_cast<int>(size[kPieceML].cx), static_cast<int>(size[kPieceMR].cx)};
}

inline void InnerRect(const tagEncircleInfo& info, const CRect& rcEncircle, CRect& rcControl) {
  // An outer rectangle (0, 0, 200, 100) with borders top 20, bottom 5, left 4 and right 4 gives
  // (4, 20, 196, 95). Nothing is clamped: with an outer width of 6, the result would run from 4
  // back to 2.
  rcControl.SetRect(rcEncircle.left + info.nLBorder, rcEncircle.top + info.nTBorder, rcEncircle.right - info.nRBorder,
                    rcEncircle.bottom - info.nBBorder);
}

// SWP_NOZORDER makes the null insert-after window in the calls below ignored; SWP_NOCOPYBITS
// discards the old client pixels, so a moved control is repainted.
inline constexpr UINT kEncirclePosFlags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS;

}  // namespace chromeset

namespace chromeset {

// For a child window, rcEncircle must be in the parent's client coordinates, as SetWindowPos
// expects.
inline bool PlaceInside(const tagEncircleInfo& info, CWnd* pWnd, CRect& rcEncircle) {
  if (pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr) return false;
  CRect rcControl;
  InnerRect(info, rcEncircle, rcControl);
  pWnd->SetWindowPos(nullptr, rcControl.left, rcControl.top, rcControl.Width(), rcControl.Height(), kEncirclePosFlags);
  return true;
}

inline bool DeferInside(const tagEncircleInfo& info, CWnd* pWnd, HDWP hDwp, CRect& rcEncircle) {
  if (pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr) return false;
  CRect rcControl;
  InnerRect(info, rcEncircle, rcControl);
  ::DeferWindowPos(hDwp, pWnd->GetSafeHwnd(), nullptr, rcControl.left, rcControl.top, rcControl.Width(),
                   rcControl.Height(), kEncirclePosFlags);
  return true;
}

}  // namespace chromeset

namespace chromeset {

// The ids of the built-in bitmap frame, in piece order.
inline tagEncircleResource DefaultEncircleResource() {
  return tagEncircleResource{MAKEINTRESOURCE(IDB_ENCIRCLE_TL), MAKEINTRESOURCE(IDB_ENCIRCLE_TM),
                             MAKEINTRESOURCE(IDB_ENCIRCLE_TR), MAKEINTRESOURCE(IDB_ENCIRCLE_ML),
                             MAKEINTRESOURCE(IDB_ENCIRCLE_MR), MAKEINTRESOURCE(IDB_ENCIRCLE_BL),
                             MAKEINTRESOURCE(IDB_ENCIRCLE_BM), MAKEINTRESOURCE(IDB_ENCIRCLE_BR)};
}

}  // namespace chromeset
