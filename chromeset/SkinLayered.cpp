/*
 * Shows a picture with per-pixel alpha in a layered window that accompanies another window.
 * CreateLayered must succeed first; InitLayeredArea then sets picture, size and region together,
 * and does nothing while there is no window. Focus and close requests are passed on to the
 * accompanied window.
 */
#include "SkinLayered.h"

CSkinLayered::CSkinLayered() : m_pWndControl(nullptr) {}

CSkinLayered::~CSkinLayered() {
  if (GetSafeHwnd()) DestroyWindow();
}

BEGIN_MESSAGE_MAP(CSkinLayered, CWnd)
  ON_WM_CLOSE()
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

bool CSkinLayered::CreateLayered(CWnd* pWndControl, CRect& rcWindow) {
  if (pWndControl == nullptr || pWndControl->GetSafeHwnd() == nullptr) return false;
  m_pWndControl = pWndControl;
  // Without WS_CHILD the given window becomes the owner, so this one stays above it and is
  // destroyed with it. It starts hidden.
  return CreateEx(WS_EX_LAYERED, TEXT("STATIC"), TEXT(""), 0, rcWindow.left, rcWindow.top, rcWindow.Width(),
                  rcWindow.Height(), pWndControl->GetSafeHwnd(), nullptr) != FALSE;
}

void CSkinLayered::InitLayeredArea(CDC* pDC, BYTE cbAlpha, CRect& rcUnLayered, CPoint& ptRoundSize,
                                   bool bUnLayeredChild) {
  if (pDC == nullptr || pDC->GetSafeHdc() == nullptr || GetSafeHwnd() == nullptr) return;
  BITMAP info{};
  // The size comes from the bitmap selected into the DC, and the layered window takes on that
  // size.
  HGDIOBJ hBitmap = ::GetCurrentObject(pDC->GetSafeHdc(), OBJ_BITMAP);
  if (hBitmap == nullptr || !::GetObject(hBitmap, sizeof(info), &info) || info.bmWidth == 0 || info.bmHeight == 0) return;

  CRect rcWindow;
  GetWindowRect(&rcWindow);
  POINT ptWindow{rcWindow.left, rcWindow.top}, ptSource{0, 0};
  SIZE size{info.bmWidth, info.bmHeight};
  // AC_SRC_ALPHA expects a 32-bit bitmap with colours already multiplied by alpha. The constant
  // alpha scales it further: 255 changes nothing, 128 about halves it.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, cbAlpha, AC_SRC_ALPHA};
  ::UpdateLayeredWindow(GetSafeHwnd(), nullptr, &ptWindow, &size, pDC->GetSafeHdc(), &ptSource, 0, &blend, ULW_ALPHA);

  // The region starts as the whole picture and loses its holes below. It is detached at the end
  // because the system owns it once it is set.
  CRgn region;
  region.CreateRectRgn(0, 0, size.cx, size.cy);
  if (bUnLayeredChild) CutOutChildren(region);
  if (!rcUnLayered.IsRectEmpty()) {
    CRgn hole;
    // A rounded region stops one pixel short at right and bottom, so a right edge of 110 is passed
    // as 111.
    hole.CreateRoundRectRgn(rcUnLayered.left, rcUnLayered.top, rcUnLayered.right + 1, rcUnLayered.bottom + 1,
                            ptRoundSize.x, ptRoundSize.y);
    region.CombineRgn(&region, &hole, RGN_DIFF);
  }
  ::SetWindowRgn(GetSafeHwnd(), static_cast<HRGN>(region.Detach()), TRUE);
}

void CSkinLayered::CutOutChildren(CRgn& region) {
  if (m_pWndControl == nullptr || m_pWndControl->GetSafeHwnd() == nullptr) return;
  for (HWND hChild = ::GetWindow(m_pWndControl->GetSafeHwnd(), GW_CHILD); hChild;
       hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
    CRect rcChild;
    ::GetWindowRect(hChild, &rcChild);
    if (rcChild.Width() <= 0 || rcChild.Height() <= 0) continue;
    // Child positions become client coordinates of the accompanied window, which match the region
    // only where both origins coincide.
    m_pWndControl->ScreenToClient(&rcChild);
    CRgn hole;
    hole.CreateRectRgnIndirect(&rcChild);
    region.CombineRgn(&region, &hole, RGN_DIFF);
  }
}

void CSkinLayered::InitLayeredArea(CPngImage& Image, BYTE cbAlpha, CRect& rcUnLayered, CPoint& ptRoundSize,
                                   bool bUnLayeredChild) {
  if (Image.IsNull()) return;
  CImage buffer;
  // The buffer has the image's size, so the window ends up that size too. The DC must be released
  // only after the other overload has read it.
  buffer.Create(Image.GetWidth(), Image.GetHeight(), 32, CImage::createAlphaChannel);
  CDC* pBuffer = CDC::FromHandle(buffer.GetDC());
  Image.DrawImage(pBuffer, 0, 0);
  InitLayeredArea(pBuffer, cbAlpha, rcUnLayered, ptRoundSize, bUnLayeredChild);
  buffer.ReleaseDC();
}

void CSkinLayered::OnClose() {
  // Posting lets this handler return before the other window starts to close.
  if (m_pWndControl && m_pWndControl->GetSafeHwnd()) m_pWndControl->PostMessage(WM_CLOSE);
}

void CSkinLayered::OnSetFocus(CWnd*) {
  if (m_pWndControl && m_pWndControl->GetSafeHwnd()) m_pWndControl->SetFocus();
}
