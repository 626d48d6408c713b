// MFC's classes over the standard controls: CButton, CStatic, CEdit, CListBox and CComboBox,
// thin wrappers over the control messages. An owner-drawn control's WM_DRAWITEM and
// WM_MEASUREITEM, sent to its parent, come back to the control object's DrawItem and
// MeasureItem (the parent reflects them).
#pragma once

#include "mfc/wnd.h"

// The controls' notifications in a parent's message map.
#define ON_BN_SETFOCUS(id, fn) ON_CONTROL(BN_SETFOCUS, id, fn)
// Buttons send their focus notifications only with the BS_NOTIFY style.
#define ON_BN_KILLFOCUS(id, fn) ON_CONTROL(BN_KILLFOCUS, id, fn)
// A static control reports clicks only with SS_NOTIFY; without it the mouse passes through to the
// parent.
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
#define ON_STN_DBLCLK(id, fn) ON_CONTROL(STN_DBLCLK, id, fn)
// Sent after the text has changed but before it is redrawn, which suits resizing the control to
// its text.
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
// Sent when typed or pasted text is cut short by the limit, not when the text merely reaches it.
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
// List box notifications need LBS_NOTIFY. A selection made with SetCurSel does not raise this one,
// so code that sets it must do the follow-up work itself.
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_LBN_SETFOCUS(id, fn) ON_CONTROL(LBN_SETFOCUS, id, fn)
#define ON_LBN_KILLFOCUS(id, fn) ON_CONTROL(LBN_KILLFOCUS, id, fn)
// As with the list box, CComboBox::SetCurSel does not raise it; it marks a change by the user.
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_DBLCLK(id, fn) ON_CONTROL(CBN_DBLCLK, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
// Comes after the edited text is displayed, whereas CBN_EDITUPDATE comes before; neither is sent
// by a drop-down list, which has no edit field.
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_EDITUPDATE(id, fn) ON_CONTROL(CBN_EDITUPDATE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
// The user has confirmed the choice; CBN_SELENDCANCEL means the list was left without one, so
// provisional changes can be dropped.
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_SELENDCANCEL(id, fn) ON_CONTROL(CBN_SELENDCANCEL, id, fn)

class CButton : public CWnd {
 public:
  BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_BUTTON, lpszCaption, dwStyle, rect, pParentWnd, nID);
  }
  // A mix of bits, to be masked and not compared whole: a checked button with the focus gives
  // BST_CHECKED (1) plus BST_FOCUS (8), that is 9.
  UINT GetState() const { return static_cast<UINT>(::SendMessage(m_hWnd, BM_GETSTATE, 0, 0)); }
  // Changes only the pressed look; the check state stays as it was and no click is reported.
  void SetState(BOOL bHighlight) { ::SendMessage(m_hWnd, BM_SETSTATE, static_cast<WPARAM>(bHighlight), 0); }
  int GetCheck() const { return static_cast<int>(::SendMessage(m_hWnd, BM_GETCHECK, 0, 0)); }
  // Takes a BST_ value. Checking one radio button this way does not uncheck the others in its
  // group.
  void SetCheck(int nCheck) { ::SendMessage(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(nCheck), 0); }
  // The style's low byte: the button kind and its text and picture bits.
  UINT GetButtonStyle() const { return static_cast<UINT>(::GetWindowLong(m_hWnd, GWL_STYLE)) & 0xFF; }
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) {
    ::SendMessage(m_hWnd, BM_SETSTYLE, nStyle, static_cast<LPARAM>(bRedraw));
  }
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CStatic : public CWnd {
 public:
  BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF) {
    return CWnd::Create(WC_STATIC, lpszText, dwStyle, rect, pParentWnd, nID);
  }
  // Returns the picture set before. The control does not take over the caller's bitmap, so it must
  // stay alive while shown, and the caller remains in charge of deleting it.
  HBITMAP SetBitmap(HBITMAP hBitmap) {
    return reinterpret_cast<HBITMAP>(::SendMessage(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
  }
  HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(::SendMessage(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0)); }
  HICON SetIcon(HICON hIcon) {
    return reinterpret_cast<HICON>(::SendMessage(m_hWnd, STM_SETICON, reinterpret_cast<WPARAM>(hIcon), 0));
  }
  HICON GetIcon() const { return reinterpret_cast<HICON>(::SendMessage(m_hWnd, STM_GETICON, 0, 0)); }
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CEdit : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_EDIT, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  // Start in the low word, end in the high word. Positions over 65535 do not fit, so long texts
  // need the overload with two ints.
  DWORD GetSel() const { return static_cast<DWORD>(::SendMessage(m_hWnd, EM_GETSEL, 0, 0)); }
  void GetSel(int& nStartChar, int& nEndChar) const {
    DWORD start = 0, end = 0;
    ::SendMessage(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    nStartChar = static_cast<int>(start);
    nEndChar = static_cast<int>(end);
  }
  // Each half is widened through short so that 0xFFFF becomes -1. 0xFFFF0000 therefore means start
  // 0, end -1, which selects all the text.
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE) {
    SetSel(static_cast<short>(LOWORD(dwSelection)), static_cast<short>(HIWORD(dwSelection)), bNoScroll);
  }
  // A start of 0 with an end of -1 selects everything; a start of -1 removes the selection.
  // EM_SETSEL does not scroll by itself, hence the second message unless bNoScroll is set.
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE) {
    ::SendMessage(m_hWnd, EM_SETSEL, static_cast<WPARAM>(nStartChar), static_cast<LPARAM>(nEndChar));
    if (!bNoScroll) ::SendMessage(m_hWnd, EM_SCROLLCARET, 0, 0);
  }
  // With nothing selected the text is inserted at the caret. Unless bCanUndo is TRUE the user
  // cannot undo it.
  void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE) {
    ::SendMessage(m_hWnd, EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
  }
  // Zero stands for the control's largest limit. The limit holds back what the user enters; it
  // neither trims text already there nor restricts text set by the program.
  void LimitText(int nChars = 0) { ::SendMessage(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0); }
  void SetLimitText(UINT nMax) { ::SendMessage(m_hWnd, EM_SETLIMITTEXT, nMax, 0); }
  UINT GetLimitText() const { return static_cast<UINT>(::SendMessage(m_hWnd, EM_GETLIMITTEXT, 0, 0)); }
  // The cast to BYTE stops sign extension: a char of 0x95 is negative where char is signed and
  // would otherwise reach the control as a huge value. Zero shows the real text again.
  void SetPasswordChar(TCHAR ch) { ::SendMessage(m_hWnd, EM_SETPASSWORDCHAR, static_cast<BYTE>(ch), 0); }
  TCHAR GetPasswordChar() const { return static_cast<TCHAR>(::SendMessage(m_hWnd, EM_GETPASSWORDCHAR, 0, 0)); }
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_SETREADONLY, static_cast<WPARAM>(bReadOnly), 0));
  }
  BOOL GetModify() const { return static_cast<BOOL>(::SendMessage(m_hWnd, EM_GETMODIFY, 0, 0)); }
  void SetModify(BOOL bModified = TRUE) { ::SendMessage(m_hWnd, EM_SETMODIFY, static_cast<WPARAM>(bModified), 0); }
  BOOL CanUndo() const { return static_cast<BOOL>(::SendMessage(m_hWnd, EM_CANUNDO, 0, 0)); }
  BOOL Undo() { return static_cast<BOOL>(::SendMessage(m_hWnd, EM_UNDO, 0, 0)); }
  void EmptyUndoBuffer() { ::SendMessage(m_hWnd, EM_EMPTYUNDOBUFFER, 0, 0); }
  void Cut() { ::SendMessage(m_hWnd, WM_CUT, 0, 0); }
  void Copy() { ::SendMessage(m_hWnd, WM_COPY, 0, 0); }
  void Paste() { ::SendMessage(m_hWnd, WM_PASTE, 0, 0); }
  void Clear() { ::SendMessage(m_hWnd, WM_CLEAR, 0, 0); }
  int GetLineCount() const { return static_cast<int>(::SendMessage(m_hWnd, EM_GETLINECOUNT, 0, 0)); }
  // Gives the position of the line's first character; -1 asks for the line with the caret. Returns
  // -1 for a line past the end.
  int LineIndex(int nLine = -1) const { return static_cast<int>(::SendMessage(m_hWnd, EM_LINEINDEX, static_cast<WPARAM>(nLine), 0)); }
  int LineLength(int nLine = -1) const {
    return static_cast<int>(::SendMessage(m_hWnd, EM_LINELENGTH, static_cast<WPARAM>(nLine), 0));
  }
  // With -1 it gives the line of the caret, or the line where the selection starts.
  int LineFromChar(int nIndex = -1) const {
    return static_cast<int>(::SendMessage(m_hWnd, EM_LINEFROMCHAR, static_cast<WPARAM>(nIndex), 0));
  }
  // The line's text, without a terminator; the buffer holds nMaxLength bytes.
  int GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const {
    // EM_GETLINE reads the buffer size from the buffer's own first WORD, so a smaller buffer
    // cannot even carry the request. The size is stored just before sending and then overwritten
    // by the text. nMaxLength must fit in 16 bits, and the caller adds the terminator at the
    // returned length.
    if (!lpszBuffer || nMaxLength < static_cast<int>(sizeof(WORD))) return 0;
    *reinterpret_cast<WORD*>(lpszBuffer) = static_cast<WORD>(nMaxLength);
    return static_cast<int>(::SendMessage(m_hWnd, EM_GETLINE, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
  }
  // In a single-line edit this is the first visible character instead of a line.
  int GetFirstVisibleLine() const { return static_cast<int>(::SendMessage(m_hWnd, EM_GETFIRSTVISIBLELINE, 0, 0)); }
  // The message takes the columns in wParam and the lines in lParam, the reverse of the argument
  // order here.
  void LineScroll(int nLines, int nChars = 0) {
    ::SendMessage(m_hWnd, EM_LINESCROLL, static_cast<WPARAM>(nChars), static_cast<LPARAM>(nLines));
  }
  CPoint PosFromChar(UINT nChar) const {
    const auto at = static_cast<DWORD>(::SendMessage(m_hWnd, EM_POSFROMCHAR, nChar, 0));
    // Through short, because text scrolled out above or to the left has negative coordinates: a
    // low word of 0xFFFB is x = -5, not 65531.
    return CPoint(static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at)));
  }
  // Packs two answers: the character index in the low word and its line in the high word, both
  // limited to 16 bits.
  int CharFromPos(CPoint pt) const {
    return static_cast<int>(::SendMessage(m_hWnd, EM_CHARFROMPOS, 0, MAKELPARAM(pt.x, pt.y)));
  }
  void GetRect(LPRECT lpRect) const { ::SendMessage(m_hWnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(lpRect)); }
};

// Most methods pass through send(), and their int results follow the control's rule: LB_ERR (-1)
// for failure, LB_ERRSPACE (-2) when an addition runs out of memory.
class CListBox : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_LISTBOX, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  int AddString(LPCTSTR lpszItem) { return send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem)); }
  // An index of -1 appends. Unlike AddString, this leaves the given position alone even in a list
  // with LBS_SORT.
  int InsertString(int nIndex, LPCTSTR lpszItem) { return send(LB_INSERTSTRING, nIndex, reinterpret_cast<LPARAM>(lpszItem)); }
  // Returns the number of items left; later items move down one index.
  int DeleteString(UINT nIndex) { return send(LB_DELETESTRING, nIndex, 0); }
  void ResetContent() { send(LB_RESETCONTENT, 0, 0); }
  int GetCount() const { return send(LB_GETCOUNT, 0, 0); }
  int GetCurSel() const { return send(LB_GETCURSEL, 0, 0); }
  int SetCurSel(int nSelect) { return send(LB_SETCURSEL, nSelect, 0); }
  int GetSel(int nIndex) const { return send(LB_GETSEL, nIndex, 0); }
  // For multiple-selection lists; single-selection ones use SetCurSel. The message wants the flag
  // in wParam and the index in lParam, and index -1 applies the flag to every item.
  int SetSel(int nIndex, BOOL bSelect = TRUE) { return send(LB_SETSEL, bSelect, nIndex); }
  int GetSelCount() const { return send(LB_GETSELCOUNT, 0, 0); }
  int GetSelItems(int nMaxItems, LPINT rgIndex) const { return send(LB_GETSELITEMS, nMaxItems, reinterpret_cast<LPARAM>(rgIndex)); }
  // Both ends are packed into 16 bits each, so the range can reach only the first 65536 items.
  int SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem) {
    return send(LB_SELITEMRANGE, bSelect, MAKELPARAM(nFirstItem, nLastItem));
  }
  // The buffer must already have room for GetTextLen(nIndex) characters and the terminator, as the
  // message carries no size.
  int GetText(int nIndex, LPTSTR lpszBuffer) const { return send(LB_GETTEXT, nIndex, reinterpret_cast<LPARAM>(lpszBuffer)); }
  void GetText(int nIndex, CString& rString) const;
  int GetTextLen(int nIndex) const { return send(LB_GETTEXTLEN, nIndex, 0); }
  // Bypasses send(), whose cast to int would drop the upper half of a 64-bit pointer stored as
  // item data. An error comes back as LB_ERR too, so a stored -1 cannot be told from a failure.
  DWORD_PTR GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(::SendMessage(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0));
  }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) { return send(LB_SETITEMDATA, nIndex, static_cast<LPARAM>(dwItemData)); }
  void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
  int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData)); }
  // Matches a prefix, ignoring case, starting after nStartAfter and wrapping round to the top; -1
  // searches from the start. FindStringExact compares the whole string.
  int FindString(int nStartAfter, LPCTSTR lpszItem) const { return send(LB_FINDSTRING, nStartAfter, reinterpret_cast<LPARAM>(lpszItem)); }
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return send(LB_FINDSTRINGEXACT, nIndexStart, reinterpret_cast<LPARAM>(lpszFind));
  }
  int SelectString(int nStartAfter, LPCTSTR lpszItem) { return send(LB_SELECTSTRING, nStartAfter, reinterpret_cast<LPARAM>(lpszItem)); }
  int GetTopIndex() const { return send(LB_GETTOPINDEX, 0, 0); }
  int SetTopIndex(int nIndex) { return send(LB_SETTOPINDEX, nIndex, 0); }
  int GetItemRect(int nIndex, LPRECT lpRect) const { return send(LB_GETITEMRECT, nIndex, reinterpret_cast<LPARAM>(lpRect)); }
  int GetItemHeight(int nIndex) const { return send(LB_GETITEMHEIGHT, nIndex, 0); }
  int SetItemHeight(int nIndex, UINT cyItemHeight) { return send(LB_SETITEMHEIGHT, nIndex, MAKELPARAM(cyItemHeight, 0)); }
  int GetCaretIndex() const { return send(LB_GETCARETINDEX, 0, 0); }
  int SetCaretIndex(int nIndex, BOOL bScroll = TRUE) { return send(LB_SETCARETINDEX, nIndex, bScroll); }
  UINT ItemFromPoint(CPoint pt, BOOL& bOutside) const {
    const auto r = static_cast<DWORD>(::SendMessage(m_hWnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y)));
    // The low word is the nearest item even when the point is outside the client area; the high
    // word tells the two apart. 0x00010004 means item 4, outside.
    bOutside = HIWORD(r) != 0;
    return LOWORD(r);
  }
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  // For a list with LBS_OWNERDRAWVARIABLE it is asked per item, with LBS_OWNERDRAWFIXED once as
  // the control is created, so the object must already be tied to the window by then to answer.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  int send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return static_cast<int>(::SendMessage(m_hWnd, message, wParam, lParam));
  }
};

// Built like CListBox, with CB_ERR (-1) and CB_ERRSPACE (-2) as failures. Item indexes refer to
// the drop-down list; the edit methods have an effect only if the style includes an edit field.
class CComboBox : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_COMBOBOX, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  int AddString(LPCTSTR lpszString) { return send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString)); }
  int InsertString(int nIndex, LPCTSTR lpszString) { return send(CB_INSERTSTRING, nIndex, reinterpret_cast<LPARAM>(lpszString)); }
  int DeleteString(UINT nIndex) { return send(CB_DELETESTRING, nIndex, 0); }
  void ResetContent() { send(CB_RESETCONTENT, 0, 0); }
  int GetCount() const { return send(CB_GETCOUNT, 0, 0); }
  int GetCurSel() const { return send(CB_GETCURSEL, 0, 0); }
  // Passing -1 clears the selection and the edit field; the CB_ERR returned in that case is not a
  // failure.
  int SetCurSel(int nSelect) { return send(CB_SETCURSEL, nSelect, 0); }
  int GetLBText(int nIndex, LPTSTR lpszText) const { return send(CB_GETLBTEXT, nIndex, reinterpret_cast<LPARAM>(lpszText)); }
  void GetLBText(int nIndex, CString& rString) const;
  int GetLBTextLen(int nIndex) const { return send(CB_GETLBTEXTLEN, nIndex, 0); }
  // Sent directly for the same reason as in CListBox: send() would cut a 64-bit value to an int.
  DWORD_PTR GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(::SendMessage(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0));
  }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) { return send(CB_SETITEMDATA, nIndex, static_cast<LPARAM>(dwItemData)); }
  void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
  int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData)); }
  int FindString(int nStartAfter, LPCTSTR lpszString) const {
    return send(CB_FINDSTRING, nStartAfter, reinterpret_cast<LPARAM>(lpszString));
  }
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return send(CB_FINDSTRINGEXACT, nIndexStart, reinterpret_cast<LPARAM>(lpszFind));
  }
  int SelectString(int nStartAfter, LPCTSTR lpszString) {
    return send(CB_SELECTSTRING, nStartAfter, reinterpret_cast<LPARAM>(lpszString));
  }
  BOOL LimitText(int nMaxChars) { return send(CB_LIMITTEXT, nMaxChars, 0); }
  DWORD GetEditSel() const { return static_cast<DWORD>(::SendMessage(m_hWnd, CB_GETEDITSEL, 0, 0)); }
  // The ends travel as 16-bit halves, so -1 goes out as 0xFFFF: an end of -1 selects to the end of
  // the text and a start of -1 removes the selection.
  BOOL SetEditSel(int nStartChar, int nEndChar) { return send(CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar)); }
  void ShowDropDown(BOOL bShowIt = TRUE) { send(CB_SHOWDROPDOWN, bShowIt, 0); }
  BOOL GetDroppedState() const { return send(CB_GETDROPPEDSTATE, 0, 0); }
  void GetDroppedControlRect(LPRECT lprect) const { send(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(lprect)); }
  int GetItemHeight(int nIndex) const { return send(CB_GETITEMHEIGHT, nIndex, 0); }
  // Index -1 addresses the selection field instead of the list items; in a combo box without
  // variable-height items, 0 sets the height for all of them.
  int SetItemHeight(int nIndex, UINT cyItemHeight) { return send(CB_SETITEMHEIGHT, nIndex, cyItemHeight); }
  int GetTopIndex() const { return send(CB_GETTOPINDEX, 0, 0); }
  int SetTopIndex(int nIndex) { return send(CB_SETTOPINDEX, nIndex, 0); }
  int GetDroppedWidth() const { return send(CB_GETDROPPEDWIDTH, 0, 0); }
  int SetDroppedWidth(UINT nWidth) { return send(CB_SETDROPPEDWIDTH, nWidth, 0); }
  // pcbi->cbSize must be set to sizeof(COMBOBOXINFO) before the call, or it fails.
  BOOL GetComboBoxInfo(PCOMBOBOXINFO pcbi) const { return ::GetComboBoxInfo(m_hWnd, pcbi); }
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  int send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return static_cast<int>(::SendMessage(m_hWnd, message, wParam, lParam));
  }
};
