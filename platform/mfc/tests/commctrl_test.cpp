// MFC's common control classes: an owner-drawn CListCtrl draws its rows itself, CTreeCtrl's
// navigation, CToolTipCtrl over a window, and the hot-key and date controls with CTime.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <vector>

#include "pf/user.h"

namespace {

// Paints nothing and only notes the item ID of each draw request that reaches the object, so the
// test can check which rows were asked for and in what order.
class CRowList : public CListCtrl {
 public:
  std::vector<UINT> drawn;
  void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(dis->itemID); }
};

class CHost : public CWnd {};

// Each test declares this before its controls. Locals are destroyed in reverse order, so the
// control objects go first and the parent window after them.
struct HostWindow {
  HostWindow() { host.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr); }
  ~HostWindow() { host.DestroyWindow(); }
  CHost host;
};

TEST(CListCtrlTest, OwnerDrawnRowsComeBackToTheListObject) {
  HostWindow window;
  CRowList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 300, 200), &window.host, 5));
  EXPECT_EQ(list.InsertColumn(0, "昵称", LVCFMT_LEFT, 100), 0);
  EXPECT_EQ(list.InsertColumn(1, "分数", LVCFMT_RIGHT, 60), 1);
  EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 2);
  EXPECT_EQ(list.InsertItem(0, "甲"), 0);
  EXPECT_EQ(list.InsertItem(1, "乙"), 1);
  list.SetItemText(1, 1, "99");
  list.SetItemData(1, 0x1234);
  EXPECT_EQ(list.GetItemText(1, 1), "99");
  EXPECT_EQ(list.GetItemData(1), 0x1234u);
  // LVFI_PARAM searches by item data, so the text pointer stays null. Row 1 was given 0x1234
  // above, hence the answer 1.
  LVFINDINFO find{LVFI_PARAM, nullptr, 0x1234, {}, 0};
  EXPECT_EQ(list.FindItem(&find), 1);
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  // Each GetNextSelectedItem call returns the row at pos and moves pos on. After the last selected
  // row, pos becomes null, which is how a loop over the selection ends.
  POSITION pos = list.GetFirstSelectedItemPosition();
  EXPECT_EQ(list.GetNextSelectedItem(pos), 0);
  EXPECT_EQ(list.GetNextSelectedItem(pos), 1);
  EXPECT_EQ(pos, nullptr);
  CRect cell;
  // For subitem 0, LVIR_BOUNDS covers the whole row rather than the first cell: columns of 100 and
  // 60 give 160.
  ASSERT_TRUE(list.GetSubItemRect(1, 0, LVIR_BOUNDS, cell));
  EXPECT_EQ(cell.Width(), 160);
  // UpdateWindow paints at once, so drawn is filled before the check. The vector is never cleared,
  // so the exact match also demands that no row was drawn earlier.
  list.Invalidate();
  list.UpdateWindow();
  EXPECT_EQ(list.drawn, (std::vector<UINT>{0, 1}));
}

TEST(CTreeCtrlTest, NavigationAndItemData) {
  HostWindow window;
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, CRect(0, 0, 200, 200), &window.host, 6));
  // Builds a chain of three levels, kind over game over room, with no siblings. An item inserted
  // without a parent goes to the root.
  HTREEITEM kind = tree.InsertItem("棋类");
  HTREEITEM game = tree.InsertItem("象棋", kind);
  HTREEITEM room = tree.InsertItem("新手房", game);
  tree.SetItemData(room, 77);
  tree.SetItemState(kind, TVIS_BOLD, TVIS_BOLD);
  EXPECT_EQ(tree.GetRootItem(), kind);
  EXPECT_EQ(tree.GetChildItem(kind), game);
  EXPECT_EQ(tree.GetParentItem(room), game);
  EXPECT_EQ(tree.GetNextSiblingItem(game), nullptr);
  EXPECT_EQ(tree.GetItemData(room), 77u);
  EXPECT_EQ(tree.GetItemText(game), "象棋");
  EXPECT_EQ(tree.GetItemState(kind, TVIS_BOLD), static_cast<UINT>(TVIS_BOLD));
  EXPECT_TRUE(tree.ItemHasChildren(kind));
  EXPECT_FALSE(tree.ItemHasChildren(room));
  // Showing the deepest item expands its parents. This has to come before the checks below, since
  // an item under a collapsed parent has no rectangle and cannot be hit.
  EXPECT_TRUE(tree.EnsureVisible(room));
  EXPECT_EQ(tree.GetNextVisibleItem(tree.GetFirstVisibleItem()), game);
  CRect label;
  // TRUE asks for the rectangle of the text alone, not the full row, so its centre must hit the
  // label and not the indent or the button.
  ASSERT_TRUE(tree.GetItemRect(room, &label, TRUE));
  UINT flags = 0;
  EXPECT_EQ(tree.HitTest(label.CenterPoint(), &flags), room);
  EXPECT_EQ(flags, static_cast<UINT>(TVHT_ONITEMLABEL));
  EXPECT_TRUE(tree.SelectItem(room));
  EXPECT_EQ(tree.GetSelectedItem(), room);
}

TEST(CToolTipCtrlTest, AToolOverAWindowShowsItsTextAfterTheDelay) {
  HostWindow window;
  CButton button;
  ASSERT_TRUE(button.Create("x", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 40), &window.host, 100));
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&window.host));
  ASSERT_TRUE(tip.AddTool(&button, "最小化"));
  EXPECT_EQ(tip.GetToolCount(), 1);
  // The clock is advanced by 250 below, just past this delay of 200, so the tip is due by the time
  // it is checked.
  tip.SetDelayTime(TTDT_INITIAL, 200);
  tip.Activate(TRUE);
  // The tip learns of mouse movement only from relayed messages, so one is built by hand. The
  // point is in the button's client area, which is 40 by 30.
  MSG move{button.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {}};
  tip.RelayEvent(&move);
  pf::advanceClockAndPump(250);
  EXPECT_TRUE(tip.IsWindowVisible());
  // The button identifies the tool here as it did in AddTool, so the text is replaced while the
  // tip is up and read back through the same key.
  tip.UpdateTipText("最大化", &button);
  CString text;
  tip.GetText(text, &button);
  EXPECT_EQ(text, "最大化");
  tip.DestroyWindow();
}

TEST(CDateTimeCtrlTest, HotKeyAndDateRoundTrips) {
  HostWindow window;
  CHotKeyCtrl hotkey;
  ASSERT_TRUE(hotkey.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &window.host, 7));
  // HOTKEYF_ flags are not the MOD_ flags of RegisterHotKey: shift is 1 here and 4 there, so the
  // two sets cannot be interchanged.
  hotkey.SetHotKey('Q', HOTKEYF_CONTROL | HOTKEYF_SHIFT);
  WORD vk = 0, modifiers = 0;
  hotkey.GetHotKey(vk, modifiers);
  EXPECT_EQ(vk, 'Q');
  EXPECT_EQ(modifiers, HOTKEYF_CONTROL | HOTKEYF_SHIFT);

  CDateTimeCtrl date;
  // DTS_SHOWNONE is what lets the control hold no date at all; the null SetTime further down
  // depends on it.
  ASSERT_TRUE(date.Create(WS_CHILD | WS_VISIBLE | DTS_SHOWNONE, CRect(0, 30, 100, 50), &window.host, 8));
  CTime birthday(1990, 5, 17, 0, 0, 0);
  ASSERT_TRUE(date.SetTime(&birthday));
  CTime read;
  EXPECT_EQ(date.GetTime(read), static_cast<DWORD>(GDT_VALID));
  EXPECT_EQ(read, birthday);
  EXPECT_EQ(read.GetYear(), 1990);
  // CTime numbers the days from Sunday as 1, so Thursday is 5.
  EXPECT_EQ(read.GetDayOfWeek(), 5);  // a Thursday
  EXPECT_EQ(read.Format("%Y-%m-%d"), "1990-05-17");
  // SetTime is overloaded for several pointer types, so a bare nullptr would be ambiguous; the
  // cast picks the CTime form. Null clears the date, and GetTime then reports GDT_NONE.
  ASSERT_TRUE(date.SetTime(static_cast<const CTime*>(nullptr)));
  EXPECT_EQ(date.GetTime(read), static_cast<DWORD>(GDT_NONE));
  EXPECT_EQ((CTime(1990, 5, 18, 0, 0, 0) - birthday).GetDays(), 1);
}

}  // namespace
