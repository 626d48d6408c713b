// The hyperlink static and the colours of its states.
#pragma once

#include "SkinRenderManager.h"

#include <afxwin.h>

class CSkinHyperLinkAttribute {
 public:
  CSkinHyperLinkAttribute();
  virtual ~CSkinHyperLinkAttribute();

  bool Initialization(CSkinRenderManager* pSkinRenderManager);

  COLORREF m_crBackColor;
  COLORREF m_crHoverText;
  COLORREF m_crNormalText;
  COLORREF m_crVisitedText;
};

class CSkinHyperLink : public CStatic {
 public:
  static CSkinHyperLinkAttribute m_SkinAttribute;
};
