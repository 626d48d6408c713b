// The skinned column header of the skinned list: painted from the list's three header pieces in
// the skin colour, with its leftmost columns lockable against resizing.
#pragma once

#include <afxwin.h>

class CSkinHeaderCtrl : public CHeaderCtrl {
 public:
  CSkinHeaderCtrl();
  ~CSkinHeaderCtrl() override;

  // Columns with an index below the count cannot be resized.
  void SetLockCount(UINT uLockCount);
  // The header font's size in tenths of a point; the header's height follows it.
  void SetItemHeight(UINT uItemHeight);

 protected:
  void PreSubclassWindow() override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 protected:
  UINT m_uLockCount;
  UINT m_uItemHeight;

 private:
  CFont m_HeaderFont;  // the font the header window uses
};
