// The AVX2 forms of the row kernels; only called where the processor has AVX2.
// Every header is read before the target pragma, so that only this file's own kernels are
// compiled for AVX2 and no inline function the linker may pick for other files is.
#include "pf/pixelrows.h"

#include <immintrin.h>

#pragma GCC target("avx2")

#include "rowkernels.h"

namespace pf::gdi {
namespace {

struct Avx2 {
  using V = __m256i;
  static constexpr size_t kPixels = 8;
  static V load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
  static void store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
  static V zero() { return _mm256_setzero_si256(); }
  static V set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  static V set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
  static V lo(V v) { return _mm256_unpacklo_epi8(v, zero()); }
  static V hi(V v) { return _mm256_unpackhi_epi8(v, zero()); }
  static V pack(V a, V b) { return _mm256_packus_epi16(a, b); }
  static V mul(V a, V b) { return _mm256_mullo_epi16(a, b); }
  static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
  static V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
  static V shr16(V a) { return _mm256_srli_epi16(a, 8); }
  static V addsat8(V a, V b) { return _mm256_adds_epu8(a, b); }
  static V alphas(V v) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF); }
  static V and_(V a, V b) { return _mm256_and_si256(a, b); }
  static V or_(V a, V b) { return _mm256_or_si256(a, b); }
  static V eq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
  static V select(V mask, V a, V b) { return _mm256_blendv_epi8(b, a, mask); }
};

}  // namespace

void blendRowAvx2(const uint32_t* src, uint32_t* dst, size_t n, uint32_t constant, bool perPixel) {
  Kernels<Avx2>::blend(src, dst, n, constant, perPixel);
}

void keyedCopyRowAvx2(const uint32_t* src, uint32_t* dst, size_t n, uint32_t key) {
  Kernels<Avx2>::keyed(src, dst, n, key);
}

void straightOverRowAvx2(const uint32_t* src, uint32_t* dst, size_t n, bool clearAlpha) {
  Kernels<Avx2>::straightOver(src, dst, n, clearAlpha);
}

void gatherRowAvx2(const uint32_t* src, const int32_t* columns, uint32_t* dst, size_t n) {
  size_t i = 0;
  for (; i + Avx2::kPixels <= n; i += Avx2::kPixels) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + i));
    Avx2::store(dst + i, _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), at, 4));
  }
  for (; i < n; ++i) dst[i] = src[columns[i]];
}

}  // namespace pf::gdi
