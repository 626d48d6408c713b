// The skinned report list whose rows are the caller's data objects, and the colours and header
// pieces it shares with the lists of the other libraries. A row is inserted, updated and deleted
// by its data pointer (its item data); derived lists format, colour, order and draw the rows.
#pragma once

#include "BitImage.h"
#include "SkinHeaderCtrl.h"
#include "SkinRenderManager.h"
#include "SkinScrollBar.h"

#include <afxwin.h>

class CSkinListCtrl;

class CSkinListCtrlAttribute {
 public:
  bool Initialization(CSkinRenderManager* pSkinRenderManager);

  COLORREF m_crTitle;  // header text
  COLORREF m_crListTX;
  COLORREF m_crListBK;
  CBitImage m_SkinImageL;  // left edge of a header item
  CBitImage m_SkinImageM;  // middle, stretched
  CBitImage m_SkinImageR;  // right edge

 protected:
  CSkinListCtrlAttribute();
  virtual ~CSkinListCtrlAttribute();

  friend class CSkinListCtrl;
};

class CSkinListCtrl : public CListCtrl {
 public:
  CSkinListCtrl();
  ~CSkinListCtrl() override;

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  virtual void InsertDataItem(void* pItemData);
  virtual void UpdateDataItem(void* pItemData);
  virtual void DeleteDataItem(void* pItemData);
  // Sorts by column 3 in the current direction, which it leaves as it is.
  virtual void SortListByNickName();

  static CSkinListCtrlAttribute m_SkinAttribute;

 protected:
  // Where a new row goes; at the end by default.
  virtual int GetInsertIndex(void* pItemData);
  // Orders two rows by their item data: negative, zero or positive.
  virtual int SortItemData(LPARAM lParam1, LPARAM lParam2, WORD wColumnIndex, bool bAscendSort);
  // The text of a row's column, at most wMaxCount characters with the terminator.
  virtual void ConstructString(void* pItemData, WORD wColumnIndex, LPSTR pszString, WORD wMaxCount);
  virtual void GetItemColor(LPDRAWITEMSTRUCT lpDrawItemStruct, COLORREF& crColorText, COLORREF& crColorBack);
  virtual void DrawCustomItem(CDC* pDC, LPDRAWITEMSTRUCT lpDrawItemStruct, CRect& rcSubItem, int nColumnIndex);

  void PreSubclassWindow() override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 protected:
  bool m_bAscendSort;  // direction of the next column-click sort
  CSkinScrollBar m_SkinScrollBar;
  CSkinHeaderCtrl m_SkinHeaderCtrl;

 private:
  void SetUpSkin();
  int FindDataItem(void* pItemData) const;
  void SortByColumn(WORD wColumnIndex, bool bAscendSort);
  static int CALLBACK CompareRows(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
};
