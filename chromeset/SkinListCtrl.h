// The skinned list control and the colours and header pieces it shares with the lists of the
// other libraries.
#pragma once

#include "BitImage.h"
#include "SkinRenderManager.h"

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
  static CSkinListCtrlAttribute m_SkinAttribute;
};
