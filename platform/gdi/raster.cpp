// The raster engine: ternary and binary raster operations on raw pixel values, brushes as they
// paint a target, and painting regions.
#include "internal.h"

#include <array>

namespace pf::gdi {
namespace {

// Eight rows of eight pixels, bit 7 the leftmost: where a hatched brush draws its colour.
constexpr std::array<std::array<BYTE, 8>, 6> kHatches = {{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},  // HS_HORIZONTAL
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
}};

// C++ gives the remainder the sign of the dividend, so a negative v needs n added back: wrap(-3,
// 8) computes -3 and returns 5. The result lies in 0..n-1 as long as n is positive.
LONG wrap(LONG v, LONG n) {
  LONG r = v % n;
  return r < 0 ? r + n : r;
}

}  // namespace

// The full depth is a case of its own because shifting a 32-bit 1 by 32 is undefined. At 16 bits
// the other branch gives 0xFFFF, at 1 bit it gives 1.
uint32_t pixelMask(const Bitmap& b) { return b.bpp == 32 ? 0xFFFFFFFFu : (1u << b.bpp) - 1; }

// Works on all 32 bits at once, so codes that invert an operand also set bits above the target's
// depth. Callers mask the result with pixelMask before storing it.
uint32_t ropTernary(BYTE code, uint32_t p, uint32_t s, uint32_t d) {
  switch (code) {
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFFu;
    case 0xCC: return s;
    case 0xEE: return s | d;
    case 0x88: return s & d;
    case 0x66: return s ^ d;
    case 0x44: return s & ~d;
    case 0x33: return ~s;
    case 0x11: return ~(s | d);
    case 0xC0: return p & s;
    case 0xBB: return ~s | d;
    case 0xF0: return p;
    case 0xFB: return p | ~s | d;
    case 0x5A: return p ^ d;
    case 0x55: return ~d;
    case 0xAA: return d;
    // The source acts as a selector here: where a bit of s is 1 the terms cancel to d, where it is
    // 0 they leave p. Code 0xE2 below is the reverse, p for 1 and d for 0.
    case 0xB8: return p ^ (s & (d ^ p));
    case 0xE2: return d ^ (s & (p ^ d));
    default: {
      // Every other code from its truth table: bit (P·4 + S·2 + D) of the code gives the result.
      uint32_t r = 0;
      // Each set bit adds the one operand combination it stands for. Code 0x0F sets bits 0 to 3,
      // all with P = 0 and every mix of S and D, so the sum is ~p.
      for (int i = 0; i < 8; ++i) {
        if (!(code & (1 << i))) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
      }
      return r;
    }
  }
}

// R2 codes start at 1, hence the subtraction. R2_XORPEN is 7, so v is 6 and the result is (p & ~d)
// | (~p & d); R2_COPYPEN is 13, so v is 12 and d drops out, leaving p.
uint32_t ropBinary(int rop2, uint32_t p, uint32_t d) {
  const int v = rop2 - 1;  // bit (P·2 + D) of v gives the result
  uint32_t r = 0;
  if (v & 8) r |= p & d;
  if (v & 4) r |= p & ~d;
  if (v & 2) r |= ~p & d;
  if (v & 1) r |= ~p & ~d;
  return r;
}

// Converts the brush to the target's raw pixel values once, so that at() is a plain lookup for
// each pixel. The result is tied to this target's format and to the DC's colours and origins at
// this moment.
BrushPaint::BrushPaint(const DeviceContext& dc, const Brush* brush, const Bitmap& target) {
  if (!brush || brush->log.lbStyle == BS_NULL) {
    hollow_ = true;
    return;
  }
  const COLORREF color = plainColor(brush->dcBrush ? dc.state.dcBrushColor : brush->log.lbColor);
  // The tile is anchored in target coordinates: the DC's own origin plus the brush origin set on
  // it.
  org_ = POINT{dc.origin.x + dc.state.brushOrg.x, dc.origin.y + dc.state.brushOrg.y};
  if (brush->log.lbStyle == BS_SOLID) {
    solidRaw_ = target.rawOfColor(bgraOf(color));
    return;
  }
  solid_ = false;
  if (brush->log.lbStyle == BS_HATCHED) {
    // A hatch number past the end of the table falls back to the first entry, the horizontal one.
    const auto& hatch = kHatches[brush->log.lbHatch < kHatches.size() ? brush->log.lbHatch : 0];
    width_ = height_ = 8;
    const uint32_t fore = target.rawOfColor(bgraOf(color));
    const uint32_t back = target.rawOfColor(bgraOf(plainColor(dc.state.bkColor)));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool line = (hatch[y] >> (7 - x)) & 1;
        raw_.push_back(line ? fore : back);
        // In transparent mode the gaps between the lines are marked as not painted; at() then
        // returns false and the target keeps its pixel there.
        paints_.push_back(line || dc.state.bkMode == OPAQUE);
      }
    return;
  }
  // Every style other than null, solid and hatched arrives here and needs a pattern bitmap.
  const Bitmap& pattern = *brush->pattern;
  width_ = pattern.width;
  height_ = pattern.height;
  // A monochrome pattern takes the DC's text colour for 0 and background colour for 1.
  const uint32_t zero = target.rawOfColor(bgraOf(plainColor(dc.state.textColor)));
  const uint32_t one = target.rawOfColor(bgraOf(plainColor(dc.state.bkColor)));
  // With equal formats the raw values are copied as they are; otherwise each goes through its
  // colour to the target's nearest form of it.
  const bool same = pattern.sameFormat(target);
  for (LONG y = 0; y < height_; ++y)
    for (LONG x = 0; x < width_; ++x) {
      const uint32_t raw = pattern.rawAt(x, y);
      if (pattern.monochromeDevice())
        raw_.push_back(raw ? one : zero);
      else
        raw_.push_back(same ? raw : target.rawOfColor(pattern.colorOfRaw(raw)));
      paints_.push_back(true);
    }
}

// False means the brush leaves this pixel alone, and then *raw is not written.
bool BrushPaint::at(LONG tx, LONG ty, uint32_t* raw) const {
  if (hollow_) return false;
  if (solid_) {
    *raw = solidRaw_;
    return true;
  }
  // The tile repeats in both directions, also left of and above its origin. With a width of 8 and
  // org_.x at 5, tx = 2 gives wrap(-3, 8), column 5. The index is row by row, the order in which
  // the constructor filled raw_ and paints_.
  const size_t i = static_cast<size_t>(wrap(ty - org_.y, height_) * width_ + wrap(tx - org_.x, width_));
  *raw = raw_[i];
  return paints_[i];
}

void paintRegion(const DeviceContext& dc, Bitmap& target, const RegionData& area, const Brush* brush, DWORD rop) {
  const BYTE code = ropCode(rop);
  const bool usesPattern = ropUsesPattern(code);
  BrushPaint paint(dc, brush, target);
  // A hollow brush stops only operations that depend on the pattern. Code 0x55, which inverts the
  // target, still paints.
  if (usesPattern && paint.hollow()) return;
  const uint32_t mask = pixelMask(target);
  std::vector<uint32_t> row;
  for (const RECT& r : area.rects) {
    const LONG n = r.right - r.left;
    row.resize(static_cast<size_t>(n));
    for (LONG y = r.top; y < r.bottom; ++y) {
      // A plain copy of one colour does not depend on the old pixels, so the row is written
      // without being read first.
      if (code == 0xF0 && paint.solid()) {
        std::fill(row.begin(), row.end(), paint.solidRaw());
        target.writeRaw(r.left, y, n, row.data());
        continue;
      }
      target.readRaw(r.left, y, n, row.data());
      for (LONG i = 0; i < n; ++i) {
        uint32_t p = 0;
        if (usesPattern && !paint.at(r.left + i, y, &p)) continue;
        // There is no source bitmap in this call, so s is 0 throughout.
        row[static_cast<size_t>(i)] = ropTernary(code, p, 0, row[static_cast<size_t>(i)]) & mask;
      }
      target.writeRaw(r.left, y, n, row.data());
    }
  }
}

// Unlike paintRegion, a hollow brush paints nothing here whatever the operation, even one such as
// R2_NOT that ignores the brush colour.
void paintRegionRop2(const DeviceContext& dc, Bitmap& target, const RegionData& area, const Brush* brush) {
  BrushPaint paint(dc, brush, target);
  if (paint.hollow()) return;
  const uint32_t mask = pixelMask(target);
  const int rop2 = dc.state.rop2;
  std::vector<uint32_t> row;
  for (const RECT& r : area.rects) {
    const LONG n = r.right - r.left;
    row.resize(static_cast<size_t>(n));
    for (LONG y = r.top; y < r.bottom; ++y) {
      target.readRaw(r.left, y, n, row.data());
      for (LONG i = 0; i < n; ++i) {
        uint32_t p = 0;
        if (!paint.at(r.left + i, y, &p)) continue;
        row[static_cast<size_t>(i)] = ropBinary(rop2, p, row[static_cast<size_t>(i)]) & mask;
      }
      target.writeRaw(r.left, y, n, row.data());
    }
  }
}

// For a single value already in the target's format. R2_COPYPEN stores it without reading the
// target and without masking, so raw must already fit the pixel depth.
void paintRawRop2(Bitmap& target, const RegionData& area, uint32_t raw, int rop2) {
  const uint32_t mask = pixelMask(target);
  for (const RECT& r : area.rects)
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x)
        target.setRaw(x, y, rop2 == R2_COPYPEN ? raw : ropBinary(rop2, raw, target.rawAt(x, y)) & mask);
}

}  // namespace pf::gdi
