// Picture files in and out of DIB sections: PNG (libpng), JPEG (libjpeg-turbo), BMP (our own)
// and GIF (giflib). Decoded pictures become bottom-up DIB sections of the depth the file
// suggests: indexed files 8 bits with their colour table (BMPs keep their own depth), colour
// files 24 bits, files with alpha 32 bits with straight (not premultiplied) alpha.
#pragma once

#include <windows.h>
#include <gdiplus.h>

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

// The bitmap's pixels as a PNG or a BMP file.
bool encodePng(HBITMAP bitmap, std::vector<BYTE>& out);
bool encodeBmp(HBITMAP bitmap, std::vector<BYTE>& out);

// Composites straight BGRA pixels (top-down, width × height) over the DC, sampling the
// source rectangle's nearest pixel for each destination pixel. Colours go through the
// attributes when given. With gdiAlpha, pixels written get alpha 0 as GDI writes them.
bool compositePixels(HDC hdc, const Gdiplus::RectF& dest, const Gdiplus::RectF& source, const uint32_t* pixels,
                     int width, int height, const Gdiplus::ImageAttributes* attributes, bool gdiAlpha);

bool readWholeFile(const char* path, std::vector<BYTE>& out);

}  // namespace pf::gdi
