// The vector kernels of the blits, written once over a register width. Each source file that
// includes this header instantiates them for the instructions it is compiled for.
#pragma once

#include "pf/pixelrows.h"

#include <immintrin.h>

namespace pf::gdi {

// One pixel of straightOverRow in the plain form.
uint32_t straightOverPixel(uint32_t s, uint32_t d, bool clearAlpha);

namespace {

// The kernels over a register width O: Sse2 (pixelrows.cpp) or Avx2 (pixelrows_avx2.cpp).
template <class O>
struct Kernels {
  using V = typename O::V;

  // Channel values (0..65025) divided by 255, rounded as div255.
  static V div255v(V v) {
    const V t = O::add16(v, O::set16(128));
    return O::shr16(O::add16(t, O::shr16(t)));
  }

  // Premultiplied source (16-bit channels) over destination: s + d·(255 − αs)/255 per channel,
  // clamped at 255 by the saturating add.
  static V over(V s16lo, V s16hi, V d) {
    const V full = O::set16(255);
    const V dlo = div255v(O::mul(O::lo(d), O::sub16(full, O::alphas(s16lo))));
    const V dhi = div255v(O::mul(O::hi(d), O::sub16(full, O::alphas(s16hi))));
    return O::addsat8(O::pack(s16lo, s16hi), O::pack(dlo, dhi));
  }

  static void blend(const uint32_t* src, uint32_t* dst, size_t n,
                                                          uint32_t constant, bool perPixel) {
    const V c = O::set16(static_cast<int>(constant)), inverse = O::set16(static_cast<int>(255 - constant));
    size_t i = 0;
    for (; i + O::kPixels <= n; i += O::kPixels) {
      const V s = O::load(src + i), d = O::load(dst + i);
      V out;
      if (perPixel && constant == 255) {
        out = over(O::lo(s), O::hi(s), d);
      } else if (perPixel) {
        out = over(div255v(O::mul(O::lo(s), c)), div255v(O::mul(O::hi(s), c)), d);
      } else {
        const V lo = div255v(O::add16(O::mul(O::lo(s), c), O::mul(O::lo(d), inverse)));
        const V hi = div255v(O::add16(O::mul(O::hi(s), c), O::mul(O::hi(d), inverse)));
        out = O::pack(lo, hi);
      }
      O::store(dst + i, out);
    }
    for (; i < n; ++i) dst[i] = blendPixel(src[i], dst[i], constant, perPixel);
  }

  static void keyed(const uint32_t* src, uint32_t* dst, size_t n,
                                                          uint32_t key) {
    const V colour = O::set32(0xFFFFFF), k = O::set32(key);
    size_t i = 0;
    for (; i + O::kPixels <= n; i += O::kPixels) {
      const V s = O::load(src + i), d = O::load(dst + i);
      O::store(dst + i, O::select(O::eq32(O::and_(s, colour), k), d, s));
    }
    for (; i < n; ++i)
      if ((src[i] & 0xFFFFFF) != key) dst[i] = src[i];
  }

  static void straightOver(const uint32_t* src, uint32_t* dst, size_t n, bool clearAlpha) {
    const V full = O::set16(255), alphaByte = O::set32(0xFF000000u);
    const V kept = O::set32(clearAlpha ? 0x00FFFFFFu : 0xFFFFFFFFu);
    size_t i = 0;
    for (; i + O::kPixels <= n; i += O::kPixels) {
      const V s = O::load(src + i), d = O::load(dst + i);
      // The alpha lane mixes 255 by the source alpha, as the colour lanes mix their channels.
      const V opaque = O::or_(s, alphaByte);
      const V alo = O::alphas(O::lo(s)), ahi = O::alphas(O::hi(s));
      const V lo = div255v(O::add16(O::mul(O::lo(opaque), alo), O::mul(O::lo(d), O::sub16(full, alo))));
      const V hi = div255v(O::add16(O::mul(O::hi(opaque), ahi), O::mul(O::hi(d), O::sub16(full, ahi))));
      const V clear = O::eq32(O::and_(s, alphaByte), O::zero());
      O::store(dst + i, O::select(clear, d, O::and_(O::pack(lo, hi), kept)));
    }
    for (; i < n; ++i) dst[i] = straightOverPixel(src[i], dst[i], clearAlpha);
  }
};

}  // namespace

// The AVX2 forms, in their own file compiled for AVX2.
void blendRowAvx2(const uint32_t* src, uint32_t* dst, size_t n, uint32_t constant, bool perPixel);
void keyedCopyRowAvx2(const uint32_t* src, uint32_t* dst, size_t n, uint32_t key);
void straightOverRowAvx2(const uint32_t* src, uint32_t* dst, size_t n, bool clearAlpha);
void gatherRowAvx2(const uint32_t* src, const int32_t* columns, uint32_t* dst, size_t n);

}  // namespace pf::gdi
