/*
 * Switches a child view between its own loading picture and an embedded browser. The browser's
 * events arrive through the event sink map and set the status; OnBrowserStatus then runs the
 * animation timer, and the browser is either shrunk to nothing or laid over the view. While the
 * timer runs, its ticks advance m_wLoadIndex, from which DrawPublicizeView works out the position
 * of the moving bar.
 */
#include "WebPublicize.h"

#include "PanekitModule.h"
#include "PngImage.h"
#include "SkinResourceManager.h"

#include <atlimage.h>
#include <exdispid.h>

#include <algorithm>

namespace {

constexpr COLORREF kViewBackground = RGB(255, 255, 255);
constexpr COLORREF kLoadTextColour = RGB(0x1E, 0x1E, 0x1E);
constexpr char kLoadText[] = "正在加载页面，请稍后...";

}  // namespace

BEGIN_MESSAGE_MAP(CWebPublicize, CWnd)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_TIMER()
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CWebPublicize, CWnd)
  ON_EVENT(CWebPublicize, CWebPublicize::IDC_WEB_BROWSER, DISPID_BEFORENAVIGATE2, BeforeNavigate2,
           VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
  ON_EVENT(CWebPublicize, CWebPublicize::IDC_WEB_BROWSER, DISPID_NAVIGATEERROR, NavigateError,
           VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
  ON_EVENT(CWebPublicize, CWebPublicize::IDC_WEB_BROWSER, DISPID_DOCUMENTCOMPLETE, DocumentComplete,
           VTS_DISPATCH VTS_PVARIANT)
END_EVENTSINK_MAP()

CWebPublicize::CWebPublicize() : m_wLoadIndex(0), m_cbBrowserStatus(BROWSER_STATUS_LOAD) {}

CWebPublicize::~CWebPublicize() = default;

// The control ID given at creation is the one the event sink map listens for; with another ID no
// event would arrive and the browser would stay at size zero. Later calls reuse the existing
// control.
void CWebPublicize::Navigate(LPCTSTR pszURL) {
  if (!m_WebBrowser.GetSafeHwnd() && !m_WebBrowser.m_pCtrlSite)
    m_WebBrowser.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_WEB_BROWSER);
  m_WebBrowser.Navigate(pszURL, nullptr, nullptr, nullptr, nullptr);
}

void CWebPublicize::Navigate(LPCTSTR pszURL, VARIANT*, VARIANT*, VARIANT*, VARIANT*) { Navigate(pszURL); }

void CWebPublicize::OnBrowserStatus(BYTE cbStatus) {
  // Setting a timer again with the same ID replaces it, so several navigations in a row don't
  // stack up timers.
  if (cbStatus == BROWSER_STATUS_LOAD) SetTimer(IDI_LOAD_TIMER, kLoadElapse, nullptr);
  else if (cbStatus == BROWSER_STATUS_FINISH) KillTimer(IDI_LOAD_TIMER);
}

void CWebPublicize::GetWebBrowserRect(CRect& rcWebBrowser) { GetClientRect(&rcWebBrowser); }

// Shrinks the window instead of clearing its visible style, so PlaceBrowser needs only a new
// rectangle to bring it back.
void CWebPublicize::HideBrowser() {
  if (m_WebBrowser.GetSafeHwnd()) m_WebBrowser.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWebPublicize::PlaceBrowser() {
  if (!m_WebBrowser.GetSafeHwnd()) return;
  CRect rcWebBrowser;
  GetWebBrowserRect(rcWebBrowser);
  m_WebBrowser.SetWindowPos(nullptr, rcWebBrowser.left, rcWebBrowser.top, rcWebBrowser.Width(), rcWebBrowser.Height(),
                            SWP_NOZORDER | SWP_NOACTIVATE);
}

// The status is stored before the virtual OnBrowserStatus runs, so an override that calls
// GetBrowserStatus sees the new value.
void CWebPublicize::BeforeNavigate2(LPDISPATCH, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, BOOL*) {
  m_cbBrowserStatus = BROWSER_STATUS_LOAD;
  OnBrowserStatus(m_cbBrowserStatus);
  HideBrowser();
}

void CWebPublicize::NavigateError(LPDISPATCH, VARIANT*, VARIANT*, VARIANT*, BOOL*) {
  m_cbBrowserStatus = BROWSER_STATUS_ERROR;
  OnBrowserStatus(m_cbBrowserStatus);
  HideBrowser();
}

// A page that completes after an error (the control's own error page) does not show the browser.
void CWebPublicize::DocumentComplete(LPDISPATCH, VARIANT*) {
  if (m_cbBrowserStatus == BROWSER_STATUS_ERROR) return;
  m_cbBrowserStatus = BROWSER_STATUS_FINISH;
  OnBrowserStatus(m_cbBrowserStatus);
  PlaceBrowser();
}

// A resize must not reveal a browser that is still loading or has failed, so only the finished
// state gets a real rectangle. Both branches do nothing before the browser exists.
void CWebPublicize::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (m_cbBrowserStatus == BROWSER_STATUS_FINISH) PlaceBrowser();
  else HideBrowser();
}

void CWebPublicize::OnTimer(UINT_PTR nIDEvent) {
  CWnd::OnTimer(nIDEvent);
  if (nIDEvent != IDI_LOAD_TIMER) return;
  // Runs from 0 to 19 and wraps: at 50 ms a tick, one lap takes about a second.
  m_wLoadIndex = static_cast<WORD>((m_wLoadIndex + 1) % kLoadSteps);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CWebPublicize::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  if (rcClient.IsRectEmpty()) return;
  CImage ImageBuffer;
  ImageBuffer.Create(rcClient.Width(), rcClient.Height(), 32);
  CDC BufferDC;
  BufferDC.Attach(ImageBuffer.GetDC());
  DrawPublicizeView(&BufferDC, rcClient.Width(), rcClient.Height(), m_cbBrowserStatus);
  dc.BitBlt(0, 0, rcClient.Width(), rcClient.Height(), &BufferDC, 0, 0, SRCCOPY);
  // The DC must leave BufferDC before CImage releases it, or the CDC destructor would delete it
  // first.
  BufferDC.Detach();
  ImageBuffer.ReleaseDC();
}

void CWebPublicize::DrawPublicizeView(CDC* pDC, INT nWidth, INT nHeight, BYTE) {
  pDC->FillSolidRect(0, 0, nWidth, nHeight, kViewBackground);
  CPngImage ImageTrack, ImageBar;
  if (!ImageTrack.LoadImage(PanekitInstance(), TEXT("WEB_LOAD_LINE_1")) ||
      !ImageBar.LoadImage(PanekitInstance(), TEXT("WEB_LOAD_LINE_2")))
    return;
  const int nTrackWidth = ImageTrack.GetWidth(), nTrackHeight = ImageTrack.GetHeight();
  const int nBarWidth = ImageBar.GetWidth(), nBarHeight = ImageBar.GetHeight();
  // The 20 puts the track 10 pixels left of centre: a view 500 wide with a track of 200 gives 140
  // instead of 150.
  const int x = (nWidth - nTrackWidth - 20) / 2;
  const int y = (nHeight - nTrackHeight) / 2;
  ImageTrack.DrawImage(pDC, x, y);

  // The bar runs along the track and comes back in at its start.
  const int nOffset = m_wLoadIndex * nTrackWidth / kLoadSteps;
  // The part of the bar that still fits before the track's end. With a track of 200, a bar of 60
  // and index 16, the offset is 160 and 40 pixels fit; the other 20 are drawn at the track's
  // start, taken from column 40 of the bar.
  const int nShown = std::min(nBarWidth, nTrackWidth - nOffset);
  const int yBar = y + (nTrackHeight - nBarHeight) / 2;
  ImageBar.DrawImage(pDC, x + nOffset, yBar, nShown, nBarHeight, 0, 0);
  if (nBarWidth > nShown) ImageBar.DrawImage(pDC, x, yBar, nBarWidth - nShown, nBarHeight, nShown, 0);

  CFont LoadFont;
  LoadFont.CreateFont(-12, 0, 0, 0, 800, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, DEFAULT_PITCH, TEXT("宋体"));
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(kLoadTextColour);
  pDC->SelectObject(&LoadFont);
  pDC->TextOut(x, y + 20, kLoadText);
  // Another font must be selected before LoadFont is deleted, because GDI objects must not be
  // deleted while a DC still uses them.
  if (CSkinResourceManager* pResources = CSkinResourceManager::GetInstance())
    pDC->SelectObject(&pResources->GetDefaultFont());
  else
    pDC->SelectStockObject(SYSTEM_FONT);
  LoadFont.DeleteObject();
}
