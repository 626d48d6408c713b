// The skinned dialog: its frame and title buttons drawn and recoloured, the layered companion,
// the fade, the caption drag and maximise/restore/close driven by mouse input, and the skin
// resources every window redraws with.
#include "SkinFixture.h"
#include "SkinTestDialog.h"

#include "Resource.h"
#include "SkinEdit.h"
#include "SkinListCtrl.h"

using namespace chromeset_test;

namespace {

// Drives a live skinned dialog and compares what it shows with pixels of the bitmap resources, and
// its window rectangles and button states with worked-out values. Positions come from the dialog's
// own button rectangles, input goes through the fixture's mouse helpers, and the results are read
// back from the screen. Title buttons go by index: 0 closes, 1 maximises or restores, 2 minimises.
// The skin records are static and shared, so skin(120) changes what an already open dialog draws
// with. The fade runs on a stepped clock and the drag on input queued from inside the move loop.
class SkinDialogTest : public TestDialogFixture {
 protected:
  HWND hwnd() { return dialog.GetSafeHwnd(); }
  // Reads the rectangle anew on each call. The buttons hang from the right edge, so a point taken
  // before a resize or maximise misses the button afterwards.
  CPoint buttonCentre(int nButton) {
    const CRect rc(dialog.TitleButtonRect(nButton));
    return rc.CenterPoint();
  }
  // Steps of the fade timer (30 ms each).
  static void fadeTicks(int n) {
    // Pumps after every 30 ms instead of jumping once, because Windows merges pending WM_TIMER
    // messages and one long jump could count as a single tick.
    for (int i = 0; i < n; ++i) pf::advanceClockAndPump(30);
  }
};

TEST_F(SkinDialogTest, RecordsHoldTheFrameSizesOfTheSkinImages) {
  const CSkinDialogAttribute& skin = CSkinDialog::m_SkinAttribute;
  EXPECT_EQ(skin.m_SizeButton, CSize(23, 23));
  const tagEncircleInfo& frame = skin.m_EncircleInfoFrame;
  // Compared as one list in the order top, bottom, left, right, so a mismatch prints all four
  // borders together.
  EXPECT_EQ((std::vector<int>{frame.nTBorder, frame.nBBorder, frame.nLBorder, frame.nRBorder}),
            (std::vector<int>{37, 40, 5, 5}));
  const tagEncircleInfo& view = skin.m_EncircleInfoView;
  EXPECT_EQ((std::vector<int>{view.nTBorder, view.nBBorder, view.nLBorder, view.nRBorder}),
            (std::vector<int>{37, 8, 5, 5}));
  EXPECT_EQ(skin.m_crBackGround, RGB(250, 250, 250));
  EXPECT_EQ(CSkinEdit::m_SkinAttribute.m_crDisableBorder, GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(CSkinMenuKernel::m_SkinAttribute.m_crMenuBar, render.RenderColor(0.35, 0.93));
}

TEST_F(SkinDialogTest, ASecondSkinKeepsTheFontAndRecolorsBrushesAndHeaderPieces) {
  HGDIOBJ font = resources.GetDefaultFont().GetSafeHandle();
  ASSERT_NE(font, nullptr);
  LOGFONT lf{};
  resources.GetDefaultFont().GetLogFont(&lf);
  // A negative height is the character height in pixels: 9 points at 96 dpi is 9 * 96 / 72 = 12.
  EXPECT_EQ(lf.lfHeight, -12);
  skin(120);
  // The handle itself has to survive, since a control given a font by WM_SETFONT keeps only the
  // handle and would be left with a deleted one.
  EXPECT_EQ(resources.GetDefaultFont().GetSafeHandle(), font);
  EXPECT_EQ(render.GetSkinRenderInfo().wColorH, 120);
  LOGBRUSH brush{};
  CSkinDialog::m_SkinAttribute.m_brBackGround.GetLogBrush(&brush);
  EXPECT_EQ(brush.lbColor, RGB(250, 250, 250));
  EXPECT_EQ(CSkinListCtrl::m_SkinAttribute.m_SkinImageM.GetPixel(3, 3), bitmapPixel(IDB_HEADER_M, 3, 3, 120));
  // Proves that hue 120 changes this pixel at all; otherwise the check above would pass on a piece
  // that was never recoloured.
  EXPECT_NE(bitmapPixel(IDB_HEADER_M, 3, 3, 120), bitmapPixel(IDB_HEADER_M, 3, 3));
  // The expected value is computed after the change, so a menu bar colour left over from the first
  // skin fails here.
  EXPECT_EQ(CSkinMenuKernel::m_SkinAttribute.m_crMenuBar, render.RenderColor(0.35, 0.93));
}

TEST_F(SkinDialogTest, DrawsFrameTitleButtonsAndClientAtTheDefaultSkinAndRedrawsAllAfterAChange) {
  const COLORREF background = shownPixel(hwnd(), 300, 120);
  EXPECT_EQ(background, RGB(250, 250, 250));
  const CPoint close = buttonCentre(0);
  // The centre of a 23 pixel button lies 11 pixels in from its left and top, so going back 6 and 8
  // lands on pixel (5, 3) of the button image.
  const COLORREF titleButton = shownPixel(hwnd(), close.x - 6, close.y - 8);
  EXPECT_EQ(titleButton, bitmapPixel(IDB_BT_CLOSE, 5, 3));
  // The skinned button shows frame 0 of the built-in strip, the panel the built-in frame.
  const CRect button = CSkinTestDialog::ButtonRect();
  EXPECT_EQ(shownPixel(hwnd(), button.left + 10, button.top + 12), bitmapPixel(IDB_SKIN_BUTTON, 10, 12));
  const CRect panel = CSkinTestDialog::PanelRect();
  EXPECT_EQ(shownPixel(hwnd(), panel.left + 15, panel.top + 10), bitmapPixel(IDB_ENCIRCLE_TM, 5, 10));
  const COLORREF titleBand = shownPixel(hwnd(), 200, 20);

  skin(120);
  EXPECT_EQ(shownPixel(hwnd(), button.left + 10, button.top + 12), bitmapPixel(IDB_SKIN_BUTTON, 10, 12, 120));
  EXPECT_NE(bitmapPixel(IDB_SKIN_BUTTON, 10, 12, 120), bitmapPixel(IDB_SKIN_BUTTON, 10, 12));
  EXPECT_EQ(shownPixel(hwnd(), panel.left + 15, panel.top + 10), bitmapPixel(IDB_ENCIRCLE_TM, 5, 10, 120));
  // The PNG frame and the title buttons are drawn as stored.
  EXPECT_EQ(shownPixel(hwnd(), 200, 20), titleBand);
  EXPECT_EQ(shownPixel(hwnd(), close.x - 6, close.y - 8), titleButton);
  EXPECT_EQ(shownPixel(hwnd(), 300, 120), background);
}

TEST_F(SkinDialogTest, TitleButtonsSitFromTheRightEdgeAndShowTheTemplateStyles) {
  // The dialog is 400 wide and close ends 14 pixels short of that, covering 363 to 386. The next
  // button covers 338 to 361, which leaves a gap of 2.
  EXPECT_EQ(CRect(dialog.TitleButtonRect(0)), CRect(400 - 23 - 14, 10, 400 - 14, 33));
  EXPECT_EQ(CRect(dialog.TitleButtonRect(1)), CRect(400 - 46 - 16, 10, 400 - 39, 33));
  // The state is a set of bits: 1 is shown and 4 is disabled. Close carries 2 as well wherever it
  // appears in this test, hence 3.
  EXPECT_EQ(dialog.ButtonState(0), 3);
  EXPECT_EQ(dialog.ButtonState(1), 1);
  EXPECT_EQ(dialog.ButtonState(2), 1);

  CSkinTestDialog none(IDD_SKIN_NO_BUTTONS);
  ASSERT_TRUE(none.Create(IDD_SKIN_NO_BUTTONS));
  // The OR is zero only if none of the three buttons has a single bit set.
  EXPECT_EQ(none.ButtonState(0) | none.ButtonState(1) | none.ButtonState(2), 0);
  none.DestroyWindow();

  CSkinTestDialog parentless(IDD_SKIN_CLOSE_ONLY);
  ASSERT_TRUE(parentless.Create(IDD_SKIN_CLOSE_ONLY));
  EXPECT_EQ(parentless.ButtonState(0), 3);
  EXPECT_EQ(parentless.ButtonState(1), 1 | 4);  // shown, disabled
  EXPECT_EQ(parentless.ButtonState(2), 1);
  parentless.DestroyWindow();

  // The same template as above, now with an owner: the maximise and minimise buttons disappear, so
  // the states depend on the parent as well as on the template styles.
  CSkinTestDialog owned(IDD_SKIN_CLOSE_ONLY, &dialog);
  ASSERT_TRUE(owned.Create(IDD_SKIN_CLOSE_ONLY, &dialog));
  EXPECT_EQ(owned.ButtonState(0), 3);
  EXPECT_EQ(owned.ButtonState(1) | owned.ButtonState(2), 0);
  owned.DestroyWindow();
}

TEST_F(SkinDialogTest, TheLayeredCompanionFollowsTheDialogAndClosesIt) {
  CSkinLayered& layered = dialog.Layered();
  ASSERT_NE(layered.GetSafeHwnd(), nullptr);
  EXPECT_TRUE(layered.GetExStyle() & WS_EX_LAYERED);
  EXPECT_TRUE(layered.IsWindowVisible());
  // Ownership makes Windows keep the companion above the dialog, hide it when the dialog is
  // minimised and destroy it along with the dialog.
  EXPECT_EQ(::GetWindow(layered.GetSafeHwnd(), GW_OWNER), hwnd());
  CRect rcDialog, rcLayered;
  dialog.GetWindowRect(&rcDialog);
  layered.GetWindowRect(&rcLayered);
  EXPECT_EQ(rcLayered, rcDialog);
  dialog.MoveWindow(100, 90, 420, 310);
  pf::pumpUntilIdle();
  layered.GetWindowRect(&rcLayered);
  EXPECT_EQ(rcLayered, CRect(100, 90, 520, 400));
  // The companion's region is the outer band: the inside is cut out.
  CRgn region;
  // GetWindowRgn copies into a region that must already exist, so an empty one is made first. The
  // copy is relative to the window's top left corner, as are the points tested below.
  region.CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(::GetWindowRgn(layered.GetSafeHwnd(), static_cast<HRGN>(region.GetSafeHandle())), ERROR);
  EXPECT_TRUE(region.PtInRegion(2, 150));
  EXPECT_FALSE(region.PtInRegion(200, 150));
  layered.SendMessage(WM_CLOSE);
  pf::pumpUntilIdle();
  EXPECT_EQ(dialog.m_nCloseCount, 1);
}

// The layer's clock also flows with real time, so a slow run may see an extra tick: the levels
// are checked for their direction and ends, not their exact count.
TEST_F(SkinDialogTest, HoverFadesInOverEightTicksAndMovingOnFadesOut) {
  const CPoint close = buttonCentre(0), max = buttonCentre(1);
  mouse(WM_MOUSEMOVE, hwnd(), close.x, close.y);
  EXPECT_EQ(dialog.HotButton(), 0);
  // The strip holds 23 pixel frames side by side. Hover is the third, starting at 2 * 23 = 46, and
  // the same spot (5, 3) is taken inside it.
  const COLORREF normal = bitmapPixel(IDB_BT_CLOSE, 5, 3), hover = bitmapPixel(IDB_BT_CLOSE, 46 + 5, 3);
  ASSERT_NE(normal, hover);
  fadeTicks(1);
  // Fatal checks, because at level 0 or 8 the button shows a pure frame and the blended pixel
  // compared below would mean nothing.
  ASSERT_GT(dialog.FadeLevel(0), 0);
  ASSERT_LT(dialog.FadeLevel(0), 8);
  const COLORREF part = shownPixel(hwnd(), close.x - 6, close.y - 8);
  EXPECT_NE(part, normal);
  EXPECT_NE(part, hover);
  // Together with the first tick this makes at least nine, one more than the fade needs, so the
  // level also has to stop at 8.
  fadeTicks(8);
  EXPECT_EQ(dialog.FadeLevel(0), 8);
  EXPECT_EQ(shownPixel(hwnd(), close.x - 6, close.y - 8), hover);
  // One timer fades the first out while the second fades in.
  mouse(WM_MOUSEMOVE, hwnd(), max.x, max.y);
  fadeTicks(1);
  EXPECT_LT(dialog.FadeLevel(0), 8);
  EXPECT_GT(dialog.FadeLevel(1), 0);
  // Both levels move by one on the same tick, for example 8 to 7 and 0 to 1, so the sum holds even
  // if an extra tick slips in.
  EXPECT_EQ(dialog.FadeLevel(0) + dialog.FadeLevel(1), 8);
  fadeTicks(8);
  EXPECT_EQ(dialog.FadeLevel(0), 0);
  EXPECT_EQ(dialog.FadeLevel(1), 8);
  EXPECT_EQ(shownPixel(hwnd(), close.x - 6, close.y - 8), normal);
}

// Moves the mouse by (30, 25) and lets go once the caption drag's move loop has started.
class DraggedDialog : public CSkinTestDialog {
 protected:
  // Runs once the modal move loop has begun, which returns only when the button is released. The
  // input must therefore be queued from here, and the move must come before the release for the
  // loop to see the new position.
  afx_msg LRESULT OnEnterSizeMove(WPARAM, LPARAM) {
    POINT cursor{};
    GetCursorPos(&cursor);
    pf::injectMouse(WM_MOUSEMOVE, POINT{cursor.x + 30, cursor.y + 25}, MK_LBUTTON);
    pf::injectMouse(WM_LBUTTONUP, POINT{cursor.x + 30, cursor.y + 25});
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DraggedDialog, CSkinTestDialog)
  ON_MESSAGE(WM_ENTERSIZEMOVE, OnEnterSizeMove)
END_MESSAGE_MAP()

TEST_F(SkinDialogTest, TheCaptionDragsTheDialog) {
  DraggedDialog dragged;
  ASSERT_TRUE(dragged.Create(IDD_SKIN_TEST));
  dragged.ShowWindow(SW_SHOW);
  pf::pumpUntilIdle();
  CRect before;
  dragged.GetWindowRect(&before);
  // Puts the cursor on the grab point first, since the handler works out its target from
  // GetCursorPos.
  mouse(WM_MOUSEMOVE, dragged.GetSafeHwnd(), 150, 20);
  mouse(WM_LBUTTONDOWN, dragged.GetSafeHwnd(), 150, 20, MK_LBUTTON);
  CRect after;
  // Read without another pump, so the whole drag has to be over by the time the button press
  // returns.
  dragged.GetWindowRect(&after);
  EXPECT_EQ(after.TopLeft(), before.TopLeft() + CSize(30, 25));
  CRect layered;
  dragged.Layered().GetWindowRect(&layered);
  EXPECT_EQ(layered, after);
  // Below the caption the press is the client's.
  mouse(WM_LBUTTONDOWN, dragged.GetSafeHwnd(), 150, 120, MK_LBUTTON);
  mouse(WM_LBUTTONUP, dragged.GetSafeHwnd(), 150, 120);
  CRect still;
  dragged.GetWindowRect(&still);
  EXPECT_EQ(still, after);
  dragged.DestroyWindow();
}

TEST_F(SkinDialogTest, TitleButtonsMaximiseRestoreAndClose) {
  const CPoint max = buttonCentre(1);
  click(hwnd(), max.x, max.y);
  ASSERT_TRUE(dialog.IsZoomed());
  CRect zoomed, layered;
  dialog.GetWindowRect(&zoomed);
  dialog.Layered().GetWindowRect(&layered);
  EXPECT_EQ(layered, zoomed);
  EXPECT_GT(zoomed.Width(), CSkinTestDialog::kWidth);
  // The restore strip shows, and the caption no longer drags.
  const CPoint restore = buttonCentre(1);
  EXPECT_EQ(shownPixel(hwnd(), restore.x - 6, restore.y - 8), bitmapPixel(IDB_BT_RESORE, 5, 3));
  mouse(WM_LBUTTONDOWN, hwnd(), 150, 20, MK_LBUTTON);
  // injectMouse takes screen coordinates, unlike the mouse helper, hence the conversion.
  pf::injectMouse(WM_MOUSEMOVE, screenPoint(hwnd(), 190, 60), MK_LBUTTON);
  mouse(WM_LBUTTONUP, hwnd(), 190, 60);
  CRect still;
  dialog.GetWindowRect(&still);
  EXPECT_EQ(still, zoomed);
  click(hwnd(), restore.x, restore.y);
  EXPECT_FALSE(dialog.IsZoomed());
  CRect restored;
  dialog.GetWindowRect(&restored);
  EXPECT_EQ(restored.Size(), CSize(CSkinTestDialog::kWidth, CSkinTestDialog::kHeight));

  // Pressed on close, released on minimise: nothing; released on close: WM_CLOSE.
  const CPoint close = buttonCentre(0), min = buttonCentre(2);
  mouse(WM_MOUSEMOVE, hwnd(), close.x, close.y);
  mouse(WM_LBUTTONDOWN, hwnd(), close.x, close.y, MK_LBUTTON);
  mouse(WM_MOUSEMOVE, hwnd(), min.x, min.y, MK_LBUTTON);
  mouse(WM_LBUTTONUP, hwnd(), min.x, min.y);
  EXPECT_EQ(dialog.m_nCloseCount, 0);
  EXPECT_FALSE(dialog.IsIconic());
  click(hwnd(), close.x, close.y);
  EXPECT_EQ(dialog.m_nCloseCount, 1);
  // The close also destroys the window, so hwnd() is null from here on and nothing below may use
  // it.
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
}

TEST_F(SkinDialogTest, ANewTitleRedrawsAndAnEmptyTitleDrawsNoText) {
  // Collects a block of 92 by 12 pixels, row by row, over the place where the title text is drawn.
  auto titlePixels = [&] {
    std::vector<COLORREF> pixels;
    for (int y = 16; y < 28; ++y)
      for (int x = 48; x < 140; ++x) pixels.push_back(shownPixel(hwnd(), x, y));
    return pixels;
  };
  const std::vector<COLORREF> titled = titlePixels();
  dialog.SetWindowText("");
  const std::vector<COLORREF> blank = titlePixels();
  EXPECT_NE(blank, titled);
  std::vector<COLORREF> band;
  // Samples column 200, clear of the text, once for every x, so the list has the same length and
  // order as the block. The comparison relies on the band changing only from top to bottom.
  for (int y = 16; y < 28; ++y)
    for (int x = 48; x < 140; ++x) band.push_back(shownPixel(hwnd(), 200, y));
  EXPECT_EQ(blank, band);  // only the title band's own gradient
  dialog.SetWindowText("皮肤测试");
  // Restoring the text must give back the very same pixels, so nothing of the blank state may
  // remain.
  EXPECT_EQ(titlePixels(), titled);
}

}  // namespace
