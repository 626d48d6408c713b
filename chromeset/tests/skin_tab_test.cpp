// The skinned tab control: the flat page frame, chamfered tabs with a bottom line only under the
// unselected ones, black centred text, its colours, and switching tabs by the mouse.
#include "ControlsFixture.h"

using namespace chromeset_test;

namespace {

constexpr COLORREF kBack = RGB(250, 250, 250), kBorder = RGB(0x91, 0xA8, 0xB7);

class SkinTabTest : public ControlsDialogFixture {
 protected:
  CSkinTabCtrl& tabs() { return dialog.m_tbPages; }
  CRect tabRect(int nItem) {
    CRect rc;
    tabs().GetItemRect(nItem, &rc);
    return rc;
  }
  COLORREF at(int x, int y) { return clientPixel(tabs(), x, y); }
  bool hasBottomLine(int nItem) {
    const CRect rc = tabRect(nItem);
    return at(rc.left + rc.Width() / 2, rc.bottom - 1) == kBorder;
  }
  // The first row of the tab holding black text pixels, from the tab's top.
  int firstTextRow(int nItem) {
    const CRect rc = tabRect(nItem);
    for (int y = rc.top + 1; y < rc.bottom - 1; ++y)
      for (int x = rc.left + 1; x < rc.right - 1; ++x)
        if (at(x, y) == RGB(0, 0, 0)) return y - rc.top;
    return -1;
  }
};

TEST_F(SkinTabTest, TheStripAndPageAreDrawnFlatWithChamferedTabs) {
  const CSize size = clientSize(tabs());
  // The page frame from the 26-pixel strip down, the page and the strip's free end in the background.
  EXPECT_EQ(at(size.cx / 2, 26), kBorder);
  EXPECT_EQ(at(0, 100), kBorder);
  EXPECT_EQ(at(size.cx - 1, 100), kBorder);
  EXPECT_EQ(at(size.cx / 2, size.cy - 1), kBorder);
  EXPECT_EQ(at(size.cx / 2, 100), kBack);
  EXPECT_EQ(at(size.cx - 5, 10), kBack);

  const CRect rc = tabRect(1);
  EXPECT_EQ(rc.bottom, 26);
  EXPECT_EQ(at(rc.left + rc.Width() / 2, rc.top), kBorder);   // top edge
  EXPECT_EQ(at(rc.left, rc.top + 10), kBorder);               // left edge
  EXPECT_EQ(at(rc.left + 1, rc.top + 1), kBorder);            // the chamfer
  EXPECT_EQ(at(rc.left, rc.top), kBack);                      // the corner cut off
  EXPECT_EQ(at(rc.right, rc.top + 10), kBorder);              // right edge, at the right coordinate

  // Only unselected tabs close along their bottom; every tab's text is black.
  EXPECT_EQ(tabs().GetCurSel(), 0);
  EXPECT_FALSE(hasBottomLine(0));
  EXPECT_TRUE(hasBottomLine(1));
  EXPECT_TRUE(hasBottomLine(2));
  EXPECT_GT(firstTextRow(0), 0);
  EXPECT_GT(firstTextRow(1), 0);
}

TEST_F(SkinTabTest, ClickingATabSwitchesToItAndItsBottomOpens) {
  const CRect rc = tabRect(2);
  click(tabs().GetSafeHwnd(), rc.left + rc.Width() / 2, rc.top + rc.Height() / 2);
  EXPECT_EQ(tabs().GetCurSel(), 2);
  EXPECT_EQ(dialog.m_nPageChanges, 1);
  EXPECT_TRUE(hasBottomLine(0));
  EXPECT_TRUE(hasBottomLine(1));
  EXPECT_FALSE(hasBottomLine(2));
}

TEST_F(SkinTabTest, ColoursChangeTheDrawingAndTheRecolourFlagDoesNot) {
  const CRect rc = tabRect(1);
  const COLORREF back = RGB(0xF0, 0xF8, 0xFF), border = RGB(0x30, 0x60, 0x90);
  tabs().SetTabCtrlColor(back, border);
  EXPECT_EQ(at(rc.left + rc.Width() / 2, rc.top), border);
  EXPECT_EQ(at(rc.left + rc.Width() / 2, rc.bottom - 1), border);
  EXPECT_EQ(at(clientSize(tabs()).cx / 2, 100), back);

  tabs().SetRenderImage(true);
  skin(120);
  EXPECT_EQ(at(rc.left + rc.Width() / 2, rc.top), border);
  EXPECT_EQ(at(clientSize(tabs()).cx / 2, 100), back);
}

}  // namespace
