// The skinned scroll bar: the process's scroll functions redirected while Chromeset is loaded,
// the skinned state read and written through them for a plain window, a list box and an edit,
// the bars' geometry and pixels, and arrows, track and thumb driven by mouse input on the clock.
#include "SkinFixture.h"
#include "SkinScrollBar.h"
#include "SkinScrollEngine.h"

#include <limits>
#include <vector>

#include "pf/kernel.h"

using namespace chromeset_test;

namespace {

struct ScrollRequest {
  UINT message;
  WORD code;
  WORD pos;
};
std::vector<ScrollRequest> g_requests;

// A window that scrolls as a list would: lines by 1, pages by the page, the thumb where it is
// dragged; every request is recorded.
LRESULT CALLBACK ScrolledProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_VSCROLL && message != WM_HSCROLL) return DefWindowProc(hWnd, message, wParam, lParam);
  const int nBar = message == WM_VSCROLL ? SB_VERT : SB_HORZ;
  g_requests.push_back({message, LOWORD(wParam), HIWORD(wParam)});
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(hWnd, nBar, &si);
  int pos = si.nPos;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= static_cast<int>(si.nPage); break;
    case SB_PAGEDOWN: pos += static_cast<int>(si.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = HIWORD(wParam); break;
    default: return 0;
  }
  SetScrollPos(hWnd, nBar, pos, TRUE);
  return 0;
}

std::vector<WORD> codes() {
  std::vector<WORD> out;
  for (const auto& r : g_requests) out.push_back(r.code);
  return out;
}

SCROLLINFO info(UINT mask, int min = 0, int max = 0, UINT page = 0, int pos = 0) {
  return SCROLLINFO{sizeof(SCROLLINFO), mask, min, max, page, pos, 0};
}

SCROLLINFO read(HWND hWnd, int nBar) {
  SCROLLINFO si = info(SIF_ALL);
  EXPECT_TRUE(GetScrollInfo(hWnd, nBar, &si));
  return si;
}

// A pixel of the strip's cell (column, row).
COLORREF cellPixel(int nColumn, int nRow, int x, int y) {
  return CSkinScrollBar::m_SkinAttribute.m_SkinImage.GetPixel(nColumn * 16 + x, nRow * 16 + y);
}

constexpr int kLeft = 100, kTop = 100;
constexpr int kWidth = 200, kHeight = 248;  // client 184 x 232: the vertical track is 200 long
constexpr int kBarX = 184;                  // the vertical bar's left edge in window coordinates

// A window at (100, 100) with both bars skinned; the vertical bar holds range 0..99, page 10,
// position 45 (thumb 20 long at offset 90 of the track).
class SkinScrollTest : public SkinFixture {
 protected:
  HWND hwnd = nullptr;

  void SetUp() override {
    SkinFixture::SetUp();
    g_requests.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = ScrolledProc;
    wc.lpszClassName = "TqSkinScrolled";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "TqSkinScrolled", "", WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, kLeft, kTop,
                          kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    ASSERT_TRUE(SkinSB_Init(hwnd, CSkinScrollBar::m_SkinAttribute.m_SkinImage));
    SCROLLINFO si = info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 45);
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
    si = info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 49, 25, 0);
    SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
    repaintFrame();
    g_requests.clear();
  }
  void TearDown() override {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    SkinFixture::TearDown();
  }

  void repaintFrame() { RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW); }
  COLORREF at(int x, int y) { return shownPixel(hwnd, x, y); }
  tagSkinSBLayout layout(int nBar) { return skinsb::LayoutOf(*skinsb::StateOf(hwnd), nBar); }

  // Mouse input at a point of the window rectangle.
  static void input(UINT message, int x, int y, WPARAM keys = 0) { mouseAt(message, POINT{kLeft + x, kTop + y}, keys); }
  static void press(int x, int y) {
    input(WM_MOUSEMOVE, x, y);
    input(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  }
};

TEST_F(SkinScrollTest, TheStripIsLoadedAndTheScrollFunctionsAreRedirectedWhileChromesetIsLoaded) {
  const CBitImage& strip = CSkinScrollBar::m_SkinAttribute.m_SkinImage;
  ASSERT_FALSE(strip.IsNull());
  EXPECT_EQ(strip.GetWidth(), 256);
  EXPECT_EQ(strip.GetHeight(), 48);
  PLATFORM_SCROLL_FUNCTIONS table{};
  ASSERT_TRUE(PlatformSwapScrollFunctions(nullptr, &table));
  EXPECT_EQ(table.setScrollInfo, HookSetScrollInfo);
  EXPECT_EQ(table.getScrollInfo, HookGetScrollInfo);
  EXPECT_EQ(table.setScrollPos, HookSetScrollPos);
  EXPECT_EQ(table.getScrollPos, HookGetScrollPos);
  EXPECT_EQ(table.setScrollRange, HookSetScrollRange);
  EXPECT_EQ(table.getScrollRange, HookGetScrollRange);
  EXPECT_EQ(table.showScrollBar, HookShowScrollBar);
  EXPECT_EQ(table.enableScrollBar, HookEnableScrollBar);
}

TEST_F(SkinScrollTest, InitRefusesBadHandlesAndASecondInit) {
  SetLastError(0);
  EXPECT_FALSE(SkinSB_Init(nullptr, CSkinScrollBar::m_SkinAttribute.m_SkinImage));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HWND plain = CreateWindowEx(0, "TqSkinScrolled", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  SetLastError(0);
  EXPECT_FALSE(SkinSB_Init(plain, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SkinSB_IsValid(plain));
  EXPECT_TRUE(SkinSB_IsValid(hwnd));
  EXPECT_FALSE(SkinSB_Init(hwnd, CSkinScrollBar::m_SkinAttribute.m_SkinImage));
  DestroyWindow(plain);
}

TEST_F(SkinScrollTest, TheThumbFollowsPageRangeAndPosition) {
  tagSkinSBLayout vert = layout(SB_VERT);
  EXPECT_EQ(vert.rcBar.left, kLeft + kBarX);
  EXPECT_EQ(vert.rcBar.right, kLeft + kWidth);
  EXPECT_EQ(vert.nArrow1End, kTop + 16);
  EXPECT_EQ(vert.nArrow2Start, kTop + 232 - 16);
  EXPECT_EQ(vert.nThumbStart, kTop + 16 + 90);
  EXPECT_EQ(vert.nThumbEnd - vert.nThumbStart, 20);

  struct Case {
    int min, max;
    UINT page;
    int pos;
    int offset, length;  // 0, 0: no thumb
  };
  const Case cases[] = {
      {0, 99, 10, 0, 0, 20},      {0, 99, 10, 90, 180, 20},  {0, 9999, 1, 5000, 95, 10},  // at least 10 long
      {0, 99, 0, 10, 0, 0},       {5, 5, 1, 5, 0, 0},        {0, 99, 100, 0, 0, 200},
  };
  for (const Case& c : cases) {
    SCROLLINFO si = info(SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, c.min, c.max, c.page, c.pos);
    SetScrollInfo(hwnd, SB_VERT, &si, FALSE);
    vert = layout(SB_VERT);
    if (c.length == 0) {
      EXPECT_EQ(vert.nThumbEnd, 0) << c.max << "/" << c.page;
      continue;
    }
    EXPECT_EQ(vert.nThumbStart - vert.nArrow1End, c.offset) << c.max << "/" << c.page << "/" << c.pos;
    EXPECT_EQ(vert.nThumbEnd - vert.nThumbStart, c.length) << c.max << "/" << c.page;
  }
}

TEST_F(SkinScrollTest, TheThumbIsPlacedOverRangesAndPositionsBeyondIntArithmetic) {
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  // The whole int range with a page of half of it: a thumb half the track long, at its end.
  SCROLLINFO si = info(SIF_RANGE | SIF_PAGE | SIF_POS, kMin, kMax, 0x80000000u, 0);
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  tagSkinSBLayout vert = layout(SB_VERT);
  EXPECT_EQ(vert.nThumbEnd - vert.nThumbStart, 100);
  EXPECT_EQ(vert.nThumbStart - vert.nArrow1End, 100);

  // A stored position far past a range below zero: the thumb kept at the track's end.
  si = info(SIF_RANGE | SIF_PAGE | SIF_POS, -10, 89, 10, 0);
  SetScrollInfo(hwnd, SB_VERT, &si, FALSE);
  SetScrollPos(hwnd, SB_VERT, kMax, TRUE);
  EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), kMax);
  vert = layout(SB_VERT);
  EXPECT_EQ(vert.nThumbStart - vert.nArrow1End, 180);
  EXPECT_EQ(vert.nThumbEnd - vert.nThumbStart, 20);
}

TEST_F(SkinScrollTest, BarsAreDrawnFromTheStripsCells) {
  // Vertical bar: arrows at both ends, the track, the thumb's middle slice, the size box.
  EXPECT_EQ(at(kBarX + 3, 3), cellPixel(0, 0, 3, 3));
  EXPECT_EQ(at(kBarX + 7, 216 + 4), cellPixel(4, 0, 7, 4));
  EXPECT_EQ(at(kBarX + 8, 60), cellPixel(14, 0, 8, 8));
  EXPECT_EQ(at(kBarX + 7, 16 + 90 + 6), cellPixel(8, 0, 7, 6));
  EXPECT_EQ(at(kBarX + 7, 16 + 90), cellPixel(8, 0, 7, 0));
  EXPECT_EQ(at(kBarX + 5, 232 + 5), cellPixel(0, 2, 5, 5));
  // Horizontal bar: page 25 of 50 over a 152 track gives a 76-long thumb with its gripper.
  EXPECT_EQ(at(4, 232 + 8), cellPixel(0, 1, 4, 8));
  const int thumbLength = 76, gripperAt = 16 + (thumbLength - 16) / 2;
  EXPECT_EQ(at(gripperAt + 5, 232 + 7), cellPixel(11, 1, 5, 7));
  EXPECT_NE(cellPixel(11, 1, 5, 7), cellPixel(8, 1, 5, 7));
  EXPECT_EQ(at(16 + 10, 232 + 7), cellPixel(8, 1, 6, 7));

  // The strip is not recoloured with the skin.
  const COLORREF thumb = at(kBarX + 7, 16 + 90 + 6);
  skin(120);
  repaintFrame();
  EXPECT_EQ(at(kBarX + 7, 16 + 90 + 6), thumb);
  EXPECT_EQ(at(kBarX + 3, 3), cellPixel(0, 0, 3, 3));
}

TEST_F(SkinScrollTest, DisabledArrowsShowTheirCellAndNoThumb) {
  EXPECT_TRUE(EnableScrollBar(hwnd, SB_VERT, ESB_DISABLE_BOTH));
  EXPECT_FALSE(EnableScrollBar(hwnd, SB_VERT, ESB_DISABLE_BOTH));
  EXPECT_EQ(skinsb::StateOf(hwnd)->dwArrowDisable, 0x0Cu);
  EXPECT_EQ(at(kBarX + 3, 3), cellPixel(3, 0, 3, 3));
  EXPECT_EQ(at(kBarX + 3, 216 + 3), cellPixel(7, 0, 3, 3));
  EXPECT_EQ(at(kBarX + 7, 16 + 90 + 6), cellPixel(14, 0, 7, 6));
  EXPECT_TRUE(EnableScrollBar(hwnd, SB_BOTH, ESB_DISABLE_LTUP));
  EXPECT_EQ(skinsb::StateOf(hwnd)->dwArrowDisable, 0x0Du);
  EXPECT_TRUE(EnableScrollBar(hwnd, SB_BOTH, ESB_ENABLE_BOTH));
  EXPECT_EQ(skinsb::StateOf(hwnd)->dwArrowDisable, 0u);
  EXPECT_EQ(at(kBarX + 7, 16 + 90 + 6), cellPixel(8, 0, 7, 6));
}

TEST_F(SkinScrollTest, TheEightFunctionsReadAndWriteTheSkinnedState) {
  EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 45);
  // Positions are stored as given; drawing keeps the thumb in the track.
  EXPECT_EQ(SetScrollPos(hwnd, SB_VERT, 1000, TRUE), 45);
  EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 1000);
  EXPECT_EQ(layout(SB_VERT).nThumbEnd, kTop + 216);
  EXPECT_EQ(SetScrollPos(hwnd, SB_VERT, -7, FALSE), 1000);
  EXPECT_EQ(layout(SB_VERT).nThumbStart, kTop + 16);

  // SetScrollInfo clamps and answers the stored position after a redraw; left undrawn with
  // nothing changed, it answers the position before.
  SCROLLINFO si = info(SIF_POS, 0, 0, 0, 500);
  EXPECT_EQ(SetScrollInfo(hwnd, SB_VERT, &si, TRUE), 90);
  EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 90);
  EXPECT_EQ(SetScrollInfo(hwnd, SB_VERT, &si, FALSE), 90);
  si = info(SIF_RANGE, 20, 10);
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  SCROLLINFO got = read(hwnd, SB_VERT);
  EXPECT_EQ(got.nMin, 20);
  EXPECT_EQ(got.nMax, 20);
  EXPECT_EQ(got.nPage, 1u);
  EXPECT_EQ(got.nPos, 20);
  EXPECT_FALSE(GetWindowLong(hwnd, GWL_STYLE) & WS_VSCROLL);  // nothing to scroll: hidden
  si = info(SIF_PAGE);
  EXPECT_EQ(SetScrollInfo(hwnd, SB_VERT, &si, TRUE), 0);  // hidden and no range: nothing stored
  EXPECT_EQ(read(hwnd, SB_VERT).nPage, 1u);
  si = info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 45);
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLong(hwnd, GWL_STYLE) & WS_VSCROLL);

  // Only the fields the mask asks for, and only from a full-size structure.
  SCROLLINFO partial{sizeof(SCROLLINFO), SIF_PAGE, -1, -1, 0, -1, -1};
  EXPECT_TRUE(GetScrollInfo(hwnd, SB_VERT, &partial));
  EXPECT_EQ(partial.nPage, 10u);
  EXPECT_EQ(partial.nPos, -1);
  partial.cbSize = sizeof(SCROLLINFO) - sizeof(int);
  EXPECT_FALSE(GetScrollInfo(hwnd, SB_VERT, &partial));
  partial = info(0);
  EXPECT_FALSE(GetScrollInfo(hwnd, SB_VERT, &partial));
  SCROLLINFO control = info(SIF_ALL);
  EXPECT_FALSE(GetScrollInfo(hwnd, SB_CTL, &control));
  EXPECT_EQ(SetScrollPos(hwnd, SB_CTL, 3, TRUE), 0);

  // Ranges are stored as given; 0..0 hides the bar.
  EXPECT_TRUE(SetScrollRange(hwnd, SB_HORZ, 30, 5, TRUE));
  int min = 0, max = 0;
  EXPECT_TRUE(GetScrollRange(hwnd, SB_HORZ, &min, &max));
  EXPECT_EQ(min, 30);
  EXPECT_EQ(max, 5);
  EXPECT_FALSE(GetScrollRange(hwnd, SB_HORZ, &min, nullptr));
  EXPECT_TRUE(SetScrollRange(hwnd, SB_VERT, 0, 0, TRUE));
  EXPECT_FALSE(GetWindowLong(hwnd, GWL_STYLE) & WS_VSCROLL);
  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, kWidth);

  // ShowScrollBar sets the style bits and makes room again.
  EXPECT_TRUE(ShowScrollBar(hwnd, SB_BOTH, TRUE));
  EXPECT_EQ(GetWindowLong(hwnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, kWidth - 16);
  EXPECT_EQ(client.bottom, kHeight - 16);
  EXPECT_FALSE(ShowScrollBar(hwnd, 7, TRUE));
}

TEST_F(SkinScrollTest, DisableNoScrollKeepsTheBarWithBothArrowsDisabled) {
  SCROLLINFO si = info(SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 9, 50);
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLong(hwnd, GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(read(hwnd, SB_VERT).nPage, 10u);
  EXPECT_EQ(skinsb::ArrowFlagsOf(*skinsb::StateOf(hwnd), SB_VERT), static_cast<UINT>(ESB_DISABLE_BOTH));
  repaintFrame();
  EXPECT_EQ(at(kBarX + 3, 3), cellPixel(3, 0, 3, 3));
  EXPECT_EQ(at(kBarX + 7, 100), cellPixel(14, 0, 7, 6));
  si = info(SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 99, 10);
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  EXPECT_EQ(skinsb::ArrowFlagsOf(*skinsb::StateOf(hwnd), SB_VERT), 0u);
}

TEST_F(SkinScrollTest, HoldingAnArrowRepeatsAfter400MsThenEvery50) {
  press(kBarX + 8, 220);
  EXPECT_EQ(codes(), (std::vector<WORD>{SB_LINEDOWN}));
  EXPECT_EQ(at(kBarX + 3, 216 + 3), cellPixel(6, 0, 3, 3));  // pressed
  pf::advanceClockAndPump(399);
  EXPECT_EQ(g_requests.size(), 1u);
  pf::advanceClockAndPump(1);
  EXPECT_EQ(g_requests.size(), 1u);
  pf::advanceClockAndPump(50);
  EXPECT_EQ(g_requests.size(), 2u);
  pf::advanceClockAndPump(50);
  EXPECT_EQ(g_requests.size(), 3u);
  // Off the arrow the repeat pauses and the arrow shows normal; back on, it goes on.
  input(WM_MOUSEMOVE, kBarX + 8, 120, MK_LBUTTON);
  EXPECT_EQ(at(kBarX + 3, 216 + 3), cellPixel(4, 0, 3, 3));
  pf::advanceClockAndPump(100);
  EXPECT_EQ(g_requests.size(), 3u);
  input(WM_MOUSEMOVE, kBarX + 8, 222, MK_LBUTTON);
  pf::advanceClockAndPump(50);
  EXPECT_EQ(g_requests.size(), 4u);
  input(WM_LBUTTONUP, kBarX + 8, 222);
  EXPECT_EQ(codes(), (std::vector<WORD>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 49);
  pf::advanceClockAndPump(500);
  EXPECT_EQ(g_requests.size(), 5u);
  EXPECT_EQ(GetCapture(), nullptr);

  // The first arrow of the horizontal bar scrolls left.
  g_requests.clear();
  SetScrollPos(hwnd, SB_HORZ, 5, TRUE);
  press(4, 240);
  input(WM_LBUTTONUP, 4, 240);
  ASSERT_EQ(g_requests.size(), 2u);
  EXPECT_EQ(g_requests[0].message, static_cast<UINT>(WM_HSCROLL));
  EXPECT_EQ(codes(), (std::vector<WORD>{SB_LINELEFT, SB_ENDSCROLL}));
}

TEST_F(SkinScrollTest, HoldingTheTrackPagesUntilTheThumbReachesTheCursor) {
  // Thumb at 106..126 of the window; the cursor at 180 lies after it.
  press(kBarX + 8, 180);
  EXPECT_EQ(codes(), (std::vector<WORD>{SB_PAGEDOWN}));
  pf::advanceClockAndPump(400);
  for (int i = 0; i < 6; ++i) pf::advanceClockAndPump(50);
  input(WM_LBUTTONUP, kBarX + 8, 180);
  // 55 and 65 keep the thumb above 180; at 75 it covers the cursor and paging stops.
  EXPECT_EQ(codes(), (std::vector<WORD>{SB_PAGEDOWN, SB_PAGEDOWN, SB_PAGEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 75);

  g_requests.clear();
  press(kBarX + 8, 30);
  input(WM_LBUTTONUP, kBarX + 8, 30);
  EXPECT_EQ(codes(), (std::vector<WORD>{SB_PAGEUP, SB_ENDSCROLL}));
}

TEST_F(SkinScrollTest, DraggingTheThumbTracksAndReleasingSetsThePosition) {
  // Pressing at 4 pixels into the thumb and releasing there: the position as it was.
  press(kBarX + 8, 16 + 90 + 4);
  EXPECT_EQ(at(kBarX + 7, 16 + 90 + 6), cellPixel(10, 0, 7, 6));  // pressed
  EXPECT_TRUE(g_requests.empty());
  input(WM_LBUTTONUP, kBarX + 8, 16 + 90 + 4);
  ASSERT_EQ(codes(), (std::vector<WORD>{SB_THUMBPOSITION, SB_ENDSCROLL}));
  EXPECT_EQ(g_requests[0].pos, 45);
  EXPECT_EQ(at(kBarX + 7, 16 + 90 + 6), cellPixel(9, 0, 7, 6));  // hover: the cursor is on it

  // 100 pixels further along the 180 free pixels of the track: 100 * 90 / 180 = 50.
  g_requests.clear();
  press(kBarX + 8, 16 + 90 + 4);
  input(WM_MOUSEMOVE, kBarX + 8, 16 + 100 + 4, MK_LBUTTON);
  input(WM_MOUSEMOVE, kBarX + 8, 16 + 100 + 4, MK_LBUTTON);  // no change: no message
  input(WM_MOUSEMOVE, kBarX + 2, 400, MK_LBUTTON);           // past the end: the last position
  input(WM_LBUTTONUP, kBarX + 2, 400);
  ASSERT_EQ(codes(), (std::vector<WORD>{SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
  EXPECT_EQ(g_requests[0].pos, 50);
  EXPECT_EQ(g_requests[1].pos, 90);
  EXPECT_EQ(g_requests[2].pos, 90);
  EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 90);
  EXPECT_EQ(read(hwnd, SB_VERT).nTrackPos, 90);
}

TEST_F(SkinScrollTest, DraggingTheThumbOverTheWholeIntRangeTracksThePosition) {
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  // A page of half the range: the thumb is 100 pixels long and starts 100 pixels down, at position 0.
  SCROLLINFO si = info(SIF_RANGE | SIF_PAGE | SIF_POS, kMin, kMax, 0x80000000u, 0);
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  ASSERT_EQ(layout(SB_VERT).nThumbStart, kTop + 16 + 100);
  // 50 of the 100 free pixels up from the end: half of the 2^31 starting positions.
  press(kBarX + 8, 16 + 100 + 4);
  input(WM_MOUSEMOVE, kBarX + 8, 16 + 50 + 4, MK_LBUTTON);
  ASSERT_EQ(codes(), (std::vector<WORD>{SB_THUMBTRACK}));
  EXPECT_EQ(read(hwnd, SB_VERT).nTrackPos, kMin + (1 << 30));
  input(WM_MOUSEMOVE, kBarX + 8, 4, MK_LBUTTON);  // before the track: the first position
  EXPECT_EQ(read(hwnd, SB_VERT).nTrackPos, kMin);
  input(WM_LBUTTONUP, kBarX + 8, 4);
}

TEST_F(SkinScrollTest, AThumbFillingTheTrackDoesNotMoveWhenDragged) {
  // The page covers the whole range: the thumb fills the track and has nowhere to go.
  SetScrollRange(hwnd, SB_VERT, 0, 9, FALSE);
  SetScrollPos(hwnd, SB_VERT, 0, TRUE);
  ASSERT_EQ(layout(SB_VERT).nThumbEnd - layout(SB_VERT).nThumbStart, 200);
  press(kBarX + 8, 100);
  input(WM_MOUSEMOVE, kBarX + 8, 60, MK_LBUTTON);
  input(WM_MOUSEMOVE, kBarX + 8, 200, MK_LBUTTON);
  input(WM_LBUTTONUP, kBarX + 8, 200);
  ASSERT_EQ(codes(), (std::vector<WORD>{SB_THUMBPOSITION, SB_ENDSCROLL}));
  EXPECT_EQ(g_requests[0].pos, 0);
  EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 0);
}

TEST_F(SkinScrollTest, HoverShowsOnArrowsAndThumbAndLeavesWithTheMouse) {
  input(WM_MOUSEMOVE, kBarX + 8, 8);
  EXPECT_EQ(at(kBarX + 3, 3), cellPixel(1, 0, 3, 3));
  input(WM_MOUSEMOVE, kBarX + 8, 16 + 90 + 10);
  EXPECT_EQ(at(kBarX + 3, 3), cellPixel(0, 0, 3, 3));
  EXPECT_EQ(at(kBarX + 7, 16 + 90 + 6), cellPixel(9, 0, 7, 6));
  input(WM_MOUSEMOVE, 500, 500);  // off the window: the non-client leave
  EXPECT_FALSE(skinsb::StateOf(hwnd)->bLeaveTracking);
  EXPECT_EQ(skinsb::StateOf(hwnd)->nHotPart, 0);
  EXPECT_EQ(at(kBarX + 7, 16 + 90 + 6), cellPixel(8, 0, 7, 6));
  // An inactive bar takes no hover.
  SCROLLINFO si = info(SIF_PAGE, 0, 0, 0);
  SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
  input(WM_MOUSEMOVE, 4, 240);
  EXPECT_EQ(skinsb::StateOf(hwnd)->nHotPart, 0);
  // Nor a press.
  press(4, 240);
  input(WM_LBUTTONUP, 4, 240);
  EXPECT_TRUE(g_requests.empty());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SkinScrollTest, DetachingHandsTheStateBackToTheSystemBars) {
  SetScrollPos(hwnd, SB_VERT, 60, FALSE);
  ASSERT_TRUE(SkinSB_Uninit(hwnd));
  EXPECT_FALSE(SkinSB_IsValid(hwnd));
  EXPECT_FALSE(SkinSB_Uninit(hwnd));
  const SCROLLINFO vert = read(hwnd, SB_VERT), horz = read(hwnd, SB_HORZ);
  EXPECT_EQ(vert.nMax, 99);
  EXPECT_EQ(vert.nPage, 10u);
  EXPECT_EQ(vert.nPos, 60);
  EXPECT_EQ(horz.nMax, 49);
  EXPECT_EQ(horz.nPage, 25u);
  // The window procedure is its own again: the system bars take the clicks.
  EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(ScrolledProc));
}

TEST_F(SkinScrollTest, HitTestsAndTheLeftBar) {
  auto hit = [&](int x, int y) {
    return SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(kLeft + x, kTop + y));
  };
  EXPECT_EQ(hit(kBarX + 8, 100), HTVSCROLL);
  EXPECT_EQ(hit(50, 240), HTHSCROLL);
  EXPECT_EQ(hit(kBarX + 8, 240), HTGROWBOX);
  EXPECT_EQ(hit(50, 50), HTCLIENT);
  SetWindowLong(hwnd, GWL_EXSTYLE, GetWindowLong(hwnd, GWL_EXSTYLE) | WS_EX_LEFTSCROLLBAR);
  EXPECT_TRUE(skinsb::StateOf(hwnd)->bLeftScrollBar);
  RECT client{};
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  EXPECT_EQ(origin.x, kLeft + 16);
  EXPECT_EQ(hit(8, 100), HTVSCROLL);
  EXPECT_EQ(hit(8, 240), HTGROWBOX);
  repaintFrame();
  EXPECT_EQ(at(5, 232 + 5), cellPixel(1, 2, 5, 5));
}

TEST_F(SkinScrollTest, ARichEditIsToldThumbPositionsWhileTheThumbIsDragged) {
  HWND rich = CreateWindowEx(0, "RichEdit20A", "", WS_POPUP | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE, kLeft, kTop,
                             kWidth, kHeight - 16, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(rich);
  static std::vector<WPARAM> s_heard;
  static WNDPROC s_richProc = nullptr;
  s_heard.clear();
  s_richProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
      rich, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_VSCROLL) s_heard.push_back(w);
        return CallWindowProc(s_richProc, h, m, w, l);
      })));
  ASSERT_TRUE(SkinSB_Init(rich, CSkinScrollBar::m_SkinAttribute.m_SkinImage));
  EXPECT_TRUE(skinsb::StateOf(rich)->bRichEdit);
  EXPECT_FALSE(skinsb::StateOf(hwnd)->bRichEdit);
  ShowWindow(hwnd, SW_HIDE);
  SCROLLINFO si = info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 45);
  SetScrollInfo(rich, SB_VERT, &si, TRUE);
  pf::pumpUntilIdle();
  press(kBarX + 8, 16 + 90 + 4);
  input(WM_MOUSEMOVE, kBarX + 8, 16 + 100 + 4, MK_LBUTTON);
  input(WM_LBUTTONUP, kBarX + 8, 16 + 100 + 4);
  ASSERT_GE(s_heard.size(), 3u);
  EXPECT_EQ(s_heard[0], MAKEWPARAM(SB_THUMBPOSITION, 50));
  EXPECT_EQ(s_heard.back(), static_cast<WPARAM>(SB_ENDSCROLL));
  DestroyWindow(rich);
}

// The standard controls call the scroll functions themselves and so keep their lines in the
// skinned state.
class SkinnedControlTest : public SkinFixture {
 protected:
  HWND host = nullptr;
  void SetUp() override {
    SkinFixture::SetUp();
    host = CreateWindowEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(host);
  }
  void TearDown() override {
    DestroyWindow(host);
    SkinFixture::TearDown();
  }
  HWND child(LPCSTR cls, DWORD style, LPCSTR text = "") {
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, 10, 10, 150, 100, host, nullptr,
                          nullptr, nullptr);
  }
};

TEST_F(SkinnedControlTest, AListBoxKeepsItsLinesInTheSkinnedState) {
  HWND skinned = child(WC_LISTBOX, 0);
  HWND standard = child(WC_LISTBOX, 0);
  ASSERT_TRUE(SkinSB_Init(skinned, CSkinScrollBar::m_SkinAttribute.m_SkinImage));
  for (HWND list : {skinned, standard})
    for (int i = 0; i < 30; ++i) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("一行"));
  const SCROLLINFO lines = read(skinned, SB_VERT);
  EXPECT_EQ(lines.nMax, 29);
  EXPECT_EQ(lines.nPage, read(standard, SB_VERT).nPage);
  EXPECT_GT(lines.nPage, 0u);
  EXPECT_TRUE(GetWindowLong(skinned, GWL_STYLE) & WS_VSCROLL);
  SendMessage(skinned, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(GetScrollPos(skinned, SB_VERT), 1);
  EXPECT_EQ(SendMessage(skinned, LB_GETTOPINDEX, 0, 0), 1);
  // Unclamped in the skinned state, clamped by the standard one.
  SetScrollPos(skinned, SB_VERT, 500, FALSE);
  SetScrollPos(standard, SB_VERT, 500, FALSE);
  EXPECT_EQ(GetScrollPos(skinned, SB_VERT), 500);
  EXPECT_EQ(GetScrollPos(standard, SB_VERT), 30 - static_cast<int>(lines.nPage));
  // Emptied, the list hides its bar.
  SendMessage(skinned, LB_RESETCONTENT, 0, 0);
  EXPECT_FALSE(GetWindowLong(skinned, GWL_STYLE) & WS_VSCROLL);

  // Clicking the skinned down arrow scrolls the list.
  for (int i = 0; i < 30; ++i) SendMessage(skinned, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("一行"));
  RECT onScreen{};
  GetWindowRect(skinned, &onScreen);
  clickAt(POINT{onScreen.right - 8, onScreen.bottom - 8});
  EXPECT_EQ(SendMessage(skinned, LB_GETTOPINDEX, 0, 0), 1);
  EXPECT_EQ(GetScrollPos(skinned, SB_VERT), 1);
}

TEST_F(SkinnedControlTest, AnEditKeepsItsLinesInTheSkinnedState) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "第" + std::to_string(i) + "行\r\n";
  HWND edit = child(WC_EDIT, ES_MULTILINE);
  ASSERT_TRUE(SkinSB_Init(edit, CSkinScrollBar::m_SkinAttribute.m_SkinImage));
  SetWindowText(edit, text.c_str());
  UpdateWindow(edit);
  const SCROLLINFO lines = read(edit, SB_VERT);
  EXPECT_EQ(lines.nMax, 20);
  EXPECT_GT(lines.nPage, 0u);
  SendMessage(edit, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 6), 0);
  UpdateWindow(edit);
  EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 6);
  EXPECT_EQ(GetScrollPos(edit, SB_VERT), 6);
  // The client makes room for the skinned bar as it did for the standard one.
  RECT client{};
  GetClientRect(edit, &client);
  EXPECT_EQ(client.right, 150 - 16);
}

TEST_F(SkinnedControlTest, ARichEditKeepsItsScrollStateInTheSkinnedState) {
  HWND rich = child("RichEdit20A", ES_MULTILINE);
  ASSERT_TRUE(SkinSB_Init(rich, CSkinScrollBar::m_SkinAttribute.m_SkinImage));
  SCROLLINFO given = info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 49, 10, 7);
  SetScrollInfo(rich, SB_VERT, &given, FALSE);
  const SCROLLINFO got = read(rich, SB_VERT);
  EXPECT_EQ(got.nMax, 49);
  EXPECT_EQ(got.nPage, 10u);
  EXPECT_EQ(got.nPos, 7);
  EXPECT_EQ(SetScrollPos(rich, SB_VERT, 80, FALSE), 7);
  EXPECT_EQ(GetScrollPos(rich, SB_VERT), 80);
  int min = -1, max = -1;
  EXPECT_TRUE(GetScrollRange(rich, SB_VERT, &min, &max));
  EXPECT_EQ(max, 49);
  EXPECT_TRUE(EnableScrollBar(rich, SB_VERT, ESB_DISABLE_DOWN));
  EXPECT_EQ(skinsb::StateOf(rich)->dwArrowDisable, static_cast<DWORD>(ESB_DISABLE_DOWN << 2));
  EXPECT_TRUE(SetScrollRange(rich, SB_VERT, 0, 0, FALSE));
  EXPECT_FALSE(GetWindowLong(rich, GWL_STYLE) & WS_VSCROLL);
  EXPECT_TRUE(ShowScrollBar(rich, SB_VERT, TRUE));
  EXPECT_TRUE(GetWindowLong(rich, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(SkinnedControlTest, ARichEditScrollsByItsSkinnedThumb) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "第" + std::to_string(i) + "行\r\n";
  HWND rich = child("RichEdit20A", ES_MULTILINE);
  ASSERT_TRUE(SkinSB_Init(rich, CSkinScrollBar::m_SkinAttribute.m_SkinImage));
  SetWindowText(rich, text.c_str());
  pf::pumpUntilIdle();
  const SCROLLINFO before = read(rich, SB_VERT);
  EXPECT_GT(before.nMax, static_cast<int>(before.nPage));
  EXPECT_GT(before.nPage, 0u);
  EXPECT_TRUE(GetWindowLong(rich, GWL_STYLE) & WS_VSCROLL);
  RECT onScreen{};
  GetWindowRect(rich, &onScreen);
  const tagSkinSBLayout layout = skinsb::LayoutOf(*skinsb::StateOf(rich), SB_VERT);
  const POINT thumb{onScreen.right - 8, (layout.nThumbStart + layout.nThumbEnd) / 2};
  dragAt(thumb, POINT{thumb.x, thumb.y + 30});
  EXPECT_GT(SendMessage(rich, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_GT(GetScrollPos(rich, SB_VERT), 0);
}

TEST_F(SkinnedControlTest, WithoutTheRedirectionSkinnedWindowsReachTheStandardStateAgain) {
  HWND list = child(WC_LISTBOX, 0);
  ASSERT_TRUE(SkinSB_Init(list, CSkinScrollBar::m_SkinAttribute.m_SkinImage));
  for (int i = 0; i < 30; ++i) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("一行"));
  SetScrollPos(list, SB_VERT, 500, FALSE);
  ASSERT_EQ(GetScrollPos(list, SB_VERT), 500);
  // What the library does as it is unloaded, and again as it is loaded.
  RemoveScrollRedirection();
  PLATFORM_SCROLL_FUNCTIONS table{};
  PlatformSwapScrollFunctions(nullptr, &table);
  const bool restored = table.getScrollPos != HookGetScrollPos && table.setScrollInfo != HookSetScrollInfo &&
                        table.enableScrollBar != HookEnableScrollBar;
  SetScrollPos(list, SB_VERT, 500, FALSE);
  const int standard = GetScrollPos(list, SB_VERT);
  InstallScrollRedirection();
  EXPECT_TRUE(restored);
  EXPECT_LT(standard, 30);  // the system's own state clamps
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 500);
  PlatformSwapScrollFunctions(nullptr, &table);
  EXPECT_EQ(table.getScrollPos, HookGetScrollPos);
}

TEST_F(SkinnedControlTest, DestroyingASkinnedWindowHandsItsStateBackToTheSystem) {
  HWND list = child(WC_LISTBOX, 0);
  ASSERT_TRUE(SkinSB_Init(list, CSkinScrollBar::m_SkinAttribute.m_SkinImage));
  EXPECT_TRUE(SkinSB_IsValid(list));
  DestroyWindow(list);
  EXPECT_FALSE(SkinSB_IsValid(list));
  EXPECT_EQ(GetPropA(list, SKINSB_PROPERTY), nullptr);
}

}  // namespace
