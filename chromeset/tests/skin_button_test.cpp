// Skinned buttons: the strip frames by state, hover fades driven by the mouse, the frame size and
// the transparent shape; the PNG button's frames and events.
#include "SkinFixture.h"
#include "SkinTestDialog.h"

#include "Resource.h"
#include "SkinPngButton.h"

#include <string>

using namespace chromeset_test;

namespace {

// Compares the button as drawn in the dialog with its source strip, whose frames lie side by side,
// 70 pixels wide. Point (5, 5) of frame 3 is therefore strip pixel (215, 5). The tests use frame 0
// for normal, 1 for pressed, 3 for hover and 4 for disabled.
class SkinButtonTest : public TestDialogFixture {
 protected:
  HWND button() { return dialog.m_btOk.GetSafeHwnd(); }
  // A pixel of the button as the dialog shows it, beside the strip frame it should come from.
  COLORREF shown(int x, int y) {
    const CRect rc = CSkinTestDialog::ButtonRect();
    return shownPixel(dialog.GetSafeHwnd(), rc.left + x, rc.top + y);
  }
  static COLORREF frame(int nFrame, int x, int y) { return bitmapPixel(IDB_SKIN_BUTTON, nFrame * 70 + x, y); }
};

TEST_F(SkinButtonTest, HoverFadesInPressShowsFramePressedAndDisabledFrameFour) {
  // The low four bits of a button's style hold its type as a number, not as separate flags, so
  // they are masked out and compared as a whole.
  EXPECT_TRUE((dialog.m_btOk.GetStyle() & 0x0F) == BS_OWNERDRAW);
  EXPECT_EQ(shown(5, 5), frame(0, 5, 5));
  mouse(WM_MOUSEMOVE, button(), 10, 10);
  // Three ticks, 90 ms, stop the fade part way, where the pixel matches neither end frame. The six
  // further ticks below bring it to 270 ms and the full hover frame.
  for (int i = 0; i < 3; ++i) pf::advanceClockAndPump(30);
  const COLORREF fading = shown(5, 5);
  EXPECT_NE(fading, frame(0, 5, 5));
  EXPECT_NE(fading, frame(3, 5, 5));
  for (int i = 0; i < 6; ++i) pf::advanceClockAndPump(30);
  EXPECT_EQ(shown(5, 5), frame(3, 5, 5));

  mouse(WM_LBUTTONDOWN, button(), 10, 10, MK_LBUTTON);
  EXPECT_EQ(shown(5, 5), frame(1, 5, 5));
  mouse(WM_LBUTTONUP, button(), 10, 10);
  // Releasing over the button returns to full hover at once, with no clock advance and no new
  // fade.
  EXPECT_EQ(shown(5, 5), frame(3, 5, 5));

  // Leaving fades back one step a tick, from the level reached.
  pf::injectMouse(WM_MOUSEMOVE, POINT{5, 5});
  pf::pumpUntilIdle();
  // One tick after leaving must already differ from the hover frame without having reached the
  // normal one. With the eight ticks below it makes nine, enough to fade right back.
  pf::advanceClockAndPump(30);
  const COLORREF leaving = shown(5, 5);
  EXPECT_NE(leaving, frame(3, 5, 5));
  EXPECT_NE(leaving, frame(0, 5, 5));
  for (int i = 0; i < 8; ++i) pf::advanceClockAndPump(30);
  EXPECT_EQ(shown(5, 5), frame(0, 5, 5));

  dialog.m_btOk.EnableWindow(FALSE);
  EXPECT_EQ(shown(5, 5), frame(4, 5, 5));
}

TEST_F(SkinButtonTest, PressedTextSitsLowerAndTheCursorIsTheHand) {
  // Lists the rows that hold at least one dark pixel. The break adds a row only once, and as y
  // rises the first entry is the top of the text.
  auto textRows = [&] {
    std::vector<int> rows;
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 70; ++x) {
        const COLORREF c = shown(x, y);
        if (GetRValue(c) < 40 && GetGValue(c) < 40 && GetBValue(c) < 40) {
          rows.push_back(y);
          break;
        }
      }
    return rows;
  };
  // The text has to be black before it is measured, since textRows counts only pixels with all
  // three channels under 40.
  dialog.m_btOk.SetButtonColor(RGB(0, 0, 0));
  const std::vector<int> up = textRows();
  ASSERT_FALSE(up.empty());
  mouse(WM_MOUSEMOVE, button(), 10, 10);
  mouse(WM_LBUTTONDOWN, button(), 10, 10, MK_LBUTTON);
  const std::vector<int> down = textRows();
  ASSERT_FALSE(down.empty());
  // The text rectangle's top moves from 1 to 3, so the centred text sits one pixel lower.
  EXPECT_EQ(down.front(), up.front() + 1);
  mouse(WM_LBUTTONUP, button(), 10, 10);
  EXPECT_EQ(GetCursor(), LoadCursor(ChromesetInstance(), MAKEINTRESOURCE(IDC_HAND_CUR)));
  EXPECT_EQ(pf::gdi::cursorHotSpot(GetCursor()).x, 9);
}

TEST_F(SkinButtonTest, AStripOfItsOwnSizesTheButtonAndATransparentStripShapesIt) {
  // Frame 0 of the title-button strip: 23 × 23 from 115 × 23, with the close button's pixels.
  CSkinButton own;
  // Created at 100 × 30 on purpose, so the 23 × 23 found afterwards can only come from the strip.
  ASSERT_TRUE(own.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 200, 110, 230), &dialog, 300));
  own.SetButtonImage(IDB_BT_CLOSE, ChromesetInstance(), false, false);
  CRect rc;
  own.GetWindowRect(&rc);
  EXPECT_EQ(rc.Size(), CSize(23, 23));
  // The built-in strip has magenta corner pixels: with transparency they are outside the region.
  CSkinButton shaped;
  ASSERT_TRUE(shaped.Create("", WS_CHILD | WS_VISIBLE, CRect(150, 200, 250, 230), &dialog, 301));
  shaped.SetButtonImage(IDB_SKIN_BUTTON, ChromesetInstance(), false, true);
  shaped.GetWindowRect(&rc);
  EXPECT_EQ(rc.Size(), CSize(70, 25));
  CRgn region;
  // GetWindowRgn copies into a region that must already exist, so an empty one is made first. It
  // returns ERROR when the window has no region, so the assertion also proves that the strip has
  // shaped the button.
  region.CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(::GetWindowRgn(shaped.GetSafeHwnd(), static_cast<HRGN>(region.GetSafeHandle())), ERROR);
  EXPECT_FALSE(region.PtInRegion(0, 0));
  EXPECT_TRUE(region.PtInRegion(1, 0));
  EXPECT_TRUE(region.PtInRegion(35, 12));
  shaped.DestroyWindow();
  own.DestroyWindow();
}

TEST(SkinPngButtonTest, FramesEventsAndTheFrameCountOfZero) {
  char path[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, path);
  const std::string file = std::string(path) + "chromeset_png_button.png";
  CImage strip;
  // 101 is not a multiple of 4: the frame width is 101 / 4 = 25 and column 100 belongs to no
  // frame. Each frame has its own blue level, 0, 0x40, 0x80 and 0xC0, so a drawn pixel tells which
  // frame it came from.
  ASSERT_TRUE(strip.Create(101, 10, 32, CImage::createAlphaChannel));
  for (int x = 0; x < 101; ++x)
    for (int y = 0; y < 10; ++y) *static_cast<uint32_t*>(strip.GetPixelAddress(x, y)) = 0xFF000000u | (x / 25) * 0x40;
  ASSERT_EQ(strip.Save(file.c_str()), S_OK);

  CSkinPngButton button;
  EXPECT_TRUE(button.IsNull());
  // A frame count of zero or less is refused and the button stays without an image, so the count
  // never becomes a divisor for the frame width.
  EXPECT_FALSE(button.SetButtonImage(file.c_str(), nullptr, CPoint(10, 20), 0));
  EXPECT_FALSE(button.SetButtonImage(file.c_str(), nullptr, CPoint(10, 20), -3));
  EXPECT_EQ(button.GetFrameCount(), 0);
  EXPECT_TRUE(button.IsNull());
  ASSERT_TRUE(button.SetButtonImage(file.c_str(), nullptr, CPoint(10, 20), 4));
  // The position plus one frame: 10 + 25 = 35 and 20 + 10 = 30. The right edge is exclusive, so x
  // = 35 is already outside.
  EXPECT_EQ(button.GetButtonRect(), CRect(10, 20, 35, 30));
  EXPECT_TRUE(button.PtInMe(CPoint(10, 20)));
  EXPECT_FALSE(button.PtInMe(CPoint(35, 20)));

  // The result tells whether the move changed the button's state. Entering gives true and frame 1,
  // and a second move inside gives false.
  EXPECT_TRUE(button.OnEventMouseMove(CPoint(12, 22)));
  EXPECT_EQ(button.GetDrawFrame(), 1);
  EXPECT_FALSE(button.OnEventMouseMove(CPoint(13, 22)));
  button.OnEventButtonDown(CPoint(13, 22));
  EXPECT_EQ(button.GetDrawFrame(), 2);
  // A release outside is no click and doesn't clear the press: frame 2 stays until the next move
  // over the button. Only a press and release both inside, as below, return true.
  EXPECT_FALSE(button.OnEventButtonUp(CPoint(100, 100)));
  EXPECT_EQ(button.GetDrawFrame(), 2);
  EXPECT_TRUE(button.OnEventMouseMove(CPoint(13, 22)));  // the press turns into hover
  button.OnEventButtonDown(CPoint(13, 22));
  EXPECT_TRUE(button.OnEventButtonUp(CPoint(14, 22)));

  button.EnableWindow(false);
  EXPECT_EQ(button.GetDrawFrame(), 3);
  // While disabled, the button ignores the mouse and PtInMe denies even points within its
  // rectangle, so frame 3 can't be replaced by hover.
  EXPECT_FALSE(button.OnEventMouseMove(CPoint(13, 22)));
  EXPECT_EQ(button.GetDrawFrame(), 3);
  EXPECT_FALSE(button.PtInMe(CPoint(13, 22)));

  // Drawn: frame 3 (disabled) at the position.
  CImage canvas;
  ASSERT_TRUE(canvas.Create(60, 40, 32));
  button.DrawPngButton(CDC::FromHandle(canvas.GetDC()));
  canvas.ReleaseDC();
  // Canvas point (12, 25) is (2, 5) within the button, and frame 3 has blue 3 * 0x40 = 0xC0.
  EXPECT_EQ(canvas.GetPixel(12, 25), RGB(0, 0, 0xC0));
  button.ShowWindow(SW_HIDE);
  EXPECT_FALSE(button.IsVisableWindow());
  DeleteFileA(file.c_str());
}

}  // namespace

namespace {

// Makes the inherited recolour flag readable for the test below without changing how the button
// behaves.
class ReusedButton : public CSkinButton {
 public:
  bool RendersImage() const { return m_bRenderImage; }
};

TEST_F(SkinButtonTest, ADestroyedButtonRecoloursOnceAttachedAgain) {
  ReusedButton reused;
  ASSERT_TRUE(reused.Create("再", WS_CHILD | WS_VISIBLE, CRect(10, 200, 80, 225), &dialog, 302));
  EXPECT_FALSE(reused.RendersImage());
  reused.DestroyWindow();
  // The flag is off while the window exists and must be on again after it is destroyed, since the
  // same C++ object can be given a new window and would otherwise carry the old setting over.
  EXPECT_TRUE(reused.RendersImage());
}

}  // namespace
