// The drawing engine stand-in: images and fonts behind keys and handles, drawn in software into
// the window's surface (its DC) with the same arithmetic as the system's GDI and GDI+ paths.
#include "FlatdrawRecorder.h"
#include "ID2DInterface.h"

#include <atlimage.h>
#include <gdiplus.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Loads images and fonts, draws them and raw pixels into a window, and can log the calls as text.
// A load stores the image in the engine's map and writes a new key into the caller's buffer; later
// draws look that key up. Bitmaps are scaled into a temporary image and mixed with the window's
// pixels by blendInto, while pictures go to GDI+. Fonts follow the same pattern with integer
// handles. The log is one object shared by all engines, and the exported functions at the end
// switch it on and empty it.
struct Recorder {
  bool recording = false;
  std::vector<std::string> calls;
};

// Created on first use, so it is ready whichever exported function or engine method comes first.
Recorder& recorder() {
  static Recorder r;
  return r;
}

// Joins UTF-16 surrogate pairs into single wide characters, which relies on a wchar_t wider than
// 16 bits. The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Null gives an empty
// string.
std::wstring wideOf(const D2DCHAR* text) {
  std::wstring wide;
  for (; text && *text; ++text) {
    const auto unit = static_cast<unsigned long>(*text);
    // Reading text[1] is within bounds because the current unit isn't the terminator. A surrogate
    // without its partner fails this test and is copied as it is.
    if (unit >= 0xD800 && unit < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
      wide.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (text[1] - 0xDC00)));
      ++text;
    } else {
      wide.push_back(static_cast<wchar_t>(unit));
    }
  }
  return wide;
}

std::string ansiOf(const D2DCHAR* text) {
  const std::wstring wide = wideOf(text);
  if (wide.empty()) return {};
  // With -1 as the length, the count includes the terminator: "abc" needs 4 bytes. The buffer is
  // made that large, filled, and then shortened by one.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  // If the conversion fails, one byte is still reserved so that the resize below leaves an empty
  // string instead of wrapping below zero.
  std::string ansi(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), bytes, nullptr, nullptr);
  ansi.resize(ansi.size() - 1);
  return ansi;
}

// An image the engine holds: a bitmap drawn with its own blending, or a picture drawn as GDI+
// draws it.
struct EngineImage {
  CImage bitmap;
  std::unique_ptr<Gdiplus::Image> picture;
  int width() const { return picture ? static_cast<int>(picture->GetWidth()) : bitmap.GetWidth(); }
  int height() const { return picture ? static_cast<int>(picture->GetHeight()) : bitmap.GetHeight(); }
};

// The window's client DC for the length of one draw.
class WindowDC {
 public:
  // A null window yields no DC; GetDC(nullptr) would return the whole screen's. Users must check
  // get() before drawing.
  explicit WindowDC(HWND hWnd) : hWnd_(hWnd), dc_(hWnd ? GetDC(hWnd) : nullptr) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(hWnd_, dc_);
  }
  // A copy would release the same DC twice.
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND hWnd_;
  HDC dc_;
};

// Blends cx × cy pixels of a 32-bit source over the window at (x, y): pixels of the key colour
// are skipped, the others mixed with the constant alpha.
bool blendInto(HWND hWnd, CImage& source, int x, int y, int cx, int cy, const COLORREF* pKey, BYTE cbAlpha) {
  WindowDC dc(hWnd);
  CImage target;
  if (!dc.get() || cx <= 0 || cy <= 0 || !target.Create(cx, cy, 32)) return false;
  HDC targetDC = target.GetDC();
  BitBlt(targetDC, 0, 0, cx, cy, dc.get(), x, y, SRCCOPY);
  // With alpha 128, a source value of 200 over 100 gives 200 × 0.502 + 100 × 0.498 = 150.2, which
  // the cast cuts to 150. The source's own fourth byte plays no part.
  const float alpha = cbAlpha * (1.0f / 255.0f);
  const float rest = 1.0f - alpha;
  for (int row = 0; row < cy; ++row) {
    const auto* from = static_cast<const BYTE*>(source.GetPixelAddress(0, row));
    auto* to = static_cast<BYTE*>(target.GetPixelAddress(0, row));
    for (int col = 0; col < cx; ++col, from += 4, to += 4) {
      // Pixels lie in memory as blue, green, red, while a COLORREF is taken apart by name. A
      // skipped pixel keeps the window's colour copied into the target above.
      if (pKey && from[0] == GetBValue(*pKey) && from[1] == GetGValue(*pKey) && from[2] == GetRValue(*pKey)) continue;
      for (int c = 0; c < 3; ++c) to[c] = static_cast<BYTE>(from[c] * alpha + to[c] * rest);
      to[3] = 0;
    }
  }
  // The whole rectangle goes back, including the skipped pixels, which rewrite what was there.
  BitBlt(dc.get(), x, y, cx, cy, targetDC, 0, 0, SRCCOPY);
  target.ReleaseDC();
  return true;
}

// There is no reference count: Release destroys the engine at once, and the private destructor
// keeps other code from deleting it directly. Each drawing method fetches the window's DC for
// itself, so nothing is carried from one draw to the next except the loaded images and fonts.
class FlatdrawEngine final : public ID2DInterface {
 public:
  bool LoadBitmapByName(HWND hWnd, HINSTANCE hModule, const D2DCHAR* pszName, D2DCHAR* pszKey) override {
    record("LoadBitmapByName %s %s", window(hWnd), ansiOf(pszName).c_str());
    const std::string name = ansiOf(pszName);
    return loadBitmap(hModule, name.c_str(), pszKey);
  }
  bool LoadBitmapById(HWND hWnd, HINSTANCE hModule, UINT uId, D2DCHAR* pszKey) override {
    record("LoadBitmapById %s %u", window(hWnd), uId);
    // Only the low 16 bits of the identifier are used, as resource identifiers have no more.
    return loadBitmap(hModule, MAKEINTRESOURCE(LOWORD(uId)), pszKey);
  }
  bool LoadImageFromResource(HWND hWnd, HINSTANCE hModule, const D2DCHAR* pszName, const D2DCHAR* pszType,
                             D2DCHAR* pszKey) override {
    const std::string name = ansiOf(pszName);
    const std::string type = ansiOf(pszType);
    record("LoadImageFromResource %s %s %s", window(hWnd), name.c_str(), type.c_str());
    HRSRC resource = FindResource(hModule, name.c_str(), type.c_str());
    if (!resource) return false;
    const DWORD size = SizeofResource(hModule, resource);
    const void* bytes = LockResource(LoadResource(hModule, resource));
    // The stream needs a movable global block of its own, so the resource's bytes are copied into
    // one.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!bytes || !memory) return false;
    std::memcpy(GlobalLock(memory), bytes, size);
    GlobalUnlock(memory);
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, which frees it on its last release. Only when creation
    // fails does the block still have to be freed here.
    if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK) {
      GlobalFree(memory);
      return false;
    }
    auto picture = std::make_unique<Gdiplus::Image>(stream);
    // Gives up this method's reference only; the GDI+ image holds its own for as long as it reads
    // from the stream.
    stream->Release();
    return keepPicture(std::move(picture), pszKey);
  }
  bool LoadImageFromFile(HWND hWnd, const D2DCHAR* pszPath, D2DCHAR* pszKey) override {
    record("LoadImageFromFile %s %s", window(hWnd), ansiOf(pszPath).c_str());
    return keepPicture(std::make_unique<Gdiplus::Image>(wideOf(pszPath).c_str()), pszKey);
  }
  bool BeginDraw(HWND hWnd) override {
    // Begin and end merely log the call and reject a null window. Drawing doesn't depend on them.
    record("BeginDraw %s", window(hWnd));
    return hWnd != nullptr;
  }
  bool EndDraw(HWND hWnd) override {
    record("EndDraw %s", window(hWnd));
    return hWnd != nullptr;
  }
  void Release() override {
    record("Release");
    delete this;
  }
  bool DestroyImage(HWND hWnd, const D2DCHAR* pszKey) override {
    // Logged before the erase, so that an image that exists is still reported as "key".
    record("DestroyImage %s %s", window(hWnd), key(pszKey));
    return images_.erase(pszKey) > 0;
  }
  int GetImageWidth(HWND hWnd, const D2DCHAR* pszKey) override {
    // Size queries leave no line in the log, and an unknown key gives 0.
    const EngineImage* image = find(pszKey);
    return image ? image->width() : 0;
  }
  int GetImageHeight(HWND hWnd, const D2DCHAR* pszKey) override {
    const EngineImage* image = find(pszKey);
    return image ? image->height() : 0;
  }
  bool DrawImageKey(HWND hWnd, const D2DCHAR* pszKey, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc,
                    int cySrc, COLORREF crKey, BYTE cbAlpha) override {
    record("DrawImageKey %s %s %d,%d,%d,%d %d,%d,%d,%d %06X %u", window(hWnd), key(pszKey), x, y, cx, cy, xSrc, ySrc,
           cxSrc, cySrc, crKey, cbAlpha);
    // Passing the address of the key colour turns keying on; the other image methods pass null.
    return draw(hWnd, pszKey, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, &crKey, cbAlpha);
  }
  bool DrawImageStretch(HWND hWnd, const D2DCHAR* pszKey, int x, int y, int cx, int cy, int xSrc, int ySrc,
                        int cxSrc, int cySrc, BYTE cbAlpha) override {
    record("DrawImageStretch %s %s %d,%d,%d,%d %d,%d,%d,%d %u", window(hWnd), key(pszKey), x, y, cx, cy, xSrc, ySrc,
           cxSrc, cySrc, cbAlpha);
    return draw(hWnd, pszKey, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, nullptr, cbAlpha);
  }
  bool DrawImage(HWND hWnd, const D2DCHAR* pszKey, int x, int y, int cx, int cy, int xSrc, int ySrc,
                 BYTE cbAlpha) override {
    record("DrawImage %s %s %d,%d,%d,%d %d,%d %u", window(hWnd), key(pszKey), x, y, cx, cy, xSrc, ySrc, cbAlpha);
    // The source size equals the target size, so the image is drawn unscaled.
    return draw(hWnd, pszKey, x, y, cx, cy, xSrc, ySrc, cx, cy, nullptr, cbAlpha);
  }
  bool DrawImageAt(HWND hWnd, const D2DCHAR* pszKey, int x, int y, BYTE cbAlpha) override {
    record("DrawImageAt %s %s %d,%d %u", window(hWnd), key(pszKey), x, y, cbAlpha);
    const EngineImage* image = find(pszKey);
    if (!image) return false;
    const int w = image->width();
    const int h = image->height();
    // Draws the whole image at its own size.
    return draw(hWnd, pszKey, x, y, w, h, 0, 0, w, h, nullptr, cbAlpha);
  }
  int CreateFont(const D2DCHAR* pszFace, int nHeight, int nWeight) override {
    const std::string face = ansiOf(pszFace);
    record("CreateFont %s %d %d", face.c_str(), nHeight, nWeight);
    HFONT font = ::CreateFont(nHeight, 0, 0, 0, nWeight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    // Handles start at 1, leaving 0 free to mean failure. They only count up, so a deleted font's
    // handle isn't given out again.
    if (!font) return 0;
    fonts_[nextFont_] = font;
    return nextFont_++;
  }
  bool ReservedSlot15() override { return false; }
  bool ReservedSlot16() override { return false; }
  bool DrawTextAt(HWND hWnd, int nFont, const D2DCHAR* pszText, int x, int y, COLORREF crText,
                  UINT uFormat) override {
    const std::string text = ansiOf(pszText);
    record("DrawTextAt %s %d '%s' %d,%d %06X %X", window(hWnd), nFont, text.c_str(), x, y, crText, uFormat);
    WindowDC dc(hWnd);
    auto font = fonts_.find(nFont);
    if (!dc.get() || font == fonts_.end()) return false;
    // TextOut places text relative to a point, so the DT flags are turned into alignment. With
    // DT_CENTER and DT_BOTTOM, (x, y) is the middle of the text's bottom edge. Centre wins if both
    // centre and right are set.
    UINT align = (uFormat & DT_CENTER) ? TA_CENTER : (uFormat & DT_RIGHT) ? TA_RIGHT : TA_LEFT;
    if (uFormat & DT_BOTTOM) align |= TA_BOTTOM;
    SelectObject(dc.get(), font->second);
    SetTextColor(dc.get(), crText);
    SetBkMode(dc.get(), TRANSPARENT);
    SetTextAlign(dc.get(), align);
    return TextOut(dc.get(), x, y, text.c_str(), static_cast<int>(text.size()));
  }
  bool DrawTextRect(HWND hWnd, int nFont, const D2DCHAR* pszText, RECT* pRect, COLORREF crText,
                    UINT uFormat) override {
    const std::string text = ansiOf(pszText);
    // The rectangle is read here even when nothing is being recorded, so pRect must not be null.
    record("DrawTextRect %s %d '%s' %ld,%ld,%ld,%ld %06X %X", window(hWnd), nFont, text.c_str(), pRect->left,
           pRect->top, pRect->right, pRect->bottom, crText, uFormat);
    WindowDC dc(hWnd);
    auto font = fonts_.find(nFont);
    if (!dc.get() || font == fonts_.end()) return false;
    SelectObject(dc.get(), font->second);
    SetTextColor(dc.get(), crText);
    SetBkMode(dc.get(), TRANSPARENT);
    // DrawText may change the rectangle it is given, for example with DT_CALCRECT, so it gets a
    // copy and the caller's stays as it was.
    RECT r = *pRect;
    return DrawText(dc.get(), text.c_str(), static_cast<int>(text.size()), &r, uFormat) != 0;
  }
  bool DeleteFont(int nFont) override {
    record("DeleteFont %d", nFont);
    auto font = fonts_.find(nFont);
    if (font == fonts_.end()) return false;
    DeleteObject(font->second);
    fonts_.erase(font);
    return true;
  }
  bool DrawPixels(HWND hWnd, int x, int y, int cx, int cy, DWORD* pPixels, int nWidth, int nHeight,
                  BYTE cbAlpha) override {
    record("DrawPixels %s %d,%d,%d,%d %dx%d %u", window(hWnd), x, y, cx, cy, nWidth, nHeight, cbAlpha);
    CImage pixels;
    // The negative height makes a top-down bitmap, so the first pixel in memory is the top left
    // one. Rows of 32-bit pixels have no padding, which lets a single copy fill the image.
    if (!pPixels || nWidth <= 0 || nHeight <= 0 || !pixels.Create(nWidth, -nHeight, 32)) return false;
    std::memcpy(pixels.GetBits(), pPixels, static_cast<size_t>(nWidth) * nHeight * 4);
    return drawBitmap(hWnd, pixels, x, y, cx, cy, 0, 0, nWidth, nHeight, nullptr, cbAlpha);
  }

 private:
  // Images clean up after themselves, but the map holds bare font handles that must be deleted
  // here.
  ~FlatdrawEngine() {
    for (auto& font : fonts_) DeleteObject(font.second);
  }

  static const char* window(HWND hWnd) { return hWnd ? "wnd" : "-"; }
  const char* key(const D2DCHAR* pszKey) const { return find(pszKey) ? "key" : "nokey"; }

  static void record(const char* format, ...) __attribute__((format(printf, 1, 2))) {
    // The arguments have already been worked out by the caller at this point; only the formatting
    // is saved.
    if (!recorder().recording) return;
    char line[512];
    va_list args;
    va_start(args, format);
    // A line longer than 511 characters is cut, not overrun.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    recorder().calls.emplace_back(line);
  }

  const EngineImage* find(const D2DCHAR* pszKey) const {
    // Null is replaced before the lookup, because a string can't be built from a null pointer.
    auto it = images_.find(pszKey ? pszKey : u"");
    return it == images_.end() ? nullptr : &it->second;
  }

  // A new key for the image: "image N", written into the caller's buffer.
  EngineImage& newImage(D2DCHAR* pszKey) {
    const std::string name = "image " + std::to_string(nextImage_++);
    std::u16string key(name.begin(), name.end());
    std::copy(key.begin(), key.end(), pszKey);
    pszKey[key.size()] = 0;
    return images_[key];
  }

  bool loadBitmap(HINSTANCE hModule, LPCSTR name, D2DCHAR* pszKey) {
    CImage loaded;
    loaded.LoadFromResource(hModule, name);
    if (loaded.IsNull()) return false;
    // A key is handed out only once loading has succeeded. Detach passes the bitmap's ownership
    // on, so the local image doesn't delete it on return.
    newImage(pszKey).bitmap.Attach(loaded.Detach());
    return true;
  }

  bool keepPicture(std::unique_ptr<Gdiplus::Image> picture, D2DCHAR* pszKey) {
    // A GDI+ constructor can't return an error, so a file or stream that couldn't be decoded shows
    // up here. The caller's key buffer is then left untouched.
    if (picture->GetLastStatus() != Gdiplus::Ok) return false;
    newImage(pszKey).picture = std::move(picture);
    return true;
  }

  bool draw(HWND hWnd, const D2DCHAR* pszKey, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
            const COLORREF* pKey, BYTE cbAlpha) {
    const EngineImage* image = find(pszKey);
    if (!image) return false;
    if (image->picture) return drawPicture(hWnd, *image->picture, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, pKey, cbAlpha);
    return drawBitmap(hWnd, image->bitmap, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, pKey, cbAlpha);
  }

  static bool drawBitmap(HWND hWnd, const CImage& bitmap, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc,
                         int cySrc, const COLORREF* pKey, BYTE cbAlpha) {
    // The requested part is first brought to the target size in a temporary image, so that
    // blendInto can pair the pixels one to one. The key colour is therefore compared after
    // scaling, and blended edge pixels may no longer match it.
    CImage source;
    if (cx <= 0 || cy <= 0 || !source.Create(cx, cy, 32)) return false;
    if (cx == cxSrc && cy == cySrc) {
      bitmap.BitBlt(source.GetDC(), 0, 0, cx, cy, xSrc, ySrc, SRCCOPY);
    } else {
      bitmap.StretchBlt(source.GetDC(), 0, 0, cx, cy, xSrc, ySrc, cxSrc, cySrc, SRCCOPY);
    }
    source.ReleaseDC();
    return blendInto(hWnd, source, x, y, cx, cy, pKey, cbAlpha);
  }

  static bool drawPicture(HWND hWnd, Gdiplus::Image& picture, int x, int y, int cx, int cy, int xSrc, int ySrc,
                          int cxSrc, int cySrc, const COLORREF* pKey, BYTE cbAlpha) {
    WindowDC dc(hWnd);
    if (!dc.get()) return false;
    Gdiplus::ImageAttributes attributes;
    if (cbAlpha != 255) {
      // An identity matrix with its alpha entry lowered leaves the colours alone and multiplies
      // each pixel's own alpha: 128 scales it by about 0.502.
      Gdiplus::ColorMatrix matrix{};
      for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1.0f;
      matrix.m[3][3] = cbAlpha * (1.0f / 255.0f);
      attributes.SetColorMatrix(&matrix, Gdiplus::ColorMatrixFlagsDefault, Gdiplus::ColorAdjustTypeBitmap);
    }
    if (pKey) {
      const Gdiplus::Color key(GetRValue(*pKey), GetGValue(*pKey), GetBValue(*pKey));
      // Equal low and high bounds make just this one colour transparent.
      attributes.SetColorKey(key, key, Gdiplus::ColorAdjustTypeBitmap);
    }
    // Declared after dc, so it is destroyed first and is finished with the DC before that is
    // released.
    Gdiplus::Graphics graphics(dc.get());
    const Gdiplus::RectF dest(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y),
                              static_cast<Gdiplus::REAL>(cx), static_cast<Gdiplus::REAL>(cy));
    return graphics.DrawImage(&picture, dest, static_cast<Gdiplus::REAL>(xSrc), static_cast<Gdiplus::REAL>(ySrc),
                              static_cast<Gdiplus::REAL>(cxSrc), static_cast<Gdiplus::REAL>(cySrc),
                              Gdiplus::UnitPixel, (cbAlpha != 255 || pKey) ? &attributes : nullptr) == Gdiplus::Ok;
  }

  std::map<std::u16string, EngineImage> images_;
  std::map<int, HFONT> fonts_;
  int nextImage_ = 1;
  int nextFont_ = 1;
};

}  // namespace

// The caller owns the engine and ends it with Release.
extern "C" ID2DInterface* CreateFlatdraw() { return new FlatdrawEngine; }

extern "C" void FlatdrawRecordCalls(bool bRecord) {
  recorder().recording = bRecord;
  // Stopping empties the log as well, so the calls must be taken before recording is switched off.
  recorder().calls.clear();
}

extern "C" void FlatdrawTakeCalls(std::vector<std::string>* pCalls) {
  // The swap moves the lines without copying. Whatever the caller's vector held before lands in
  // the log and is cleared right after.
  pCalls->swap(recorder().calls);
  recorder().calls.clear();
}
