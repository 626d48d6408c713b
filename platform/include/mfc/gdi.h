// MFC's drawing classes: CDC and the GDI object wrappers CGdiObject, CPen, CBrush, CFont,
// CBitmap and CRgn, and CImageList.
#pragma once

#include "windows.h"
#include "mfc/exceptions.h"
#include "mfc/cstring.h"
#include "mfc/geometry.h"
#include "mfc/wnd.h"

#include <utility>

// Wraps Win32 drawing handles in C++ objects: a create method passes the new handle to Attach, and
// later calls hand the stored handle to GDI. CDC draws with the pen, brush, font and bitmap
// selected into it, and selecting returns the previous object through FromHandle so that the
// caller can put it back. Wrapper pointers passed as arguments go through handleOf or hdcOf, which
// turn a null pointer into a null handle. The window DC classes acquire their DC on construction
// and give it back on destruction. CImageList keeps a handle of its own, outside CGdiObject.
class CGdiObject : public CObject {
 public:
  // Null while nothing is attached. The typed conversions in the derived classes cast it without a
  // check, so a wrapper must hold a handle of its own kind.
  HGDIOBJ m_hObject = nullptr;

  CGdiObject() = default;
  ~CGdiObject() override;
  operator HGDIOBJ() const { return GetSafeHandle(); }
  // Called on null pointers by MFC code, as CWnd::GetSafeHwnd is.
  HGDIOBJ GetSafeHandle() const {
    // The empty asm claims to rewrite the pointer, so the compiler has to forget that this cannot
    // be null. Without it the test below could be optimised away, and a null call would then read
    // m_hObject near address zero.
    const void* self = this;
    asm("" : "+r"(self));
    return self ? m_hObject : nullptr;
  }

  // The object attached to the handle, or a temporary one that lives until the handle is deleted.
  static CGdiObject* PASCAL FromHandle(HGDIOBJ hObject);
  static void PASCAL DeleteTempMap();
  // The create methods pass the GDI result straight in without testing it and return what Attach
  // returns, so its answer to a null handle is what callers see when creation fails.
  BOOL Attach(HGDIOBJ hObject);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  BOOL CreateStockObject(int nIndex);
  BOOL UnrealizeObject() { return m_hObject != nullptr; }
  // Returns the number of bytes stored, 0 on failure. The leading :: is needed: the bare name
  // would find this method instead of the Win32 function.
  int GetObject(int nCount, LPVOID lpObject) const { return ::GetObject(m_hObject, nCount, lpObject); }
  UINT GetObjectType() const { return ::GetObjectType(m_hObject); }
  // Compares handles, not contents: two pens made with the same style, width and colour are
  // different, while two empty wrappers are equal.
  BOOL operator==(const CGdiObject& o) const { return m_hObject == o.m_hObject; }
  BOOL operator!=(const CGdiObject& o) const { return m_hObject != o.m_hObject; }
};

// The handle behind a wrapper that may be null, as MFC callers pass them.
namespace pf::mfc {
// Tests an ordinary pointer before touching a member, so it needs no asm barrier as GetSafeHandle
// does.
inline HGDIOBJ handleOf(const CGdiObject* p) { return p ? p->m_hObject : nullptr; }
}  // namespace pf::mfc

class CPen : public CGdiObject {
 public:
  CPen() = default;
  // The result of CreatePen is dropped, so a caller learns of a failure only by testing the handle
  // afterwards.
  CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
  static CPen* PASCAL FromHandle(HPEN hPen) { return static_cast<CPen*>(CGdiObject::FromHandle(hPen)); }
  operator HPEN() const { return static_cast<HPEN>(GetSafeHandle()); }
  BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor) { return Attach(::CreatePen(nPenStyle, nWidth, crColor)); }
  BOOL CreatePenIndirect(LPLOGPEN lpLogPen) { return Attach(::CreatePenIndirect(lpLogPen)); }
  int GetLogPen(LOGPEN* pLogPen) { return GetObject(sizeof(LOGPEN), pLogPen); }
};

// CBrush takes CBitmap pointers before that class is defined. The bodies that convert such a
// pointer to its base need the complete class, so they stand further down.
class CBitmap;
class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  // explicit because COLORREF is a plain integer, which would otherwise turn into a brush without
  // notice.
  explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
  CBrush(int nIndex, COLORREF crColor) { CreateHatchBrush(nIndex, crColor); }
  explicit CBrush(CBitmap* pBitmap);
  static CBrush* PASCAL FromHandle(HBRUSH hBrush) { return static_cast<CBrush*>(CGdiObject::FromHandle(hBrush)); }
  operator HBRUSH() const { return static_cast<HBRUSH>(GetSafeHandle()); }
  BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
  BOOL CreateHatchBrush(int nIndex, COLORREF crColor) { return Attach(::CreateHatchBrush(nIndex, crColor)); }
  BOOL CreateBrushIndirect(const LOGBRUSH* lpLogBrush) { return Attach(::CreateBrushIndirect(lpLogBrush)); }
  BOOL CreatePatternBrush(CBitmap* pBitmap);
  // This brush belongs to the system and is shared, unlike the ones the other create methods make.
  BOOL CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }
  int GetLogBrush(LOGBRUSH* pLogBrush) { return GetObject(sizeof(LOGBRUSH), pLogBrush); }
};

class CFont : public CGdiObject {
 public:
  static CFont* PASCAL FromHandle(HFONT hFont) { return static_cast<CFont*>(CGdiObject::FromHandle(hFont)); }
  operator HFONT() const { return static_cast<HFONT>(GetSafeHandle()); }
  BOOL CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirect(lpLogFont)); }
  BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                  BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                  BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename) {
    return Attach(::CreateFont(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                               nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
  }
  // nPointSize is in tenths of a point; the height becomes pixels of the DC (the screen by default).
  BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, class CDC* pDC = nullptr);
  // lfHeight carries tenths of a point here, not logical units: at 96 dots per inch, 90 means 9
  // points, which is 9 * 96 / 72 = 12 pixels.
  BOOL CreatePointFontIndirect(const LOGFONT* lpLogFont, class CDC* pDC = nullptr);
  int GetLogFont(LOGFONT* pLogFont) { return GetObject(sizeof(LOGFONT), pLogFont); }
};

class CBitmap : public CGdiObject {
 public:
  static CBitmap* PASCAL FromHandle(HBITMAP hBitmap) { return static_cast<CBitmap*>(CGdiObject::FromHandle(hBitmap)); }
  operator HBITMAP() const { return static_cast<HBITMAP>(GetSafeHandle()); }
  // Each row in lpBits is padded to a multiple of 16 bits: a monochrome bitmap 8 pixels wide takes
  // 2 bytes a row, the second one unused.
  BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
    return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
  }
  BOOL CreateBitmapIndirect(LPBITMAP lpBitmap) { return Attach(::CreateBitmapIndirect(lpBitmap)); }
  BOOL CreateCompatibleBitmap(class CDC* pDC, int nWidth, int nHeight);
  // Makes an ordinary compatible bitmap, whose contents the system does not discard.
  BOOL CreateDiscardableBitmap(class CDC* pDC, int nWidth, int nHeight) { return CreateCompatibleBitmap(pDC, nWidth, nHeight); }
  int GetBitmap(BITMAP* pBitMap) { return GetObject(sizeof(BITMAP), pBitMap); }
  // dwCount is the room in the buffer, in bytes. The whole image takes bmWidthBytes * bmHeight,
  // both of which GetBitmap supplies. Returns the bytes copied, 0 on failure.
  DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const {
    return static_cast<DWORD>(::GetBitmapBits(static_cast<HBITMAP>(m_hObject), static_cast<LONG>(dwCount), lpBits));
  }
  DWORD SetBitmapBits(DWORD dwCount, const void* lpBits) {
    return static_cast<DWORD>(::SetBitmapBits(static_cast<HBITMAP>(m_hObject), dwCount, lpBits));
  }
};

// The create methods make a new region, while SetRectRgn, CombineRgn, CopyRgn and OffsetRgn change
// the one already attached and so need a create call first.
class CRgn : public CGdiObject {
 public:
  static CRgn* PASCAL FromHandle(HRGN hRgn) { return static_cast<CRgn*>(CGdiObject::FromHandle(hRgn)); }
  operator HRGN() const { return static_cast<HRGN>(GetSafeHandle()); }
  // The right and bottom edges are excluded: (0, 0, 10, 10) covers pixels 0 to 9 each way, 100 in
  // all.
  BOOL CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
  BOOL CreateRectRgnIndirect(LPCRECT lpRect) { return Attach(::CreateRectRgnIndirect(lpRect)); }
  BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateEllipticRgn(x1, y1, x2, y2)); }
  BOOL CreateEllipticRgnIndirect(LPCRECT lpRect) { return Attach(::CreateEllipticRgnIndirect(lpRect)); }
  // x3 and y3 are the width and height of the ellipse that rounds the corners, not a third point.
  BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) {
    return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3));
  }
  BOOL CreatePolygonRgn(const POINT* lpPoints, int nCount, int nMode) {
    return Attach(::CreatePolygonRgn(lpPoints, nCount, nMode));
  }
  void SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn(static_cast<HRGN>(m_hObject), x1, y1, x2, y2); }
  void SetRectRgn(LPCRECT r) { SetRectRgn(r->left, r->top, r->right, r->bottom); }
  // The result replaces the contents of this region, which may also be one of the sources. The
  // return value is a region type, not a BOOL: an empty result gives NULLREGION, which is 1, and
  // only ERROR is 0.
  int CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode) {
    return ::CombineRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(pf::mfc::handleOf(pRgn1)),
                        static_cast<HRGN>(pf::mfc::handleOf(pRgn2)), nCombineMode);
  }
  // RGN_COPY reads the first source only, so the second may be null.
  int CopyRgn(const CRgn* pRgnSrc) { return CombineRgn(pRgnSrc, nullptr, RGN_COPY); }
  BOOL EqualRgn(const CRgn* pRgn) const {
    return ::EqualRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(pf::mfc::handleOf(pRgn)));
  }
  int OffsetRgn(int x, int y) { return ::OffsetRgn(static_cast<HRGN>(m_hObject), x, y); }
  int OffsetRgn(POINT point) { return OffsetRgn(point.x, point.y); }
  // Returns the region type; an empty region gives NULLREGION and a rectangle of zeros.
  int GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox(static_cast<HRGN>(m_hObject), lpRect); }
  BOOL PtInRegion(int x, int y) const { return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y); }
  BOOL PtInRegion(POINT point) const { return PtInRegion(point.x, point.y); }
  // TRUE as soon as some part of the rectangle overlaps the region; it need not lie wholly inside.
  BOOL RectInRegion(LPCRECT lpRect) const { return ::RectInRegion(static_cast<HRGN>(m_hObject), lpRect); }
};

class CDC;
namespace pf::mfc {
// Only declared here, since CDC's inline methods call it while its body reads a member of CDC and
// needs the finished class.
inline HDC hdcOf(const CDC* p);
}  // namespace pf::mfc

// Holds one device context. Overloads that take a POINT, a rectangle or a CString unpack it and
// call the plain form. The state setters return the previous value, which lets a caller restore
// it.
class CDC : public CObject {
 public:
  // The inline queries, such as GetDeviceCaps and GetTextColor, read from this handle too and not
  // from m_hAttribDC.
  HDC m_hDC = nullptr;
  HDC m_hAttribDC = nullptr;

  CDC() = default;
  ~CDC() override;
  operator HDC() const { return GetSafeHdc(); }
  // MFC code calls this on a null CDC pointer and expects null; the check is kept opaque so
  // the compiler cannot assume a non-null object.
  HDC GetSafeHdc() const {
    const void* self = this;
    asm("" : "+r"(self));
    return self ? m_hDC : nullptr;
  }

  // The object attached to the DC, or a temporary one that lives until the DC is released.
  static CDC* PASCAL FromHandle(HDC hDC);
  static void PASCAL DeleteTempMap();
  BOOL Attach(HDC hDC);
  HDC Detach();
  // A null pDC gives a DC compatible with the screen. The new DC starts with a monochrome bitmap
  // of 1 by 1 pixel, so a bitmap of the wanted size must be selected before drawing.
  BOOL CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pf::mfc::hdcOf(pDC))); }
  BOOL CreateDC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput, const void* lpInitData) {
    return Attach(::CreateDC(lpszDriverName, lpszDeviceName, lpszOutput, lpInitData));
  }
  // For DCs made by CreateDC or CreateCompatibleDC; one obtained from a window goes back through
  // ReleaseDC or EndPaint instead.
  BOOL DeleteDC();
  int SaveDC() { return ::SaveDC(m_hDC); }
  // Takes a level returned by SaveDC, or -1 for the latest. Restoring an older level drops the
  // newer ones: after two saves returned 1 and 2, RestoreDC(1) removes both.
  BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
  int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }
  CWnd* GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }
  // Works on raw palette handles. The new palette takes effect only once RealizePalette is called.
  HPALETTE SelectPalette(HPALETTE hPalette, BOOL bForceBackground) {
    return ::SelectPalette(m_hDC, hPalette, bForceBackground);
  }
  UINT RealizePalette() { return ::RealizePalette(m_hDC); }
  // An 8×8 pattern of alternating pixels, as drag rectangles and split bars are drawn with.
  static CBrush* PASCAL GetHalftoneBrush();

  // Objects.
  CGdiObject* SelectStockObject(int nIndex) { return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex))); }
  // Keep the returned pen and select it back before destroying the new one, as GDI does not delete
  // a pen that is still selected. A null pPen makes the GDI call fail and leaves the selection as
  // it was.
  CPen* SelectObject(CPen* pPen) { return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pf::mfc::handleOf(pPen)))); }
  CBrush* SelectObject(CBrush* pBrush) {
    return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, pf::mfc::handleOf(pBrush))));
  }
  // The one virtual overload, so a derived DC can react to a font change. A class that overrides
  // it hides the other SelectObject overloads unless it brings them in with a using declaration.
  virtual CFont* SelectObject(CFont* pFont) {
    return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, pf::mfc::handleOf(pFont))));
  }
  // Works only on a memory DC, and a bitmap can be selected into just one DC at a time.
  CBitmap* SelectObject(CBitmap* pBitmap) {
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, pf::mfc::handleOf(pBitmap))));
  }
  // Sets the clip region, so it returns a region type and no previous object. GDI keeps a copy, so
  // the region may be deleted afterwards; null removes the clipping.
  int SelectObject(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, static_cast<HRGN>(pf::mfc::handleOf(pRgn))); }
  // Regions belong in the CRgn overload: for them ::SelectObject returns a status code, which is
  // no handle for FromHandle to look up.
  CGdiObject* SelectObject(CGdiObject* pObject) { return CGdiObject::FromHandle(::SelectObject(m_hDC, pf::mfc::handleOf(pObject))); }
  CPen* GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN))); }
  CBrush* GetCurrentBrush() const { return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH))); }
  CFont* GetCurrentFont() const { return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT))); }
  CBitmap* GetCurrentBitmap() const {
    return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
  }

  // State.
  int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
  int GetBkMode() const { return ::GetBkMode(m_hDC); }
  COLORREF SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
  COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
  COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  // With TA_UPDATECP set, text output ignores its x and y and starts at the current position,
  // which MoveTo sets.
  UINT SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }
  UINT GetTextAlign() const { return ::GetTextAlign(m_hDC); }
  int SetROP2(int nDrawMode) { return ::SetROP2(m_hDC, nDrawMode); }
  int GetROP2() const { return ::GetROP2(m_hDC); }
  // After choosing HALFTONE, call SetBrushOrg, or the brush pattern may be misaligned.
  int SetStretchBltMode(int nStretchMode) { return ::SetStretchBltMode(m_hDC, nStretchMode); }
  int GetStretchBltMode() const { return ::GetStretchBltMode(m_hDC); }
  int SetPolyFillMode(int nPolyFillMode) { return ::SetPolyFillMode(m_hDC, nPolyFillMode); }
  int GetPolyFillMode() const { return ::GetPolyFillMode(m_hDC); }
  int SetMapMode(int nMapMode) { return ::SetMapMode(m_hDC, nMapMode); }
  int GetMapMode() const { return ::GetMapMode(m_hDC); }
  // Returns the old origin. In MM_TEXT, SetViewportOrg(10, 0) puts logical x 0 at pixel 10, while
  // SetWindowOrg(10, 0) puts logical x 10 at pixel 0, so the two shift drawing in opposite
  // directions.
  CPoint SetViewportOrg(int x, int y) { return pointFrom(::SetViewportOrgEx, x, y); }
  CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
  CPoint OffsetViewportOrg(int nWidth, int nHeight) { return pointFrom(::OffsetViewportOrgEx, nWidth, nHeight); }
  CPoint GetViewportOrg() const { return pointOf(::GetViewportOrgEx); }
  CPoint SetWindowOrg(int x, int y) { return pointFrom(::SetWindowOrgEx, x, y); }
  CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
  CPoint OffsetWindowOrg(int nWidth, int nHeight) { return pointFrom(::OffsetWindowOrgEx, nWidth, nHeight); }
  CPoint GetWindowOrg() const { return pointOf(::GetWindowOrgEx); }
  CPoint SetBrushOrg(int x, int y) { return pointFrom(::SetBrushOrgEx, x, y); }
  CPoint SetBrushOrg(POINT point) { return SetBrushOrg(point.x, point.y); }
  CPoint GetBrushOrg() const { return pointOf(::GetBrushOrgEx); }
  void LPtoDP(LPPOINT lpPoints, int nCount = 1) const { ::LPtoDP(m_hDC, lpPoints, nCount); }
  // A RECT is four LONGs laid out like two POINTs, left-top and right-bottom, hence the cast and
  // the count of 2. In a mapping mode whose y axis points up, the result can have top and bottom
  // in reverse order.
  void LPtoDP(LPRECT lpRect) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(lpRect), 2); }
  void DPtoLP(LPPOINT lpPoints, int nCount = 1) const { ::DPtoLP(m_hDC, lpPoints, nCount); }
  void DPtoLP(LPRECT lpRect) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(lpRect), 2); }

  // Clipping.
  int SelectClipRgn(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, static_cast<HRGN>(pf::mfc::handleOf(pRgn))); }
  // nMode says how the region combines with the current clip region; a null region is accepted
  // only with RGN_COPY, which then removes the clipping.
  int SelectClipRgn(CRgn* pRgn, int nMode) {
    return ::ExtSelectClipRgn(m_hDC, static_cast<HRGN>(pf::mfc::handleOf(pRgn)), nMode);
  }
  // Can only shrink the clip region. To widen it again, restore a saved DC state or select another
  // region.
  int IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }
  int IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
  int ExcludeClipRect(int x1, int y1, int x2, int y2) { return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2); }
  int ExcludeClipRect(LPCRECT r) { return ExcludeClipRect(r->left, r->top, r->right, r->bottom); }
  int OffsetClipRgn(int x, int y) { return ::OffsetClipRgn(m_hDC, x, y); }
  // Gives the box in logical units and returns the region type; NULLREGION means that nothing
  // drawn would show.
  int GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
  BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
  BOOL PtVisible(POINT point) const { return PtVisible(point.x, point.y); }
  BOOL RectVisible(LPCRECT lpRect) const { return ::RectVisible(m_hDC, lpRect); }

  // Block transfers and pixels.
  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
    // A null pSrcDC becomes a null handle, which suits raster operations that read no source, such
    // as BLACKNESS.
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pf::mfc::hdcOf(pSrcDC), xSrc, ySrc, dwRop);
  }
  BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                  int nSrcHeight, DWORD dwRop) {
    // Source and destination sizes of opposite sign mirror the image along that axis.
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pf::mfc::hdcOf(pSrcDC), xSrc, ySrc, nSrcWidth, nSrcHeight, dwRop);
  }
  BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) { return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop); }
  // Turns edges into a size: (10, 20, 110, 70) fills 100 by 50 from (10, 20).
  BOOL PatBlt(LPCRECT r, DWORD dwRop) { return PatBlt(r->left, r->top, r->right - r->left, r->bottom - r->top, dwRop); }
  // With AC_SRC_ALPHA in blend, the source colours must already be multiplied by their alpha: full
  // red at alpha 128 is stored as 128, not 255.
  BOOL AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                  int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend) {
    return ::AlphaBlend(m_hDC, xDest, yDest, nDestWidth, nDestHeight, pf::mfc::hdcOf(pSrcDC), xSrc, ySrc, nSrcWidth,
                        nSrcHeight, blend);
  }
  BOOL TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                      int nSrcWidth, int nSrcHeight, UINT clrTransparent) {
    return ::TransparentBlt(m_hDC, xDest, yDest, nDestWidth, nDestHeight, pf::mfc::hdcOf(pSrcDC), xSrc, ySrc,
                            nSrcWidth, nSrcHeight, clrTransparent);
  }
  // Returns the colour really set, which can differ from crColor on a device with fewer colours,
  // or -1 when the point is clipped. SetPixelV reports only success.
  COLORREF SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }
  COLORREF SetPixel(POINT point, COLORREF crColor) { return SetPixel(point.x, point.y, crColor); }
  BOOL SetPixelV(int x, int y, COLORREF crColor) { return ::SetPixelV(m_hDC, x, y, crColor); }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  COLORREF GetPixel(POINT point) const { return GetPixel(point.x, point.y); }

  // Text, with the selected font.
  BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount) { return ::TextOutA(m_hDC, x, y, lpszString, nCount); }
  // GetLength counts bytes, as TextOutA expects, so a double-byte character counts as two.
  BOOL TextOut(int x, int y, const CString& str) { return TextOut(x, y, str, str.GetLength()); }
  // lpRect may be null when nOptions asks for neither filling nor clipping, and a null lpDxWidths
  // gives the font's normal spacing.
  BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount, LPINT lpDxWidths) {
    return ::ExtTextOutA(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
  }
  BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, LPINT lpDxWidths) {
    return ExtTextOut(x, y, nOptions, lpRect, str, static_cast<UINT>(str.GetLength()), lpDxWidths);
  }
  // nCount of -1 means that the string ends at its null. With DT_CALCRECT nothing is drawn; lpRect
  // is resized to fit the text instead. Returns the text height.
  int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
    return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat);
  }
  int DrawText(const CString& str, LPRECT lpRect, UINT nFormat) { return DrawText(str, str.GetLength(), lpRect, nFormat); }
  CSize GetTextExtent(LPCTSTR lpszString, int nCount) const {
    // Zeroed first, so a failed measurement yields 0 by 0 instead of stray values.
    SIZE size{};
    ::GetTextExtentPoint32A(m_hDC, lpszString, nCount, &size);
    return size;
  }
  CSize GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }
  CSize GetOutputTextExtent(LPCTSTR lpszString, int nCount) const { return GetTextExtent(lpszString, nCount); }
  CSize GetOutputTextExtent(const CString& str) const { return GetTextExtent(str); }
  BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetricsA(m_hDC, lpMetrics); }
  BOOL GetOutputTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetricsA(m_hDC, lpMetrics); }
  // Both ends of the range are included, so lpBuffer needs nLastChar - nFirstChar + 1 entries: 26
  // for 'A' to 'Z'.
  BOOL GetCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const {
    return ::GetCharWidth32A(m_hDC, nFirstChar, nLastChar, lpBuffer);
  }
  // For TrueType fonts. The advance is A + B + C, where A and C can be negative when a glyph
  // reaches into its neighbour's space.
  BOOL GetCharABCWidths(UINT nFirstChar, UINT nLastChar, LPABC lpabc) const {
    return ::GetCharABCWidthsA(m_hDC, nFirstChar, nLastChar, lpabc);
  }
  int SetTextCharacterExtra(int nCharExtra) { return ::SetTextCharacterExtra(m_hDC, nCharExtra); }
  int GetTextCharacterExtra() const { return ::GetTextCharacterExtra(m_hDC); }

  // Rectangles, lines and shapes. FillSolidRect leaves the DC's background colour set to the
  // colour it filled with, as MFC's does.
  void FillSolidRect(LPCRECT lpRect, COLORREF clr);
  // cx and cy are a size, not the opposite corner.
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
  void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
    Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft,
               clrBottomRight);
  }
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
  // Drawn by XOR, so a second call with the same rectangle removes it.
  void DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }
  BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
  // Uses the brush passed in, not the selected one, and leaves out the right and bottom edges.
  void FillRect(LPCRECT lpRect, CBrush* pBrush) { ::FillRect(m_hDC, lpRect, static_cast<HBRUSH>(pf::mfc::handleOf(pBrush))); }
  void FrameRect(LPCRECT lpRect, CBrush* pBrush) { ::FrameRect(m_hDC, lpRect, static_cast<HBRUSH>(pf::mfc::handleOf(pBrush))); }
  void InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }
  BOOL FillRgn(CRgn* pRgn, CBrush* pBrush) {
    return ::FillRgn(m_hDC, static_cast<HRGN>(pf::mfc::handleOf(pRgn)), static_cast<HBRUSH>(pf::mfc::handleOf(pBrush)));
  }
  // nWidth is the thickness of the vertical strokes and nHeight that of the horizontal ones.
  BOOL FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight) {
    return ::FrameRgn(m_hDC, static_cast<HRGN>(pf::mfc::handleOf(pRgn)), static_cast<HBRUSH>(pf::mfc::handleOf(pBrush)),
                      nWidth, nHeight);
  }
  // Fills with the brush selected in the DC, whereas FillRgn takes its brush as an argument.
  BOOL PaintRgn(CRgn* pRgn) { return ::PaintRgn(m_hDC, static_cast<HRGN>(pf::mfc::handleOf(pRgn))); }
  BOOL InvertRgn(CRgn* pRgn) { return ::InvertRgn(m_hDC, static_cast<HRGN>(pf::mfc::handleOf(pRgn))); }
  // Outlines with the selected pen and fills with the selected brush; select the stock NULL_BRUSH
  // to leave the inside untouched.
  BOOL Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
  BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
  BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) { return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3); }
  BOOL RoundRect(LPCRECT r, POINT point) { return RoundRect(r->left, r->top, r->right, r->bottom, point.x, point.y); }
  BOOL Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
  BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
  BOOL Polygon(const POINT* lpPoints, int nCount) { return ::Polygon(m_hDC, lpPoints, nCount); }
  // Neither closes nor fills the figure, unlike Polygon, and does not move the current position.
  BOOL Polyline(const POINT* lpPoints, int nCount) { return ::Polyline(m_hDC, lpPoints, nCount); }
  CPoint MoveTo(int x, int y) {
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
  }
  CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
  // Starts at the current position and moves it to the end point, which is itself not drawn: with
  // a one-pixel pen, (0, 0) to (10, 0) sets pixels 0 to 9. Joined calls therefore draw no pixel
  // twice.
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
  CPoint GetCurrentPosition() const { return pointOf(::GetCurrentPositionEx); }

 private:
  // Shared by the origin setters: adds m_hDC to the call and returns the previous point. The type
  // of f must name WINAPI to match the Win32 functions' calling convention. If the call fails, the
  // result stays (0, 0).
  POINT pointFrom(BOOL(WINAPI* f)(HDC, int, int, LPPOINT), int x, int y) {
    POINT old{};
    f(m_hDC, x, y, &old);
    return old;
  }
  POINT pointOf(BOOL(WINAPI* f)(HDC, LPPOINT)) const {
    POINT p{};
    f(m_hDC, &p);
    return p;
  }
};

// The DCs of a window: its client area, the whole window, and the painting of its update
// rectangle between BeginPaint and EndPaint.
class CClientDC : public CDC {
 public:
  // The window is stored before GetDC runs because the destructor needs the same one for
  // ReleaseDC. A null window handle gives the DC of the whole screen.
  explicit CClientDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) { Attach(::GetDC(m_hWnd)); }
  // Detach runs first, as an argument, so the base destructor no longer finds a DC that has gone
  // back to the window.
  ~CClientDC() override { ::ReleaseDC(m_hWnd, Detach()); }

 protected:
  HWND m_hWnd;
};

// Its origin is the top left corner of the whole window, so the caption and borders can be drawn
// on, unlike with CClientDC.
class CWindowDC : public CDC {
 public:
  explicit CWindowDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) { Attach(::GetWindowDC(m_hWnd)); }
  ~CWindowDC() override { ::ReleaseDC(m_hWnd, Detach()); }

 protected:
  HWND m_hWnd;
};

// For use while handling WM_PAINT: BeginPaint marks the update region as valid, without which the
// system would keep sending WM_PAINT.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) { Attach(::BeginPaint(m_hWnd, &m_ps)); }
  ~CPaintDC() override {
    ::EndPaint(m_hWnd, &m_ps);
    // Follows EndPaint, which has released the DC through m_ps; the wrapper must let go of the
    // handle before the base destructor runs.
    Detach();
  }
  // Filled by BeginPaint and handed back to EndPaint, so leave it unchanged. rcPaint is the area
  // that needs drawing.
  PAINTSTRUCT m_ps{};

 protected:
  HWND m_hWnd;
};

inline HDC pf::mfc::hdcOf(const CDC* p) { return p ? p->m_hDC : nullptr; }
inline CBrush::CBrush(CBitmap* pBitmap) { CreatePatternBrush(pBitmap); }
inline BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
  // The bitmap may be deleted once the brush exists. A monochrome pattern is drawn in the DC's
  // text and background colours.
  return Attach(::CreatePatternBrush(static_cast<HBITMAP>(pf::mfc::handleOf(pBitmap))));
}
// Pass the window's DC to get a colour bitmap: a fresh memory DC still holds its monochrome
// bitmap, and one compatible with it would be monochrome too.
inline BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  return Attach(::CreateCompatibleBitmap(pf::mfc::hdcOf(pDC), nWidth, nHeight));
}

class CImageList : public CObject {
 public:
  HIMAGELIST m_hImageList = nullptr;

  CImageList() = default;
  // Destroys the attached list, so call Detach first if another owner is to keep it.
  ~CImageList() override { DeleteImageList(); }
  operator HIMAGELIST() const { return GetSafeHandle(); }
  HIMAGELIST GetSafeHandle() const {
    const void* self = this;
    asm("" : "+r"(self));
    return self ? m_hImageList : nullptr;
  }
  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
    return Attach(::ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
  }
  // Refuses null and then keeps the current handle, which is how Create reports failure. It does
  // not destroy a list already attached, so start from an empty wrapper.
  BOOL Attach(HIMAGELIST hImageList) {
    if (!hImageList) return FALSE;
    m_hImageList = hImageList;
    return TRUE;
  }
  HIMAGELIST Detach() { return std::exchange(m_hImageList, nullptr); }
  // Detach clears the member before the list is destroyed, so a second call, or the destructor
  // after an explicit one, finds nothing and returns FALSE.
  BOOL DeleteImageList() { return m_hImageList ? ::ImageList_Destroy(Detach()) : FALSE; }
  // Copies the images, so the caller keeps both bitmaps. The width decides how many are added: a
  // 64-pixel strip in a list of 16-pixel images adds 4. Returns the index of the first, or -1 on
  // failure.
  int Add(CBitmap* pbmImage, CBitmap* pbmMask) {
    return ::ImageList_Add(m_hImageList, static_cast<HBITMAP>(pf::mfc::handleOf(pbmImage)),
                           static_cast<HBITMAP>(pf::mfc::handleOf(pbmMask)));
  }
  // Builds the mask from the colour: pixels equal to crMask become transparent.
  int Add(CBitmap* pbmImage, COLORREF crMask) {
    return ::ImageList_AddMasked(m_hImageList, static_cast<HBITMAP>(pf::mfc::handleOf(pbmImage)), crMask);
  }
  BOOL Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask) {
    return ::ImageList_Replace(m_hImageList, nImage, static_cast<HBITMAP>(pf::mfc::handleOf(pbmImage)),
                               static_cast<HBITMAP>(pf::mfc::handleOf(pbmMask)));
  }
  // Later images move down by one, so removing 1 turns image 2 into image 1; go from high to low
  // when removing several. An index of -1 removes them all.
  BOOL Remove(int nImage) { return ::ImageList_Remove(m_hImageList, nImage); }
  int GetImageCount() const { return ::ImageList_GetImageCount(m_hImageList); }
  BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const {
    return ::ImageList_GetImageInfo(m_hImageList, nImage, pImageInfo);
  }
  // CLR_NONE makes images draw through their mask; another colour is painted behind them.
  COLORREF SetBkColor(COLORREF cr) { return ::ImageList_SetBkColor(m_hImageList, cr); }
  COLORREF GetBkColor() const { return ::ImageList_GetBkColor(m_hImageList); }
  BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
    return ::ImageList_Draw(m_hImageList, nImage, pf::mfc::hdcOf(pDC), pt.x, pt.y, nStyle);
  }
};
