// Block transfers: BitBlt, PatBlt, StretchBlt with its stretch modes, the DIB transfers,
// AlphaBlend, TransparentBlt, and single pixels.
#include "internal.h"
#include "pf/pixelrows.h"

#include <unordered_map>

namespace pf::gdi {
namespace {

// One axis of a transfer: for each destination index, the source range [first, last) it
// reads, in source bitmap coordinates; first == last where the source lies outside the bitmap.
struct Axis {
  // Both are indexed by the offset from the destination rectangle's left or top edge, not by the
  // target coordinate.
  std::vector<LONG> first, last;
};

// Without blocks, or when enlarging, each index reads the one source pixel under its centre: 8
// pixels shrunk to 4 read 1, 3, 5 and 7. With blocks the source is split without gaps: 5 pixels
// shrunk to 2 give [0, 2) and [2, 5). destCount must not be negative, and a zero count gives an
// empty axis.
Axis makeAxis(LONG destCount, LONG srcStart, LONG srcCount, bool flip, bool blocks, LONG srcLimit) {
  Axis a;
  a.first.resize(static_cast<size_t>(destCount));
  a.last.resize(static_cast<size_t>(destCount));
  for (LONG i = 0; i < destCount; ++i) {
    int64_t f, l;
    if (!blocks || destCount >= srcCount) {
      f = (2 * int64_t(i) + 1) * srcCount / (2 * int64_t(destCount));
      l = f + 1;
    } else {
      f = int64_t(i) * srcCount / destCount;
      l = std::max<int64_t>(f + 1, int64_t(i + 1) * srcCount / destCount);
    }
    // Mirrors the range inside the source extent: of 5 pixels, [0, 2) becomes [3, 5). This has to
    // come before srcStart is added.
    if (flip) std::tie(f, l) = std::make_pair(srcCount - l, srcCount - f);
    // Clamping both ends makes a range wholly outside the bitmap empty and shortens one that
    // straddles the edge, so readers need no further bounds test.
    f = std::clamp<int64_t>(f + srcStart, 0, srcLimit);
    l = std::clamp<int64_t>(l + srcStart, 0, srcLimit);
    a.first[static_cast<size_t>(i)] = static_cast<LONG>(f);
    a.last[static_cast<size_t>(i)] = static_cast<LONG>(std::max(f, l));
  }
  return a;
}

// Source pixels as values of the destination, following Windows' conversions: a monochrome
// bitmap takes the destination DC's text colour for 0 and background colour for 1; a colour
// source going to a monochrome bitmap gives 1 where it equals the source DC's background colour.
class SourceConverter {
 public:
  // The tests run from the most special case down; what matches none stays ViaColor. The DIB calls
  // pass no source DC and so skip the background colour comparison. The bitmaps are held by
  // reference and must outlive the converter.
  SourceConverter(const Bitmap& src, const DeviceContext* srcDc, const Bitmap& dst, const DeviceContext& dstDc)
      : src_(src), dst_(dst) {
    zeroColor_ = bgraOf(plainColor(dstDc.state.textColor));
    oneColor_ = bgraOf(plainColor(dstDc.state.bkColor));
    if (src.monochromeDevice() && !dst.monochromeDevice() && dst.bpp != 1) {
      kind_ = Kind::MonoToColor;
      zero_ = dst.rawOfColor(zeroColor_);
      one_ = dst.rawOfColor(oneColor_);
    } else if (dst.monochromeDevice() && src.bpp != 1 && srcDc) {
      kind_ = Kind::ColorToMono;
      srcBack_ = bgraOf(plainColor(srcDc->state.bkColor));
    } else if (src.sameFormat(dst)) {
      kind_ = Kind::Same;
    }
  }

  // Takes a raw source value and returns a raw destination value. The comparison for monochrome
  // targets ignores the top byte, which in a 32-bit source may hold alpha.
  uint32_t operator()(uint32_t raw) {
    switch (kind_) {
      case Kind::Same: return raw;
      case Kind::MonoToColor: return raw ? one_ : zero_;
      case Kind::ColorToMono: return (src_.colorOfRaw(raw) & 0xFFFFFF) == srcBack_ ? 1 : 0;
      default: return fromColor(src_.colorOfRaw(raw));
    }
  }
  // The colour a source pixel shows (what halftoning averages).
  uint32_t colorOf(uint32_t raw) const {
    if (src_.monochromeDevice()) return raw ? oneColor_ : zeroColor_;
    return src_.colorOfRaw(raw);
  }
  // For palette targets rawOfColor searches the whole table, so results are cached by colour. The
  // cache holds good only while the destination's table is unchanged, which is why a converter is
  // made for each transfer.
  uint32_t fromColor(uint32_t bgra) {
    if (dst_.bpp > 8) return dst_.rawOfColor(bgra);
    auto it = cache_.find(bgra);
    if (it != cache_.end()) return it->second;
    return cache_[bgra] = dst_.rawOfColor(bgra);
  }
  bool same() const { return kind_ == Kind::Same; }

 private:
  enum class Kind { Same, MonoToColor, ColorToMono, ViaColor };
  const Bitmap& src_;
  const Bitmap& dst_;
  Kind kind_ = Kind::ViaColor;
  uint32_t zero_ = 0, one_ = 0, zeroColor_ = 0, oneColor_ = 0, srcBack_ = 0;
  std::unordered_map<uint32_t, uint32_t> cache_;
};

// Turns a negative extent into a rectangle with ordered edges and toggles the flag: x = 10 with w
// = -4 gives [6, 10). The flags are toggled and not set, so calling this for the destination and
// then the source cancels out when both are mirrored.
RECT normalized(LONG x, LONG y, LONG w, LONG h, bool* flipX, bool* flipY) {
  if (w < 0) x += w, w = -w, *flipX = !*flipX;
  if (h < 0) y += h, h = -h, *flipY = !*flipY;
  return RECT{x, y, x + w, y + h};
}

// The transfer behind BitBlt, StretchBlt and the DIB calls, in target coordinates.
struct Transfer {
  // The members are references, so a Transfer is built for one runTransfer call and the bitmaps
  // must live through it. src should be a snapshot where it would otherwise be dst, because rows
  // are written while others are still to be read.
  const DeviceContext& dstDc;
  Bitmap& dst;
  RECT dstRect;
  const DeviceContext* srcDc;
  const Bitmap& src;
  RECT srcRect;
  bool flipX, flipY;
  DWORD rop;
  int mode;
};

// Averages the colours of one block, channel by channel, and converts the result to the
// destination's format. The block must not be empty, as its pixel count is the divisor;
// runTransfer skips empty ranges beforehand. Pixels cut off by the bitmap's edge are not counted.
void averageBlock(const Transfer& t, SourceConverter& conv, const Axis& ax, LONG i, LONG rowFirst, LONG rowLast,
                  std::vector<uint32_t>& scratch, uint32_t* out) {
  const LONG c0 = ax.first[static_cast<size_t>(i)], c1 = ax.last[static_cast<size_t>(i)];
  uint64_t sum[4] = {0, 0, 0, 0};
  const uint64_t count = uint64_t(c1 - c0) * uint64_t(rowLast - rowFirst);
  scratch.resize(static_cast<size_t>(c1 - c0));
  for (LONG r = rowFirst; r < rowLast; ++r) {
    t.src.readRaw(c0, r, c1 - c0, scratch.data());
    for (uint32_t raw : scratch) {
      const uint32_t c = conv.colorOf(raw);
      for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
    }
  }
  uint32_t c = 0;
  // Half the count is added to round to nearest: a sum of 21 over 2 pixels gives (21 + 1) / 2 =
  // 11.
  for (int k = 0; k < 4; ++k) c |= static_cast<uint32_t>((sum[k] + count / 2) / count) << (8 * k);
  *out = conv.fromColor(c);
}

// Halftone averages of a span from a 32-bit source of the destination's format: each source
// column is summed down the block's rows once, then each destination pixel adds its columns.
void averageSpan32(const Transfer& t, const Axis& ax, LONG rowFirst, LONG rowLast, LONG x0, LONG x1,
                   std::vector<uint32_t>& columns, uint32_t* out, char* valid) {
  // The axis is indexed from the left edge of the full rectangle, while the span may start further
  // right because of clipping.
  const size_t i0 = static_cast<size_t>(x0 - t.dstRect.left), n = static_cast<size_t>(x1 - x0);
  // Starts as an inverted range, so that if no pixel has a source the test below finds it empty.
  LONG c0 = t.src.width, c1 = 0;
  for (size_t k = 0; k < n; ++k)
    if (ax.first[i0 + k] < ax.last[i0 + k]) c0 = std::min(c0, ax.first[i0 + k]), c1 = std::max(c1, ax.last[i0 + k]);
  if (c0 >= c1) {
    std::fill(valid, valid + n, 0);
    return;
  }
  const size_t channels = 4 * static_cast<size_t>(c1 - c0);
  // assign also clears the sums of the previous span, as the buffer is shared between calls.
  columns.assign(channels, 0);
  for (LONG r = rowFirst; r < rowLast; ++r) {
    const BYTE* p = t.src.row(r) + 4 * c0;
    for (size_t j = 0; j < channels; ++j) columns[j] += p[j];
  }
  uint64_t lastCount = 0;
  double inverse = 0;
  for (size_t k = 0; k < n; ++k) {
    const LONG f = ax.first[i0 + k], l = ax.last[i0 + k];
    if (f >= l) {
      valid[k] = 0;
      continue;
    }
    uint32_t sum[4] = {0, 0, 0, 0};
    for (const uint32_t* c = &columns[4 * static_cast<size_t>(f - c0)], *end = c + 4 * (l - f); c < end; c += 4)
      for (int ch = 0; ch < 4; ++ch) sum[ch] += c[ch];
    const uint64_t count = uint64_t(l - f) * uint64_t(rowLast - rowFirst);
    // Neighbouring blocks often have the same size, so the division is done again only when the
    // count changes. Shrinking 5 columns to 2 gives widths of 2 and 3.
    if (count != lastCount) lastCount = count, inverse = 1.0 / double(count);
    // (sum + count/2) / count rounded down, exactly: the +0.5 keeps the product off integers.
    uint32_t v = 0;
    for (int ch = 0; ch < 4; ++ch)
      v |= static_cast<uint32_t>((double(sum[ch] + count / 2) + 0.5) * inverse) << (8 * ch);
    out[k] = v;
  }
}

// The destination indexes whose source lies inside the bitmap: one run, since the axis is
// monotonic and clamped at both ends.
std::pair<size_t, size_t> insideRun(const Axis& ax) {
  // Trims empty ranges from both ends. If the whole axis lies outside, first and last meet and the
  // run is empty.
  size_t first = 0, last = ax.first.size();
  while (first < last && ax.first[first] >= ax.last[first]) ++first;
  while (last > first && ax.first[last - 1] >= ax.last[last - 1]) --last;
  return {first, last};
}

// A nearest-pixel copy of a span between 32-bit bitmaps of one format, straight from the source
// row through the column map; pixels whose source lies outside the bitmap are left alone.
void copyNearestSpan32(const Transfer& t, const Axis& ax, std::pair<size_t, size_t> inside, LONG row, LONG y, LONG x0,
                       LONG x1) {
  // Intersects the visible span with the run that has a source, both as offsets from the
  // destination's left edge.
  const size_t first = std::max(inside.first, static_cast<size_t>(x0 - t.dstRect.left));
  const size_t last = std::min(inside.second, static_cast<size_t>(x1 - t.dstRect.left));
  if (first >= last) return;
  // Starts at column 0 of the source row, because the axis holds bitmap columns and not offsets
  // into the source rectangle.
  const uint32_t* from = reinterpret_cast<const uint32_t*>(t.src.row(row));
  uint32_t* to = reinterpret_cast<uint32_t*>(t.dst.row(y)) + t.dstRect.left;
  gatherRow(bestPixelPath(), from, ax.first.data() + first, to + first, last - first);
}

// The raster operations of source and destination alone that masked draws use, as plain loops
// over the span; false for every other operation.
bool applySourceOperation(BYTE code, const uint32_t* s, const char* valid, uint32_t* d, size_t n, uint32_t mask) {
  // Each operation gets its own loop, so the choice is made once per span and not per pixel.
  // Entries without a source keep the old d, and the mask confines results to the bits a
  // destination pixel has.
  auto apply = [&](auto op) {
    for (size_t k = 0; k < n; ++k)
      if (valid[k]) d[k] = op(s[k], d[k]) & mask;
    return true;
  };
  switch (code) {
    case 0xCC: return apply([](uint32_t a, uint32_t) { return a; });  // SRCCOPY
    case 0x66: return apply([](uint32_t a, uint32_t b) { return a ^ b; });  // SRCINVERT
    case 0x88: return apply([](uint32_t a, uint32_t b) { return a & b; });  // SRCAND
    case 0xEE: return apply([](uint32_t a, uint32_t b) { return a | b; });  // SRCPAINT
    default: return false;
  }
}

void combineBlock(const Transfer& t, SourceConverter& conv, const Axis& ax, LONG i, LONG rowFirst, LONG rowLast,
                  bool andScans, uint32_t* out) {
  // Starts from the neutral value of the operation: all ones for AND, zero for OR. The pixels are
  // combined after conversion, so for a monochrome source it is the bits of the text and
  // background colours that meet here.
  uint32_t v = andScans ? 0xFFFFFFFFu : 0;
  for (LONG r = rowFirst; r < rowLast; ++r)
    for (LONG c = ax.first[static_cast<size_t>(i)]; c < ax.last[static_cast<size_t>(i)]; ++c) {
      const uint32_t s = conv(t.src.rawAt(c, r));
      v = andScans ? (v & s) : (v | s);
    }
  *out = v & pixelMask(t.dst);
}

// Builds a source map for each axis, then goes through the visible spans. For each one it fills s
// with source pixels already converted to the destination's format, marks in valid which of them
// exist, and combines s with the destination by the raster operation. Two shorter paths serve
// 32-bit bitmaps of one format. Destination pixels whose source lies outside the bitmap stay
// unchanged.
void runTransfer(const Transfer& t) {
  const BYTE code = ropCode(t.rop);
  const LONG dw = t.dstRect.right - t.dstRect.left, dh = t.dstRect.bottom - t.dstRect.top;
  const LONG sw = t.srcRect.right - t.srcRect.left, sh = t.srcRect.bottom - t.srcRect.top;
  // Flips are already resolved by normalized, so only empty rectangles stop here. The axes divide
  // by these extents.
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  const RegionData clip = intersect(t.dstDc.clipOnTarget(), t.dstRect);
  if (clip.empty()) return;
  // Shrinking on one axis is enough. makeAxis goes back to single pixels on an axis that is not
  // shrunk.
  const bool shrinking = dw < sw || dh < sh;
  const bool halftone = t.mode == HALFTONE && shrinking;
  // The AND and OR modes combine the pixels of a monochrome bitmap; a colour bitmap keeps the
  // first pixel of each block that is shrunk into one.
  const bool combining = (t.mode == BLACKONWHITE || t.mode == WHITEONBLACK) && shrinking;
  const bool scans = combining && t.src.bpp == 1;
  const bool firstOfBlock = combining && !scans;
  const bool blocks = halftone || scans || firstOfBlock;
  const Axis ax = makeAxis(dw, t.srcRect.left, sw, t.flipX, blocks, t.src.width);
  const Axis ay = makeAxis(dh, t.srcRect.top, sh, t.flipY, blocks, t.src.height);
  SourceConverter conv(t.src, t.srcDc, t.dst, t.dstDc);
  const bool usesPattern = ropUsesPattern(code);
  auto brush = usesPattern ? currentBrush(t.dstDc) : nullptr;
  BrushPaint paint(t.dstDc, brush.get(), t.dst);
  if (usesPattern && paint.hollow()) return;
  const uint32_t mask = pixelMask(t.dst);
  // Every value in s is already a destination pixel; with all bits of the pixel kept, a copy
  // writes them as they are.
  const bool plainCopy = code == 0xCC && (mask == 0xFFFFFFFFu || (conv.same() && !halftone && !scans));
  // conv.same() with a 32-bit source means that both sides are 32-bit, so channel averages can be
  // stored without any conversion.
  const bool fastAverage = halftone && conv.same() && t.src.bpp == 32;
  // Blocks reduced to their first pixel qualify too, since the copy only reads the axis's first
  // column.
  const bool fastNearest = code == 0xCC && conv.same() && t.src.bpp == 32 && !halftone && !scans;
  const std::pair<size_t, size_t> inside = fastNearest ? insideRun(ax) : std::pair<size_t, size_t>{};

  std::vector<uint32_t> s, d, srcRow, scratch;
  std::vector<char> valid;
  // Enlarging maps several destination rows to one source row, and a clip can cut a row into
  // several spans. Keeping the converted row saves reading it again; this relies on the source not
  // changing during the transfer.
  LONG cachedRow = -1;
  forEachSpan(clip, t.dstRect, [&](LONG y, LONG x0, LONG x1) {
    const LONG j = y - t.dstRect.top;
    const LONG r0 = ay.first[static_cast<size_t>(j)], r1 = ay.last[static_cast<size_t>(j)];
    // No source row for this line, so the destination keeps its pixels.
    if (r0 >= r1) return;
    if (fastNearest) return copyNearestSpan32(t, ax, inside, r0, y, x0, x1);
    const LONG n = x1 - x0;
    s.resize(static_cast<size_t>(n));
    // Reset for each span, as the buffer still holds the marks of the one before.
    valid.assign(static_cast<size_t>(n), 1);
    if (fastAverage) {
      averageSpan32(t, ax, r0, r1, x0, x1, scratch, s.data(), valid.data());
    } else if (halftone || scans) {
      for (LONG k = 0; k < n; ++k) {
        const LONG i = x0 + k - t.dstRect.left;
        if (ax.first[static_cast<size_t>(i)] >= ax.last[static_cast<size_t>(i)]) {
          valid[static_cast<size_t>(k)] = 0;
          continue;
        }
        if (halftone)
          averageBlock(t, conv, ax, i, r0, r1, scratch, &s[static_cast<size_t>(k)]);
        else
          combineBlock(t, conv, ax, i, r0, r1, t.mode == BLACKONWHITE, &s[static_cast<size_t>(k)]);
      }
    } else {
      if (cachedRow != r0) {
        srcRow.resize(static_cast<size_t>(t.src.width));
        t.src.readRaw(0, r0, t.src.width, srcRow.data());
        if (!conv.same())
          for (uint32_t& v : srcRow) v = conv(v);
        cachedRow = r0;
      }
      for (LONG k = 0; k < n; ++k) {
        const LONG i = x0 + k - t.dstRect.left;
        const LONG c = ax.first[static_cast<size_t>(i)];
        if (c >= ax.last[static_cast<size_t>(i)]) {
          valid[static_cast<size_t>(k)] = 0;
          continue;
        }
        s[static_cast<size_t>(k)] = srcRow[static_cast<size_t>(c)];
      }
    }
    // writeRaw stores the whole span, so the short way is open only if each pixel has a source.
    // Otherwise the old destination is read first and merged.
    if (plainCopy && std::all_of(valid.begin(), valid.end(), [](char v) { return v != 0; })) {
      t.dst.writeRaw(x0, y, n, s.data());
      return;
    }
    // The present destination pixels are needed both as an operand and to put back those that are
    // skipped.
    d.resize(static_cast<size_t>(n));
    t.dst.readRaw(x0, y, n, d.data());
    if (!usesPattern && applySourceOperation(code, s.data(), valid.data(), d.data(), static_cast<size_t>(n), mask)) {
      t.dst.writeRaw(x0, y, n, d.data());
      return;
    }
    for (LONG k = 0; k < n; ++k) {
      if (!valid[static_cast<size_t>(k)]) continue;
      uint32_t p = 0;
      // Where the brush paints nothing at this point, the destination pixel is left as it is.
      if (usesPattern && !paint.at(x0 + k, y, &p)) continue;
      d[static_cast<size_t>(k)] = ropTernary(code, p, s[static_cast<size_t>(k)], d[static_cast<size_t>(k)]) & mask;
    }
    t.dst.writeRaw(x0, y, n, d.data());
  });
}

// A 1:1 copy between bitmaps of one format, row by row.
bool fastCopy(const DeviceContext& dstDc, Bitmap& dst, LONG dx, LONG dy, LONG w, LONG h, const Bitmap& src, LONG sx,
              LONG sy) {
  // False means that the caller must use the general path. True also covers the case where nothing
  // lies inside the source and there is nothing to copy.
  if (dst.bpp != 32 || src.bpp != 32) return false;
  // Only the part whose source lies inside the source bitmap.
  const LONG l = std::max<LONG>(0, -sx), t = std::max<LONG>(0, -sy);
  // Together with l and t this cuts the rectangle to the source: with sx = -3, w = 10 and a source
  // 5 wide, l is 3 and r is min(10, 8) = 8, so columns 0 to 4 are read.
  const LONG r = std::min(w, src.width - sx), b = std::min(h, src.height - sy);
  if (l >= r || t >= b) return true;
  const RECT area{dx + l, dy + t, dx + r, dy + b};
  const RegionData clip = intersect(dstDc.clipOnTarget(), area);
  const bool overlapping = &dst == &src;
  std::vector<uint32_t> tmp;
  auto copyRow = [&](LONG y, LONG x0, LONG x1) {
    const uint32_t* from = reinterpret_cast<const uint32_t*>(src.row(y - dy + sy)) + (x0 - dx + sx);
    uint32_t* to = reinterpret_cast<uint32_t*>(dst.row(y)) + x0;
    // memmove and not memcpy, because within one bitmap the source and target parts of a row may
    // overlap.
    std::memmove(to, from, static_cast<size_t>(x1 - x0) * 4);
  };
  // When the source starts at or below the target, copying from the top down reads each row before
  // a later step overwrites it.
  if (!overlapping || sy >= dy) {
    forEachSpan(clip, area, copyRow);
  } else {
    // Copying down within one bitmap: bottom rows first, so no row is read after it is written.
    std::vector<std::tuple<LONG, LONG, LONG>> spans;
    forEachSpan(clip, area, [&](LONG y, LONG x0, LONG x1) { spans.emplace_back(y, x0, x1); });
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) copyRow(std::get<0>(*it), std::get<1>(*it), std::get<2>(*it));
  }
  return true;
}

// A copy of the source when it is the destination itself, so that a transfer reads the
// pixels as they were before it started.
std::shared_ptr<Bitmap> snapshotIfSame(const Bitmap& src, const Bitmap& dst) {
  if (&src != &dst) return nullptr;
  // Keeps dibSection so that the copy has the same stride and the row copies below fit. The copy
  // is top-down whatever the source is, so rows are taken one at a time through row().
  auto copy = Bitmap::create(src.width, src.height, src.bpp, true, src.dibSection);
  if (!copy) return nullptr;
  copy->colors = src.colors;
  copy->rgb565 = src.rgb565;
  for (LONG y = 0; y < src.height; ++y) std::memcpy(copy->row(y), src.row(y), static_cast<size_t>(src.stride));
  return copy;
}

bool transfer(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
              int hSrc, DWORD rop, bool stretch) {
  auto dd = dcOf(hdcDest);
  if (!dd) return false;
  const auto& dst = dd->target();
  if (!dst) return failWith(ERROR_INVALID_HANDLE, false);
  const BYTE code = ropCode(rop);
  bool flipX = false, flipY = false;
  const POINT dp = dd->toTarget(xDest, yDest);
  const RECT dstRect = normalized(dp.x, dp.y, wDest, hDest, &flipX, &flipY);
  // Operations without a source are painted with the brush alone and return before hdcSrc is
  // looked at; PatBlt depends on this, as it passes null there.
  if (!ropUsesSource(code)) {
    auto brush = currentBrush(*dd);
    paintRegion(*dd, *dst, intersect(dd->clipOnTarget(), dstRect), brush.get(), rop);
    return true;
  }
  auto sd = dcOf(hdcSrc);
  if (!sd) return false;
  const auto& srcTarget = sd->target();
  if (!srcTarget) return failWith(ERROR_INVALID_HANDLE, false);
  const POINT sp = sd->toTarget(xSrc, ySrc);
  if (!stretch && code == 0xCC && srcTarget->sameFormat(*dst) &&
      fastCopy(*dd, *dst, dstRect.left, dstRect.top, dstRect.right - dstRect.left, dstRect.bottom - dstRect.top,
               *srcTarget, sp.x, sp.y))
    return true;
  // Made only after fastCopy had its chance, because that handles one bitmap as both sides by its
  // copying order and needs no second buffer.
  auto snapshot = snapshotIfSame(*srcTarget, *dst);
  const Bitmap& src = snapshot ? *snapshot : *srcTarget;
  // Uses the same flags as the destination call above, so that mirroring both rectangles cancels
  // out.
  const RECT srcRect = normalized(sp.x, sp.y, stretch ? wSrc : wDest, stretch ? hSrc : hDest, &flipX, &flipY);
  runTransfer(Transfer{*dd, *dst, dstRect, sd.get(), src, srcRect, flipX, flipY, rop, dd->state.stretchMode});
  return true;
}

// Holds shared pointers so that DCs and bitmaps live through the whole call. src may be a private
// copy rather than the bitmap selected in sd.
struct Sources {
  std::shared_ptr<DeviceContext> dd, sd;
  std::shared_ptr<Bitmap> dst, src;
  RECT dstRect, srcRect;
};

// The common checks of AlphaBlend and TransparentBlt: positive sizes and, for the source,
// a rectangle inside its bitmap.
bool prepareSources(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs,
                    Sources* out) {
  out->dd = dcOf(hdcDest);
  out->sd = dcOf(hdcSrc);
  if (!out->dd || !out->sd) return false;
  out->dst = out->dd->target();
  out->src = out->sd->target();
  if (!out->dst || !out->src) return failWith(ERROR_INVALID_HANDLE, false);
  // Unlike the stretching calls, these two do not mirror: a negative extent is an error. Zero
  // passes this test.
  if (wd < 0 || hd < 0 || ws < 0 || hs < 0) return failWith(ERROR_INVALID_PARAMETER, false);
  const POINT dp = out->dd->toTarget(xd, yd), sp = out->sd->toTarget(xs, ys);
  out->dstRect = RECT{dp.x, dp.y, dp.x + wd, dp.y + hd};
  out->srcRect = RECT{sp.x, sp.y, sp.x + ws, sp.y + hs};
  // Checked in bitmap coordinates, after the DC's mapping. The pixel loops rely on it, as they
  // read the source without testing for empty ranges.
  if (sp.x < 0 || sp.y < 0 || out->srcRect.right > out->src->width || out->srcRect.bottom > out->src->height)
    return failWith(ERROR_INVALID_PARAMETER, false);
  // Replaces the source with a copy when both DCs share one bitmap, so pixels already drawn are
  // not read back as source.
  if (auto copy = snapshotIfSame(*out->src, *out->dst)) out->src = copy;
  return true;
}

// Calls f(y, x, sourceX, sourceY) for every visible destination pixel, sampling the nearest
// source pixel.
template <class F>
void forEachMappedPixel(const Sources& s, F f) {
  const LONG dw = s.dstRect.right - s.dstRect.left, dh = s.dstRect.bottom - s.dstRect.top;
  const LONG sw = s.srcRect.right - s.srcRect.left, sh = s.srcRect.bottom - s.srcRect.top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  // With blocks off, each index maps to one pixel, so first alone is enough here.
  const Axis ax = makeAxis(dw, s.srcRect.left, sw, false, false, s.src->width);
  const Axis ay = makeAxis(dh, s.srcRect.top, sh, false, false, s.src->height);
  const RegionData clip = intersect(s.dd->clipOnTarget(), s.dstRect);
  forEachSpan(clip, s.dstRect, [&](LONG y, LONG x0, LONG x1) {
    const LONG sy = ay.first[static_cast<size_t>(y - s.dstRect.top)];
    for (LONG x = x0; x < x1; ++x) f(y, x, ax.first[static_cast<size_t>(x - s.dstRect.left)], sy);
  });
}

// The source pixels a destination span reads, nearest first: the row itself when the sizes
// match, else gathered into `scratch`.
class SourceRow {
 public:
  // centred chooses the sampling: 8 columns shrunk to 4 read 1, 3, 5 and 7 when set, and 0, 2, 4
  // and 6 when not. The axis is built only if the widths differ.
  SourceRow(const Sources& s, bool centred) : s_(s), centred_(centred) {
    const LONG dw = s.dstRect.right - s.dstRect.left, sw = s.srcRect.right - s.srcRect.left;
    if (dw != sw) ax_ = makeAxis(dw, s.srcRect.left, sw, false, false, s.src->width);
  }
  // Returns a pointer to x1 - x0 pixels, either straight into the bitmap or into scratch_. In the
  // second case the next call overwrites it, so use it before asking for another span. Only for
  // 32-bit sources, as the row is read as whole 32-bit values.
  const uint32_t* span(LONG y, LONG x0, LONG x1) {
    const LONG dh = s_.dstRect.bottom - s_.dstRect.top, sh = s_.srcRect.bottom - s_.srcRect.top;
    const LONG j = y - s_.dstRect.top;
    const LONG sy = centred_ && dh != sh ? (2 * int64_t(j) + 1) * sh / (2 * int64_t(dh)) : int64_t(j) * sh / dh;
    // sy is an offset within the source rectangle, so its top is added here; the column offset is
    // added in the same way below.
    const uint32_t* from = reinterpret_cast<const uint32_t*>(s_.src->row(s_.srcRect.top + sy));
    const LONG dw = s_.dstRect.right - s_.dstRect.left, sw = s_.srcRect.right - s_.srcRect.left;
    if (dw == sw) return from + s_.srcRect.left + (x0 - s_.dstRect.left);
    scratch_.resize(static_cast<size_t>(x1 - x0));
    for (LONG x = x0; x < x1; ++x) {
      const LONG i = x - s_.dstRect.left;
      const LONG sx = centred_ ? ax_.first[static_cast<size_t>(i)] : s_.srcRect.left + int64_t(i) * sw / dw;
      scratch_[static_cast<size_t>(x - x0)] = from[sx];
    }
    return scratch_.data();
  }

 private:
  const Sources& s_;
  bool centred_;
  Axis ax_;
  std::vector<uint32_t> scratch_;
};

void alphaBlend32(const Sources& s, uint32_t constant, bool perPixel) {
  const RegionData clip = intersect(s.dd->clipOnTarget(), s.dstRect);
  // Takes the start of each source step and not its centre, unlike transparent32.
  SourceRow source(s, false);
  const PixelPath path = bestPixelPath();
  forEachSpan(clip, s.dstRect, [&](LONG y, LONG x0, LONG x1) {
    uint32_t* to = reinterpret_cast<uint32_t*>(s.dst->row(y)) + x0;
    blendRow(path, source.span(y, x0, x1), to, static_cast<size_t>(x1 - x0), constant, perPixel);
  });
}

void transparent32(const Sources& s, uint32_t key) {
  const LONG dw = s.dstRect.right - s.dstRect.left, dh = s.dstRect.bottom - s.dstRect.top;
  // Leaves before SourceRow is used when any extent is zero, since its span divides by the
  // destination size.
  if (dw <= 0 || dh <= 0 || s.srcRect.right <= s.srcRect.left || s.srcRect.bottom <= s.srcRect.top) return;
  const RegionData clip = intersect(s.dd->clipOnTarget(), s.dstRect);
  SourceRow source(s, true);
  const PixelPath path = bestPixelPath();
  forEachSpan(clip, s.dstRect, [&](LONG y, LONG x0, LONG x1) {
    uint32_t* to = reinterpret_cast<uint32_t*>(s.dst->row(y)) + x0;
    keyedCopyRow(path, source.span(y, x0, x1), to, static_cast<size_t>(x1 - x0), key);
  });
}

}  // namespace
}  // namespace pf::gdi

using namespace pf::gdi;

extern "C" {

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return transfer(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop, false) ? TRUE : FALSE;
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop) {
  return transfer(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop, true) ? TRUE : FALSE;
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  // Refused because there is no source DC from which transfer could read.
  if (ropUsesSource(ropCode(rop))) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  return transfer(hdc, x, y, w, h, nullptr, 0, 0, 0, 0, rop, false) ? TRUE : FALSE;
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                         int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
                         DWORD rop) {
  auto dd = dcOf(hdc);
  if (!dd) return 0;
  if (iUsage != DIB_RGB_COLORS) return failWith(ERROR_INVALID_PARAMETER, 0);
  auto src = Bitmap::view(lpbmi, lpBits);
  if (!src || !dd->target()) return 0;
  bool flipX = false, flipY = false;
  const POINT dp = dd->toTarget(xDest, yDest);
  const RECT dstRect = normalized(dp.x, dp.y, DestWidth, DestHeight, &flipX, &flipY);
  // DIB coordinates start at the bottom row of a bottom-up DIB.
  const LONG top = src->topDown ? ySrc : src->height - ySrc - SrcHeight;
  // top counts from the picture's top edge: in a bottom-up DIB of 100 rows, ySrc = 0 with 20 rows
  // selects rows 80 to 99.
  const RECT srcRect = normalized(xSrc, top, SrcWidth, SrcHeight, &flipX, &flipY);
  // No source DC is passed, so a colour DIB drawn to a monochrome bitmap is matched to its nearest
  // table entry and not compared with a background colour.
  runTransfer(Transfer{*dd, *dd->target(), dstRect, nullptr, *src, srcRect, flipX, flipY, rop, dd->state.stretchMode});
  return std::abs(SrcHeight);
}

int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                             UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
  auto dd = dcOf(hdc);
  if (!dd) return 0;
  // The limits let the unsigned arguments be cast to LONG and added up below without overflow.
  if (!lpbmi || ColorUse != DIB_RGB_COLORS || w > 0x7FFF || h > 0x7FFF || cLines > 0x7FFF || StartScan > 0x7FFF)
    return failWith(ERROR_INVALID_PARAMETER, 0);
  // The buffer holds cLines scan lines from StartScan on: a DIB of that many rows.
  const BITMAPINFOHEADER& h0 = lpbmi->bmiHeader;
  const size_t tableBytes = h0.biBitCount <= 8 ? (h0.biClrUsed ? std::min<DWORD>(h0.biClrUsed, 256) : (1u << h0.biBitCount)) * sizeof(RGBQUAD)
                            : h0.biCompression == BI_BITFIELDS ? 3 * sizeof(DWORD) : 0;
  // Room for the largest table, zeroed, so that view can read a full 256 entries whatever was
  // copied in.
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  std::memcpy(info.data(), lpbmi, sizeof(BITMAPINFOHEADER) + tableBytes);
  BITMAPINFO* part = reinterpret_cast<BITMAPINFO*>(info.data());
  part->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  const bool topDown = h0.biHeight < 0;
  // The band's own line count replaces the full height, as view must not reach past the lines
  // present in the buffer. The sign is kept because it tells the row order. With cLines of 0 the
  // height is 0, view refuses it, and the call returns 0.
  part->bmiHeader.biHeight = topDown ? -static_cast<LONG>(cLines) : static_cast<LONG>(cLines);
  auto src = Bitmap::view(part, lpvBits);
  if (!src || !dd->target()) return 0;
  const LONG lines = static_cast<LONG>(cLines), start = static_cast<LONG>(StartScan);
  // Places the requested rectangle relative to the band, often partly outside it. For a bottom-up
  // DIB with ySrc = 0, h = 100 and a band of 20 lines from scan 40, top is 60 - 100 = -40, so band
  // rows 0 to 19 land on destination rows 40 to 59. runTransfer leaves the other rows alone, which
  // lets a picture be drawn band by band.
  const LONG top = topDown ? ySrc - start : start + lines - (ySrc + static_cast<LONG>(h));
  bool flipX = false, flipY = false;
  const POINT dp = dd->toTarget(xDest, yDest);
  const RECT dstRect = normalized(dp.x, dp.y, static_cast<LONG>(w), static_cast<LONG>(h), &flipX, &flipY);
  const RECT srcRect{xSrc, top, xSrc + static_cast<LONG>(w), top + static_cast<LONG>(h)};
  runTransfer(Transfer{*dd, *dd->target(), dstRect, nullptr, *src, srcRect, false, false, SRCCOPY, COLORONCOLOR});
  return lines;
}

BOOL WINAPI AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                       int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn) {
  // Source-over is the one operation accepted, and AC_SRC_ALPHA the one format flag.
  if (ftn.BlendOp != AC_SRC_OVER || (ftn.AlphaFormat & ~AC_SRC_ALPHA)) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  Sources s;
  if (!prepareSources(hdcDest, xoriginDest, yoriginDest, wDest, hDest, hdcSrc, xoriginSrc, yoriginSrc, wSrc, hSrc, &s))
    return FALSE;
  // Per-pixel alpha needs a 32-bit source; other sources blend with the constant alone.
  const bool perPixel = (ftn.AlphaFormat & AC_SRC_ALPHA) && s.src->bpp == 32;
  const uint32_t constant = ftn.SourceConstantAlpha;
  // Only this pairing can work on whole rows in place. Other formats go pixel by pixel through
  // colours below.
  if (s.dst->bpp == 32 && s.src->bpp == 32) {
    alphaBlend32(s, constant, perPixel);
    return TRUE;
  }
  SourceConverter conv(*s.src, s.sd.get(), *s.dst, *s.dd);
  forEachMappedPixel(s, [&](LONG y, LONG x, LONG sx, LONG sy) {
    // colorOf gives the colour shown, so a monochrome source is blended using the destination DC's
    // text and background colours.
    const uint32_t sc = conv.colorOf(s.src->rawAt(sx, sy));
    const uint32_t dc = s.dst->colorOfRaw(s.dst->rawAt(x, y));
    s.dst->setRaw(x, y, conv.fromColor(blendPixel(sc, dc, constant, perPixel)));
  });
  return TRUE;
}

BOOL WINAPI GdiAlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                          int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn) {
  return AlphaBlend(hdcDest, xoriginDest, yoriginDest, wDest, hDest, hdcSrc, xoriginSrc, yoriginSrc, wSrc, hSrc, ftn);
}

BOOL WINAPI TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                           int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent) {
  Sources s;
  if (!prepareSources(hdcDest, xoriginDest, yoriginDest, wDest, hDest, hdcSrc, xoriginSrc, yoriginSrc, wSrc, hSrc, &s))
    return FALSE;
  const uint32_t key = bgraOf(plainColor(crTransparent));
  if (s.dst->bpp == 32 && s.src->bpp == 32) {
    transparent32(s, key & 0xFFFFFF);
    return TRUE;
  }
  SourceConverter conv(*s.src, s.sd.get(), *s.dst, *s.dd);
  forEachMappedPixel(s, [&](LONG y, LONG x, LONG sx, LONG sy) {
    const uint32_t raw = s.src->rawAt(sx, sy);
    // Compares the colour shown without its top byte, so alpha in a 32-bit source does not hide a
    // match. Matching pixels leave the destination untouched.
    if ((conv.colorOf(raw) & 0xFFFFFF) == key) return;
    // Converts the raw value and not the colour, so that the monochrome rules apply as they do in
    // a BitBlt.
    s.dst->setRaw(x, y, conv(raw));
  });
  return TRUE;
}

BOOL WINAPI GdiTransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                              int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent) {
  return TransparentBlt(hdcDest, xoriginDest, yoriginDest, wDest, hDest, hdcSrc, xoriginSrc, yoriginSrc, wSrc, hSrc,
                        crTransparent);
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto dc = dcOf(hdc);
  if (!dc || !dc->target()) return CLR_INVALID;
  const POINT p = dc->toTarget(x, y);
  if (!dc->clipOnTarget().contains(p.x, p.y)) return CLR_INVALID;
  Bitmap& b = *dc->target();
  // At 32 bits rawOfColor returns the colour unchanged, so the top byte is cleared here to store
  // it as zero.
  const uint32_t raw = b.rawOfColor(bgraOf(plainColor(color))) & (b.bpp == 32 ? 0x00FFFFFFu : 0xFFFFFFFFu);
  b.setRaw(p.x, p.y, raw);
  // Returns the colour actually stored, which may differ from the one asked for: in a 16-bit
  // bitmap a red of 128 is kept as 16 and comes back as 132.
  return colorrefOf(b.colorOfRaw(raw));
}

BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  auto dc = dcOf(hdc);
  if (!dc || !dc->target()) return CLR_INVALID;
  const POINT p = dc->toTarget(x, y);
  if (!dc->clipOnTarget().contains(p.x, p.y)) return CLR_INVALID;
  const Bitmap& b = *dc->target();
  // The top byte is dropped, since a 32-bit bitmap may hold alpha there and it is not part of the
  // colour returned.
  return colorrefOf(b.colorOfRaw(b.rawAt(p.x, p.y)) & 0xFFFFFF);
}

}  // extern "C"
