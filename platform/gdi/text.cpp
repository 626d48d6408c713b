// Text output and measuring: TextOut, ExtTextOut, DrawText, extents, metrics and widths.
// Glyphs are blended into the target with the text colour by their coverage, and, as GDI
// writes text, every pixel written gets alpha 0.
#include "fonts.h"
#include "internal.h"

#include <cstring>

namespace pf::gdi {
namespace {

constexpr int kTabColumns = 8;  // DT_EXPANDTABS stops, in average character widths

// The shared pointers keep the DC and the font alive for the length of a call, which matters
// because a Run points at glyphs owned by the font.
struct TextTarget {
  std::shared_ptr<DeviceContext> dc;
  std::shared_ptr<FontInstance> font;
};

// Either both members are set or `dc` is null, so callers test only `dc` before using the font. A
// DC with no font selected gets the instance for a zeroed LOGFONTA.
TextTarget textTargetOf(HDC hdc) {
  TextTarget t;
  t.dc = dcOf(hdc);
  if (!t.dc) return t;
  LOGFONTA log{};
  if (t.dc->state.font) log = t.dc->state.font->log;
  t.font = fontInstanceFor(log);
  if (!t.font) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    t.dc.reset();
  }
  return t;
}

// One laid-out character: its glyph and its pen position from the start of the run.
struct Placed {
  // Points at what FontInstance::glyph returned, so that reference must stay valid while later
  // characters of the run are looked up.
  const Glyph* glyph = nullptr;
  int x = 0;
  bool underlined = false;  // the DrawText prefix character
};

// `chars` can be shorter than the text, since an expanded tab moves the pen and leaves no entry.
// `width` is the final pen position, not the extent of the ink.
struct Run {
  std::vector<Placed> chars;
  int width = 0;
};

// A character as DrawText lays it out.
struct LayoutChar {
  char32_t code = 0;
  bool prefixed = false;
};

// The pen position after `code` when the text so far is `width` wide.
int advancePen(FontInstance& font, char32_t code, int width, int extra, bool expandTabs) {
  if (expandTabs && code == U'\t') {
    // At least 1, so that the division below never divides by zero. With an average width of 6 the
    // stops are 48 apart: a pen at 10 goes to 48, and one already at 48 goes on to 96. The extra
    // spacing is not added to a tab.
    const int tabWidth = std::max<int>(1, font.metrics().tmAveCharWidth * kTabColumns);
    return (width / tabWidth + 1) * tabWidth;
  }
  return width + font.glyph(code).advance + extra;
}

// Lays out chars[begin, end) with the pen starting at 0, so tab stops count from the start of the
// line. Without expandTabs there is exactly one entry per character, which ExtTextOutA depends on
// when it indexes the run by character.
Run layoutRun(FontInstance& font, const std::vector<LayoutChar>& chars, size_t begin, size_t end, int extra,
              bool expandTabs) {
  Run run;
  for (size_t i = begin; i < end; ++i) {
    if (!(expandTabs && chars[i].code == U'\t'))
      run.chars.push_back(Placed{&font.glyph(chars[i].code), run.width, chars[i].prefixed});
    run.width = advancePen(font, chars[i].code, run.width, extra, expandTabs);
  }
  return run;
}

std::vector<LayoutChar> plainChars(const std::vector<TextChar>& decoded) {
  std::vector<LayoutChar> out;
  out.reserve(decoded.size());
  for (const TextChar& c : decoded) out.push_back(LayoutChar{c.code, false});
  return out;
}

void fillTargetRect(Bitmap& target, const RegionData& clip, const RECT& rect, COLORREF color) {
  // An empty intersection paints nothing, so callers may pass rectangles that lie partly or wholly
  // outside the clip.
  RegionData area = intersect(clip, rect);
  if (!area.empty()) paintRawRop2(target, area, target.rawOfColor(bgraOf(plainColor(color))), R2_COPYPEN);
}

// Mixes the three colour channels and leaves the alpha byte 0. Adding 127 before dividing rounds
// to the nearest value: black over a 255 channel at coverage 128 gives (255 * 127 + 127) / 255 =
// 127. Full coverage returns the source exactly.
uint32_t blend(uint32_t dst, uint32_t src, uint32_t coverage) {
  if (coverage >= 255) return src & 0x00FFFFFF;
  const uint32_t inv = 255 - coverage;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    out |= ((s * coverage + d * inv + 127) / 255) << shift;
  }
  return out;
}

void drawGlyph(Bitmap& target, const RegionData& clip, const Glyph& g, LONG penX, LONG baseline, uint32_t color) {
  // Blank glyphs such as a space have no coverage to read; they only moved the pen during layout.
  if (g.width <= 0 || g.height <= 0) return;
  // `left` counts rightwards from the pen and `top` upwards from the baseline, hence the
  // subtraction.
  const LONG gx = penX + g.left, gy = baseline - g.top;
  const RECT box{gx, gy, gx + g.width, gy + g.height};
  const bool direct = target.bpp == 32;
  forEachSpan(clip, box, [&](LONG y, LONG x0, LONG x1) {
    // Coverage rows are `width` bytes with no padding. The offset by gx lets the loop index
    // coverage with the target's own x, so a glyph cut at its left starts at the right column.
    const uint8_t* cov = g.coverage.data() + static_cast<size_t>(y - gy) * g.width - gx;
    auto* row = reinterpret_cast<uint32_t*>(target.row(y));
    for (LONG x = x0; x < x1; ++x) {
      const uint32_t c = cov[x];
      // Untouched pixels are skipped and not rewritten, because a write would clear their alpha.
      if (c == 0) continue;
      if (direct) {
        row[x] = blend(row[x], color, c);
      } else {
        // Below or beside 32 bits the stored value is not the colour itself, so it is turned into
        // a colour, blended and turned back.
        const uint32_t under = target.colorOfRaw(target.rawAt(x, y));
        target.setRaw(x, y, target.rawOfColor(blend(under, color, c)));
      }
    }
  });
}

// Draws a run whose cell's top-left corner is (left, top) in target coordinates.
void drawRun(const DeviceContext& dc, FontInstance& font, const Run& run, LONG left, LONG top,
             const RegionData& clip) {
  // The target is dereferenced without a check, so callers must first make sure that the DC has
  // one.
  Bitmap& target = *dc.target();
  const TEXTMETRICA& tm = font.metrics();
  // The background goes first, or it would cover the glyphs and lines drawn after it.
  if (dc.state.bkMode == OPAQUE)
    fillTargetRect(target, clip, RECT{left, top, left + run.width, top + tm.tmHeight}, dc.state.bkColor);
  const uint32_t color = bgraOf(plainColor(dc.state.textColor));
  const LONG baseline = top + tm.tmAscent;
  for (const Placed& p : run.chars) drawGlyph(target, clip, *p.glyph, left + p.x, baseline, color);
  const LONG thick = font.lineThickness();
  auto line = [&](LONG x0, LONG x1, LONG y) { fillTargetRect(target, clip, RECT{x0, y, x1, y + thick}, dc.state.textColor); };
  if (font.underline()) line(left, left + run.width, baseline + font.underlinePosition());
  if (font.strikeOut()) line(left, left + run.width, baseline - font.strikeoutPosition());
  for (size_t i = 0; i < run.chars.size(); ++i) {
    if (!run.chars[i].underlined) continue;
    const LONG x0 = left + run.chars[i].x;
    // The line reaches to the next character's pen position, or to the end of the run for the last
    // one, so it includes the extra spacing.
    const LONG x1 = i + 1 < run.chars.size() ? left + run.chars[i + 1].x : left + run.width;
    line(x0, x1, baseline + font.underlinePosition());
  }
}

// A null rectangle leaves the DC's own clip as it is, which is how DT_NOCLIP and text without
// ETO_CLIPPED are handled.
RegionData clipWithin(const DeviceContext& dc, const RECT* logical) {
  RegionData clip = dc.clipOnTarget();
  if (logical) clip = intersect(clip, dc.toTarget(*logical));
  return clip;
}

// The cell's top-left corner in logical coordinates for the DC's text alignment.
POINT alignedOrigin(const DeviceContext& dc, const TEXTMETRICA& tm, LONG x, LONG y, int width) {
  const UINT align = dc.state.textAlign;
  // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE the TA_BOTTOM bit, so the wider value is
  // compared in full and tested first. Centring a 31-pixel run on x = 50 starts it at 50 - 15 =
  // 35.
  if ((align & TA_CENTER) == TA_CENTER) x -= width / 2;
  else if (align & TA_RIGHT) x -= width;
  if ((align & TA_BASELINE) == TA_BASELINE) y -= tm.tmAscent;
  else if (align & TA_BOTTOM) y -= tm.tmHeight;
  return POINT{x, y};
}

// ------------------------------------------------------------------------------------------
// DrawText's layout.

std::vector<LayoutChar> withPrefixes(const std::vector<TextChar>& decoded, UINT format) {
  if (format & DT_NOPREFIX) return plainChars(decoded);
  std::vector<LayoutChar> out;
  bool pending = false;
  for (const TextChar& c : decoded) {
    // The first '&' is held back and marks the next character. In "a&&b" the second one finds
    // `pending` set and is stored as a plain character, giving "a&b". DT_HIDEPREFIX still removes
    // the sign but drops the underline.
    if (c.code == U'&' && !pending) {
      pending = true;
      continue;
    }
    out.push_back(LayoutChar{c.code, pending && c.code != U'&' && !(format & DT_HIDEPREFIX)});
    pending = false;
  }
  return out;
}

// A half-open range of indices into the laid-out characters; begin == end is a blank line, which
// still takes up a line's height.
struct Line {
  size_t begin = 0;
  size_t end = 0;
};

bool isBreakSpace(char32_t c) { return c == U' ' || c == U'\t'; }
bool isWide(char32_t c) { return c >= 0x2E80; }

// Splits one paragraph [begin, end) into lines no wider than `width`: after spaces (which
// the line swallows), beside full-width characters, and inside a word that alone is too wide.
void wrapParagraph(FontInstance& font, const std::vector<LayoutChar>& chars, size_t begin, size_t end, int width,
                   int extra, bool expandTabs, std::vector<Line>& lines) {
  size_t start = begin;
  while (start < end) {
    size_t lastBreak = start;  // a line may end before this index
    size_t i = start;
    int pen = 0;
    for (; i < end; ++i) {
      pen = advancePen(font, chars[i].code, pen, extra, expandTabs);
      // The test i > start puts at least one character on a line even when `width` is smaller than
      // a glyph, so the loop always moves on. Spaces may hang over the edge, since they are
      // trimmed afterwards.
      if (pen > width && i > start && !isBreakSpace(chars[i].code)) break;
      // A break is allowed after a space, after a wide character and before one. For six 12-pixel
      // hanzi in 40 pixels the pen passes the edge at index 3 with lastBreak at 3, so the first
      // line is [0, 3).
      if (isBreakSpace(chars[i].code) || isWide(chars[i].code) || (i + 1 < end && isWide(chars[i + 1].code)))
        lastBreak = i + 1;
    }
    if (i >= end) {
      lines.push_back(Line{start, end});
      return;
    }
    // With no break opportunity on the line, the word is split before the character that did not
    // fit.
    size_t cut = lastBreak > start ? lastBreak : i;
    size_t lineEnd = cut;
    while (lineEnd > start && isBreakSpace(chars[lineEnd - 1].code)) --lineEnd;
    lines.push_back(Line{start, lineEnd});
    start = cut;
    while (start < end && chars[start].code == U' ') ++start;
  }
}

std::vector<Line> breakLines(FontInstance& font, const std::vector<LayoutChar>& chars, UINT format, int width,
                             int extra) {
  std::vector<Line> lines;
  const bool expandTabs = format & DT_EXPANDTABS;
  if (format & DT_SINGLELINE) {
    // Carriage returns and line feeds stay in this range; drawTextImpl removes them before
    // measuring.
    lines.push_back(Line{0, chars.size()});
    return lines;
  }
  size_t start = 0;
  // The index runs one past the end so that the last paragraph, which has no line break after it,
  // is emitted too.
  for (size_t i = 0; i <= chars.size(); ++i) {
    const bool atEnd = i == chars.size();
    if (!atEnd && chars[i].code != U'\r' && chars[i].code != U'\n') continue;
    // An empty paragraph bypasses wrapParagraph, which would add no line for it, and so keeps its
    // blank line.
    if ((format & DT_WORDBREAK) && i > start) wrapParagraph(font, chars, start, i, width, extra, expandTabs, lines);
    else lines.push_back(Line{start, i});
    if (atEnd) break;
    // A "\r\n" pair counts as one break; either character alone also ends a line.
    if (chars[i].code == U'\r' && i + 1 < chars.size() && chars[i + 1].code == U'\n') ++i;
    start = i + 1;
  }
  return lines;
}

std::vector<LayoutChar> ellipsisChars() { return {{U'.'}, {U'.'}, {U'.'}}; }

// The line's characters shortened with "..." to fit `width`, or as they are when they fit.
std::vector<LayoutChar> ellipsised(FontInstance& font, std::vector<LayoutChar> line, UINT format, int width,
                                   int extra, bool expandTabs) {
  auto widthOf = [&](const std::vector<LayoutChar>& c) { return layoutRun(font, c, 0, c.size(), extra, expandTabs).width; };
  if (!(format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) || widthOf(line) <= width) return line;
  std::vector<LayoutChar> tail;
  if (format & DT_PATH_ELLIPSIS) {
    // The tail runs from the last separator to the end, so "C:\\games\\cards\\table.exe" splits
    // into "C:\\games\\cards" and "\\table.exe". Without a separator the tail stays empty and the
    // text is shortened at its end.
    for (size_t i = line.size(); i-- > 0;) {
      if (line[i].code == U'\\' || line[i].code == U'/') {
        tail.assign(line.begin() + static_cast<ptrdiff_t>(i), line.end());
        line.resize(i);
        break;
      }
    }
  }
  std::vector<LayoutChar> dots = ellipsisChars();
  dots.insert(dots.end(), tail.begin(), tail.end());
  // Drops one character at a time from the part before the dots until the whole candidate fits,
  // measuring afresh because tab stops and spacing depend on what is kept.
  while (!line.empty()) {
    std::vector<LayoutChar> candidate = line;
    candidate.insert(candidate.end(), dots.begin(), dots.end());
    if (widthOf(candidate) <= width) return candidate;
    line.pop_back();
  }
  // Nothing before the dots fits, so "...\\table.exe" itself is returned if it fits or else
  // shortened from its end. Passing only DT_END_ELLIPSIS keeps the tail empty there, so this
  // recurses once at most. Without a tail the bare dots are returned even if they are wider than
  // `width`.
  if (!tail.empty()) return ellipsised(font, dots, DT_END_ELLIPSIS, width, extra, expandTabs);
  return dots;
}

int drawTextImpl(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
  TextTarget t = textTargetOf(hdc);
  if (!t.dc) return 0;
  // A null string is accepted only with a count of 0; a negative count would send it to strlen.
  if (!rect || (!text && count != 0)) return failWith(ERROR_INVALID_PARAMETER, 0);
  const int length = count < 0 ? static_cast<int>(std::strlen(text)) : count;
  FontInstance& font = *t.font;
  const TEXTMETRICA& tm = font.metrics();
  const int extra = t.dc->state.charExtra;
  const bool expandTabs = format & DT_EXPANDTABS;
  const int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  const int width = rect->right - rect->left;

  std::vector<LayoutChar> chars = withPrefixes(decodeGbk(text, length), format);
  std::vector<Line> lines = breakLines(font, chars, format, width, extra);
  std::vector<Run> runs;
  int widest = 0;
  for (const Line& l : lines) {
    std::vector<LayoutChar> lineChars(chars.begin() + static_cast<ptrdiff_t>(l.begin),
                                      chars.begin() + static_cast<ptrdiff_t>(l.end));
    // Done before the ellipsis step, so that removed line breaks do not count towards the width.
    if (format & DT_SINGLELINE)
      std::erase_if(lineChars, [](const LayoutChar& c) { return c.code == U'\r' || c.code == U'\n'; });
    lineChars = ellipsised(font, std::move(lineChars), format, width, extra, expandTabs);
    runs.push_back(layoutRun(font, lineChars, 0, lineChars.size(), extra, expandTabs));
    widest = std::max(widest, runs.back().width);
  }
  const int height = lineHeight * static_cast<int>(runs.size());
  int top = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) top = rect->bottom - lineHeight;
  }
  // When the line is moved down, the result also counts the gap above it: a 16-pixel line centred
  // in 80 rows gives 32 + 16 = 48.
  const int result = (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? top - rect->top + height : height;
  // Left and top stay where the caller put them. This returns before the target is looked at, so
  // measuring needs no bitmap and draws nothing.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return result;
  }
  if (!t.dc->target()) return result;
  RegionData clip = clipWithin(*t.dc, (format & DT_NOCLIP) ? nullptr : rect);
  for (size_t i = 0; i < runs.size(); ++i) {
    int left = rect->left;
    // A run wider than the rectangle gives a negative offset and starts left of it, so the clip
    // cuts both of its ends.
    if (format & DT_CENTER) left = rect->left + (width - runs[i].width) / 2;
    else if (format & DT_RIGHT) left = rect->right - runs[i].width;
    POINT p = t.dc->toTarget(left, top + lineHeight * static_cast<int>(i));
    drawRun(*t.dc, font, runs[i], p.x, p.y, clip);
  }
  return result;
}

BOOL extentOf(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  // Arguments are checked before the DC, and `size` is written only on success.
  if (!size || count < 0 || (!text && count > 0)) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  TextTarget t = textTargetOf(hdc);
  if (!t.dc) return FALSE;
  std::vector<LayoutChar> chars = plainChars(decodeGbk(text, count));
  // Tabs are not expanded and '&' has no special meaning here, unlike in DrawText. The extra
  // spacing after the last character is part of the width.
  size->cx = layoutRun(*t.font, chars, 0, chars.size(), t.dc->state.charExtra, false).width;
  size->cy = t.font->metrics().tmHeight;
  return TRUE;
}

// Codes above 0xFF are split into lead byte and trail byte, so 0xD6D0 decodes as one hanzi. A code
// that does not decode to exactly one character is looked up as '?'.
char32_t unicodeOfCode(UINT code) {
  char bytes[2];
  int n = 0;
  if (code > 0xFF) bytes[n++] = static_cast<char>(code >> 8);
  bytes[n++] = static_cast<char>(code & 0xFF);
  std::vector<TextChar> c = decodeGbk(bytes, n);
  return c.size() == 1 ? c[0].code : U'?';
}

}  // namespace
}  // namespace pf::gdi

using namespace pf::gdi;

extern "C" {

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c,
                        const INT* lpDx) {
  // A null string with a count of 0 is allowed, so a caller can fill a rectangle with ETO_OPAQUE
  // and draw no text.
  if (!lpString && c > 0) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  TextTarget t = textTargetOf(hdc);
  if (!t.dc) return FALSE;
  DeviceContext& dc = *t.dc;
  FontInstance& font = *t.font;
  std::vector<TextChar> decoded = decodeGbk(lpString, static_cast<int>(std::min<UINT>(c, 0x7FFFFFFF)));
  Run run = layoutRun(font, plainChars(decoded), 0, decoded.size(), dc.state.charExtra, false);
  // The array has one entry per byte, not per character, and replaces both the glyph advances and
  // the extra spacing. For a hanzi and a letter with {6, 6, 7}, the letter starts at 12 and the
  // run is 19 wide.
  if (lpDx) {
    int pen = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
      run.chars[i].x = pen;
      for (int b = 0; b < decoded[i].length; ++b) pen += lpDx[decoded[i].offset + b];
    }
    run.width = pen;
  }
  const bool updateCp = dc.state.textAlign & TA_UPDATECP;
  // With TA_UPDATECP the x and y arguments are ignored in favour of the DC's current position.
  if (updateCp) {
    x = dc.state.position.x;
    y = dc.state.position.y;
  }
  POINT origin = alignedOrigin(dc, font.metrics(), x, y, run.width);
  // Left-aligned text moves the position to its right end and right-aligned text to its left end,
  // so that the next call continues from there; centred text leaves it alone. This comes before
  // the target check, so the position moves even when nothing can be drawn.
  if (updateCp) {
    const UINT h = dc.state.textAlign & TA_CENTER;
    if (h == TA_LEFT) dc.state.position.x = origin.x + run.width;
    else if (h == TA_RIGHT) dc.state.position.x = origin.x;
  }
  if (!dc.target()) return TRUE;
  const bool clipped = (options & ETO_CLIPPED) && lprect;
  RegionData clip = clipWithin(dc, clipped ? lprect : nullptr);
  // Filled before the run is drawn so that the text lies on top, and regardless of the background
  // mode. The DC's own clip is enough here, because the fill is already limited to the rectangle.
  if ((options & ETO_OPAQUE) && lprect) fillTargetRect(*dc.target(), dc.clipOnTarget(), dc.toTarget(*lprect), dc.state.bkColor);
  POINT p = dc.toTarget(origin.x, origin.y);
  drawRun(dc, font, run, p.x, p.y, clip);
  return TRUE;
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  // Rejected before the cast, which would turn a negative count into a huge unsigned one.
  if (c < 0) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  return ExtTextOutA(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  return drawTextImpl(hdc, lpchText, cchText, lprc, format);
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
  return extentOf(hdc, lpString, c, psizl);
}

BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz) {
  return extentOf(hdc, lpString, c, lpsz);
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) {
  if (!lptm) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  TextTarget t = textTargetOf(hdc);
  if (!t.dc) return FALSE;
  *lptm = t.font->metrics();
  return TRUE;
}

BOOL WINAPI GetCharWidth32A(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  // The upper bound matches the two bytes that unicodeOfCode can split, and keeps ++code from
  // wrapping round. The buffer must hold iLast - iFirst + 1 entries.
  if (!lpBuffer || iLast < iFirst || iLast > 0xFFFF) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  TextTarget t = textTargetOf(hdc);
  if (!t.dc) return FALSE;
  // These are the bare glyph advances, without the DC's extra spacing.
  for (UINT code = iFirst; code <= iLast; ++code) lpBuffer[code - iFirst] = t.font->glyph(unicodeOfCode(code)).advance;
  return TRUE;
}

BOOL WINAPI GetCharWidthA(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  return GetCharWidth32A(hdc, iFirst, iLast, lpBuffer);
}

BOOL WINAPI GetCharABCWidthsA(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC) {
  if (!lpABC || wLast < wFirst || wLast > 0xFFFF) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  TextTarget t = textTargetOf(hdc);
  if (!t.dc) return FALSE;
  for (UINT code = wFirst; code <= wLast; ++code) {
    const Glyph& g = t.font->glyph(unicodeOfCode(code));
    ABC& abc = lpABC[code - wFirst];
    // With advance 6, left 1 and width 4 the parts are 1, 4 and 1; a glyph of width 7 at left 0
    // gives abcC = -1, an overhang. A blank glyph puts its whole advance into abcB, so the sum
    // still equals the advance.
    abc.abcA = g.width > 0 ? g.left : 0;
    abc.abcB = static_cast<UINT>(g.width > 0 ? g.width : g.advance);
    abc.abcC = g.advance - abc.abcA - static_cast<int>(abc.abcB);
  }
  return TRUE;
}

// Stored in the DC and read by later extents, TextOut and DrawText calls. A bad handle returns
// 0x80000000, so that 0 stays usable as a real previous value.
int WINAPI SetTextCharacterExtra(HDC hdc, int extra) {
  auto dc = dcOf(hdc);
  if (!dc) return static_cast<int>(0x80000000);
  int old = dc->state.charExtra;
  dc->state.charExtra = extra;
  return old;
}

int WINAPI GetTextCharacterExtra(HDC hdc) {
  auto dc = dcOf(hdc);
  if (!dc) return static_cast<int>(0x80000000);
  return dc->state.charExtra;
}

}  // extern "C"
