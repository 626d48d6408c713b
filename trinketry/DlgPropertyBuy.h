// The buy dialog of a prop: its picture, name, price (or the day's free uses) and description,
// the receiver's nickname and the count. "购 买" lets the host check the request and then send
// it. One dialog serves the whole process; opening it for another prop reuses it.
#pragma once

#include "SkinButton.h"
#include "SkinDialog.h"
#include "SkinEdit.h"
#include "TrinketryItem.h"
#include "TrinketrySink.h"

#include <afxwin.h>

class CDlgPropertyBuy : public CSkinDialog {
 public:
  CDlgPropertyBuy();
  ~CDlgPropertyBuy() override;

  // The process's dialog: the first one constructed, until it is destroyed.
  static CDlgPropertyBuy* GetInstance() { return m_pDlgPropertyBuy; }

  // Shows the dialog for the prop (creating the window, or refreshing the one shown) and makes it
  // the active window; the sink is kept as given, null included.
  void ShowBuyWindow(CTrinketryItem* pTrinketryItem, ITrinketrySink* pITrinketrySink);
  // PROPERTY_COMMAND_CLOSE or PROPERTY_COMMAND_SELECT_USER; nothing without a window.
  void PerformCommand(WORD wCommandID, void* pCmdData);

  // How many units the bank pays for; 0 until computed, and then without a limit when the price
  // is 0 or below (kNoLimit).
  LONGLONG GetAffordableCount() const { return m_lAffordableCount; }
  static constexpr LONGLONG kNoLimit = 0x7FFFFFFFFFFFFFFFLL;
  // Whole units of the price the bank amount pays for (0 when not even one); no limit for a
  // price of 0 or below.
  static LONGLONG AffordableCount(LONGLONG lBankAmount, LONGLONG lPrice);

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnDrawClientArea(CDC* pDC, int nWidth, int nHeight) override;

 protected:
  void OnOK() override;
  void OnCancel() override;

  DECLARE_MESSAGE_MAP()

 protected:
  CTrinketryItem* m_pTrinketryItem;
  ITrinketrySink* m_pITrinketrySink;
  LONGLONG m_lAffordableCount;
  CSkinButton m_btOK;
  CSkinButton m_btCancel;
  CSkinEdit m_edNickName;
  CSkinEdit m_edCount;

  static CDlgPropertyBuy* m_pDlgPropertyBuy;

 private:
  void RefreshControl();
  void ShowPriceLine();
  void LimitToBankAmount();
  void ShowMessage(LPCTSTR pszMessage);
};
