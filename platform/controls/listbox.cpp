// The "ListBox" class and "ComboLBox", a combo box's list: items of text or data, sorted or in
// order, single, multiple or extended selection, owner-drawn fixed items, LBN_* notifications.
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pf::controls {
namespace {

// Keeps a scrolling list of items per window, paints it and turns mouse and keyboard input into
// selection changes. The window procedure finds the window's state and hands LB_* messages to one
// dispatcher and input to small handlers. Single-selection lists hold their choice in one index,
// multiple and extended ones in a flag on each item, so code that reads or changes the selection
// first asks which kind it has. Changes of item count, size or position go through one function
// that clamps the first visible item and refreshes the bar. User input notifies the parent;
// selection changes made by messages do not.
struct Item {
  std::string text;
  ULONG_PTR data = 0;
  bool selected = false;
};

// The window's state, made at WM_NCCREATE and deleted at WM_NCDESTROY. In a single-selection list
// `current` decides what is selected; in multiple and extended lists the items' own `selected`
// flags do.
struct ListBox {
  // Borrowed from the sender of WM_SETFONT: nothing here deletes it.
  HFONT font = nullptr;
  std::vector<Item> items;
  int current = -1;  // the selection of a single-selection list
  int caret = 0;     // the item with the focus rectangle
  int anchor = 0;    // where an extended selection with Shift starts
  // Index of the first item shown. setTop keeps it low enough that the last page stays full.
  int top = 0;
  // One height in pixels for every item, 0 until WM_CREATE measures it; divisions by it therefore
  // use at least 1.
  int itemHeight = 0;
  bool focused = false;
  bool tracking = false;  // the left button went down over the list
  bool verticalBar = false;  // made with WS_VSCROLL
};

DWORD styleBits(HWND hwnd) { return styleOf(hwnd); }
// Both kinds keep their selection in the items' flags, so this test decides between the flags and
// `current`.
bool isMultiple(HWND hwnd) { return styleBits(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
bool isOwnerDrawn(HWND hwnd) { return styleBits(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
// Owner-drawn lists without LBS_HASSTRINGS keep only the data their items were added with.
bool hasStrings(HWND hwnd) { return !isOwnerDrawn(hwnd) || (styleBits(hwnd) & LBS_HASSTRINGS); }
// A combo box's list dropped down from it, a popup rather than a child.
bool isDropList(HWND hwnd) { return (styleBits(hwnd) & LBS_COMBOBOX) && !(styleBits(hwnd) & WS_CHILD); }
int count(const ListBox& l) { return static_cast<int>(l.items.size()); }
// Takes a signed index, so the -1 that callers pass for "none" is refused like one past the end.
bool valid(const ListBox& l, int index) { return index >= 0 && index < count(l); }

// Without LBS_NOTIFY the parent hears nothing, but a combo box's list reports even so.
void notify(HWND hwnd, int code) {
  if ((styleBits(hwnd) & (LBS_NOTIFY | LBS_COMBOBOX))) notifyParent(hwnd, code);
}

// Counts whole items: a client area 100 pixels high with 16-pixel items gives 6, and the cut-off
// seventh is left to paint. The result is at least 1, so paging still moves in a tiny window.
int visibleItems(HWND hwnd, const ListBox& l) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return std::max(1, static_cast<int>(client.bottom) / std::max(1, l.itemHeight));
}

// Asks for no background erase, because paint fills the whole client area itself.
void redraw(HWND hwnd) {
  if (!(styleBits(hwnd) & LBS_NOREDRAW)) InvalidateRect(hwnd, nullptr, FALSE);
}

// Callers may pass any position, since it is clamped here. They also call it with the unchanged
// `top` after the item count, item height or window size changed, to pull the view back into range
// and refresh the bar.
void setTop(HWND hwnd, ListBox& l, int top) {
  // With 10 items of which 4 fit, the highest position is 6; a list shorter than the page stays at
  // 0.
  top = std::clamp(top, 0, std::max(0, count(l) - visibleItems(hwnd, l)));
  if (top != l.top) {
    l.top = top;
    redraw(hwnd);
  }
  // Done even when the position stayed the same, because the count or page shown on the bar may
  // differ.
  if (l.verticalBar)
    showOnScrollBar(hwnd, SB_VERT, count(l), visibleItems(hwnd, l), l.top, styleBits(hwnd) & LBS_DISABLENOSCROLL);
}

// Scrolls as little as needed. With 4 items visible from 2, asking for item 7 moves the top to 4,
// so items 4 to 7 show. An invalid index, such as -1 for no selection, scrolls nothing.
void showItem(HWND hwnd, ListBox& l, int index) {
  if (!valid(l, index)) return;
  if (index < l.top) setTop(hwnd, l, index);
  const int visible = visibleItems(hwnd, l);
  if (index >= l.top + visible) setTop(hwnd, l, index - visible + 1);
}

int compareText(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()); }

// Returns the new item's index, or LB_ERR for an index past the end. A null text is stored as an
// empty one.
int insertItem(HWND hwnd, ListBox& l, int index, LPARAM lParam, bool sorted) {
  Item item;
  if (hasStrings(hwnd))
    item.text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
  else
    item.data = static_cast<ULONG_PTR>(lParam);
  if (sorted && hasStrings(hwnd)) {
    // Goes after items that compare equal, so equal texts keep their order of arrival: "banana"
    // added to "apple", "Banana", "cherry" lands at 2. This relies on the items already being in
    // order.
    index = 0;
    while (index < count(l) && compareText(l.items[static_cast<size_t>(index)].text, item.text) <= 0) ++index;
  } else if (index < 0 || index > count(l)) {
    // A negative index appends. An index equal to the count fails both tests above and is inserted
    // at the end as well.
    if (index > count(l)) return LB_ERR;
    index = count(l);
  }
  l.items.insert(l.items.begin() + index, std::move(item));
  // Keeps the selection on the same item: inserting at 2 moves a selection at 3 to 4. No selection
  // (-1) is below any index and stays.
  if (l.current >= index) ++l.current;
  setTop(hwnd, l, l.top);
  redraw(hwnd);
  return index;
}

// Returns the number of items left, or LB_ERR for an invalid index.
int deleteItem(HWND hwnd, ListBox& l, int index) {
  if (!valid(l, index)) return LB_ERR;
  l.items.erase(l.items.begin() + index);
  // Deleting the selected item leaves nothing selected. The -1 set here cannot pass the next test,
  // so it is not lowered again.
  if (l.current == index) l.current = -1;
  if (l.current > index) --l.current;
  // The caret falls back to the last item when the end was deleted, and to 0 in an empty list.
  l.caret = std::clamp(l.caret, 0, std::max(0, count(l) - 1));
  setTop(hwnd, l, l.top);
  redraw(hwnd);
  return count(l);
}

// LB_FINDSTRING (a prefix) and LB_FINDSTRINGEXACT, without case, after `start` and around;
// lists without strings compare their data.
int findItem(HWND hwnd, const ListBox& l, int start, LPARAM lParam, bool exact) {
  const int n = count(l);
  if (n == 0) return LB_ERR;
  // The search ends with `start` itself: with 5 items and a start of 3 the order is 4, 0, 1, 2, 3.
  // A start outside the list, such as -1, begins at item 0.
  const int from = start < 0 || start >= n ? 0 : start + 1;
  const std::string wanted = hasStrings(hwnd) && lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
  for (int k = 0; k < n; ++k) {
    const int i = (from + k) % n;
    const Item& item = l.items[static_cast<size_t>(i)];
    if (!hasStrings(hwnd)) {
      if (item.data == static_cast<ULONG_PTR>(lParam)) return i;
      continue;
    }
    // An item shorter than the wanted text yields a shorter candidate, which the length test
    // rejects. An empty prefix matches the first item looked at.
    const std::string candidate = exact ? item.text : item.text.substr(0, wanted.size());
    if (candidate.size() == wanted.size() && compareText(candidate, wanted) == 0) return i;
  }
  return LB_ERR;
}

// An index of -1 clears every flag. The result tells whether any flag changed, so that clicking
// the only selected item again sends no LBN_SELCHANGE.
bool selectOnly(ListBox& l, int index) {
  bool changed = false;
  for (int i = 0; i < count(l); ++i) {
    const bool want = i == index;
    changed |= l.items[static_cast<size_t>(i)].selected != want;
    l.items[static_cast<size_t>(i)].selected = want;
  }
  return changed;
}

// Takes the ends in either order and cuts them to the list, so a range running past the last item
// selects up to it.
bool selectRange(ListBox& l, int first, int last, bool select) {
  if (first > last) std::swap(first, last);
  bool changed = false;
  for (int i = std::max(0, first); i <= std::min(last, count(l) - 1); ++i) {
    changed |= l.items[static_cast<size_t>(i)].selected != select;
    l.items[static_cast<size_t>(i)].selected = select;
  }
  return changed;
}

// Sends no notification, as the change comes from a message and not the user. An invalid index
// clears the selection and returns LB_ERR, so clearing with -1 returns LB_ERR too.
LRESULT setCurrent(HWND hwnd, ListBox& l, int index) {
  if (isMultiple(hwnd)) return LB_ERR;
  if (!valid(l, index)) index = -1;
  if (index != l.current) {
    l.current = index;
    if (index >= 0) l.caret = index;
    redraw(hwnd);
  }
  // Also done when the selection did not change, so that setting it again scrolls it back into
  // view.
  showItem(hwnd, l, index);
  return index < 0 ? LB_ERR : index;
}

// What a click or key does to the selection; LBN_SELCHANGE when it changed.
void userSelect(HWND hwnd, ListBox& l, int index, bool shift, bool control, bool toggle) {
  if (!valid(l, index)) return;
  const DWORD style = styleBits(hwnd);
  bool changed = false;
  // Here only a click or Space, which pass `toggle`, changes the selection; a typed character just
  // moves the caret.
  if (style & LBS_MULTIPLESEL) {
    if (toggle) {
      l.items[static_cast<size_t>(index)].selected = !l.items[static_cast<size_t>(index)].selected;
      changed = true;
    }
  } else if (style & LBS_EXTENDEDSEL) {
    // A Ctrl click flips one item, leaves the others alone and makes this item the start of the
    // next Shift range.
    if (control && toggle) {
      l.items[static_cast<size_t>(index)].selected = !l.items[static_cast<size_t>(index)].selected;
      l.anchor = index;
      changed = true;
    } else if (shift) {
      // The old selection is dropped and the range from the anchor taken instead. The anchor
      // stays, so another Shift click measures from the same item.
      changed = selectOnly(l, -1);
      changed |= selectRange(l, l.anchor, index, true);
    } else {
      changed = selectOnly(l, index);
      l.anchor = index;
    }
  } else if (index != l.current) {
    l.current = index;
    changed = true;
  }
  l.caret = index;
  showItem(hwnd, l, index);
  redraw(hwnd);
  // Sent last, so a parent that asks for the selection or caret in its handler gets the new ones.
  if (changed) notify(hwnd, LBN_SELCHANGE);
}

// Gives an index even for a point outside, limited to the list's items, and reports separately
// that the point was outside. An empty list gives 0 with `outside` set.
int itemAt(HWND hwnd, const ListBox& l, POINT p, bool* outside) {
  RECT client{};
  GetClientRect(hwnd, &client);
  *outside = !PtInRect(&client, p);
  const int index = l.top + static_cast<int>(p.y) / std::max(1, l.itemHeight);
  // A negative y needs its own test because division rounds towards zero: -5 / 16 is 0 and would
  // count as the top item.
  if (p.y < 0 || index >= count(l)) {
    *outside = true;
    return std::clamp(index, 0, std::max(0, count(l) - 1));
  }
  return index;
}

// Relative to `top`: with 16-pixel items and a top of 5, item 7 spans 32 to 48. Items scrolled
// away get rectangles outside the client area.
RECT itemRect(HWND hwnd, const ListBox& l, int index) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const int y = (index - l.top) * l.itemHeight;
  return RECT{0, y, client.right, y + l.itemHeight};
}

// The index must be valid, since a multiple-selection list reads the item directly.
bool isSelected(HWND hwnd, const ListBox& l, int index) {
  return isMultiple(hwnd) ? l.items[static_cast<size_t>(index)].selected : index == l.current;
}

void drawItem(HWND hwnd, const ListBox& l, HDC hdc, int index, HBRUSH background, COLORREF textColour) {
  const RECT r = itemRect(hwnd, l, index);
  const Item& item = l.items[static_cast<size_t>(index)];
  const bool selected = isSelected(hwnd, l, index);
  const bool focusHere = l.focused && index == l.caret;
  // The owner draws the whole item, background and focus included, so nothing is filled here
  // first.
  if (isOwnerDrawn(hwnd)) {
    drawByOwner(hwnd, hdc, ODT_LISTBOX, static_cast<UINT>(index), ODA_DRAWENTIRE,
                (selected ? ODS_SELECTED : 0) | (focusHere ? ODS_FOCUS : 0), r, item.data);
    return;
  }
  FillRect(hdc, &r, selected ? GetSysColorBrush(COLOR_HIGHLIGHT) : background);
  SetTextColor(hdc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColour);
  TextOut(hdc, r.left + 2, r.top, item.text.c_str(), static_cast<int>(item.text.size()));
  if (focusHere && !isDropList(hwnd)) DrawFocusRect(hdc, &r);
}

void paint(HWND hwnd, ListBox& l) {
  PaintDC dc(hwnd, l.font);
  HDC hdc = dc.get();
  if (!hdc) return;
  const RECT& client = dc.client();
  HBRUSH background = controlBrush(hwnd, hdc, WM_CTLCOLORLISTBOX);
  // controlBrush must run first: it lets the parent set the DC's text colour, which is read back
  // here. A disabled list overrides that with grey.
  const COLORREF textColour = IsWindowEnabled(hwnd) ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
  FillRect(hdc, &client, background);
  SetBkMode(hdc, TRANSPARENT);
  // One item beyond the whole ones, to draw the one cut off at the bottom edge.
  const int last = std::min(count(l), l.top + visibleItems(hwnd, l) + 1);
  for (int i = l.top; i < last; ++i) drawItem(hwnd, l, hdc, i, background, textColour);
  // With no item to carry it, the focus is shown where the first item would be.
  if (l.focused && count(l) == 0 && !isDropList(hwnd)) {
    RECT empty{0, 0, client.right, l.itemHeight};
    DrawFocusRect(hdc, &empty);
  }
}

// Owner-drawn items take the height their owner gives at creation.
void measureItems(HWND hwnd, ListBox& l) {
  l.itemHeight = lineHeight(hwnd, l.font);
  // A combo box's list keeps the font's height and asks no one here; LB_SETITEMHEIGHT can still
  // change it.
  if (!isOwnerDrawn(hwnd) || (styleBits(hwnd) & LBS_COMBOBOX)) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, static_cast<UINT>(client.right),
                        static_cast<UINT>(l.itemHeight), 0};
  if (HWND parent = notifyTarget(hwnd)) SendMessage(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  // An answer of 0 keeps the font's height; 255 is also the limit of LB_SETITEMHEIGHT.
  if (mis.itemHeight > 0) l.itemHeight = static_cast<int>(std::min<UINT>(mis.itemHeight, 255));
}

// Returns false for keys it does not use, and for any key in an empty list, so that the default
// procedure gets them.
bool onKeyDown(HWND hwnd, ListBox& l, WPARAM vk) {
  if (count(l) == 0) return false;
  const int page = visibleItems(hwnd, l);
  int target = l.caret;
  switch (vk) {
    case VK_UP: target = l.caret - 1; break;
    case VK_DOWN: target = l.caret + 1; break;
    case VK_PRIOR: target = l.caret - page; break;
    case VK_NEXT: target = l.caret + page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count(l) - 1; break;
    case VK_SPACE:
      // Space toggles the caret's item in an LBS_MULTIPLESEL list; the other kinds swallow the key
      // without effect.
      if (styleBits(hwnd) & LBS_MULTIPLESEL) userSelect(hwnd, l, l.caret, false, false, true);
      return true;
    default: return false;
  }
  target = std::clamp(target, 0, count(l) - 1);
  // Keys move just the caret here, and Space then toggles the item it stands on.
  if (styleBits(hwnd) & LBS_MULTIPLESEL) {
    l.caret = target;
    showItem(hwnd, l, target);
    redraw(hwnd);
    return true;
  }
  userSelect(hwnd, l, target, GetKeyState(VK_SHIFT) < 0, false, false);
  return true;
}

// Looks for the next item starting with the typed byte, after the current one and around, so
// repeating a letter steps through its items: with "alpha", "avocado", "beta" and "alpha"
// selected, "a" goes to "avocado" and the next "a" back to "alpha".
void onChar(HWND hwnd, ListBox& l, BYTE c) {
  if (c < 0x20 || !hasStrings(hwnd)) return;
  const char prefix[2] = {static_cast<char>(c), 0};
  const int found = findItem(hwnd, l, isMultiple(hwnd) ? l.caret : l.current, reinterpret_cast<LPARAM>(prefix), false);
  if (found >= 0) userSelect(hwnd, l, found, false, false, false);
}

void onButtonDown(HWND hwnd, ListBox& l, LPARAM lParam, WPARAM keys, bool doubleClick) {
  bool outside = false;
  const int index = itemAt(hwnd, l, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &outside);
  // A dropped list picks its item on release, so a press inside just starts tracking and a press
  // outside dismisses the list.
  if (isDropList(hwnd)) {
    if (outside)
      comboListDone(GetParent(hwnd), false);
    else
      l.tracking = true;
    return;
  }
  // A combo box's own list leaves the focus with the combo box.
  HWND focusTarget = (styleBits(hwnd) & LBS_COMBOBOX) ? GetParent(hwnd) : hwnd;
  // Focus already inside the target, as in a combo box's edit field, is left where it is.
  if (GetFocus() != focusTarget && !IsChild(focusTarget, GetFocus())) SetFocus(focusTarget);
  // Checked after the focus moves, so a click below the last item still focuses the list but
  // selects nothing.
  if (outside) return;
  userSelect(hwnd, l, index, keys & MK_SHIFT, keys & MK_CONTROL, true);
  l.tracking = true;
  // With the capture the list gets the button's release even when the mouse has left it.
  SetCapture(hwnd);
  if (doubleClick) notify(hwnd, LBN_DBLCLK);
}

void onMouseMove(HWND hwnd, ListBox& l, LPARAM lParam) {
  bool outside = false;
  const int index = itemAt(hwnd, l, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &outside);
  if (isDropList(hwnd)) {
    if (!outside && index != l.current) {  // the item under the mouse is highlighted
      l.current = l.caret = index;
      redraw(hwnd);
    }
    return;
  }
  // Dragging extends from the item pressed in an extended list, by acting as if Shift were down,
  // and moves the selection in a single one. Comparing with the caret ignores moves within the
  // same item.
  if (l.tracking && !outside && !(styleBits(hwnd) & LBS_MULTIPLESEL) && index != l.caret)
    userSelect(hwnd, l, index, styleBits(hwnd) & LBS_EXTENDEDSEL, false, false);
}

void onButtonUp(HWND hwnd, ListBox& l, LPARAM lParam) {
  const bool wasTracking = l.tracking;
  l.tracking = false;
  if (isDropList(hwnd)) {
    bool outside = false;
    const int index = itemAt(hwnd, l, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &outside);
    if (outside) return;  // the release of the press that dropped the list keeps it open
    // Set before the combo box is told, so LB_GETCURSEL already answers the picked item.
    l.current = l.caret = index;
    comboListDone(GetParent(hwnd), true);
    return;
  }
  if (wasTracking && GetCapture() == hwnd) ReleaseCapture();
}

// The message carries no buffer size, so the caller must provide LB_GETTEXTLEN plus one byte for
// the terminator. Lists without strings copy the item's data instead and return its size.
LRESULT getText(HWND hwnd, const ListBox& l, int index, LPARAM buffer) {
  if (!valid(l, index)) return LB_ERR;
  const Item& item = l.items[static_cast<size_t>(index)];
  if (!hasStrings(hwnd)) {
    if (buffer) std::memcpy(reinterpret_cast<void*>(buffer), &item.data, sizeof(item.data));
    return sizeof(item.data);
  }
  if (buffer) std::memcpy(reinterpret_cast<char*>(buffer), item.text.c_str(), item.text.size() + 1);
  return static_cast<LRESULT>(item.text.size());
}

// Writes selected indices in ascending order, at most `room` of them, and returns how many were
// written.
LRESULT getSelItems(const ListBox& l, int room, int* out) {
  int n = 0;
  for (int i = 0; i < count(l) && n < room; ++i)
    if (l.items[static_cast<size_t>(i)].selected) out[n++] = i;
  return n;
}

LRESULT listMessage(HWND hwnd, ListBox& l, UINT msg, WPARAM wParam, LPARAM lParam) {
  const int index = static_cast<int>(wParam);
  switch (msg) {
    case LB_ADDSTRING: return insertItem(hwnd, l, -1, lParam, styleBits(hwnd) & LBS_SORT);
    // Inserts at the given place even in an LBS_SORT list; -1 appends.
    case LB_INSERTSTRING: return insertItem(hwnd, l, index, lParam, false);
    case LB_DELETESTRING: return deleteItem(hwnd, l, index);
    case LB_RESETCONTENT:
      l.items.clear();
      l.current = -1;
      // As `top` is already 0 here, setTop sees no move and just refreshes the bar, so the redraw
      // must be asked for separately.
      l.caret = l.anchor = l.top = 0;
      setTop(hwnd, l, 0);
      redraw(hwnd);
      return 0;
    case LB_GETCOUNT: return count(l);
    case LB_GETTEXT: return getText(hwnd, l, index, lParam);
    case LB_GETTEXTLEN:
      if (!valid(l, index)) return LB_ERR;
      return hasStrings(hwnd) ? static_cast<LRESULT>(l.items[static_cast<size_t>(index)].text.size()) : sizeof(ULONG_PTR);
    case LB_GETITEMDATA: return valid(l, index) ? static_cast<LRESULT>(l.items[static_cast<size_t>(index)].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!valid(l, index)) return LB_ERR;
      l.items[static_cast<size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
      return LB_OKAY;
    case LB_FINDSTRING: return findItem(hwnd, l, index, lParam, false);
    case LB_FINDSTRINGEXACT: return findItem(hwnd, l, index, lParam, true);
    case LB_SELECTSTRING: {
      const int found = findItem(hwnd, l, index, lParam, false);
      if (found < 0) return LB_ERR;
      if (isMultiple(hwnd)) return LB_ERR;
      setCurrent(hwnd, l, found);
      return found;
    }
    case LB_SETCURSEL: return setCurrent(hwnd, l, index);
    case LB_GETCURSEL:
      // A multiple-selection list answers its caret, whether or not that item is selected.
      if (isMultiple(hwnd)) return count(l) ? l.caret : LB_ERR;
      return l.current;
    case LB_SETSEL:
      if (!isMultiple(hwnd)) return LB_ERR;
      // An index of -1 stands for all items.
      if (static_cast<int>(lParam) == -1)
        selectRange(l, 0, count(l) - 1, wParam != 0);
      else if (valid(l, static_cast<int>(lParam)))
        l.items[static_cast<size_t>(lParam)].selected = wParam != 0;
      else
        return LB_ERR;
      redraw(hwnd);
      return LB_OKAY;
    case LB_GETSEL: return valid(l, index) ? (isSelected(hwnd, l, index) ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT: {
      if (!isMultiple(hwnd)) return LB_ERR;
      return std::count_if(l.items.begin(), l.items.end(), [](const Item& i) { return i.selected; });
    }
    case LB_GETSELITEMS: return isMultiple(hwnd) && lParam ? getSelItems(l, index, reinterpret_cast<int*>(lParam)) : LB_ERR;
    case LB_SELITEMRANGE:
      if (!isMultiple(hwnd)) return LB_ERR;
      // Both ends travel in 16 bits each; LB_SELITEMRANGEEX below carries full indices.
      selectRange(l, LOWORD(lParam), HIWORD(lParam), wParam != 0);
      redraw(hwnd);
      return LB_OKAY;
    case LB_SELITEMRANGEEX:
      if (!isMultiple(hwnd)) return LB_ERR;
      // The order of the ends chooses the action: 2 to 5 selects those four items, 5 to 2
      // deselects them.
      selectRange(l, index, static_cast<int>(lParam), index <= static_cast<int>(lParam));
      redraw(hwnd);
      return LB_OKAY;
    case LB_GETTOPINDEX: return l.top;
    case LB_SETTOPINDEX:
      // Index 0 is accepted even when the list is empty.
      if (!valid(l, index) && index != 0) return LB_ERR;
      setTop(hwnd, l, index);
      return LB_OKAY;
    case LB_GETITEMRECT:
      if (!valid(l, index) || !lParam) return LB_ERR;
      *reinterpret_cast<RECT*>(lParam) = itemRect(hwnd, l, index);
      return LB_OKAY;
    case LB_SETITEMHEIGHT:
      if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
      l.itemHeight = LOWORD(lParam);
      setTop(hwnd, l, l.top);
      redraw(hwnd);
      return LB_OKAY;
    case LB_GETITEMHEIGHT: return l.itemHeight;
    case LB_SETCARETINDEX:
      if (!valid(l, index)) return LB_ERR;
      l.caret = index;
      showItem(hwnd, l, index);
      redraw(hwnd);
      return LB_OKAY;
    case LB_GETCARETINDEX: return l.caret;
    case LB_SETANCHORINDEX:
      if (!valid(l, index)) return LB_ERR;
      l.anchor = index;
      return LB_OKAY;
    case LB_GETANCHORINDEX: return l.anchor;
    case LB_ITEMFROMPOINT: {
      bool outside = false;
      const int at = itemAt(hwnd, l, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &outside);
      return MAKELONG(at, outside ? 1 : 0);
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// Passes positions unchecked and leaves the limits to setTop: SB_BOTTOM asks for the item count
// and ends at the last full page.
LRESULT onVScroll(HWND hwnd, ListBox& l, WPARAM wParam) {
  const int page = visibleItems(hwnd, l);
  switch (LOWORD(wParam)) {
    case SB_LINEUP: setTop(hwnd, l, l.top - 1); break;
    case SB_LINEDOWN: setTop(hwnd, l, l.top + 1); break;
    case SB_PAGEUP: setTop(hwnd, l, l.top - page); break;
    case SB_PAGEDOWN: setTop(hwnd, l, l.top + page); break;
    case SB_TOP: setTop(hwnd, l, 0); break;
    case SB_BOTTOM: setTop(hwnd, l, count(l)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: setTop(hwnd, l, HIWORD(wParam)); break;
    default: break;
  }
  return 0;
}

LRESULT CALLBACK listProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListBox* l = stateFor<ListBox>(hwnd, msg);
  if (!l) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      // Remembered here because the system clears WS_VSCROLL while the bar is hidden, so the style
      // cannot later tell whether the list was made with one.
      l->verticalBar = (styleBits(hwnd) & WS_VSCROLL) != 0;
      // Must come before setTop, whose page size depends on the item height.
      measureItems(hwnd, *l);
      setTop(hwnd, *l, 0);
      return 0;
    case WM_NCDESTROY:
      deleteState<ListBox>(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_PAINT: paint(hwnd, *l); return 0;
    case WM_ERASEBKGND: return TRUE;
    // A taller window fits more items, which may force the top back to keep the last page full.
    case WM_SIZE: setTop(hwnd, *l, l->top); return 0;
    case WM_SETFONT:
      l->font = reinterpret_cast<HFONT>(wParam);
      // Owner-drawn lists keep the height their owner gave.
      if (!isOwnerDrawn(hwnd)) l->itemHeight = lineHeight(hwnd, l->font);
      if (lParam) redraw(hwnd);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(l->font);
    case WM_ENABLE: redraw(hwnd); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      l->focused = msg == WM_SETFOCUS;
      redraw(hwnd);
      notify(hwnd, l->focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    case WM_MOUSEACTIVATE:
      // Clicking the dropped list must not take the activation from the combo box's window.
      if (isDropList(hwnd)) return MA_NOACTIVATE;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN: onButtonDown(hwnd, *l, lParam, wParam, false); return 0;
    case WM_LBUTTONDBLCLK: onButtonDown(hwnd, *l, lParam, wParam, true); return 0;
    case WM_MOUSEMOVE: onMouseMove(hwnd, *l, lParam); return 0;
    case WM_LBUTTONUP: onButtonUp(hwnd, *l, lParam); return 0;
    case WM_CAPTURECHANGED: l->tracking = false; return 0;
    case WM_KEYDOWN:
      if (!onKeyDown(hwnd, *l, wParam)) return DefWindowProc(hwnd, msg, wParam, lParam);
      return 0;
    case WM_CHAR: onChar(hwnd, *l, static_cast<BYTE>(wParam)); return 0;
    case WM_VSCROLL: return onVScroll(hwnd, *l, wParam);
    // Three items for each wheel notch, towards the start when the wheel turns forward: a delta of
    // 120 lowers the top by 3. Smaller deltas round towards zero, so 60 moves one item.
    case WM_MOUSEWHEEL: setTop(hwnd, *l, l->top - 3 * static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA); return 0;
    default:
      if (msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT) return listMessage(hwnd, *l, msg, wParam, lParam);
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// Registers both classes while static objects are initialised, before any window needs them. They
// share one procedure, which tells a dropped list by its style.
const bool g_registered = registerControlClass(WC_LISTBOX, listProc, CS_DBLCLKS, IDC_ARROW) &&
                          registerControlClass(WC_COMBOLBOX, listProc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW);

}  // namespace
}  // namespace pf::controls
