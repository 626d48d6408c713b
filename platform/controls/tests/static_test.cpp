// Statics: text alignment, SS_NOTIFY clicks and the clicks others let through, owner drawing,
// bitmaps and icons with STM_SETIMAGE, and the shapes.
#include <windows.h>

#include <gtest/gtest.h>

#include "control_host.h"

namespace {

using tq::ControlHost;

// The first and last columns of a control holding text-coloured pixels.
std::pair<int, int> inkColumns(ControlHost& host, HWND control) {
  // Columns count from the control's left edge: ink in columns 4 to 9 gives {4, 9}, and a control
  // without ink gives {-1, -1}. Only exact matches of the text colour count, so blended edge
  // pixels are passed over.
  RECT r{};
  GetWindowRect(control, &r);
  POINT origin{r.left, r.top};
  // The pixels are read in the host's client coordinates, so the control's corner is brought from
  // screen to client first.
  ScreenToClient(host.hwnd, &origin);
  int first = -1, last = -1;
  for (int x = 0; x < r.right - r.left; ++x)
    for (int y = 0; y < r.bottom - r.top; ++y)
      if (host.pixel(origin.x + x, origin.y + y) == GetSysColor(COLOR_BTNTEXT)) {
        // The first hit fixes the left end and each later one moves the right end. One pixel
        // settles a column, so the rest of it is skipped.
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

// The caller owns the returned bitmap and must delete it once no control uses it.
HBITMAP solidBitmap(int w, int h, COLORREF colour) {
  HDC screen = GetDC(nullptr);
  // Made from the screen DC, because a new memory DC holds a monochrome bitmap and a bitmap
  // compatible with it would lose the colour.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, bitmap);
  HBRUSH brush = CreateSolidBrush(colour);
  RECT r{0, 0, w, h};
  FillRect(mem, &r, brush);
  DeleteObject(brush);
  // The bitmap has to leave this DC before it is returned, as it can be selected into only one DC
  // at a time.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

TEST(Static, TextIsAlignedLeftCentredOrRight) {
  ControlHost host(400, 200);
  HWND left = host.add(WC_STATIC, "Text", SS_LEFT, 10, 10, 200, 20, 1);
  HWND centre = host.add(WC_STATIC, "Text", SS_CENTER, 10, 40, 200, 20, 2);
  HWND right = host.add(WC_STATIC, "Text", SS_RIGHT, 10, 70, 200, 20, 3);
  const auto l = inkColumns(host, left), c = inkColumns(host, centre), r = inkColumns(host, right);
  // Without this check a control with no ink would pass the next line, since -1 is also less than
  // 3.
  ASSERT_GE(l.first, 0);
  EXPECT_LT(l.first, 3);
  // The columns run from 0 to 199, so the ink must end in one of the last three.
  EXPECT_GT(r.second, 196);
  const int width = l.second - l.first;
  EXPECT_EQ(r.second - r.first, width);
  // A text width of 40, for example, should start at (200 - 40) / 2 = 80, give or take 2.
  EXPECT_NEAR(c.first, (200 - width) / 2, 2);
  SetWindowText(left, "");
  EXPECT_EQ(inkColumns(host, left).first, -1);
  EXPECT_EQ(SendMessage(left, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST(Static, NotifyingStaticsReportClicksOthersLetThemThrough) {
  ControlHost host;
  HWND notifying = host.add(WC_STATIC, "click", SS_NOTIFY, 10, 10, 100, 20, 1);
  HWND plain = host.add(WC_STATIC, "plain", SS_LEFT, 10, 40, 100, 20, 2);
  ControlHost::click(notifying, 5, 5);
  EXPECT_EQ(host.codesFrom(1), std::vector<int>{STN_CLICKED});
  ControlHost::click(notifying, 5, 5, true);
  // The codes add up over the test, so the first click is still at the front.
  EXPECT_EQ(host.codesFrom(1), (std::vector<int>{STN_CLICKED, STN_DBLCLK}));
  // A static with SS_NOTIFY keeps the mouse messages to itself, so none reaches the parent.
  EXPECT_TRUE(host.mouseDowns.empty());
  ControlHost::click(plain, 5, 5);
  EXPECT_TRUE(host.codesFrom(2).empty());
  EXPECT_EQ(host.mouseDowns.size(), 1u);  // the parent got the click
  EnableWindow(notifying, FALSE);
  EXPECT_EQ(host.codesFrom(1).back(), STN_DISABLE);
}

TEST(Static, OwnerDrawnStaticIsDrawnByItsOwner) {
  ControlHost host;
  HWND drawn = host.add(WC_STATIC, "", SS_OWNERDRAW, 10, 10, 50, 30, 4);
  // Painting happens while messages are pumped, so the draw request is there only afterwards.
  pf::pumpUntilIdle();
  ASSERT_EQ(host.draws.size(), 1u);
  EXPECT_EQ(host.draws[0].CtlType, static_cast<UINT>(ODT_STATIC));
  EXPECT_EQ(host.draws[0].hwndItem, drawn);
  // The rectangle is in the static's own coordinates: its bottom is the height, 30, and not 10 +
  // 30.
  EXPECT_EQ(host.draws[0].rcItem.bottom, 30);
}

TEST(Static, BitmapStaticTakesItsPictureSize) {
  ControlHost host;
  HWND picture = host.add(WC_STATIC, "", SS_BITMAP, 10, 10, 100, 100, 5);
  HBITMAP red = solidBitmap(12, 8, RGB(255, 0, 0));
  // Setting an image returns the one it replaces, here none, and shrinks the static from 100 by
  // 100 to the picture's 12 by 8.
  EXPECT_EQ(SendMessage(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(red)), 0);
  RECT r{};
  GetWindowRect(picture, &r);
  EXPECT_EQ(r.right - r.left, 12);
  EXPECT_EQ(r.bottom - r.top, 8);
  EXPECT_EQ(host.pixel(15, 15), RGB(255, 0, 0));
  EXPECT_EQ(SendMessage(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(red));
  EXPECT_EQ(SendMessage(picture, STM_GETIMAGE, IMAGE_ICON, 0), 0);
  EXPECT_EQ(SendMessage(picture, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(red)), 0);  // not its kind
  HBITMAP blue = solidBitmap(12, 8, RGB(0, 0, 255));
  // The static hands the red bitmap back rather than deleting it, so it can be used again for the
  // centred static below.
  EXPECT_EQ(SendMessage(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(blue)), reinterpret_cast<LRESULT>(red));
  EXPECT_EQ(host.pixel(15, 15), RGB(0, 0, 255));
  // A centred picture keeps the static's size.
  HWND centred = host.add(WC_STATIC, "", SS_BITMAP | SS_CENTERIMAGE, 100, 10, 40, 40, 6);
  SendMessage(centred, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(red));
  GetWindowRect(centred, &r);
  EXPECT_EQ(r.right - r.left, 40);
  // The picture starts at (40 - 12) / 2 = 14 across and (40 - 8) / 2 = 16 down, so (20, 20) falls
  // on it and (2, 2) on the background.
  EXPECT_EQ(host.pixel(100 + 20, 10 + 20), RGB(255, 0, 0));
  EXPECT_EQ(host.pixel(100 + 2, 10 + 2), GetSysColor(COLOR_BTNFACE));
  // The windows go first, so that no static is left holding a deleted bitmap.
  DestroyWindow(picture);
  DestroyWindow(centred);
  DeleteObject(red);
  DeleteObject(blue);
}

TEST(Static, IconStaticBlendsItsIcon) {
  ControlHost host;
  HWND icon = host.add(WC_STATIC, "", SS_ICON, 10, 10, 100, 100, 7);
  // An icon picture: opaque red on the left half, transparent on the right, straight alpha.
  BITMAPINFO bi{};
  // The negative height puts row 0 at the top, so y * 32 + x counts from the top left corner.
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* p = static_cast<uint32_t*>(bits);
  // Both halves hold the same red and differ only in the alpha byte, so a draw that ignored alpha
  // would show red on the right too.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) p[y * 32 + x] = x < 16 ? 0xFFFF0000u : 0x00FF0000u;
  // The bitmap handle itself serves as the icon, so DeleteObject frees it at the end.
  auto* red = reinterpret_cast<HICON>(picture);
  SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(red), 0);
  EXPECT_EQ(SendMessage(icon, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(red));
  RECT r{};
  GetWindowRect(icon, &r);
  EXPECT_EQ(r.right - r.left, 32);
  EXPECT_EQ(host.pixel(10 + 4, 10 + 4), RGB(255, 0, 0));
  EXPECT_EQ(host.pixel(10 + 24, 10 + 4), GetSysColor(COLOR_BTNFACE));
  DestroyWindow(icon);
  DeleteObject(picture);
}

TEST(Static, PictureStaticLoadsThePictureItsCreationTextNames) {
  ControlHost host;
  // The text argument is a resource number in the form of a pointer, not a string. The static
  // should load that icon while it is being created, with no STM_SETICON sent.
  HWND icon = CreateWindowEx(0, WC_STATIC, MAKEINTRESOURCE(32512), WS_CHILD | WS_VISIBLE | SS_ICON, 10, 10, 100, 100,
                             host.hwnd, nullptr, nullptr, nullptr);
  ASSERT_NE(icon, nullptr);
  // LoadIcon shares its icons, so loading the same one again gives an equal handle, and nothing
  // here has to destroy it.
  EXPECT_EQ(SendMessage(icon, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(LoadIcon(nullptr, IDI_APPLICATION)));
  RECT r{};
  GetWindowRect(icon, &r);
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYICON));
  HWND missing = CreateWindowEx(0, WC_STATIC, "no such bitmap", WS_CHILD | WS_VISIBLE | SS_BITMAP, 10, 10, 40, 40,
                                host.hwnd, nullptr, nullptr, nullptr);
  ASSERT_NE(missing, nullptr);  // a picture that does not load leaves the static empty
  EXPECT_EQ(SendMessage(missing, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
}

TEST(Static, ShapesAndEtchedLines) {
  ControlHost host;
  host.add(WC_STATIC, "", SS_BLACKRECT, 10, 10, 20, 20, 1);
  host.add(WC_STATIC, "", SS_GRAYFRAME, 40, 10, 20, 20, 2);
  host.add(WC_STATIC, "", SS_ETCHEDHORZ, 70, 10, 40, 2, 3);
  EXPECT_EQ(host.pixel(20, 20), GetSysColor(COLOR_WINDOWFRAME));
  // Column 40 is the frame's left edge. The next check, ten pixels further in, shows that the
  // frame is not filled.
  EXPECT_EQ(host.pixel(40, 15), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(host.pixel(50, 20), GetSysColor(COLOR_BTNFACE));
  // The etched line is two rows high, the dark one at 10 and the light one at 11.
  EXPECT_EQ(host.pixel(80, 10), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(host.pixel(80, 11), GetSysColor(COLOR_BTNHIGHLIGHT));
}

}  // namespace
