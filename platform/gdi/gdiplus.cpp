// The GDI+ subset: start-up, images from files and streams, and compositing them into DCs.
#include "codecs.h"
#include "internal.h"

#include <gdiplus.h>

#include "pf/pixelrows.h"
#include "pf/text.h"

#include <atomic>
#include <cmath>

namespace Gdiplus {
namespace {

// Counts start-ups not yet matched by a shutdown. Image loading, blank Bitmap construction and
// Graphics construction all test it and set GdiplusNotInitialized while it is zero, so it has to
// be raised before any of them run.
std::atomic<int> startups{0};
// Starts at 1 so that the first start-up does not hand out 0, which GdiplusShutdown ignores.
std::atomic<ULONG_PTR> nextToken{1};

bool started() { return startups.load() > 0; }

}  // namespace

// All arguments are checked before any state changes, so a refused call leaves the count and the
// caller's token as they were. A caller that suppresses the background thread must supply an
// output structure, which is filled with defaults.
Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
  if (input->SuppressBackgroundThread && !output) return InvalidParameter;
  if (output) *output = GdiplusStartupOutput{};
  ++startups;
  *token = nextToken++;
  return Ok;
}

// Tokens are not matched against those handed out: a non-zero token takes one off the count.
void WINAPI GdiplusShutdown(ULONG_PTR token) {
  if (token == 0) return;
  int n = startups.load();
  // The decrement is a compare-and-swap loop so that the count cannot drop below zero when
  // shutdowns race or outnumber the start-ups. A failed exchange reloads n, and the loop ends once
  // it reads 0.
  while (n > 0 && !startups.compare_exchange_weak(n, n - 1)) {
  }
}

// Settings for brushes, pens and text are accepted and have nothing to act on here.
Status ImageAttributes::accept(ColorAdjustType type) {
  // Both sets lastStatus_ and returns it, so the setters below can leave early and the object
  // still reports the same status.
  return lastStatus_ = type >= ColorAdjustTypeCount ? InvalidParameter : Ok;
}

namespace {
// Only the default and bitmap categories affect drawn images. The setters accept the other valid
// categories with Ok but store nothing for them.
bool forPictures(ColorAdjustType type) { return type == ColorAdjustTypeDefault || type == ColorAdjustTypeBitmap; }
}  // namespace

// The matrix is copied, so the caller's structure need not outlive the call. It is stored once for
// the default and bitmap categories together, so the later of two calls wins. The alternate grey
// mode is refused, since there is no second matrix to hold.
Status ImageAttributes::SetColorMatrix(const ColorMatrix* colorMatrix, ColorMatrixFlags mode, ColorAdjustType type) {
  if (!colorMatrix || mode == ColorMatrixFlagsAltGray) return lastStatus_ = InvalidParameter;
  if (accept(type) != Ok) return lastStatus_;
  if (forPictures(type)) {
    matrix = *colorMatrix;
    hasMatrix = true;
  }
  return Ok;
}

Status ImageAttributes::ClearColorMatrix(ColorAdjustType type) {
  if (accept(type) != Ok) return lastStatus_;
  // Only the flag is dropped. The old matrix values stay in place, which is harmless because
  // compositePixels reads them only while hasMatrix is set.
  if (forPictures(type)) hasMatrix = false;
  return Ok;
}

// The two colours are the inclusive lower and upper bounds that inKey tests channel by channel, so
// a pixel is dropped only if its red, green and blue all lie between them.
Status ImageAttributes::SetColorKey(const Color& colorLow, const Color& colorHigh, ColorAdjustType type) {
  if (accept(type) != Ok) return lastStatus_;
  if (forPictures(type)) {
    keyLow = colorLow;
    keyHigh = colorHigh;
    hasKey = true;
  }
  return Ok;
}

Status ImageAttributes::ClearColorKey(ColorAdjustType type) {
  if (accept(type) != Ok) return lastStatus_;
  if (forPictures(type)) hasKey = false;
  return Ok;
}

Image::Image(const WCHAR* filename, BOOL) { loadFile(filename); }
Image::Image(IStream* stream, BOOL) { loadStream(stream); }

// The object is returned even when loading failed, so callers must check GetLastStatus before
// using it. The caller owns it.
Image* Image::FromFile(const WCHAR* filename, BOOL embedded) { return new Image(filename, embedded); }
Image* Image::FromStream(IStream* stream, BOOL embedded) { return new Image(stream, embedded); }

// Copies the pixel buffer, so later changes to either image do not show in the other. The status
// is copied too: the clone of a failed load is also a failed image. The caller owns the result.
Image* Image::Clone() {
  auto* copy = new Image();
  copy->pixels_ = pixels_;
  copy->width_ = width_;
  copy->height_ = height_;
  copy->format_ = format_;
  copy->lastStatus_ = lastStatus_;
  return copy;
}

// Turns encoded bytes into the 32-bit straight-alpha pixels that the rest of the class works on.
// The decoder's bitmap is only an intermediate and is deleted here. A null result is reported as
// an unknown format if the decoder did not recognise the data, and as a general error if it did
// but could not decode it.
void Image::loadBytes(const BYTE* data, size_t size) {
  pf::gdi::DecodedInfo info;
  HBITMAP h = pf::gdi::decodePicture(data, size, &info, nullptr);
  if (!h) {
    lastStatus_ = info.format == pf::gdi::ImageFormat::Unknown ? UnknownImageFormat : GenericError;
    return;
  }
  const bool ok = pf::gdi::straightPixels(h, info, pixels_, width_, height_);
  // The depth has to be read before DeleteObject, because the handle is not valid afterwards.
  const WORD bpp = pf::gdi::bitmapOf(h)->bpp;
  DeleteObject(h);
  // The format records what the source was, not how pixels_ is laid out. Depth is tested first, so
  // a picture of 8 bits or fewer counts as indexed even when it has alpha.
  format_ = bpp <= 8 ? PixelFormat8bppIndexed : info.hasAlpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
  lastStatus_ = ok ? Ok : OutOfMemory;
}

void Image::loadFile(const WCHAR* filename) {
  if (!started()) {
    lastStatus_ = GdiplusNotInitialized;
    return;
  }
  if (!filename) {
    lastStatus_ = InvalidParameter;
    return;
  }
  std::string path = pf::wideToAnsi(filename, std::wcslen(filename));
  std::vector<BYTE> bytes;
  if (!pf::gdi::readWholeFile(path.c_str(), bytes)) {
    // The error code is fetched straight after the failed read, before another call can replace
    // it, and then mapped to the nearest GDI+ status.
    const DWORD e = GetLastError();
    lastStatus_ = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? FileNotFound
                  : e == ERROR_ACCESS_DENIED                              ? AccessDenied
                                                                          : Win32Error;
    return;
  }
  loadBytes(bytes.data(), bytes.size());
}

void Image::loadStream(IStream* stream) {
  if (!started()) {
    lastStatus_ = GdiplusNotInitialized;
    return;
  }
  if (!stream) {
    lastStatus_ = InvalidParameter;
    return;
  }
  std::vector<BYTE> bytes;
  BYTE chunk[16384];
  // Reads to the end of the stream in 16 KB pieces, since the length is not asked for beforehand.
  // A successful read of zero bytes marks the end.
  for (;;) {
    ULONG got = 0;
    if (FAILED(stream->Read(chunk, sizeof chunk, &got))) {
      lastStatus_ = Win32Error;
      return;
    }
    if (got == 0) break;
    // Caps the data at 256 MiB. The check comes before the insert, so the buffer does not grow
    // past the limit.
    if (bytes.size() + got > (size_t(256) << 20)) {
      lastStatus_ = OutOfMemory;
      return;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  loadBytes(bytes.data(), bytes.size());
}

Bitmap::Bitmap(const WCHAR* filename, BOOL) { loadFile(filename); }
Bitmap::Bitmap(IStream* stream, BOOL) { loadStream(stream); }

// Makes a blank image whose pixels are all zero, that is fully transparent black. Each side is
// limited to 16384, so the largest buffer is 16384 × 16384 × 4 bytes, or 1 GiB. The requested
// format is only recorded; storage is 32 bits per pixel whatever it says.
Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
  if (!started()) {
    lastStatus_ = GdiplusNotInitialized;
    return;
  }
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    lastStatus_ = InvalidParameter;
    return;
  }
  width_ = width;
  height_ = height;
  format_ = format;
  pixels_.assign(static_cast<size_t>(width) * height, 0);
}

Bitmap* Bitmap::FromFile(const WCHAR* filename, BOOL embedded) { return new Bitmap(filename, embedded); }
Bitmap* Bitmap::FromStream(IStream* stream, BOOL embedded) { return new Bitmap(stream, embedded); }

Status Bitmap::GetPixel(INT x, INT y, Color* color) {
  // An image that failed to load or to be created may have no pixels, so its stored status is
  // returned before the buffer is touched. A bad coordinate is reported to the caller without
  // changing that status.
  if (lastStatus_ != Ok) return lastStatus_;
  if (!color || x < 0 || y < 0 || x >= width_ || y >= height_) return InvalidParameter;
  const uint32_t v = pixels_[static_cast<size_t>(y) * width_ + x];
  *color = Color(static_cast<ARGB>(v));  // BGRA in memory is ARGB as a value
  return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color) {
  if (lastStatus_ != Ok) return lastStatus_;
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return InvalidParameter;
  pixels_[static_cast<size_t>(y) * width_ + x] = color.GetValue();
  return Ok;
}

// The DC is borrowed, not owned, and must stay valid while this object draws. The start-up check
// comes first, so a missing start-up is what gets reported when the DC is bad as well.
Graphics::Graphics(HDC hdc) : hdc_(hdc) {
  if (!started()) lastStatus_ = GdiplusNotInitialized;
  else if (!pf::gdi::dcOf(hdc)) lastStatus_ = InvalidParameter;
}

// The overload that does the work; the others end up here. A missing start-up is permanent for
// this object, while other failures are recorded and do not stop a later call from trying again.
// The image's own failure is passed on as this object's status. Source coordinates are in pixels,
// the only unit accepted.
Status Graphics::DrawImage(Image* image, const RectF& destRect, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                           Unit srcUnit, const ImageAttributes* imageAttributes, DrawImageAbort, void*) {
  if (lastStatus_ == GdiplusNotInitialized) return lastStatus_;
  if (!image || srcUnit != UnitPixel) return record(InvalidParameter);
  if (image->GetLastStatus() != Ok) return record(image->GetLastStatus());
  if (!pf::gdi::compositePixels(hdc_, destRect, RectF(srcx, srcy, srcwidth, srcheight), image->pixels().data(),
                                image->width(), image->height(), imageAttributes, false))
    return record(InvalidParameter);
  return record(Ok);
}

Status Graphics::DrawImage(Image* image, const Rect& destRect, INT srcx, INT srcy, INT srcwidth, INT srcheight,
                           Unit srcUnit, const ImageAttributes* imageAttributes, DrawImageAbort callback,
                           void* callbackData) {
  return DrawImage(image,
                   RectF(static_cast<REAL>(destRect.X), static_cast<REAL>(destRect.Y),
                         static_cast<REAL>(destRect.Width), static_cast<REAL>(destRect.Height)),
                   static_cast<REAL>(srcx), static_cast<REAL>(srcy), static_cast<REAL>(srcwidth),
                   static_cast<REAL>(srcheight), srcUnit, imageAttributes, callback, callbackData);
}

Status Graphics::DrawImage(Image* image, const RectF& rect) {
  // Tested here as well as in the main overload because the image's size is read while building
  // the arguments.
  if (!image) return record(InvalidParameter);
  return DrawImage(image, rect, 0, 0, static_cast<REAL>(image->GetWidth()), static_cast<REAL>(image->GetHeight()),
                   UnitPixel);
}

Status Graphics::DrawImage(Image* image, const Rect& rect) {
  return DrawImage(image, RectF(static_cast<REAL>(rect.X), static_cast<REAL>(rect.Y), static_cast<REAL>(rect.Width),
                                static_cast<REAL>(rect.Height)));
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height) {
  return DrawImage(image, RectF(x, y, width, height));
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height) {
  return DrawImage(image, Rect(x, y, width, height));
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y) {
  if (!image) return record(InvalidParameter);
  return DrawImage(image, RectF(x, y, static_cast<REAL>(image->GetWidth()), static_cast<REAL>(image->GetHeight())));
}

Status Graphics::DrawImage(Image* image, INT x, INT y) {
  return DrawImage(image, static_cast<REAL>(x), static_cast<REAL>(y));
}

// The destination takes the source's width and height, so this form does not scale and can use the
// integer path in compositeUnscaled32.
Status Graphics::DrawImage(Image* image, INT x, INT y, INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit) {
  return DrawImage(image, Rect(x, y, srcwidth, srcheight), srcx, srcy, srcwidth, srcheight, srcUnit);
}

}  // namespace Gdiplus

namespace pf::gdi {
namespace {

struct Rgba {
  float r, g, b, a;  // straight, 0..1
};

Rgba applyMatrix(const Gdiplus::ColorMatrix& m, const Rgba& c) {
  const float in[5] = {c.r, c.g, c.b, c.a, 1.0f};
  float out[4];
  for (int j = 0; j < 4; ++j) {
    float v = 0;
    for (int i = 0; i < 5; ++i) v += in[i] * m.m[i][j];
    out[j] = std::clamp(v, 0.0f, 1.0f);
  }
  return Rgba{out[0], out[1], out[2], out[3]};
}

// Both ends of the range count as inside, and the pixel's alpha plays no part.
bool inKey(const Gdiplus::ImageAttributes& a, uint32_t bgra) {
  const BYTE r = static_cast<BYTE>(bgra >> 16), g = static_cast<BYTE>(bgra >> 8), b = static_cast<BYTE>(bgra);
  return r >= a.keyLow.GetR() && r <= a.keyHigh.GetR() && g >= a.keyLow.GetG() && g <= a.keyHigh.GetG() &&
         b >= a.keyLow.GetB() && b <= a.keyHigh.GetB();
}

// Rounds to nearest instead of truncating, so 0.5 gives 127.5 and then 128. The clamp keeps small
// float overshoots from wrapping round in the byte.
BYTE toByte(float v) { return static_cast<BYTE>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// A whole number small enough that sums with pixel coordinates stay exact in a float.
bool wholeAndExact(float v) { return std::fabs(v) < float(1 << 22) && v == std::floor(v); }

// A picture drawn at its own size at whole coordinates onto 32-bit pixels: each target row
// blends a run of one picture row in integers. Rounding (s·a + d·(255 − a)) / 255 to nearest is
// what the float mix gives, since that quotient never lies within float error of a half.
bool compositeUnscaled32(const DeviceContext& dc, Bitmap& target, const Gdiplus::RectF& dest, const Gdiplus::RectF& source,
                         const uint32_t* pixels, int width, int height, bool gdiAlpha) {
  const POINT o = dc.toTarget(0, 0);
  const float x0 = dest.X + o.x, y0 = dest.Y + o.y;
  if (target.bpp != 32 || dest.Width <= 0 || dest.Height <= 0 || dest.Width != source.Width ||
      dest.Height != source.Height || !wholeAndExact(x0) || !wholeAndExact(y0) || !wholeAndExact(source.X) ||
      !wholeAndExact(source.Y) || !wholeAndExact(dest.Width) || !wholeAndExact(dest.Height))
    return false;
  const LONG left = static_cast<LONG>(x0), top = static_cast<LONG>(y0);
  const LONG srcX = static_cast<LONG>(source.X), srcY = static_cast<LONG>(source.Y);
  const LONG w = static_cast<LONG>(dest.Width), h = static_cast<LONG>(dest.Height);
  // Target columns and rows whose picture pixel lies inside the picture.
  const LONG firstX = left + std::max<LONG>(0, -srcX), lastX = left + std::min<LONG>(w, width - srcX);
  const LONG firstY = top + std::max<LONG>(0, -srcY), lastY = top + std::min<LONG>(h, height - srcY);
  if (firstX >= lastX || firstY >= lastY) return true;
  const PixelPath path = bestPixelPath();
  forEachSpan(dc.clipOnTarget(), RECT{firstX, firstY, lastX, lastY}, [&](LONG ty, LONG tx0, LONG tx1) {
    // Maps the target position back into the picture: with left 10 and srcX 4, target column 12
    // reads picture column 6. The limits computed above keep both row and column inside the
    // buffer.
    const uint32_t* from = pixels + static_cast<size_t>(ty - top + srcY) * static_cast<size_t>(width) + (tx0 - left + srcX);
    straightOverRow(path, from, reinterpret_cast<uint32_t*>(target.row(ty)) + tx0, static_cast<size_t>(tx1 - tx0),
                    gdiAlpha);
  });
  return true;
}

}  // namespace

// Draws straight-alpha pixels into a DC, scaled by nearest sample and clipped to the DC's region.
// It returns false only for a bad DC or an unusable picture; an empty rectangle or a DC without a
// target counts as success with nothing drawn. With gdiAlpha set, the pixels it writes to a 32-bit
// target get an alpha of zero.
bool compositePixels(HDC hdc, const Gdiplus::RectF& dest, const Gdiplus::RectF& source, const uint32_t* pixels,
                     int width, int height, const Gdiplus::ImageAttributes* attributes, bool gdiAlpha) {
  auto dc = dcOf(hdc);
  if (!dc || !pixels || width <= 0 || height <= 0) return false;
  if (dest.Width == 0 || dest.Height == 0 || source.Width == 0 || source.Height == 0) return true;
  if (!dc->target()) return true;
  Bitmap& target = *dc->target();
  // The destination in target pixels; a pixel belongs when its centre lies inside.
  const POINT o = dc->toTarget(0, 0);
  const float x0 = dest.X + o.x, y0 = dest.Y + o.y;
  const float x1 = x0 + dest.Width, y1 = y0 + dest.Height;
  // Rounding the edges applies the centre rule: an extent from 2.4 to 5.4 covers pixels 2 to 4,
  // whose centres 2.5 to 4.5 lie inside. The min and max put the edges in order when the width or
  // height is negative.
  RECT box{static_cast<LONG>(std::lround(std::min(x0, x1))), static_cast<LONG>(std::lround(std::min(y0, y1))),
           static_cast<LONG>(std::lround(std::max(x0, x1))), static_cast<LONG>(std::lround(std::max(y0, y1)))};
  // Picture pixels per target pixel. The sign is negative when just one of the two extents is,
  // which makes the sampling run backwards and mirrors the picture.
  const float sx = source.Width / dest.Width, sy = source.Height / dest.Height;
  // The sampled area is the source rectangle cut to the picture. Samples outside it are skipped,
  // not repeated from the edge, and this also keeps the pixel index below within the buffer.
  const float srcLeft = std::max(0.0f, std::min(source.X, source.X + source.Width));
  const float srcTop = std::max(0.0f, std::min(source.Y, source.Y + source.Height));
  const float srcRight = std::min<float>(static_cast<float>(width), std::max(source.X, source.X + source.Width));
  const float srcBottom = std::min<float>(static_cast<float>(height), std::max(source.Y, source.Y + source.Height));
  const bool matrix = attributes && attributes->hasMatrix;
  const bool key = attributes && attributes->hasKey;
  // The integer path blends whole rows of unchanged pixels, so it is tried only when there is no
  // matrix or colour key to apply per pixel.
  if (!matrix && !key && compositeUnscaled32(*dc, target, dest, source, pixels, width, height, gdiAlpha)) return true;
  forEachSpan(dc->clipOnTarget(), box, [&](LONG ty, LONG tx0, LONG tx1) {
    // Samples at the target pixel's centre. Shrinking 100 rows to 50 gives sy = 2, so the first
    // target row reads source.Y + 1.0.
    const float fy = source.Y + (static_cast<float>(ty) + 0.5f - y0) * sy;
    if (fy < srcTop || fy >= srcBottom) return;
    const int py = static_cast<int>(fy);
    for (LONG tx = tx0; tx < tx1; ++tx) {
      const float fx = source.X + (static_cast<float>(tx) + 0.5f - x0) * sx;
      if (fx < srcLeft || fx >= srcRight) continue;
      const uint32_t s = pixels[static_cast<size_t>(py) * width + static_cast<int>(fx)];
      // The key is compared with the picture's original colour, before the matrix changes it.
      if (key && inKey(*attributes, s)) continue;
      Rgba c{((s >> 16) & 0xFF) / 255.0f, ((s >> 8) & 0xFF) / 255.0f, (s & 0xFF) / 255.0f, (s >> 24) / 255.0f};
      if (matrix) c = applyMatrix(attributes->matrix, c);
      // A fully transparent pixel leaves the target untouched, its alpha byte included, even when
      // gdiAlpha is set.
      if (c.a <= 0.0f) continue;
      // A 32-bit target is read raw so that its alpha byte is kept for the blend. Other depths are
      // converted to a colour first and converted back when stored.
      const uint32_t under = target.bpp == 32 ? target.rawAt(tx, ty) : target.colorOfRaw(target.rawAt(tx, ty));
      const float inv = 1.0f - c.a;
      const float dr = ((under >> 16) & 0xFF) / 255.0f, dg = ((under >> 8) & 0xFF) / 255.0f, db = (under & 0xFF) / 255.0f;
      const float da = (under >> 24) / 255.0f;
      // The source colour is weighted by its alpha here, but the target colour is used as it
      // stands, as for premultiplied pixels. White at alpha 128 over zero gives 128 in each colour
      // channel, and 128 in alpha as well unless gdiAlpha is set.
      const uint32_t outColor = toByte(c.b * c.a + db * inv) | (toByte(c.g * c.a + dg * inv) << 8) |
                                (toByte(c.r * c.a + dr * inv) << 16);
      if (target.bpp == 32) {
        const uint32_t alpha = gdiAlpha ? 0 : toByte(c.a + da * inv);
        target.setRaw(tx, ty, outColor | (alpha << 24));
      } else {
        target.setRaw(tx, ty, target.rawOfColor(outColor));
      }
    }
  });
  return true;
}

}  // namespace pf::gdi
