// The skinned edit control and the colours every edit-like field of the system shares.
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

class CSkinEdit : public CEdit {
 public:
  static CSkinEditAttribute m_SkinAttribute;
};
