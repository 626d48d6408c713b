// The blits' row kernels in plain, SSE2 and AVX2 forms. The vector forms work on 16-bit
// channels and divide by 255 with the same rounding as the plain form, so all three agree.
#include "rowkernels.h"

#include <algorithm>

namespace pf::gdi {
namespace {

// Blends, colour-keys and resamples rows of 32-bit pixels. The public row functions switch on a
// path chosen by the caller, and lead to a loop over single pixels, to a kernel template filled in
// with SSE2 operations, or to the AVX2 functions. blendPixel and straightOverPixel define the
// plain results for premultiplied and straight alpha. Both rest on this rounded division by 255,
// done with shifts alone: 32640 becomes (32768 + 128) >> 8 = 128.
uint32_t div255(uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

// With perPixel the source is premultiplied, and the constant scales its colour and alpha alike
// before it goes over the destination. Otherwise all four channels, alpha included, are mixed by
// the constant: 200 over 100 at 128 is (25600 + 12700) / 255, giving 150. The constant must lie in
// 0 to 255, or 255 - constant wraps around.
uint32_t mixChannels(uint32_t s, uint32_t d, uint32_t constant, bool perPixel) {
  uint32_t out = 0;
  if (perPixel) {
    const uint32_t sa = div255(((s >> 24) & 0xFF) * constant);
    for (int k = 0; k < 4; ++k) {
      const uint32_t sc = div255(((s >> (8 * k)) & 0xFF) * constant);
      const uint32_t dc = (d >> (8 * k)) & 0xFF;
      // A colour greater than its alpha can pass 255, and without the clamp it would spill into
      // the next channel: 200 with alpha 0 over 100 sums to 300 and becomes 255.
      out |= std::min<uint32_t>(255, sc + div255(dc * (255 - sa))) << (8 * k);
    }
    return out;
  }
  for (int k = 0; k < 4; ++k) {
    const uint32_t sc = (s >> (8 * k)) & 0xFF, dc = (d >> (8 * k)) & 0xFF;
    out |= div255(sc * constant + dc * (255 - constant)) << (8 * k);
  }
  return out;
}

// Two 8-bit lanes at bits 0 and 16, each divided by 255 with rounding, as div255 does.
uint32_t div255Lanes(uint32_t v) {
  // The largest product, 65025, plus 128 still fits in 16 bits, so the low lane never carries into
  // the high one.
  v += 0x00800080;
  return ((v + ((v >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
}

// Premultiplied source over destination at full constant alpha, two channels at a time.
uint32_t overPremultiplied(uint32_t s, uint32_t d) {
  // For example, 0x80800000 over white has inverse 127: red and alpha become 128 + 127 = 255,
  // green and blue 127, giving 0xFFFF7F7F.
  const uint32_t inverse = 255 - (s >> 24);
  const uint32_t rb = (s & 0x00FF00FF) + div255Lanes((d & 0x00FF00FF) * inverse);
  const uint32_t ag = ((s >> 8) & 0x00FF00FF) + div255Lanes(((d >> 8) & 0x00FF00FF) * inverse);
  // A source that is not truly premultiplied overflows a lane; the per-channel form clamps it.
  if ((rb | ag) & 0xFF00FF00) return mixChannels(s, d, 255, true);
  return rb | (ag << 8);
}

void blendPlain(const uint32_t* src, uint32_t* dst, size_t n, uint32_t constant, bool perPixel) {
  for (size_t i = 0; i < n; ++i) dst[i] = blendPixel(src[i], dst[i], constant, perPixel);
}

// The key is compared without the top byte, so its own top byte must be zero to match anything.
// Matching pixels leave the destination as it was.
void keyedPlain(const uint32_t* src, uint32_t* dst, size_t n, uint32_t key) {
  for (size_t i = 0; i < n; ++i)
    if ((src[i] & 0xFFFFFF) != key) dst[i] = src[i];
}

void straightOverPlain(const uint32_t* src, uint32_t* dst, size_t n, bool clearAlpha) {
  for (size_t i = 0; i < n; ++i) dst[i] = straightOverPixel(src[i], dst[i], clearAlpha);
}

// Each entry names the source pixel for one destination pixel, so columns 0, 0, 1, 1 double the
// width. The indexes are not range-checked.
void gatherPlain(const uint32_t* src, const int32_t* columns, uint32_t* dst, size_t n) {
  for (size_t i = 0; i < n; ++i) dst[i] = src[columns[i]];
}

// The operations the Kernels template needs, under the same names as in the AVX2 set. Loads and
// stores accept unaligned rows.
struct Sse2 {
  using V = __m128i;
  static constexpr size_t kPixels = 4;
  static V load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
  static void store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
  static V zero() { return _mm_setzero_si128(); }
  static V set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
  static V set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
  // Widens the lower pixels to 16 bits per channel, leaving room for products; hi does the same
  // for the upper ones.
  static V lo(V v) { return _mm_unpacklo_epi8(v, zero()); }
  static V hi(V v) { return _mm_unpackhi_epi8(v, zero()); }
  // The inputs are read as signed, so a product must be shifted down first: anything above 32767
  // would pack to 0.
  static V pack(V a, V b) { return _mm_packus_epi16(a, b); }
  static V mul(V a, V b) { return _mm_mullo_epi16(a, b); }
  static V add16(V a, V b) { return _mm_add_epi16(a, b); }
  static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
  static V shr16(V a) { return _mm_srli_epi16(a, 8); }
  static V addsat8(V a, V b) { return _mm_adds_epu8(a, b); }
  // Copies the fourth word, the alpha of a widened pixel, over all four words of that pixel.
  static V alphas(V v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }
  static V and_(V a, V b) { return _mm_and_si128(a, b); }
  static V or_(V a, V b) { return _mm_or_si128(a, b); }
  static V eq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
  // Each mask bit picks a or b, so the mask must be all ones or all zeros across a pixel, as eq32
  // gives.
  static V select(V mask, V a, V b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
};

void blendSse2(const uint32_t* src, uint32_t* dst, size_t n, uint32_t constant, bool perPixel) {
  Kernels<Sse2>::blend(src, dst, n, constant, perPixel);
}

void straightOverSse2(const uint32_t* src, uint32_t* dst, size_t n, bool clearAlpha) {
  Kernels<Sse2>::straightOver(src, dst, n, clearAlpha);
}

void keyedSse2(const uint32_t* src, uint32_t* dst, size_t n, uint32_t key) { Kernels<Sse2>::keyed(src, dst, n, key); }

}  // namespace

uint32_t blendPixel(uint32_t s, uint32_t d, uint32_t constant, bool perPixel) {
  if (perPixel && constant == 255) {
    // The shortcuts equal the full formula: an opaque source hides the destination, and an
    // all-zero one leaves it alone. Alpha 0 by itself is not enough, because leftover colour is
    // still added.
    if ((s >> 24) == 255) return s;
    return s == 0 ? d : overPremultiplied(s, d);
  }
  return mixChannels(s, d, constant, perPixel);
}

// The source colour is not yet multiplied by its alpha, so it is weighted here. The weights sum to
// 255, so no clamp is needed. With clearAlpha the result's top byte is zero, except that a fully
// transparent source returns the destination untouched.
uint32_t straightOverPixel(uint32_t s, uint32_t d, bool clearAlpha) {
  const uint32_t a = s >> 24;
  if (a == 0) return d;
  uint32_t out = 0;
  for (int k = 0; k < 3; ++k)
    out |= div255(((s >> (8 * k)) & 0xFF) * a + ((d >> (8 * k)) & 0xFF) * (255 - a)) << (8 * k);
  if (!clearAlpha) out |= div255(255 * a + (d >> 24) * (255 - a)) << 24;
  return out;
}

bool runsPixelPath(PixelPath path) { return path != PixelPath::Avx2 || __builtin_cpu_supports("avx2"); }

// The processor is asked once, on the first call, and the answer is kept.
PixelPath bestPixelPath() {
  static const PixelPath best = runsPixelPath(PixelPath::Avx2) ? PixelPath::Avx2 : PixelPath::Sse2;
  return best;
}

// The path must be one that runsPixelPath accepts, since AVX2 instructions fault on a processor
// without them.
void blendRow(PixelPath path, const uint32_t* src, uint32_t* dst, size_t n, uint32_t constant, bool perPixel) {
  switch (path) {
    case PixelPath::Plain: return blendPlain(src, dst, n, constant, perPixel);
    case PixelPath::Sse2: return blendSse2(src, dst, n, constant, perPixel);
    case PixelPath::Avx2: return blendRowAvx2(src, dst, n, constant, perPixel);
  }
}

void keyedCopyRow(PixelPath path, const uint32_t* src, uint32_t* dst, size_t n, uint32_t key) {
  switch (path) {
    case PixelPath::Plain: return keyedPlain(src, dst, n, key);
    case PixelPath::Sse2: return keyedSse2(src, dst, n, key);
    case PixelPath::Avx2: return keyedCopyRowAvx2(src, dst, n, key);
  }
}

void straightOverRow(PixelPath path, const uint32_t* src, uint32_t* dst, size_t n, bool clearAlpha) {
  switch (path) {
    case PixelPath::Plain: return straightOverPlain(src, dst, n, clearAlpha);
    case PixelPath::Sse2: return straightOverSse2(src, dst, n, clearAlpha);
    case PixelPath::Avx2: return straightOverRowAvx2(src, dst, n, clearAlpha);
  }
}

void gatherRow(PixelPath path, const uint32_t* src, const int32_t* columns, uint32_t* dst, size_t n) {
  // SSE2 has no gather instruction, so that path shares the plain loop.
  if (path == PixelPath::Avx2) return gatherRowAvx2(src, columns, dst, n);
  gatherPlain(src, columns, dst, n);
}

}  // namespace pf::gdi
