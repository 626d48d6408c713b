// Word wrap, line metrics, hit testing and drawing of the rich edit document.
#include "richedit_layout.h"

#include <algorithm>
#include <cstring>

namespace pf::controls::richedit {
namespace {

// Turns the document's cells into lines with pixel positions and uses them for hit testing, caret
// points and painting. An edit only records a dirty position; the next query or paint runs
// update(), which drops the lines from that paragraph on and lays out everything after it. Fonts
// and character widths are cached by format index until destruction, which relies on the document
// never changing a format under its index. The document is held by reference, so it must outlive
// the layout, and its changes must be reported through changedFrom before lines are used again.
constexpr int kTabSpaces = 4;

bool isDoubleByte(uint16_t code) { return code > 0xFF; }

COLORREF textColourOf(const CHARFORMAT2& f) {
  return (f.dwEffects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : f.crTextColor;
}

}  // namespace

Layout::Layout(const Document& document) : document_(document), dc_(CreateCompatibleDC(nullptr)) {}

// Every use of dc_ selects the old font back, so none of these fonts is still selected when it is
// deleted.
Layout::~Layout() {
  for (FontInfo& f : fonts_)
    if (f.font) DeleteObject(f.font);
  DeleteDC(dc_);
}

void Layout::setWidth(int width) {
  if (width == width_) return;
  width_ = width;
  changedAll();
}

void Layout::changedFrom(size_t pos) {
  // The earliest change wins: 40 followed by 12 leaves 12. When nothing is pending, dirtyFrom_
  // holds an old value and must be ignored.
  dirtyFrom_ = dirty_ ? std::min(dirtyFrom_, pos) : pos;
  dirty_ = true;
}

// Builds the font on first use. The returned reference lasts only until a call with a newer format
// index grows fonts_ and moves its entries.
Layout::FontInfo& Layout::fontOf(uint16_t format) {
  if (format >= fonts_.size()) fonts_.resize(document_.formatCount());
  FontInfo& info = fonts_[format];
  if (info.font) return info;
  const CHARFORMAT2& f = document_.format(format);
  LOGFONT lf{};
  // A negative height asks for character height without internal leading, so 180 twips gives -12.
  // At least 1 is kept because 0 would select a default size.
  lf.lfHeight = -std::max(1, pixelsOfTwips(f.yHeight));
  lf.lfWeight = f.wWeight ? f.wWeight : FW_NORMAL;
  lf.lfItalic = (f.dwEffects & CFE_ITALIC) ? 1 : 0;
  lf.lfUnderline = (f.dwEffects & (CFE_UNDERLINE | CFE_LINK)) ? 1 : 0;
  lf.lfStrikeOut = (f.dwEffects & CFE_STRIKEOUT) ? 1 : 0;
  lf.lfCharSet = f.bCharSet;
  std::strncpy(lf.lfFaceName, f.szFaceName, LF_FACESIZE - 1);
  info.font = CreateFontIndirect(&lf);
  HGDIOBJ old = SelectObject(dc_, info.font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc_, &tm);
  SelectObject(dc_, old);
  info.ascent = tm.tmAscent;
  info.descent = tm.tmDescent;
  return info;
}

int Layout::cellWidth(const Cell& cell) {
  if (cell.code == kParagraphMark) return 0;
  if (cell.code == kObjectCode) return document_.object(cell.object).pixels.cx;
  FontInfo& info = fontOf(cell.format);
  // A tab is four spaces wide wherever it stands, not a jump to a tab stop, and shares the space's
  // cache entry: a 6 pixel space makes a 24 pixel tab. paintLine draws it as four spaces to match.
  const uint16_t measured = cell.code == '\t' ? ' ' : cell.code;
  auto it = info.widths.find(measured);
  if (it == info.widths.end()) {
    HGDIOBJ old = SelectObject(dc_, info.font);
    INT w = 0;
    GetCharWidth32(dc_, measured, measured, &w);
    SelectObject(dc_, old);
    it = info.widths.emplace(measured, w).first;
  }
  return cell.code == '\t' ? it->second * kTabSpaces : it->second;
}

// Takes the largest reach above and below the baseline. A font with ascent 12 and descent 3,
// raised by 4 pixels, needs 16 above and 3 below, so the height is 19. The mark's font counts too,
// which gives a blank paragraph its height.
void Layout::finishLine(Line& line) {
  int ascent = 0, descent = 0;
  auto take = [&](uint16_t format) {
    const FontInfo& info = fontOf(format);
    const int offset = pixelsOfTwips(document_.format(format).yOffset);
    ascent = std::max(ascent, info.ascent + std::max(0, offset));
    descent = std::max(descent, info.descent + std::max(0, -offset));
  };
  // A line without cells borrows the font of the mark before it, or format 0 in an empty document,
  // so the caret still has a height.
  if (line.start == line.end) {
    take(line.start > 0 ? document_.cell(line.start - 1).format : 0);
  }
  for (size_t i = line.start; i < line.end; ++i) {
    const Cell& c = document_.cell(i);
    if (c.code != kObjectCode) {
      take(c.format);
      continue;
    }
    const Embedded& e = document_.object(c.object);
    // An object normally stands on the baseline. With REO_BELOWBASELINE it sinks by the font's
    // descent: 40 pixels high with descent 3 gives 37 above and 3 below.
    const int below = (e.flags & REO_BELOWBASELINE) ? fontOf(c.format).descent : 0;
    descent = std::max(descent, below);
    ascent = std::max(ascent, e.pixels.cy - below);
  }
  line.ascent = ascent;
  line.height = ascent + descent;
}

// Expects `start` at the beginning of a paragraph and before the document's end. Adds its lines
// and moves y past them.
void Layout::layParagraph(size_t start, int& y) {
  const size_t n = document_.size();
  const Para& para = document_.paraAt(start);
  const int right = width_ - pixelsOfTwips(para.rightIndent);
  size_t i = start;
  bool first = true;
  do {
    Line line;
    line.start = i;
    const int indent = pixelsOfTwips(first ? para.startIndent : para.startIndent + para.offset);
    int x = indent;
    size_t lastBreak = 0;
    int widthAtBreak = 0;
    bool endsParagraph = false;
    while (i < n) {
      const Cell& c = document_.cell(i);
      if (c.code == kParagraphMark) {
        ++i;
        endsParagraph = true;
        break;
      }
      const int w = cellWidth(c);
      // A line may break before a double-byte character, and after one or after a space. Other
      // text is kept together while the line has such a point.
      if (i > line.start && (isDoubleByte(c.code))) {
        lastBreak = i;
        widthAtBreak = x;
      }
      // The first cell is placed even when it is wider than the line; otherwise the line would
      // stay empty and the loop would never advance.
      if (x + w > right && i > line.start) {
        // With room for 50 pixels and cells of 10, "ab cdef" overflows at "e" and goes back to the
        // break after the space, so "cdef" starts the next line. Without a break the word is cut
        // at the cell that overflowed. x goes back too, as alignment needs the width actually
        // kept.
        if (lastBreak > line.start) {
          i = lastBreak;
          x = widthAtBreak;
        }
        break;
      }
      x += w;
      ++i;
      if (c.code == ' ' || isDoubleByte(c.code)) {
        lastBreak = i;
        widthAtBreak = x;
      }
    }
    line.end = i;
    line.x = indent;
    // x already includes the indent: with right at 100 and x at 60, centring shifts the line by
    // 20. An overlong line is not shifted left.
    if (para.alignment == PFA_CENTER) line.x += std::max(0, (right - x) / 2);
    if (para.alignment == PFA_RIGHT) line.x += std::max(0, right - x);
    line.y = y;
    finishLine(line);
    y += line.height;
    lines_.push_back(line);
    first = false;
    if (endsParagraph) return;
  } while (i < n);
}

void Layout::update() {
  if (!dirty_) return;
  dirty_ = false;
  // Clamped because the text may have become shorter since the change was reported. Going back to
  // the paragraph's start is needed, since an edit can move earlier breaks in the same paragraph.
  const size_t start = document_.paragraphStart(std::min(dirtyFrom_, document_.size()));
  auto keep = std::lower_bound(lines_.begin(), lines_.end(), start,
                               [](const Line& l, size_t pos) { return l.start < pos; });
  lines_.erase(keep, lines_.end());
  // The last kept line ends where the dirty paragraph starts, so layout continues from its bottom
  // and its end.
  int y = lines_.empty() ? 0 : lines_.back().y + lines_.back().height;
  size_t pos = lines_.empty() ? 0 : lines_.back().end;
  const size_t n = document_.size();
  while (pos < n) {
    layParagraph(pos, y);
    pos = lines_.back().end;
  }
  // An empty document, or one ending with a mark, has an empty line where the caret can go.
  if (n == 0 || document_.cell(n - 1).code == kParagraphMark) {
    Line last;
    last.start = last.end = n;
    last.y = y;
    last.x = pixelsOfTwips(document_.paraAt(n).startIndent);
    finishLine(last);
    lines_.push_back(last);
  }
}

const std::vector<Line>& Layout::lines() {
  update();
  return lines_;
}

int Layout::height() {
  update();
  // lines_ is never empty after update(), as even an empty document gets one line.
  return lines_.back().y + lines_.back().height;
}

size_t Layout::lineOf(size_t pos) {
  update();
  auto it = std::upper_bound(lines_.begin(), lines_.end(), pos, [](size_t p, const Line& l) { return p < l.start; });
  size_t index = it == lines_.begin() ? 0 : static_cast<size_t>(it - lines_.begin()) - 1;
  // A position at the start of a wrapped line belongs to that line, not the previous one.
  return index;
}

size_t Layout::positionAt(POINT point) {
  update();
  auto it = std::upper_bound(lines_.begin(), lines_.end(), point.y, [](int y, const Line& l) { return y < l.y; });
  const Line& line = it == lines_.begin() ? lines_.front() : *(it - 1);
  int x = line.x;
  size_t last = line.end;
  // A point right of the text lands before the mark, not after it in the next paragraph.
  if (last > line.start && document_.cell(last - 1).code == kParagraphMark) --last;
  for (size_t i = line.start; i < last; ++i) {
    const int w = cellWidth(document_.cell(i));
    // The nearer edge wins: for a cell at 20 that is 10 wide, 24 gives the position before it and
    // 25 the one after.
    if (point.x < x + w / 2) return i;
    x += w;
  }
  return last;
}

POINT Layout::pointOf(size_t pos) {
  const Line& line = lines()[lineOf(pos)];
  int x = line.x;
  for (size_t i = line.start; i < pos && i < line.end; ++i) x += cellWidth(document_.cell(i));
  return POINT{x, line.y};
}

void Layout::paintLine(HDC hdc, const Line& line, int top, const Selection& selection) {
  const int baseline = top + line.ascent;
  int x = line.x;
  size_t i = line.start;
  while (i < line.end) {
    const Cell& first = document_.cell(i);
    if (first.code == kParagraphMark) break;
    const bool selected = selection.shown && i >= selection.start && i < selection.end;
    if (first.code == kObjectCode) {
      const Embedded& e = document_.object(first.object);
      const int below = (e.flags & REO_BELOWBASELINE) ? fontOf(first.format).descent : 0;
      RECTL bounds{x, baseline + below - e.pixels.cy, x + e.pixels.cx, baseline + below};
      if (e.view) e.view->Draw(e.aspect, -1, nullptr, nullptr, nullptr, hdc, &bounds, nullptr, nullptr, 0);
      if (selected) {
        RECT r{bounds.left, bounds.top, bounds.right, bounds.bottom};
        InvertRect(hdc, &r);
      }
      x += e.pixels.cx;
      ++i;
      continue;
    }
    size_t end = i;
    int runWidth = 0;
    std::string text;
    while (end < line.end) {
      const Cell& c = document_.cell(end);
      const bool s = selection.shown && end >= selection.start && end < selection.end;
      // A run shares one format and one selection state, so a single font and colour serve one
      // TextOut. The first cell always passes, so each run advances.
      if (c.format != first.format || c.code == kParagraphMark || c.code == kObjectCode || s != selected) break;
      runWidth += cellWidth(c);
      if (c.code == '\t') text.append(kTabSpaces, ' ');
      else appendGbk(c.code, text);
      ++end;
    }
    const CHARFORMAT2& f = document_.format(first.format);
    const FontInfo& info = fontOf(first.format);
    const RECT box{x, top, x + runWidth, top + line.height};
    if (selected) {
      FillRect(hdc, &box, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      if (!(f.dwEffects & CFE_AUTOBACKCOLOR)) {
        HBRUSH back = CreateSolidBrush(f.crBackColor);
        FillRect(hdc, &box, back);
        DeleteObject(back);
      }
      SetTextColor(hdc, textColourOf(f));
    }
    HGDIOBJ old = SelectObject(hdc, info.font);
    // TextOut places the top of the font, hence the step up from the baseline by its ascent. For
    // line top 100, line ascent 16, font ascent 12 and a raise of 4, the text starts at 100.
    TextOut(hdc, x, baseline - info.ascent - pixelsOfTwips(f.yOffset), text.data(), static_cast<int>(text.size()));
    SelectObject(hdc, old);
    x += runWidth;
    i = end;
  }
}

void Layout::paint(HDC hdc, const RECT& client, int scrollY, const Selection& selection, COLORREF background) {
  update();
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(hdc, &client, brush);
  DeleteObject(brush);
  // Run backgrounds are filled separately, so the text itself must not paint over them.
  SetBkMode(hdc, TRANSPARENT);
  const int viewTop = scrollY, viewBottom = scrollY + (client.bottom - client.top);
  auto it = std::upper_bound(lines_.begin(), lines_.end(), viewTop, [](int y, const Line& l) { return y < l.y; });
  // Steps back to the line that crosses the view's top. With lines at 0, 20 and 40 and a scroll of
  // 30, painting starts with the line at 20, drawn 10 pixels above the client area.
  if (it != lines_.begin()) --it;
  for (; it != lines_.end() && it->y < viewBottom; ++it) paintLine(hdc, *it, client.top + it->y - scrollY, selection);
}

}  // namespace pf::controls::richedit
