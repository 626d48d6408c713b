// The "SysHeader32" class: column headings with widths the user drags at their dividers
// (HDN_BEGINTRACK answered TRUE forbids it), clicks on items, and owner-drawn items.
#include "internal.h"

#include <algorithm>
#include <vector>

namespace pf::controls {
namespace {

// Reach in pixels on both sides of a divider: one at x = 100 is caught from 96 to 104.
constexpr int kDividerGrip = 4;

// The initial values are what an inserted item keeps for the fields its mask does not name.
struct HeaderItem {
  int width = 0;
  std::string text;
  int format = HDF_LEFT | HDF_STRING;
  LPARAM lParam = 0;
  int image = 0;
};

// The three tracking fields belong together: beginTrack sets them, and they count only while
// tracking is not -1.
struct Header {
  HFONT font = nullptr;
  std::vector<HeaderItem> items;
  int tracking = -1;  // the item whose divider is dragged
  int trackStartX = 0;
  int trackStartWidth = 0;
};

int headerHeight(HWND hwnd, const Header& h) { return lineHeight(hwnd, h.font) + 8; }

// Positions are not stored but summed from the widths before the item: with widths 50, 80 and 30,
// item 2 spans 130 to 160. The index must be below the item count.
RECT itemRect(HWND hwnd, const Header& h, size_t index) {
  RECT client;
  GetClientRect(hwnd, &client);
  int x = 0;
  for (size_t i = 0; i < index; ++i) x += h.items[i].width;
  return RECT{x, 0, x + h.items[index].width, client.bottom};
}

// Copies only the fields named in the mask, so a caller can change one without knowing the others.
// A negative width becomes 0, and a null text leaves the old one.
void applyItem(HeaderItem& item, const HDITEMA& in) {
  if (in.mask & HDI_WIDTH) item.width = std::max(0, in.cxy);
  if ((in.mask & HDI_TEXT) && in.pszText) item.text = in.pszText;
  if (in.mask & HDI_FORMAT) item.format = in.fmt;
  if (in.mask & HDI_LPARAM) item.lParam = in.lParam;
  if (in.mask & HDI_IMAGE) item.image = in.iImage;
}

void readItem(const HeaderItem& item, HDITEMA& out) {
  if (out.mask & HDI_WIDTH) out.cxy = item.width;
  if (out.mask & HDI_TEXT) copyToBuffer(item.text, out.pszText, out.cchTextMax);
  if (out.mask & HDI_FORMAT) out.fmt = item.format;
  if (out.mask & HDI_LPARAM) out.lParam = item.lParam;
  if (out.mask & HDI_IMAGE) out.iImage = item.image;
  if (out.mask & HDI_ORDER) out.iOrder = 0;
}

// Returns the parent's answer. For the "begin track" and "changing" codes the callers take nonzero
// as a refusal; for the "changed" and click codes they ignore it.
LRESULT notifyItem(HWND hwnd, UINT code, int index, HDITEMA* item) {
  NMHEADERA nm{};
  nm.iItem = index;
  nm.pitem = item;
  return sendNotify(hwnd, code, nm.hdr);
}

// The item whose right divider lies under x, or -1.
int dividerAt(const Header& h, int x) {
  int right = 0;
  for (size_t i = 0; i < h.items.size(); ++i) {
    right += h.items[i].width;
    // The first match wins, so where two dividers are close the left one is taken: with widths 100
    // and 3, x = 102 gives item 0.
    if (x >= right - kDividerGrip && x <= right + kDividerGrip) return static_cast<int>(i);
  }
  return -1;
}

int itemAt(HWND hwnd, const Header& h, POINT p) {
  for (size_t i = 0; i < h.items.size(); ++i) {
    RECT r = itemRect(hwnd, h, i);
    // PtInRect excludes the right edge, so a border pixel belongs to the next item, and an item of
    // width 0 cannot be hit.
    if (PtInRect(&r, p)) return static_cast<int>(i);
  }
  return -1;
}

void paint(HWND hwnd, Header& h) {
  PaintDC dc(hwnd, h.font);
  HDC hdc = dc.get();
  FillRect(hdc, &dc.client(), GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  for (size_t i = 0; i < h.items.size(); ++i) {
    RECT r = itemRect(hwnd, h, i);
    const HeaderItem& item = h.items[i];
    if (item.format & HDF_OWNERDRAW) {
      // The owner gets the item's lParam as its item data and draws the whole rectangle; the
      // divider line and the text below are skipped.
      drawByOwner(hwnd, hdc, ODT_HEADER, static_cast<UINT>(i), ODA_DRAWENTIRE, 0, r, static_cast<ULONG_PTR>(item.lParam));
      continue;
    }
    DrawEdge(hdc, &r, EDGE_ETCHED, BF_RIGHT);
    RECT text{r.left + 6, r.top, r.right - 6, r.bottom};
    UINT align = (item.format & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                 : (item.format & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT
                                                                  : DT_LEFT;
    DrawTextA(hdc, item.text.c_str(), -1, &text, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
}

void beginTrack(HWND hwnd, Header& h, int index, int x) {
  HDITEMA item{};
  item.mask = HDI_WIDTH;
  item.cxy = h.items[static_cast<size_t>(index)].width;
  // Asked before any state or capture is set, so a refusal leaves nothing to undo.
  if (notifyItem(hwnd, HDN_BEGINTRACKA, index, &item)) return;  // the parent forbids it
  h.tracking = index;
  h.trackStartX = x;
  // Read after the notification, so a width the parent wrote into the item becomes the starting
  // width.
  h.trackStartWidth = item.cxy;
  // Keeps the mouse messages coming while the pointer is outside the header.
  SetCapture(hwnd);
}

// Serves both each move and the final release. The new width is applied at once, so the columns
// follow the pointer during the drag.
void track(HWND hwnd, Header& h, int x, bool end) {
  const int index = h.tracking;
  HDITEMA item{};
  item.mask = HDI_WIDTH;
  // Measured from the start of the drag, not from the last move, so steps cannot add up to an
  // error. Started at x = 100 with width 80, x = 120 gives 100; far to the left it stops at 0.
  item.cxy = std::max(0, h.trackStartWidth + x - h.trackStartX);
  if (end) {
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; the index was saved
    // above for the notifications.
    h.tracking = -1;
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  // The parent may destroy the header while it handles the notification, and h goes with it, so
  // the window is checked before h is used again.
  if (!notifyItem(hwnd, end ? HDN_ENDTRACKA : HDN_TRACKA, index, &item) && IsWindow(hwnd)) {
    if (notifyItem(hwnd, HDN_ITEMCHANGINGA, index, &item)) return;
    h.items[static_cast<size_t>(index)].width = item.cxy;
    InvalidateRect(hwnd, nullptr, TRUE);
    notifyItem(hwnd, HDN_ITEMCHANGEDA, index, &item);
  }
}

LRESULT CALLBACK headerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Header* h = stateFor<Header>(hwnd, message);
  if (!h) return DefWindowProc(hwnd, message, wParam, lParam);
  LRESULT result = 0;
  if (fontAndTextMessage(hwnd, h->font, message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_NCDESTROY: deleteState<Header>(hwnd); return 0;
    case WM_PAINT: paint(hwnd, *h); return 0;
    case HDM_GETITEMCOUNT: return static_cast<LRESULT>(h->items.size());
    case HDM_INSERTITEMA: {
      auto* in = reinterpret_cast<const HDITEMA*>(lParam);
      if (!in) return -1;
      HeaderItem item;
      applyItem(item, *in);
      // A position past the end appends: 9 in a header of three items inserts at 3, and that
      // actual position is returned.
      size_t at = std::min<size_t>(wParam, h->items.size());
      h->items.insert(h->items.begin() + static_cast<long>(at), item);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case HDM_DELETEITEM:
      if (wParam >= h->items.size()) return FALSE;
      h->items.erase(h->items.begin() + static_cast<long>(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case HDM_GETITEMA:
      if (wParam >= h->items.size() || !lParam) return FALSE;
      readItem(h->items[wParam], *reinterpret_cast<HDITEMA*>(lParam));
      return TRUE;
    case HDM_SETITEMA: {
      if (wParam >= h->items.size() || !lParam) return FALSE;
      auto* in = reinterpret_cast<HDITEMA*>(lParam);
      // The parent is asked first and may refuse; the item is still unchanged then, and
      // HDN_ITEMCHANGED follows only a change that was made.
      if (notifyItem(hwnd, HDN_ITEMCHANGINGA, static_cast<int>(wParam), in)) return FALSE;
      applyItem(h->items[wParam], *in);
      InvalidateRect(hwnd, nullptr, TRUE);
      notifyItem(hwnd, HDN_ITEMCHANGEDA, static_cast<int>(wParam), in);
      return TRUE;
    }
    case HDM_GETITEMRECT:
      if (wParam >= h->items.size() || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = itemRect(hwnd, *h, wParam);
      return TRUE;
    // Moves nothing itself: it fills in the position for the caller to apply and takes the height
    // off the top of the caller's rectangle. With top 0 and height 24 the header gets 0 to 24 and
    // the rest starts at 24.
    case HDM_LAYOUT: {
      auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
      if (!layout || !layout->prc || !layout->pwpos) return FALSE;
      const int height = headerHeight(hwnd, *h);
      *layout->pwpos = WINDOWPOS{hwnd, nullptr, layout->prc->left, layout->prc->top,
                                 layout->prc->right - layout->prc->left, height, SWP_NOZORDER | SWP_NOACTIVATE};
      layout->prc->top += height;
      return TRUE;
    }
    case HDM_HITTEST: {
      auto* hit = reinterpret_cast<HDHITTESTINFO*>(lParam);
      if (!hit) return -1;
      // Dividers are tested before items because their grip overlaps the items on both sides.
      // WM_LBUTTONDOWN uses the same order, so a press on a divider is not reported as an item
      // click.
      int divider = dividerAt(*h, hit->pt.x);
      hit->iItem = divider >= 0 ? divider : itemAt(hwnd, *h, hit->pt);
      hit->flags = divider >= 0 ? HHT_ONDIVIDER : hit->iItem >= 0 ? HHT_ONHEADER : HHT_NOWHERE;
      return hit->iItem;
    }
    case WM_LBUTTONDOWN: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int divider = dividerAt(*h, p.x);
      if (divider >= 0) {
        beginTrack(hwnd, *h, divider, p.x);
        return 0;
      }
      int item = itemAt(hwnd, *h, p);
      if (item >= 0) notifyItem(hwnd, HDN_ITEMCLICKA, item, nullptr);
      return 0;
    }
    case WM_MOUSEMOVE:
      // GET_X_LPARAM keeps the sign, which is needed because a captured pointer left of the header
      // has a negative x.
      if (h->tracking >= 0) track(hwnd, *h, GET_X_LPARAM(lParam), false);
      return 0;
    case WM_LBUTTONUP:
      if (h->tracking >= 0) track(hwnd, *h, GET_X_LPARAM(lParam), true);
      return 0;
    case WM_CAPTURECHANGED:
      // If another window takes the capture, the drag ends without HDN_ENDTRACK and the width
      // applied last stays.
      if (h->tracking >= 0 && reinterpret_cast<HWND>(lParam) != hwnd) h->tracking = -1;
      return 0;
    case WM_SETCURSOR:
      // TRUE stops further processing, so the cursor is not reset during a drag.
      if (h->tracking >= 0) return TRUE;
      break;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Exists for its side effect: the class is registered during static initialisation.
const bool g_registered = registerControlClass(WC_HEADER, headerProc, CS_DBLCLKS, IDC_ARROW);

}  // namespace
}  // namespace pf::controls
