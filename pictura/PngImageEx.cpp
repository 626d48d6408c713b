/*
 * Sends each call either to the engine, addressed by the bound window and the image key, or to
 * GDI+ through the pictura helpers. Engine() chooses anew at each call: a held m_pImage rules the
 * engine out, so a picture read with GDI+ stays there until DestroyImage. The key buffer handed to
 * the engine's load is the one that later size, draw and destroy calls pass, so a load has to come
 * first.
 */
#include "PngImageEx.h"

#include "AnsiToWide.h"
#include "Flatdraw.h"
#include "PngImageDraw.h"

#include <cstring>

namespace {
const D2DCHAR kPngType[] = u"PNG";
}

CPngImageEx::CPngImageEx() { std::memset(m_szImageKey, 0, sizeof(m_szImageKey)); }

CPngImageEx::~CPngImageEx() { DestroyImage(); }

ID2DInterface* CPngImageEx::Engine() const { return m_pImage ? nullptr : CFlatdraw::GetFlatdraw(); }

bool CPngImageEx::IsNull() {
  // With the engine the bound window stands for the picture: a load sets it and DestroyImage
  // clears it.
  if (Engine()) return m_pBindWnd == nullptr;
  return pictura::IsPictureNull(m_pImage);
}

int CPngImageEx::GetWidth() {
  if (ID2DInterface* engine = Engine()) return engine->GetImageWidth(BoundWindow(), m_szImageKey);
  return IsNull() ? 0 : static_cast<int>(m_pImage->GetWidth());
}

int CPngImageEx::GetHeight() {
  if (ID2DInterface* engine = Engine()) return engine->GetImageHeight(BoundWindow(), m_szImageKey);
  return IsNull() ? 0 : static_cast<int>(m_pImage->GetHeight());
}

bool CPngImageEx::DestroyImage() {
  // Engine() is null for a picture held by GDI+, so the engine is asked to destroy only what was
  // loaded through it.
  if (ID2DInterface* engine = Engine(); engine && m_pBindWnd) {
    engine->DestroyImage(BoundWindow(), m_szImageKey);
    m_pBindWnd = nullptr;
  }
  std::memset(m_szImageKey, 0, sizeof(m_szImageKey));
  // Deleting null does nothing, so a second call, or the destructor after a call, is harmless
  // here.
  delete m_pImage;
  m_pImage = nullptr;
  return true;
}

// Takes ownership of pImage, which DestroyImage deletes later; null means that the read failed.
bool CPngImageEx::KeepPicture(Gdiplus::Image* pImage) {
  m_pImage = pImage;
  if (m_pImage) return true;
  DestroyImage();
  return false;
}

bool CPngImageEx::LoadImageA(CWnd* pWnd, LPCTSTR pszFileName) {
  // A held picture is not replaced; DestroyImage has to come before another load.
  if (!IsNull()) return false;
  if (ID2DInterface* engine = Engine()) {
    D2DCHAR path[D2D_BUFFER_CHARS] = {};
    if (AnsiToWideBuffer(pszFileName, path)) {
      // Bound before the engine call, because BoundWindow() reads this member.
      m_pBindWnd = pWnd;
      engine->LoadImageFromFile(BoundWindow(), path, m_szImageKey);
      return true;
    }
  }
  return KeepPicture(pictura::ReadPicture(pszFileName));
}

bool CPngImageEx::LoadImageA(CWnd* pWnd, HINSTANCE hInstance, LPCTSTR pszResourceName) {
  if (!IsNull()) return false;
  if (ID2DInterface* engine = Engine()) {
    D2DCHAR name[D2D_BUFFER_CHARS] = {};
    if (AnsiToWideBuffer(pszResourceName, name)) {
      m_pBindWnd = pWnd;
      engine->LoadImageFromResource(BoundWindow(), hInstance, name, kPngType, m_szImageKey);
      return true;
    }
  }
  // Reached without an engine or with a name too long for the buffer; once m_pImage is set,
  // Engine() returns null.
  return KeepPicture(pictura::ReadPicture(hInstance, pszResourceName));
}

bool CPngImageEx::DrawImage(CDC* pDC, int x, int y) {
  if (ID2DInterface* engine = Engine()) {
    // The engine draws by the bound window, so pDC plays no part on this path.
    engine->DrawImageAt(BoundWindow(), m_szImageKey, x, y, 255);
    return true;
  }
  if (!m_pImage) return false;
  const int cx = GetWidth();
  const int cy = GetHeight();
  return pictura::DrawPicture(m_pImage, pDC, x, y, cx, cy, 0, 0, cx, cy);
}

bool CPngImageEx::DrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc) {
  if (ID2DInterface* engine = Engine()) {
    engine->DrawImage(BoundWindow(), m_szImageKey, x, y, cx, cy, xSrc, ySrc, 255);
    return true;
  }
  // The source part gets the destination's size, so nothing is scaled.
  return pictura::DrawPicture(m_pImage, pDC, x, y, cx, cy, xSrc, ySrc, cx, cy);
}

bool CPngImageEx::DrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc) {
  if (ID2DInterface* engine = Engine()) {
    engine->DrawImageStretch(BoundWindow(), m_szImageKey, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, 255);
    return true;
  }
  return pictura::DrawPicture(m_pImage, pDC, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc);
}

bool CPngImageEx::AlphaDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, BYTE cbAlpha) {
  if (ID2DInterface* engine = Engine()) {
    engine->DrawImage(BoundWindow(), m_szImageKey, x, y, cx, cy, xSrc, ySrc, cbAlpha);
    return true;
  }
  return pictura::DrawPicture(m_pImage, pDC, x, y, cx, cy, xSrc, ySrc, cx, cy, cbAlpha);
}

bool CPngImageEx::AlphaDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                                 BYTE cbAlpha) {
  if (ID2DInterface* engine = Engine()) {
    engine->DrawImageStretch(BoundWindow(), m_szImageKey, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, cbAlpha);
    return true;
  }
  return pictura::DrawPicture(m_pImage, pDC, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, cbAlpha);
}

bool CPngImageEx::AlphaDrawImage(CDC* pDC, int x, int y, BYTE cbAlpha) {
  AlphaDrawImage(pDC, x, y, GetWidth(), GetHeight(), 0, 0, cbAlpha);
  return true;
}
