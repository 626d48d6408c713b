// The skin colour of the process and the colour arithmetic every skinned window uses: control
// colours at the skin hue, bitmaps recoloured in place to the skin hue, and conversions between
// RGB and hue/saturation/brightness.
#pragma once

#include "SkinRenderInfo.h"

#include <atlimage.h>
#include <windows.h>

struct COLORHSB {
  WORD wHue;           // degrees, 0..360
  double dSaturation;  // 0..1
  double dBrightness;  // 0..1
};

// Red, green and blue bytes in that order.
struct COLORRGB {
  BYTE R;
  BYTE G;
  BYTE B;
};
static_assert(sizeof(COLORRGB) == 3);

class CSkinRenderManager {
 public:
  CSkinRenderManager();
  virtual ~CSkinRenderManager();

  static CSkinRenderManager* GetInstance() { return m_pSkinRenderManager; }

  tagSkinRenderInfo GetSkinRenderInfo() { return m_SkinRenderInfo; }
  void SetSkinRenderInfo(const tagSkinRenderInfo& SkinRenderInfo) { m_SkinRenderInfo = SkinRenderInfo; }

  COLORHSB RGBToHSB(COLORREF crColor);
  COLORRGB HSBToRGB(WORD wHue, double dSaturation, double dBrightness);
  // The skin's two factors applied to saturation and brightness, at the hue given.
  COLORRGB CompoundColor(WORD wHue, double dSaturation, double dBrightness);
  // The wanted saturation and brightness at the skin hue.
  COLORREF RenderColor(double dSaturation, double dBrightness);
  // Every pixel (or colour-table entry) takes the skin hue and keeps its own saturation and
  // brightness, adjusted by the factors; nothing changes under the default skin colour.
  void RenderImage(CImage& Image);

  static CSkinRenderManager* m_pSkinRenderManager;

 private:
  bool IsDefaultSkin() const;
  // One colour recoloured as RenderImage does it.
  COLORRGB RenderPixel(BYTE cbRed, BYTE cbGreen, BYTE cbBlue);
  void RenderColorTable(CImage& Image);
  void RenderPixels(CImage& Image);

  tagSkinRenderInfo m_SkinRenderInfo;
};
