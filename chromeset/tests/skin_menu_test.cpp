// The skin menu: items measured and drawn owner-drawn in the skin's colours, picked by the mouse,
// the item pools, and the failures of its calls.
#include "SkinFixture.h"
#include "SkinTestDialog.h"

#include "Resource.h"

#include "pf/controls.h"

#include <functional>

using namespace chromeset_test;

namespace {

// Tests the skin menu at three levels: a popup opened by a right click on the dialog, the kernel's
// MeasureItem and DrawItem called with hand-built structures, and CSkinMenu's item pools watched
// through their counts. A popup is served by the handler a test installs before the click;
// TearDown clears it, because it captures locals of that test. Colours and pools are static and
// outlive a test, so they are compared with values read in the test itself.
class SkinMenuTest : public TestDialogFixture {
 protected:
  void SetUp() override {
    TestDialogFixture::SetUp();
    dialog.SetActiveWindow();
    pf::pumpUntilIdle();
  }
  void TearDown() override {
    pf::setPopupMenuHandler({});
    TestDialogFixture::TearDown();
  }
};

// With a null window, Windows looks up the popup window of the menu itself and answers in screen
// coordinates. If the call fails the rectangle stays empty.
CRect itemRect(HMENU menu, int index) {
  RECT r{};
  GetMenuItemRect(nullptr, menu, static_cast<UINT>(index), &r);
  return CRect(r);
}

TEST_F(SkinMenuTest, ItemsAreMeasuredDrawnAndPickedByTheMouse) {
  const CSkinMenuAttribute skinColours = CSkinMenuKernel::m_SkinAttribute;  // before the pick changes them
  struct Seen {
    CRect items[5];
    COLORREF column = 0, background = 0, separator = 0;
  } seen;
  // The handler runs while the menu is open, so it only records; the expectations follow once the
  // click has closed the menu. Had it not run, the zero heights in seen would fail the first
  // checks.
  pf::setPopupMenuHandler([&](HWND menuWindow, HMENU menu) {
    CRect window;
    GetWindowRect(menuWindow, &window);
    for (int i = 0; i < 5; ++i) seen.items[i] = itemRect(menu, i);
    // Item rectangles are in screen coordinates while shownPixel counts from the menu window's
    // corner, so the window's origin is subtracted first.
    auto at = [&](const CRect& item, int dx, int dy) {
      return shownPixel(menuWindow, item.left - window.left + dx, item.top - window.top + dy);
    };
    // Three probes: x 5 lies in the column at the left, two pixels from the right edge lies on the
    // plain background, and x 40, row 1 is the middle row of the 3-high separator, right of the
    // column.
    seen.column = at(seen.items[0], 5, 2);
    seen.background = at(seen.items[0], seen.items[0].Width() - 2, 2);
    seen.separator = at(seen.items[2], 40, 1);
    const CPoint target = seen.items[3].CenterPoint();
    pf::injectMouse(WM_MOUSEMOVE, target);
    pf::injectMouse(WM_LBUTTONDOWN, target, MK_LBUTTON);
    pf::injectMouse(WM_LBUTTONUP, target);
  });
  const CPoint start = screenPoint(dialog.GetSafeHwnd(), 100, 100);
  mouse(WM_RBUTTONDOWN, dialog.GetSafeHwnd(), 100, 100, MK_RBUTTON);
  mouse(WM_RBUTTONUP, dialog.GetSafeHwnd(), 100, 100);
  (void)start;

  // Items: 天蓝, 翠绿, separator, 橙黄, 紫红; text items 22 high, the separator 3.
  EXPECT_EQ(seen.items[0].Height(), 22);
  EXPECT_EQ(seen.items[2].Height(), 3);
  EXPECT_EQ(seen.column, skinColours.m_crMenuBar);
  EXPECT_EQ(seen.background, skinColours.m_crNormalBack);
  EXPECT_EQ(seen.separator, skinColours.m_crSeparator);
  // Picking 橙黄 changed the skin colour: the menu's colours follow it.
  EXPECT_EQ(render.GetSkinRenderInfo().wColorH, kSkinHues[2]);
  // The separator takes menu position 2 but no colour index, so the item clicked at position 3 is
  // skin colour 2.
  EXPECT_EQ(dialog.m_nSkinIndex, 2);
  EXPECT_EQ(CSkinMenuKernel::m_SkinAttribute.m_crMenuBar, render.RenderColor(0.35, 0.93));
}

TEST_F(SkinMenuTest, TextItemsAre33PixelsWiderThanTheirText) {
  // A short and a long text show that the 33 pixels are a fixed addition and not a share of the
  // text's width.
  for (const char* text : {"短", "一个很长很长的菜单项文字"}) {
    CSkinMenuString item;
    item.m_strString = text;
    // itemData carries the address of the item record; the kernel gets the text from there.
    MEASUREITEMSTRUCT mis{ODT_MENU, 0, 1, 0, 0, reinterpret_cast<ULONG_PTR>(&item)};
    CSkinMenuKernel kernel;
    kernel.MeasureItem(&mis);
    CDC screen;
    screen.Attach(GetDC(nullptr));
    CFont* old = screen.SelectObject(&resources.GetDefaultFont());
    const CSize extent = screen.GetTextExtent(text);
    screen.SelectObject(old);
    // Detach comes before ReleaseDC because a CDC still holding the handle would delete it in its
    // destructor, and a DC from GetDC must be released, not deleted.
    ReleaseDC(nullptr, screen.Detach());
    EXPECT_EQ(mis.itemHeight, 22u);
    EXPECT_EQ(static_cast<int>(mis.itemWidth), extent.cx + 33);
  }
  CSkinMenuSeparator separator;
  MEASUREITEMSTRUCT mis{ODT_MENU, 0, 1, 0, 0, reinterpret_cast<ULONG_PTR>(&separator)};
  CSkinMenuKernel().MeasureItem(&mis);
  EXPECT_EQ(mis.itemWidth, 0u);
  EXPECT_EQ(mis.itemHeight, 3u);
}

TEST_F(SkinMenuTest, AHighlightedItemIsFramedAndShowsTheRightCheckHalf) {
  CSkinMenuString item;
  item.m_strString = "亮";
  CImage canvas;
  ASSERT_TRUE(canvas.Create(120, 22, 32));
  DRAWITEMSTRUCT dis{ODT_MENU, 0, 1, ODA_DRAWENTIRE, ODS_SELECTED | ODS_CHECKED, nullptr, canvas.GetDC(),
                     RECT{0, 0, 120, 22}, reinterpret_cast<ULONG_PTR>(&item)};
  CSkinMenuKernel().DrawItem(&dis);
  // Pairs the GetDC in the initialiser above, before the pixels are read.
  canvas.ReleaseDC();
  const CSkinMenuAttribute& colours = CSkinMenuKernel::m_SkinAttribute;
  EXPECT_EQ(canvas.GetPixel(0, 0), colours.m_crMenuBar);
  // The frame is inset by one pixel: in an item 120 wide its right edge is column 118 and its top
  // row 1. The fill starts one pixel further in, at (117, 2), and (0, 0) keeps the column's
  // colour.
  EXPECT_EQ(canvas.GetPixel(118, 1), colours.m_crSelectBorder);
  EXPECT_EQ(canvas.GetPixel(117, 2), colours.m_crSelectBack);
  // The check picture is drawn from (1, 1), so item pixel (2, 2) is pixel (1, 1) of the chosen
  // half. The right half starts at x 20, which gives (21, 1).
  EXPECT_EQ(canvas.GetPixel(2, 2), bitmapPixel(IDB_MENU_CHECK, 21, 1));
}

TEST_F(SkinMenuTest, AHighlightedDisabledItemShowsNoFrameGreyTextAndTheLeftCheckHalf) {
  CSkinMenuString item;
  item.m_strString = "灰";
  CImage canvas;
  ASSERT_TRUE(canvas.Create(120, 22, 32));
  DRAWITEMSTRUCT dis{ODT_MENU, 0, 1, ODA_DRAWENTIRE, ODS_SELECTED | ODS_GRAYED | ODS_CHECKED, nullptr,
                     canvas.GetDC(), RECT{0, 0, 120, 22}, reinterpret_cast<ULONG_PTR>(&item)};
  CSkinMenuKernel().DrawItem(&dis);
  canvas.ReleaseDC();
  const CSkinMenuAttribute& colours = CSkinMenuKernel::m_SkinAttribute;
  EXPECT_EQ(canvas.GetPixel(100, 1), colours.m_crNormalBack);  // no frame
  EXPECT_EQ(canvas.GetPixel(1, 1), bitmapPixel(IDB_MENU_CHECK, 0, 0));
  bool grey = false;
  // The glyph's shape depends on the font, so one pixel of the exact grey anywhere in the text's
  // first 20 columns is enough.
  for (int x = 30; x < 50; ++x)
    for (int y = 0; y < 22; ++y) grey = grey || canvas.GetPixel(x, y) == GetSysColor(COLOR_GRAYTEXT);
  EXPECT_TRUE(grey);
}

TEST_F(SkinMenuTest, ItemObjectsGoBackToTheirPoolsAndAreReusedLastFirst) {
  CSkinMenu menu;
  ASSERT_TRUE(menu.CreateMenu());
  ASSERT_TRUE(menu.AppendMenu(1, "一"));
  ASSERT_TRUE(menu.AppendMenu(2, "二"));
  ASSERT_TRUE(menu.AppendMenu(3, "三"));
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  // Separators are refused here and have their own call, AppendSeparator; the count shows that
  // nothing was added.
  EXPECT_FALSE(menu.AppendMenu(4, "分隔", MF_SEPARATOR));
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  EXPECT_FALSE(menu.ModifyMenu(1, "改", 0));
  // 1 whenever the previous state reads nonzero: checked, or -1 for a missing item.
  EXPECT_EQ(menu.CheckMenuItem(2, MF_BYCOMMAND | MF_CHECKED), 0u);
  EXPECT_EQ(menu.CheckMenuItem(2, MF_BYCOMMAND | MF_CHECKED), 1u);
  EXPECT_EQ(menu.CheckMenuItem(99, MF_BYCOMMAND | MF_CHECKED), 1u);
  const INT_PTR before = CSkinMenu::m_MenuItemString.GetCount();
  ASSERT_TRUE(menu.DestroyMenu());
  // The three objects return behind those already pooled, at indexes before to before + 2. The
  // next append takes the last of them, leaving before + 2 objects.
  ASSERT_EQ(CSkinMenu::m_MenuItemString.GetCount(), before + 3);
  CSkinMenuString* first = CSkinMenu::m_MenuItemString[before];
  CSkinMenuString* second = CSkinMenu::m_MenuItemString[before + 1];
  EXPECT_TRUE(CSkinMenu::m_MenuItemString[before + 2]->m_strString.IsEmpty());
  ASSERT_TRUE(menu.CreateMenu());
  ASSERT_TRUE(menu.AppendMenu(5, "再"));
  // The last one returned was taken; the others wait in their order.
  ASSERT_EQ(CSkinMenu::m_MenuItemString.GetCount(), before + 2);
  EXPECT_EQ(CSkinMenu::m_MenuItemString[before], first);
  EXPECT_EQ(CSkinMenu::m_MenuItemString[before + 1], second);
}

TEST_F(SkinMenuTest, AFailedSystemCallReturnsFalseAndPutsTheItemBack) {
  CSkinMenu menu;  // no menu created: every system call fails
  const INT_PTR strings = CSkinMenu::m_MenuItemString.GetCount();
  const INT_PTR separators = CSkinMenu::m_MenuItemSeparator.GetCount();
  EXPECT_FALSE(menu.AppendMenu(1, "一"));
  EXPECT_FALSE(menu.InsertMenu(2, "二", 0, MF_BYPOSITION));
  EXPECT_FALSE(menu.AppendSeparator());
  // An empty pool gains one object: the first failed call makes it and the second reuses it. A
  // pool that had objects gets the borrowed one back and keeps its count.
  EXPECT_EQ(CSkinMenu::m_MenuItemString.GetCount(), std::max<INT_PTR>(strings, 1));
  EXPECT_EQ(CSkinMenu::m_MenuItemSeparator.GetCount(), std::max<INT_PTR>(separators, 1));
  ASSERT_TRUE(menu.CreateMenu());
  // A separator inserted "at position 7" reads 7 as a command that is not there.
  ASSERT_TRUE(menu.AppendMenu(1, "一"));
  EXPECT_FALSE(menu.InsertSeparator(7));
  EXPECT_EQ(GetMenuItemCount(menu), 1);
  EXPECT_TRUE(menu.InsertSeparator(1));  // before the item with command 1
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(GetMenuItemID(menu, 1), 1u);
}

}  // namespace
