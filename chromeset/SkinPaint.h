// Small drawing helpers the skinned controls share.
#pragma once

#include "SkinRenderManager.h"

#include <afxwin.h>

// A control colour at the skin hue: the process's render manager's, or the default skin
// colour's while there is none.
inline COLORREF SkinRenderColor(double dSaturation, double dBrightness) {
  if (CSkinRenderManager* pRender = CSkinRenderManager::GetInstance())
    return pRender->RenderColor(dSaturation, dBrightness);
  CSkinRenderManager defaultSkin;
  return defaultSkin.RenderColor(dSaturation, dBrightness);
}

inline void RecreateBrush(CBrush& brush, COLORREF crColor) {
  brush.DeleteObject();
  brush.CreateSolidBrush(crColor);
}
