/*
 * Gives a dialog a skinned frame, title and buttons, drawn in its client area after the system
 * caption is removed. RectifyResource runs at start-up and at each size change: it resets the
 * button state, places the buttons, cuts the window to shape and hands a full picture to
 * m_SkinLayered, which follows the dialog's position and visibility. DrawControlView composes both
 * that picture and the background. Mouse handlers turn points into indexes shared by the button
 * arrays, and one timer fades all the buttons. m_SkinAttribute must be initialised before a dialog
 * paints.
 */
#include "SkinDialog.h"

#include "BitImage.h"
#include "ChromesetModule.h"
#include "Resource.h"
#include "SkinResourceManager.h"

#include <cstring>

namespace {

// Lies outside the indexes 0 to 2, so it must be ruled out before a button array is indexed.
constexpr BYTE kNoButton = 255;
constexpr BYTE kButtonShow = 0x01;
constexpr BYTE kButtonDisable = 0x04;
// Contains kButtonShow (3 & 1 = 1) but not kButtonDisable (3 & 4 = 0), so the close button is
// shown and enabled.
constexpr BYTE kCloseState = 3;
// The values index the button arrays and also give the placing order, counted from the right edge.
enum TitleButton { kButtonClose = 0, kButtonMax = 1, kButtonMin = 2, kButtonCount = 3 };

constexpr UINT_PTR kFadeTimer = 10;
constexpr UINT kFadeElapse = 30;
constexpr WORD kFadeLevels = 8;
constexpr int kRound = 5;
constexpr int kFrameHover = 2;
constexpr int kFrameDisabled = 4;

// The constructor hands these to tagEncircleResource by position, so a changed order would put
// pieces on the wrong sides.
const char* const kFramePieces[] = {"SKIN_WND_TL", "SKIN_WND_TM", "SKIN_WND_TR", "SKIN_WND_ML",
                                    "SKIN_WND_MR", "SKIN_WND_BL", "SKIN_WND_BM", "SKIN_WND_BR"};

UINT HitOfButton(int nButton) {
  const UINT hits[kButtonCount] = {HTCLOSE, HTMAXBUTTON, HTMINBUTTON};
  return hits[nButton];
}

// The inverse of HitOfButton; caption and client hits give kNoButton.
BYTE ButtonOfHit(UINT uHit) {
  switch (uHit) {
    case HTCLOSE: return kButtonClose;
    case HTMAXBUTTON: return kButtonMax;
    case HTMINBUTTON: return kButtonMin;
    default: return kNoButton;
  }
}

}  // namespace

// Loads images and derives sizes from them, so the library's module handle has to be known when
// this runs. The close strip sets the size of all three title buttons; without it the size stays 0
// by 0 and no button can be hit.
CSkinDialogAttribute::CSkinDialogAttribute()
    : m_crTitleText(0), m_crTitleFrame(0), m_crBackGround(0), m_crControlText(0), m_SizeButton(0, 0),
      m_EncircleInfoView{}, m_EncircleInfoFrame{} {
  CBitImage closeStrip;
  closeStrip.LoadFromResource(ChromesetInstance(), IDB_BT_CLOSE);
  if (!closeStrip.IsNull()) m_SizeButton = CSize(closeStrip.GetWidth() / 5, closeStrip.GetHeight());
  tagEncircleResource resource{kFramePieces[0], kFramePieces[1], kFramePieces[2], kFramePieces[3],
                               kFramePieces[4], kFramePieces[5], kFramePieces[6], kFramePieces[7]};
  m_EncircleFrame.InitEncircleResource(resource, ChromesetInstance());
  m_EncircleFrame.GetEncircleInfo(m_EncircleInfoFrame);
  // The view borders repeat three of the frame's, which are known only once the pieces are loaded,
  // and fix the remaining one at 8.
  m_EncircleInfoView = tagEncircleInfo{m_EncircleInfoFrame.nTBorder, 8, m_EncircleInfoFrame.nLBorder,
                                       m_EncircleInfoFrame.nRBorder};
}

CSkinDialogAttribute::~CSkinDialogAttribute() = default;

bool CSkinDialogAttribute::Initialization(CSkinRenderManager*) {
  m_crTitleText = RGB(0, 0, 0);
  m_crTitleFrame = RGB(200, 200, 200);
  m_crBackGround = RGB(250, 250, 250);
  m_crControlText = RGB(10, 10, 10);
  // A CBrush must let go of its old handle before it takes a new one, which lets Initialization
  // run again.
  m_brBackGround.DeleteObject();
  m_brBackGround.CreateSolidBrush(m_crBackGround);
  return true;
}

BEGIN_MESSAGE_MAP(CSkinDialog, CDialog)
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_SHOWWINDOW()
  ON_WM_WINDOWPOSCHANGED()
  ON_WM_CTLCOLOR()
  ON_MESSAGE(WM_SETTEXT, OnSetTextMesage)
END_MESSAGE_MAP()

CSkinDialog::CSkinDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_cbNowHotIndex(kNoButton), m_cbButtonDown(kNoButton), m_cbButtonState{},
      m_bFadeTimer(false), m_wFadeLevel{}, m_rcButton{} {}

CSkinDialog::~CSkinDialog() = default;

BOOL CSkinDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // SWP_FRAMECHANGED makes the system recompute the frame. The title band then belongs to the
  // client area, where this class draws and hit-tests it.
  ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
  m_cbNowHotIndex = m_cbButtonDown = kNoButton;
  std::memset(m_cbButtonState, 0, sizeof(m_cbButtonState));
  const DWORD dwStyle = GetStyle();
  if (dwStyle & WS_SYSMENU) {
    m_cbButtonState[kButtonClose] = kCloseState;
    m_cbButtonState[kButtonMax] = (dwStyle & WS_MAXIMIZEBOX) ? kButtonShow : kButtonShow | kButtonDisable;
    // A window without a parent keeps an enabled minimise button even without WS_MINIMIZEBOX.
    const bool bMinEnabled = (dwStyle & WS_MINIMIZEBOX) || GetParent() == nullptr;
    m_cbButtonState[kButtonMin] = bMinEnabled ? kButtonShow : kButtonShow | kButtonDisable;
    // Two disabled buttons are hidden. With a parent and neither box style both are 1 | 4 = 5 and
    // become 0; without a parent only the maximise button is 5, and it is shown disabled.
    if ((m_cbButtonState[kButtonMax] & kButtonDisable) && (m_cbButtonState[kButtonMin] & kButtonDisable))
      m_cbButtonState[kButtonMax] = m_cbButtonState[kButtonMin] = 0;
  }
  if (GetSafeHwnd()) {
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // Must come before RectifyResource, which otherwise returns without giving the layered window
    // a picture.
    m_SkinLayered.CreateLayered(this, rcWindow);
    CRect rcClient;
    GetClientRect(&rcClient);
    RectifyResource(rcClient.Width(), rcClient.Height());
  }
  // FALSE tells the dialog manager not to set the initial focus itself.
  return FALSE;
}

// Draws nothing here. DrawControlView calls it last, so drawing done at this point lands on top of
// the frame, title and buttons.
void CSkinDialog::OnDrawClientArea(CDC*, int, int) {}

BOOL CSkinDialog::OnEraseBkgnd(CDC* pDC) {
  CRect rcClient;
  GetClientRect(&rcClient);
  // An image of zero width or height cannot be created.
  if (rcClient.IsRectEmpty()) return TRUE;
  CImage image;
  image.Create(rcClient.Width(), rcClient.Height(), 32);
  CDC* pImageDC = CDC::FromHandle(image.GetDC());
  DrawControlView(pImageDC, rcClient.Width(), rcClient.Height());
  pDC->BitBlt(0, 0, rcClient.Width(), rcClient.Height(), pImageDC, 0, 0, SRCCOPY);
  image.ReleaseDC();
  return TRUE;
}

void CSkinDialog::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  RectifyResource(cx, cy);
}

void CSkinDialog::RectifyResource(int nWidth, int nHeight) {
  // The button rectangles are about to move, so hot, pressed and fading states of the old layout
  // are dropped. A minimised window reports 0 by 0 and stops after this reset.
  m_cbNowHotIndex = m_cbButtonDown = kNoButton;
  std::memset(m_wFadeLevel, 0, sizeof(m_wFadeLevel));
  if (m_bFadeTimer && GetSafeHwnd()) KillTimer(kFadeTimer);
  m_bFadeTimer = false;
  if (nWidth == 0 || nHeight == 0) return;
  CaleTitleButton(nWidth, nHeight);
  CRgn region;
  // For 400 by 300 the corners are (5, 5) and (396, 296), so the outer band is cut from the dialog
  // itself.
  region.CreateRoundRectRgn(kRound, kRound, nWidth - 4, nHeight - 4, kRound, kRound);
  ::SetWindowRgn(GetSafeHwnd(), static_cast<HRGN>(region.Detach()), TRUE);
  // Sizes that arrive before OnInitDialog has made the layered window end here.
  if (m_SkinLayered.GetSafeHwnd() == nullptr) return;
  CImage image;
  image.Create(nWidth, nHeight, 32, CImage::createAlphaChannel);
  CDC* pImageDC = CDC::FromHandle(image.GetDC());
  DrawControlView(pImageDC, nWidth, nHeight);
  CRect rcUnLayered(kRound, kRound, nWidth - kRound, nHeight - kRound);
  CPoint ptRoundSize(kRound, kRound);
  m_SkinLayered.InitLayeredArea(pImageDC, 255, rcUnLayered, ptRoundSize, false);
  image.ReleaseDC();
}

void CSkinDialog::CaleTitleButton(int nWidth, int) {
  const CSize& size = m_SkinAttribute.m_SizeButton;
  for (int i = 0; i < kButtonCount; ++i) {
    // With a width of 400 and buttons 30 wide the left edges are 356, 324 and 292: a margin of 14
    // at the right and gaps of 2.
    const int nLeft = nWidth - (i + 1) * size.cx - 14 - 2 * i;
    m_rcButton[i] = RECT{nLeft, 10, nLeft + size.cx, 10 + size.cy};
  }
}

UINT CSkinDialog::ControlHitTest(CPoint point) {
  for (int i = 0; i < kButtonCount; ++i) {
    // Buttons are tested before the caption because they can lie in its band. A hidden one falls
    // through, while a disabled one still counts as a hit and so does not drag the window.
    if ((m_cbButtonState[i] & kButtonShow) && ::PtInRect(&m_rcButton[i], point)) return HitOfButton(i);
  }
  return point.y <= m_SkinAttribute.m_EncircleInfoView.nTBorder ? HTCAPTION : HTCLIENT;
}

BYTE CSkinDialog::ButtonAt(CPoint point) { return ButtonOfHit(ControlHitTest(point)); }

void CSkinDialog::DrawControlView(CDC* pDC, int nWidth, int nHeight) {
  pDC->SetBkMode(TRANSPARENT);
  CSkinResourceManager* pManager = CSkinResourceManager::GetInstance();
  if (pManager && pManager->GetDefaultFont().GetSafeHandle()) pDC->SelectObject(&pManager->GetDefaultFont());
  const tagEncircleInfo& frame = m_SkinAttribute.m_EncircleInfoFrame;
  pDC->FillSolidRect(frame.nLBorder, frame.nTBorder, nWidth - frame.nRBorder - frame.nLBorder,
                     nHeight - frame.nBBorder - frame.nTBorder, m_SkinAttribute.m_crBackGround);
  CRect rcFrame(0, 0, nWidth, nHeight);
  m_SkinAttribute.m_EncircleFrame.DrawEncircleFrame(pDC, rcFrame);
  DrawSystemTitle(pDC, nWidth, nHeight);
  DrawSystemButton(pDC, nWidth, nHeight);
  OnDrawClientArea(pDC, nWidth, nHeight);
}

void CSkinDialog::DrawSystemTitle(CDC* pDC, int nWidth, int) {
  CPngImage logo;
  if (logo.LoadImageA(ChromesetInstance(), TEXT("SKIN_WND_LOGO"))) logo.DrawImage(pDC, 11, 6);
  CString strTitle;
  GetWindowText(strTitle);
  if (strTitle.IsEmpty()) return;
  constexpr UINT uFormat = DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS;
  // Eight copies, each shifted by one pixel, make an outline; the title then goes over them in its
  // own colour.
  static constexpr POINT kOutline[] = {{1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}};
  // For a width of 400 the title spans x 48 to 305, and longer text ends in an ellipsis.
  const CRect rcTitle(48, 16, nWidth - 95, 28);
  pDC->SetTextColor(m_SkinAttribute.m_crTitleFrame);
  for (const POINT& offset : kOutline) {
    CRect rcShifted(rcTitle);
    rcShifted.OffsetRect(offset.x, offset.y);
    pDC->DrawText(strTitle, rcShifted, uFormat);
  }
  pDC->SetTextColor(m_SkinAttribute.m_crTitleText);
  CRect rcText(rcTitle);
  pDC->DrawText(strTitle, rcText, uFormat);
}

void CSkinDialog::DrawSystemButton(CDC* pDC, int, int) {
  const int cx = m_SkinAttribute.m_SizeButton.cx, cy = m_SkinAttribute.m_SizeButton.cy;
  for (int i = 0; i < kButtonCount; ++i) {
    const BYTE cbState = m_cbButtonState[i];
    if (!(cbState & kButtonShow)) continue;
    const UINT uStrip = i == kButtonClose ? IDB_BT_CLOSE : i == kButtonMin ? IDB_BT_MIN : IsZoomed() ? IDB_BT_RESORE : IDB_BT_MAX;
    CBitImage strip;
    strip.LoadFromResource(ChromesetInstance(), uStrip);
    if (strip.IsNull()) continue;
    const bool bDisabled = (cbState & kButtonDisable) != 0, bPressed = i == m_cbButtonDown, bHot = i == m_cbNowHotIndex;
    // Disabled outranks pressed, and pressed outranks hot.
    const int nFrame = bDisabled ? kFrameDisabled : bPressed ? 1 : bHot ? kFrameHover : 0;
    const RECT& rc = m_rcButton[i];
    const WORD wLevel = m_wFadeLevel[i];
    // A settled button is one plain frame; the others are mixed from the normal and hover frames.
    if (bDisabled || bPressed || (bHot && wLevel == kFadeLevels) || (!bHot && wLevel == 0)) {
      strip.BitBlt(pDC->GetSafeHdc(), rc.left, rc.top, cx, cy, nFrame * cx, 0);
      continue;
    }
    CImage blend;
    blend.Create(cx, cy, 16);
    CDC* pBlend = CDC::FromHandle(blend.GetDC());
    if (wLevel < kFadeLevels) strip.BitBlt(pBlend->GetSafeHdc(), 0, 0, cx, cy, 0, 0);
    // Level 6 gives 6 * 255 / 8 = 191. At level 8 the alpha is 255, and the normal frame beneath
    // was skipped.
    if (wLevel > 0) strip.AlphaDrawImage(pBlend, 0, 0, cx, cy, kFrameHover * cx, 0, static_cast<BYTE>(wLevel * 255 / kFadeLevels));
    pDC->BitBlt(rc.left, rc.top, cx, cy, pBlend, 0, 0, SRCCOPY);
    blend.ReleaseDC();
  }
}

void CSkinDialog::StartFadeTimer() {
  // Setting a running timer again would restart its interval, so quick moves across the buttons
  // could hold up the fade.
  if (m_bFadeTimer) return;
  m_bFadeTimer = true;
  SetTimer(kFadeTimer, kFadeElapse, nullptr);
}

void CSkinDialog::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kFadeTimer) {
    CDialog::OnTimer(nIDEvent);
    return;
  }
  bool bFading = false;
  for (int i = 0; i < kButtonCount; ++i) {
    WORD& wLevel = m_wFadeLevel[i];
    // The hot button rises while the others fall: moving from close to maximise takes close from 8
    // to 7 as maximise goes from 0 to 1. With kNoButton hot, all of them fall.
    if (i == m_cbNowHotIndex && wLevel < kFadeLevels) ++wLevel;
    if (i != m_cbNowHotIndex && wLevel > 0) --wLevel;
    bFading = bFading || (wLevel > 0 && wLevel < kFadeLevels);
  }
  // Stops once no level is between the ends; the last step is still drawn below.
  if (!bFading) {
    KillTimer(kFadeTimer);
    m_bFadeTimer = false;
  }
  CClientDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  DrawSystemButton(&dc, rcClient.Width(), rcClient.Height());
}

void CSkinDialog::OnMouseMove(UINT nFlags, CPoint point) {
  CDialog::OnMouseMove(nFlags, point);
  // While one button is held down, no other may light up.
  if (m_cbButtonDown != kNoButton) return;
  const BYTE cbButton = ButtonAt(point);
  if (cbButton == m_cbNowHotIndex) return;
  if (cbButton == kNoButton && m_cbNowHotIndex == kNoButton) return;
  m_cbNowHotIndex = kNoButton;
  // A disabled button clears the hot index without taking it.
  if (cbButton != kNoButton && !(m_cbButtonState[cbButton] & kButtonDisable)) m_cbNowHotIndex = cbButton;
  StartFadeTimer();
}

void CSkinDialog::OnLButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  const UINT uHit = ControlHitTest(point);
  const BYTE cbButton = ButtonOfHit(uHit);
  if (m_cbButtonDown == kNoButton && cbButton != kNoButton && !(m_cbButtonState[cbButton] & kButtonDisable)) {
    m_cbButtonDown = cbButton;
    // Capture brings the release here even from outside the window. Without it m_cbButtonDown
    // could stay set, and OnMouseMove would go on ignoring moves.
    SetCapture();
    RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE | RDW_ERASENOW);
    return;
  }
  if (!IsZoomed() && uHit == HTCAPTION) {
    // The title band is client area, so a caption press is posted for the system to start its own
    // move loop. A maximised window is not moved this way.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    return;
  }
  CDialog::OnLButtonDown(nFlags, point);
}

void CSkinDialog::OnLButtonUp(UINT nFlags, CPoint point) {
  CDialog::OnLButtonUp(nFlags, point);
  if (m_cbButtonDown == kNoButton) return;
  ReleaseCapture();
  const BYTE cbPressed = m_cbButtonDown;
  // Cleared before acting, so the button is not drawn pressed while ShowWindow resizes and
  // repaints the dialog.
  m_cbButtonDown = kNoButton;
  // Releasing anywhere but on the pressed button cancels the press.
  if (ButtonAt(point) == cbPressed) {
    switch (cbPressed) {
      // Posted, not sent, so this handler ends before the close is handled.
      case kButtonClose: PostMessage(WM_CLOSE); break;
      case kButtonMax: ShowWindow(IsZoomed() ? SW_RESTORE : SW_MAXIMIZE); break;
      case kButtonMin: ShowWindow(SW_MINIMIZE); break;
    }
  }
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE | RDW_ERASENOW);
}

void CSkinDialog::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  // Shown without activation, so the dialog keeps the focus.
  if (m_SkinLayered.GetSafeHwnd()) m_SkinLayered.ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void CSkinDialog::OnWindowPosChanged(WINDOWPOS* lpWndPos) {
  CDialog::OnWindowPosChanged(lpWndPos);
  if (m_SkinLayered.GetSafeHwnd() == nullptr || lpWndPos->cx < 0 || lpWndPos->cy <= 0) return;
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  m_SkinLayered.SetWindowPos(nullptr, rcWindow.left, rcWindow.top, rcWindow.Width(), rcWindow.Height(),
                             SWP_NOZORDER | SWP_NOACTIVATE);
}

HBRUSH CSkinDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (nCtlColor != CTLCOLOR_BTN && nCtlColor != CTLCOLOR_DLG && nCtlColor != CTLCOLOR_STATIC)
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(m_SkinAttribute.m_crControlText);
  // The brush stays owned by m_SkinAttribute and is only lent to the controls; the system does not
  // delete it.
  return static_cast<HBRUSH>(m_SkinAttribute.m_brBackGround.GetSafeHandle());
}

LRESULT CSkinDialog::OnSetTextMesage(WPARAM, LPARAM) {
  // The default handling stores the new text first, since the redraw reads it back with
  // GetWindowText.
  const LRESULT lResult = Default();
  RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE | RDW_ERASENOW);
  return lResult;
}
