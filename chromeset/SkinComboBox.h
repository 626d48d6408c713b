// The skinned combo box: a flat face with a skin border and a bitmap drop button that lights up
// under the cursor, its edit field a skinned edit and its drop-down list drawn by
// CSkinComboBoxList; and the colours of its border and drop button.
#pragma once

#include "SkinEdit.h"
#include "SkinRenderManager.h"

#include <afxwin.h>

class CSkinComboBoxAttribute {
 public:
  CSkinComboBoxAttribute();
  virtual ~CSkinComboBoxAttribute();

  bool Initialization(CSkinRenderManager* pSkinRenderManager);

  int m_uButtonWidth;
  COLORREF m_crEnableBK;
  COLORREF m_crEnableBorder;
  COLORREF m_crDisableBorder;
};

// The drop-down list: owner-drawn items and a one-pixel border.
class CSkinComboBoxList : public CListBox {
 public:
  CSkinComboBoxList();
  ~CSkinComboBoxList() override;

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  afx_msg void OnNcPaint();

  DECLARE_MESSAGE_MAP()
};

class CSkinComboBox : public CComboBox {
 public:
  CSkinComboBox();
  ~CSkinComboBox() override;

  // The drop button's strip (five frames side by side) from a module of the caller; the button
  // takes the size's width and the selection field the size's height.
  void SetButtonImage(HINSTANCE hResInstance, UINT uButtonImage, CSize& SizeButton);
  void SetDrawBorad(bool bDrawBorad);
  void SetRenderImage(bool bRenderImage);

  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

  static CSkinComboBoxAttribute m_SkinAttribute;

 protected:
  void PreSubclassWindow() override;

  // Whether the point (client coordinates) is on the drop button; in a simple or drop-list
  // combo box the whole face is the button.
  bool VerdictOverButton(CPoint MousePoint);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg BOOL OnCbnCloseup();

  DECLARE_MESSAGE_MAP()

 protected:
  bool m_bHovering;
  bool m_bDrawBorad;
  bool m_bRenderImage;
  int m_uButtonWidth;
  UINT m_uButtonImage;
  HINSTANCE m_hResInstance;
  CSkinEdit m_SkinEdit;
  CSkinComboBoxList m_SkinComboBoxList;

 private:
  // Attaches the skinned edit and list to the combo box's own and places the edit.
  void PrepareWindow();
  // The edit field centred in the face, left of the drop button.
  void RectifyControl();
  void ClickFace(CPoint point);
  CRect ButtonRect();
  void RedrawButton();
  void DrawFace(CDC& dc, int cx, int cy);
  void DrawButton(CDC& dc, int cx, int cy);
};
