// The soft keyboard of the password control: four character rows, each rotated by a random
// amount, and the Backspace, Shift, Caps Lock and close keys. A click types into the password
// edit (control 200 of the window that owns the keyboard); losing the focus closes it.
#pragma once

#include <afxwin.h>

constexpr int KEYBOARD_ROWS = 4;
constexpr WORD KEYBOARD_SPECIAL_ROW = 4;  // the row of the special keys in the hovered key
constexpr WORD KEYBOARD_NONE = 0xFFFF;
enum KeyboardSpecial : WORD { KEY_BACKSPACE = 0, KEY_SHIFT = 1, KEY_CAPS = 2, KEY_CLOSE = 3, KEY_SPECIALS = 4 };

class CPasswordKeyboard : public CDialog {
 public:
  CPasswordKeyboard();
  ~CPasswordKeyboard() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // The character key i of row r types and shows this character, unshifted or shifted.
  char KeyChar(int nRow, int nColumn, bool bShifted) const;
  // The key under a client point: (column, row), the special keys in row 4, none as 0xFFFF.
  void HitTest(CPoint point, WORD& wColumn, WORD& wRow) const;
  CRect SpecialKeyRect(WORD wKey) const;
  CPoint CharKeyOrigin(int nRow, int nColumn) const;
  bool GetShiftStatus() const { return m_bShiftStatus; }
  bool GetCapsLockStatus() const { return m_bCapsLockStatus; }
  BYTE GetRotation(int nRow) const { return m_cbRandomFlag[nRow]; }
  BYTE GetRowKeyCount(int nRow) const { return m_cbRowKeyCount[nRow]; }

 protected:
  void OnOK() override {}
  void OnCancel() override {}

  afx_msg void OnPaint();
  afx_msg void OnNcPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);

  DECLARE_MESSAGE_MAP()

 private:
  // A key of the real keyboard going down or up while the keyboard has the focus.
  void OnPhysicalKey(bool bDown, UINT nChar);
  void ReadRealKeyStates();
  void PressKey(WORD wColumn, WORD wRow);
  // The character a click on a character key types now, or 0.
  char TypedChar(WORD wColumn, WORD wRow) const;
  void DrawKeyboard(CDC* pDC);
  BYTE KeyState(WORD wColumn, WORD wRow) const;
  CWnd* PasswordEdit() const;

  char m_szKeyboradChar[KEYBOARD_ROWS][2][14];
  BYTE m_cbRowKeyCount[KEYBOARD_ROWS];
  BYTE m_cbRandomFlag[KEYBOARD_ROWS];
  bool m_bShiftStatus;
  bool m_bCapsLockStatus;
  bool m_bMouseDown;
  WORD m_wHoverRow;
  WORD m_wHoverLine;
  CSize m_SizeImageItem1;  // a character key
  CSize m_SizeImageItem2;  // Shift and Caps Lock
  CSize m_SizeImageItem3;  // Backspace
  CSize m_SizeImageButton; // close
  CSize m_SizeBackGround;
};
