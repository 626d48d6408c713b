/*
 * A child window holds a masked edit and a keyboard button, and keeps its own copy of the password
 * next to the edit's text. SetUserPassword fills the copy and shows a fixed mask in the edit.
 * Typing arrives in OnCommand as EN_CHANGE and marks the edit as the newer source, which
 * GetUserPassword then reads into the copy before answering from it. Two flags carry this state:
 * one for typed text not yet fetched, one for a mask on display.
 */
#include "PasswordControl.h"

#include "PanekitModule.h"
#include "Resource.h"
#include "SkinDialog.h"
#include "SkinResourceManager.h"

#include <cstring>

namespace {

constexpr char kStoredMask[] = "********";
constexpr int kPasswordLength = 32;
constexpr int kControlHeight = 24;
constexpr COLORREF kEditText = RGB(0, 0, 0), kEditBack = RGB(255, 255, 255), kEditBorder = RGB(92, 100, 105);

// strncpy writes no terminator when the source has 32 characters or more, hence the last line.
// Null becomes an empty string.
void CopyPassword(char szTarget[33], LPCTSTR pszSource) {
  std::strncpy(szTarget, pszSource ? pszSource : "", kPasswordLength);
  szTarget[kPasswordLength] = '\0';
}

}  // namespace

BEGIN_MESSAGE_MAP(CPasswordControl, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CPasswordControl::CPasswordControl() : m_bModify(false), m_bFalsity(false), m_bDrawBorad(true), m_szPassword{} {}

CPasswordControl::~CPasswordControl() = default;

void CPasswordControl::PreSubclassWindow() {
  CWnd::PreSubclassWindow();
  CRect rcClient;
  GetClientRect(&rcClient);
  const CRect rcButton(rcClient.Width() - 20, 3, rcClient.Width() - 20, 3);
  m_btKeyboard.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rcButton, this, IDC_PASSWORD_KEYBOARD);
  m_btKeyboard.SetButtonImage(IDB_KEYBOARD_BUTTON, PanekitInstance(), false, false);

  const CRect rcEdit(4, 4, rcClient.Width() - 23, 16);
  m_edPassword.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, rcEdit, this, IDC_PASSWORD_EDIT);
  m_edPassword.LimitText(kPasswordLength);
  m_edPassword.SetEnableColor(kEditText, kEditBack, kEditBorder);
  if (CSkinResourceManager* pManager = CSkinResourceManager::GetInstance())
    m_edPassword.SetFont(&pManager->GetDefaultFont());
  // The height is forced to 24 whatever the dialog template gave; the width is kept.
  SetWindowPos(nullptr, 0, 0, rcClient.Width(), kControlHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPasswordControl::SetUserPassword(LPCTSTR pszPassword) {
  const bool bStored = pszPassword && *pszPassword;
  if (m_edPassword.GetSafeHwnd()) m_edPassword.SetWindowText(bStored ? kStoredMask : "");
  // The flags must be set after SetWindowText, which sends EN_CHANGE before it returns:
  // OnEditChange would otherwise leave the mask marked as typed text.
  m_bModify = false;
  m_bFalsity = true;
  CopyPassword(m_szPassword, pszPassword);
}

LPCTSTR CPasswordControl::GetUserPassword(char szPassword[33]) {
  if (m_bModify) {
    // Fetching resets the flag, so an owner must ask IsModifyPassword before it calls this method.
    m_bModify = false;
    char szTyped[kPasswordLength + 1] = {};
    if (m_edPassword.GetSafeHwnd()) m_edPassword.GetWindowText(szTyped, sizeof(szTyped));
    CopyPassword(m_szPassword, szTyped);
    SecureZeroMemory(szTyped, sizeof(szTyped));
  }
  CopyPassword(szPassword, m_szPassword);
  return szPassword;
}

void CPasswordControl::SetDrawBorad(bool bDrawBorad) {
  m_bDrawBorad = bDrawBorad;
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

BOOL CPasswordControl::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT uID = LOWORD(wParam), uCode = HIWORD(wParam);
  if (uID == IDC_PASSWORD_EDIT && uCode == EN_CHANGE) {
    OnEditChange();
    return TRUE;
  }
  if (uID == IDC_PASSWORD_KEYBOARD && uCode == BN_CLICKED) {
    OpenKeyboard();
    return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

void CPasswordControl::OnEditChange() {
  m_bModify = true;
  m_bFalsity = false;
  // The change is passed on under this control's own ID, so the dialog can handle it like that of
  // a plain edit.
  if (CWnd* pParent = GetParent())
    pParent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EN_CHANGE), reinterpret_cast<LPARAM>(m_hWnd));
}

void CPasswordControl::OpenKeyboard() {
  // The mask is no real text, so it is removed before soft keys can append to it. Clearing it
  // raises EN_CHANGE, so the password counts as modified even if nothing is typed afterwards.
  if (m_bFalsity) {
    m_bFalsity = false;
    m_edPassword.SetWindowText("");
  }
  // Created on first use; closing only hides it.
  if (!m_PasswordKeyboard.GetSafeHwnd() && !m_PasswordKeyboard.Create(IDD_PASSWORD_KEYBOARD, this)) return;
  CRect rcControl;
  GetWindowRect(&rcControl);
  m_PasswordKeyboard.SetWindowPos(nullptr, rcControl.left, rcControl.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  m_PasswordKeyboard.ShowWindow(SW_SHOW);
  m_PasswordKeyboard.SetFocus();
}

void CPasswordControl::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  if (!m_edPassword.GetSafeHwnd()) return;
  m_edPassword.SetFocus();
  // With everything selected, the first typed character replaces the whole mask.
  m_edPassword.SetSel(0, -1);
}

BOOL CPasswordControl::OnEraseBkgnd(CDC*) { return TRUE; }

void CPasswordControl::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  const CSkinEditAttribute& edit = CSkinEdit::m_SkinAttribute;
  const bool bEnabled = IsWindowEnabled() != FALSE;
  const COLORREF crBack = bEnabled ? edit.m_crEnableBK : edit.m_crDisableBK;
  const COLORREF crBorder = bEnabled ? edit.m_crEnableBorder : edit.m_crDisableBorder;
  dc.FillSolidRect(&rcClient, bEnabled ? edit.m_crEnableBK : CSkinDialog::m_SkinAttribute.m_crBackGround);
  // Without a border the outer frame takes the edit's back colour.
  dc.Draw3dRect(&rcClient, m_bDrawBorad ? crBorder : crBack, m_bDrawBorad ? crBorder : crBack);
  rcClient.DeflateRect(1, 1);
  dc.Draw3dRect(&rcClient, crBack, crBack);
}
