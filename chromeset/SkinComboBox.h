// The skinned combo box and the colours of its border and drop button.
#pragma once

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

class CSkinComboBox : public CComboBox {
 public:
  static CSkinComboBoxAttribute m_SkinAttribute;
};
