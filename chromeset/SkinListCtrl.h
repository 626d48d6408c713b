// The colours and header pieces of the skinned list control. The list control itself comes with
// the platform's list view; until then the class holds the shared record alone.
#pragma once

#include "BitImage.h"
#include "SkinRenderManager.h"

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

class CSkinListCtrl {
 public:
  static CSkinListCtrlAttribute m_SkinAttribute;
};
