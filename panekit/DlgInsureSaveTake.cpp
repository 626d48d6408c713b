/*
 * Turns the amount and the password typed on the page into save and take requests for the owning
 * bank dialog. Every edit of the amount is parsed, capped by the larger of the two balances and
 * written back with separators and capital numerals. A button click parses the text again and
 * checks it against the one balance it draws from. SetOwner supplies the dialog that carries out
 * the requests and the figures for the checks; these are read through a pointer, so changed
 * figures count from the next edit or click.
 */
#include "DlgInsureSaveTake.h"

#include "DlgInsureMain.h"
#include "GlobalData.h"
#include "Information.h"
#include "InsureScoreText.h"
#include "LoggerImpl.h"
#include "PanekitModule.h"
#include "Resource.h"
#include "SkinDialog.h"
#include "TQEncrypt.h"
#include "HttpAddress.h"

#include <algorithm>

namespace {

constexpr int kScoreLength = 16;
constexpr UINT kRefusalElapse = 30;
constexpr char kForgetPage[] = "%s/member/fpass.html";

}  // namespace

BEGIN_MESSAGE_MAP(CDlgInsureSaveTake, CDialog)
  ON_EN_CHANGE(IDC_INSURE_AMOUNT, OnEnChangeScore)
  ON_BN_CLICKED(IDC_INSURE_SAVE, OnBnClickedSaveScore)
  ON_BN_CLICKED(IDC_INSURE_TAKE, OnBnClickedTakeScore)
  ON_STN_CLICKED(IDC_INSURE_FORGET, OnStnClickedForgetInsure)
  ON_WM_ERASEBKGND()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDlgInsureSaveTake::CDlgInsureSaveTake()
    : CDialog(IDD_INSURE_SAVE_TAKE), m_bSwitchIng(false), m_pDlgInsureMain(nullptr), m_pUserInsureInfo(nullptr) {}

CDlgInsureSaveTake::~CDlgInsureSaveTake() = default;

void CDlgInsureSaveTake::SetOwner(CDlgInsureMain* pDlgInsureMain, tagUserInsureInfo* pUserInsureInfo) {
  m_pDlgInsureMain = pDlgInsureMain;
  m_pUserInsureInfo = pUserInsureInfo;
}

BOOL CDlgInsureSaveTake::OnInitDialog() {
  CDialog::OnInitDialog();
  m_edScore.SubclassDlgItem(IDC_INSURE_AMOUNT, this);
  // The limit holds for typing and counts the separators too; text set by the program is not cut
  // by it.
  m_edScore.LimitText(kScoreLength);
  m_PasswordControl.SubclassDlgItem(IDC_INSURE_PASSWORD, this);
  m_btTakeScore.SubclassDlgItem(IDC_INSURE_TAKE, this);
  m_btTakeScore.SetButtonImage(TEXT("BT_TAKE_SCORE"), PanekitInstance(), false, false);
  m_btSaveScore.SubclassDlgItem(IDC_INSURE_SAVE, this);
  m_btSaveScore.SetButtonImage(TEXT("BT_SAVE_SCORE"), PanekitInstance(), false, false);
  m_ForgetInsure.SubclassDlgItem(IDC_INSURE_FORGET, this);
  return TRUE;
}

// The buffer starts zeroed, so a page whose edit has no window yet is parsed as an empty text.
__int64 CDlgInsureSaveTake::GetUserControlScore() const {
  char szScore[64] = {};
  if (m_edScore.GetSafeHwnd()) m_edScore.GetWindowText(szScore, sizeof(szScore));
  return InsureScoreOfText(szScore);
}

// With 500 carried and 2000 in the bank, a typed 3000 becomes 2000. Saving that 2000 is still
// refused by the button, since only 500 are carried.
void CDlgInsureSaveTake::OnEnChangeScore() {
  // SetWindowText below raises EN_CHANGE again inside this call; the flag keeps that nested call
  // from formatting once more.
  if (m_bSwitchIng || !m_pUserInsureInfo) return;
  m_bSwitchIng = true;
  __int64 lScore = GetUserControlScore();
  // The edit serves both directions and the button is not yet chosen, so the larger balance is the
  // only cap that suits both.
  const __int64 lLargest = std::max(m_pUserInsureInfo->lUserScore, m_pUserInsureInfo->lUserInsure);
  if (lScore > lLargest) lScore = lLargest;
  if (lScore <= 0) {
    m_edScore.SetWindowText("");
    SetDlgItemText(IDC_INSURE_CAPITAL, "");
  } else {
    const CString strScore = InsureSeparatedText(lScore);
    m_edScore.SetWindowText(strScore);
    SetDlgItemText(IDC_INSURE_CAPITAL, InsureCapitalText(lScore));
    // Replacing the text moves the caret to the front; it goes back to the end so that the next
    // digit is appended.
    m_edScore.SetSel(strScore.GetLength(), strScore.GetLength());
  }
  m_bSwitchIng = false;
}

void CDlgInsureSaveTake::RefuseWithMessage(LPCTSTR pszMessage, CWnd& focus) {
  CInformation information(m_pDlgInsureMain);
  information.ShowMessageBox(pszMessage, MB_ICONERROR, kRefusalElapse);
  if (focus.GetSafeHwnd()) focus.SetFocus();
}

void CDlgInsureSaveTake::OnBnClickedSaveScore() {
  const __int64 lScore = GetUserControlScore();
  if (lScore <= 0) {
    RefuseWithMessage("存入的桔川豆数量不能为空，请重新输入桔川豆数量！", m_edScore);
    return;
  }
  // Without figures the balance check is skipped and the amount goes to the owner as it stands.
  if (m_pUserInsureInfo && lScore > m_pUserInsureInfo->lUserScore) {
    RefuseWithMessage("您所携带桔川豆的数目余额不足，请重新输入桔川豆数量！", m_edScore);
    return;
  }
  if (m_pDlgInsureMain) m_pDlgInsureMain->PerformSaveScore(lScore);
}

// The password is read and digested before the checks, and no branch returns early, so the digest
// is wiped on every path. The checks run in the order amount, balance, password, and the first
// that fails gives the message.
void CDlgInsureSaveTake::OnBnClickedTakeScore() {
  const __int64 lScore = GetUserControlScore();
  char szPassword[33] = {};
  m_PasswordControl.GetUserPassword(szPassword);
  const bool bPassword = szPassword[0] != '\0';
  char szDigest[33] = {};
  if (bPassword) CTQEncrypt::MD5Encrypt(szPassword, szDigest);
  // The plain password is wiped as soon as its digest exists, before a message box can hold this
  // function up.
  SecureZeroMemory(szPassword, sizeof(szPassword));
  if (lScore <= 0) {
    RefuseWithMessage("取出的桔川豆数量不能为空，请重新输入桔川豆数量！", m_edScore);
  } else if (m_pUserInsureInfo && lScore > m_pUserInsureInfo->lUserInsure) {
    RefuseWithMessage("您保险柜桔川豆的数目余额不足，请重新输入桔川豆数量！", m_edScore);
  } else if (!bPassword) {
    RefuseWithMessage("保险柜密码不能为空，请重新输入保险柜密码！", m_PasswordControl);
  } else if (m_pDlgInsureMain) {
    // The owner gets a pointer to this function's own buffer, which is wiped right after the call;
    // what it needs later it must copy before returning.
    m_pDlgInsureMain->PerformTakeScore(lScore, szDigest);
  }
  SecureZeroMemory(szDigest, sizeof(szDigest));
}

// The page opens only a web address: a link base of another kind is refused and said.
void CDlgInsureSaveTake::OnStnClickedForgetInsure() {
  const char* pszLink = CGlobalData::m_szPlatformLink;
  if (!IsHttpAddress(pszLink)) {
    if (LoggerImpl* pLogger = LoggerImpl::GetInstancePtr())
      pLogger->Log(LOG_LEVEL_WARNING, "bank: the platform link is not an http or https address; the password page is not opened");
    return;
  }
  // The zeroed buffer and the byte held back keep the address terminated, because _snprintf writes
  // no terminator when it cuts the text.
  char szPage[256] = {};
  _snprintf(szPage, sizeof(szPage) - 1, kForgetPage, pszLink);
  ShellExecute(nullptr, "open", szPage, nullptr, nullptr, SW_SHOWDEFAULT);
}

BOOL CDlgInsureSaveTake::OnEraseBkgnd(CDC* pDC) {
  CRect rcClient;
  GetClientRect(&rcClient);
  pDC->FillSolidRect(&rcClient, CSkinDialog::m_SkinAttribute.m_crBackGround);
  if (m_edScore.GetSafeHwnd()) {
    CRect rcScore;
    m_edScore.GetWindowRect(&rcScore);
    ScreenToClient(&rcScore);
    // The frame stands 6 pixels outside the edit at the sides and 5 above it, and is 24 high
    // whatever the edit's height: an edit whose top is at 40 gets a frame from 35 to 59.
    const CRect rcFrame(rcScore.left - 6, rcScore.top - 5, rcScore.right + 6, rcScore.top - 5 + 24);
    const COLORREF crBorder = CSkinEdit::m_SkinAttribute.m_crEnableBorder;
    pDC->Draw3dRect(&rcFrame, crBorder, crBorder);
  }
  return TRUE;
}

HBRUSH CDlgInsureSaveTake::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (nCtlColor != CTLCOLOR_STATIC && nCtlColor != CTLCOLOR_BTN && nCtlColor != CTLCOLOR_DLG)
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(CSkinDialog::m_SkinAttribute.m_crControlText);
  // Windows does not delete a brush returned from here, so it stays the skin's and must outlive
  // the painting.
  return static_cast<HBRUSH>(CSkinDialog::m_SkinAttribute.m_brBackGround.GetSafeHandle());
}
