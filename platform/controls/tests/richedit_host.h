// A parent window for rich edit tests: it records the links reported to it, and helpers that
// append text as the chat logs do and embed a bitmap.
#pragma once

#include <richole.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pf/gdi.h"
#include "pf/user.h"
#include "bitmap_data_object.h"

namespace tq {

// Hosts a rich edit control in a visible window and wraps its messages in short calls for tests.
// The constructor passes `this` as the creation parameter, so the window procedure has the object
// from WM_NCCREATE on; it then copies each EN_LINK into `links` and returns `linkAnswer`. The
// append calls and formatAt are const but move the control's selection, so read selection() before
// calling them if it matters.
class RichHost {
 public:
  std::vector<ENLINK> links;
  LRESULT linkAnswer = 0;
  HWND hwnd = nullptr;
  HWND edit = nullptr;

  explicit RichHost(int width = 300, int height = 200, DWORD style = WS_VSCROLL) {
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = proc;
      wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
      wc.lpszClassName = "TqRichHost";
      return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    // The extra 20 leaves a margin of 10 on each side of the edit, which sits at 10, 10.
    hwnd = CreateWindowEx(0, "TqRichHost", "host", WS_POPUP | WS_VISIBLE, 50, 50, width + 20, height + 20, nullptr,
                          nullptr, nullptr, this);
    edit = CreateWindowEx(0, RICHEDIT_CLASSA, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | style, 10, 10, width, height,
                          hwnd, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    EXPECT_NE(edit, nullptr);
    // Without this mask the control sends no EN_LINK and `links` stays empty.
    SendMessage(edit, EM_SETEVENTMASK, 0, ENM_LINK);
    SendMessage(edit, EM_EXLIMITTEXT, 0, 1 << 24);
    pf::pumpUntilIdle();
  }
  // Destroying the parent destroys the edit with it.
  ~RichHost() { DestroyWindow(hwnd); }
  RichHost(const RichHost&) = delete;
  RichHost& operator=(const RichHost&) = delete;

  // Appends as the chat log does: caret to the end, the piece's format as the word format,
  // the piece replacing the empty selection.
  void append(const std::string& text, CHARFORMAT2 format) const {
    CHARRANGE end{-1, -1};
    SendMessage(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
    // The format is a by-value copy, so callers need not fill in cbSize.
    format.cbSize = sizeof(format);
    SendMessage(edit, EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, reinterpret_cast<LPARAM>(&format));
    SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  void appendColoured(const std::string& text, COLORREF colour, LONG offset = 0) const {
    CHARFORMAT2 f{};
    // The offset is in the mask even when it is 0, so a raised or lowered piece before this one
    // does not pass its offset on.
    f.dwMask = CFM_COLOR | CFM_OFFSET;
    f.crTextColor = colour;
    f.yOffset = offset;
    append(text, f);
  }
  void appendLink(const std::string& text) const {
    CHARFORMAT2 f{};
    f.dwMask = CFM_OFFSET | CFM_LINK;
    f.dwEffects = CFE_LINK;
    append(text, f);
  }

  CHARFORMAT2 formatAt(LONG pos) const {
    // Selects the single character at pos and leaves it selected.
    CHARRANGE r{pos, pos + 1};
    SendMessage(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
    CHARFORMAT2 f{};
    f.cbSize = sizeof(f);
    SendMessage(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    return f;
  }
  std::string range(LONG from, LONG to) const {
    // Two bytes a character for double-byte text, plus slack for the terminator: ten characters
    // get 36 bytes. `from` must not exceed `to`, or the size wraps to a huge value.
    std::vector<char> buffer(static_cast<size_t>(to - from) * 2 + 16);
    TEXTRANGE r{{from, to}, buffer.data()};
    SendMessage(edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&r));
    return buffer.data();
  }
  LONG length() const {
    // Counts characters, not bytes: a Chinese character is two bytes in code page 936 but counts
    // once.
    GETTEXTLENGTHEX how{GTL_NUMCHARS, 936};
    return static_cast<LONG>(SendMessage(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how), 0));
  }
  CHARRANGE selection() const {
    CHARRANGE r{};
    SendMessage(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    return r;
  }
  // The control adds a reference to the interface it hands out, so the caller must Release it.
  IRichEditOle* ole() const {
    IRichEditOle* ole = nullptr;
    SendMessage(edit, EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole));
    return ole;
  }
  // A pixel of the edit's client area as shown.
  COLORREF pixel(int x, int y) const {
    // Lets pending painting finish before the surface is read.
    pf::pumpUntilIdle();
    auto surface = pf::gdi::windowSurface(hwnd);
    POINT p{x, y};
    // The surface belongs to the top-level window, so the edit's point is mapped first: 0, 0 in a
    // borderless edit becomes 10, 10. A point off the surface gives CLR_INVALID.
    MapWindowPoints(edit, hwnd, &p, 1);
    if (!surface || p.x < 0 || p.y < 0 || p.x >= surface->width || p.y >= surface->height) return CLR_INVALID;
    const uint32_t v = surface->rawAt(p.x, p.y);
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  POINT screenPoint(int x, int y) const {
    POINT p{x, y};
    ClientToScreen(edit, &p);
    return p;
  }
  // The result is in the edit's client coordinates; pass it through screenPoint for screen ones.
  POINT pointOf(LONG pos) const {
    POINTL p{};
    SendMessage(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), pos);
    return POINT{p.x, p.y};
  }

 private:
  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE)
      SetWindowLongPtr(hwnd, GWLP_USERDATA,
                       reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams));
    // Null for messages that come before WM_NCCREATE, which then take the default path.
    auto* self = reinterpret_cast<RichHost*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (self && msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == EN_LINK) {
      self->links.push_back(*reinterpret_cast<ENLINK*>(lParam));
      return self->linkAnswer;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
};

// A solid bitmap of the colour.
inline HBITMAP solidBitmap(int width, int height, COLORREF colour) {
  HDC screen = GetDC(nullptr);
  // Made from the screen DC because a new memory DC holds a monochrome bitmap, and one compatible
  // with it would be monochrome too.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH brush = CreateSolidBrush(colour);
  RECT r{0, 0, width, height};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  // The bitmap has to be out of the DC before it is handed on; the caller owns it and deletes it.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

// By default the picture goes in at the current selection.
inline bool embedBitmap(const RichHost& host, HBITMAP bitmap, LONG cp = static_cast<LONG>(REO_CP_SELECTION)) {
  return embedStaticPicture(host.edit, bitmap, cp);
}

}  // namespace tq
