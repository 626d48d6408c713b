// Picture files in and out of DIB sections: PNG (libpng), JPEG (libjpeg-turbo), BMP (our own)
// and GIF (giflib). Decoded pictures become bottom-up DIB sections of the depth the file
// suggests: indexed files 8 bits with their colour table (BMPs keep their own depth), colour
// files 24 bits, files with alpha 32 bits with straight (not premultiplied) alpha.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include "pf/picture_codecs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pf::gdi {

// The bitmap's pixels as a PNG or a BMP file.
bool encodePng(HBITMAP bitmap, std::vector<BYTE>& out);
bool encodeBmp(HBITMAP bitmap, std::vector<BYTE>& out);

// Composites straight BGRA pixels (top-down, width × height) over the DC, sampling the
// source rectangle's nearest pixel for each destination pixel. Colours go through the
// attributes when given. With gdiAlpha, pixels written get alpha 0 as GDI writes them.
bool compositePixels(HDC hdc, const Gdiplus::RectF& dest, const Gdiplus::RectF& source, const uint32_t* pixels,
                     int width, int height, const Gdiplus::ImageAttributes* attributes, bool gdiAlpha);


}  // namespace pf::gdi
