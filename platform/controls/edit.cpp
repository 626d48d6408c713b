// The "Edit" class: single- and multi-line edits of GBK text with selection, caret, one level
// of undo, the clipboard, password masking, number-only and read-only edits, a text limit,
// the line messages and EN_* notifications.
//
// Positions count bytes; a double-byte character (typed as two WM_CHAR bytes) and a line
// break ("\r\n") are each stepped over, selected and deleted as one.
#include "internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace pf::controls {
namespace {

// Runs an edit control on one Edit record per window. editProc fetches the record and hands
// messages to the functions above it. Once the window exists, its text changes through
// replaceSelection, undoLast or setText, which all finish in changed: it marks the layout stale,
// scrolls the caret into view, redraws and tells the parent. layout rebuilds the line table on
// demand, so code that reads lines or lineHeight has to call it first. Offsets count bytes of
// Edit::text, and aligned keeps them from falling inside a character or line break.
constexpr size_t kDefaultLimit = 32767;
constexpr size_t kLargestLimit = 0x7FFFFFFE;
constexpr int kMargin = 1;

// One line as shown: bytes [start, end) and where the next line starts (after its "\r\n"
// or, for a wrapped line, at end).
struct VisualLine {
  // Offsets into Edit::text. "ab\r\nc" gives {0, 2, 4} and {4, 5, 5}: next is end + 2 after a hard
  // break and equals end otherwise.
  size_t start = 0;
  size_t end = 0;
  size_t next = 0;
};

// A snapshot of the whole text and its selection, not a list of changes, so restoring it needs no
// knowledge of what was edited.
struct Undo {
  bool valid = false;
  std::string text;
  size_t anchor = 0;
  size_t caret = 0;
  bool typing = false;  // the record grows while the user keeps typing at the caret
};

// The state of one edit window. lines and lineHeight are derived by layout from the text, the font
// and the client size; a change to one of these has to set layoutDirty, or old offsets are used on
// new text.
struct Edit {
  HFONT font = nullptr;
  std::string text;
  size_t anchor = 0;  // the selection runs from anchor to caret
  size_t caret = 0;
  BYTE pendingLead = 0;  // the first byte of a double-byte character being typed
  // Counted in bytes, so a double-byte character uses two. replaceSelection applies it; setText
  // does not.
  size_t limit = kDefaultLimit;
  char passwordChar = 0;
  bool modified = false;
  Undo undo;
  int xOffset = 0;    // pixels scrolled to the left
  int firstLine = 0;  // the top visible line of a multi-line edit
  bool selecting = false;
  bool focused = false;
  std::vector<VisualLine> lines;
  bool layoutDirty = true;
  int lineHeight = 0;
  bool verticalBar = false;  // a multi-line edit made with WS_VSCROLL
};

bool isMultiline(HWND hwnd) { return styleOf(hwnd) & ES_MULTILINE; }
bool isReadOnly(HWND hwnd) { return styleOf(hwnd) & ES_READONLY; }
size_t selStart(const Edit& e) { return std::min(e.anchor, e.caret); }
size_t selEnd(const Edit& e) { return std::max(e.anchor, e.caret); }

// A lone '\r' or '\n' does not count as a break. Adding to pos instead of subtracting from size()
// keeps the test right for an empty text.
bool isLineBreakAt(const std::string& text, size_t pos) {
  return pos + 1 < text.size() && text[pos] == '\r' && text[pos + 1] == '\n';
}

// One step right or left: a character, or a whole line break.
size_t stepRight(const std::string& text, size_t pos) {
  if (pos >= text.size()) return text.size();
  return pos + (isLineBreakAt(text, pos) ? 2 : charLength(text, pos));
}
size_t stepLeft(const std::string& text, size_t pos) {
  if (pos == 0) return 0;
  // The break is tested first, so that a step from behind it lands before the '\r' and not between
  // its two bytes.
  if (pos >= 2 && isLineBreakAt(text, pos - 2)) return pos - 2;
  return previousChar(text, pos);
}

// A position moved back to the start of the character (or line break) it falls inside.
size_t aligned(const std::string& text, size_t pos) {
  // Walks from the start of the text because a byte in the middle does not tell by itself whether
  // it begins a character. In "a\r\nb", position 2 goes back to 1 and position 3 stays.
  pos = std::min(pos, text.size());
  size_t at = 0;
  while (at < pos) {
    const size_t next = stepRight(text, at);
    if (next > pos) return at;
    at = next;
  }
  return at;
}

// A password shows one mark for each character, not for each byte. Drawing and measuring both go
// through here, so the caret and the selection band line up with the marks.
std::string shownText(const Edit& e, size_t start, size_t end) {
  if (!e.passwordChar) return e.text.substr(start, end - start);
  size_t count = 0;
  for (size_t at = start; at < end; at += charLength(e.text, at)) ++count;
  return std::string(count, e.passwordChar);
}

int widthOf(HDC hdc, const Edit& e, size_t start, size_t end) {
  // Besides saving a call, this keeps end - start from wrapping around in shownText when the range
  // is reversed.
  if (end <= start) return 0;
  const std::string shown = shownText(e, start, end);
  SIZE size{};
  GetTextExtentPoint32(hdc, shown.c_str(), static_cast<int>(shown.size()), &size);
  return size.cx;
}

// Only the sides are inset; lines begin at the client's top edge. In a very narrow client right
// can end up left of left, which the callers that need a width have to allow for.
RECT formatRect(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  r.left += kMargin;
  r.right -= kMargin;
  return r;
}

// Wrapping and sideways scrolling exclude each other: where this is true, scrollCaretIntoView
// leaves xOffset alone.
bool wrapsWords(HWND hwnd) {
  const DWORD style = styleOf(hwnd);
  return (style & ES_MULTILINE) && !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
}

// Breaks one hard line [start, end) into lines no wider than `width`, after the last space
// where there is one, else before the character that does not fit.
void wrapLine(HDC hdc, const Edit& e, size_t start, size_t end, int width, std::vector<VisualLine>& out) {
  size_t lineStart = start;
  while (true) {
    size_t at = lineStart, lastSpace = std::string::npos;
    while (at < end) {
      const size_t next = at + charLength(e.text, at);
      // The at > lineStart test gives each line at least one character however small the width is;
      // without it the outer loop would not advance.
      if (widthOf(hdc, e, lineStart, next) > width && at > lineStart) break;
      if (e.text[at] == ' ') lastSpace = next;
      at = next;
    }
    // An empty hard line comes here at once and still gets its one entry.
    if (at >= end) {
      out.push_back({lineStart, end, end});
      return;
    }
    // With room for five equal characters, "abc defg" becomes "abc " and "defg", while "abcdefg"
    // has no space and becomes "abcde" and "fg". The space stays at the end of the upper line, so
    // no byte is left outside the lines.
    const size_t cut = lastSpace != std::string::npos && lastSpace > lineStart ? lastSpace : at;
    out.push_back({lineStart, cut, cut});
    lineStart = cut;
  }
}

// Rebuilds the line table if it is stale. Afterwards it has at least one entry, even for an empty
// text, and callers rely on that when they index lines with the result of lineOf.
void layout(HWND hwnd, Edit& e) {
  if (!e.layoutDirty) return;
  e.layoutDirty = false;
  e.lines.clear();
  ClientDC dc(hwnd, e.font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc.get(), &tm);
  e.lineHeight = tm.tmHeight > 0 ? static_cast<int>(tm.tmHeight) : 12;
  if (!isMultiline(hwnd)) {
    // A single-line edit is one line whatever its text holds, including line breaks that came in
    // through setText.
    e.lines.push_back({0, e.text.size(), e.text.size()});
    return;
  }
  const RECT fr = formatRect(hwnd);
  // Without any width to wrap to, the hard lines are kept whole.
  const bool wrap = wrapsWords(hwnd) && fr.right > fr.left;
  size_t start = 0;
  while (true) {
    const size_t brk = e.text.find("\r\n", start);
    const size_t end = brk == std::string::npos ? e.text.size() : brk;
    if (wrap)
      wrapLine(dc.get(), e, start, end, fr.right - fr.left, e.lines);
    else
      e.lines.push_back({start, end, end});
    if (brk == std::string::npos) break;
    // Only the last piece of a wrapped hard line skips the break. A text ending in a break gets
    // one more, empty line: "ab\r\n" gives {0, 2, 4} and {4, 4, 4}, which is where the caret
    // stands after Enter.
    e.lines.back().next = brk + 2;
    start = brk + 2;
  }
}

// The line a position belongs to: a position where a wrapped line ends starts the next one.
int lineOf(const Edit& e, size_t pos) {
  for (size_t i = 0; i < e.lines.size(); ++i) {
    const VisualLine& l = e.lines[i];
    // With wrapped lines {0, 4, 4} and {4, 8, 8}, position 4 belongs to the second line and
    // position 8 to the last, which has no successor. The table must be filled: an empty one would
    // give -1.
    const bool wrapped = l.next == l.end && i + 1 < e.lines.size();
    // pos < l.next catches a position between '\r' and '\n' and counts it to the line before the
    // break.
    if (pos < l.end || (pos == l.end && !wrapped) || pos < l.next) return static_cast<int>(i);
  }
  return static_cast<int>(e.lines.size()) - 1;
}

// The character boundary of a line nearest to x, found by adding up the characters' widths.
size_t posAtX(HDC hdc, const Edit& e, int line, int x) {
  const VisualLine& l = e.lines[static_cast<size_t>(line)];
  int left = 0;
  for (size_t at = l.start; at < l.end;) {
    const size_t next = at + charLength(e.text, at);
    const int right = left + widthOf(hdc, e, at, next);
    // The middle of the character decides: for one from 10 to 18 the middle is 14, so x 13 gives
    // the position before it and x 14 the one after it.
    if (x < (left + right + 1) / 2) return at;
    left = right;
    at = next;
  }
  return l.end;
}

// Counts whole lines, but at least one, so that paging always moves: a client 50 high with lines
// of 16 shows 3. The inner max keeps the division defined while lineHeight is still 0.
int visibleLines(HWND hwnd, const Edit& e) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return std::max(1, static_cast<int>(client.bottom) / std::max(1, e.lineHeight));
}

// The result is in client coordinates and can lie outside the client, with a negative y for a line
// scrolled off the top.
POINT caretPoint(HWND hwnd, Edit& e, size_t pos) {
  layout(hwnd, e);
  ClientDC dc(hwnd, e.font);
  const int line = lineOf(e, pos);
  const RECT fr = formatRect(hwnd);
  const int x = fr.left - e.xOffset + widthOf(dc.get(), e, e.lines[static_cast<size_t>(line)].start, pos);
  return POINT{x, (line - e.firstLine) * e.lineHeight};
}

void scrollCaretIntoView(HWND hwnd, Edit& e) {
  layout(hwnd, e);
  if (isMultiline(hwnd)) {
    const int line = lineOf(e, e.caret);
    const int visible = visibleLines(hwnd, e);
    if (line < e.firstLine) e.firstLine = line;
    if (line >= e.firstLine + visible) e.firstLine = line - visible + 1;
    if (wrapsWords(hwnd)) return;
  }
  const RECT fr = formatRect(hwnd);
  const int width = std::max(1, static_cast<int>(fr.right - fr.left));
  ClientDC dc(hwnd, e.font);
  const int x = widthOf(dc.get(), e, e.lines[static_cast<size_t>(lineOf(e, e.caret))].start, e.caret);
  // Going left overshoots by a third of the width so that some text before the caret shows: x 100
  // and width 90 give an offset of 70.
  if (x < e.xOffset) e.xOffset = std::max(0, x - width / 3);
  // Going right puts the caret in the last pixel column: x 200 and width 90 give an offset of 111,
  // and 200 - 111 is 89.
  if (x >= e.xOffset + width) e.xOffset = x - width + 1;
}

// Asks for no background erase, since paint fills the whole client itself.
void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// Takes any offsets: aligned brings them inside the text and onto a character boundary. The caret
// end is the one scrolled into view, so the order of the two matters.
void setSelection(HWND hwnd, Edit& e, size_t anchor, size_t caret) {
  e.anchor = aligned(e.text, anchor);
  e.caret = aligned(e.text, caret);
  // A moved caret ends the run of typing, so that the next typed character starts an undo record
  // of its own.
  e.undo.typing = false;
  scrollCaretIntoView(hwnd, e);
  redraw(hwnd);
}

// The window's own text follows the edit's, for GetWindowText from other processes.
void mirrorText(HWND hwnd, const Edit& e) { DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(e.text.c_str())); }

// The common end of a change to the text. The layout has to be marked stale before the caret is
// scrolled into view, as that rebuilds it. The notifications come last because the parent may
// query the edit while it handles them.
void changed(HWND hwnd, Edit& e, bool notify) {
  e.layoutDirty = true;
  // mirrorText calls DefWindowProc directly; a sent WM_SETTEXT would come back to setText and
  // reset the edit.
  mirrorText(hwnd, e);
  scrollCaretIntoView(hwnd, e);
  redraw(hwnd);
  if (!notify) return;
  notifyParent(hwnd, EN_UPDATE);
  notifyParent(hwnd, EN_CHANGE);
}

// Width limits only a single-line edit without ES_AUTOHSCROLL, which cannot scroll to show more.
// While the window has no width yet, any text is accepted.
bool fitsWithoutScrolling(HWND hwnd, const Edit& e, const std::string& candidate) {
  const DWORD style = styleOf(hwnd);
  if (style & (ES_MULTILINE | ES_AUTOHSCROLL)) return true;
  const RECT fr = formatRect(hwnd);
  if (fr.right <= fr.left) return true;
  // A throwaway Edit lets widthOf measure the candidate before it is taken over, with the password
  // mark where one is set.
  Edit probe;
  probe.text = candidate;
  probe.passwordChar = e.passwordChar;
  ClientDC dc(hwnd, e.font);
  return widthOf(dc.get(), probe, 0, candidate.size()) <= fr.right - fr.left;
}

// What replaceSelection does with the undo record: None drops it, Record takes a new snapshot, and
// Typing takes one only where a run of typing begins.
enum class UndoKind { None, Record, Typing };

// Replaces the selection with `insert`, cut to the text limit (EN_MAXTEXT when cut) and, for a
// single-line edit, to its first line. False when nothing could change.
bool replaceSelection(HWND hwnd, Edit& e, std::string insert, UndoKind undoKind) {
  // Without a break find_first_of gives npos and substr keeps everything. Text that begins with a
  // break becomes empty and then just deletes the selection.
  if (!isMultiline(hwnd)) insert = insert.substr(0, insert.find_first_of("\r\n"));
  const size_t start = selStart(e), end = selEnd(e);
  const size_t kept = e.text.size() - (end - start);
  // The selected bytes make room for new ones: with limit 10, 8 bytes of text and 3 selected, 5
  // are kept and 5 may come in. The text can already exceed the limit, and the test keeps room
  // from wrapping then.
  const size_t room = e.limit > kept ? e.limit - kept : 0;
  if (insert.size() > room) {
    // Cuts at a whole character: with room for 3 bytes, two double-byte characters are cut to one,
    // 2 bytes long.
    insert.resize(aligned(insert, room));
    notifyParent(hwnd, EN_MAXTEXT);
  }
  if (insert.empty() && start == end) return false;
  // The change is tried on a copy, so a refusal leaves text, selection and undo record as they
  // were.
  std::string candidate = e.text;
  candidate.replace(start, end - start, insert);
  if (!fitsWithoutScrolling(hwnd, e, candidate)) {
    MessageBeep(0);
    return false;
  }
  // Typing over a selection starts a new record even within a run, since the text being replaced
  // has to be recoverable.
  const bool continuesTyping = undoKind == UndoKind::Typing && e.undo.valid && e.undo.typing && start == end;
  // The snapshot must be taken before the swap below, while text, anchor and caret still describe
  // the old state.
  if (undoKind != UndoKind::None && !continuesTyping) e.undo = Undo{true, e.text, e.anchor, e.caret, false};
  if (undoKind == UndoKind::None) e.undo.valid = false;
  e.text.swap(candidate);
  e.anchor = e.caret = start + insert.size();
  // Set after the record is made: the first typed character takes the snapshot, those after it
  // leave it alone, and one undo takes back the whole run. The caret is set directly above because
  // setSelection would clear this flag.
  e.undo.typing = undoKind == UndoKind::Typing;
  e.modified = true;
  changed(hwnd, e, true);
  return true;
}

void undoLast(HWND hwnd, Edit& e) {
  if (!e.undo.valid) return;
  // The present state becomes the new record, so a second undo brings the undone change back. It
  // has to be copied before the text is swapped.
  Undo previous{true, e.text, e.anchor, e.caret, false};
  e.text.swap(e.undo.text);
  e.anchor = aligned(e.text, e.undo.anchor);
  e.caret = aligned(e.text, e.undo.caret);
  e.undo = previous;
  e.modified = true;
  changed(hwnd, e, true);
}

// Returns true only when the clipboard has taken the text, which cut relies on before it deletes
// anything.
bool copySelection(HWND hwnd, const Edit& e) {
  const size_t start = selStart(e), end = selEnd(e);
  if (start == end || e.passwordChar) return false;  // a password never leaves its edit
  if (!OpenClipboard(hwnd)) return false;
  EmptyClipboard();
  // One byte more than the selection, for the terminator that CF_TEXT needs.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, end - start + 1);
  bool given = false;
  if (auto* bytes = block ? static_cast<char*>(GlobalLock(block)) : nullptr) {
    std::memcpy(bytes, e.text.data() + start, end - start);
    bytes[end - start] = 0;
    GlobalUnlock(block);
    given = SetClipboardData(CF_TEXT, block) != nullptr;
  }
  // After a successful SetClipboardData the block belongs to the system and must not be freed; in
  // the other cases it is still ours.
  if (!given && block) GlobalFree(block);
  CloseClipboard();
  return given;
}

std::string clipboardText(HWND hwnd) {
  std::string text;
  if (!OpenClipboard(hwnd)) return text;
  HANDLE block = GetClipboardData(CF_TEXT);
  if (const auto* bytes = block ? static_cast<const char*>(GlobalLock(block)) : nullptr) {
    // The block may come from another program, so the search for the terminator is held to the
    // block's size.
    text.assign(bytes, strnlen(bytes, GlobalSize(block)));
    GlobalUnlock(block);
  }
  CloseClipboard();
  return text;
}

void paste(HWND hwnd, Edit& e) {
  if (isReadOnly(hwnd)) return;
  const std::string text = clipboardText(hwnd);
  // An empty or unreadable clipboard leaves the selection alone instead of deleting it.
  if (!text.empty()) replaceSelection(hwnd, e, text, UndoKind::Record);
}

void clearSelection(HWND hwnd, Edit& e) {
  if (!isReadOnly(hwnd) && selStart(e) != selEnd(e)) replaceSelection(hwnd, e, "", UndoKind::Record);
}

void cut(HWND hwnd, Edit& e) {
  // The selection is deleted only after it was copied, so cutting from a password edit, or while
  // the clipboard cannot be opened, changes nothing.
  if (!isReadOnly(hwnd) && copySelection(hwnd, e)) clearSelection(hwnd, e);
}

// Backspace and Delete. Without a selection the anchor is moved one step away from the caret, and
// that step is deleted like any selection, so a line break goes as a whole.
void deleteAround(HWND hwnd, Edit& e, bool backwards) {
  if (isReadOnly(hwnd)) return;
  if (selStart(e) == selEnd(e)) {
    const size_t other = backwards ? stepLeft(e.text, e.caret) : stepRight(e.text, e.caret);
    // At the start of the text going backwards, or at its end going forwards, there is nothing to
    // delete.
    if (other == e.caret) return;
    // The anchor moves before replaceSelection takes its snapshot, so an undo brings the character
    // back selected.
    e.anchor = other;
  }
  replaceSelection(hwnd, e, "", UndoKind::Record);
}

void typeText(HWND hwnd, Edit& e, const std::string& typed) {
  if (isReadOnly(hwnd)) {
    MessageBeep(0);
    return;
  }
  replaceSelection(hwnd, e, typed, UndoKind::Typing);
}

void onChar(HWND hwnd, Edit& e, BYTE c) {
  // Has to come before every other test: the second byte of a double-byte character can have the
  // value of an ordinary letter and would otherwise be typed on its own.
  if (e.pendingLead) {
    const char pair[2] = {static_cast<char>(e.pendingLead), static_cast<char>(c)};
    e.pendingLead = 0;
    // A number-only edit drops both bytes together; handling them singly could let half a
    // character in.
    if (!(styleOf(hwnd) & ES_NUMBER)) typeText(hwnd, e, std::string(pair, 2));
    return;
  }
  if (IsDBCSLeadByte(c)) {
    e.pendingLead = c;
    return;
  }
  // Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z arrive as the control characters 0x03, 0x16, 0x18 and 0x1A.
  switch (c) {
    case '\b': deleteAround(hwnd, e, true); return;
    case 0x03: copySelection(hwnd, e); return;
    case 0x16: paste(hwnd, e); return;
    case 0x18: cut(hwnd, e); return;
    case 0x1A: undoLast(hwnd, e); return;
    case '\r':
      if (isMultiline(hwnd)) typeText(hwnd, e, "\r\n");
      return;
    case '\t':
      if (isMultiline(hwnd)) typeText(hwnd, e, "\t");
      return;
    default: break;
  }
  // The remaining control characters, Escape among them, are dropped without a beep.
  if (c < 0x20) return;
  // This filters typed characters; paste and EM_REPLACESEL do not pass through here.
  if ((styleOf(hwnd) & ES_NUMBER) && (c < '0' || c > '9')) {
    MessageBeep(0);
    return;
  }
  typeText(hwnd, e, std::string(1, static_cast<char>(c)));
}

// Extending leaves the anchor where it is; otherwise both ends move to the same place and the
// selection is gone.
void moveCaret(HWND hwnd, Edit& e, size_t to, bool extend) {
  setSelection(hwnd, e, extend ? e.anchor : to, to);
}

// Finds the place above or below the caret by pixels, not by character count, since widths differ.
// x is measured afresh from the caret on each call. Past the first or last line the target is
// clamped to that line.
size_t verticalTarget(HWND hwnd, Edit& e, int lineDelta) {
  layout(hwnd, e);
  ClientDC dc(hwnd, e.font);
  const int line = lineOf(e, e.caret);
  const int x = widthOf(dc.get(), e, e.lines[static_cast<size_t>(line)].start, e.caret);
  const int target = std::clamp(line + lineDelta, 0, static_cast<int>(e.lines.size()) - 1);
  return posAtX(dc.get(), e, target, x);
}

// Returns false for a key it does not use, and editProc then passes it to DefWindowProc.
bool onKeyDown(HWND hwnd, Edit& e, WPARAM vk) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool control = GetKeyState(VK_CONTROL) < 0;
  layout(hwnd, e);
  // A reference into the line table. It holds until the text changes and the table is rebuilt, so
  // it must not be used after an edit.
  const VisualLine& line = e.lines[static_cast<size_t>(lineOf(e, e.caret))];
  // Left or Right without Shift first collapses a selection to its edge on that side instead of
  // stepping from the caret.
  const bool collapsing = !shift && selStart(e) != selEnd(e);
  switch (vk) {
    case VK_LEFT: moveCaret(hwnd, e, collapsing ? selStart(e) : stepLeft(e.text, e.caret), shift); return true;
    case VK_RIGHT: moveCaret(hwnd, e, collapsing ? selEnd(e) : stepRight(e.text, e.caret), shift); return true;
    case VK_HOME: moveCaret(hwnd, e, control ? 0 : line.start, shift); return true;
    case VK_END: moveCaret(hwnd, e, control ? e.text.size() : line.end, shift); return true;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      if (!isMultiline(hwnd)) return false;
      const int page = visibleLines(hwnd, e);
      const int delta = vk == VK_UP ? -1 : vk == VK_DOWN ? 1 : vk == VK_PRIOR ? -page : page;
      moveCaret(hwnd, e, verticalTarget(hwnd, e, delta), shift);
      return true;
    }
    case VK_DELETE:
      if (shift)
        cut(hwnd, e);
      else
        deleteAround(hwnd, e, false);
      return true;
    case VK_INSERT:
      if (shift) paste(hwnd, e);
      if (control) copySelection(hwnd, e);
      return true;
    default: return false;
  }
}

size_t posFromPoint(HWND hwnd, Edit& e, POINT p) {
  layout(hwnd, e);
  const RECT fr = formatRect(hwnd);
  // Points above or below the text are held to its lines. During a drag y can be negative: -20
  // with lines of 16 gives the line before firstLine, which setSelection then scrolls into view.
  const int line = std::clamp(e.firstLine + static_cast<int>(p.y) / std::max(1, e.lineHeight), 0,
                              static_cast<int>(e.lines.size()) - 1);
  ClientDC dc(hwnd, e.font);
  return posAtX(dc.get(), e, line, p.x - fr.left + e.xOffset);
}

bool isWordByte(const std::string& text, size_t pos) {
  // The cast matters: std::isalnum is undefined for the negative values a plain char can have.
  // Bytes from 0x80 up count as part of a word, so a run of double-byte characters is taken as one
  // word.
  const auto c = static_cast<unsigned char>(text[pos]);
  return c >= 0x80 || std::isalnum(c) || c == '_';
}

void selectWordAt(HWND hwnd, Edit& e, size_t pos) {
  // pos has to be a character boundary, as posFromPoint gives it. Just behind a word only the
  // start moves, so that word is selected; between two spaces neither end moves and the selection
  // is empty.
  size_t start = pos, end = pos;
  while (end < e.text.size() && isWordByte(e.text, end)) end += charLength(e.text, end);
  while (start > 0) {
    const size_t before = previousChar(e.text, start);
    if (!isWordByte(e.text, before)) break;
    start = before;
  }
  setSelection(hwnd, e, start, end);
}

void drawLine(HWND hwnd, Edit& e, HDC hdc, size_t index, COLORREF textColour) {
  const VisualLine& l = e.lines[index];
  const RECT fr = formatRect(hwnd);
  // Lines above firstLine get a negative y, and each index is placed without regard to what was
  // drawn before.
  const int y = (static_cast<int>(index) - e.firstLine) * e.lineHeight;
  const int x = fr.left - e.xOffset;
  const std::string shown = shownText(e, l.start, l.end);
  SetTextColor(hdc, textColour);
  TextOut(hdc, x, y, shown.c_str(), static_cast<int>(shown.size()));
  const bool showSelection = e.focused || (styleOf(hwnd) & ES_NOHIDESEL);
  // The part of the selection on this line: for line [4, 8) and selection 2 to 6 it is 4 to 6. On
  // a line the selection does not touch, s is not below t.
  const size_t s = std::max(selStart(e), l.start), t = std::min(selEnd(e), l.end);
  if (!showSelection || s >= t) return;
  const RECT band{x + widthOf(hdc, e, l.start, s), y, x + widthOf(hdc, e, l.start, t), y + e.lineHeight};
  FillRect(hdc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
  // The whole line is drawn again through a clip, not just the selected part, so that its letters
  // fall exactly on the earlier ones. RestoreDC takes away the clip and the highlight colour.
  const int saved = SaveDC(hdc);
  IntersectClipRect(hdc, band.left, band.top, band.right, band.bottom);
  SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  TextOut(hdc, x, y, shown.c_str(), static_cast<int>(shown.size()));
  RestoreDC(hdc, saved);
}

void paint(HWND hwnd, Edit& e) {
  layout(hwnd, e);
  PaintDC dc(hwnd, e.font);
  HDC hdc = dc.get();
  if (!hdc) return;
  const RECT& client = dc.client();
  const bool enabled = IsWindowEnabled(hwnd);
  // A read-only or disabled edit asks for the colours of a static control, as the standard one
  // does.
  HBRUSH brush = controlBrush(hwnd, hdc, isReadOnly(hwnd) || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  FillRect(hdc, &client, brush);
  // Read after controlBrush, because the parent may set the text colour on this DC while it
  // answers the colour message.
  const COLORREF textColour = enabled ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
  SetBkMode(hdc, TRANSPARENT);
  // One line more than the whole ones, for the line cut off at the bottom edge.
  const int last = std::min(static_cast<int>(e.lines.size()), e.firstLine + visibleLines(hwnd, e) + 1);
  for (int i = std::max(0, e.firstLine); i < last; ++i) drawLine(hwnd, e, hdc, static_cast<size_t>(i), textColour);
  // The caret: a line before the character at the caret while the edit has the focus.
  if (e.focused && selStart(e) == selEnd(e)) {
    // This caret is part of the painted picture and not a system caret, so whatever moves it has
    // to redraw the window.
    const int line = lineOf(e, e.caret);
    const int x = formatRect(hwnd).left - e.xOffset + widthOf(hdc, e, e.lines[static_cast<size_t>(line)].start, e.caret);
    const int y = (line - e.firstLine) * e.lineHeight;
    const RECT caret{x, y, x + 1, y + e.lineHeight};
    HBRUSH pen = CreateSolidBrush(textColour);
    FillRect(hdc, &caret, pen);
    DeleteObject(pen);
  }
}

void scrollLines(HWND hwnd, Edit& e, int delta) {
  layout(hwnd, e);
  // The last page stays full: 10 lines with 4 visible allow a top line of at most 6. If all lines
  // fit, it is 0.
  const int most = std::max(0, static_cast<int>(e.lines.size()) - visibleLines(hwnd, e));
  const int target = std::clamp(e.firstLine + delta, 0, most);
  if (target == e.firstLine) return;
  e.firstLine = target;
  redraw(hwnd);
}

LRESULT onVScroll(HWND hwnd, Edit& e, WPARAM wParam) {
  if (!isMultiline(hwnd)) return 0;
  const int page = visibleLines(hwnd, e);
  switch (LOWORD(wParam)) {
    case SB_LINEUP: scrollLines(hwnd, e, -1); break;
    case SB_LINEDOWN: scrollLines(hwnd, e, 1); break;
    case SB_PAGEUP: scrollLines(hwnd, e, -page); break;
    case SB_PAGEDOWN: scrollLines(hwnd, e, page); break;
    case SB_TOP: scrollLines(hwnd, e, -e.firstLine); break;
    // Deliberately too far; scrollLines clamps it to the last page.
    case SB_BOTTOM: scrollLines(hwnd, e, static_cast<int>(e.lines.size())); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: scrollLines(hwnd, e, static_cast<int>(HIWORD(wParam)) - e.firstLine); break;
    default: break;
  }
  return 0;
}

// Tells the dialog manager which keys the edit wants. A single-line edit leaves Tab, Enter and
// Escape to the dialog; a multi-line one claims all keys, then gives some back if the message at
// hand is known. message may be null.
LRESULT dialogCode(HWND hwnd, const MSG* message) {
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  if (!isMultiline(hwnd)) return code;
  code |= DLGC_WANTALLKEYS;
  // Tab and Escape stay with the dialog, and Enter too unless the edit wants returns.
  if (message && message->message == WM_KEYDOWN) {
    if (message->wParam == VK_TAB || message->wParam == VK_ESCAPE) code &= ~DLGC_WANTALLKEYS;
    if (message->wParam == VK_RETURN && !(styleOf(hwnd) & ES_WANTRETURN)) code &= ~DLGC_WANTALLKEYS;
  }
  return code;
}

LRESULT getSel(const Edit& e, WPARAM wParam, LPARAM lParam) {
  const auto start = static_cast<DWORD>(selStart(e)), end = static_cast<DWORD>(selEnd(e));
  if (auto* p = reinterpret_cast<DWORD*>(wParam)) *p = start;
  if (auto* p = reinterpret_cast<DWORD*>(lParam)) *p = end;
  // The packed result has 16 bits for each end, so larger offsets show as 65535 there; the
  // pointers above receive them in full.
  return MAKELONG(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
}

void setSel(HWND hwnd, Edit& e, WPARAM wParam, LPARAM lParam) {
  const auto start = static_cast<int>(wParam), end = static_cast<int>(lParam);
  // A start of -1 removes the selection and leaves the caret. Other negative values mean the end
  // of the text, so 0 and -1 select everything.
  if (start == -1) {
    setSelection(hwnd, e, e.caret, e.caret);
    return;
  }
  const size_t size = e.text.size();
  const size_t from = start < 0 ? size : std::min(static_cast<size_t>(start), size);
  const size_t to = end < 0 ? size : std::min(static_cast<size_t>(end), size);
  // The order is kept: a start behind the end puts the caret at the left side of the selection.
  setSelection(hwnd, e, from, to);
}

void setText(HWND hwnd, Edit& e, LPCSTR text) {
  e.text = text ? text : "";
  // Selection and scrolling go back to the start before changed lays the text out, since the old
  // offsets may lie beyond the new text.
  e.anchor = e.caret = 0;
  e.xOffset = 0;
  e.firstLine = 0;
  e.undo = Undo{};
  e.modified = false;
  e.pendingLead = 0;
  // A multi-line edit does not report text set through WM_SETTEXT.
  changed(hwnd, e, !isMultiline(hwnd));
}

// A negative wParam stands for the caret's line. A number past the last line is returned as it is,
// so the caller has to check it.
int lineIndexOrCaret(HWND hwnd, Edit& e, WPARAM wParam) {
  layout(hwnd, e);
  return static_cast<int>(wParam) < 0 ? lineOf(e, e.caret) : static_cast<int>(wParam);
}

LRESULT lineMessage(HWND hwnd, Edit& e, UINT msg, WPARAM wParam, LPARAM lParam) {
  layout(hwnd, e);
  const int count = static_cast<int>(e.lines.size());
  switch (msg) {
    case EM_GETLINECOUNT: return count;
    case EM_GETFIRSTVISIBLELINE: return isMultiline(hwnd) ? e.firstLine : 0;
    case EM_LINEINDEX: {
      const int line = lineIndexOrCaret(hwnd, e, wParam);
      return line < count ? static_cast<LRESULT>(e.lines[static_cast<size_t>(line)].start) : -1;
    }
    case EM_LINEFROMCHAR: {
      const size_t pos = static_cast<int>(wParam) < 0 ? e.caret : std::min(static_cast<size_t>(wParam), e.text.size());
      return lineOf(e, pos);
    }
    case EM_LINELENGTH: {
      // EM_LINELENGTH takes a character position and not a line number, hence the detour through
      // lineOf.
      const size_t pos = static_cast<int>(wParam) < 0 ? e.caret : std::min(static_cast<size_t>(wParam), e.text.size());
      const VisualLine& l = e.lines[static_cast<size_t>(lineOf(e, pos))];
      return static_cast<LRESULT>(l.end - l.start);
    }
    case EM_GETLINE: {
      // The buffer's first WORD holds its size; the line is copied without a terminator.
      auto* buffer = reinterpret_cast<char*>(lParam);
      const int line = static_cast<int>(wParam);
      if (!buffer || line < 0 || line >= count) return 0;
      WORD room = 0;
      // The size must be read before the copy below overwrites it. memcpy is used since a char
      // buffer need not be aligned for a WORD.
      std::memcpy(&room, buffer, sizeof(room));
      const VisualLine& l = e.lines[static_cast<size_t>(line)];
      const size_t n = std::min<size_t>(room, l.end - l.start);
      std::memcpy(buffer, e.text.data() + l.start, n);
      return static_cast<LRESULT>(n);
    }
    case EM_LINESCROLL:
      if (isMultiline(hwnd)) scrollLines(hwnd, e, static_cast<int>(lParam));
      return TRUE;
    case EM_SCROLL: onVScroll(hwnd, e, wParam); return MAKELONG(0, TRUE);
    case EM_SCROLLCARET: scrollCaretIntoView(hwnd, e); redraw(hwnd); return TRUE;
    case EM_POSFROMCHAR: {
      // A position equal to the size is allowed and gives the place behind the last character.
      if (wParam > e.text.size()) return -1;
      const POINT p = caretPoint(hwnd, e, aligned(e.text, wParam));
      return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    }
    case EM_CHARFROMPOS: {
      const size_t pos = posFromPoint(hwnd, e, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return MAKELONG(static_cast<WORD>(pos), static_cast<WORD>(lineOf(e, pos)));
    }
    default: return 0;
  }
}

// A lead byte still waiting is dropped, so that it cannot join with a byte typed after the focus
// comes back. An unfinished drag ends here too.
void setFocused(HWND hwnd, Edit& e, bool focused) {
  e.focused = focused;
  e.pendingLead = 0;
  e.selecting = false;
  redraw(hwnd);
  notifyParent(hwnd, focused ? EN_SETFOCUS : EN_KILLFOCUS);
}

bool inComboBox(HWND hwnd) {
  char name[16] = {};
  HWND parent = GetParent(hwnd);
  return parent && GetClassName(parent, name, sizeof(name)) && lstrcmpiA(name, WC_COMBOBOX) == 0;
}

// Keys a combo box's edit leaves to its combo box: moving the selection, dropping the list,
// and, while it is dropped, ending it.
bool forwardsToCombo(HWND hwnd, WPARAM vk) {
  if (vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT || vk == VK_F4) return true;
  // Enter and Escape go to the combo box only while its list is dropped; otherwise the edit
  // handles them as usual.
  return (vk == VK_RETURN || vk == VK_ESCAPE) && SendMessage(GetParent(hwnd), CB_GETDROPPEDSTATE, 0, 0);
}

LRESULT CALLBACK editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Edit* e = stateFor<Edit>(hwnd, msg);
  if (!e) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (styleOf(hwnd) & ES_PASSWORD) e->passwordChar = '*';
      // Noted once at creation; WM_PAINT uses it to decide whether there is a scroll bar to
      // update.
      e->verticalBar = (styleOf(hwnd) & (ES_MULTILINE | WS_VSCROLL)) == (ES_MULTILINE | WS_VSCROLL);
      // The name can be a resource number in place of a pointer, which must not be read as a
      // string. The text is set directly, so creating the window sends no EN_CHANGE.
      if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) e->text = cs->lpszName;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
      // e is gone after this, so only the message's own arguments may be used.
      deleteState<Edit>(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_PAINT:
      // Scrolling and text changes end in a redraw, so updating the bar here covers them in one
      // place.
      if (e->verticalBar) {
        layout(hwnd, *e);
        showOnScrollBar(hwnd, SB_VERT, static_cast<int>(e->lines.size()), visibleLines(hwnd, *e), e->firstLine, false);
      }
      paint(hwnd, *e);
      return 0;
    case WM_ERASEBKGND: return TRUE;
    case WM_SIZE:
      // Where lines wrap depends on the client width.
      e->layoutDirty = true;
      redraw(hwnd);
      return 0;
    case WM_SETFONT:
      e->font = reinterpret_cast<HFONT>(wParam);
      e->layoutDirty = true;
      if (lParam) redraw(hwnd);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e->font);
    case WM_SETTEXT: setText(hwnd, *e, reinterpret_cast<LPCSTR>(lParam)); return TRUE;
    case WM_ENABLE: redraw(hwnd); return 0;
    case WM_GETDLGCODE:
      // A dropped combo box list takes Enter and Escape from its edit.
      if (inComboBox(hwnd) && SendMessage(GetParent(hwnd), CB_GETDROPPEDSTATE, 0, 0))
        return dialogCode(hwnd, reinterpret_cast<const MSG*>(lParam)) | DLGC_WANTALLKEYS;
      return dialogCode(hwnd, reinterpret_cast<const MSG*>(lParam));
    case WM_SETFOCUS: setFocused(hwnd, *e, true); return 0;
    case WM_KILLFOCUS: setFocused(hwnd, *e, false); return 0;
    case WM_CHAR: onChar(hwnd, *e, static_cast<BYTE>(wParam)); return 0;
    case WM_KEYDOWN:
      if (inComboBox(hwnd) && forwardsToCombo(hwnd, wParam)) return SendMessage(GetParent(hwnd), msg, wParam, lParam);
      if (!onKeyDown(hwnd, *e, wParam)) return DefWindowProc(hwnd, msg, wParam, lParam);
      return 0;
    case WM_LBUTTONDOWN: {
      // The focus has to come first: setFocused clears selecting, which would end the drag begun
      // below.
      if (GetFocus() != hwnd) SetFocus(hwnd);
      const size_t pos = posFromPoint(hwnd, *e, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      setSelection(hwnd, *e, (wParam & MK_SHIFT) ? e->anchor : pos, pos);
      e->selecting = true;
      // With the capture, moves and the button's release arrive even when the mouse has left the
      // window.
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e->selecting)
        setSelection(hwnd, *e, e->anchor, posFromPoint(hwnd, *e, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
      return 0;
    case WM_LBUTTONUP:
      if (e->selecting) {
        e->selecting = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      selectWordAt(hwnd, *e, posFromPoint(hwnd, *e, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
      return 0;
    case WM_VSCROLL: return onVScroll(hwnd, *e, wParam);
    case WM_MOUSEWHEEL:
      if (!isMultiline(hwnd)) return DefWindowProc(hwnd, msg, wParam, lParam);
      // Three lines for each notch. The high word is signed: 120 gives -3, towards the top, and
      // -120 gives 3.
      scrollLines(hwnd, *e, -3 * static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA);
      return 0;
    case WM_CUT: cut(hwnd, *e); return 0;
    case WM_COPY: copySelection(hwnd, *e); return 0;
    case WM_PASTE: paste(hwnd, *e); return 0;
    case WM_CLEAR: clearSelection(hwnd, *e); return 0;
    case WM_UNDO:
    // After an undo the record holds the undone state and is still valid, so this returns true; it
    // returns false when there was nothing to undo.
    case EM_UNDO: undoLast(hwnd, *e); return e->undo.valid;
    case EM_CANUNDO: return e->undo.valid;
    case EM_EMPTYUNDOBUFFER: e->undo = Undo{}; return 0;
    case EM_GETSEL: return getSel(*e, wParam, lParam);
    case EM_SETSEL: setSel(hwnd, *e, wParam, lParam); return 0;
    case EM_REPLACESEL:
      // wParam says whether the replacement can be undone. If not, the existing record is dropped
      // too, as it would no longer fit the text.
      replaceSelection(hwnd, *e, lParam ? reinterpret_cast<LPCSTR>(lParam) : "", wParam ? UndoKind::Record : UndoKind::None);
      return 0;
    case EM_LIMITTEXT: e->limit = wParam ? static_cast<size_t>(wParam) : kLargestLimit; return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e->limit);
    case EM_SETPASSWORDCHAR: {
      e->passwordChar = static_cast<char>(wParam);
      const LONG style = GetWindowLong(hwnd, GWL_STYLE);
      // The style bit follows the mark, so code that looks at the window's style sees whether it
      // is a password edit. A mark of 0 shows the text again.
      SetWindowLong(hwnd, GWL_STYLE, e->passwordChar ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD));
      // The marks differ in width from the text, so wrapped lines may break elsewhere.
      e->layoutDirty = true;
      redraw(hwnd);
      return 0;
    }
    case EM_GETPASSWORDCHAR: return static_cast<BYTE>(e->passwordChar);
    case EM_SETREADONLY: {
      const LONG style = GetWindowLong(hwnd, GWL_STYLE);
      // The style bit is the sole record of the read-only state; isReadOnly looks at it on each
      // use.
      SetWindowLong(hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
      redraw(hwnd);
      return TRUE;
    }
    case EM_GETMODIFY: return e->modified;
    case EM_SETMODIFY: e->modified = wParam != 0; return 0;
    case EM_GETRECT:
      if (auto* r = reinterpret_cast<RECT*>(lParam)) *r = formatRect(hwnd);
      return 0;
    case EM_GETLINECOUNT:
    case EM_GETFIRSTVISIBLELINE:
    case EM_LINEINDEX:
    case EM_LINEFROMCHAR:
    case EM_LINELENGTH:
    case EM_GETLINE:
    case EM_LINESCROLL:
    case EM_SCROLL:
    case EM_SCROLLCARET:
    case EM_POSFROMCHAR:
    case EM_CHARFROMPOS: return lineMessage(hwnd, *e, msg, wParam, lParam);
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// The variable exists for its initialiser, which registers the class while statics are set up.
// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all.
const bool g_registered = registerControlClass(WC_EDIT, editProc, CS_DBLCLKS, IDC_IBEAM);

}  // namespace
}  // namespace pf::controls
