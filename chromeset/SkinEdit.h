// The skinned edit control and the colours every edit-like field of the system shares; the
// edit with colours of its own.
#pragma once

#include "SkinRenderManager.h"

#include <afxwin.h>

class CSkinEditAttribute {
 public:
  CSkinEditAttribute();
  virtual ~CSkinEditAttribute();

  bool Initialization(CSkinRenderManager* pSkinRenderManager);

  CBrush m_brEnable;
  CBrush m_brDisable;
  COLORREF m_crEnableBK;
  COLORREF m_crDisableBK;
  COLORREF m_crEnableText;
  COLORREF m_crDisableText;
  COLORREF m_crEnableBorder;
  COLORREF m_crDisableBorder;
};

// Background, text and border in the shared colours, a second set while disabled.
class CSkinEdit : public CEdit {
 public:
  CSkinEdit();
  ~CSkinEdit() override;

  static CSkinEditAttribute m_SkinAttribute;

 protected:
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  afx_msg void OnNcPaint();

  // The two one-pixel rings over the edit's border: the outer one in the border colour when the
  // edit has a client edge (else the background colour), the inner one in the background colour.
  void DrawEditBorder(COLORREF crBorder, COLORREF crBackGround);

  DECLARE_MESSAGE_MAP()
};

// A skinned edit whose colours are its own; a colour left at -1 (none) and a brush not yet made
// fall back to the shared ones for text and background.
class CSkinEditEx : public CSkinEdit {
 public:
  CSkinEditEx();
  ~CSkinEditEx() override;

  void SetEnableColor(COLORREF crEnableText, COLORREF crEnableBK, COLORREF crEnableBorder);
  void SetDisableColor(COLORREF crDisableText, COLORREF crDisableBK, COLORREF crDisableBorder);

  CBrush m_brEnable;
  CBrush m_brDisable;
  COLORREF m_crEnableBK;
  COLORREF m_crDisableBK;
  COLORREF m_crEnableText;
  COLORREF m_crDisableText;
  COLORREF m_crEnableBorder;
  COLORREF m_crDisableBorder;

 protected:
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  afx_msg void OnNcPaint();

  DECLARE_MESSAGE_MAP()

 private:
  void RedrawAtOnce();
};
