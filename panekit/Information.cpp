/*
 * Runs a modal box whose size and button row follow from its text and type word. ShowMessageBox
 * stores the arguments and enters DoModal; OnInitDialog then creates the buttons, measures the
 * text and lays out the window, leaving m_rcString for the painting. Clicks, keys and the expired
 * count-down all arrive in OnCommand, which turns them into the control ID that ends the dialog.
 * The resource handle points at this module only until the base class has started the dialog.
 */
#include "Information.h"

#include "GbkText.h"
#include "PanekitModule.h"
#include "Resource.h"
#include "SkinResourceManager.h"

#include <cstring>

namespace {

constexpr UINT_PTR kCountdownTimer = 100;
constexpr UINT kCountdownElapse = 1000;
constexpr UINT kTextFormat = DT_EXPANDTABS | DT_NOCLIP | DT_WORD_ELLIPSIS;
constexpr COLORREF kTextColor = RGB(10, 10, 10);
constexpr int kButtonWidth = 70, kButtonHeight = 22, kButtonPitch = 90;
constexpr int kMinContentWidth = 230, kTextMargin = 112, kTextLeft = 72, kIconLeft = 20, kIconHalf = 16;
constexpr char kDefaultTitle[] = "系统提示";

struct BoxButton {
  UINT uID;
  LPCTSTR pszText;
};

struct ButtonSet {
  UINT uCount;
  BoxButton buttons[3];
};

constexpr BoxButton kOk{IDOK, "确定(&O)"}, kCancel{IDCANCEL, "取消(&C)"}, kYes{IDYES, "是(&Y)"}, kNo{IDNO, "否(&N)"},
    kRetry{IDRETRY, "重试(&R)"}, kGiveUp{IDCANCEL, "放弃(&G)"};

// By button set (bits 0-3 of the type word).
constexpr ButtonSet kButtonSets[16] = {
    {1, {kOk}},
    {2, {kOk, kCancel}},
    {3, {{IDABORT, "中止(&A)"}, kRetry, {IDIGNORE, "忽略(&I)"}}},
    {3, {kYes, kNo, kCancel}},
    {2, {kYes, kNo}},
    {2, {kRetry, kCancel}},
    {1, {kOk}},
    {2, {{IDYES, "返回游戏"}, kNo}},
    {2, {{IDYES, "领取桔川豆"}, kGiveUp}},
    {2, {{IDYES, "充值(&P)"}, kCancel}},
    {2, {{IDYES, "购买(&P)"}, kGiveUp}},
    {3, {{IDYES, "强行退出"}, {IDNO, "继续游戏)"}, kCancel}},
    {1, {kOk}},
    {1, {kOk}},
    {1, {kOk}},
    {1, {kOk}},
};

// The mask keeps the index inside the 16 entries whatever the type word holds; values without a
// set of their own find a lone OK button there.
const ButtonSet& ButtonSetOf(UINT uType) { return kButtonSets[uType & 0x0F]; }

LPCTSTR IconOf(UINT uType) {
  switch (uType & 0xF0) {
    case MB_ICONHAND: return IDI_ERROR;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_WARNING;
    default: return IDI_INFORMATION;
  }
}

// Null when there is no manager or its font has not been created; measuring and drawing then both
// keep the font already in the device context, so the text still fits its rectangle.
CFont* DefaultFont() {
  CSkinResourceManager* pManager = CSkinResourceManager::GetInstance();
  return pManager && pManager->GetDefaultFont().GetSafeHandle() ? &pManager->GetDefaultFont() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CInformation, CSkinDialog)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CInformation::CInformation(CWnd* pParentWnd)
    : CSkinDialog(IDD_INFORMATION, pParentWnd), m_uType(MB_OK), m_nElapse(0), m_nBtCount(0), m_hResInstance(nullptr) {}

CInformation::~CInformation() = default;

INT CInformation::ShowMessageBox(LPCTSTR pszString, UINT uType, UINT nElapse) {
  return ShowMessageBox(kDefaultTitle, pszString, uType, nElapse);
}

INT CInformation::ShowMessageBox(LPCTSTR pszTitle, LPCTSTR pszString, UINT uType, UINT nElapse) {
  m_strCaption = pszTitle ? pszTitle : "";
  m_strString = pszString ? pszString : "";
  m_uType = uType;
  m_nElapse = nElapse;
  // The caller's handle is saved before the switch: the dialog template is looked up through the
  // current resource handle and has to be found in this module.
  m_hResInstance = AfxGetResourceHandle();
  AfxSetResourceHandle(PanekitInstance());
  const INT_PTR nResult = DoModal();
  // The box's start gives the caller's module back; a box that never started has not.
  AfxSetResourceHandle(m_hResInstance);
  return static_cast<INT>(nResult);
}

BOOL CInformation::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetWindowText(m_strCaption);
  AfxSetResourceHandle(m_hResInstance);
  // Has to come before the width is worked out, because it sets m_nBtCount.
  CreateBoxButtons();

  CRect rcMeasure(0, 0, 600, 600);
  {
    // Measured with the font and format flags that OnDrawClientArea uses, so the rectangle agrees
    // with what is painted later.
    CClientDC dc(this);
    CFont* pFont = DefaultFont();
    CFont* pOldFont = pFont ? dc.SelectObject(pFont) : nullptr;
    dc.DrawText(m_strString, rcMeasure, kTextFormat | DT_CALCRECT);
    if (pOldFont) dc.SelectObject(pOldFont);
  }
  // The widest of three needs wins: the minimum, the button row, or the text with its margins. A
  // text 100 wide with two buttons gives max(230, 224, 212) = 230, and the spare 18 is halved, so
  // the text starts at 72 + 9 = 81. A text 300 wide gives 412 and starts at 72.
  const int nTextWidth = rcMeasure.Width(), nTextHeight = rcMeasure.Height();
  const int nContentWidth =
      std::max({kMinContentWidth, kButtonPitch * static_cast<int>(m_nBtCount) + 44, nTextWidth + kTextMargin});

  const tagEncircleInfo& view = m_SkinAttribute.m_EncircleInfoView;
  m_rcString.top = view.nTBorder + 25;
  m_rcString.bottom = m_rcString.top + nTextHeight;
  m_rcString.left = nContentWidth == nTextWidth + kTextMargin
                        ? kTextLeft
                        : kTextLeft + (nContentWidth - nTextWidth - kTextMargin) / 2;
  m_rcString.right = m_rcString.left + nTextWidth;

  const int nWindowWidth = view.nLBorder + nContentWidth + view.nRBorder;
  const int nWindowHeight = view.nTBorder + view.nBBorder + nTextHeight + 84;
  SetWindowPos(nullptr, 0, 0, nWindowWidth, nWindowHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  const int nButtonTop = nWindowHeight - 34;
  // The 20 is the gap after the last button, which must not count when the row is centred. With
  // content 230 wide and two buttons the row starts at (230 - 180 + 20) / 2 = 35, the buttons
  // stand at 35 and 125, and 35 is left on the right.
  const int nButtonLeft = (nContentWidth - kButtonPitch * static_cast<int>(m_nBtCount) + 20) / 2;
  for (UINT i = 0; i < m_nBtCount; ++i) {
    m_btButton[i].SetWindowPos(nullptr, nButtonLeft + kButtonPitch * static_cast<int>(i), nButtonTop, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }

  CSkinButton& btDefault = m_btButton[DefaultButtonIndex()];
  SetDefID(btDefault.GetDlgCtrlID());
  btDefault.SetFocus();
  SetActiveWindow();
  SetForegroundWindow();
  // Centring uses the window's size, so it follows the resize above.
  CenterWindow(GetParent());

  if (m_nElapse > 0) SetTimer(kCountdownTimer, kCountdownElapse, nullptr);
  // FALSE because the focus was set by hand; TRUE would let the dialog manager move it to the
  // first tab stop.
  return FALSE;
}

void CInformation::CreateBoxButtons() {
  const ButtonSet& set = ButtonSetOf(m_uType);
  m_nBtCount = set.uCount;
  const CRect rcButton(0, 0, kButtonWidth, kButtonHeight);
  for (UINT i = 0; i < m_nBtCount; ++i) {
    // Created without WS_VISIBLE, since the position is not known yet; OnInitDialog shows each
    // button when it moves it into place.
    m_btButton[i].Create(set.buttons[i].pszText, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, rcButton, this,
                         set.buttons[i].uID);
  }
}

UINT CInformation::DefaultButtonIndex() const {
  // MB_DEFBUTTON2 is 0x100 and gives index 1. An index beyond the row, such as 1 with a lone OK,
  // falls back to the first button, so a button that was not created is never picked.
  const UINT uIndex = (m_uType >> 8) & 0x0F;
  return uIndex < m_nBtCount ? uIndex : 0;
}

void CInformation::OnDrawClientArea(CDC* pDC, int, int) {
  // The icon is centred on the text's middle line. A system icon loaded with a null instance is
  // shared, so it is not destroyed after drawing.
  pDC->DrawIcon(kIconLeft, m_rcString.CenterPoint().y - kIconHalf, ::LoadIcon(nullptr, IconOf(m_uType)));
  CFont* pFont = DefaultFont();
  CFont* pOldFont = pFont ? pDC->SelectObject(pFont) : nullptr;
  pDC->SetTextColor(kTextColor);
  pDC->SetBkMode(TRANSPARENT);
  CRect rcString(m_rcString);
  pDC->DrawText(m_strString, rcString, kTextFormat);
  if (pOldFont) pDC->SelectObject(pOldFont);
}

BOOL CInformation::OnCommand(WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  const UINT uID = LOWORD(wParam);
  // An ID that belongs to a button of the row is the result as it stands. IDOK and IDCANCEL can
  // also come from the keyboard or the timer without such a button; they then stand for the
  // default and the last button. Escape in a Yes/No box therefore returns IDNO.
  for (UINT i = 0; i < m_nBtCount; ++i) {
    if (static_cast<UINT>(m_btButton[i].GetDlgCtrlID()) == uID) {
      EndDialog(static_cast<int>(uID));
      return TRUE;
    }
  }
  if (uID == IDOK) {
    EndDialog(m_btButton[DefaultButtonIndex()].GetDlgCtrlID());
  } else if (uID == IDCANCEL) {
    EndDialog(m_btButton[m_nBtCount - 1].GetDlgCtrlID());
  } else {
    EndDialog(static_cast<int>(uID));
  }
  return TRUE;
}

void CInformation::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kCountdownTimer) {
    CSkinDialog::OnTimer(nIDEvent);
    return;
  }
  // The caption shows the count before it is lowered. Starting from 3, the first three ticks show
  // 3, 2 and 1, and the fourth closes the box as a cancel would.
  if (m_nElapse == 0) {
    KillTimer(kCountdownTimer);
    PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return;
  }
  UpdateCountdownCaption();
  --m_nElapse;
}

// The caption fits 31 bytes, cut on a character boundary.
void CInformation::UpdateCountdownCaption() {
  char szCaption[96] = {};
  // _snprintf writes no terminator when the text fills its limit; the zeroed buffer and the byte
  // held back supply it.
  _snprintf(szCaption, sizeof(szCaption) - 1, "%s （%ld 秒）", static_cast<LPCTSTR>(m_strCaption),
            static_cast<LONG>(m_nElapse));
  szCaption[GbkBoundaryLength(szCaption, std::strlen(szCaption), 31)] = '\0';
  SetWindowText(szCaption);
}

INT ShowInformation(LPCTSTR pszString, INT nType, INT nElapse) {
  CInformation information(nullptr);
  return information.ShowMessageBox(pszString, static_cast<UINT>(nType), static_cast<UINT>(nElapse));
}

INT ShowInformationEx(LPCTSTR pszTitle, LPCTSTR pszString, INT nType, INT nElapse) {
  CInformation information(nullptr);
  return information.ShowMessageBox(pszTitle, pszString, static_cast<UINT>(nType), static_cast<UINT>(nElapse));
}
