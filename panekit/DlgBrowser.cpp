/*
 * Runs a modal dialog around a single web view. CreateBrowserControl stores the title, address and
 * size and blocks in the modal loop; OnInitDialog then creates the view, sizes the dialog and
 * starts the navigation. Resizing goes through RectifyControl, which keeps the view inside the
 * skin's borders.
 */
#include "DlgBrowser.h"

#include "PanekitModule.h"
#include "Resource.h"

BEGIN_MESSAGE_MAP(CDlgBrowser, CSkinDialog)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CDlgBrowser::CDlgBrowser() : CSkinDialog(IDD_BROWSER), m_SizeWindow(0, 0) {}

CDlgBrowser::~CDlgBrowser() = default;

INT_PTR CDlgBrowser::CreateBrowserControl(LPCTSTR pszTitle, LPCTSTR pszURL, CSize SizeWindow) {
  m_strTitle = pszTitle ? pszTitle : "";
  m_strBrowserURL = pszURL ? pszURL : "";
  m_SizeWindow = SizeWindow;
  // The dialog template is looked up through this handle, so it must be set before DoModal.
  // OnInitDialog changes it again once the template is loaded.
  AfxSetResourceHandle(PanekitInstance());
  return DoModal();
}

BOOL CDlgBrowser::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetWindowText(m_strTitle);
  AfxSetResourceHandle(GetModuleHandle(nullptr));  // the process's main module
  // Created with an empty rectangle; RectifyControl gives it its real place below.
  m_WebPublicize.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this,
                        IDC_WEB_PUBLICIZE);
  // Resizing comes before CenterWindow, which works with the current size.
  if (m_SizeWindow.cx > 0 && m_SizeWindow.cy > 0)
    SetWindowPos(nullptr, 0, 0, m_SizeWindow.cx, m_SizeWindow.cy, SWP_NOMOVE | SWP_NOZORDER);
  CenterWindow();
  CRect rcClient;
  GetClientRect(&rcClient);
  RectifyControl(rcClient.Width(), rcClient.Height());
  // The whole address, however long (it is not cut to a fixed buffer).
  m_WebPublicize.Navigate(m_strBrowserURL);
  // FALSE keeps the dialog manager from setting the focus itself.
  return FALSE;
}

void CDlgBrowser::OnSize(UINT nType, int cx, int cy) {
  CSkinDialog::OnSize(nType, cx, cy);
  RectifyControl(cx, cy);
}

void CDlgBrowser::RectifyControl(int nWidth, int nHeight) {
  // WM_SIZE can arrive before OnInitDialog has created the view.
  if (!m_WebPublicize.GetSafeHwnd()) return;
  const tagEncircleInfo& Frame = m_SkinAttribute.m_EncircleInfoFrame;
  m_WebPublicize.SetWindowPos(nullptr, Frame.nLBorder, Frame.nTBorder, nWidth - Frame.nLBorder - Frame.nRBorder,
                              nHeight - Frame.nTBorder - Frame.nBBorder, SWP_NOZORDER | SWP_NOACTIVATE);
}
