/*
 * Recolours single colours and bitmaps by giving them one hue while keeping their own saturation
 * and brightness, which two factors then shift. A pixel goes through RGBToHSB, loses its hue in
 * RenderPixel and comes back through CompoundColor and HSBToRGB; RenderImage runs that path over a
 * palette or over the pixel bits, depending on colour depth. Hue and factors sit in one record, so
 * SetSkinRenderInfo has to come before rendering, and bitmaps already recoloured do not follow a
 * later change.
 */
#include "SkinRenderManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

CSkinRenderManager* CSkinRenderManager::m_pSkinRenderManager = nullptr;

namespace {

constexpr double kDefaultFactor = 0.0;

double Clamp01(double dValue) { return std::clamp(dValue, 0.0, 1.0); }

double ApplyFactor(double dValue, double dFactor) {
  if (dFactor < 0) return dValue * (1 + dFactor);
  if (dFactor > 0) return dValue + dFactor * (1 - dValue);
  return dValue;
}

BYTE ChannelByte(double dChannel) { return static_cast<BYTE>(255.0 * dChannel); }

// 5-bit channels widened by repeating their top bits, so 0 stays 0 and 31 becomes 255.
BYTE Widen5(WORD wChannel) { return static_cast<BYTE>((wChannel << 3) | (wChannel >> 2)); }
// Rounds to the nearest step, so a channel widened by Widen5 comes back unchanged: 16 becomes 132,
// and (132 * 31 + 127) / 255 is 16.
WORD Narrow5(BYTE cbChannel) { return static_cast<WORD>((cbChannel * 31 + 127) / 255); }

}  // namespace

CSkinRenderManager::CSkinRenderManager() : m_SkinRenderInfo{DEFAULT_SKIN_HUE, kDefaultFactor, kDefaultFactor} {
  if (m_pSkinRenderManager == nullptr) m_pSkinRenderManager = this;
}

CSkinRenderManager::~CSkinRenderManager() {
  if (m_pSkinRenderManager == this) m_pSkinRenderManager = nullptr;
}

COLORHSB CSkinRenderManager::RGBToHSB(COLORREF crColor) {
  const double r = GetRValue(crColor) / 255.0, g = GetGValue(crColor) / 255.0, b = GetBValue(crColor) / 255.0;
  const double dMax = std::max({r, g, b}), dMin = std::min({r, g, b});
  COLORHSB hsb{0, dMax == 0 ? 0.0 : 1 - dMin / dMax, dMax};
  const double d = dMax - dMin;
  if (d == 0) return hsb;
  int nHue;
  // The strongest channel decides the formula. For red 255, green 0, blue 128, red leads and blue
  // exceeds green, so 60 * 0.502 truncates to 30 and the hue is 330.
  if (dMax == r)
    nHue = g >= b ? static_cast<int>(60 * (g - b) / d) : 360 - static_cast<int>(60 * (b - g) / d);
  else if (dMax == g)
    nHue = 120 - static_cast<int>(60 * (r - b) / d);
  else
    nHue = 240 - static_cast<int>(60 * (g - r) / d);
  hsb.wHue = static_cast<WORD>(nHue);
  return hsb;
}

COLORRGB CSkinRenderManager::HSBToRGB(WORD wHue, double dSaturation, double dBrightness) {
  const double s = Clamp01(dSaturation), v = Clamp01(dBrightness);
  const WORD wClampedHue = std::min<WORD>(wHue, 360);
  double r = v, g = v, b = v;
  if (s != 0) {
    // i picks the sixth of the colour circle and f the place within it: hue 90 gives i = 1 and f =
    // 0.5, which at full saturation and brightness is red 127, green 255, blue 0.
    const double h = wClampedHue / 60.0;
    const int i = static_cast<int>(h);
    const double f = h - i;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
      case 1: r = q, g = v, b = p; break;
      case 2: r = p, g = v, b = t; break;
      case 3: r = p, g = q, b = v; break;
      case 4: r = t, g = p, b = v; break;
      case 5: r = v, g = p, b = q; break;
      default: r = v, g = t, b = p; break;  // 0, and 6 for hue 360
    }
  }
  return COLORRGB{ChannelByte(r), ChannelByte(g), ChannelByte(b)};
}

COLORRGB CSkinRenderManager::CompoundColor(WORD wHue, double dSaturation, double dBrightness) {
  return HSBToRGB(wHue, ApplyFactor(dSaturation, m_SkinRenderInfo.dRectifyS),
                  ApplyFactor(dBrightness, m_SkinRenderInfo.dRectifyB));
}

COLORREF CSkinRenderManager::RenderColor(double dSaturation, double dBrightness) {
  const COLORRGB rgb = CompoundColor(m_SkinRenderInfo.wColorH, dSaturation, dBrightness);
  return RGB(rgb.R, rgb.G, rgb.B);
}

bool CSkinRenderManager::IsDefaultSkin() const {
  return m_SkinRenderInfo.wColorH == DEFAULT_SKIN_HUE && m_SkinRenderInfo.dRectifyS == kDefaultFactor &&
         m_SkinRenderInfo.dRectifyB == kDefaultFactor;
}

// A grey pixel has saturation 0 and stays grey unless dRectifyS is positive, which then tints it
// with the skin hue.
COLORRGB CSkinRenderManager::RenderPixel(BYTE cbRed, BYTE cbGreen, BYTE cbBlue) {
  const COLORHSB hsb = RGBToHSB(RGB(cbRed, cbGreen, cbBlue));
  return CompoundColor(m_SkinRenderInfo.wColorH, hsb.dSaturation, hsb.dBrightness);
}

void CSkinRenderManager::RenderImage(CImage& Image) {
  // The bitmap is changed in place, so a second call applies the factors again to colours already
  // adjusted.
  if (Image.IsNull() || IsDefaultSkin()) return;
  if (Image.GetBPP() <= 8)
    RenderColorTable(Image);
  else
    RenderPixels(Image);
}

void CSkinRenderManager::RenderColorTable(CImage& Image) {
  const UINT uCount = 1u << Image.GetBPP();
  std::vector<RGBQUAD> table(uCount);
  Image.GetColorTable(0, uCount, table.data());
  for (RGBQUAD& entry : table) {
    const COLORRGB rgb = RenderPixel(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
    entry.rgbRed = rgb.R, entry.rgbGreen = rgb.G, entry.rgbBlue = rgb.B;
  }
  Image.SetColorTable(0, uCount, table.data());
}

void CSkinRenderManager::RenderPixels(CImage& Image) {
  const int nBPP = Image.GetBPP();
  if (nBPP != 16 && nBPP != 24 && nBPP != 32) return;
  const int nWidth = Image.GetWidth(), nHeight = Image.GetHeight(), nPitch = Image.GetPitch();
  auto* pRow = static_cast<BYTE*>(Image.GetBits());
  // nPitch is negative for a bottom-up bitmap, where GetBits gives the top row at the highest
  // address, so the signed step suits both layouts.
  for (int y = 0; y < nHeight; ++y, pRow += nPitch) {
    if (nBPP == 16) {
      auto* pPixel = reinterpret_cast<WORD*>(pRow);
      for (int x = 0; x < nWidth; ++x) {
        WORD wPixel;
        std::memcpy(&wPixel, pPixel + x, sizeof wPixel);
        const COLORRGB rgb =
            RenderPixel(Widen5((wPixel >> 10) & 31), Widen5((wPixel >> 5) & 31), Widen5(wPixel & 31));
        wPixel = static_cast<WORD>((wPixel & 0x8000) | (Narrow5(rgb.R) << 10) | (Narrow5(rgb.G) << 5) | Narrow5(rgb.B));
        std::memcpy(pPixel + x, &wPixel, sizeof wPixel);
      }
      continue;
    }
    // The bytes lie blue, green, red; at 32 bits the fourth is left alone.
    const int nStep = nBPP / 8;
    for (BYTE* pPixel = pRow; pPixel < pRow + nWidth * nStep; pPixel += nStep) {
      const COLORRGB rgb = RenderPixel(pPixel[2], pPixel[1], pPixel[0]);
      pPixel[0] = rgb.B, pPixel[1] = rgb.G, pPixel[2] = rgb.R;
    }
  }
}
