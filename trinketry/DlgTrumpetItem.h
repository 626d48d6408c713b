// The loudspeaker dialog: the player writes a message for the small (room) or the big (whole
// platform) loudspeaker, picks its colour and inserts emoticons. It sends nothing itself: on
// confirmation it tells its host which kind to send, and the host reads text and colour back.
#pragma once

#include "ExpressionControl.h"
#include "IClientUserItem.h"
#include "SkinButton.h"
#include "SkinDialog.h"
#include "TrinketrySink.h"

#include <afxwin.h>

class CDlgTrumpetItem : public CSkinDialog, public IExpressionSink {
 public:
  // The longest message, in bytes: the edit's limit, the refusal and the hint all name it.
  static constexpr int kMaxTrumpetLength = 255;
  // The wait between two big loudspeakers, from the machine's start-up for the first one.
  static constexpr DWORD kTyphonInterval = 30000;

  CDlgTrumpetItem();
  ~CDlgTrumpetItem() override;

  // Null clears; a listener without ITrinketryUseSink clears too and answers false.
  bool SetGameTrumpetSink(IUnknownEx* pIUnknownEx);
  // Shows the dialog centred over the parent, the message emptied; nothing without an own user
  // or while it is shown.
  void ShowTrumpetWindow(CWnd* pParentWnd, IClientUserItem* pIClientUserItem);
  // The title: how many loudspeakers of the selected kind the own user's bank pays for.
  void UpdateControlSurface();
  // Fills a 256-byte buffer with the message (at most 255 bytes), zeros to its end.
  void GetTrumpetContent(LPTSTR pszTrumpetContent);
  COLORREF GetTrumpetColor() const { return m_crTrumpetColor; }

  // IExpressionSink: appends the emoticon's code to the message.
  void OnExpressionSelect(CExpression* pExpression, tagExpressionInfo* pExpressInfo) override;

  BOOL OnInitDialog() override;
  void OnDrawClientArea(CDC* pDC, int nWidth, int nHeight) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // Checks the message and the wait, asks the host to send it and hides; "关闭" just hides.
  void OnOK() override;

  afx_msg void OnBnClickedExpression();
  afx_msg void OnBnClickedColorSet();
  afx_msg void OnBnClickedTrumpet();
  afx_msg void OnBnClickedTyphon();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

  DECLARE_MESSAGE_MAP()

 protected:
  COLORREF m_crTrumpetColor;
  CString m_strTrumpetContent;
  CString m_strPropertyInfo;  // the note under the message
  DWORD m_dwTrumpetTryTime;   // the last attempt to send a big loudspeaker
  DWORD m_dwLastTyphonTime;   // the last big loudspeaker sent
  CExpressionControl* m_pExpressionControl;
  ITrinketryUseSink* m_pITrinketryUseSink;
  IClientUserItem* m_pIClientUserItem;

  CSkinButton m_btOK;
  CSkinButton m_btCancel;
  CSkinButton m_btExpression;
  CSkinButton m_btColorSet;
  CEdit m_edTrumpetContent;

 private:
  // The prop of the selected kind: PROPERTY_ID_TRUMPET or PROPERTY_ID_TYPHON.
  WORD SelectedPropertyID() const;
  // Shows the note of a kind whose prop is known, and the title.
  void ApplyTrumpetKind(WORD wPropertyID);
  void SelectTrumpetKind();
  // True while a big loudspeaker must wait; shows the refusal with the seconds left.
  bool TyphonMustWait();
  void ShowWarning(LPCTSTR pszMessage, UINT nElapse = 0);
};
