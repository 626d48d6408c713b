// The rich edit window class ("RichEdit20A", and "RichEdit20W" as the same control): its
// messages, the mouse and keyboard, the clipboard, scrolling, links and streams.
#include "richedit_control.h"
#include "internal.h"
#include "rtf.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace pf::controls::richedit {
namespace {

// Document limit from construction until EM_LIMITTEXT or EM_EXLIMITTEXT sets another.
constexpr size_t kDefaultLimit = 32767;
// The limit that takes effect when either limit message passes 0.
constexpr size_t kLimitWhenZero = 65536;
// Pixels kept free at the left and right of the text. Going from client to layout coordinates
// takes it off x, going back adds it; y has no inset, only the scroll offset.
constexpr int kInset = 1;
constexpr int kWheelLines = 3;
// In pixels: the overlap left between two pages when scrolling, and the smallest page.
constexpr int kScrollLine = 16;
// A stream read in is refused beyond this size.
constexpr size_t kMaxStreamBytes = 64u << 20;
constexpr LONG kStreamBlock = 4096;

// Codes above 0xFF are two-byte characters and count as word characters, except the object code.
// The test against 0xFF also keeps the argument of isalnum within the range it accepts.
bool isWordCode(uint16_t code) {
  return code > 0xFF ? code != kObjectCode : (std::isalnum(code) || code == '_');
}

// Any negative position means the end of the document. With 10 cells, -1 and 25 both give 10, and
// 4 stays 4.
size_t clampPos(const Control& c, LONG pos) {
  return pos < 0 ? c.document.size() : std::min(static_cast<size_t>(pos), c.document.size());
}

// What text put at `pos` takes from its neighbour; a link never extends to what follows it.
CHARFORMAT2 formatBefore(const Control& c, size_t pos) {
  const Document& d = c.document;
  // Position 0 has no character before it, so the first character lends its format; an empty
  // document falls back to the default format.
  CHARFORMAT2 f = d.size() == 0 ? c.defaultFormat : d.formatAt(pos > 0 ? pos - 1 : 0);
  f.dwEffects &= ~CFE_LINK;
  return f;
}

HWND parentOf(HWND hwnd) { return GetParent(hwnd); }

// The link under a client point, if any.
bool linkAt(Control& c, POINT client, CHARRANGE& range) {
  // Layout coordinates start at the top of the whole text: with scrollY 40, client point (11, 5)
  // becomes (10, 45).
  POINT docPoint{client.x - kInset, client.y + c.scrollY};
  const size_t pos = c.layout.positionAt(docPoint);
  const Document& d = c.document;
  // The character under the point: the position found, or the one before when the point is
  // on its right half.
  size_t at = pos;
  if (at < d.size()) {
    POINT p = c.layout.pointOf(at);
    if (docPoint.x < p.x && at > 0) --at;
  } else if (at > 0) {
    --at;
  }
  if (at >= d.size() || !(d.formatAt(at).dwEffects & CFE_LINK) || d.cell(at).code == kParagraphMark) return false;
  const POINT start = c.layout.pointOf(at);
  // positionAt gives a position even for a point beside the text, so the point must also lie
  // within the width of the character. One at x 20 with width 8 takes x from 20 to 27.
  if (docPoint.x < start.x || docPoint.x >= start.x + c.layout.widthAt(at)) return false;
  // The range grows both ways over neighbouring link characters and stops at a paragraph mark, so
  // two links that touch are reported as one range.
  size_t from = at, to = at + 1;
  while (from > 0 && (d.formatAt(from - 1).dwEffects & CFE_LINK) && d.cell(from - 1).code != kParagraphMark) --from;
  while (to < d.size() && (d.formatAt(to).dwEffects & CFE_LINK) && d.cell(to).code != kParagraphMark) ++to;
  range = CHARRANGE{static_cast<LONG>(from), static_cast<LONG>(to)};
  return true;
}

// EN_LINK for a mouse message over a link; true when the parent answered nonzero.
bool notifyLink(Control& c, UINT message, WPARAM wParam, LPARAM lParam, POINT client) {
  // The parent hears about links only after asking for them through EM_SETEVENTMASK.
  if (!(c.eventMask & ENM_LINK)) return false;
  HWND parent = parentOf(c.hwnd);
  CHARRANGE range{};
  if (!parent || !linkAt(c, client, range)) return false;
  ENLINK link{};
  link.nmhdr.hwndFrom = c.hwnd;
  link.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(c.hwnd));
  link.nmhdr.code = EN_LINK;
  link.msg = message;
  link.wParam = wParam;
  link.lParam = lParam;
  link.chrg = range;
  return SendMessage(parent, WM_NOTIFY, link.nmhdr.idFrom, reinterpret_cast<LPARAM>(&link)) != 0;
}

// Marks web addresses in the paragraphs of [from, to) as links.
void detectUrls(Control& c, size_t from, size_t to) {
  // These must stay in lower case: the document's characters are lowered before they are compared,
  // the prefixes are not.
  static constexpr const char* kPrefixes[] = {"http://", "https://", "ftp://", "www.", "mailto:"};
  Document& d = c.document;
  const size_t start = d.paragraphStart(from), stop = d.paragraphEnd(to);
  CHARFORMAT link{};
  link.cbSize = sizeof(link);
  // The mask names the link effect alone, so face, size and colour of the text stay as they are.
  link.dwMask = CFM_LINK;
  link.dwEffects = CFE_LINK;
  for (size_t i = start; i < stop;) {
    const bool wordStart = i == start || !isWordCode(d.cell(i - 1).code);
    size_t prefixLength = 0;
    for (const char* prefix : kPrefixes) {
      const size_t n = std::strlen(prefix);
      // The length check keeps the loop below from reading cells beyond the end of the range.
      bool match = wordStart && i + n <= stop;
      for (size_t k = 0; match && k < n; ++k)
        match = d.cell(i + k).code < 0x80 && std::tolower(d.cell(i + k).code) == prefix[k];
      if (match) prefixLength = n;
    }
    if (!prefixLength) {
      ++i;
      continue;
    }
    size_t end = i + prefixLength;
    // The address runs over printable ASCII up to a space, an angle bracket or a quote. The lower
    // bound is tested before strchr, which would otherwise match a zero code against the string's
    // own terminator.
    while (end < stop && d.cell(end).code > 0x20 && d.cell(end).code < 0x7F && !std::strchr("<>\"", d.cell(end).code))
      ++end;
    // A bare prefix with nothing after it is not made a link. Either way the search goes on after
    // the stretch just read.
    if (end > i + prefixLength) d.setFormat(i, end, link);
    i = end;
  }
}

// `mark` is what a paragraph mark turns into: "\r\n" for the clipboard, "\r" for EM_GETSELTEXT.
std::string selectedText(const Control& c, const char* mark) { return c.document.text(c.selStart(), c.selEnd(), mark); }

void copyToClipboard(Control& c) {
  // With nothing selected the clipboard keeps what it holds, since it is not opened or emptied.
  if (c.selStart() == c.selEnd()) return;
  const std::string text = selectedText(c, "\r\n");
  if (!OpenClipboard(c.hwnd)) return;
  EmptyClipboard();
  // CF_TEXT needs movable memory and a terminating zero, hence the extra byte.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (block) {
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    // Once SetClipboardData succeeds the system owns the block, so it is freed here only on
    // failure.
    if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
  }
  CloseClipboard();
}

void pasteFromClipboard(Control& c) {
  if (c.readOnly() || !OpenClipboard(c.hwnd)) return;
  HANDLE data = GetClipboardData(CF_TEXT);
  std::string text;
  if (data) {
    const char* p = static_cast<const char*>(GlobalLock(data));
    // The block's size bounds the search for the terminator, so a block without one is not read
    // past its end. The handle stays the clipboard's and is not freed here.
    if (p) text.assign(p, strnlen(p, GlobalSize(data)));
    GlobalUnlock(data);
  }
  CloseClipboard();
  // The text has been copied out by now, so the clipboard is closed before the document changes.
  // Empty text leaves the selection in place instead of deleting it.
  if (!text.empty()) c.replaceSelection(text);
}

// Applies a change to all text, to the default format or to the selection, as the flags say.
// Returns 1 when it was taken and 0 for a missing or wrongly sized structure.
LRESULT setCharFormat(Control& c, WPARAM flags, const CHARFORMAT* change) {
  // Both structures arrive through the same pointer type; cbSize is what tells them apart.
  if (!change || (change->cbSize != sizeof(CHARFORMAT) && change->cbSize != sizeof(CHARFORMAT2))) return 0;
  Document& d = c.document;
  if (flags & SCF_ALL) {
    d.setFormat(0, d.size(), *change);
    // The insertion and default formats change along with the text, so what is typed next matches
    // it.
    c.insertion = mergedFormat(c.insertion, *change);
    c.defaultFormat = mergedFormat(c.defaultFormat, *change);
    c.changed(0);
    return 1;
  }
  // Without SCF_SELECTION only the default changes and existing text keeps its formats. An empty
  // document has no text to take a format from, so there the insertion format follows too.
  if (!(flags & SCF_SELECTION)) {
    c.defaultFormat = mergedFormat(c.defaultFormat, *change);
    if (d.size() == 0) c.insertion = c.defaultFormat;
    return 1;
  }
  // These are local copies, so widening them to a word does not move the selection. With the caret
  // at 2 in "bold text" the range becomes 0 to 4.
  size_t from = c.selStart(), to = c.selEnd();
  if (from == to && (flags & SCF_WORD)) {
    // An empty selection inside a word formats the word; elsewhere only what comes next.
    if (from > 0 && from < d.size() && isWordCode(d.cell(from - 1).code) && isWordCode(d.cell(from).code)) {
      while (from > 0 && isWordCode(d.cell(from - 1).code)) --from;
      while (to < d.size() && isWordCode(d.cell(to).code)) ++to;
    }
  }
  if (from == to) {
    // No text changes here, so no new layout is needed; replaceSelection uses this format for the
    // next insertion.
    c.insertion = mergedFormat(c.insertion, *change);
    return 1;
  }
  d.setFormat(from, to, *change);
  c.changed(from);
  return 1;
}

// The format of the selection: the fields the same over all of it are in the mask.
LRESULT getCharFormat(Control& c, WPARAM flags, CHARFORMAT* out) {
  if (!out || (out->cbSize != sizeof(CHARFORMAT) && out->cbSize != sizeof(CHARFORMAT2))) return 0;
  // Kept aside because the copy at the end overwrites the caller's cbSize with that of the larger
  // structure.
  const UINT size = out->cbSize;
  // An empty selection answers with the format that the next typed text would get.
  CHARFORMAT2 f = flags == SCF_DEFAULT ? c.defaultFormat : c.insertion;
  DWORD mask = kAllCharFields;
  const size_t from = c.selStart(), to = c.selEnd();
  if (flags != SCF_DEFAULT && from < to) {
    const Document& d = c.document;
    // The first character is the reference, and each later one clears the mask bits where it
    // differs. Bold "ab" followed by a plain "c" clears CFM_BOLD, though the bold effect of the
    // first character stays in dwEffects.
    f = d.formatAt(from);
    for (size_t i = from + 1; i < to; ++i) {
      const CHARFORMAT2& g = d.formatAt(i);
      // Automatic colour is part of the comparison: two characters with the same stored colour
      // still differ when only one of them is automatic.
      if (g.crTextColor != f.crTextColor || ((g.dwEffects ^ f.dwEffects) & CFE_AUTOCOLOR)) mask &= ~CFM_COLOR;
      if (g.crBackColor != f.crBackColor || ((g.dwEffects ^ f.dwEffects) & CFE_AUTOBACKCOLOR)) mask &= ~CFM_BACKCOLOR;
      if (g.yHeight != f.yHeight) mask &= ~CFM_SIZE;
      if (g.yOffset != f.yOffset) mask &= ~CFM_OFFSET;
      if (std::strcmp(g.szFaceName, f.szFaceName) != 0) mask &= ~CFM_FACE;
      const DWORD differs = g.dwEffects ^ f.dwEffects;
      // For these effects the CFE_ and CFM_ constants have the same values, so an effect bit can
      // clear its own mask bit directly.
      for (DWORD bit : {CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE, CFE_STRIKEOUT, CFE_PROTECTED, CFE_LINK})
        if (differs & bit) mask &= ~bit;
    }
  }
  f.dwMask = mask;
  // CHARFORMAT2 begins with the fields of CHARFORMAT, so copying only the caller's size fills
  // either structure correctly.
  std::memcpy(static_cast<void*>(out), &f, size);
  out->cbSize = size;
  return mask;
}

LRESULT selectionType(const Control& c) {
  size_t objects = 0, chars = 0;
  // Everything that is not an object counts as text, paragraph marks included. One object and two
  // characters give SEL_TEXT, SEL_MULTICHAR and SEL_OBJECT together.
  for (size_t i = c.selStart(); i < c.selEnd(); ++i)
    (c.document.cell(i).code == kObjectCode ? objects : chars)++;
  LRESULT type = SEL_EMPTY;
  if (chars) type |= SEL_TEXT;
  if (chars > 1) type |= SEL_MULTICHAR;
  if (objects) type |= SEL_OBJECT;
  if (objects > 1) type |= SEL_MULTIOBJECT;
  return type;
}

LRESULT textLength(const Control& c, const GETTEXTLENGTHEX* how) {
  // A null request is answered as GTL_DEFAULT, that is, in positions.
  const DWORD flags = how ? how->flags : GTL_DEFAULT;
  const Document& d = c.document;
  size_t marks = 0, bytes = 0;
  for (size_t i = 0; i < d.size(); ++i) {
    const uint16_t code = d.cell(i).code;
    if (code == kParagraphMark) ++marks;
    // A two-byte character takes one position but two bytes; an object counts as one byte.
    bytes += code > 0xFF && code != kObjectCode ? 2 : 1;
  }
  // A paragraph mark is one position, so writing it as CR LF adds one more: 4 positions with one
  // mark among them give 5.
  const size_t crlf = (flags & GTL_USECRLF) ? marks : 0;
  if (flags & GTL_NUMBYTES) return static_cast<LRESULT>(bytes + crlf);
  return static_cast<LRESULT>(d.size() + crlf);
}

// Reads the whole stream and parses it before touching the document, so a failing callback, an
// oversized stream or bad RTF leaves the old text in place. Returns the number of positions added,
// or 0 on failure with the reason in dwError.
LRESULT streamIn(Control& c, WPARAM format, EDITSTREAM* stream) {
  if (!stream || !stream->pfnCallback) return 0;
  stream->dwError = 0;
  std::string bytes;
  BYTE block[kStreamBlock];
  for (;;) {
    LONG got = 0;
    const DWORD result = stream->pfnCallback(stream->dwCookie, block, kStreamBlock, &got);
    if (result != 0) {
      stream->dwError = result;
      break;
    }
    // A callback that succeeds but delivers nothing marks the end of the stream.
    if (got <= 0) break;
    // The count comes from the callback, so it is capped at the block size to keep the copy inside
    // the buffer.
    bytes.append(reinterpret_cast<const char*>(block), static_cast<size_t>(std::min(got, kStreamBlock)));
    if (bytes.size() > kMaxStreamBytes) {
      stream->dwError = static_cast<DWORD>(E_OUTOFMEMORY);
      return 0;
    }
  }
  if (stream->dwError) return 0;
  std::vector<Piece> pieces;
  if (format & SF_RTF) {
    std::string error;
    if (!readRtf(bytes.data(), bytes.size(), pieces, error)) {
      stream->dwError = static_cast<DWORD>(E_FAIL);
      return 0;
    }
  } else {
    // Plain text becomes a single piece in the current insertion format with default paragraph
    // settings.
    pieces.push_back(Piece{bytes, c.insertion, Para{}});
  }
  Document& d = c.document;
  size_t from = 0, to = d.size();
  if (format & SFF_SELECTION) {
    from = c.selStart();
    to = c.selEnd();
  }
  d.erase(from, to);
  const size_t added = d.insertPieces(from, pieces);
  // Replacing the selection leaves the caret after the new text; replacing the whole document puts
  // it at the start. This precedes formatBefore and changed, which both work from the caret.
  c.anchor = c.caret = (format & SFF_SELECTION) ? from + added : 0;
  c.insertion = formatBefore(c, c.caret);
  c.changed(from);
  return static_cast<LRESULT>(added);
}

// Builds the whole output first, then hands it over in blocks. Returns the bytes the callback
// took, which is less than the total when it fails or stops early.
LRESULT streamOut(Control& c, WPARAM format, EDITSTREAM* stream) {
  if (!stream || !stream->pfnCallback) return 0;
  stream->dwError = 0;
  size_t from = 0, to = c.document.size();
  if (format & SFF_SELECTION) {
    from = c.selStart();
    to = c.selEnd();
  }
  const std::string out = (format & SF_RTF) ? writeRtf(c.document, from, to) : c.document.text(from, to, "\r\n");
  size_t done = 0;
  while (done < out.size()) {
    // 10000 bytes go out as 4096, 4096 and 1808 when the callback takes each block whole.
    const LONG n = static_cast<LONG>(std::min<size_t>(kStreamBlock, out.size() - done));
    LONG written = 0;
    // The same callback type serves reading and writing and takes a non-const buffer, hence the
    // cast.
    const DWORD result = stream->pfnCallback(stream->dwCookie,
                                             reinterpret_cast<LPBYTE>(const_cast<char*>(out.data() + done)), n, &written);
    if (result != 0) {
      stream->dwError = result;
      break;
    }
    if (written <= 0) break;
    // When only part of a block is taken, the next block starts at the first byte left over.
    done += static_cast<size_t>(std::min(written, n));
  }
  return static_cast<LRESULT>(done);
}

void paint(Control& c) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(c.hwnd, &ps);
  if (!hdc) return;
  RECT client;
  GetClientRect(c.hwnd, &client);
  // The selection shows only while it is not hidden by message and the control either has the
  // focus or was told to keep showing it.
  Selection sel{c.selStart(), c.selEnd(), !c.hideSelection && (c.focused || (c.options & ECO_NOHIDESEL))};
  const COLORREF back = c.systemBackground ? GetSysColor(COLOR_WINDOW) : c.background;
  RECT inner = client;
  HBRUSH brush = CreateSolidBrush(back);
  // The whole client area is filled here because WM_ERASEBKGND does nothing but report the work as
  // done.
  FillRect(hdc, &client, brush);
  DeleteObject(brush);
  inner.left += kInset;
  c.layout.paint(hdc, inner, c.scrollY, sel, back);
  EndPaint(c.hwnd, &ps);
}

POINT clientPointOf(LPARAM lParam) {
  // The halves are signed: during a drag with the mouse captured, a point left of or above the
  // window is negative. A low word of 0xFFFB means x is -5.
  return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

size_t positionAtClient(Control& c, POINT p) { return c.layout.positionAt(POINT{p.x - kInset, p.y + c.scrollY}); }

// Scrolls no further than needed: a line above the view goes to its top, one below to its bottom.
// A line at 300 with height 20 in a view of 200 scrolls to 120.
void scrollCaretIntoView(Control& c) {
  const auto& lines = c.layout.lines();
  const Line& line = lines[c.layout.lineOf(c.caret)];
  if (line.y < c.scrollY) c.scrollTo(line.y);
  else if (line.y + line.height > c.scrollY + c.clientHeight()) c.scrollTo(line.y + line.height - c.clientHeight());
}

// A line up scrolls to the top of the first line shown when part of it is hidden, else to
// the line before it.
void lineUp(Control& c) {
  const size_t first = c.firstVisibleLine();
  if (c.layout.lines()[first].y < c.scrollY) c.scrollToLine(static_cast<long>(first));
  else c.scrollToLine(static_cast<long>(first) - 1);
}

// Answers a WM_VSCROLL (or EM_SCROLL) request; false for a code that asks nothing.
bool vscroll(Control& c, WPARAM request) {
  // A view of 200 pixels pages by 184, so a strip of the old page stays visible. The lower bound
  // keeps paging moving in a very small window.
  const int page = std::max(kScrollLine, c.clientHeight() - kScrollLine);
  switch (LOWORD(request)) {
    case SB_TOP: c.scrollTo(0); return true;
    case SB_BOTTOM: c.scrollTo(c.maxScroll()); return true;
    case SB_LINEUP: lineUp(c); return true;
    case SB_LINEDOWN: c.scrollToLine(static_cast<long>(c.firstVisibleLine()) + 1); return true;
    case SB_PAGEUP: c.scrollTo(c.scrollY - page); return true;
    case SB_PAGEDOWN: c.scrollTo(c.scrollY + page); return true;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: c.scrollTo(thumbPosition(c.hwnd, SB_VERT, request)); return true;
    default: return false;
  }
}

// EM_SCROLL: a line or a page up or down; the lines it moved and TRUE.
LRESULT scrollMessage(Control& c, WPARAM code) {
  if (code != SB_LINEUP && code != SB_LINEDOWN && code != SB_PAGEUP && code != SB_PAGEDOWN) return FALSE;
  // The movement is measured by the first visible line before and after, so a scroll stopped at
  // either end reports what really moved.
  const auto before = static_cast<long>(c.firstVisibleLine());
  vscroll(c, code);
  const auto moved = static_cast<long>(c.firstVisibleLine()) - before;
  // The count is signed within the low word: three lines up gives 0xFFFD.
  return MAKELONG(static_cast<WORD>(static_cast<short>(moved)), TRUE);
}

// When neither neighbour of `pos` is a word character both loops stop at once, and the result is
// an empty selection at `pos`.
void selectWordAt(Control& c, size_t pos) {
  const Document& d = c.document;
  size_t from = pos, to = pos;
  while (from > 0 && isWordCode(d.cell(from - 1).code)) --from;
  while (to < d.size() && isWordCode(d.cell(to).code)) ++to;
  c.setSelection(from, to);
}

void moveCaret(Control& c, size_t pos, bool extend) {
  // Callers may pass one position too many, as the right arrow does at the end of the text; it is
  // cut off here.
  c.caret = std::min(pos, c.document.size());
  if (!extend) c.anchor = c.caret;
  c.insertion = formatBefore(c, c.caret);
  // Scrolling comes before placeCaret, which needs the final scroll offset. The redraw and the
  // caret are still needed afterwards, as scrollTo does nothing when the offset stays the same.
  scrollCaretIntoView(c);
  InvalidateRect(c.hwnd, nullptr, FALSE);
  c.placeCaret();
}

// The end of the caret's line, before its paragraph mark.
size_t lineEndBeforeMark(Control& c) {
  const Line& line = c.layout.lines()[c.layout.lineOf(c.caret)];
  // A line that ends by wrapping has no mark, so its end is used as it is. A line covering 0 to 4
  // whose last cell is the mark gives 3.
  const bool marked = line.end > line.start && c.document.cell(line.end - 1).code == kParagraphMark;
  return marked ? line.end - 1 : line.end;
}

// Returns true when the key has been dealt with; on false the window procedure passes it on to the
// default handling.
bool keyDown(Control& c, UINT vk) {
  const bool shift = GetKeyState(VK_SHIFT) & 0x8000;
  const bool control = GetKeyState(VK_CONTROL) & 0x8000;
  const size_t n = c.document.size();
  switch (vk) {
    case VK_LEFT: moveCaret(c, c.caret > 0 ? c.caret - 1 : 0, shift); return true;
    case VK_RIGHT: moveCaret(c, c.caret + 1, shift); return true;
    case VK_HOME: moveCaret(c, control ? 0 : c.layout.lines()[c.layout.lineOf(c.caret)].start, shift); return true;
    case VK_END: moveCaret(c, control ? n : lineEndBeforeMark(c), shift); return true;
    case VK_DELETE:
      if (c.readOnly()) return true;
      // With nothing selected, the anchor moves over the next character so that the replacement
      // below deletes it. At the end of the text there is nothing to take in.
      if (c.selStart() == c.selEnd() && c.caret < n) c.anchor = c.caret + 1;
      c.replaceSelection("");
      return true;
    case 'A':
      if (!control) return false;
      c.setSelection(0, n);
      return true;
    case 'C':
    case VK_INSERT:
      if (!control) return false;
      copyToClipboard(c);
      return true;
    case 'V':
      if (!control) return false;
      pasteFromClipboard(c);
      return true;
    default: return false;
  }
}

void typeChar(Control& c, BYTE ch) {
  if (c.readOnly()) return;
  // A double-byte character arrives as two messages. The first byte waits in pendingLead and the
  // second completes it; this is checked first because a second byte may itself look like a lead
  // byte.
  if (c.pendingLead) {
    const char two[3] = {static_cast<char>(c.pendingLead), static_cast<char>(ch), 0};
    c.pendingLead = 0;
    c.replaceSelection(two);
    return;
  }
  if (IsDBCSLeadByte(ch)) {
    c.pendingLead = ch;
    return;
  }
  if (ch == '\b') {
    // As with the delete key, an empty selection is first stretched, here over the character
    // before the caret.
    if (c.selStart() == c.selEnd() && c.caret > 0) c.anchor = c.caret - 1;
    c.replaceSelection("");
    return;
  }
  // Other control characters are dropped, among them those that Ctrl+A, Ctrl+C and Ctrl+V produce
  // after keyDown has already handled the keys.
  if (ch < 0x20 && ch != '\r' && ch != '\t') return;
  const char one[2] = {static_cast<char>(ch), 0};
  c.replaceSelection(one);
}

LRESULT lineFromChar(Control& c, LONG pos) {
  // A negative position asks for the line on which the selection starts.
  const size_t at = pos < 0 ? c.selStart() : std::min(static_cast<size_t>(pos), c.document.size());
  return static_cast<LRESULT>(c.layout.lineOf(at));
}

LRESULT CALLBACK richEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Control* c = stateFor<Control>(hwnd, message);
  if (!c) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_NCCREATE:
      // Set at the first message because redrawing, the client height and the scroll bar all work
      // through this handle.
      c->hwnd = hwnd;
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_CREATE: {
      const DWORD style = styleOf(hwnd);
      // The style bits are turned into options once, here; later changes come through
      // EM_SETOPTIONS and EM_SETREADONLY.
      if (style & ES_READONLY) c->options |= ECO_READONLY;
      if (style & ES_NOHIDESEL) c->options |= ECO_NOHIDESEL;
      if (style & ES_AUTOVSCROLL) c->options |= ECO_AUTOVSCROLL;
      c->verticalBar = style & WS_VSCROLL;
      RECT r;
      GetClientRect(hwnd, &r);
      // The width has to be known before the window's initial text goes in, since lines wrap to
      // it.
      c->layout.setWidth(r.right - r.left - 2 * kInset);
      const auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (cs && cs->lpszName && *cs->lpszName) c->replaceSelection(cs->lpszName);
      c->updateScrollBar();
      return 0;
    }
    case WM_NCDESTROY:
      deleteState<Control>(hwnd);
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SIZE:
      c->layout.setWidth(static_cast<short>(LOWORD(lParam)) - 2 * kInset);
      c->updateScrollBar();
      // Passing the current offset clamps it again, as a taller window leaves less to scroll.
      // updateScrollBar does not do this for a control without a bar.
      c->scrollTo(c->scrollY);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(*c); return 0;
    case WM_SETFOCUS:
      // Set before placeCaret, which returns at once without the focus. The caret is created as
      // tall as the line it stands on and starts hidden, so ShowCaret comes last.
      c->focused = true;
      CreateCaret(hwnd, nullptr, 1, c->layout.lines()[c->layout.lineOf(c->caret)].height);
      c->placeCaret();
      ShowCaret(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS:
      c->focused = false;
      DestroyCaret();
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT: {
      LOGFONT lf{};
      if (wParam && GetObject(reinterpret_cast<HFONT>(wParam), sizeof(lf), &lf)) {
        CHARFORMAT2 f{};
        f.cbSize = sizeof(f);
        f.dwMask = CFM_FACE | CFM_SIZE | CFM_CHARSET | CFM_BOLD | CFM_ITALIC;
        std::strncpy(f.szFaceName, lf.lfFaceName, LF_FACESIZE - 1);
        // Pixels to twips at 96 pixels and 1440 twips to the inch: a height of 13 becomes 195. The
        // sign is dropped, as a negative lfHeight is usual.
        f.yHeight = MulDiv(std::abs(lf.lfHeight), 1440, 96);
        f.bCharSet = lf.lfCharSet;
        // Bold and italic are both in the mask, so a plain font also removes them from existing
        // text.
        f.dwEffects = (lf.lfWeight >= FW_BOLD ? CFE_BOLD : 0) | (lf.lfItalic ? CFE_ITALIC : 0);
        setCharFormat(*c, SCF_ALL, &f);
      }
      if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_SETTEXT:
      c->document.clear();
      c->anchor = c->caret = 0;
      // The new text starts from the default format, not from that of the text just cleared.
      c->insertion = c->defaultFormat;
      if (lParam) c->replaceSelection(reinterpret_cast<const char*>(lParam));
      c->anchor = c->caret = 0;
      return TRUE;
    // Paragraph marks count as two characters here, to agree with what WM_GETTEXT copies.
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(c->document.text(0, c->document.size(), "\r\n").size());
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      const std::string text = c->document.text(0, c->document.size(), "\r\n");
      // The caller's count includes the terminator: 5 allows at most 4 characters and the zero.
      // The return value leaves the zero out.
      const size_t n = std::min(text.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), text.data(), n);
      reinterpret_cast<char*>(lParam)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case EM_GETSEL:
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(c->selStart());
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(c->selEnd());
      // Each half of the packed result holds 16 bits and is capped at 0xFFFF; the full values go
      // through the pointers.
      return MAKELONG(std::min<size_t>(c->selStart(), 0xFFFF), std::min<size_t>(c->selEnd(), 0xFFFF));
    case EM_SETSEL: {
      // The end may be negative too, which clampPos reads as the end of the text, so 0 and -1
      // select everything.
      const auto start = static_cast<LONG>(wParam), end = static_cast<LONG>(lParam);
      // A start of -1 puts the caret at the end, as appending expects.
      if (start == -1) c->setSelection(c->document.size(), c->document.size());
      else c->setSelection(clampPos(*c, start), clampPos(*c, end));
      return 0;
    }
    case EM_EXGETSEL:
      if (auto* r = reinterpret_cast<CHARRANGE*>(lParam))
        *r = CHARRANGE{static_cast<LONG>(c->selStart()), static_cast<LONG>(c->selEnd())};
      return 0;
    case EM_EXSETSEL: {
      const auto* r = reinterpret_cast<const CHARRANGE*>(lParam);
      if (!r) return static_cast<LRESULT>(c->selEnd());
      if (r->cpMin == -1) c->setSelection(c->document.size(), c->document.size());
      else c->setSelection(clampPos(*c, r->cpMin), clampPos(*c, r->cpMax));
      return static_cast<LRESULT>(c->selEnd());
    }
    case EM_REPLACESEL:
      c->replaceSelection(lParam ? reinterpret_cast<const char*>(lParam) : "");
      return 0;
    case EM_GETSELTEXT: {
      const std::string text = selectedText(*c, "\r");
      // The message carries no buffer size: the caller must have room for the text and its
      // terminator.
      if (lParam) std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
      return static_cast<LRESULT>(text.size());
    }
    case EM_SETCHARFORMAT: {
      const LRESULT r = setCharFormat(*c, wParam, reinterpret_cast<const CHARFORMAT*>(lParam));
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case EM_GETCHARFORMAT: return getCharFormat(*c, wParam, reinterpret_cast<CHARFORMAT*>(lParam));
    case EM_SETPARAFORMAT: {
      const auto* p = reinterpret_cast<const PARAFORMAT*>(lParam);
      if (!p || p->cbSize < sizeof(PARAFORMAT)) return 0;
      c->document.setPara(c->selStart(), c->selEnd(), *p);
      // Paragraph settings affect the lines from the paragraph's first one, so the layout is
      // redone from there and not from the selection.
      c->changed(c->document.paragraphStart(c->selStart()));
      return 1;
    }
    case EM_GETPARAFORMAT: {
      auto* p = reinterpret_cast<PARAFORMAT*>(lParam);
      if (!p || p->cbSize < sizeof(PARAFORMAT)) return 0;
      // The answer describes the paragraph in which the selection starts, even when it covers
      // several.
      const Para& para = c->document.paraAt(c->selStart());
      p->dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT;
      p->dxStartIndent = para.startIndent;
      p->dxRightIndent = para.rightIndent;
      p->dxOffset = para.offset;
      p->wAlignment = para.alignment;
      return static_cast<LRESULT>(p->dwMask);
    }
    case EM_SELECTIONTYPE: return selectionType(*c);
    case EM_GETTEXTRANGE: {
      auto* r = reinterpret_cast<TEXTRANGE*>(lParam);
      if (!r || !r->lpstrText) return 0;
      const size_t from = clampPos(*c, r->chrg.cpMin), to = clampPos(*c, r->chrg.cpMax);
      const std::string text = from < to ? c->document.text(from, to, "\r") : std::string();
      std::memcpy(r->lpstrText, text.c_str(), text.size() + 1);
      return static_cast<LRESULT>(text.size());
    }
    case EM_GETTEXTLENGTHEX: return textLength(*c, reinterpret_cast<const GETTEXTLENGTHEX*>(wParam));
    case EM_LINEFROMCHAR: return lineFromChar(*c, static_cast<LONG>(wParam));
    case EM_EXLINEFROMCHAR: return lineFromChar(*c, static_cast<LONG>(lParam));
    case EM_GETLINECOUNT: return static_cast<LRESULT>(c->layout.lines().size());
    case EM_LINEINDEX: {
      const auto& lines = c->layout.lines();
      // A negative line number asks for the line holding the caret; one past the last line is
      // answered with -1.
      const LONG line = static_cast<LONG>(wParam) < 0 ? static_cast<LONG>(c->layout.lineOf(c->caret)) : static_cast<LONG>(wParam);
      return line < static_cast<LONG>(lines.size()) ? static_cast<LRESULT>(lines[static_cast<size_t>(line)].start) : -1;
    }
    case EM_GETFIRSTVISIBLELINE: return static_cast<LRESULT>(c->firstVisibleLine());
    case EM_LINESCROLL:
      c->scrollToLine(static_cast<long>(c->firstVisibleLine()) + static_cast<long>(lParam));
      return TRUE;
    case EM_SCROLL: return scrollMessage(*c, wParam);
    case EM_POSFROMCHAR: {
      auto* p = reinterpret_cast<POINTL*>(wParam);
      if (!p) return 0;
      const POINT at = c->layout.pointOf(clampPos(*c, static_cast<LONG>(lParam)));
      // The reverse of positionAtClient: the inset is added and the scroll offset taken off.
      p->x = at.x + kInset;
      p->y = at.y - c->scrollY;
      return 0;
    }
    case EM_CHARFROMPOS: {
      const auto* p = reinterpret_cast<const POINTL*>(lParam);
      return p ? static_cast<LRESULT>(positionAtClient(*c, POINT{p->x, p->y})) : 0;
    }
    case EM_SCROLLCARET: scrollCaretIntoView(*c); return 0;
    case EM_SETOPTIONS: {
      const DWORD o = static_cast<DWORD>(lParam);
      switch (wParam) {
        case ECOOP_SET: c->options = o; break;
        case ECOOP_OR: c->options |= o; break;
        case ECOOP_AND: c->options &= o; break;
        case ECOOP_XOR: c->options ^= o; break;
        default: break;
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return static_cast<LRESULT>(c->options);
    }
    case EM_GETOPTIONS: return static_cast<LRESULT>(c->options);
    case EM_SETREADONLY:
      c->options = wParam ? (c->options | ECO_READONLY) : (c->options & ~ECO_READONLY);
      return TRUE;
    case EM_SETEVENTMASK: {
      const DWORD old = c->eventMask;
      c->eventMask = static_cast<DWORD>(lParam);
      return static_cast<LRESULT>(old);
    }
    case EM_GETEVENTMASK: return static_cast<LRESULT>(c->eventMask);
    case EM_AUTOURLDETECT:
      c->autoUrl = wParam != 0;
      // Turning detection on marks the text already present; turning it off leaves existing links
      // marked.
      if (c->autoUrl) detectUrls(*c, 0, c->document.size());
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case EM_LIMITTEXT:
      c->document.limit = wParam ? static_cast<size_t>(wParam) : kLimitWhenZero;
      return 0;
    case EM_EXLIMITTEXT:
      c->document.limit = lParam ? static_cast<size_t>(lParam) : kLimitWhenZero;
      return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(c->document.limit);
    case EM_SETBKGNDCOLOR: {
      // The colour in use until now is read before the two fields behind it change, as it is the
      // return value.
      const COLORREF old = c->systemBackground ? GetSysColor(COLOR_WINDOW) : c->background;
      c->systemBackground = wParam != 0;
      c->background = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return static_cast<LRESULT>(old);
    }
    case EM_HIDESELECTION:
      c->hideSelection = wParam != 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case EM_GETOLEINTERFACE: {
      auto** out = reinterpret_cast<IRichEditOle**>(lParam);
      if (!out || !c->ole) return 0;
      // The caller receives a reference of its own and must release it; the control keeps its own.
      c->ole->AddRef();
      *out = c->ole;
      return 1;
    }
    case EM_STREAMIN: {
      const LRESULT r = streamIn(*c, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
      // streamIn does not pass through replaceSelection, where links are otherwise detected, so
      // the whole document is searched here.
      if (c->autoUrl) detectUrls(*c, 0, c->document.size());
      return r;
    }
    case EM_STREAMOUT: return streamOut(*c, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case WM_COPY: copyToClipboard(*c); return 0;
    case WM_CUT:
      if (c->readOnly()) return 0;
      copyToClipboard(*c);
      c->replaceSelection("");
      return 0;
    case WM_PASTE: pasteFromClipboard(*c); return 0;
    case WM_CLEAR:
      if (!c->readOnly()) c->replaceSelection("");
      return 0;
    case WM_VSCROLL: vscroll(*c, wParam); return 0;
    case WM_MOUSEWHEEL: {
      const int notches = static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA;
      // Turning the wheel forward gives a positive count and must move up, hence the subtraction:
      // two notches go back 6 lines.
      c->scrollToLine(static_cast<long>(c->firstVisibleLine()) - notches * kWheelLines);
      return 0;
    }
    case WM_SETCURSOR: {
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(hwnd, &p);
      if (LOWORD(lParam) != HTCLIENT) return DefWindowProc(hwnd, message, wParam, lParam);
      if (notifyLink(*c, message, wParam, lParam, p)) return TRUE;
      CHARRANGE link{};
      SetCursor(LoadCursor(nullptr, linkAt(*c, p, link) ? IDC_HAND : IDC_IBEAM));
      return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT p = clientPointOf(lParam);
      // A nonzero answer from the parent means it has taken the click, so focus, caret and
      // selection stay as they were.
      if (notifyLink(*c, message, wParam, lParam, p)) return 0;
      // The focus comes first, because setSelection can place the caret only once `focused` is
      // set.
      SetFocus(hwnd);
      const size_t pos = positionAtClient(*c, p);
      if (message == WM_LBUTTONDBLCLK) {
        selectWordAt(*c, pos);
        return 0;
      }
      // With Shift held the old anchor stays and only the caret end moves to the click.
      c->setSelection((wParam & MK_SHIFT) ? c->anchor : pos, pos);
      c->selecting = true;
      // Capture keeps mouse movement coming while a drag goes outside the window.
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE: {
      const POINT p = clientPointOf(lParam);
      if (!c->selecting) {
        notifyLink(*c, message, wParam, lParam, p);
        return 0;
      }
      const size_t pos = positionAtClient(*c, p);
      if (pos != c->caret) {
        // Only the caret follows the mouse; the anchor stays where the button went down.
        c->caret = pos;
        InvalidateRect(hwnd, nullptr, FALSE);
        c->placeCaret();
      }
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
      const POINT p = clientPointOf(lParam);
      // The drag ends and capture is released before the parent hears of the link, so the parent
      // does not act while this window holds the mouse.
      if (message == WM_LBUTTONUP && c->selecting) {
        c->selecting = false;
        ReleaseCapture();
      }
      if (notifyLink(*c, message, wParam, lParam, p)) return 0;
      return DefWindowProc(hwnd, message, wParam, lParam);
    }
    // Losing the capture to another window also ends the drag; otherwise later movement would go
    // on changing the selection.
    case WM_CAPTURECHANGED: c->selecting = false; return 0;
    case WM_KEYDOWN:
      if (keyDown(*c, static_cast<UINT>(wParam))) return 0;
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_CHAR: typeChar(*c, static_cast<BYTE>(wParam)); return 0;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Both class names are registered during static initialization with the same procedure. CS_DBLCLKS
// is needed to receive WM_LBUTTONDBLCLK, which selects a word.
const bool registered = registerControlClass(RICHEDIT_CLASSA, richEditProc, CS_DBLCLKS, IDC_IBEAM) &&
                        registerControlClass(RICHEDIT_CLASSW, richEditProc, CS_DBLCLKS, IDC_IBEAM);

}  // namespace

Control::Control() {
  document.limit = kDefaultLimit;
  ole = createRichEditOle(*this);
}

Control::~Control() {
  // Detached and not destroyed, since callers of EM_GETOLEINTERFACE may still hold references to
  // the object.
  if (ole) detachRichEditOle(ole);
}

Control* controlOf(HWND hwnd) { return stateOf<Control>(hwnd); }

// `from` becomes the anchor and `to` the caret, in either order. A call with 7 and 3 leaves the
// caret at 3, and the insertion format comes from the character before 3.
void Control::setSelection(size_t from, size_t to) {
  anchor = std::min(from, document.size());
  caret = std::min(to, document.size());
  insertion = formatBefore(*this, std::min(anchor, caret));
  InvalidateRect(hwnd, nullptr, FALSE);
  placeCaret();
}

void Control::replaceSelection(const std::string& text) {
  const size_t from = selStart();
  // The insertion format is saved and put back, so a format chosen before typing lasts from one
  // character to the next.
  const CHARFORMAT2 format = insertion;
  // The document reports how many positions it added; that can differ from the length of `text`,
  // as a double-byte character takes one position.
  const size_t added = document.replace(from, selEnd(), text, document.formatIndex(format));
  anchor = caret = from + added;
  insertion = format;
  // Links are marked before changed runs, so the layout is told once, with the final formats.
  // Scrolling to the caret comes after it, as it needs the new lines.
  if (autoUrl) detectUrls(*this, from, from + added);
  changed(from);
  if ((options & ECO_AUTOVSCROLL) && focused) scrollCaretIntoView(*this);
}

void Control::insertObject(LONG at, const Embedded& object) {
  size_t from = selStart(), to = selEnd();
  // A negative `at` replaces the selection; otherwise the object goes in at `at` and no text is
  // removed.
  const bool atSelection = at < 0;
  if (!atSelection) from = to = std::min(static_cast<size_t>(at), document.size());
  // An object takes one position, so there must be room for it once the replaced text is gone.
  // With a limit of 10 and 10 positions, replacing one selected character still fits.
  if (document.size() - (to - from) >= document.limit) {
    // A refused object is released here through a copy, the parameter being const, so the caller
    // must not release it again.
    Embedded refused = object;
    refused.release();
    return;
  }
  document.replaceWithObject(from, to, object, document.formatIndex(insertion));
  if (atSelection) {
    anchor = caret = from + 1;
  } else {
    // A selection after the object moves with the text.
    if (anchor >= from) ++anchor;
    if (caret >= from) ++caret;
  }
  changed(from);
}

// To be called after each edit with the first position that changed, once anchor and caret fit the
// new text. The layout is told first because the scroll bar and the caret are both worked out from
// it.
void Control::changed(size_t from) {
  layout.changedFrom(from);
  updateScrollBar();
  InvalidateRect(hwnd, nullptr, FALSE);
  placeCaret();
}

void Control::placeCaret() {
  if (!focused) return;
  const POINT at = layout.pointOf(caret);
  SetCaretPos(at.x + kInset, at.y - scrollY);
}

int Control::clientHeight() const {
  RECT r;
  GetClientRect(hwnd, &r);
  return r.bottom - r.top;
}

// Text shorter than the window gives 0, which keeps the bounds used for clamping in order.
int Control::maxScroll() { return std::max(0, layout.height() - clientHeight()); }

void Control::scrollTo(int y) {
  const int clamped = std::clamp(y, 0, maxScroll());
  if (clamped == scrollY) return;
  // The new offset is stored before the caret and the bar are updated, as both read it.
  scrollY = clamped;
  InvalidateRect(hwnd, nullptr, FALSE);
  placeCaret();
  updateScrollBar();
}

size_t Control::firstVisibleLine() {
  const auto& lines = layout.lines();
  // Finds the first line that starts below the offset; the one before it is at the top of the
  // view. With lines at 0, 20 and 40 and an offset of 25 it finds index 2 and returns 1.
  auto below = std::upper_bound(lines.begin(), lines.end(), scrollY, [](int y, const Line& line) { return y < line.y; });
  return below == lines.begin() ? 0 : static_cast<size_t>(below - lines.begin() - 1);
}

void Control::scrollToLine(long line) {
  const auto& lines = layout.lines();
  const long last = static_cast<long>(lines.size()) - 1;
  // Out-of-range line numbers go to the first or last line. scrollTo then limits the offset again,
  // so a line near the end may not reach the top of the view.
  scrollTo(lines[static_cast<size_t>(std::clamp(line, 0L, std::max(last, 0L)))].y);
}

// Showing the bar narrows the text, which wraps again and grows: the bar settles once the
// width stops changing. The layout follows the client width here too, as a frame change
// may resize the client area without the size reaching WM_SIZE first.
void Control::updateScrollBar() {
  if (!verticalBar) return;
  settleScrollBars(hwnd, settlingBars, [this] {
    RECT client;
    GetClientRect(hwnd, &client);
    layout.setWidth(client.right - 2 * kInset);
    // Assigned directly and not through scrollTo, which would call updateScrollBar again from
    // inside it.
    scrollY = std::clamp(scrollY, 0, maxScroll());
    showOnScrollBar(hwnd, SB_VERT, layout.height(), clientHeight(), scrollY, styleOf(hwnd) & ES_DISABLENOSCROLL);
  });
}

}  // namespace pf::controls::richedit
