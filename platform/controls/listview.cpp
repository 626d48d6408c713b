// The "SysListView32" class in report view: columns in a header, rows of items and
// sub-items with text, image and lParam, single or multiple selection, owner-drawn rows,
// finding, sorting by lParam, hit-testing and the notifications of clicks and changes.
#include "internal.h"

#include <algorithm>
#include <vector>

namespace pf::controls {
namespace {

// Shows rows of text and images in columns under a child header window, with selection, searching,
// sorting and scrolling. Messages are dispatched to column, geometry and item handlers, and after
// those that may shift the view the window procedure brings the scroll bars up to date. Column
// widths and positions are held by the header alone, so drawing and hit-testing ask it each time.
// Changes of a row's state pass through setRowState, which asks and tells the parent. The parent
// may change the rows while it handles a notification, so row references taken earlier must not be
// relied on afterwards.
struct Cell {
  std::string text;
  // No image: drawCell draws indices from 0 up.
  int image = -1;
};

// A row has at least one cell when inserted, even before there are columns, so its text has a
// place until the first column arrives. `lParam` and `state` belong to the row as a whole, not to
// a cell.
struct Row {
  std::vector<Cell> cells;  // one per column
  LPARAM lParam = 0;
  UINT state = 0;
};

// The window's state, made at WM_NCCREATE and deleted at WM_NCDESTROY. The font and the image
// lists are borrowed: nothing here deletes them.
struct ListView {
  HFONT font = nullptr;
  HWND header = nullptr;
  std::vector<Row> rows;
  // Must stay equal to the header's item count; inserting and deleting a column change both.
  size_t columns = 0;
  DWORD exStyle = 0;
  COLORREF background = GetSysColor(COLOR_WINDOW);
  COLORREF textColour = GetSysColor(COLOR_WINDOWTEXT);
  COLORREF textBackground = GetSysColor(COLOR_WINDOW);
  // Indexed by the LVSIL_* value of the message. Drawing and row height use the LVSIL_SMALL list.
  HIMAGELIST images[3] = {};
  int top = 0;      // the first row shown
  int xOffset = 0;  // pixels scrolled to the left
  // The row a Shift click extends from, set by a plain click; -1 while there is none.
  int anchor = -1;
  // True while the bars are being set, so that the WM_SIZE a bar causes by appearing does not
  // start a second round inside the first.
  bool settlingBars = false;
  mutable int fontHeight = 0;  // the font's line height, measured once per font (0: not yet)
};

ListView* stateOfList(HWND hwnd) { return stateOf<ListView>(hwnd); }

// Read from the header's window, so it is the height layoutHeader last gave it. It is 0 with
// LVS_NOCOLUMNHEADER or before the header exists, and rows then start at the top edge.
int headerHeight(HWND hwnd) {
  if (styleOf(hwnd) & LVS_NOCOLUMNHEADER) return 0;
  ListView* lv = stateOfList(hwnd);
  RECT r{};
  return lv && lv->header && GetWindowRect(lv->header, &r) ? r.bottom - r.top : 0;
}

// The taller of text and icon: a 16-pixel font gives 20, which a 16-pixel icon (17) leaves alone
// and a 32-pixel icon raises to 33. Because the height is cached, a change of font must reset
// `fontHeight` to 0.
int rowHeight(HWND hwnd, const ListView& lv) {
  if (lv.fontHeight == 0) lv.fontHeight = lineHeight(hwnd, lv.font);
  int height = lv.fontHeight + 4;
  int cx = 0, cy = 0;
  if (lv.images[LVSIL_SMALL] && ImageList_GetIconSize(lv.images[LVSIL_SMALL], &cx, &cy)) height = std::max(height, cy + 1);
  return height;
}

// Answers 0 when the header does not know the column, for instance before any was inserted.
int columnWidth(const ListView& lv, size_t column) {
  RECT r{};
  return SendMessage(lv.header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&r)) ? r.right - r.left : 0;
}

// Measured within the header, which is itself moved when the view scrolls, so callers subtract
// `xOffset` to get client coordinates.
int columnLeft(const ListView& lv, size_t column) {
  RECT r{};
  return SendMessage(lv.header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&r)) ? r.left : 0;
}

// The right end of the last column, taken from its position and width.
int totalWidth(const ListView& lv) {
  return lv.columns ? columnLeft(lv, lv.columns - 1) + columnWidth(lv, lv.columns - 1) : 0;
}

// In client coordinates. With a header of 20, rows of 18 and a top of 5, row 7 spans 56 to 74.
// Rows before the top get a place above the rows' area, so callers must leave them out.
RECT rowRect(HWND hwnd, const ListView& lv, int index) {
  const int h = rowHeight(hwnd, lv);
  const int y = headerHeight(hwnd) + (index - lv.top) * h;
  return RECT{-lv.xOffset, y, totalWidth(lv) - lv.xOffset, y + h};
}

// Column 0's cell is the whole row, as owner drawing expects; another column its own span.
RECT subItemRect(HWND hwnd, const ListView& lv, int index, int column, int code) {
  RECT row = rowRect(hwnd, lv, index);
  if (column == 0 && code == LVIR_BOUNDS) return row;
  RECT cell{columnLeft(lv, static_cast<size_t>(column)) - lv.xOffset, row.top, 0, row.bottom};
  cell.right = cell.left + columnWidth(lv, static_cast<size_t>(column));
  // Column 0 reserves room for an icon whenever there is a small image list; other columns do so
  // with LVS_EX_SUBITEMIMAGES. Without an icon the width stays 0, so the icon part is empty and
  // the label fills the cell.
  const bool hasImage = lv.images[LVSIL_SMALL] && (column == 0 || (lv.exStyle & LVS_EX_SUBITEMIMAGES));
  int iconWidth = 0, iconHeight = 0;
  if (hasImage) ImageList_GetIconSize(lv.images[LVSIL_SMALL], &iconWidth, &iconHeight);
  if (code == LVIR_ICON) cell.right = cell.left + iconWidth;
  if (code == LVIR_LABEL) cell.left += iconWidth;
  return cell;
}

// Counts whole rows below the header, and at least 1 even if the header fills the window, so
// paging and clamping still work.
int pageRows(HWND hwnd, const ListView& lv) {
  RECT client;
  GetClientRect(hwnd, &client);
  return std::max(1, (client.bottom - headerHeight(hwnd)) / rowHeight(hwnd, lv));
}

int clientWidth(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  return client.right;
}

// The index is unsigned, so a negative row cast to WPARAM becomes huge and fails this one
// comparison.
bool validRow(const ListView& lv, WPARAM index) { return index < lv.rows.size(); }

// A row scrolled out of the client area needs no painting.
void invalidateRow(HWND hwnd, const ListView& lv, int index) {
  if (index < lv.top) return;
  RECT client;
  GetClientRect(hwnd, &client);
  RECT r = rowRect(hwnd, lv, index);
  if (r.top >= client.bottom) return;
  // Widened to the client's right edge, so the space beside the last column is repainted too.
  r.right = std::max(r.right, client.right);
  InvalidateRect(hwnd, &r, TRUE);
}

// Returns the parent's answer, which matters for LVN_ITEMCHANGING, where nonzero refuses the
// change.
LRESULT notifyList(HWND hwnd, UINT code, int item, int subItem, UINT newState, UINT oldState, UINT changed,
                   LPARAM lParam, POINT at = {}) {
  NMLISTVIEW nm{};
  nm.iItem = item;
  nm.iSubItem = subItem;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  nm.uChanged = changed;
  nm.lParam = lParam;
  nm.ptAction = at;
  return sendNotify(hwnd, code, nm.hdr);
}

// Shift and Ctrl are read when the notification is made and passed along as key flags.
void notifyActivate(HWND hwnd, UINT code, int item, int subItem, POINT at) {
  NMITEMACTIVATE nm{};
  nm.iItem = item;
  nm.iSubItem = subItem;
  nm.ptAction = at;
  if (GetKeyState(VK_SHIFT) < 0) nm.uKeyFlags |= 0x0004;  // LVKF_SHIFT
  if (GetKeyState(VK_CONTROL) < 0) nm.uKeyFlags |= 0x0002;  // LVKF_CONTROL
  sendNotify(hwnd, code, nm.hdr);
}

// Changes the bits of `mask` of a row's state, with LVN_ITEMCHANGING (TRUE refuses) and
// LVN_ITEMCHANGED around it; a single-selection list keeps one selected row.
bool setRowState(HWND hwnd, ListView& lv, int index, UINT state, UINT mask) {
  Row& row = lv.rows[static_cast<size_t>(index)];
  const UINT old = row.state;
  // Bits outside the mask survive: a row both selected and focused (3), changed with mask
  // LVIS_SELECTED (2) and state 0, stays focused (1).
  const UINT now = (old & ~mask) | (state & mask);
  // Setting what is already set counts as success and sends nothing, so callers may apply a state
  // to every row without flooding the parent.
  if (now == old) return true;
  if (notifyList(hwnd, LVN_ITEMCHANGING, index, 0, now, old, LVIF_STATE, row.lParam)) return false;
  // The other rows lose their selection first, each with its own pair of notifications. The nested
  // calls clear the bit, so they do not reach this loop again.
  if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (styleOf(hwnd) & LVS_SINGLESEL))
    for (size_t i = 0; i < lv.rows.size(); ++i)
      if (static_cast<int>(i) != index && (lv.rows[i].state & LVIS_SELECTED))
        setRowState(hwnd, lv, static_cast<int>(i), 0, LVIS_SELECTED);
  // The focus belongs to one row in any list, multiple selection included, so it is taken from the
  // others in the same way.
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED))
    for (size_t i = 0; i < lv.rows.size(); ++i)
      if (static_cast<int>(i) != index && (lv.rows[i].state & LVIS_FOCUSED))
        setRowState(hwnd, lv, static_cast<int>(i), 0, LVIS_FOCUSED);
  // The notifications above may have deleted rows, so the index is checked again and the row
  // looked up afresh instead of using `row`.
  if (!validRow(lv, static_cast<WPARAM>(index))) return false;
  lv.rows[static_cast<size_t>(index)].state = now;
  invalidateRow(hwnd, lv, index);
  notifyList(hwnd, LVN_ITEMCHANGED, index, 0, now, old, LVIF_STATE, lv.rows[static_cast<size_t>(index)].lParam);
  return true;
}

// Changes the fields named in the mask and repaints if one really differs. The caller must have
// checked `iItem`; a sub-item beyond the columns is ignored.
void setItemFields(HWND hwnd, ListView& lv, const LVITEMA& in) {
  Row& row = lv.rows[static_cast<size_t>(in.iItem)];
  if (in.iSubItem < 0 || static_cast<size_t>(in.iSubItem) >= std::max<size_t>(lv.columns, 1)) return;
  if (row.cells.size() <= static_cast<size_t>(in.iSubItem)) row.cells.resize(static_cast<size_t>(in.iSubItem) + 1);
  Cell& cell = row.cells[static_cast<size_t>(in.iSubItem)];
  bool changed = false;
  if ((in.mask & LVIF_TEXT) && in.pszText && cell.text != in.pszText) {
    cell.text = in.pszText;
    changed = true;
  }
  if ((in.mask & LVIF_IMAGE) && cell.image != in.iImage) {
    cell.image = in.iImage;
    changed = true;
  }
  // The row's lParam and its state are taken through sub-item 0 only.
  if (in.iSubItem == 0 && (in.mask & LVIF_PARAM) && row.lParam != in.lParam) {
    row.lParam = in.lParam;
    changed = true;
  }
  if (changed) invalidateRow(hwnd, lv, in.iItem);
  // Comes last because its notifications may let the parent change the rows, after which `row` and
  // `cell` may no longer be valid.
  if (in.iSubItem == 0 && (in.mask & LVIF_STATE)) setRowState(hwnd, lv, in.iItem, in.state, in.stateMask);
}

// Null for a column the row has no cell for; readers take that as empty text and no image.
const Cell* cellOf(const Row& row, int column) {
  return column >= 0 && static_cast<size_t>(column) < row.cells.size() ? &row.cells[static_cast<size_t>(column)] : nullptr;
}

// Fills in the fields the mask asks for. Text is copied into the caller's own buffer, and the
// state is limited to the bits in `stateMask`.
bool getItem(const ListView& lv, LVITEMA& out) {
  if (!validRow(lv, static_cast<WPARAM>(out.iItem))) return false;
  const Row& row = lv.rows[static_cast<size_t>(out.iItem)];
  const Cell* cell = cellOf(row, out.iSubItem);
  if (out.mask & LVIF_TEXT) copyToBuffer(cell ? cell->text : std::string(), out.pszText, out.cchTextMax);
  if (out.mask & LVIF_IMAGE) out.iImage = cell ? cell->image : -1;
  if (out.mask & LVIF_PARAM) out.lParam = row.lParam;
  if (out.mask & LVIF_STATE) out.state = row.state & out.stateMask;
  return true;
}

// Returns the index the row really got, which may differ from the one asked for.
int insertItem(HWND hwnd, ListView& lv, const LVITEMA& in) {
  Row row;
  row.cells.resize(std::max<size_t>(lv.columns, 1));
  if ((in.mask & LVIF_TEXT) && in.pszText) row.cells[0].text = in.pszText;
  if (in.mask & LVIF_IMAGE) row.cells[0].image = in.iImage;
  if (in.mask & LVIF_PARAM) row.lParam = in.lParam;
  // A negative index or one past the end appends: asking for 10 in a list of 3 rows gives 3.
  size_t at = in.iItem < 0 ? lv.rows.size() : std::min<size_t>(static_cast<size_t>(in.iItem), lv.rows.size());
  lv.rows.insert(lv.rows.begin() + static_cast<long>(at), std::move(row));
  InvalidateRect(hwnd, nullptr, TRUE);
  // Sent once the row is in place, so the parent can already read it by its index.
  notifyList(hwnd, LVN_INSERTITEM, static_cast<int>(at), 0, 0, 0, 0, lv.rows[at].lParam);
  // Applied after insertion through setRowState rather than copied in, so a new selected or
  // focused row takes that state from the others and the parent is notified.
  if ((in.mask & LVIF_STATE) && in.stateMask) setRowState(hwnd, lv, static_cast<int>(at), in.state, in.stateMask);
  return static_cast<int>(at);
}

bool deleteItem(HWND hwnd, ListView& lv, WPARAM index) {
  if (!validRow(lv, index)) return false;
  // Sent while the row still exists, so the parent can release what its lParam refers to.
  notifyList(hwnd, LVN_DELETEITEM, static_cast<int>(index), 0, 0, 0, 0, lv.rows[index].lParam);
  // The handler may itself have removed rows.
  if (!validRow(lv, index)) return false;
  lv.rows.erase(lv.rows.begin() + static_cast<long>(index));
  // Steps back when the top row fell off the end. The bar update that follows this message then
  // clamps to a full last page.
  if (lv.top > 0 && lv.top >= static_cast<int>(lv.rows.size())) lv.top = std::max(0, static_cast<int>(lv.rows.size()) - 1);
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// A search by LVFI_PARAM ignores text altogether. Text searches look at column 0, without case.
bool matchesFind(const Row& row, const LVFINDINFOA& find) {
  if (find.flags & LVFI_PARAM) return row.lParam == find.lParam;
  if (!(find.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find.psz) return false;
  const std::string& text = row.cells.empty() ? std::string() : row.cells[0].text;
  const size_t n = std::strlen(find.psz);
  // The length test rejects texts shorter than the prefix; the cut is made in bytes.
  if (find.flags & LVFI_PARTIAL) return text.size() >= n && lstrcmpiA(text.substr(0, n).c_str(), find.psz) == 0;
  return lstrcmpiA(text.c_str(), find.psz) == 0;
}

// Begins after `start`, so -1 searches the whole list and a found index can be passed back to go
// on. With LVFI_WRAP it continues from the first row up to `start` itself: with 5 rows and a start
// of 2 the order is 3, 4, 0, 1, 2.
int findItem(const ListView& lv, int start, const LVFINDINFOA& find) {
  const int count = static_cast<int>(lv.rows.size());
  for (int i = start + 1; i < count; ++i)
    if (matchesFind(lv.rows[static_cast<size_t>(i)], find)) return i;
  if (find.flags & LVFI_WRAP)
    for (int i = 0; i <= std::min(start, count - 1); ++i)
      if (matchesFind(lv.rows[static_cast<size_t>(i)], find)) return i;
  return -1;
}

// Skips `start` and wants all the asked bits at once. With no state bits asked, any row matches,
// so it gives the neighbour: the one before with LVNI_ABOVE, the one after otherwise.
int nextItem(const ListView& lv, int start, UINT flags) {
  const int count = static_cast<int>(lv.rows.size());
  const UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED);
  const int step = (flags & LVNI_ABOVE) ? -1 : 1;
  for (int i = start + step; i >= 0 && i < count; i += step)
    if ((lv.rows[static_cast<size_t>(i)].state & want) == want) return i;
  return -1;
}

// Both fills the caller's structure and returns the row. A point right of the last column hits no
// row and keeps LVHT_NOWHERE.
int hitTest(HWND hwnd, const ListView& lv, LVHITTESTINFO& hit) {
  hit.iItem = -1;
  hit.iSubItem = 0;
  hit.flags = LVHT_NOWHERE;
  const int headerBottom = headerHeight(hwnd);
  if (hit.pt.y < headerBottom) {
    hit.flags = LVHT_ABOVE;
    return -1;
  }
  // With a header of 20, rows of 18 and a top of 5, a y of 60 is 40 / 18 = 2 rows down, so row 7.
  const int index = lv.top + (hit.pt.y - headerBottom) / rowHeight(hwnd, lv);
  if (index >= static_cast<int>(lv.rows.size())) {
    hit.flags = LVHT_BELOW;
    return -1;
  }
  for (size_t c = 0; c < std::max<size_t>(lv.columns, 1); ++c) {
    RECT cell = subItemRect(hwnd, lv, index, static_cast<int>(c), LVIR_LABEL);
    RECT icon = subItemRect(hwnd, lv, index, static_cast<int>(c), LVIR_ICON);
    // The icon part starts at the cell's left edge and the label ends at its right one, so
    // together they cover the cell.
    if (hit.pt.x >= icon.left && hit.pt.x < cell.right) {
      hit.iItem = index;
      hit.iSubItem = static_cast<int>(c);
      hit.flags = hit.pt.x < icon.right ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
      return index;
    }
  }
  if ((lv.exStyle & LVS_EX_FULLROWSELECT) && hit.pt.x < totalWidth(lv) - lv.xOffset) {
    hit.iItem = index;
    hit.flags = LVHT_ONITEMLABEL;
  }
  return hit.iItem;
}

// Scrolls just far enough. With 5 rows to a page and a top of 0, row 7 moves the top to 3, so rows
// 3 to 7 show. The bar follows later, in listViewProc, so messages that lead here must be listed
// in mayMoveView.
void ensureVisible(HWND hwnd, ListView& lv, int index) {
  if (index < lv.top) lv.top = index;
  else if (index >= lv.top + pageRows(hwnd, lv)) lv.top = index - pageRows(hwnd, lv) + 1;
  lv.top = std::max(0, lv.top);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// The header moves with the rows when they scroll sideways and reaches the client's right edge.
void layoutHeader(HWND hwnd, const ListView& lv) {
  if (!lv.header) return;
  RECT client;
  GetClientRect(hwnd, &client);
  WINDOWPOS pos{};
  HDLAYOUT layout{&client, &pos};
  // The header fills `pos` with the place it wants within the client area.
  SendMessage(lv.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
  const bool hidden = styleOf(hwnd) & LVS_NOCOLUMNHEADER;
  // Shifted left by the offset and widened by as much, so no gap opens at the right: 300 pixels
  // scrolled by 40 become 340 starting at -40.
  SetWindowPos(lv.header, nullptr, pos.x - lv.xOffset, pos.y, std::max(pos.cx + lv.xOffset, totalWidth(lv)), pos.cy,
               SWP_NOZORDER | SWP_NOACTIVATE | (hidden ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
}

// Moves the first row shown and the sideways offset within what the rows and columns allow.
void scrollTo(HWND hwnd, ListView& lv, int top, int xOffset) {
  // Keeps the last page full: 10 rows with 4 to a page allow a top of 6 at most. Columns narrower
  // than the client area allow no sideways offset.
  top = std::clamp(top, 0, std::max(0, static_cast<int>(lv.rows.size()) - pageRows(hwnd, lv)));
  xOffset = std::clamp(xOffset, 0, std::max(0, totalWidth(lv) - clientWidth(hwnd)));
  // Leaving early avoids a repaint, as updateScrollBars calls this after many messages just to
  // check the limits.
  if (top == lv.top && xOffset == lv.xOffset) return;
  const bool sideways = xOffset != lv.xOffset;
  lv.top = top;
  lv.xOffset = xOffset;
  if (sideways) layoutHeader(hwnd, lv);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void scrollRows(HWND hwnd, ListView& lv, int rows) { scrollTo(hwnd, lv, lv.top + rows, lv.xOffset); }

// The bars show the rows and the columns' width through the scroll functions; the view
// stays within them as the client area changes.
void updateScrollBars(HWND hwnd, ListView& lv) {
  if (styleOf(hwnd) & LVS_NOSCROLL) return;
  settleScrollBars(hwnd, lv.settlingBars, [&] {
    // Clamped inside the loop and before the bars are set, because a bar that appears or goes
    // changes the page size and with it the limits.
    scrollTo(hwnd, lv, lv.top, lv.xOffset);
    showOnScrollBar(hwnd, SB_VERT, static_cast<int>(lv.rows.size()), pageRows(hwnd, lv), lv.top, false);
    showOnScrollBar(hwnd, SB_HORZ, totalWidth(lv), clientWidth(hwnd), lv.xOffset, false);
  });
  // After the bars have settled, since a vertical bar changes the width the header must fill.
  layoutHeader(hwnd, lv);
}

void scrollRequest(HWND hwnd, ListView& lv, UINT message, WPARAM request) {
  if (message == WM_VSCROLL) {
    const int rows = static_cast<int>(lv.rows.size());
    // Vertical positions count rows. The row count passed as the end lies past the last valid top,
    // and scrollTo cuts it back.
    scrollTo(hwnd, lv, requestedScrollPosition(hwnd, message, request, lv.top, 1, pageRows(hwnd, lv), rows), lv.xOffset);
    return;
  }
  const int width = totalWidth(lv);
  // Sideways positions count pixels, with the client's width as a page.
  scrollTo(hwnd, lv, lv.top,
           requestedScrollPosition(hwnd, message, request, lv.xOffset, kSidewaysLine, clientWidth(hwnd), width));
}

void drawCell(HDC hdc, const ListView& lv, const Cell& cell, RECT label, RECT icon, UINT format) {
  if (cell.image >= 0 && lv.images[LVSIL_SMALL] && icon.right > icon.left)
    ImageList_Draw(lv.images[LVSIL_SMALL], cell.image, hdc, icon.left, icon.top, ILD_TRANSPARENT);
  // Four pixels of margin on each side keep the texts of neighbouring columns apart.
  RECT text{label.left + 4, label.top, label.right - 4, label.bottom};
  UINT align = (format & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? DT_RIGHT
               : (format & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                  : DT_LEFT;
  // DT_NOPREFIX shows an ampersand as itself instead of underlining the next letter.
  DrawTextA(hdc, cell.text.c_str(), -1, &text, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// The alignment bits of header items have the same values as the LVCFMT_* ones, so drawCell can
// use them directly. If the header gives no answer the zeroed format means left.
int columnFormat(const ListView& lv, size_t column) {
  HDITEMA item{};
  item.mask = HDI_FORMAT;
  SendMessage(lv.header, HDM_GETITEMA, column, reinterpret_cast<LPARAM>(&item));
  return item.fmt;
}

void paintRow(HWND hwnd, HDC hdc, const ListView& lv, int index) {
  const Row& row = lv.rows[static_cast<size_t>(index)];
  RECT bounds = rowRect(hwnd, lv, index);
  const bool focusHere = GetFocus() == hwnd;
  // Without the focus a selected row looks unselected unless LVS_SHOWSELALWAYS is set; its state
  // is not changed.
  const bool selected = (row.state & LVIS_SELECTED) && (focusHere || (styleOf(hwnd) & LVS_SHOWSELALWAYS));
  if (styleOf(hwnd) & LVS_OWNERDRAWFIXED) {
    // The owner is told of the selection with or without the focus, unlike the drawing below, and
    // decides itself how to show it.
    UINT state = (row.state & LVIS_SELECTED) ? ODS_SELECTED : 0;
    if ((row.state & LVIS_FOCUSED) && focusHere) state |= ODS_FOCUS;
    drawByOwner(hwnd, hdc, ODT_LISTVIEW, static_cast<UINT>(index), ODA_DRAWENTIRE, state, bounds,
                static_cast<ULONG_PTR>(row.lParam));
    return;
  }
  for (size_t c = 0; c < std::max<size_t>(lv.columns, 1) && c < row.cells.size(); ++c) {
    RECT label = subItemRect(hwnd, lv, index, static_cast<int>(c), LVIR_LABEL);
    RECT icon = subItemRect(hwnd, lv, index, static_cast<int>(c), LVIR_ICON);
    // Without LVS_EX_FULLROWSELECT just the first column shows the selection.
    const bool highlight = selected && (c == 0 || (lv.exStyle & LVS_EX_FULLROWSELECT));
    // A selection shown without the focus is given the button face colour, to set it apart from
    // the active one.
    COLORREF back = highlight ? GetSysColor(focusHere ? COLOR_HIGHLIGHT : COLOR_BTNFACE) : lv.textBackground;
    HBRUSH brush = CreateSolidBrush(back);
    // Covers the label part, so the icon stands on the list's own background.
    FillRect(hdc, &label, brush);
    DeleteObject(brush);
    SetTextColor(hdc, highlight && focusHere ? GetSysColor(COLOR_HIGHLIGHTTEXT) : lv.textColour);
    drawCell(hdc, lv, row.cells[c], label, icon, static_cast<UINT>(columnFormat(lv, c)));
  }
  if (lv.exStyle & LVS_EX_GRIDLINES) {
    // The line takes the row's own last pixel row, so it adds nothing to the row height.
    RECT line{bounds.left, bounds.bottom - 1, bounds.right, bounds.bottom};
    FillRect(hdc, &line, GetSysColorBrush(COLOR_BTNFACE));
  }
  // Drawn last, on top of the cells and the grid line.
  if ((row.state & LVIS_FOCUSED) && focusHere) DrawFocusRect(hdc, &bounds);
}

void paint(HWND hwnd, ListView& lv) {
  PaintDC dc(hwnd, lv.font);
  HDC hdc = dc.get();
  // The rows' area only: the header draws itself above it.
  RECT area = dc.client();
  area.top = headerHeight(hwnd);
  HBRUSH background = CreateSolidBrush(lv.background);
  // Fills everything below the header first, since WM_ERASEBKGND leaves the background to this
  // function.
  FillRect(hdc, &area, background);
  DeleteObject(background);
  SetBkMode(hdc, TRANSPARENT);
  RECT clip{};
  GetClipBox(hdc, &clip);
  // One row beyond the whole ones, for the row cut off at the bottom edge.
  const int last = std::min(static_cast<int>(lv.rows.size()), lv.top + pageRows(hwnd, lv) + 1);
  for (int i = lv.top; i < last; ++i) {
    RECT row = rowRect(hwnd, lv, i), overlap;
    // Widened for the overlap test, so a row still counts when just the area to the right of its
    // columns is dirty.
    row.right = std::max(row.right, clip.right);
    // Rows outside the area being repainted are skipped, which spares the header queries and, for
    // owner-drawn lists, the parent's drawing.
    if (IntersectRect(&overlap, &row, &clip)) paintRow(hwnd, hdc, lv, i);
  }
}

// Goes through setRowState row by row, so the parent hears of each change and may refuse it. An
// `except` of -1 spares no row.
void clearSelection(HWND hwnd, ListView& lv, int except) {
  for (size_t i = 0; i < lv.rows.size(); ++i)
    if (static_cast<int>(i) != except && (lv.rows[i].state & LVIS_SELECTED))
      setRowState(hwnd, lv, static_cast<int>(i), 0, LVIS_SELECTED);
}

// A click selects the row under it (Ctrl toggles it, Shift extends from the anchor in a
// multiple-selection list) and gives it the focus state.
void clickRow(HWND hwnd, ListView& lv, int index, bool keepOthers) {
  const bool multiple = !(styleOf(hwnd) & LVS_SINGLESEL);
  // A click on empty space drops the selection but leaves the focused row as it is.
  if (index < 0) {
    if (!keepOthers) clearSelection(hwnd, lv, -1);
    return;
  }
  if (multiple && GetKeyState(VK_CONTROL) < 0) {
    // The XOR flips the selected bit; the mask keeps the row's other bits out of it. The anchor is
    // not moved.
    setRowState(hwnd, lv, index, lv.rows[static_cast<size_t>(index)].state ^ LVIS_SELECTED, LVIS_SELECTED);
  } else if (multiple && GetKeyState(VK_SHIFT) < 0 && lv.anchor >= 0) {
    const int from = std::min(lv.anchor, index), to = std::max(lv.anchor, index);
    // Every row is set to lie in or out of the range, and unchanged ones send nothing. With an
    // anchor of 5, a Shift click on 2 selects 2 to 5, and the anchor stays for the next one.
    for (int i = 0; i < static_cast<int>(lv.rows.size()); ++i)
      setRowState(hwnd, lv, i, i >= from && i <= to ? LVIS_SELECTED : 0, LVIS_SELECTED);
  } else {
    // The clicked row is spared, so clicking a row already selected does not deselect and reselect
    // it with needless notifications.
    if (!keepOthers) clearSelection(hwnd, lv, index);
    setRowState(hwnd, lv, index, LVIS_SELECTED, LVIS_SELECTED);
    lv.anchor = index;
  }
  // Checked again because the parent may have removed rows while handling the selection's
  // notifications.
  if (validRow(lv, static_cast<WPARAM>(index))) setRowState(hwnd, lv, index, LVIS_FOCUSED, LVIS_FOCUSED);
}

// Selects on a press and notifies afterwards, so the parent finds the new selection when it
// handles the click. Points off the rows are reported too, with an item of -1.
void mouseButton(HWND hwnd, ListView& lv, UINT message, LPARAM lParam) {
  LVHITTESTINFO hit{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, -1, 0};
  hitTest(hwnd, lv, hit);
  // Double clicks are left out: the press before them has already selected the row.
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
    if (GetFocus() != hwnd) SetFocus(hwnd);
    // A right press on a selected row keeps the whole selection, so a menu opened next can apply
    // to all of it.
    const bool keep = message == WM_RBUTTONDOWN && hit.iItem >= 0 && (lv.rows[static_cast<size_t>(hit.iItem)].state & LVIS_SELECTED);
    clickRow(hwnd, lv, hit.iItem, keep);
  }
  // The left click is reported on the press, the right click on the release.
  const UINT code = message == WM_LBUTTONDOWN     ? NM_CLICK
                    : message == WM_LBUTTONDBLCLK ? NM_DBLCLK
                    : message == WM_RBUTTONUP     ? NM_RCLICK
                    : message == WM_RBUTTONDBLCLK ? NM_RDBLCLK
                                                  : 0;
  if (code) notifyActivate(hwnd, code, hit.iItem, hit.iSubItem, hit.pt);
}

void key(HWND hwnd, ListView& lv, UINT vk) {
  NMHDR nm{};
  struct {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
  } keyDown{nm, static_cast<WORD>(vk), 0};
  // The key follows the header in the same structure, so the parent reaches it from the NMHDR
  // pointer. It is sent even for an empty list and for keys not used below.
  sendNotify(hwnd, LVN_KEYDOWN, keyDown.hdr);
  if (lv.rows.empty()) return;
  // Looked up after the notification, whose handler may have changed the rows. It is -1 when no
  // row has the focus: Down then goes to row 0, as -1 + 1, and Up is raised to 0.
  const int focused = nextItem(lv, -1, LVNI_FOCUSED);
  const int count = static_cast<int>(lv.rows.size());
  int target = focused;
  switch (vk) {
    case VK_UP: target = std::max(0, focused - 1); break;
    case VK_DOWN: target = std::min(count - 1, focused + 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    case VK_PRIOR: target = std::max(0, focused - pageRows(hwnd, lv)); break;
    case VK_NEXT: target = std::min(count - 1, focused + pageRows(hwnd, lv)); break;
    // Reports the focused row, or -1 without one, and moves nothing.
    case VK_RETURN: notifyActivate(hwnd, NM_RETURN, focused, 0, POINT{}); return;
    default: return;
  }
  if (target < 0) target = 0;
  // Acts as a click on the target, reading Shift and Ctrl as well, so Shift with an arrow extends
  // the selection from the anchor.
  clickRow(hwnd, lv, target, false);
  ensureVisible(hwnd, lv, target);
}

// The header's notifications reach the list's parent too; a click on a column is LVN_COLUMNCLICK.
LRESULT headerNotify(HWND hwnd, ListView& lv, NMHDR* header) {
  auto* nm = reinterpret_cast<NMHEADERA*>(header);
  switch (header->code) {
    case HDN_ITEMCLICKA:
      // The click ends here: the parent receives LVN_COLUMNCLICK with the column in `iSubItem`,
      // and not the header's own notification as well.
      if (!(styleOf(hwnd) & LVS_NOSORTHEADER)) notifyList(hwnd, LVN_COLUMNCLICK, -1, nm->iItem, 0, 0, 0, 0);
      return 0;
    case HDN_ITEMCHANGEDA:
      // A column's new width shifts the cells of the columns after it and the total width, so the
      // rows are repainted and the header laid out again.
      InvalidateRect(hwnd, nullptr, TRUE);
      layoutHeader(hwnd, lv);
      break;
    default: break;
  }
  HWND parent = notifyTarget(hwnd);
  // Passed on unchanged, still naming the header as sender, and the parent's answer goes back to
  // the header.
  return parent ? SendMessage(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header)) : 0;
}

LRESULT columnMessage(HWND hwnd, ListView& lv, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LVM_INSERTCOLUMNA: {
      auto* column = reinterpret_cast<const LVCOLUMNA*>(lParam);
      if (!column) return -1;
      HDITEMA item{};
      item.mask = HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
      // A column inserted without a width gets 50 pixels, and one without a format is aligned
      // left.
      item.cxy = (column->mask & LVCF_WIDTH) ? column->cx : 50;
      item.fmt = HDF_STRING | ((column->mask & LVCF_FMT) ? (column->fmt & LVCFMT_JUSTIFYMASK) : 0);
      if ((column->mask & LVCF_TEXT) && column->pszText) {
        item.mask |= HDI_TEXT;
        item.pszText = column->pszText;
      }
      // The header's answer, not the index asked for, decides where the rows get their new cell.
      const auto at = static_cast<size_t>(SendMessage(lv.header, HDM_INSERTITEMA, wParam, reinterpret_cast<LPARAM>(&item)));
      ++lv.columns;
      // Rows gain a cell at the same place, so cells stay matched to columns. A row inserted
      // before there were columns already has one cell, which becomes column 0's: its size of 1 is
      // not below the new count of 1.
      for (Row& row : lv.rows)
        if (row.cells.size() < lv.columns) row.cells.insert(row.cells.begin() + static_cast<long>(std::min(at, row.cells.size())), Cell{});
      layoutHeader(hwnd, lv);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case LVM_DELETECOLUMN:
      // The header goes first; if it refuses, the count and the cells stay as they were.
      if (wParam >= lv.columns || !SendMessage(lv.header, HDM_DELETEITEM, wParam, 0)) return FALSE;
      --lv.columns;
      for (Row& row : lv.rows)
        if (wParam < row.cells.size()) row.cells.erase(row.cells.begin() + static_cast<long>(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETCOLUMNA:
    case LVM_SETCOLUMNA: {
      auto* column = reinterpret_cast<LVCOLUMNA*>(lParam);
      if (!column || wParam >= lv.columns) return FALSE;
      HDITEMA item{};
      item.mask = HDI_WIDTH | HDI_FORMAT | ((column->mask & LVCF_TEXT) ? HDI_TEXT : 0);
      item.pszText = column->pszText;
      item.cchTextMax = column->cchTextMax;
      if (message == LVM_GETCOLUMNA) {
        SendMessage(lv.header, HDM_GETITEMA, wParam, reinterpret_cast<LPARAM>(&item));
        if (column->mask & LVCF_WIDTH) column->cx = item.cxy;
        // Hands back just the alignment, without the header's own format bits.
        if (column->mask & LVCF_FMT) column->fmt = item.fmt & LVCFMT_JUSTIFYMASK;
        if (column->mask & LVCF_SUBITEM) column->iSubItem = static_cast<int>(wParam);
        return TRUE;
      }
      SendMessage(lv.header, HDM_GETITEMA, wParam, reinterpret_cast<LPARAM>(&item));
      item.mask = HDI_WIDTH | HDI_FORMAT | ((column->mask & LVCF_TEXT) && column->pszText ? HDI_TEXT : 0);
      item.pszText = column->pszText;
      if (column->mask & LVCF_WIDTH) item.cxy = column->cx;
      if (column->mask & LVCF_FMT) item.fmt = HDF_STRING | (column->fmt & LVCFMT_JUSTIFYMASK);
      SendMessage(lv.header, HDM_SETITEMA, wParam, reinterpret_cast<LPARAM>(&item));
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: return wParam < lv.columns ? columnWidth(lv, wParam) : 0;
    case LVM_SETCOLUMNWIDTH: {
      if (wParam >= lv.columns) return FALSE;
      HDITEMA item{};
      item.mask = HDI_WIDTH;
      // The width is the signed low word, so the negative special values survive.
      item.cxy = static_cast<int>(static_cast<short>(LOWORD(lParam)));
      if (item.cxy < 0) {  // LVSCW_AUTOSIZE: the widest text of the column
        ClientDC dc(hwnd, lv.font);
        // Starts from 0 and grows with the rows' texts, so a list without rows gives a width of 0.
        item.cxy = 0;
        for (const Row& row : lv.rows)
          if (const Cell* cell = cellOf(row, static_cast<int>(wParam))) {
            SIZE size{};
            GetTextExtentPoint32A(dc.get(), cell->text.c_str(), static_cast<int>(cell->text.size()), &size);
            // Room beyond the text covers the two 4-pixel margins of drawCell and leaves 4 to
            // spare: a text of 60 pixels gives 72.
            item.cxy = std::max<int>(item.cxy, size.cx + 12);
          }
      }
      return SendMessage(lv.header, HDM_SETITEMA, wParam, reinterpret_cast<LPARAM>(&item));
    }
    default: return 0;
  }
}

LRESULT itemMessage(HWND hwnd, ListView& lv, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(lv.rows.size());
    case LVM_INSERTITEMA: return lParam ? insertItem(hwnd, lv, *reinterpret_cast<const LVITEMA*>(lParam)) : -1;
    case LVM_DELETEITEM: return deleteItem(hwnd, lv, wParam);
    case LVM_DELETEALLITEMS:
      // One notification stands for all rows and no LVN_DELETEITEM follows, so a parent that keeps
      // data behind the lParams must release it here, while the rows still exist.
      notifyList(hwnd, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, 0);
      lv.rows.clear();
      lv.top = 0;
      lv.anchor = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETITEMA: return lParam && getItem(lv, *reinterpret_cast<LVITEMA*>(lParam));
    case LVM_SETITEMA: {
      auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (!item || !validRow(lv, static_cast<WPARAM>(item->iItem))) return FALSE;
      setItemFields(hwnd, lv, *item);
      return TRUE;
    }
    case LVM_GETITEMTEXTA: {
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      if (!item || !validRow(lv, wParam)) return 0;
      const Cell* cell = cellOf(lv.rows[wParam], item->iSubItem);
      return copyToBuffer(cell ? cell->text : std::string(), item->pszText, item->cchTextMax);
    }
    case LVM_SETITEMTEXTA: {
      auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (!item || !validRow(lv, wParam)) return FALSE;
      // Works on a copy, as the caller's structure is const. The row comes from wParam, and only
      // the text is applied, whatever the caller's mask says.
      LVITEMA text = *item;
      text.mask = LVIF_TEXT;
      text.iItem = static_cast<int>(wParam);
      // A null text clears the cell; passed on as null it would be ignored by setItemFields.
      if (!text.pszText) text.pszText = const_cast<LPSTR>("");
      setItemFields(hwnd, lv, text);
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (!item) return FALSE;
      // An index of -1 applies the state to all rows and answers TRUE even if the parent refused
      // some of them.
      if (wParam == static_cast<WPARAM>(-1)) {
        for (size_t i = 0; i < lv.rows.size(); ++i) setRowState(hwnd, lv, static_cast<int>(i), item->state, item->stateMask);
        return TRUE;
      }
      return validRow(lv, wParam) && setRowState(hwnd, lv, static_cast<int>(wParam), item->state, item->stateMask);
    }
    case LVM_GETITEMSTATE: return validRow(lv, wParam) ? static_cast<LRESULT>(lv.rows[wParam].state & lParam) : 0;
    case LVM_GETNEXTITEM: return nextItem(lv, static_cast<int>(wParam), static_cast<UINT>(lParam));
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(lv.rows.begin(), lv.rows.end(), [](const Row& r) { return r.state & LVIS_SELECTED; });
    case LVM_FINDITEMA:
      return lParam ? findItem(lv, static_cast<int>(wParam), *reinterpret_cast<const LVFINDINFOA*>(lParam)) : -1;
    case LVM_SORTITEMS: {
      auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
      if (!compare) return FALSE;
      // Sorted aside: the comparison may read the list (find a row, read its text) meanwhile.
      std::vector<Row> sorted(lv.rows);
      // Rows that compare equal keep their order, so sorting by one key and then another keeps the
      // first within ties. The comparison receives the rows' lParam values, with wParam as its
      // third argument.
      std::stable_sort(sorted.begin(), sorted.end(),
                       [&](const Row& a, const Row& b) { return compare(a.lParam, b.lParam, static_cast<LPARAM>(wParam)) < 0; });
      // Whole rows move, so selection and focus stay with their rows, while the view keeps its
      // first row index.
      lv.rows = std::move(sorted);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_REDRAWITEMS:
      // Includes the last row named and stops at the end of the list.
      for (WPARAM i = wParam; i <= static_cast<WPARAM>(lParam) && validRow(lv, i); ++i)
        invalidateRow(hwnd, lv, static_cast<int>(i));
      return TRUE;
    default: return 0;
  }
}

LRESULT geometryMessage(HWND hwnd, ListView& lv, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The rectangle is input as well as output: its `left` names the part wanted. The two bounds
    // codes give the whole row, the icon and label codes those parts of column 0.
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || !validRow(lv, wParam)) return FALSE;
      *r = r->left == LVIR_BOUNDS || r->left == LVIR_SELECTBOUNDS
               ? rowRect(hwnd, lv, static_cast<int>(wParam))
               : subItemRect(hwnd, lv, static_cast<int>(wParam), 0, r->left);
      return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      // Here `top` carries the sub-item and `left` the part, both read before the rectangle is
      // overwritten.
      if (!r || !validRow(lv, wParam) || r->top < 0 || static_cast<size_t>(r->top) >= std::max<size_t>(lv.columns, 1))
        return FALSE;
      *r = subItemRect(hwnd, lv, static_cast<int>(wParam), r->top, r->left);
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST:
      return lParam ? hitTest(hwnd, lv, *reinterpret_cast<LVHITTESTINFO*>(lParam)) : -1;
    case LVM_ENSUREVISIBLE:
      if (!validRow(lv, wParam)) return FALSE;
      ensureVisible(hwnd, lv, static_cast<int>(wParam));
      return TRUE;
    case LVM_SCROLL:
      // The vertical distance comes in pixels but the view moves by whole rows: with rows of 20,
      // 50 pixels move 2 rows. Sideways the pixels are used as they are.
      scrollTo(hwnd, lv, lv.top + static_cast<int>(lParam) / rowHeight(hwnd, lv), lv.xOffset + static_cast<int>(wParam));
      return TRUE;
    case LVM_GETTOPINDEX: return lv.top;
    case LVM_GETCOUNTPERPAGE: return pageRows(hwnd, lv);
    default: return 0;
  }
}

LRESULT listViewMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ListView* lv = stateFor<ListView>(hwnd, message);
  if (!lv) return DefWindowProc(hwnd, message, wParam, lParam);
  // The six column messages have consecutive numbers, so a range test finds them.
  if (message >= LVM_GETCOLUMNA && message <= LVM_SETCOLUMNWIDTH)
    return columnMessage(hwnd, *lv, message, wParam, lParam);
  switch (message) {
    case WM_CREATE:
      // Created without a size; layoutHeader then places it.
      lv->header = CreateWindowEx(0, WC_HEADER, "", WS_CHILD | HDS_HORZ | HDS_BUTTONS, 0, 0, 0, 0, hwnd, nullptr, nullptr,
                                  nullptr);
      layoutHeader(hwnd, *lv);
      // An answer of -1 makes the creation of the list fail when it has no header.
      return lv->header ? 0 : -1;
    case WM_NCDESTROY: deleteState<ListView>(hwnd); return 0;
    case WM_SETFONT:
      lv->font = reinterpret_cast<HFONT>(wParam);
      // Makes rowHeight measure the new font the next time it is asked.
      lv->fontHeight = 0;
      SendMessage(lv->header, WM_SETFONT, wParam, lParam);
      // The header's height may follow the font, and the rows begin below it.
      layoutHeader(hwnd, *lv);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(lv->font);
    case WM_SIZE: layoutHeader(hwnd, *lv); return 0;
    case WM_STYLECHANGED: layoutHeader(hwnd, *lv); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: paint(hwnd, *lv); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // Selected rows and the focus rectangle look different with and without the focus.
      InvalidateRect(hwnd, nullptr, TRUE);
      NMHDR nm{};
      sendNotify(hwnd, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, nm);
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: mouseButton(hwnd, *lv, message, lParam); return 0;
    case WM_KEYDOWN: key(hwnd, *lv, static_cast<UINT>(wParam)); return 0;
    // Three rows for each notch, backwards when the wheel turns forward: a delta of 120 gives -3.
    case WM_MOUSEWHEEL: scrollRows(hwnd, *lv, -3 * static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA); return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: scrollRequest(hwnd, *lv, message, wParam); return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      // Notifications from other children fall through to the default procedure.
      if (header && header->hwndFrom == lv->header) return headerNotify(hwnd, *lv, header);
      break;
    }
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(lv->header);
    case LVM_GETBKCOLOR: return static_cast<LRESULT>(lv->background);
    case LVM_SETBKCOLOR: lv->background = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTCOLOR: return static_cast<LRESULT>(lv->textColour);
    case LVM_SETTEXTCOLOR: lv->textColour = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTBKCOLOR: return static_cast<LRESULT>(lv->textBackground);
    case LVM_SETTEXTBKCOLOR:
      lv->textBackground = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETIMAGELIST: return wParam < 3 ? reinterpret_cast<LRESULT>(lv->images[wParam]) : 0;
    case LVM_SETIMAGELIST: {
      if (wParam >= 3) return 0;
      HIMAGELIST old = lv->images[wParam];
      lv->images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      // The list replaced goes back to the caller, since this control does not destroy it.
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(lv->exStyle);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD old = lv->exStyle;
      // A mask of 0 means all bits, so lParam replaces the whole style. With the mask
      // LVS_EX_FULLROWSELECT and an lParam of 0, just that bit is cleared.
      const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      lv->exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    default: break;
  }
  // List view messages that no handler knows answer 0 here and do not reach the default procedure.
  if (message >= LVM_FIRST && message < LVM_FIRST + 0x100) {
    if (message == LVM_GETITEMRECT || message == LVM_GETSUBITEMRECT || message == LVM_HITTEST ||
        message == LVM_SUBITEMHITTEST || message == LVM_ENSUREVISIBLE || message == LVM_SCROLL ||
        message == LVM_GETTOPINDEX || message == LVM_GETCOUNTPERPAGE)
      return geometryMessage(hwnd, *lv, message, wParam, lParam);
    return itemMessage(hwnd, *lv, message, wParam, lParam);
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The messages after which the rows, the columns, the client area or the view may differ.
bool mayMoveView(UINT message) {
  // A message added to the control that changes the row count, the column widths or the position
  // must be listed here too, or the scroll bars keep showing the old values.
  switch (message) {
    case WM_CREATE: case WM_SIZE: case WM_SETFONT: case WM_STYLECHANGED: case WM_NOTIFY: case WM_KEYDOWN:
    case WM_MOUSEWHEEL: case WM_VSCROLL: case WM_HSCROLL: case LVM_INSERTITEMA: case LVM_DELETEITEM:
    case LVM_DELETEALLITEMS: case LVM_INSERTCOLUMNA: case LVM_DELETECOLUMN: case LVM_SETCOLUMNA:
    case LVM_SETCOLUMNWIDTH: case LVM_ENSUREVISIBLE: case LVM_SCROLL: case LVM_SETIMAGELIST:
      return true;
    default: return false;
  }
}

// Handles the message first and sets the bars afterwards, so they show its result. The state is
// looked up again then, as the window may have been destroyed meanwhile; a null pointer skips the
// update.
LRESULT CALLBACK listViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = listViewMessage(hwnd, message, wParam, lParam);
  if (mayMoveView(message))
    if (ListView* lv = stateOfList(hwnd)) updateScrollBars(hwnd, *lv);
  return result;
}

// Runs while static objects are initialised, so the class exists before any window of it is made.
const bool g_registered = registerControlClass(WC_LISTVIEW, listViewProc, CS_DBLCLKS, IDC_ARROW);

}  // namespace
}  // namespace pf::controls

// Nothing is left to do, as each control's source registers its class at load time.
extern "C" void WINAPI InitCommonControls() {}
// Ignores which classes are asked for, and fails only for a null pointer.
extern "C" BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) { return picce != nullptr; }
