// The process's skin resources: the default skin font, and the refresh of every control class's
// shared colours and images when the skin colour changes, after which every window of the calling
// thread redraws.
#pragma once

#include "SkinRenderInfo.h"

#include <afxwin.h>

class CSkinResourceManager {
 public:
  CSkinResourceManager();
  virtual ~CSkinResourceManager();

  static CSkinResourceManager* GetInstance() { return m_pSkinResourceManager; }

  CFont& GetDefaultFont() { return m_DefaultFont; }
  void SetSkinResource(const tagSkinRenderInfo& SkinRenderInfo);

  static CSkinResourceManager* m_pSkinResourceManager;

 protected:
  CFont m_DefaultFont;
};
