/*
 * Shows a picture scaled to fit the window and lets the user drag a square frame over it, whose
 * content can be drawn out at another size. A load takes the bitmap over, FitImage derives the
 * scale, the shown size and a first frame, and drawing and dragging then work from those in client
 * coordinates. WM_SETCURSOR stores which part of the frame the pointer is on, the button press
 * turns that into a drag mode and an anchor, and mouse moves change the frame until the release.
 */
#include "ImageEditorControl.h"

#include "FaceworkModule.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Hit-test bits: the grips within this many pixels of an edge.
constexpr int kGripReach = 3;
// The edge bits combine for corners, so left and top together give 5, while kHitInside stands
// alone and 0 means off the frame.
constexpr BYTE kHitLeft = 1, kHitRight = 2, kHitTop = 4, kHitBottom = 8, kHitInside = 16;
constexpr BYTE kDragNone = 0, kDragMove = 1, kDragResize = 2;

// A picture turned a quarter: clockwise, pixel (row i, column j) of a W x H picture goes to
// (row j, column H - 1 - i); counter-clockwise to (row W - 1 - j, column i).
bool RotateImage(CImage& Source, bool bClockwise, CImage& Result) {
  const int nWidth = Source.GetWidth(), nHeight = Source.GetHeight();
  CImage Copy;
  // Copying into a 32-bit picture first lets the loop read one uint32_t a pixel whatever format
  // the source has; the negative height stores rows from the top down.
  if (!Copy.Create(nWidth, -nHeight, 32)) return false;
  Source.BitBlt(Copy.GetDC(), 0, 0);
  Copy.ReleaseDC();
  if (!Result.Create(nHeight, -nWidth, 32)) return false;
  for (int i = 0; i < nHeight; ++i) {
    const auto* pdwRow = static_cast<const uint32_t*>(Copy.GetPixelAddress(0, i));
    for (int j = 0; j < nWidth; ++j) {
      const int nRow = bClockwise ? j : nWidth - 1 - j;
      const int nColumn = bClockwise ? nHeight - 1 - i : i;
      *static_cast<uint32_t*>(Result.GetPixelAddress(nColumn, nRow)) = pdwRow[j];
    }
  }
  return true;
}

}  // namespace

// There is no WM_PAINT entry: the window is drawn while its background is erased, which Invalidate
// asks for by default.
BEGIN_MESSAGE_MAP(CImageEditorControl, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CImageEditorControl::CImageEditorControl()
    : m_bShowVLine(true), m_cbDragMode(kDragNone), m_cbDragType(0), m_cbHitTest(0), m_nAnchorX(0), m_nAnchorY(0),
      m_rcImageSelect(0, 0, 0, 0), m_dZoomPercent(1.0), m_nImageWidth(0), m_nImageHeight(0), m_nShowWidth(0),
      m_nShowHeight(0), m_pIImageEditorEvent(nullptr) {
  m_ImageGray.LoadImageA(FaceworkInstance(), kGrayImageName);
}

CImageEditorControl::~CImageEditorControl() = default;

bool CImageEditorControl::LoadEditImage(CImage& Image) {
  if (Image.IsNull()) return false;
  m_ImageSource.Destroy();
  // Attach needs an empty CImage, hence the Destroy before it. Detach leaves the caller's image
  // without a bitmap, so the bitmap has one owner.
  m_ImageSource.Attach(Image.Detach());
  FitImage();
  if (GetSafeHwnd()) Invalidate();
  if (m_pIImageEditorEvent != nullptr) m_pIImageEditorEvent->OnEventImageChange(true, false);
  return true;
}

// The file is read into a local image first, so a failed load reports (false, false) and leaves
// the present picture and frame as they were.
bool CImageEditorControl::LoadEditImage(LPCTSTR pszImagePath) {
  CImage Image;
  if (pszImagePath == nullptr || FAILED(Image.Load(pszImagePath)) || Image.IsNull()) {
    if (m_pIImageEditorEvent != nullptr) m_pIImageEditorEvent->OnEventImageChange(false, false);
    return false;
  }
  return LoadEditImage(Image);
}

bool CImageEditorControl::DestoryImage() {
  m_ImageSource.Destroy();
  // Capture is given up only if this window still holds it, as another window may have taken it
  // during the drag.
  if (m_cbDragMode != kDragNone && GetCapture() == this) ReleaseCapture();
  m_cbDragMode = kDragNone;
  m_cbDragType = 0;
  m_cbHitTest = 0;
  m_rcImageSelect.SetRectEmpty();
  m_dZoomPercent = 1.0;
  m_nImageWidth = m_nImageHeight = 0;
  m_nShowWidth = m_nShowHeight = 0;
  if (GetSafeHwnd()) Invalidate();
  return true;
}

// Needs a loaded picture, since it divides by the picture's size. An 800 x 400 picture in a 400 x
// 300 window has ratio 2 against 1.33, so the width limits it: scale 0.5, shown 400 x 200. The
// frame's side is four fifths of the shorter shown side, 160, centred at (120, 70, 280, 230).
void CImageEditorControl::FitImage() {
  CRect rcClient(0, 0, 0, 0);
  if (GetSafeHwnd()) GetClientRect(&rcClient);
  const int cw = rcClient.Width(), ch = rcClient.Height();
  m_nImageWidth = m_ImageSource.GetWidth();
  m_nImageHeight = m_ImageSource.GetHeight();
  const double dImageRatio = static_cast<double>(m_nImageWidth) / m_nImageHeight;
  // A client height of 0, as before the window exists, must not be divided by; the scale then
  // becomes 0 and DrawCropImage draws nothing.
  const bool bWider = ch > 0 ? dImageRatio > static_cast<double>(cw) / ch : false;
  m_dZoomPercent = bWider ? static_cast<double>(cw) / m_nImageWidth : static_cast<double>(ch) / m_nImageHeight;
  m_nShowWidth = static_cast<int>(m_nImageWidth * m_dZoomPercent);
  m_nShowHeight = static_cast<int>(m_nImageHeight * m_dZoomPercent);
  const int nSide = 4 * std::min(m_nShowWidth, m_nShowHeight) / 5;
  m_rcImageSelect.SetRect((cw - nSide) / 2, (ch - nSide) / 2, (cw + nSide) / 2, (ch + nSide) / 2);
}

CRect CImageEditorControl::ShowRect() const {
  CRect rcClient(0, 0, 0, 0);
  if (GetSafeHwnd()) GetClientRect(&rcClient);
  const int cw = rcClient.Width(), ch = rcClient.Height();
  return CRect((cw - m_nShowWidth) / 2, (ch - m_nShowHeight) / 2, (cw + m_nShowWidth) / 2, (ch + m_nShowHeight) / 2);
}

// Any direction but 1 turns counter-clockwise. The turned picture goes through LoadEditImage, so
// the scale and frame are computed anew and the listener is told.
void CImageEditorControl::SetRoundImage(BYTE cbDirection) {
  if (m_ImageSource.IsNull()) return;
  CImage Rotated;
  if (!RotateImage(m_ImageSource, cbDirection == 1, Rotated)) return;
  LoadEditImage(Rotated);
}

void CImageEditorControl::SetVLineStatus(bool bShowVLine) {
  if (m_bShowVLine == bShowVLine) return;
  m_bShowVLine = bShowVLine;
  if (GetSafeHwnd()) Invalidate();
}

void CImageEditorControl::DrawCropImage(CDC* pDC, const CRect& rcTarget) {
  if (m_ImageSource.IsNull() || m_nShowWidth <= 0 || m_nShowHeight <= 0) return;
  const CRect rcShow = ShowRect();
  const CRect& rcFrame = m_rcImageSelect;
  // Window coordinates become picture coordinates by taking off the shown picture's corner and
  // scaling up; multiplying before dividing keeps the integer precision. With 800 x 400 shown as
  // 400 x 200 at (0, 50), a frame at (120, 70) of side 160 reads from (240, 40) a square of 320.
  const int nXSource = m_nImageWidth * (rcFrame.left - rcShow.left) / m_nShowWidth;
  const int nYSource = m_nImageHeight * (rcFrame.top - rcShow.top) / m_nShowHeight;
  const int nSourceWidth = rcFrame.Width() * m_nImageWidth / m_nShowWidth;
  const int nSourceHeight = rcFrame.Height() * m_nImageHeight / m_nShowHeight;
  const int nOldMode = pDC->SetStretchBltMode(HALFTONE);
  m_ImageSource.StretchBlt(pDC->GetSafeHdc(), rcTarget.left, rcTarget.top, rcTarget.Width(), rcTarget.Height(),
                           nXSource, nYSource, nSourceWidth, nSourceHeight, SRCCOPY);
  // The caller owns the DC, so its stretch mode is put back.
  pDC->SetStretchBltMode(nOldMode);
}

void CImageEditorControl::DrawEditImage(CDC* pDC, int nXPos, int nYPos, int nWidth, int nHeight) {
  if (pDC == nullptr) return;
  DrawCropImage(pDC, CRect(nXPos, nYPos, nXPos + nWidth, nYPos + nHeight));
}

void CImageEditorControl::DrawCropFrame(CDC* pDC) {
  const CRect& rc = m_rcImageSelect;
  pDC->Draw3dRect(&rc, kFrameColor, kFrameColor);
  const int nXMiddle = rc.left + rc.Width() / 2, nYMiddle = rc.top + rc.Height() / 2;
  // Eight grips of 4 x 4 pixels: the four corners and the middles of the four sides.
  const POINT Grips[] = {{rc.left - 2, rc.top - 2},    {rc.right - 1, rc.top - 2},    {nXMiddle - 1, rc.top - 2},
                         {rc.left - 2, rc.bottom - 2}, {rc.right - 1, rc.bottom - 2}, {nXMiddle - 1, rc.bottom - 2},
                         {rc.left - 2, nYMiddle},      {rc.right - 2, nYMiddle}};
  for (const POINT& Grip : Grips) pDC->FillSolidRect(Grip.x, Grip.y, 4, 4, kFrameColor);
  if (!m_bShowVLine) return;
  // GDI draws dotted pens only at width 1.
  CPen Pen(PS_DOT, 1, kVLineColor);
  CPen* pOldPen = pDC->SelectObject(&Pen);
  const int nXThird = rc.Width() / 3, nYThird = rc.Height() / 3;
  for (int nX : {rc.left + nXThird, rc.left + 2 * nXThird}) {
    pDC->MoveTo(nX, rc.top);
    pDC->LineTo(nX, rc.bottom);
  }
  for (int nY : {rc.top + nYThird, rc.top + 2 * nYThird}) {
    pDC->MoveTo(rc.left, nY);
    pDC->LineTo(rc.right, nY);
  }
  // The pen must be out of the DC before it is destroyed at the end of the function, as GDI does
  // not delete a selected object.
  pDC->SelectObject(pOldPen);
}

// The order makes the effect: white ground, whole picture, veil over it, then the framed part
// again without the veil, and the frame on top.
void CImageEditorControl::DrawImageView(CDC* pDC, int nWidth, int nHeight) {
  pDC->FillSolidRect(0, 0, nWidth, nHeight, RGB(255, 255, 255));
  if (!m_ImageSource.IsNull()) {
    const CRect rcShow = ShowRect();
    const int nOldMode = pDC->SetStretchBltMode(HALFTONE);
    m_ImageSource.StretchBlt(pDC->GetSafeHdc(), rcShow.left, rcShow.top, rcShow.Width(), rcShow.Height(), 0, 0,
                             m_nImageWidth, m_nImageHeight, SRCCOPY);
    pDC->SetStretchBltMode(nOldMode);
    if (!m_ImageGray.IsNull())
      m_ImageGray.DrawImage(pDC, rcShow.left, rcShow.top, rcShow.Width(), rcShow.Height(), 0, 0,
                            m_ImageGray.GetWidth(), m_ImageGray.GetHeight());
    // Source and target come from the same frame, so the unveiled part is drawn at the display
    // scale and lines up with the picture around it.
    DrawCropImage(pDC, m_rcImageSelect);
  }
  DrawCropFrame(pDC);
}

BOOL CImageEditorControl::OnEraseBkgnd(CDC* pDC) {
  CRect rcClient;
  GetClientRect(&rcClient);
  // Drawing the layers off screen and copying them once keeps the white ground and the veil from
  // flickering. TRUE tells Windows that the background needs no further erasing.
  CImage Buffer;
  if (rcClient.IsRectEmpty() || !Buffer.Create(rcClient.Width(), rcClient.Height(), 32)) return TRUE;
  CDC* pBufferDC = CDC::FromHandle(Buffer.GetDC());
  DrawImageView(pBufferDC, rcClient.Width(), rcClient.Height());
  pDC->BitBlt(0, 0, rcClient.Width(), rcClient.Height(), pBufferDC, 0, 0, SRCCOPY);
  Buffer.ReleaseDC();
  return TRUE;
}

BYTE CImageEditorControl::HitTest(CPoint point) const {
  const CRect& rc = m_rcImageSelect;
  if (point.x < rc.left || point.x > rc.right || point.y < rc.top || point.y > rc.bottom) return 0;
  BYTE cbHit = 0;
  if (point.x <= rc.left + kGripReach) cbHit |= kHitLeft;
  if (point.x >= rc.right - kGripReach) cbHit |= kHitRight;
  if (point.y <= rc.top + kGripReach) cbHit |= kHitTop;
  if (point.y >= rc.bottom - kGripReach) cbHit |= kHitBottom;
  // For a frame from (120, 70) to (280, 230), the point (122, 72) gives left and top, (122, 150)
  // left alone, and (200, 150) the inside. In a frame at most 6 pixels wide a point can be near
  // both sides, a combination with no cursor and no grip.
  return cbHit != 0 ? cbHit : kHitInside;
}

BOOL CImageEditorControl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  // The part found here is what OnLButtonDown acts on, so it must not change in the middle of a
  // drag.
  if (m_cbDragMode == kDragNone) {
    CPoint point;
    GetCursorPos(&point);
    ScreenToClient(&point);
    m_cbHitTest = HitTest(point);
    LPCTSTR pszCursor = nullptr;
    switch (m_cbHitTest) {
      case kHitLeft:
      case kHitRight: pszCursor = IDC_SIZEWE; break;
      case kHitTop:
      case kHitBottom: pszCursor = IDC_SIZENS; break;
      case kHitLeft | kHitTop:
      case kHitRight | kHitBottom: pszCursor = IDC_SIZENWSE; break;
      case kHitRight | kHitTop:
      case kHitLeft | kHitBottom: pszCursor = IDC_SIZENESW; break;
      case kHitInside: pszCursor = IDC_SIZEALL; break;
      default: break;
    }
    if (pszCursor != nullptr) {
      SetCursor(LoadCursor(nullptr, pszCursor));
      return TRUE;
    }
  }
  return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CImageEditorControl::OnLButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDown(nFlags, point);
  if (m_cbHitTest == 0) return;
  const CRect& rc = m_rcImageSelect;
  const int nXMiddle = rc.left + rc.Width() / 2, nYMiddle = rc.top + rc.Height() / 2;
  struct Grip {
    BYTE cbHit, cbType;
    int nAnchorX, nAnchorY;
  };
  // Each grip is paired with the point that stays put: the opposite corner, or the middle of the
  // opposite side. In the drag type 1 is right, 2 left, 4 bottom and 8 top, so the top left corner
  // is 8 + 2 = 10.
  const Grip Grips[] = {{kHitLeft, 2, rc.right, nYMiddle},
                        {kHitRight, 1, rc.left, nYMiddle},
                        {kHitTop, 8, nXMiddle, rc.bottom},
                        {kHitBottom, 4, nXMiddle, rc.top},
                        {kHitLeft | kHitTop, 10, rc.right, rc.bottom},
                        {kHitRight | kHitTop, 9, rc.left, rc.bottom},
                        {kHitLeft | kHitBottom, 6, rc.right, rc.top},
                        {kHitRight | kHitBottom, 5, rc.left, rc.top}};
  if (m_cbHitTest == kHitInside) {
    m_cbDragMode = kDragMove;
    m_cbDragType = 0;
    m_nAnchorX = point.x;
    m_nAnchorY = point.y;
  } else {
    const Grip* pGrip = std::find_if(std::begin(Grips), std::end(Grips), [this](const Grip& g) { return g.cbHit == m_cbHitTest; });
    // A hit on opposite sides at once matches no grip, so no drag starts and the mouse is not
    // captured.
    if (pGrip == std::end(Grips)) return;
    m_cbDragMode = kDragResize;
    m_cbDragType = pGrip->cbType;
    m_nAnchorX = pGrip->nAnchorX;
    m_nAnchorY = pGrip->nAnchorY;
  }
  // With the capture, moves and the release still arrive when the pointer leaves the window.
  SetCapture();
}

void CImageEditorControl::OnLButtonUp(UINT nFlags, CPoint point) {
  CWnd::OnLButtonUp(nFlags, point);
  if (m_cbDragMode == kDragNone) return;
  if (GetCapture() == this) ReleaseCapture();
  m_cbDragMode = kDragNone;
  m_cbDragType = 0;
  // The mode is cleared before the call, so the listener finds the drag finished; a click without
  // movement reports too.
  if (m_pIImageEditorEvent != nullptr) m_pIImageEditorEvent->OnEventImageChange(true, false);
}

void CImageEditorControl::ResizeFrame(CPoint point) {
  const CRect rcShow = ShowRect();
  const int ax = m_nAnchorX, ay = m_nAnchorY;
  CRect rcFrame;
  if (m_cbDragType == 1 || m_cbDragType == 2 || m_cbDragType == 4 || m_cbDragType == 8) {
    // Along the dragged axis the square starts at the anchor; across it, it stays centred on it.
    const bool bSide = m_cbDragType == 1 || m_cbDragType == 2;
    const int nAlong = bSide ? ax : ay, nAcross = bSide ? ay : ax;
    const int nMouse = bSide ? point.x : point.y;
    const int nAlongMin = bSide ? rcShow.left : rcShow.top, nAlongMax = bSide ? rcShow.right : rcShow.bottom;
    const int nAcrossMin = bSide ? rcShow.top : rcShow.left, nAcrossMax = bSide ? rcShow.bottom : rcShow.right;
    // s is the signed side length from the anchor, negative once the mouse is left of or above it.
    // Dragging the right grip from anchor (120, 150) to x = 350 gives 230, but a picture shown
    // from y = 50 to 250 leaves 100 on either side of the anchor, so s becomes 200 and the frame
    // (120, 50, 320, 250).
    int s = nMouse < nAlongMin ? nAlongMin - nAlong : nMouse - nAlong;
    if (nAlong + s > nAlongMax) s = nAlongMax - nAlong;
    const int nSign = s > 0 ? 1 : -1;
    if (nAcross - nSign * s / 2 < nAcrossMin) s = 2 * nSign * (nAcross - nAcrossMin);
    if (nAcross + nSign * s / 2 > nAcrossMax) s = 2 * nSign * (nAcrossMax - nAcross);
    rcFrame = bSide ? CRect(ax, ay - s / 2, ax + s, ay + s / 2) : CRect(ax - s / 2, ay, ax + s / 2, ay + s);
  } else {
    int s = point.x - ax;
    if (ax + s < rcShow.left) s = rcShow.left - ax;
    if (ax + s > rcShow.right) s = rcShow.right - ax;
    // Only the mouse's x sets a corner's size. At the bottom left and top right corners x and y
    // grow in opposite directions, hence the -1. From anchor (120, 230) with x = 350, s = 230
    // would reach y = 0; a top limit of 50 cuts it to 180.
    const int m = (m_cbDragType == 6 || m_cbDragType == 9) ? -1 : 1;
    if (ay + m * s < rcShow.top) s = m * (rcShow.top - ay);
    if (ay + m * s > rcShow.bottom) s = m * (rcShow.bottom - ay);
    rcFrame = CRect(ax, ay, ax + s, ay + m * s);
  }
  // A negative side leaves left and right or top and bottom swapped, which the hit test and
  // drawing do not expect.
  rcFrame.NormalizeRect();
  if (rcFrame == m_rcImageSelect) return;
  m_rcImageSelect = rcFrame;
  Invalidate();
}

void CImageEditorControl::MoveFrame(CPoint point) {
  const CRect rcShow = ShowRect();
  const CRect& rc = m_rcImageSelect;
  // The offset is limited so that the frame stays on the shown picture; a frame from 120 to 280 on
  // a picture from 0 to 400 moves at most 120 either way. The max keeps the upper limit from
  // falling below the lower one, which std::clamp does not allow.
  const int dx = std::clamp(point.x - m_nAnchorX, rcShow.left - rc.left, std::max(rcShow.left - rc.left, rcShow.right - rc.right));
  const int dy = std::clamp(point.y - m_nAnchorY, rcShow.top - rc.top, std::max(rcShow.top - rc.top, rcShow.bottom - rc.bottom));
  if (dx == 0 && dy == 0) return;
  // The anchor follows the distance really moved, not the mouse, so after an overshoot the frame
  // waits until the pointer is back at the point where it was grabbed.
  m_nAnchorX += dx;
  m_nAnchorY += dy;
  m_rcImageSelect.OffsetRect(dx, dy);
  Invalidate();
}

void CImageEditorControl::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_cbDragMode == kDragResize)
    ResizeFrame(point);
  else if (m_cbDragMode == kDragMove)
    MoveFrame(point);
  CWnd::OnMouseMove(nFlags, point);
}
