// ATL's CImage over DIB sections and the picture codecs.
#include "codecs.h"
#include "internal.h"

#include <mfc/image.h>

#include <cstring>
#include <string>

extern "C" {
// Save compares these by value to choose an encoder. The four differ only in their first field.
const GUID ImageFormatBMP = {0xb96b3cab, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatJPEG = {0xb96b3cae, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatPNG = {0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatGIF = {0xb96b3cb0, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
}

namespace {

// Wraps a Win32 error code as a failing HRESULT: error 2 becomes 0x80070002. A last error of zero
// gives E_FAIL, so a failure cannot be mistaken for success.
HRESULT lastErrorResult() {
  const DWORD e = GetLastError();
  return e == 0 ? E_FAIL : static_cast<HRESULT>(0x80070000u | (e & 0xFFFF));
}

bool endsWithNoCase(const char* text, const char* suffix) {
  const size_t n = std::strlen(text), m = std::strlen(suffix);
  // The length test must come first, or the pointer would start before the text when the suffix is
  // longer.
  return n >= m && _stricmp(text + n - m, suffix) == 0;
}

HRESULT writeAll(IStream* stream, const std::vector<BYTE>& bytes) {
  ULONG written = 0;
  HRESULT hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (FAILED(hr)) return hr;
  // A stream may accept fewer bytes than offered and still succeed, so the count is checked too.
  return written == bytes.size() ? S_OK : STG_E_MEDIUMFULL;
}

}  // namespace

CImage::~CImage() { Destroy(); }

// Takes ownership of the bitmap, since Destroy later deletes it. The picture held before is
// deleted first, so a handle that is not a bitmap leaves the image empty.
void CImage::Attach(HBITMAP hBitmap, DIBOrientation eOrientation) {
  Destroy();
  auto b = pf::gdi::bitmapOf(hBitmap);
  if (!b) return;
  m_hBitmap = hBitmap;
  m_nWidth = b->width;
  m_nHeight = b->height;
  m_nBPP = b->bpp;
  m_bIsDIBSection = b->dibSection;
  // Alpha and transparent colour are reset because the bitmap itself does not tell them. Callers
  // that know better, such as CreateEx and loadBytes, must set them after Attach.
  m_bHasAlphaChannel = false;
  m_iTransparentColor = -1;
  m_pBits = b->row(0);
  bool topDown = b->topDown;
  // The orientation argument counts only for a bitmap that is not a DIB section; a DIB section's
  // own row order is used as it is.
  if (!b->dibSection && eOrientation != DIBOR_DEFAULT) topDown = eOrientation == DIBOR_TOPDOWN;
  // The pitch is negative for bottom-up bitmaps, so adding it to m_pBits moves one row down the
  // picture in either layout.
  m_nPitch = topDown ? b->stride : -b->stride;
}

// Hands the bitmap to the caller, who must delete it, and leaves the image empty.
HBITMAP CImage::Detach() {
  HBITMAP h = m_hBitmap;
  if (m_hDC) {
    // The bitmap must leave the cached DC before the handle is passed on, as GDI does not delete a
    // bitmap that is still selected. This happens however many GetDC calls are outstanding, so a
    // DC obtained earlier is no longer valid.
    SelectObject(m_hDC, m_hOldBitmap);
    DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_nDCRefCount = 0;
  }
  m_hBitmap = nullptr;
  m_pBits = nullptr;
  m_nWidth = m_nHeight = m_nPitch = m_nBPP = 0;
  m_bIsDIBSection = m_bHasAlphaChannel = false;
  m_iTransparentColor = -1;
  return h;
}

void CImage::Destroy() {
  if (HBITMAP h = Detach()) DeleteObject(h);
}

BOOL CImage::Create(int nWidth, int nHeight, int nBPP, DWORD dwFlags) {
  return CreateEx(nWidth, nHeight, nBPP, BI_RGB, nullptr, dwFlags);
}

// The new bitmap is made before the old one is touched, so a failed call leaves the current
// picture in place. An alpha channel is possible only at 32 bits per pixel.
BOOL CImage::CreateEx(int nWidth, int nHeight, int nBPP, DWORD eCompression, const DWORD* pdwBitmasks,
                      DWORD dwFlags) {
  if ((dwFlags & createAlphaChannel) && nBPP != 32) return FALSE;
  // Room for the header and the largest palette, 256 entries. The three colour masks of
  // BI_BITFIELDS use the start of the same area.
  std::vector<BYTE> buffer(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  auto* info = reinterpret_cast<BITMAPINFO*>(buffer.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = nWidth;
  info->bmiHeader.biHeight = nHeight;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = static_cast<WORD>(nBPP);
  info->bmiHeader.biCompression = eCompression;
  if (eCompression == BI_BITFIELDS) {
    if (!pdwBitmasks) return FALSE;
    std::memcpy(info->bmiColors, pdwBitmasks, 3 * sizeof(DWORD));
  }
  if (nBPP <= 8) {
    // A grey ramp, as a new indexed image starts with.
    const int n = 1 << nBPP;
    info->bmiHeader.biClrUsed = static_cast<DWORD>(n);
    for (int i = 0; i < n; ++i) {
      // Spreads the entries evenly from black to white: at 4 bits, entry 1 is 255 / 15 = 17 and
      // entry 15 is 255.
      const BYTE v = static_cast<BYTE>(i * 255 / (n - 1));
      info->bmiColors[i] = RGBQUAD{v, v, v, 0};
    }
  }
  void* bits = nullptr;
  HBITMAP h = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!h) return FALSE;
  Attach(h);
  // Set after Attach, which clears it.
  m_bHasAlphaChannel = (dwFlags & createAlphaChannel) != 0;
  return TRUE;
}

// The old picture goes before decoding starts, so undecodable data leaves the image empty.
HRESULT CImage::loadBytes(const BYTE* data, size_t size) {
  Destroy();
  pf::gdi::DecodedInfo info;
  HBITMAP h = pf::gdi::decodePicture(data, size, &info, nullptr);
  if (!h) return E_FAIL;
  Attach(h);
  m_bHasAlphaChannel = info.hasAlpha;
  m_iTransparentColor = info.transparentIndex;
  return S_OK;
}

HRESULT CImage::Load(LPCTSTR pszFileName) {
  std::vector<BYTE> bytes;
  if (!pf::gdi::readWholeFile(pszFileName, bytes)) {
    Destroy();
    return lastErrorResult();
  }
  return loadBytes(bytes.data(), bytes.size());
}

// A failing read or data over 256 MiB returns before loadBytes, so in those cases the previous
// picture is kept.
HRESULT CImage::Load(IStream* pStream) {
  if (!pStream) return E_POINTER;
  std::vector<BYTE> bytes;
  BYTE chunk[16384];
  for (;;) {
    ULONG got = 0;
    HRESULT hr = pStream->Read(chunk, sizeof chunk, &got);
    if (FAILED(hr)) return hr;
    if (got == 0) break;
    if (bytes.size() + got > (size_t(256) << 20)) return E_OUTOFMEMORY;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return loadBytes(bytes.data(), bytes.size());
}

// The picture is encoded completely in memory first, so nothing reaches the stream if the format
// is refused or the encoding fails.
HRESULT CImage::Save(IStream* pStream, REFGUID guidFileType) const {
  if (!pStream) return E_POINTER;
  if (IsNull()) return E_FAIL;
  std::vector<BYTE> bytes;
  bool ok = false;
  if (guidFileType == ImageFormatBMP) ok = pf::gdi::encodeBmp(m_hBitmap, bytes);
  else if (guidFileType == ImageFormatPNG) ok = pf::gdi::encodePng(m_hBitmap, bytes);
  else return E_INVALIDARG;  // JPEG and GIF are not written by this layer
  return ok ? writeAll(pStream, bytes) : E_FAIL;
}

HRESULT CImage::Save(LPCTSTR pszFileName, REFGUID guidFileType) const {
  if (!pszFileName) return E_POINTER;
  GUID format = guidFileType;
  // Without an explicit format the name decides: a .bmp ending in upper or lower case gives BMP,
  // and other names give PNG. An explicit format is used whatever the name says.
  if (format == GUID_NULL) format = endsWithNoCase(pszFileName, ".bmp") ? ImageFormatBMP : ImageFormatPNG;
  IStream* stream = nullptr;
  // TRUE makes the stream own its memory block and free it on the last Release, so the block is
  // not freed here and Release has to wait until the file is written.
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  hr = Save(stream, format);
  if (SUCCEEDED(hr)) {
    HGLOBAL block = nullptr;
    STATSTG stat{};
    GetHGlobalFromStream(stream, &block);
    // The data's length comes from the stream because the memory block can be larger than what was
    // written to it.
    stream->Stat(&stat, STATFLAG_NONAME);
    // Reached only once the encoding has succeeded, so a failure there does not truncate an
    // existing file.
    HANDLE file = CreateFileA(pszFileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      hr = lastErrorResult();
    } else {
      const void* data = GlobalLock(block);
      DWORD written = 0;
      const DWORD size = static_cast<DWORD>(stat.cbSize.QuadPart);
      // A short write counts as a failure even if the call itself succeeded.
      if (!WriteFile(file, data, size, &written, nullptr) || written != size) hr = lastErrorResult();
      GlobalUnlock(block);
      CloseHandle(file);
    }
  }
  stream->Release();
  return hr;
}

// Returns the byte that holds the pixel. At 24 bits x = 5 is byte 15 of the row; at 4 bits it is
// byte 2, which it shares with x = 4. The coordinates are not checked, so the caller must keep
// them inside the picture.
void* CImage::GetPixelAddress(int x, int y) {
  if (!m_pBits) return nullptr;
  return static_cast<BYTE*>(m_pBits) + static_cast<ptrdiff_t>(y) * m_nPitch + (x * m_nBPP) / 8;
}

// Goes through a DC because GDI reads and writes the colour table of the DIB section selected into
// one.
void CImage::GetColorTable(UINT iFirstColor, UINT nColors, RGBQUAD* prgbColors) const {
  HDC dc = GetDC();
  ::GetDIBColorTable(dc, iFirstColor, nColors, prgbColors);
  ReleaseDC();
}

void CImage::SetColorTable(UINT iFirstColor, UINT nColors, const RGBQUAD* prgbColors) {
  HDC dc = GetDC();
  ::SetDIBColorTable(dc, iFirstColor, nColors, prgbColors);
  ReleaseDC();
}

// Returns the previous setting. The flag stays off unless the image has 32 bits per pixel, the
// only depth with room for alpha.
bool CImage::SetHasAlphaChannel(bool bHasAlphaChannel) {
  const bool old = m_bHasAlphaChannel;
  m_bHasAlphaChannel = bHasAlphaChannel && m_nBPP == 32;
  return old;
}

// Returns the previous value. The number is a palette index up to 8 bits per pixel and a COLORREF
// above that, as transparentColorRef reads it; a negative one means none.
LONG CImage::SetTransparentColor(LONG iTransparentColor) {
  const LONG old = m_iTransparentColor;
  m_iTransparentColor = iTransparentColor;
  return old;
}

COLORREF CImage::GetPixel(int x, int y) const {
  HDC dc = GetDC();
  COLORREF c = ::GetPixel(dc, x, y);
  ReleaseDC();
  return c;
}

void CImage::SetPixel(int x, int y, COLORREF color) {
  HDC dc = GetDC();
  ::SetPixel(dc, x, y, color);
  ReleaseDC();
}

// The memory DC is created on first use and shared by nested calls through a count. Each
// successful call needs one ReleaseDC; a null result adds nothing to the count.
HDC CImage::GetDC() const {
  if (!m_hBitmap) return nullptr;
  if (!m_hDC) {
    m_hDC = CreateCompatibleDC(nullptr);
    if (!m_hDC) return nullptr;
    m_hOldBitmap = static_cast<HBITMAP>(SelectObject(m_hDC, m_hBitmap));
  }
  ++m_nDCRefCount;
  return m_hDC;
}

void CImage::ReleaseDC() const {
  // Only the last release goes on to take the bitmap out and delete the DC. Without a DC the call
  // does nothing, so it may also follow a GetDC that returned null.
  if (!m_hDC || --m_nDCRefCount > 0) return;
  SelectObject(m_hDC, m_hOldBitmap);
  DeleteDC(m_hDC);
  m_hDC = nullptr;
  m_nDCRefCount = 0;
}

// Gives the transparent colour in the form the GDI call needs, looking it up in the palette for
// indexed images. CLR_INVALID stands for no transparent colour.
COLORREF CImage::transparentColorRef() const {
  if (m_iTransparentColor < 0) return CLR_INVALID;
  if (m_nBPP > 8) return static_cast<COLORREF>(m_iTransparentColor);
  RGBQUAD q{};
  GetColorTable(static_cast<UINT>(m_iTransparentColor), 1, &q);
  return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Picks one way of drawing. Alpha takes precedence, so a transparent colour is ignored on an image
// that has both; an image with neither is copied with stretching.
BOOL CImage::Draw(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
                  int nSrcWidth, int nSrcHeight) const {
  if (!m_hBitmap) return FALSE;
  if (m_bHasAlphaChannel)
    return AlphaBlend(hDestDC, xDest, yDest, nDestWidth, nDestHeight, xSrc, ySrc, nSrcWidth, nSrcHeight);
  if (m_iTransparentColor >= 0)
    return TransparentBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, xSrc, ySrc, nSrcWidth, nSrcHeight);
  return StretchBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, xSrc, ySrc, nSrcWidth, nSrcHeight);
}

// Rectangles exclude their right and bottom edges, so the differences are the sizes: left 10 and
// right 30 give a width of 20.
BOOL CImage::Draw(HDC hDestDC, const RECT& rectDest, const RECT& rectSrc) const {
  return Draw(hDestDC, rectDest.left, rectDest.top, rectDest.right - rectDest.left, rectDest.bottom - rectDest.top,
              rectSrc.left, rectSrc.top, rectSrc.right - rectSrc.left, rectSrc.bottom - rectSrc.top);
}

BOOL CImage::Draw(HDC hDestDC, int xDest, int yDest) const {
  return Draw(hDestDC, xDest, yDest, m_nWidth, m_nHeight, 0, 0, m_nWidth, m_nHeight);
}

BOOL CImage::Draw(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight) const {
  return Draw(hDestDC, xDest, yDest, nDestWidth, nDestHeight, 0, 0, m_nWidth, m_nHeight);
}

BOOL CImage::Draw(HDC hDestDC, const RECT& rectDest) const {
  return Draw(hDestDC, rectDest.left, rectDest.top, rectDest.right - rectDest.left, rectDest.bottom - rectDest.top);
}

BOOL CImage::BitBlt(HDC hDestDC, int xDest, int yDest, DWORD dwROP) const {
  return BitBlt(hDestDC, xDest, yDest, m_nWidth, m_nHeight, 0, 0, dwROP);
}

// The source DC is held only for the one call. An empty image has none, so the result is FALSE.
BOOL CImage::BitBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
                    DWORD dwROP) const {
  HDC src = GetDC();
  if (!src) return FALSE;
  BOOL ok = ::BitBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, src, xSrc, ySrc, dwROP);
  ReleaseDC();
  return ok;
}

BOOL CImage::BitBlt(HDC hDestDC, const RECT& rectDest, const POINT& pointSrc, DWORD dwROP) const {
  return BitBlt(hDestDC, rectDest.left, rectDest.top, rectDest.right - rectDest.left, rectDest.bottom - rectDest.top,
                pointSrc.x, pointSrc.y, dwROP);
}

BOOL CImage::StretchBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, DWORD dwROP) const {
  return StretchBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, 0, 0, m_nWidth, m_nHeight, dwROP);
}

BOOL CImage::StretchBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
                        int nSrcWidth, int nSrcHeight, DWORD dwROP) const {
  HDC src = GetDC();
  if (!src) return FALSE;
  BOOL ok = ::StretchBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, src, xSrc, ySrc, nSrcWidth, nSrcHeight, dwROP);
  ReleaseDC();
  return ok;
}

BOOL CImage::StretchBlt(HDC hDestDC, const RECT& rectDest, DWORD dwROP) const {
  return StretchBlt(hDestDC, rectDest.left, rectDest.top, rectDest.right - rectDest.left,
                    rectDest.bottom - rectDest.top, dwROP);
}

BOOL CImage::StretchBlt(HDC hDestDC, const RECT& rectDest, const RECT& rectSrc, DWORD dwROP) const {
  return StretchBlt(hDestDC, rectDest.left, rectDest.top, rectDest.right - rectDest.left,
                    rectDest.bottom - rectDest.top, rectSrc.left, rectSrc.top, rectSrc.right - rectSrc.left,
                    rectSrc.bottom - rectSrc.top, dwROP);
}

BOOL CImage::AlphaBlend(HDC hDestDC, int xDest, int yDest, BYTE bSrcAlpha, BYTE bBlendOp) const {
  return AlphaBlend(hDestDC, xDest, yDest, m_nWidth, m_nHeight, 0, 0, m_nWidth, m_nHeight, bSrcAlpha, bBlendOp);
}

BOOL CImage::AlphaBlend(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
                        int nSrcWidth, int nSrcHeight, BYTE bSrcAlpha, BYTE bBlendOp) const {
  HDC src = GetDC();
  if (!src) return FALSE;
  // Per-pixel alpha is requested only when the image is marked as having it; the colours must then
  // be premultiplied. Otherwise bSrcAlpha alone sets the opacity.
  BLENDFUNCTION blend{bBlendOp, 0, bSrcAlpha, static_cast<BYTE>(m_bHasAlphaChannel ? AC_SRC_ALPHA : 0)};
  BOOL ok = ::AlphaBlend(hDestDC, xDest, yDest, nDestWidth, nDestHeight, src, xSrc, ySrc, nSrcWidth, nSrcHeight, blend);
  ReleaseDC();
  return ok;
}

BOOL CImage::TransparentBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight,
                            UINT crTransparent) const {
  return TransparentBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, 0, 0, m_nWidth, m_nHeight, crTransparent);
}

BOOL CImage::TransparentBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
                            int nSrcWidth, int nSrcHeight, UINT crTransparent) const {
  // A colour passed in overrides the image's own, and CLR_INVALID asks for the image's own. If
  // that is missing too, the picture is drawn as a plain stretched copy.
  const UINT key = crTransparent == CLR_INVALID ? transparentColorRef() : crTransparent;
  HDC src = GetDC();
  if (!src) return FALSE;
  BOOL ok = key == CLR_INVALID
                ? ::StretchBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, src, xSrc, ySrc, nSrcWidth, nSrcHeight,
                               SRCCOPY)
                : ::TransparentBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, src, xSrc, ySrc, nSrcWidth,
                                   nSrcHeight, key);
  ReleaseDC();
  return ok;
}
