/*
 * Lets the user buy a prop or gift for a nickname: it fills the window from the item, holds the
 * count to what the bank can pay and passes the order to the sink. One dialog object serves all
 * items; ShowBuyWindow swaps in the item and sink, then creates the window or refreshes the open
 * one. Either way RefreshControl runs and, through LimitToBankAmount, sets m_lAffordableCount,
 * which OnOK tests later. Closing destroys the window, while the object stays for the next item.
 */
#include "DlgPropertyBuy.h"

#include "GbkText.h"
#include "Information.h"
#include "PngImage.h"
#include "Resource.h"
#include "TrinketryModule.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kNickNameLimit = 31;
constexpr int kCountLimit = 12;
constexpr size_t kPriceLineLength = 64;
// Counted in bytes: a Chinese character takes two in GBK, so at most 15 of them fit into 31.
constexpr size_t kAffordableLength = 31;
constexpr size_t kPrepMessageLength = 128;
constexpr int kPictureSide = 120;
constexpr int kPictureInset = 10;

constexpr char kNickNameRefusal[] = "用户昵称不正确，请重新输入";
constexpr char kBankRefusal[] = "对不起，您银行的桔川豆不足以购买此道具！";

// Formatted, then cut to at most cbMaxLength bytes of whole characters.
CString CutText(size_t cbMaxLength, LPCTSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  CString strText;
  strText.FormatV(pszFormat, args);
  va_end(args);
  const size_t cbLength = static_cast<size_t>(strText.GetLength());
  // If a two-byte character lies across the limit it is dropped whole: a limit of 31 then leaves
  // 30 bytes.
  return strText.Left(static_cast<int>(GbkBoundaryLength(strText, cbLength, cbMaxLength)));
}

// A fixed text field of a record, which need not end in a zero.
CString FieldText(const char* pszField, size_t cbField) {
  return CString(pszField, static_cast<int>(strnlen(pszField, cbField)));
}

}  // namespace

// Entered by the constructor itself, which is why ShowBuyPropertyWnd stores nothing after its new.
CDlgPropertyBuy* CDlgPropertyBuy::m_pDlgPropertyBuy = nullptr;

// The buy dialog is the prop item's: an item opens it and forwards the bar's commands to it.
void CTrinketryItem::ShowBuyPropertyWnd(ITrinketrySink* pITrinketrySink) {
  CDlgPropertyBuy* pDlgPropertyBuy = CDlgPropertyBuy::GetInstance();
  // Made once and kept for the life of the process.
  if (!pDlgPropertyBuy) pDlgPropertyBuy = new CDlgPropertyBuy;
  pDlgPropertyBuy->ShowBuyWindow(this, pITrinketrySink);
}

// Does not make the dialog: a command that comes before the first opening is dropped.
void CTrinketryItem::OnEventPerformCommand(WORD wCommandID, void* pCmdData) {
  if (CDlgPropertyBuy* pDlgPropertyBuy = CDlgPropertyBuy::GetInstance())
    pDlgPropertyBuy->PerformCommand(wCommandID, pCmdData);
}

BEGIN_MESSAGE_MAP(CDlgPropertyBuy, CSkinDialog)
END_MESSAGE_MAP()

CDlgPropertyBuy::CDlgPropertyBuy()
    : CSkinDialog(IDD_PROPERTY_BUY), m_pTrinketryItem(nullptr), m_pITrinketrySink(nullptr), m_lAffordableCount(0) {
  if (!m_pDlgPropertyBuy) m_pDlgPropertyBuy = this;
}

CDlgPropertyBuy::~CDlgPropertyBuy() {
  if (GetSafeHwnd()) DestroyWindow();
  // Another instance must not clear the entry of the one that is registered.
  if (m_pDlgPropertyBuy == this) m_pDlgPropertyBuy = nullptr;
}

LONGLONG CDlgPropertyBuy::AffordableCount(LONGLONG lBankAmount, LONGLONG lPrice) {
  // A price of zero or less sets no limit, and this also keeps the division below from a zero
  // divisor.
  if (lPrice <= 0) return kNoLimit;
  const LONGLONG lCount = lBankAmount / lPrice;
  // Division drops the rest: 1000 at a price of 300 buys 3, and 200 buys 0. A negative quotient
  // also becomes 0.
  return lCount >= 1 ? lCount : 0;
}

void CDlgPropertyBuy::ShowBuyWindow(CTrinketryItem* pTrinketryItem, ITrinketrySink* pITrinketrySink) {
  // Set before Create, because OnInitDialog runs inside it and its refresh already reads both.
  m_pTrinketryItem = pTrinketryItem;
  m_pITrinketrySink = pITrinketrySink;
  if (GetSafeHwnd()) {
    RefreshControl();
  } else {
    const HINSTANCE hResource = AfxGetResourceHandle();
    // The dialog template is looked up in this module's resources. The former handle goes back
    // before the result is tested, so a failed Create restores it too.
    AfxSetResourceHandle(TrinketryInstance());
    const BOOL bCreated = Create(IDD_PROPERTY_BUY, AfxGetMainWnd());
    AfxSetResourceHandle(hResource);
    if (!bCreated) return;
  }
  ShowWindow(SW_SHOW);
  SetActiveWindow();
  SetForegroundWindow();
}

void CDlgPropertyBuy::PerformCommand(WORD wCommandID, void* pCmdData) {
  // The controls have windows only while the dialog has one, so commands to a closed dialog are
  // ignored.
  if (!GetSafeHwnd()) return;
  if (wCommandID == PROPERTY_COMMAND_CLOSE) {
    DestroyWindow();
  } else if (wCommandID == PROPERTY_COMMAND_SELECT_USER && pCmdData) {
    // For this command the sender must pass an IClientUserItem pointer; the cast cannot check it.
    IClientUserItem* pIClientUserItem = static_cast<IClientUserItem*>(pCmdData);
    const tagUserInfo* pUserInfo = pIClientUserItem->GetUserInfo();
    m_edNickName.SetWindowText(FieldText(pUserInfo->szNickName, sizeof(pUserInfo->szNickName)));
  }
}

BOOL CDlgPropertyBuy::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // The control members have no window until they are attached here, so this comes before any text
  // or limit is set through them.
  m_btOK.SubclassDlgItem(IDOK, this);
  m_btCancel.SubclassDlgItem(IDCANCEL, this);
  m_edNickName.SubclassDlgItem(IDC_BUY_NICKNAME, this);
  m_edCount.SubclassDlgItem(IDC_BUY_COUNT, this);
  // The count is there before the first refresh, which lowers it as every later one does.
  m_edCount.SetWindowText(TEXT("1"));
  RefreshControl();
  m_edNickName.LimitText(kNickNameLimit);
  ::CheckRadioButton(GetSafeHwnd(), IDC_BUY_CARRIED, IDC_BUY_INSURE, IDC_BUY_INSURE);
  return TRUE;
}

void CDlgPropertyBuy::RefreshControl() {
  m_edCount.LimitText(kCountLimit);
  if (!m_pTrinketryItem) return;
  const tagPropertyAttrib* pAttrib = m_pTrinketryItem->GetPropertyAttrib();
  // Every kind other than a tool is worded as a gift.
  const bool bTool = pAttrib->wPropertyType == PROPERTY_KIND_TOOL;
  SetDlgItemText(IDC_BUY_NAME_LABEL, bTool ? TEXT("道具名称") : TEXT("礼物名称"));
  SetDlgItemText(IDC_BUY_PRICE_LABEL, bTool ? TEXT("道具价格") : TEXT("礼物价格"));
  ShowPriceLine();
  const CString strName = FieldText(pAttrib->szPropertyName, sizeof(pAttrib->szPropertyName));
  SetWindowText(strName);
  SetDlgItemText(IDC_BUY_NAME, strName);
  SetDlgItemText(IDC_BUY_UNIT, FieldText(pAttrib->szMeasuringunit, sizeof(pAttrib->szMeasuringunit)));
  SetDlgItemText(IDC_BUY_DESCRIBE, FieldText(pAttrib->szRegulationsInfo, sizeof(pAttrib->szRegulationsInfo)));
  LimitToBankAmount();
  Invalidate();  // the picture is the new prop's
}

// A free use hides the price: with 3 left the line tells of 3 free uses, with none it gives the
// price per unit.
void CDlgPropertyBuy::ShowPriceLine() {
  const int nFreeCount = m_pTrinketryItem->GetPropertyFreeCount();
  const tagPropertyAttrib* pAttrib = m_pTrinketryItem->GetPropertyAttrib();
  const CString strUnit = FieldText(pAttrib->szMeasuringunit, sizeof(pAttrib->szMeasuringunit));
  if (nFreeCount > 0)
    SetDlgItemText(IDC_BUY_PRICE, CutText(kPriceLineLength, TEXT("今日剩余免费使用次数[%d]次"), nFreeCount));
  else
    SetDlgItemText(IDC_BUY_PRICE, CutText(kPriceLineLength, TEXT("%I64d 桔川豆/%s"),
                                          m_pTrinketryItem->GetPropertyInfo()->lPropertyPrice,
                                          static_cast<LPCTSTR>(strUnit)));
}

// The count follows the bank only while no free use is left: a free use keeps at least one.
void CDlgPropertyBuy::LimitToBankAmount() {
  // Stays 0 when there is no sink or no user, so OnOK then refuses any count that is not covered
  // by a free use.
  m_lAffordableCount = 0;
  CWnd* pAffordable = GetDlgItem(IDC_BUY_AFFORDABLE);
  IClientUserItem* pIClientUserItem = m_pITrinketrySink ? m_pITrinketrySink->OnQueryClientUserItem() : nullptr;
  if (pIClientUserItem)
    m_lAffordableCount = AffordableCount(pIClientUserItem->GetUserInsure(),
                                         m_pTrinketryItem->GetPropertyInfo()->lPropertyPrice);
  const bool bLimited = pIClientUserItem && m_lAffordableCount != kNoLimit;
  if (pAffordable) pAffordable->ShowWindow(bLimited ? SW_SHOW : SW_HIDE);
  if (bLimited) {
    const tagPropertyAttrib* pAttrib = m_pTrinketryItem->GetPropertyAttrib();
    const CString strUnit = FieldText(pAttrib->szMeasuringunit, sizeof(pAttrib->szMeasuringunit));
    SetDlgItemText(IDC_BUY_AFFORDABLE, CutText(kAffordableLength, TEXT("（您最多能购买 %I64d %s）"),
                                               m_lAffordableCount, static_cast<LPCTSTR>(strUnit)));
  }
  CString strCount;
  m_edCount.GetWindowText(strCount);
  // An empty field or one that does not start with a number reads as 0.
  const LONGLONG lCount = _atoi64(strCount);
  if (m_pTrinketryItem->GetPropertyFreeCount() > 0) {
    if (lCount < 1) m_edCount.SetWindowText(TEXT("1"));
    return;
  }
  // With 10 typed and money for 3 the field is set to 3; with money for none it becomes 0, which
  // OnOK refuses.
  if (!bLimited || lCount <= m_lAffordableCount) return;
  strCount.Format(TEXT("%I64d"), m_lAffordableCount);
  m_edCount.SetWindowText(strCount);
  // Setting the text puts the caret at the start, so it is moved behind the last digit for further
  // typing.
  m_edCount.SetSel(strCount.GetLength(), strCount.GetLength());
}

BOOL CDlgPropertyBuy::PreTranslateMessage(MSG* pMsg) {
  // Swallowed here, as the dialog would otherwise turn Escape into a Cancel and close.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
  return CSkinDialog::PreTranslateMessage(pMsg);
}

void CDlgPropertyBuy::OnOK() {
  if (!m_pTrinketryItem) return;
  CString strNickName;
  m_edNickName.GetWindowText(strNickName);
  // A name of nothing but spaces becomes empty and is refused below.
  strNickName.Trim();
  CString strCount;
  m_edCount.GetWindowText(strCount);
  const LONGLONG lCount = _atoi64(strCount);
  if (strNickName.IsEmpty()) {
    ShowMessage(kNickNameRefusal);
    m_edNickName.SetFocus();
    return;
  }
  // Checked again because the count may have been typed since the last refresh. Without free uses
  // and with money for 3, counts 1 to 3 pass while 0 and 4 are refused.
  if (m_pTrinketryItem->GetPropertyFreeCount() <= 0 && (lCount <= 0 || lCount > m_lAffordableCount)) {
    ShowMessage(kBankRefusal);
    m_edCount.SetFocus();
    return;
  }
  if (!m_pITrinketrySink) return;
  const WORD wPropertyID = m_pTrinketryItem->GetPropertyAttrib()->wPropertyID;
  char szMessage[kPrepMessageLength] = {};
  // The sink may turn the order down first and give its reason in szMessage; nothing is bought
  // then and the window stays open.
  if (!m_pITrinketrySink->OnEventBuyPropertyPrep(strNickName, wPropertyID, szMessage)) {
    // Ends the text even if the sink filled the whole buffer.
    szMessage[kPrepMessageLength - 1] = 0;
    ShowMessage(szMessage);
    return;
  }
  // If the sink does not take the order, the window stays with its entries for another try.
  if (m_pITrinketrySink->OnEventBuyProperty(strNickName, static_cast<WORD>(lCount), wPropertyID)) DestroyWindow();
}

// The base class would call EndDialog, which only hides a modeless dialog; the window would live
// on and GetSafeHwnd would still find it.
void CDlgPropertyBuy::OnCancel() { DestroyWindow(); }

void CDlgPropertyBuy::ShowMessage(LPCTSTR pszMessage) {
  CInformation Information(this);
  Information.ShowMessageBox(pszMessage, MB_ICONSTOP);
}

void CDlgPropertyBuy::OnDrawClientArea(CDC* pDC, int, int) {
  const tagEncircleInfo& Frame = m_SkinAttribute.m_EncircleInfoFrame;
  // The picture's box starts inside the skin's border. The frame image is centred on that box: one
  // 140 wide starts (140 - 120) / 2 = 10 to its left.
  const int nBoxLeft = Frame.nLBorder + kPictureInset;
  const int nBoxTop = Frame.nTBorder + kPictureInset;
  CPngImage PictureFrame;
  if (PictureFrame.LoadImageA(TrinketryInstance(), PNG_PROPERTY_FRAME))
    PictureFrame.DrawImage(pDC, nBoxLeft - (PictureFrame.GetWidth() - kPictureSide) / 2,
                           nBoxTop - (PictureFrame.GetHeight() - kPictureSide) / 2);
  if (!m_pTrinketryItem) return;
  // Zeroed first, so a symbol that GetImageInfo leaves unset is null and the drawing stops with
  // the frame alone.
  tagPropertyImage PropertyImage{};
  m_pTrinketryItem->GetImageInfo(PropertyImage);
  CPngImage Symbol;
  if (!PropertyImage.pszSymbolID || !Symbol.LoadImageA(PropertyImage.hResInstance, PropertyImage.pszSymbolID)) return;
  // Scaled to the 120 x 120 box whatever the size of the prop's own image.
  Symbol.DrawImage(pDC, nBoxLeft, nBoxTop, kPictureSide, kPictureSide, 0, 0, Symbol.GetWidth(), Symbol.GetHeight());
}
