// The rich edit under every chat and message log: appends coloured text with its web addresses
// as links, embeds bitmaps and animated images, saves and loads RTF, and has a context menu of
// copy, select all, delete, clear and save.
#pragma once

#include "DataObject.h"

#include <afxwin.h>

// Commands of the context menu.
#define IDM_CLEAR_ALL 1225
#define IDM_SELECT_ALL 1226
#define IDM_COPY_STRING 1227
#define IDM_DELETE_STRING 1228
#define IDM_SAVE_STRING 1229

class CSkinRichEdit : public CRichEditCtrl {
 public:
  CSkinRichEdit();
  ~CSkinRichEdit() override;

  bool CleanScreen();
  bool InsertString(LPCTSTR pszString, COLORREF crTextColor);
  bool InsertString(LPCTSTR pszString, COLORREF crTextColor, COLORREF crBackColor);
  bool InsertHyperLink(LPCTSTR pszString);
  bool InsertHyperLink(LPCTSTR pszString, COLORREF crBackColor);
  // The bitmap as a static picture at the end; true when it was inserted.
  bool InsertImage(CBitmap* pBitmap);
  bool InsertDataObject(CDataObject* pDataObject);
  // A picture file through the animated-image control, at the end.
  bool InsertImage(LPCTSTR pszImagePath);
  bool LoadMessage(LPCTSTR pszFileName);
  // Without a path the user is asked for one; cancelling saves nothing and is no failure.
  bool SaveMessage(LPCTSTR pszFileName);

 protected:
  void PreSubclassWindow() override;
  // Appends the text with the format, its web addresses as links.
  bool InsertString(LPCTSTR pszString, CHARFORMAT2& CharFormat);
  bool EfficacyUrlChar(char chChar);
  bool EfficacyUrlString(LPCTSTR pszUrl);

  static DWORD CALLBACK LoadCallBack(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb);
  static DWORD CALLBACK SaveCallBack(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnCopyString();
  afx_msg void OnSelectAll();
  afx_msg void OnDeleteString();
  afx_msg void OnClearAll();
  afx_msg void OnSaveString();

  DECLARE_MESSAGE_MAP()

 protected:
  IRichEditOle* m_pIRichEditOle;

 private:
  // Link notifications only, the selection kept while unfocused, the OLE interface taken.
  void PrepareRichEdit();
  // Caret to the end, the format for what is typed there, the piece in.
  void AppendPiece(LPCTSTR pszPiece, size_t nLength, CHARFORMAT2& CharFormat);
  // After an insertion: the user's selection back, or the view to the bottom.
  void RestoreSelection(const CHARRANGE& Selection, bool bSendScroll);
};
