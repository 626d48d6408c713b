/*
 * Runs the window in which a player writes a loudspeaker message, and reports the chosen kind to
 * the host's sink. ShowTrumpetWindow creates the window once and reuses it, selects a kind whose
 * prop the manager knows and starts with an empty message. The edit holds the live text, while
 * m_strTrumpetContent is a copy that UpdateData(FALSE) writes back over it, so the kind buttons
 * and OnOK read the edit into the copy first. OnOK checks that copy and the wait, then calls the
 * sink, and the host fetches text and colour through the getters.
 */
#include "DlgTrumpetItem.h"

#include "GbkText.h"
#include "Information.h"
#include "Resource.h"
#include "TrinketryManager.h"
#include "TrinketryModule.h"

#include <algorithm>
#include <cstring>

namespace {

// The price fills %I64d and the length limit %d, in the order ApplyTrumpetKind passes them; both
// notes share that one call.
constexpr LPCTSTR kTrumpetNote =
    TEXT("小喇叭%I64d桔川豆一条。每条消息不得超过%d个字符，消息将在房间内的聊天框内以醒目的方式显示。");
constexpr LPCTSTR kTyphonNote =
    TEXT("大喇叭%I64d桔川豆一条。每条消息不得超过%d个字符，消息将在房间内的聊天框内以醒目的方式显示。");
constexpr LPCTSTR kTrumpetTitle = TEXT("您能购买的小喇叭数目为[ %d ] 条");
constexpr LPCTSTR kTyphonTitle = TEXT("您能购买的大喇叭数目为[ %d ] 条");
// The titles print with %d, so a 64-bit count is cut to the greatest int before it is cast.
constexpr LONGLONG kMaxTitleCount = 0x7FFFFFFF;

// Null also when there is no manager; callers then leave the note and the title as they are.
CTrinketryItem* KnownProperty(WORD wPropertyID) {
  CTrinketryManager* pManager = CTrinketryManager::GetInstance();
  return pManager ? pManager->GetPropertyItem(wPropertyID) : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgTrumpetItem, CSkinDialog)
  ON_BN_CLICKED(IDC_TRUMPET_EXPRESSION, OnBnClickedExpression)
  ON_BN_CLICKED(IDC_TRUMPET_COLOR, OnBnClickedColorSet)
  ON_BN_CLICKED(IDC_TRUMPET_SMALL, OnBnClickedTrumpet)
  ON_BN_CLICKED(IDC_TRUMPET_BIG, OnBnClickedTyphon)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDlgTrumpetItem::CDlgTrumpetItem()
    : CSkinDialog(IDD_TRUMPET_ITEM),
      m_crTrumpetColor(RGB(0, 0, 0)),
      m_dwTrumpetTryTime(0),
      m_dwLastTyphonTime(0),
      m_pExpressionControl(nullptr),
      m_pITrinketryUseSink(nullptr),
      m_pIClientUserItem(nullptr) {}

CDlgTrumpetItem::~CDlgTrumpetItem() {
  // The control exists only after the first click on the emoticon button. Its window goes first,
  // while the object is still whole: in the CWnd destructor the overrides of a derived class no
  // longer run.
  if (m_pExpressionControl != nullptr) {
    if (m_pExpressionControl->GetSafeHwnd()) m_pExpressionControl->DestroyWindow();
    delete m_pExpressionControl;
  }
}

bool CDlgTrumpetItem::SetGameTrumpetSink(IUnknownEx* pIUnknownEx) {
  m_pITrinketryUseSink =
      QuerySinkInterface<ITrinketryUseSink>(pIUnknownEx, IID_ITrinketryUseSink, VER_ITrinketryUseSink);
  return pIUnknownEx == nullptr || m_pITrinketryUseSink != nullptr;
}

void CDlgTrumpetItem::DoDataExchange(CDataExchange* pDX) {
  CSkinDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btOK);
  DDX_Control(pDX, IDCANCEL, m_btCancel);
  DDX_Control(pDX, IDC_TRUMPET_EXPRESSION, m_btExpression);
  DDX_Control(pDX, IDC_TRUMPET_COLOR, m_btColorSet);
  // Bound twice: as a control for direct reads, and as a string, so UpdateData(FALSE) replaces
  // whatever stands in the edit.
  DDX_Control(pDX, IDC_TRUMPET_CONTENT, m_edTrumpetContent);
  DDX_Text(pDX, IDC_TRUMPET_CONTENT, m_strTrumpetContent);
  DDX_Text(pDX, IDC_TRUMPET_NOTE, m_strPropertyInfo);
}

BOOL CDlgTrumpetItem::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // Needs the base call first, which runs DoDataExchange and so attaches the buttons to their
  // windows.
  m_btExpression.SetButtonImage(IDB_TRUMPET_EXPRESSION, TrinketryInstance(), false, false);
  m_btColorSet.SetButtonImage(IDB_TRUMPET_COLOR, TrinketryInstance(), false, false);
  // Limits what the user types or pastes, not SetWindowText, which inserts the emoticons; hence
  // the second length check in OnOK.
  m_edTrumpetContent.LimitText(kMaxTrumpetLength);
  return TRUE;
}

void CDlgTrumpetItem::ShowTrumpetWindow(CWnd* pParentWnd, IClientUserItem* pIClientUserItem) {
  if (pIClientUserItem == nullptr) return;
  // Leaving here keeps a half-written message from being emptied below.
  if (GetSafeHwnd() && IsWindowVisible()) return;
  if (GetSafeHwnd() == nullptr) {
    m_pIClientUserItem = pIClientUserItem;
    // The dialog template belongs to this library, so MFC looks there during Create. The old
    // handle is put back before the result is tested, so a failure restores it too.
    const HINSTANCE hResource = AfxGetResourceHandle();
    AfxSetResourceHandle(TrinketryInstance());
    const BOOL bCreated = Create(IDD_TRUMPET_ITEM, pParentWnd);
    AfxSetResourceHandle(hResource);
    if (!bCreated) return;
  }

  CRect rcParent;
  if (pParentWnd && pParentWnd->GetSafeHwnd()) {
    pParentWnd->GetWindowRect(&rcParent);
  } else {
    SystemParametersInfo(SPI_GETWORKAREA, 0, &rcParent, 0);
  }
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  // A window 400 wide over a parent from 100 to 900 gets its left edge at 100 + (800 - 400) / 2 =
  // 300.
  SetWindowPos(nullptr, rcParent.left + (rcParent.Width() - rcWindow.Width()) / 2,
               rcParent.top + (rcParent.Height() - rcWindow.Height()) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);

  SelectTrumpetKind();
  // Choosing the kind may have written the previous message back into the edit, so the string is
  // emptied and sent to the controls again.
  m_strTrumpetContent.Empty();
  UpdateData(FALSE);
  UpdateControlSurface();
}

// Prefers the small loudspeaker and falls back to the big one; with neither known, the buttons
// stay untouched. CheckDlgButton changes one button and raises no click, so both are set and
// ApplyTrumpetKind is called directly.
void CDlgTrumpetItem::SelectTrumpetKind() {
  CWnd* pTrumpet = GetDlgItem(IDC_TRUMPET_SMALL);
  CWnd* pTyphon = GetDlgItem(IDC_TRUMPET_BIG);
  if (pTrumpet == nullptr || pTyphon == nullptr) return;
  if (KnownProperty(PROPERTY_ID_TRUMPET)) {
    ::CheckDlgButton(m_hWnd, IDC_TRUMPET_SMALL, BST_CHECKED);
    pTrumpet->EnableWindow(TRUE);
    ::CheckDlgButton(m_hWnd, IDC_TRUMPET_BIG, BST_UNCHECKED);
    pTyphon->EnableWindow(KnownProperty(PROPERTY_ID_TYPHON) != nullptr);
    ApplyTrumpetKind(PROPERTY_ID_TRUMPET);
  } else if (KnownProperty(PROPERTY_ID_TYPHON)) {
    ::CheckDlgButton(m_hWnd, IDC_TRUMPET_SMALL, BST_UNCHECKED);
    pTrumpet->EnableWindow(FALSE);
    ::CheckDlgButton(m_hWnd, IDC_TRUMPET_BIG, BST_CHECKED);
    pTyphon->EnableWindow(TRUE);
    ApplyTrumpetKind(PROPERTY_ID_TYPHON);
  }
}

void CDlgTrumpetItem::ApplyTrumpetKind(WORD wPropertyID) {
  CTrinketryItem* pItem = KnownProperty(wPropertyID);
  if (pItem == nullptr) return;
  m_strPropertyInfo.Format(wPropertyID == PROPERTY_ID_TRUMPET ? kTrumpetNote : kTyphonNote,
                           pItem->GetPropertyInfo()->lPropertyPrice, kMaxTrumpetLength);
  // Writes the message string along with the note, so the string must already hold the typed text.
  UpdateData(FALSE);
  UpdateControlSurface();
}

WORD CDlgTrumpetItem::SelectedPropertyID() const {
  const bool bTrumpet = ::IsDlgButtonChecked(m_hWnd, IDC_TRUMPET_SMALL) == BST_CHECKED;
  return bTrumpet ? PROPERTY_ID_TRUMPET : PROPERTY_ID_TYPHON;
}

void CDlgTrumpetItem::UpdateControlSurface() {
  if (m_pIClientUserItem == nullptr || GetSafeHwnd() == nullptr) return;
  const WORD wPropertyID = SelectedPropertyID();
  CTrinketryItem* pItem = KnownProperty(wPropertyID);
  if (pItem == nullptr) return;
  const LONGLONG lPrice = pItem->GetPropertyInfo()->lPropertyPrice;
  // Keeps the division below from a zero price; the previous title stays.
  if (lPrice <= 0) return;
  // A bank amount of 1000 at a price of 300 gives 3; a negative amount gives 0.
  const LONGLONG lCount = std::clamp<LONGLONG>(m_pIClientUserItem->GetUserInsure() / lPrice, 0, kMaxTitleCount);
  CString strTitle;
  strTitle.Format(wPropertyID == PROPERTY_ID_TRUMPET ? kTrumpetTitle : kTyphonTitle, static_cast<int>(lCount));
  SetWindowText(strTitle);
}

void CDlgTrumpetItem::GetTrumpetContent(LPTSTR pszTrumpetContent) {
  if (pszTrumpetContent == nullptr) return;
  constexpr size_t kBufferSize = kMaxTrumpetLength + 1;
  // These zeros also end the text, as memcpy adds no terminator. The whole buffer is written even
  // for a short message.
  memset(pszTrumpetContent, 0, kBufferSize);
  // Reads the stored copy, not the edit. OnOK refreshes it before calling the sink, so the host
  // can fetch the text during that call.
  LPCTSTR pszMessage = m_strTrumpetContent;
  const size_t cbLength = GbkBoundaryLength(pszMessage, m_strTrumpetContent.GetLength(), kMaxTrumpetLength);
  memcpy(pszTrumpetContent, pszMessage, cbLength);
}

void CDlgTrumpetItem::OnExpressionSelect(CExpression*, tagExpressionInfo* pExpressInfo) {
  if (pExpressInfo == nullptr || m_edTrumpetContent.GetSafeHwnd() == nullptr) return;
  const char* pszCode = pExpressInfo->szExpression[1];
  CString strText;
  m_edTrumpetContent.GetWindowText(strText);
  strText += TEXT("/");
  // The length is bounded by the array, so a code that fills it needs no terminator. "hi" and the
  // code "ab" give "hi/ab".
  strText += CString(pszCode, static_cast<int>(strnlen(pszCode, sizeof(pExpressInfo->szExpression[1]))));
  m_edTrumpetContent.SetWindowText(strText);
  m_edTrumpetContent.SetFocus();
  // Replacing the text loses the caret position, so it is set to the end for further typing.
  m_edTrumpetContent.SetSel(strText.GetLength(), strText.GetLength());
}

void CDlgTrumpetItem::OnBnClickedExpression() {
  if (m_pExpressionControl == nullptr) m_pExpressionControl = new CExpressionControl;
  CRect rcButton;
  m_btExpression.GetWindowRect(&rcButton);
  m_pExpressionControl->ShowExpression(this, rcButton.left, rcButton.top, this);
  if (m_pExpressionControl->GetSafeHwnd()) m_pExpressionControl->SetFocus();
}

void CDlgTrumpetItem::OnBnClickedColorSet() {
  CColorDialog ColorDialog(m_crTrumpetColor, CC_FULLOPEN | CC_RGBINIT, this);
  if (ColorDialog.DoModal() != IDOK) return;
  m_crTrumpetColor = ColorDialog.GetColor();
  // The repaint makes the edit ask OnCtlColor for its colours again, which applies the new one.
  m_edTrumpetContent.Invalidate();
  m_edTrumpetContent.SetFocus();
}

// The typed message is kept: switching the kind writes the stored message back into the edit.
void CDlgTrumpetItem::OnBnClickedTrumpet() {
  m_edTrumpetContent.GetWindowText(m_strTrumpetContent);
  ApplyTrumpetKind(PROPERTY_ID_TRUMPET);
}

void CDlgTrumpetItem::OnBnClickedTyphon() {
  m_edTrumpetContent.GetWindowText(m_strTrumpetContent);
  ApplyTrumpetKind(PROPERTY_ID_TYPHON);
}

HBRUSH CDlgTrumpetItem::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  const HBRUSH hBrush = CSkinDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  if (nCtlColor == CTLCOLOR_EDIT && pWnd && pWnd->GetDlgCtrlID() == IDC_TRUMPET_CONTENT) {
    pDC->SetTextColor(m_crTrumpetColor);
  }
  return hBrush;
}

void CDlgTrumpetItem::OnDrawClientArea(CDC* pDC, int, int) {
  if (m_edTrumpetContent.GetSafeHwnd() == nullptr) return;
  CRect rcEdit;
  m_edTrumpetContent.GetWindowRect(&rcEdit);
  ScreenToClient(&rcEdit);
  // Rectangle leaves out its right and bottom edge: an edit from 10 to 110 becomes 9 to 111, with
  // lines at 9 and 110, just outside it.
  rcEdit.InflateRect(1, 1);
  CGdiObject* pOldBrush = pDC->SelectStockObject(NULL_BRUSH);
  CGdiObject* pOldPen = pDC->SelectStockObject(BLACK_PEN);
  pDC->Rectangle(&rcEdit);
  pDC->SelectObject(pOldPen);
  pDC->SelectObject(pOldBrush);
}

bool CDlgTrumpetItem::TyphonMustWait() {
  const DWORD dwNow = GetTickCount();
  m_dwTrumpetTryTime = dwNow;
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is 0x200,
  // or 512 ms.
  const DWORD dwElapsed = dwNow - m_dwLastTyphonTime;
  if (dwElapsed >= kTyphonInterval) return false;
  // After 12500 ms, 17500 remain and 17 is passed, as the division rounds down.
  ShowWarning(TEXT("大喇叭30秒内只能发送一次！"), (kTyphonInterval - dwElapsed) / 1000);
  return true;
}

void CDlgTrumpetItem::ShowWarning(LPCTSTR pszMessage, UINT nElapse) {
  CInformation Information(this);
  Information.ShowMessageBox(pszMessage, MB_ICONWARNING, nElapse);
}

void CDlgTrumpetItem::OnOK() {
  const WORD wPropertyID = SelectedPropertyID();
  m_edTrumpetContent.GetWindowText(m_strTrumpetContent);
  if (m_strTrumpetContent.IsEmpty()) {
    ShowWarning(TEXT("输入内容不能为空！"));
    return;
  }
  if (m_strTrumpetContent.GetLength() > kMaxTrumpetLength) {
    CString strMessage;
    strMessage.Format(TEXT("输入内容最多为%d个字符！"), kMaxTrumpetLength);
    ShowWarning(strMessage);
    return;
  }
  if (wPropertyID == PROPERTY_ID_TYPHON && TyphonMustWait()) return;
  if (m_pITrinketryUseSink != nullptr) m_pITrinketryUseSink->OnEventUseProperty(wPropertyID);
  // TyphonMustWait has just stored this tick. A refused attempt returns earlier, so it does not
  // restart the wait.
  if (wPropertyID == PROPERTY_ID_TYPHON) m_dwLastTyphonTime = m_dwTrumpetTryTime;
  CSkinDialog::OnOK();
}
