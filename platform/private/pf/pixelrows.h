// Row kernels of the blits over 32-bit BGRA pixels. Each comes in a plain form and in SSE2 and
// AVX2 forms that give the same bits; the blits use the best form this processor runs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pf::gdi {

enum class PixelPath { Plain, Sse2, Avx2 };

// The fastest form this processor runs (AVX2 when present, else SSE2).
PixelPath bestPixelPath();
// Whether this processor runs the form.
bool runsPixelPath(PixelPath path);

// One pixel blended in the plain form: s over d as below.
uint32_t blendPixel(uint32_t s, uint32_t d, uint32_t constant, bool perPixel);

// dst = src blended over dst: with per-pixel alpha the source is premultiplied (scaled by
// `constant` first), else every channel mixes by `constant` alone.
void blendRow(PixelPath path, const uint32_t* src, uint32_t* dst, size_t n, uint32_t constant, bool perPixel);

// dst = src wherever the source's colour (alpha ignored) is not `key`.
void keyedCopyRow(PixelPath path, const uint32_t* src, uint32_t* dst, size_t n, uint32_t key);

// dst = a picture's straight-alpha pixels over dst, each channel mixed by the source's alpha a:
// (s·a + d·(255 − a)) / 255 rounded, the alpha byte as 255 over d's alpha (or 0 when
// `clearAlpha`); a pixel with a = 0 leaves dst as it is.
void straightOverRow(PixelPath path, const uint32_t* src, uint32_t* dst, size_t n, bool clearAlpha);

// dst[i] = src[columns[i]]: one row of a nearest-pixel stretch. SSE2 has no gather, so its
// form is the plain one.
void gatherRow(PixelPath path, const uint32_t* src, const int32_t* columns, uint32_t* dst, size_t n);

}  // namespace pf::gdi
