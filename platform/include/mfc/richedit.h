// MFC's CRichEditCtrl over the rich edit control, and AfxInitRichEdit2.
#pragma once

#include "mfc/wnd.h"
#include "richole.h"

// The rich edit class is registered while the controls library is loaded; true.
BOOL AfxInitRichEdit2();

// Drives a rich edit window by turning calls into messages for m_hWnd, the handle inherited from
// CWnd. The window class has to be registered, which is the job of AfxInitRichEdit2, before Create
// can make a window of it. Text, selection, formats and options live in the control, and this
// class adds no fields of its own. Messages pass through send, and character formats first go
// through two templates that fill in the structure size.
class CRichEditCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(RICHEDIT_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
  }

  // The control fills cr: cpMin is the first selected position and cpMax is one past the last, so
  // equal values mean a bare caret.
  void GetSel(CHARRANGE& cr) const { send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr)); }
  void GetSel(long& nStartChar, long& nEndChar) const {
    CHARRANGE cr{};
    GetSel(cr);
    nStartChar = cr.cpMin;
    nEndChar = cr.cpMax;
  }
  void SetSel(CHARRANGE& cr) { send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr)); }
  // SetSel(0, -1) selects the whole text.
  void SetSel(long nStartChar, long nEndChar) {
    CHARRANGE cr{static_cast<LONG>(nStartChar), static_cast<LONG>(nEndChar)};
    SetSel(cr);
  }
  void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE) {
    send(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
  }
  CString GetSelText() const;
  long GetTextRange(int nFirst, int nLast, CString& refString) const;
  long GetTextLength() const { return static_cast<long>(send(WM_GETTEXTLENGTH, 0, 0)); }
  long GetTextLengthEx(DWORD dwFlags, UINT uCodePage = 936) const {
    GETTEXTLENGTHEX how{dwFlags, uCodePage};
    return static_cast<long>(send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how), 0));
  }
  WORD GetSelectionType() const { return static_cast<WORD>(send(EM_SELECTIONTYPE, 0, 0)); }

  BOOL SetDefaultCharFormat(CHARFORMAT2& cf) { return charFormat(SCF_DEFAULT, cf); }
  BOOL SetSelectionCharFormat(CHARFORMAT2& cf) { return charFormat(SCF_SELECTION, cf); }
  // SCF_WORD is valid only together with SCF_SELECTION; with an empty selection inside a word, the
  // format goes to that word.
  BOOL SetWordCharFormat(CHARFORMAT2& cf) { return charFormat(SCF_SELECTION | SCF_WORD, cf); }
  BOOL SetDefaultCharFormat(CHARFORMAT& cf) { return charFormat(SCF_DEFAULT, cf); }
  BOOL SetSelectionCharFormat(CHARFORMAT& cf) { return charFormat(SCF_SELECTION, cf); }
  BOOL SetWordCharFormat(CHARFORMAT& cf) { return charFormat(SCF_SELECTION | SCF_WORD, cf); }
  DWORD GetDefaultCharFormat(CHARFORMAT2& cf) const { return getCharFormat(SCF_DEFAULT, cf); }
  // The returned mask keeps a bit only for attributes that are uniform over the selection, so test
  // it before reading a field of cf.
  DWORD GetSelectionCharFormat(CHARFORMAT2& cf) const { return getCharFormat(SCF_SELECTION, cf); }
  DWORD GetDefaultCharFormat(CHARFORMAT& cf) const { return getCharFormat(SCF_DEFAULT, cf); }
  DWORD GetSelectionCharFormat(CHARFORMAT& cf) const { return getCharFormat(SCF_SELECTION, cf); }
  BOOL SetParaFormat(PARAFORMAT& pf) {
    // This size limits the exchange to the fields of PARAFORMAT; the caller's dwMask picks which
    // of them are applied.
    pf.cbSize = sizeof(PARAFORMAT);
    return static_cast<BOOL>(send(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
  }
  DWORD GetParaFormat(PARAFORMAT& pf) const {
    pf.cbSize = sizeof(PARAFORMAT);
    return static_cast<DWORD>(send(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
  }

  DWORD GetEventMask() const { return static_cast<DWORD>(send(EM_GETEVENTMASK, 0, 0)); }
  // Replaces the whole mask and returns the old one, so to add an event, combine it with
  // GetEventMask() first.
  DWORD SetEventMask(DWORD dwEventMask) { return static_cast<DWORD>(send(EM_SETEVENTMASK, 0, dwEventMask)); }
  UINT GetOptions() const { return static_cast<UINT>(send(EM_GETOPTIONS, 0, 0)); }
  void SetOptions(WORD wOp, DWORD dwFlags) { send(EM_SETOPTIONS, wOp, dwFlags); }
  // EM_AUTOURLDETECT answers zero on success, hence the negation.
  BOOL SetAutoURLDetect(BOOL bEnable = TRUE) { return !send(EM_AUTOURLDETECT, static_cast<WPARAM>(bEnable), 0); }
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return static_cast<BOOL>(send(EM_SETREADONLY, static_cast<WPARAM>(bReadOnly), 0)); }
  // Zero selects the control's default limit of 64K characters, not an unlimited length.
  void LimitText(long nChars = 0) { send(EM_EXLIMITTEXT, 0, nChars); }
  long GetLimitText() const { return static_cast<long>(send(EM_GETLIMITTEXT, 0, 0)); }
  COLORREF SetBackgroundColor(BOOL bSysColor, COLORREF cr) {
    return static_cast<COLORREF>(send(EM_SETBKGNDCOLOR, static_cast<WPARAM>(bSysColor), cr));
  }
  void HideSelection(BOOL bHide, BOOL) { send(EM_HIDESELECTION, static_cast<WPARAM>(bHide), 0); }

  // The control's OLE interface, counted: the caller releases it.
  IRichEditOle* GetIRichEditOle() const {
    IRichEditOle* ole = nullptr;
    send(EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole));
    return ole;
  }

  // The callback in es runs before this returns; a failure it reports is left in es.dwError.
  long StreamIn(int nFormat, EDITSTREAM& es) {
    return static_cast<long>(send(EM_STREAMIN, static_cast<WPARAM>(nFormat), reinterpret_cast<LPARAM>(&es)));
  }
  long StreamOut(int nFormat, EDITSTREAM& es) {
    return static_cast<long>(send(EM_STREAMOUT, static_cast<WPARAM>(nFormat), reinterpret_cast<LPARAM>(&es)));
  }

  int GetLineCount() const { return static_cast<int>(send(EM_GETLINECOUNT, 0, 0)); }
  long LineFromChar(long nIndex) const { return static_cast<long>(send(EM_EXLINEFROMCHAR, 0, nIndex)); }
  // The default of -1 asks for the line holding the caret.
  int LineIndex(int nLine = -1) const { return static_cast<int>(send(EM_LINEINDEX, static_cast<WPARAM>(nLine), 0)); }
  int GetFirstVisibleLine() const { return static_cast<int>(send(EM_GETFIRSTVISIBLELINE, 0, 0)); }
  CPoint GetCharPos(long lChar) const {
    POINTL p{};
    send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), lChar);
    return CPoint(p.x, p.y);
  }

  void Copy() { send(WM_COPY, 0, 0); }
  void Cut() { send(WM_CUT, 0, 0); }
  void Paste() { send(WM_PASTE, 0, 0); }
  void Clear() { send(WM_CLEAR, 0, 0); }

 private:
  // SendMessage returns only after the message is handled, which is why callers can pass the
  // addresses of locals such as cr, how and ole.
  LRESULT send(UINT message, WPARAM wParam, LPARAM lParam) const { return ::SendMessage(m_hWnd, message, wParam, lParam); }
  template <class Format>
  BOOL charFormat(WPARAM flags, Format& cf) {
    // The control tells CHARFORMAT from CHARFORMAT2 by this size, so it is taken from the
    // argument's static type.
    cf.cbSize = sizeof(Format);
    return static_cast<BOOL>(send(EM_SETCHARFORMAT, flags, reinterpret_cast<LPARAM>(&cf)));
  }
  template <class Format>
  DWORD getCharFormat(WPARAM flags, Format& cf) const {
    cf.cbSize = sizeof(Format);
    return static_cast<DWORD>(send(EM_GETCHARFORMAT, flags, reinterpret_cast<LPARAM>(&cf)));
  }
};
