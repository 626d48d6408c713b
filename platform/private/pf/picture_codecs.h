// The graphics library's picture decoders for the rest of the layer and the stand-ins: PNG
// (libpng), JPEG (libjpeg-turbo), BMP (our own) and GIF (giflib) into DIB sections, and a
// GIF's frames with their delays. System code never includes this; it uses CImage, GDI+ or
// the OLE picture.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pf::gdi {

// The most pixels a decoded picture may have (4096 × 4096); larger ones are refused before any
// of their pixels are read.
constexpr size_t kMaxPicturePixels = size_t(16) << 20;

enum class ImageFormat { Unknown, Png, Jpeg, Bmp, Gif };

ImageFormat sniffImageFormat(const BYTE* data, size_t size);

struct DecodedInfo {
  ImageFormat format = ImageFormat::Unknown;
  bool hasAlpha = false;       // 32 bits whose fourth byte is alpha
  int transparentIndex = -1;   // GIF: the index shown as transparent
};

// A new DIB section holding the picture, or null with `error` telling what failed.
HBITMAP decodePicture(const BYTE* data, size_t size, DecodedInfo* info, std::string* error);

// The decoded bitmap as straight BGRA, top-down: opaque unless the picture has alpha or a
// transparent index.
bool straightPixels(HBITMAP bitmap, const DecodedInfo& info, std::vector<uint32_t>& out, int& width, int& height);

// One frame of a GIF on its own, as its image descriptor places it on the logical screen.
struct GifFrame {
  HBITMAP bitmap = nullptr;  // 8 bits, the frame's own size and colour table
  int left = 0;
  int top = 0;
  int delay = 0;          // hundredths of a second
  int disposal = 0;
  int transparentIndex = -1;
};
struct GifPicture {
  int width = 0;  // logical screen
  int height = 0;
  std::vector<GifFrame> frames;
};
// Every frame; the caller deletes the bitmaps.
bool decodeGif(const BYTE* data, size_t size, GifPicture& out, std::string* error);

// A frame of an animation composed on the logical screen: a 32-bit top-down DIB section of
// premultiplied BGRA for AlphaBlend, shown for `delayMs`.
struct AnimationFrame {
  HBITMAP bitmap = nullptr;
  int delayMs = 0;
};
constexpr int kMinimumFrameDelayMs = 20;
constexpr int kDefaultFrameDelayMs = 100;  // frames that give no delay (or 0)
// The GIF's frames as a viewer shows them: each drawn over what the previous one's disposal
// left, with its transparency; delays of 1/100 s in ms (0 gives the default, at least the
// minimum). At most `maxFrames`; false (and no frames kept) when a bitmap cannot be made.
bool composeGifFrames(const GifPicture& gif, std::vector<AnimationFrame>& frames, size_t maxFrames);
// A premultiplied DIB section of straight BGRA pixels (top-down), or null.
HBITMAP premultipliedBitmap(const std::vector<uint32_t>& pixels, int width, int height);

// A whole file (a system path), bounded in size; false with the error set when it cannot be read.
bool readWholeFile(const char* path, std::vector<BYTE>& out);

}  // namespace pf::gdi
