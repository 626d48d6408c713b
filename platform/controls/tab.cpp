// The "SysTabControl32" class: a row of tabs with text, image and lParam, the selection
// changed by a click (TCN_SELCHANGING answered TRUE keeps it) or by TCM_SETCURSEL, fixed tab
// sizes (TCM_SETITEMSIZE) and owner-drawn tabs.
#include "internal.h"

#include <algorithm>
#include <vector>

namespace pf::controls {
namespace {

// Tab positions are not stored but worked out from the tab widths when needed, and painting, hit
// testing and TCM_GETITEMRECT share that one calculation, so they agree. The current index is
// either -1 or a valid place in the item list, and inserting or deleting tabs adjusts it to keep
// to the same tab. Clicks and arrow keys change the selection through pick, which asks the parent;
// messages set it directly and notify nobody. Changes invalidate the whole control.
constexpr int kMargin = 2;

struct TabItem {
  std::string text;
  int image = -1;
  LPARAM lParam = 0;
  DWORD state = 0;
};

struct Tabs {
  HFONT font = nullptr;
  std::vector<TabItem> items;
  // -1 means no tab is selected, as in an empty control or after the selected tab was deleted.
  int current = -1;
  // A width or height of zero or less counts as not set, and that measure then comes from the font
  // and text.
  SIZE fixed{0, 0};  // TCM_SETITEMSIZE
};

int tabHeight(HWND hwnd, const Tabs& t) { return t.fixed.cy > 0 ? t.fixed.cy : lineHeight(hwnd, t.font) + 8; }

// The fixed width is exact only with TCS_FIXEDWIDTH or TCS_OWNERDRAWFIXED; otherwise it is a
// minimum. With a fixed width of 60, text 40 wide gives 60 and text 70 wide gives 82.
int tabWidth(HWND hwnd, const Tabs& t, const TabItem& item) {
  if (t.fixed.cx > 0 && (styleOf(hwnd) & (TCS_FIXEDWIDTH | TCS_OWNERDRAWFIXED))) return t.fixed.cx;
  ClientDC dc(hwnd, t.font);
  SIZE size{};
  GetTextExtentPoint32A(dc.get(), item.text.c_str(), static_cast<int>(item.text.size()), &size);
  return std::max<int>(size.cx + 12, t.fixed.cx);
}

// The index must be below the number of items. The widths before it are added up: after tabs of 50
// and 60, the third starts at 2 + 50 + 60 = 112.
RECT tabRect(HWND hwnd, const Tabs& t, size_t index) {
  int x = kMargin;
  for (size_t i = 0; i < index; ++i) x += tabWidth(hwnd, t, t.items[i]);
  return RECT{x, kMargin, x + tabWidth(hwnd, t, t.items[index]), kMargin + tabHeight(hwnd, t)};
}

// Right edges are exclusive, so a point on the border of two tabs belongs to the right-hand one.
// Points beside or below the tabs give -1.
int tabAt(HWND hwnd, const Tabs& t, POINT p) {
  for (size_t i = 0; i < t.items.size(); ++i) {
    RECT r = tabRect(hwnd, t, i);
    if (PtInRect(&r, p)) return static_cast<int>(i);
  }
  return -1;
}

// Fields not named in the mask keep their values, which for a new tab are the defaults of TabItem.
void applyItem(TabItem& item, const TCITEMA& in) {
  if ((in.mask & TCIF_TEXT) && in.pszText) item.text = in.pszText;
  if (in.mask & TCIF_IMAGE) item.image = in.iImage;
  if (in.mask & TCIF_PARAM) item.lParam = in.lParam;
  // Only bits in dwStateMask change: state 0101 with mask 0011 and new bits 0010 becomes 0110.
  if (in.mask & TCIF_STATE) item.state = (item.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
}

void readItem(const TabItem& item, TCITEMA& out) {
  if (out.mask & TCIF_TEXT) copyToBuffer(item.text, out.pszText, out.cchTextMax);
  if (out.mask & TCIF_IMAGE) out.iImage = item.image;
  if (out.mask & TCIF_PARAM) out.lParam = item.lParam;
  if (out.mask & TCIF_STATE) out.dwState = item.state & out.dwStateMask;
}

void paint(HWND hwnd, Tabs& t) {
  PaintDC dc(hwnd, t.font);
  HDC hdc = dc.get();
  FillRect(hdc, &dc.client(), GetSysColorBrush(COLOR_BTNFACE));
  RECT page = dc.client();
  // The page border is drawn before the tabs, so that the selected one can cover part of its top
  // edge.
  page.top = kMargin + tabHeight(hwnd, t);
  DrawEdge(hdc, &page, EDGE_RAISED, BF_RECT);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  for (size_t i = 0; i < t.items.size(); ++i) {
    RECT r = tabRect(hwnd, t, i);
    const bool selected = static_cast<int>(i) == t.current;
    // The owner gets the plain rectangle, without the enlargement below, and the tab's lParam as
    // item data.
    if (styleOf(hwnd) & TCS_OWNERDRAWFIXED) {
      drawByOwner(hwnd, hdc, ODT_TAB, static_cast<UINT>(i), ODA_DRAWENTIRE, selected ? ODS_SELECTED : 0, r,
                  static_cast<ULONG_PTR>(t.items[i].lParam));
      continue;
    }
    // The selected tab grows over its neighbours and one row into the page: (52, 2, 102, 26)
    // becomes (50, 0, 104, 27), which hides the page edge at row 26 and joins the two.
    if (selected) InflateRect(&r, kMargin, 0), r.top -= kMargin, r.bottom += 1;
    FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(hdc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    DrawTextA(hdc, t.items[i].text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

// The user picks a tab: the parent may refuse the change; TCN_SELCHANGE follows the change.
void pick(HWND hwnd, Tabs& t, int index) {
  // Picking the current tab again sends no selection notifications.
  if (index < 0 || index == t.current) return;
  NMHDR nm{};
  if (sendNotify(hwnd, TCN_SELCHANGING, nm)) return;
  // Stored before TCN_SELCHANGE goes out, so a parent that asks for TCM_GETCURSEL in its handler
  // gets the new tab.
  t.current = index;
  InvalidateRect(hwnd, nullptr, TRUE);
  sendNotify(hwnd, TCN_SELCHANGE, nm);
}

LRESULT CALLBACK tabProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Tabs* t = stateFor<Tabs>(hwnd, message);
  if (!t) return DefWindowProc(hwnd, message, wParam, lParam);
  LRESULT result = 0;
  if (fontAndTextMessage(hwnd, t->font, message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_NCDESTROY: deleteState<Tabs>(hwnd); return 0;
    case WM_PAINT: paint(hwnd, *t); return 0;
    case WM_LBUTTONDOWN: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int index = tabAt(hwnd, *t, p);
      if (index >= 0) pick(hwnd, *t, index);
      NMHDR nm{};
      // Sent for a press anywhere in the control, after the selection notifications if there were
      // some.
      sendNotify(hwnd, NM_CLICK, nm);
      return 0;
    }
    case WM_KEYDOWN:
      // At either end the key does nothing; the selection does not wrap round.
      if (wParam == VK_LEFT && t->current > 0) pick(hwnd, *t, t->current - 1);
      if (wParam == VK_RIGHT && t->current + 1 < static_cast<int>(t->items.size())) pick(hwnd, *t, t->current + 1);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(t->items.size());
    case TCM_INSERTITEMA: {
      auto* in = reinterpret_cast<const TCITEMA*>(lParam);
      if (!in) return -1;
      TabItem item;
      applyItem(item, *in);
      // An index past the end appends the tab.
      size_t at = std::min<size_t>(wParam, t->items.size());
      t->items.insert(t->items.begin() + static_cast<long>(at), item);
      // With nothing selected, tab 0 becomes current wherever the new one went. Otherwise an
      // insert at or before the current tab moves the index along: current 1 with an insert at 0
      // becomes 2, still the same tab.
      if (t->current < 0) t->current = 0;
      else if (static_cast<int>(at) <= t->current && t->items.size() > 1) ++t->current;
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case TCM_DELETEITEM:
      if (wParam >= t->items.size()) return FALSE;
      t->items.erase(t->items.begin() + static_cast<long>(wParam));
      // Deleting the selected tab leaves none selected. Deleting an earlier one shifts the index:
      // current 2 becomes 1 when tab 0 goes.
      if (static_cast<int>(wParam) == t->current) t->current = -1;
      else if (static_cast<int>(wParam) < t->current) --t->current;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEALLITEMS:
      t->items.clear();
      t->current = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMA:
      if (wParam >= t->items.size() || !lParam) return FALSE;
      readItem(t->items[wParam], *reinterpret_cast<TCITEMA*>(lParam));
      return TRUE;
    case TCM_SETITEMA:
      if (wParam >= t->items.size() || !lParam) return FALSE;
      applyItem(t->items[wParam], *reinterpret_cast<const TCITEMA*>(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMRECT:
      if (wParam >= t->items.size() || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = tabRect(hwnd, *t, wParam);
      return TRUE;
    case TCM_GETCURSEL: return t->current;
    case TCM_SETCURSEL: {
      const int previous = t->current;
      // An index out of range, including -1 sent as WPARAM, returns -1 and keeps the selection.
      if (wParam >= t->items.size()) return -1;
      t->current = static_cast<int>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return previous;
    }
    case TCM_HITTEST: {
      auto* hit = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (!hit) return -1;
      int index = tabAt(hwnd, *t, hit->pt);
      hit->flags = index >= 0 ? TCHT_ONITEMLABEL : TCHT_NOWHERE;
      return index;
    }
    case TCM_SETITEMSIZE: {
      // The old size is packed before it is overwritten, width in the low word and height in the
      // high word, the layout in which the new one arrives.
      const LRESULT old = MAKELPARAM(t->fixed.cx, t->fixed.cy);
      t->fixed = SIZE{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      const int strip = kMargin + tabHeight(hwnd, *t);
      // The two directions undo each other. With a strip of 26, a display area (0, 0, 200, 100)
      // gives the window rectangle (-2, -28, 202, 102), and the other branch turns that back into
      // (0, 0, 200, 100).
      if (wParam) {  // the window rectangle for a display area
        r->top -= strip;
        InflateRect(r, 2, 2);
      } else {
        r->top += strip;
        InflateRect(r, -2, -2);
      }
      return 0;
    }
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

const bool g_registered = registerControlClass(WC_TABCONTROL, tabProc, CS_DBLCLKS, IDC_ARROW);

}  // namespace
}  // namespace pf::controls
