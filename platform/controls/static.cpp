// The "Static" class: text aligned left, centred or right, rectangles, frames and etched
// lines, owner-drawn statics, bitmaps and icons (STM_SETIMAGE), and STN_CLICKED with SS_NOTIFY.
#include "internal.h"

#include <vector>

namespace pf::controls {
namespace {

// The type bits of the window style decide how a static paints: by its owner, as a picture, as
// text or as a plain shape. They are read again at each use, so a style change shows at the next
// paint. The record kept per window holds just the font and picture handles; it is fetched at the
// top of the window procedure and released at WM_NCDESTROY. Creation and the image messages both
// set the picture and fit the window to it.
struct Static {
  HFONT font = nullptr;
  // Whatever is drawn now. A handle passed in by STM_SETIMAGE is only borrowed; the static deletes
  // just the one in loaded.
  HANDLE image = nullptr;
  HANDLE loaded = nullptr;  // the picture the static loaded from its creation text, its own
};

// The type is a number in the low style bits, not a set of flags, so compare it with == and do not
// test single bits.
UINT kindOf(HWND hwnd) { return styleOf(hwnd) & SS_TYPEMASK; }

bool isTextKind(UINT kind) {
  return kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT || kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP;
}

// Kinds other than SS_ICON all give IMAGE_BITMAP, so callers must first make sure that the static
// holds a picture at all.
UINT imageTypeOf(UINT kind) { return kind == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP; }

// Null, or a handle GetObject cannot describe as a bitmap, gives 0 by 0. A top-down bitmap has a
// negative height: -32 is returned as 32.
SIZE imageSize(HANDLE image) {
  BITMAP bm{};
  if (!image || !GetObject(image, sizeof(bm), &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight};
}

// A bitmap or icon static takes the size of its picture unless it centres it.
void fitToImage(HWND hwnd, HANDLE image) {
  if (styleOf(hwnd) & SS_CENTERIMAGE) return;
  const SIZE size = imageSize(image);
  // With no known size, as after clearing the image, the window keeps the size it has.
  if (size.cx > 0 && size.cy > 0)
    SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void drawBitmap(HDC hdc, HBITMAP bitmap, int x, int y) {
  const SIZE size = imageSize(bitmap);
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  BitBlt(hdc, x, y, size.cx, size.cy, mem, 0, 0, SRCCOPY);
  // The bitmap is taken out of the DC again because it can be selected into only one at a time,
  // and the next paint needs it.
  SelectObject(mem, old);
  DeleteDC(mem);
}

void paintImage(HWND hwnd, Static& s, HDC hdc, const RECT& client, UINT kind) {
  // Filling comes first, so a cleared picture disappears and the area around a small one is
  // painted.
  FillRect(hdc, &client, controlBrush(hwnd, hdc, WM_CTLCOLORSTATIC));
  if (!s.image) return;
  int x = 0, y = 0;
  if (styleOf(hwnd) & SS_CENTERIMAGE) {
    const SIZE size = imageSize(s.image);
    // In a client 100 wide, a picture 32 wide starts at 34; one 120 wide starts at -10 and loses
    // 10 on both sides.
    x = (client.right - size.cx) / 2;
    y = (client.bottom - size.cy) / 2;
  }
  // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size.
  if (kind == SS_ICON)
    DrawIconEx(hdc, x, y, static_cast<HICON>(s.image), 0, 0, 0, nullptr, DI_NORMAL);
  else
    drawBitmap(hdc, static_cast<HBITMAP>(s.image), x, y);
}

UINT textFormat(DWORD style, UINT kind) {
  UINT format = DT_EXPANDTABS;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
  switch (kind) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT | DT_SINGLELINE; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
  }
  // DT_VCENTER works only with DT_SINGLELINE, so centring vertically gives up word wrap: SS_CENTER
  // with SS_CENTERIMAGE becomes one line centred both ways.
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  return format;
}

void paintText(HWND hwnd, HDC hdc, const RECT& client, UINT kind) {
  // The background is filled before the test for empty text, so that text just removed is also
  // erased.
  FillRect(hdc, &client, controlBrush(hwnd, hdc, WM_CTLCOLORSTATIC));
  const std::string text = windowText(hwnd);
  if (text.empty()) return;
  SetBkMode(hdc, TRANSPARENT);
  // Set after the brush was asked for, so grey wins over a text colour chosen in answer to
  // WM_CTLCOLORSTATIC.
  if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  RECT r = client;
  DrawText(hdc, text.c_str(), -1, &r, textFormat(styleOf(hwnd), kind));
}

// The rectangle is taken by value because DrawEdge needs a writable one. Frames and etched lines
// leave the rest of the client area unfilled, and an unknown kind draws nothing.
void paintShape(HDC hdc, RECT client, UINT kind) {
  switch (kind) {
    case SS_BLACKRECT: FillRect(hdc, &client, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: FillRect(hdc, &client, GetSysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITERECT: FillRect(hdc, &client, GetSysColorBrush(COLOR_WINDOW)); break;
    case SS_BLACKFRAME: FrameRect(hdc, &client, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: FrameRect(hdc, &client, GetSysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(hdc, &client, GetSysColorBrush(COLOR_WINDOW)); break;
    case SS_ETCHEDHORZ: DrawEdge(hdc, &client, EDGE_ETCHED, BF_TOP); break;
    case SS_ETCHEDVERT: DrawEdge(hdc, &client, EDGE_ETCHED, BF_LEFT); break;
    case SS_ETCHEDFRAME: DrawEdge(hdc, &client, EDGE_ETCHED, BF_RECT); break;
    default: break;
  }
}

void paint(HWND hwnd, Static& s) {
  PaintDC dc(hwnd, s.font);
  HDC hdc = dc.get();
  if (!hdc) return;
  const RECT& client = dc.client();
  const UINT kind = kindOf(hwnd);
  if (kind == SS_OWNERDRAW) {
    drawByOwner(hwnd, hdc, ODT_STATIC, 0, ODA_DRAWENTIRE, 0, client);
  } else if (kind == SS_BITMAP || kind == SS_ICON) {
    paintImage(hwnd, s, hdc, client, kind);
  } else if (isTextKind(kind)) {
    paintText(hwnd, hdc, client, kind);
  } else {
    paintShape(hdc, client, kind);
  }
}

// A bitmap or icon static names its picture in its creation text: a resource number
// (MAKEINTRESOURCE or "#n") or a name of the creating module.
void loadCreationImage(HWND hwnd, Static& s, const CREATESTRUCT& cs) {
  const UINT kind = kindOf(hwnd);
  if ((kind != SS_BITMAP && kind != SS_ICON) || !cs.lpszName) return;
  // IS_INTRESOURCE must be tested first: for MAKEINTRESOURCE(101) the pointer is just the number
  // 101 and cannot be read as a string.
  if (!IS_INTRESOURCE(cs.lpszName) && !*cs.lpszName) return;
  const UINT type = imageTypeOf(kind);
  // A shared icon belongs to the system and must not be destroyed, so only a bitmap is recorded in
  // loaded for deletion.
  s.image = LoadImage(cs.hInstance, cs.lpszName, type, 0, 0, type == IMAGE_ICON ? LR_SHARED : 0);
  if (type == IMAGE_BITMAP) s.loaded = s.image;
  fitToImage(hwnd, s.image);
}

// Guards the image messages: IMAGE_ICON sent to an SS_BITMAP static is refused, as is either type
// sent to a text static.
bool holdsImageOf(HWND hwnd, WPARAM type) {
  const UINT kind = kindOf(hwnd);
  return (kind == SS_BITMAP || kind == SS_ICON) && type == imageTypeOf(kind);
}

// Returns the handle that was shown before, or 0 when the type does not fit. Nothing is deleted
// here; a bitmap the static loaded itself stays in loaded until the window goes.
LRESULT setImage(HWND hwnd, Static& s, WPARAM type, HANDLE image) {
  if (!holdsImageOf(hwnd, type)) return 0;
  HANDLE previous = s.image;
  s.image = image;
  fitToImage(hwnd, image);
  InvalidateRect(hwnd, nullptr, TRUE);
  return reinterpret_cast<LRESULT>(previous);
}

LRESULT CALLBACK staticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Static* s = stateFor<Static>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  if (LRESULT r = 0; fontAndTextMessage(hwnd, s->font, msg, wParam, lParam, &r)) return r;
  switch (msg) {
    case WM_NCCREATE:
      // The edge style is added before DefWindowProc and thus before the frame is first measured,
      // so the client area leaves room for it.
      if (styleOf(hwnd) & SS_SUNKEN) SetWindowLong(hwnd, GWL_EXSTYLE, GetWindowLong(hwnd, GWL_EXSTYLE) | WS_EX_STATICEDGE);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_CREATE: loadCreationImage(hwnd, *s, *reinterpret_cast<CREATESTRUCT*>(lParam)); return 0;
    case WM_NCDESTROY:
      // The handle must be read before deleteState, after which s may no longer be used.
      if (s->loaded) DeleteObject(s->loaded);
      deleteState<Static>(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_PAINT: paint(hwnd, *s); return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      if (styleOf(hwnd) & SS_NOTIFY) notifyParent(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
      return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST:
      // Without SS_NOTIFY the mouse passes through to the window underneath, usually the parent,
      // so the click cases below serve notifying statics.
      if (!(styleOf(hwnd) & SS_NOTIFY)) return HTTRANSPARENT;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
      if (styleOf(hwnd) & SS_NOTIFY) notifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (styleOf(hwnd) & SS_NOTIFY) notifyParent(hwnd, STN_DBLCLK);
      return 0;
    case STM_SETIMAGE: return setImage(hwnd, *s, wParam, reinterpret_cast<HANDLE>(lParam));
    case STM_GETIMAGE: return holdsImageOf(hwnd, wParam) ? reinterpret_cast<LRESULT>(s->image) : 0;
    // This message carries its handle in wParam, unlike STM_SETIMAGE; a static that is not SS_ICON
    // refuses it with 0.
    case STM_SETICON: return setImage(hwnd, *s, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam));
    case STM_GETICON: return kindOf(hwnd) == SS_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// CS_DBLCLKS is what makes WM_LBUTTONDBLCLK, and so STN_DBLCLK, arrive.
const bool g_registered = registerControlClass(WC_STATIC, staticProc, CS_DBLCLKS, IDC_ARROW);

}  // namespace
}  // namespace pf::controls
