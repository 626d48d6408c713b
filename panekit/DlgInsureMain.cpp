/*
 * Builds the bank dialog's tab, refresh button and save/take page, and paints the two amounts
 * above that page. A query sets the mission flags and then calls the virtual PerformQueryInfo,
 * which a derived dialog carries out. When a reply comes, the derived dialog stores the figures
 * and uses the protected helpers here to redraw, empty the password field and show the server's
 * text. The figures live in m_UserInsureInfo, shared with the page by pointer, and are painted
 * only once m_bInitInfo is set.
 */
#include "DlgInsureMain.h"

#include "Information.h"
#include "InsureScoreText.h"
#include "PanekitModule.h"
#include "PngImage.h"
#include "Resource.h"
#include "SkinResourceManager.h"

#include <cstring>

namespace {

constexpr char kCaption[] = "银行";
constexpr char kSaveTakeTab[] = " 存款与取款 ";
constexpr BYTE kModeSaveTake = 0;
// Distance from the frame's top border to the page, which leaves room for the tab and the painted
// figures.
constexpr int kPageTop = 130;
constexpr COLORREF kTabLine = RGB(145, 168, 183);
constexpr int kScoreCells = 12;  // digits 0-9, then ',' and '.'
constexpr UINT kServerMessageElapse = 60;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgInsureMain, CSkinDialog)
  ON_BN_CLICKED(IDC_INSURE_REFRESH, OnBnClickedQueryInfo)
  ON_NOTIFY(TCN_SELCHANGE, IDC_INSURE_TAB, OnTcnSelchangeInsureMode)
END_MESSAGE_MAP()

CDlgInsureMain::CDlgInsureMain()
    : CSkinDialog(IDD_INSURE_MAIN), m_bSaveMission(false), m_bTakeMission(false), m_bQueryMission(false),
      m_bInitInfo(false), m_cbInsureMode(kModeSaveTake), m_UserInsureInfo{} {
  // The page gets the address of the figures. Both are members of this object, so the pointer
  // stays valid as long as the page exists.
  m_DlgInsureSaveTake.SetOwner(this, &m_UserInsureInfo);
}

CDlgInsureMain::~CDlgInsureMain() = default;

BOOL CDlgInsureMain::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetWindowText(kCaption);
  m_TabControl.SubclassDlgItem(IDC_INSURE_TAB, this);
  m_TabControl.SetItemSize(CSize(100, 25));
  m_TabControl.InsertItem(0, kSaveTakeTab);
  m_btQueryInfo.SubclassDlgItem(IDC_INSURE_REFRESH, this);
  m_btQueryInfo.SetButtonImage(IDB_INSURE_REFRESH, PanekitInstance(), false, false);
  CRect rcTab, rcButton;
  // These are screen coordinates, but only the widths are used, so no conversion is needed. With a
  // tab 500 wide and a button 80 wide, the button's left edge lands at 430.
  m_TabControl.GetWindowRect(&rcTab);
  m_btQueryInfo.GetWindowRect(&rcButton);
  m_btQueryInfo.SetWindowPos(nullptr, rcTab.Width() - rcButton.Width() + 10, 90, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Reaches the derived class's PerformQueryInfo, which a call from the constructor could not do.
  // The page's window does not exist yet at this point.
  QueryUserInsureInfo();
  SwitchInsureModeView(kModeSaveTake);
  return FALSE;
}

BOOL CDlgInsureMain::PreTranslateMessage(MSG* pMsg) {
  // Escape and Enter do nothing: the dialog closes by its caption button.
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
  return CSkinDialog::PreTranslateMessage(pMsg);
}

void CDlgInsureMain::QueryUserInsureInfo() {
  // The flags are set before the request starts because the derived dialog chooses the packet and
  // the failure text by them. A query that overtakes a save or take clears that one's flag.
  m_bSaveMission = false;
  m_bTakeMission = false;
  m_bQueryMission = true;
  PerformQueryInfo();
}

void CDlgInsureMain::OnBnClickedQueryInfo() {
  QueryUserInsureInfo();
  // A click leaves the focus on the button, so it is handed back to the page.
  if (m_DlgInsureSaveTake.GetSafeHwnd()) m_DlgInsureSaveTake.SetFocus();
}

void CDlgInsureMain::OnTcnSelchangeInsureMode(NMHDR*, LRESULT* pResult) {
  // With no tab selected GetCurSel returns -1, which becomes 255 here and is turned away by
  // SwitchInsureModeView.
  SwitchInsureModeView(static_cast<BYTE>(m_TabControl.GetCurSel()));
  *pResult = 0;
}

void CDlgInsureMain::SwitchInsureModeView(BYTE cbInsureMode) {
  if (cbInsureMode != kModeSaveTake) return;
  m_cbInsureMode = cbInsureMode;
  // The page is created at its first showing and kept afterwards. If creation fails, nothing is
  // shown and a later call tries again.
  if (!m_DlgInsureSaveTake.GetSafeHwnd()) {
    if (!m_DlgInsureSaveTake.Create(IDD_INSURE_SAVE_TAKE, this)) return;
    CRect rcClient;
    GetClientRect(&rcClient);
    const tagEncircleInfo& frame = m_SkinAttribute.m_EncircleInfoFrame;
    // The page takes what the borders and the strip above it leave. With a client height of 600
    // and borders of 30 and 10, it is 600 - 30 - 10 - 130 = 430 high.
    m_DlgInsureSaveTake.SetWindowPos(nullptr, frame.nLBorder, frame.nTBorder + kPageTop,
                                     rcClient.Width() - frame.nLBorder - frame.nRBorder,
                                     rcClient.Height() - frame.nTBorder - frame.nBBorder - kPageTop,
                                     SWP_NOZORDER | SWP_NOACTIVATE);
  }
  m_DlgInsureSaveTake.ShowWindow(SW_SHOW);
  m_btQueryInfo.ShowWindow(SW_SHOW);
  m_DlgInsureSaveTake.SetFocus();
  // SetCurSel sends no TCN_SELCHANGE, so this does not lead back into the handler.
  m_TabControl.SetCurSel(0);
}

void CDlgInsureMain::ShowNewFigures() {
  // RDW_UPDATENOW paints before the call returns, so the new figures are already visible when a
  // message box follows.
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CDlgInsureMain::ResetPassword() {
  CPasswordControl& password = m_DlgInsureSaveTake.m_PasswordControl;
  // A reply can arrive while the page has no window, and its edit field cannot be used then.
  if (!password.GetSafeHwnd()) return;
  password.SetFocus();
  password.GetPasswordEdit().SetWindowText("");
}

void CDlgInsureMain::ShowInsureMessage(LPCTSTR pszMessage, UINT uType, UINT nElapse) {
  CInformation information(this);
  information.ShowMessageBox(pszMessage, uType, nElapse);
}

void CDlgInsureMain::SetInsureScore(__int64 lUserScore, __int64 lUserInsure) {
  m_UserInsureInfo.lUserScore = lUserScore;
  m_UserInsureInfo.lUserInsure = lUserInsure;
}

void CDlgInsureMain::ShowServerMessage(const BYTE* pData, WORD wDataSize, size_t cbFixed, UINT uType) {
  const CString strMessage = InsureMessageText(pData, wDataSize, cbFixed);
  if (!strMessage.IsEmpty()) ShowInsureMessage(strMessage, uType, kServerMessageElapse);
}

// Paints in stages: the line under the tab, the frame picture, then the icon and amounts once
// figures have arrived. The other positions count from the frame's left edge, so nothing more is
// drawn if that picture fails to load. For a width of 600 and a frame of 400, x0 is 100.
void CDlgInsureMain::OnDrawClientArea(CDC* pDC, int nWidth, int) {
  const tagEncircleInfo& view = m_SkinAttribute.m_EncircleInfoView;
  if (m_TabControl.GetSafeHwnd()) {
    CRect rcTab;
    m_TabControl.GetWindowRect(&rcTab);
    ScreenToClient(&rcTab);
    pDC->FillSolidRect(view.nLBorder, rcTab.bottom - 1, nWidth - view.nRBorder - view.nLBorder, 1, kTabLine);
  }
  CPngImage frame;
  if (!frame.LoadImageA(PanekitInstance(), TEXT("INFO_FRAME"))) return;
  const int x0 = (nWidth - frame.GetWidth()) / 2;
  frame.DrawImage(pDC, x0, 75);
  if (!m_bInitInfo) return;
  CPngImage icon;
  if (icon.LoadImageA(PanekitInstance(), TEXT("INSURE_ICON"))) icon.DrawImage(pDC, x0 + 10, 92);
  CSkinResourceManager* pManager = CSkinResourceManager::GetInstance();
  if (pManager && pManager->GetDefaultFont().GetSafeHandle()) pDC->SelectObject(&pManager->GetDefaultFont());
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(m_SkinAttribute.m_crControlText);
  pDC->TextOut(x0 + 83, 95, TEXT("桔川豆："));
  DrawScoreNumber(pDC, x0 + 136, 93, m_UserInsureInfo.lUserScore);
  pDC->TextOut(x0 + 83, 130, TEXT("银 行："));
  DrawScoreNumber(pDC, x0 + 136, 128, m_UserInsureInfo.lUserInsure);
}

// The picture is a row of 12 equally wide cells, and a character's place in kCells selects the
// cell. In "1,234" the comma is index 10, so with cells 12 wide it is copied from source x 120 to
// x + 12.
void CDlgInsureMain::DrawScoreNumber(CDC* pDC, int x, int y, __int64 lScore) {
  CPngImage number;
  if (!number.LoadImageA(PanekitInstance(), TEXT("SCORE_NUMBER"))) return;
  const int nCellWidth = number.GetWidth() / kScoreCells, nCellHeight = number.GetHeight();
  static constexpr char kCells[] = "0123456789,.";
  const CString strScore = InsureSeparatedText(lScore);
  for (int i = 0; i < strScore.GetLength(); ++i) {
    const char* pCell = std::strchr(kCells, strScore[i]);
    // strchr also finds the terminator, which has no cell, hence the second test. A character
    // outside the strip, such as a minus sign, leaves an empty cell because the position still
    // advances.
    if (pCell && *pCell)
      number.DrawImage(pDC, x + i * nCellWidth, y, nCellWidth, nCellHeight, static_cast<int>(pCell - kCells) * nCellWidth, 0);
  }
}
