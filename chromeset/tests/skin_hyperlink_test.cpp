// The hyperlink: sized to its text, its colours by hover and visit (own or shared), the hand
// cursor, and its click reaching the parent.
#include "ControlsFixture.h"

#include "ChromesetModule.h"
#include "Resource.h"

using namespace chromeset_test;

namespace {

// Exercises one hyperlink of the fixture's dialog through its text, mouse input and colour
// setters, then judges it by its client size and by counting pixels of an exact colour. Expected
// sizes are measured with the skin's default font, and expected colours come from the shared
// record unless the link has its own. Hover is entered by moving the mouse onto the link and left
// by moving it over the dialog.
class SkinHyperLinkTest : public ControlsDialogFixture {
 protected:
  CSkinHyperLinkAttribute& shared = CSkinHyperLink::m_SkinAttribute;
  CSkinHyperLink& link() { return dialog.m_lkHomePage; }

  CSize textExtent(const char* text) {
    CClientDC dc(&link());
    // A new DC starts with the system font, which would give other widths. The old font goes back
    // in before the DC is released.
    CFont* old = dc.SelectObject(&CSkinResourceManager::GetInstance()->GetDefaultFont());
    const CSize size = dc.GetTextExtent(text);
    dc.SelectObject(old);
    return size;
  }
  CPoint middle() {
    const CSize size = clientSize(link());
    return CPoint(size.cx / 2, size.cy / 2);
  }
  void hover() { mouse(WM_MOUSEMOVE, link().GetSafeHwnd(), middle().x, middle().y); }
  void leave() { mouse(WM_MOUSEMOVE, dialog.GetSafeHwnd(), 20, 40); }
};

TEST_F(SkinHyperLinkTest, TheLinkKeepsItselfSizedToItsTextWhileAutoRectifyIsOn) {
  EXPECT_TRUE(link().IsAutoRectify());
  // Without SS_NOTIFY a static control sends no STN_CLICKED and lets the mouse through to its
  // parent, so neither hover nor click would work.
  EXPECT_TRUE(link().GetStyle() & SS_NOTIFY);
  EXPECT_EQ(clientSize(link()), textExtent("访问游戏主页"));
  const CPoint topLeft = placeOf(link()).TopLeft();

  link().SetWindowText("打开游戏主页看看");
  EXPECT_EQ(clientSize(link()), textExtent("打开游戏主页看看"));
  EXPECT_EQ(placeOf(link()).TopLeft(), topLeft);

  link().SetAutoRectify(false);
  link().SetWindowText("主页");
  // With the flag off the link keeps the size of the longer, previous text.
  EXPECT_EQ(clientSize(link()), textExtent("打开游戏主页看看"));
  // Turning the flag on resizes at once, without waiting for another text.
  link().SetAutoRectify(true);
  EXPECT_EQ(clientSize(link()), textExtent("主页"));
  EXPECT_EQ(placeOf(link()).TopLeft(), topLeft);

  // A link created by the program is sized to its text and notifies too.
  CSkinHyperLink created;
  // The rectangle asks for 160 by 20, but only its top left corner is kept.
  ASSERT_TRUE(created.Create("帮助", WS_CHILD | WS_VISIBLE, CRect(440, 150, 600, 170), &dialog, 300));
  EXPECT_EQ(clientSize(created), textExtent("帮助"));
  EXPECT_EQ(placeOf(created).TopLeft(), CPoint(440, 150));
  EXPECT_TRUE(created.GetStyle() & SS_NOTIFY);
  created.DestroyWindow();
}

TEST_F(SkinHyperLinkTest, HoverWinsOverVisitedAndTheClickReachesTheParent) {
  EXPECT_GT(countColour(link(), shared.m_crNormalText), 0);
  EXPECT_EQ(countColour(link(), shared.m_crHoverText), 0);
  EXPECT_EQ(clientPixel(link(), 0, 0), shared.m_crBackColor);

  hover();
  EXPECT_GT(countColour(link(), shared.m_crHoverText), 0);
  EXPECT_EQ(countColour(link(), shared.m_crNormalText), 0);
  // LoadCursor hands back the same shared handle for the same resource, so handles can be compared
  // directly.
  EXPECT_EQ(GetCursor(), LoadCursor(ChromesetInstance(), MAKEINTRESOURCE(IDC_HAND_CUR)));

  // The parent marks the link visited on STN_CLICKED; the cursor is still on it.
  mouse(WM_LBUTTONDOWN, link().GetSafeHwnd(), middle().x, middle().y, MK_LBUTTON);
  mouse(WM_LBUTTONUP, link().GetSafeHwnd(), middle().x, middle().y);
  EXPECT_EQ(dialog.m_nLinkClicks, 1);
  EXPECT_TRUE(link().IsVisiteded());
  EXPECT_GT(countColour(link(), shared.m_crHoverText), 0);
  EXPECT_EQ(countColour(link(), shared.m_crVisitedText), 0);

  leave();
  EXPECT_GT(countColour(link(), shared.m_crVisitedText), 0);
  EXPECT_EQ(countColour(link(), shared.m_crHoverText), 0);
}

TEST_F(SkinHyperLinkTest, OwnColoursReplaceTheSharedOnesAndMinusOneGivesThemBack) {
  const COLORREF back = RGB(0xE0, 0xF0, 0xE0), hoverText = RGB(0, 0x80, 0), normal = RGB(0x80, 0, 0x80);
  link().SetBackGroundColor(back);
  link().SetHyperLinkTextColor(hoverText, normal, RGB(0x40, 0x40, 0));
  EXPECT_EQ(clientPixel(link(), 0, 0), back);
  EXPECT_GT(countColour(link(), normal), 0);
  hover();
  EXPECT_GT(countColour(link(), hoverText), 0);
  leave();

  // -1 can stand for no own colour because RGB leaves the top byte zero and so never yields
  // 0xFFFFFFFF.
  link().SetBackGroundColor(static_cast<COLORREF>(-1));
  link().SetHyperLinkTextColor(static_cast<COLORREF>(-1), static_cast<COLORREF>(-1), static_cast<COLORREF>(-1));
  EXPECT_EQ(clientPixel(link(), 0, 0), shared.m_crBackColor);
  EXPECT_GT(countColour(link(), shared.m_crNormalText), 0);
}

TEST_F(SkinHyperLinkTest, TheUnderlineFlagIsKeptAndTheTextFollowsTheStaticAlignment) {
  EXPECT_TRUE(link().IsUnderline());
  link().SetUnderLine(false);
  EXPECT_FALSE(link().IsUnderline());

  // A fixed-size link wider than its text: the text's first column by alignment.
  auto firstTextColumn = [&] {
    const CSize size = clientSize(link());
    // Columns form the outer loop, so the first match is the leftmost text pixel; -1 means no text
    // was found.
    for (int x = 0; x < size.cx; ++x)
      for (int y = 0; y < size.cy; ++y)
        if (clientPixel(link(), x, y) == shared.m_crNormalText) return x;
    return -1;
  };
  link().SetAutoRectify(false);
  const CSize text = clientSize(link());
  // Leaves 40 spare pixels: right alignment must shift the text by all 40, centring by half of
  // them, 20.
  link().SetWindowPos(nullptr, 0, 0, text.cx + 40, text.cy, SWP_NOMOVE | SWP_NOZORDER);
  link().RedrawWindow();
  const int left = firstTextColumn();
  // The alignments are values of one field, not flags, so the old one is cleared first: SS_RIGHT
  // (2) left in beside SS_CENTER (1) would read as 3, SS_ICON.
  link().ModifyStyle(SS_TYPEMASK, SS_RIGHT);
  link().RedrawWindow();
  EXPECT_EQ(firstTextColumn(), left + 40);
  link().ModifyStyle(SS_TYPEMASK, SS_CENTER);
  link().RedrawWindow();
  EXPECT_EQ(firstTextColumn(), left + 20);
}

}  // namespace
