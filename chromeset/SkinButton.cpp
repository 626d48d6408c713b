/*
 * Paints an owner-drawn push button from a five-frame strip and blends its hover frame in and out.
 * The setters only store resource names and flags; DrawItem reloads the strip at each paint,
 * recolours it, lays the PNG over it and picks a frame. Mouse messages flip m_bHovering, the timer
 * then walks m_wFadeLevel towards 8 or 0, and DrawItem mixes the frames by that level.
 * PrepareWindow runs whether the window is created or attached, and applies an image set
 * beforehand.
 */
#include "SkinButton.h"

#include "BitImage.h"
#include "ChromesetModule.h"
#include "PngImage.h"
#include "Resource.h"
#include "SkinRenderManager.h"
#include "SkinResourceManager.h"

namespace {

constexpr UINT_PTR kFadeTimer = 10;
constexpr UINT kFadeElapse = 30;
// One level per timer tick, so a full fade takes eight ticks of 30 ms, about a quarter of a
// second.
constexpr WORD kFadeLevels = 8;
constexpr int kStripFrames = 5;
constexpr COLORREF kTransparentKey = RGB(255, 0, 255);
// Clears the type bits that BS_OWNERDRAW (0x0B) then sets: an automatic check box, 0x03, becomes
// 0x03 & 0xF4 = 0 and then 0x0B.
constexpr UINT kOwnerDrawMask = 0xF4;

// Multiplied by the frame width to give the source x: with frames 80 wide the hover frame starts
// at 240.
enum StripFrame { kFrameNormal = 0, kFramePressed = 1, kFrameHover = 3, kFrameDisabled = 4 };

// Copies, or stretches when the sizes differ, one frame into the rectangle (0, 0, cx, cy).
void DrawFrame(CBitImage& strip, HDC hDC, int cx, int cy, int xFrame, int nFrameWidth, int nFrameHeight) {
  if (cx == nFrameWidth && cy == nFrameHeight)
    strip.BitBlt(hDC, 0, 0, cx, cy, xFrame, 0);
  else
    strip.StretchBlt(hDC, 0, 0, cx, cy, xFrame, 0, nFrameWidth, nFrameHeight);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSkinButton, CButton)
  ON_WM_CREATE()
  ON_WM_NCDESTROY()
  ON_WM_TIMER()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_ERASEBKGND()
  ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CSkinButton::CSkinButton()
    : m_bHovering(false), m_bTransparent(false), m_bRenderImage(false), m_wFadeLevel(0), m_crTextColor(RGB(0, 0, 0)),
      m_pszPngResource(nullptr), m_pszResource(nullptr), m_hResInstance(nullptr) {}

CSkinButton::~CSkinButton() = default;

bool CSkinButton::SetButtonImage(UINT uBitmapID, HINSTANCE hResInstance, bool bRenderImage, bool bTransparent) {
  // Without a PNG argument the overlay set earlier stays in place; a null name through the longer
  // overload drops it.
  return StoreImage(MAKEINTRESOURCE(uBitmapID), m_pszPngResource, hResInstance, bRenderImage, bTransparent);
}

bool CSkinButton::SetButtonImage(LPCTSTR pszResource, HINSTANCE hResInstance, bool bRenderImage, bool bTransparent) {
  return StoreImage(pszResource, m_pszPngResource, hResInstance, bRenderImage, bTransparent);
}

bool CSkinButton::SetButtonImage(UINT uBitmapID, LPCTSTR pszPngResource, HINSTANCE hResInstance, bool bRenderImage,
                                 bool bTransparent) {
  return StoreImage(MAKEINTRESOURCE(uBitmapID), pszPngResource, hResInstance, bRenderImage, bTransparent);
}

bool CSkinButton::SetButtonImage(LPCTSTR pszResource, LPCTSTR pszPngResource, HINSTANCE hResInstance,
                                 bool bRenderImage, bool bTransparent) {
  return StoreImage(pszResource, pszPngResource, hResInstance, bRenderImage, bTransparent);
}

// Keeps the pointers, not copies of the strings, and DrawItem reads them at each paint, so a
// resource name must live as long as the button uses it. With no window yet it only stores, and
// PrepareWindow does the sizing later.
bool CSkinButton::StoreImage(LPCTSTR pszResource, LPCTSTR pszPngResource, HINSTANCE hResInstance, bool bRenderImage,
                             bool bTransparent) {
  m_bRenderImage = bRenderImage;
  m_bTransparent = bTransparent;
  m_hResInstance = hResInstance;
  m_pszResource = pszResource;
  m_pszPngResource = pszPngResource;
  if (GetSafeHwnd() == nullptr) return true;
  if (m_hResInstance && m_pszResource) RectifyControl();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return true;
}

bool CSkinButton::SetRenderImage(bool bRenderImage) {
  m_bRenderImage = bRenderImage;
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return true;
}

bool CSkinButton::SetButtonColor(COLORREF crTextColor) {
  m_crTextColor = crTextColor;
  if (GetSafeHwnd()) Invalidate();
  return true;
}

int CSkinButton::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CButton::OnCreate(lpCreateStruct) == -1) return -1;
  PrepareWindow();
  return 0;
}

// Covers a button attached to an existing window, which gets no WM_CREATE here. A created one
// passes through this as well as OnCreate, so PrepareWindow must bear running twice.
void CSkinButton::PreSubclassWindow() {
  CButton::PreSubclassWindow();
  PrepareWindow();
}

void CSkinButton::PrepareWindow() {
  SetButtonStyle((GetButtonStyle() & kOwnerDrawMask) | BS_OWNERDRAW, TRUE);
  if (m_hResInstance && m_pszResource) RectifyControl();
  CSkinResourceManager* pManager = CSkinResourceManager::GetInstance();
  HFONT hFont = pManager ? static_cast<HFONT>(pManager->GetDefaultFont().GetSafeHandle()) : nullptr;
  // A null font makes the control fall back to the system font.
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(hFont), TRUE);
}

void CSkinButton::RectifyControl() {
  CBitImage strip;
  strip.LoadFromResource(m_hResInstance, m_pszResource);
  if (strip.IsNull()) return;
  // A 400 by 24 strip gives a button of 80 by 24.
  SetWindowPos(nullptr, 0, 0, strip.GetWidth() / kStripFrames, strip.GetHeight(),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (!m_bTransparent) return;
  CRgn region;
  // The system owns a region once SetWindowRgn has taken it, so it is detached to keep CRgn's
  // destructor from deleting it.
  if (strip.CreateImageRegion(region, kTransparentKey)) ::SetWindowRgn(GetSafeHwnd(), static_cast<HRGN>(region.Detach()), TRUE);
}

void CSkinButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
  CRect rcClient;
  GetClientRect(&rcClient);
  const UINT uState = lpDrawItemStruct->itemState;
  const bool bDisabled = (uState & ODS_DISABLED) != 0;
  const bool bPressed = (uState & ODS_SELECTED) != 0;

  const bool bOwnStrip = m_hResInstance && m_pszResource;
  // Loaded afresh for each paint, since the recolouring and the PNG below change its pixels and
  // would otherwise pile up.
  CBitImage strip;
  if (bOwnStrip)
    strip.LoadFromResource(m_hResInstance, m_pszResource);
  else
    strip.LoadFromResource(ChromesetInstance(), IDB_SKIN_BUTTON);
  if (strip.IsNull()) {
    const UINT uFrame = DFCS_BUTTONPUSH | (bDisabled ? DFCS_INACTIVE : bPressed ? DFCS_PUSHED : 0);
    ::DrawFrameControl(pDC->GetSafeHdc(), &rcClient, DFC_BUTTON, uFrame);
    DrawButtonText(pDC, uState);
    return;
  }
  CSkinRenderManager* pRender = CSkinRenderManager::GetInstance();
  if (m_bRenderImage && pRender) pRender->RenderImage(strip);
  // The PNG goes on after the recolouring, so the overlay keeps its own colours.
  if (bOwnStrip && m_pszPngResource) {
    CPngImage overlay;
    if (overlay.LoadImageA(m_hResInstance, m_pszPngResource)) {
      overlay.DrawImage(CDC::FromHandle(strip.GetDC()), 0, 0, strip.GetWidth(), strip.GetHeight(), 0, 0,
                        overlay.GetWidth(), overlay.GetHeight());
      strip.ReleaseDC();
    }
  }

  const int nWidth = strip.GetWidth() / kStripFrames, nHeight = strip.GetHeight();
  const int cx = rcClient.Width(), cy = rcClient.Height();
  int nFrame = kFrameNormal;
  if (bDisabled)
    nFrame = kFrameDisabled;
  else if (bPressed)
    nFrame = kFramePressed;
  else if (m_bHovering)
    nFrame = kFrameHover;

  // True while the level has not reached the end that the hover flag points to. At 8 while
  // hovering, or 0 while not, a single frame is enough.
  const bool bFading = (m_bHovering && m_wFadeLevel < kFadeLevels) || (!m_bHovering && m_wFadeLevel > 0);
  // Disabled and pressed take effect at once, whatever the fade level.
  if (bDisabled || bPressed || !bFading) {
    if (m_bTransparent)
      strip.TransDrawImage(pDC, 0, 0, cx, cy, nFrame * nWidth, 0, nWidth, nHeight, kTransparentKey);
    else
      DrawFrame(strip, pDC->GetSafeHdc(), cx, cy, nFrame * nWidth, nWidth, nHeight);
    DrawButtonText(pDC, uState);
    return;
  }

  CImage buffer;
  buffer.Create(cx, cy, 32);
  CDC* pBuffer = CDC::FromHandle(buffer.GetDC());
  pBuffer->SetBkMode(TRANSPARENT);
  // The caption is drawn into the buffer, whose own DC starts with a different font.
  pBuffer->SelectObject(pDC->GetCurrentFont());
  if (m_wFadeLevel < kFadeLevels) DrawFrame(strip, pBuffer->GetSafeHdc(), cx, cy, kFrameNormal, nWidth, nHeight);
  if (m_wFadeLevel > 0) {
    // Level 4 gives 4 * 255 / 8 = 127, about half hover over normal; level 8 gives 255.
    const BYTE cbAlpha = static_cast<BYTE>(m_wFadeLevel * 255 / kFadeLevels);
    if (m_bTransparent)
      strip.BlendDrawImage(pBuffer, 0, 0, cx, cy, kFrameHover * nWidth, 0, nWidth, nHeight, kTransparentKey, cbAlpha);
    else
      strip.AlphaDrawImage(pBuffer, 0, 0, cx, cy, kFrameHover * nWidth, 0, nWidth, nHeight, cbAlpha);
  }
  DrawButtonText(pBuffer, uState);
  // DrawFrame copied the normal frame's key-coloured pixels into the buffer too, so the final copy
  // has to leave them out.
  if (m_bTransparent)
    ::TransparentBlt(pDC->GetSafeHdc(), 0, 0, cx, cy, pBuffer->GetSafeHdc(), 0, 0, cx, cy, kTransparentKey);
  else
    pDC->BitBlt(0, 0, cx, cy, pBuffer, 0, 0, SRCCOPY);
  buffer.ReleaseDC();
}

void CSkinButton::DrawButtonText(CDC* pDC, UINT uItemState) {
  CString strText;
  GetWindowText(strText);
  if (strText.IsEmpty()) return;
  CRect rcText;
  GetClientRect(&rcText);
  // Vertical centring halves the shift: in a 24-pixel button the text centre moves from 12.5 to
  // 13.5, so a pressed caption drops by one pixel.
  rcText.top += (uItemState & ODS_SELECTED) ? 3 : 1;
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor((uItemState & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : m_crTextColor);
  pDC->DrawText(strText, rcText, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
}

void CSkinButton::OnMouseMove(UINT nFlags, CPoint point) {
  CButton::OnMouseMove(nFlags, point);
  if (m_bHovering) return;
  m_bHovering = true;
  Invalidate();
  // Leave tracking ends once WM_MOUSELEAVE is sent, so it is requested anew on the first move of
  // each visit.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetSafeHwnd(), 0};
  TrackMouseEvent(&track);
  if (m_wFadeLevel < kFadeLevels) SetTimer(kFadeTimer, kFadeElapse, nullptr);
}

void CSkinButton::OnMouseLeave() {
  m_bHovering = false;
  // Leaving midway fades back from the current level: 3 goes to 2, 1, 0.
  if (m_wFadeLevel > 0) SetTimer(kFadeTimer, kFadeElapse, nullptr);
  Invalidate();
}

void CSkinButton::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kFadeTimer) {
    CButton::OnTimer(nIDEvent);
    return;
  }
  if (m_bHovering && m_wFadeLevel < kFadeLevels) ++m_wFadeLevel;
  if (!m_bHovering && m_wFadeLevel > 0) --m_wFadeLevel;
  // The step comes before this test, so a fade that starts at 0 or 8 has already moved off that
  // end and is not stopped on its first tick.
  if (m_wFadeLevel == 0 || m_wFadeLevel == kFadeLevels) KillTimer(kFadeTimer);
  Invalidate(FALSE);
}

// Reports the background as erased, so no background colour flashes up before DrawItem paints.
BOOL CSkinButton::OnEraseBkgnd(CDC*) { return TRUE; }

BOOL CSkinButton::OnSetCursor(CWnd*, UINT, UINT) {
  SetCursor(LoadCursor(ChromesetInstance(), MAKEINTRESOURCE(IDC_HAND_CUR)));
  // TRUE ends the handling here; the default would set the window class's cursor again.
  return TRUE;
}

void CSkinButton::OnNcDestroy() {
  // The state is reset before the base call, which leads to PostNcDestroy, where a derived class
  // may delete the object.
  m_bHovering = false;
  m_wFadeLevel = 0;
  m_bRenderImage = true;
  CButton::OnNcDestroy();
}
