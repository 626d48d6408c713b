// The splitter: dragged by the mouse within its range as an inverted rectangle on the screen,
// moved and reported to its sink on release, cancelled by losing the focus; its cursors and
// its colour.
#include "ControlsFixture.h"

#include <vector>

using namespace chromeset_test;

namespace {

// One call to the sink. The tests read x and y in the same coordinates as placeOf, with the bar's
// middle as the reported point, not its left or top edge.
struct Report {
  UINT id;
  INT x, y;
};

class RecordingSink : public ISplitterEvent {
 public:
  // Keeps the calls in order, so a test can check how many there were as well as their values.
  std::vector<Report> reports;
  VOID OnSplitterEvent(UINT uControlID, INT nXPos, INT nYPos) override { reports.push_back({uControlID, nXPos, nYPos}); }
};

class SkinSplitterTest : public ControlsDialogFixture {
 protected:
  CSkinSplitter& bar() { return dialog.m_spPanes; }
  // Converts between the bar's left edge, which placeOf gives, and its middle, which the sink
  // gets.
  static constexpr int kHalf = CSkinControlsDialog::kSplitterWidth / 2;

  // Presses the bar's middle, moves by (dx, dy) in its client coordinates, releases there.
  void press(CSkinSplitter& splitter) {
    const CSize size = clientSize(splitter);
    // Sent without MK_LBUTTON, so it is a hover before the button goes down and not part of the
    // drag.
    mouse(WM_MOUSEMOVE, splitter.GetSafeHwnd(), size.cx / 2, size.cy / 2);
    mouse(WM_LBUTTONDOWN, splitter.GetSafeHwnd(), size.cx / 2, size.cy / 2, MK_LBUTTON);
  }
  void moveBy(CSkinSplitter& splitter, int dx, int dy) {
    const CSize size = clientSize(splitter);
    // Offsets count from the middle of the bar, not from the last move. The bar stays put during a
    // drag, so moveBy 60 then releaseBy 60 makes 60 in all.
    mouse(WM_MOUSEMOVE, splitter.GetSafeHwnd(), size.cx / 2 + dx, size.cy / 2 + dy, MK_LBUTTON);
  }
  void releaseBy(CSkinSplitter& splitter, int dx, int dy) {
    const CSize size = clientSize(splitter);
    mouse(WM_LBUTTONUP, splitter.GetSafeHwnd(), size.cx / 2 + dx, size.cy / 2 + dy);
  }
  static COLORREF screenPixel(int x, int y) {
    // A null window gives the device context of the whole screen, so x and y are screen
    // coordinates.
    HDC hdc = ::GetDC(nullptr);
    const COLORREF c = GetPixel(hdc, x, y);
    ::ReleaseDC(nullptr, hdc);
    return c;
  }
  // Turns the current cursor's handle into its system number, to compare with the IDC_ values.
  static WORD cursorNumber() { return pf::gdi::systemCursorNumber(GetCursor()); }
};

TEST_F(SkinSplitterTest, ADragWithinTheRangeMovesTheBarAndTellsTheSink) {
  RecordingSink sink;
  bar().SetSplitterEvent(&sink);
  const CRect start = placeOf(bar());
  press(bar());
  EXPECT_EQ(CWnd::GetCapture(), &bar());
  EXPECT_EQ(CWnd::GetFocus(), &bar());
  moveBy(bar(), 60, 5);
  EXPECT_EQ(cursorNumber(), 32644);  // IDC_SIZEWE
  EXPECT_EQ(placeOf(bar()), start);  // only the drag rectangle moves while dragging
  releaseBy(bar(), 60, 5);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);

  CRect moved = start;
  // The 5 pixels of vertical movement do not shift a vertical bar, though the reported y below
  // still includes them.
  moved.OffsetRect(60, 0);
  EXPECT_EQ(placeOf(bar()), moved);
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0].id, IDC_SKIN_SPLITTER);
  EXPECT_EQ(sink.reports[0].x, moved.left + kHalf);
  EXPECT_EQ(sink.reports[0].y, start.top + start.Height() / 2 + 5);
}

TEST_F(SkinSplitterTest, ADragBeyondTheRangeStopsAtItsEdgeWithTheNoCursor) {
  RecordingSink sink;
  bar().SetSplitterEvent(&sink);
  press(bar());
  moveBy(bar(), 1000, 0);
  EXPECT_EQ(cursorNumber(), 32648);  // IDC_NO
  releaseBy(bar(), 1000, 0);
  ASSERT_EQ(sink.reports.size(), 1u);
  // The range limits the bar's edges, not its middle: at the maximum the right edge touches the
  // limit, so the middle lies half a width inside it.
  EXPECT_EQ(sink.reports[0].x, CSkinControlsDialog::kSplitterMax - kHalf);
  EXPECT_EQ(placeOf(bar()).left, CSkinControlsDialog::kSplitterMax - 2 * kHalf);

  press(bar());
  moveBy(bar(), -1000, 0);
  EXPECT_EQ(cursorNumber(), 32648);
  releaseBy(bar(), -1000, 0);
  ASSERT_EQ(sink.reports.size(), 2u);
  // At the minimum the left edge touches the limit, so the middle is half a width to its right.
  EXPECT_EQ(sink.reports[1].x, CSkinControlsDialog::kSplitterMin + kHalf);
  EXPECT_EQ(placeOf(bar()).left, CSkinControlsDialog::kSplitterMin);
}

TEST_F(SkinSplitterTest, TheDialogLaysOutItsPanesAroundTheMovedBar) {
  press(bar());
  // No move comes before this release: the drop position is taken from the release itself.
  releaseBy(bar(), -50, 0);
  EXPECT_EQ(dialog.m_nSplitterEvents, 1);
  const int left = placeOf(bar()).left;
  EXPECT_EQ(left, CSkinControlsDialog::kSplitterLeft - 50);
  CRect rcTab, rcPane;
  // The expected places are worked out from the bar's new left edge by the dialog's own layout
  // functions.
  CSkinControlsDialog::PaneRects(left, rcTab, rcPane);
  EXPECT_EQ(placeOf(dialog.m_tbPages), rcTab);
  CRect rcNotes, rcPlayers;
  CSkinControlsDialog::RightPaneRects(rcPane, rcNotes, rcPlayers);
  EXPECT_EQ(placeOf(dialog.m_edNotes), rcNotes);
  EXPECT_EQ(placeOf(dialog.m_lsPlayers), rcPlayers);
}

TEST_F(SkinSplitterTest, ReleasingWhereItStartedOrLosingTheFocusReportsNothing) {
  RecordingSink sink;
  bar().SetSplitterEvent(&sink);
  const CRect start = placeOf(bar());
  press(bar());
  moveBy(bar(), 40, 0);
  // The earlier move by 40 does not count, only where the button goes up. The 30 pixels down do
  // not matter to a vertical bar.
  releaseBy(bar(), 0, 30);  // back on the bar's column
  EXPECT_TRUE(sink.reports.empty());
  EXPECT_EQ(placeOf(bar()), start);

  press(bar());
  moveBy(bar(), 40, 0);
  dialog.m_edShared.SetFocus();
  pf::pumpUntilIdle();
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  // The drag is already cancelled, so this late release must neither move the bar nor report.
  releaseBy(bar(), 40, 0);
  EXPECT_TRUE(sink.reports.empty());
  EXPECT_EQ(placeOf(bar()), start);
}

TEST_F(SkinSplitterTest, TheDragRectangleIsInvertedOnTheScreenUntilTheDragEnds) {
  CRect rcScreen;
  bar().GetWindowRect(&rcScreen);
  // Two neighbouring pixels are sampled because the pattern may leave either one unchanged.
  const CPoint a(rcScreen.left + 2, rcScreen.top + 20), b(rcScreen.left + 3, rcScreen.top + 20);
  const CPoint a2(a.x + 30, a.y), b2(b.x + 30, b.y);
  const COLORREF beforeA = screenPixel(a.x, a.y), beforeB = screenPixel(b.x, b.y);
  const COLORREF beforeA2 = screenPixel(a2.x, a2.y), beforeB2 = screenPixel(b2.x, b2.y);
  press(bar());
  // The halftone pattern inverts every other pixel.
  EXPECT_TRUE(screenPixel(a.x, a.y) != beforeA || screenPixel(b.x, b.y) != beforeB);
  moveBy(bar(), 30, 0);
  EXPECT_EQ(screenPixel(a.x, a.y), beforeA);
  EXPECT_EQ(screenPixel(b.x, b.y), beforeB);
  EXPECT_TRUE(screenPixel(a2.x, a2.y) != beforeA2 || screenPixel(b2.x, b2.y) != beforeB2);
  // Released at the start so the bar stays there; dropped 30 pixels away, it would itself cover
  // the second pair of pixels.
  releaseBy(bar(), 0, 0);
  EXPECT_EQ(screenPixel(a2.x, a2.y), beforeA2);
  EXPECT_EQ(screenPixel(b2.x, b2.y), beforeB2);
}

TEST_F(SkinSplitterTest, AHorizontalBarMovesVerticallyWithTheNorthSouthCursor) {
  CSkinSplitter across;
  ASSERT_TRUE(across.Create("Static", "", WS_CHILD | WS_VISIBLE, CRect(240, 160, 420, 166), &dialog, 310));
  // The static's type is a value within the masked bits, not a flag, so it is compared whole.
  // Create was given neither style, so the bar adds both itself.
  EXPECT_EQ(across.GetStyle() & SS_TYPEMASK, static_cast<DWORD>(SS_OWNERDRAW));
  EXPECT_TRUE(across.GetStyle() & SS_NOTIFY);
  across.SetSplitterType(SplitterType_Hor);
  across.SetSplitterRange(100, 300);
  RecordingSink sink;
  across.SetSplitterEvent(&sink);
  mouse(WM_MOUSEMOVE, across.GetSafeHwnd(), 50, 3);
  EXPECT_EQ(cursorNumber(), 32645);  // IDC_SIZENS
  press(across);
  releaseBy(across, 0, 40);
  // The top goes from 160 to 200, within 100 to 300, and the reported y is 200 plus half the
  // height of 6, which is 203.
  EXPECT_EQ(placeOf(across), CRect(240, 200, 420, 206));
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0].id, 310u);
  EXPECT_EQ(sink.reports[0].y, 203);
  // The window is destroyed while its C++ object and the sink still exist.
  across.DestroyWindow();
}

TEST_F(SkinSplitterTest, TheBarFollowsTheSkinColourUnlessGivenOneAndPassesCommandsOn) {
  EXPECT_EQ(clientPixel(bar(), 2, 10), CSkinRenderManager::GetInstance()->RenderColor(0.99, 0.42));
  skin(120);
  // Asked for again after the skin change, since the same two numbers give a colour that depends
  // on the current skin.
  const COLORREF green = CSkinRenderManager::GetInstance()->RenderColor(0.99, 0.42);
  EXPECT_EQ(clientPixel(bar(), 2, 10), green);
  bar().SetSplitterColor(RGB(0x80, 0x40, 0x20));
  EXPECT_EQ(clientPixel(bar(), 2, 10), RGB(0x80, 0x40, 0x20));
  // A fixed colour must survive a change of skin.
  skin(30);
  EXPECT_EQ(clientPixel(bar(), 2, 10), RGB(0x80, 0x40, 0x20));
  // The overload with two numbers replaces the fixed colour with one derived from the current
  // skin.
  bar().SetSplitterColor(0.99, 0.42);
  EXPECT_EQ(clientPixel(bar(), 2, 10), CSkinRenderManager::GetInstance()->RenderColor(0.99, 0.42));

  // A command the bar hears reaches its parent: here the skin menu's second colour.
  bar().SendMessage(WM_COMMAND, IDM_SKIN_FIRST + 1, 0);
  EXPECT_EQ(dialog.m_nSkinIndex, 1);
}

}  // namespace
