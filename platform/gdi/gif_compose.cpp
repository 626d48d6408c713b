// A GIF's frames composed on its logical screen with their disposal methods and transparency.
#include "pf/picture_codecs.h"
#include "pf/gdi.h"

#include <algorithm>

namespace pf::gdi {

// The result is premultiplied, as AlphaBlend expects of a source with per-pixel alpha. The vector
// must hold no more than width × height pixels, as the copy runs over its whole length. The caller
// owns the bitmap.
HBITMAP premultipliedBitmap(const std::vector<uint32_t>& pixels, int width, int height) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  // A negative height makes the rows run top-down like the canvas. Rows of 32-bit pixels need no
  // padding, so one index serves both buffers.
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  auto* out = static_cast<uint32_t*>(bits);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = pixels[i], a = p >> 24;
    // A channel of 200 at alpha 128 becomes 25600 / 255, truncated to 100.
    const uint32_t b = (p & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, r = ((p >> 16) & 0xFF) * a / 255;
    out[i] = a << 24 | r << 16 | g << 8 | b;
  }
  return bitmap;
}

namespace {

void clearArea(std::vector<uint32_t>& canvas, int w, int h, const GifFrame& f, LONG fw, LONG fh) {
  for (LONG y = 0; y < fh; ++y)
    for (LONG x = 0; x < fw; ++x) {
      const LONG cx = f.left + x, cy = f.top + y;
      if (cx >= 0 && cy >= 0 && cx < w && cy < h) canvas[static_cast<size_t>(cy) * w + cx] = 0;
    }
}

}  // namespace

// Bitmaps collect in a local list and are appended to frames only at the end, so a failure frees
// them and leaves the caller's list unchanged. Frames past maxFrames are dropped.
bool composeGifFrames(const GifPicture& gif, std::vector<AnimationFrame>& frames, size_t maxFrames) {
  const int w = gif.width, h = gif.height;
  if (w <= 0 || h <= 0) return false;
  std::vector<AnimationFrame> made;
  auto fail = [&] {
    for (AnimationFrame& f : made) DeleteObject(f.bitmap);
    return false;
  };
  std::vector<uint32_t> canvas(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (const GifFrame& f : gif.frames) {
    if (made.size() >= maxFrames) break;
    auto bitmap = bitmapOf(f.bitmap);
    if (!bitmap) return fail();
    // Taken before the frame is drawn, because disposal 3 has to bring back this state.
    const std::vector<uint32_t> before = canvas;
    for (LONG y = 0; y < bitmap->height; ++y)
      for (LONG x = 0; x < bitmap->width; ++x) {
        const LONG cx = f.left + x, cy = f.top + y;
        if (cx < 0 || cy < 0 || cx >= w || cy >= h) continue;
        const uint32_t index = bitmap->rawAt(x, y);
        // Transparent pixels and indexes outside the palette let the earlier canvas show through.
        if (static_cast<int>(index) == f.transparentIndex || index >= bitmap->colors.size()) continue;
        const RGBQUAD c = bitmap->colors[index];
        canvas[static_cast<size_t>(cy) * w + cx] = 0xFF000000u | c.rgbRed << 16 | c.rgbGreen << 8 | c.rgbBlue;
      }
    AnimationFrame frame;
    frame.bitmap = premultipliedBitmap(canvas, w, h);
    if (!frame.bitmap) return fail();
    // The delay is in hundredths of a second: 20 gives 200 ms, subject to the minimum.
    frame.delayMs = f.delay > 0 ? std::max(kMinimumFrameDelayMs, f.delay * 10) : kDefaultFrameDelayMs;
    made.push_back(frame);
    // Disposal follows the snapshot, so it affects only later frames.
    if (f.disposal == 2) clearArea(canvas, w, h, f, bitmap->width, bitmap->height);  // back to transparent
    else if (f.disposal == 3) canvas = before;                                    // back to what was there
  }
  if (made.empty()) return false;
  frames.insert(frames.end(), made.begin(), made.end());
  return true;
}

}  // namespace pf::gdi
