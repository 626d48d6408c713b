// Small drawing helpers the skinned controls share.
#pragma once

#include "SkinRenderManager.h"
#include "SkinResourceManager.h"

#include <afxwin.h>

// A colour a control or attribute has not been given: the shared one is used instead.
constexpr COLORREF kNoColor = static_cast<COLORREF>(-1);

inline COLORREF OwnOrShared(COLORREF crOwn, COLORREF crShared) { return crOwn == kNoColor ? crShared : crOwn; }

// The skin's default font, or null while the skin resources have not made it.
inline CFont* SkinDefaultFont() {
  CSkinResourceManager* pManager = CSkinResourceManager::GetInstance();
  if (pManager == nullptr || pManager->GetDefaultFont().GetSafeHandle() == nullptr) return nullptr;
  return &pManager->GetDefaultFont();
}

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
