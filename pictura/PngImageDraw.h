// The GDI+ side both PNG classes share: reading a picture from a file or a "PNG" resource, and
// drawing a source rectangle into a destination rectangle, with a constant alpha when given.
#pragma once

#include <afxwin.h>
#include <gdiplus.h>

namespace pictura {

// Null when the file cannot be read as a picture.
Gdiplus::Image* ReadPicture(LPCTSTR pszFileName);
// Null when the module has no "PNG" resource of that name or it holds no picture.
Gdiplus::Image* ReadPicture(HINSTANCE hInstance, LPCTSTR pszResourceName);

// True when there is no picture or it failed to load.
bool IsPictureNull(Gdiplus::Image* pImage);

// The source rectangle into the destination rectangle; false without a picture.
bool DrawPicture(Gdiplus::Image* pImage, CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc,
                 int cySrc, const Gdiplus::ImageAttributes* pAttributes = nullptr);
// The same with the picture's alpha scaled by cbAlpha / 255.
bool DrawPicture(Gdiplus::Image* pImage, CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc,
                 int cySrc, BYTE cbAlpha);

}  // namespace pictura
