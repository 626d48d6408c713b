// List boxes: adding, sorting, finding and item data, the three selection modes and their
// notifications, keys, owner-drawn items, and the look of the selection.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "control_host.h"

namespace {

using tq::ControlHost;

// LB_ADDSTRING puts a string in its sorted place in an LBS_SORT list and at the end of others, so
// the order given here is the item order only in unsorted lists.
void add(HWND list, std::initializer_list<const char*> items) {
  for (const char* item : items) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
}

// LB_GETTEXT is given no buffer size, so items read through here must stay shorter than 64 bytes.
std::string itemText(HWND list, int index) {
  char buffer[64] = {};
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

// All rows share one height in an unscrolled list, so row i starts at i times this value. The
// tests click one pixel below that.
int itemHeight(HWND list) { return static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0)); }

TEST(ListBox, ItemsSortFindAndCarryData) {
  ControlHost host;
  HWND sorted = host.add(WC_LISTBOX, "", LBS_SORT, 10, 10, 100, 100, 1);
  add(sorted, {"pear", "Apple", "banana"});
  EXPECT_EQ(itemText(sorted, 0), "Apple");
  EXPECT_EQ(itemText(sorted, 2), "pear");
  // The list becomes Apple, zz, banana, pear, no longer in order. The indexes used below count on
  // this.
  EXPECT_EQ(SendMessage(sorted, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("zz")), 1);  // inserting keeps the place
  EXPECT_EQ(SendMessage(sorted, LB_GETCOUNT, 0, 0), 4);
  // Matches a beginning without regard to case, and a start of -1 searches from the first item:
  // "BAN" finds banana at 2.
  EXPECT_EQ(SendMessage(sorted, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("BAN")), 2);
  // The exact search wants the whole string, so a mere beginning fails, while the case still
  // doesn't matter in the next check.
  EXPECT_EQ(SendMessage(sorted, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ban")), LB_ERR);
  EXPECT_EQ(SendMessage(sorted, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("PEAR")), 3);
  // The search starts after the given item and goes round.
  EXPECT_EQ(SendMessage(sorted, LB_FINDSTRING, 3, reinterpret_cast<LPARAM>("a")), 0);
  EXPECT_EQ(SendMessage(sorted, LB_SETITEMDATA, 2, 0xBEEF), LB_OKAY);
  EXPECT_EQ(SendMessage(sorted, LB_GETITEMDATA, 2, 0), 0xBEEF);
  EXPECT_EQ(SendMessage(sorted, LB_GETITEMDATA, 9, 0), LB_ERR);
  EXPECT_EQ(SendMessage(sorted, LB_GETTEXTLEN, 2, 0), 6);
  SendMessage(sorted, LB_SETCURSEL, 3, 0);
  // LB_DELETESTRING answers the number of items left. With Apple gone, pear moves from 3 to 2 and
  // zz to 0.
  EXPECT_EQ(SendMessage(sorted, LB_DELETESTRING, 0, 0), 3);
  EXPECT_EQ(SendMessage(sorted, LB_GETCURSEL, 0, 0), 2);  // the selection moves with its item
  // LB_SELECTSTRING finds and selects in one message and answers the index, here 0, where zz now
  // stands.
  EXPECT_EQ(SendMessage(sorted, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("zz")), 0);
  EXPECT_EQ(SendMessage(sorted, LB_GETCURSEL, 0, 0), 0);
  SendMessage(sorted, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(sorted, LB_GETCOUNT, 0, 0), 0);
  // LB_ERR is the answer for "nothing selected", so an emptied list must not keep its old index.
  EXPECT_EQ(SendMessage(sorted, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST(ListBox, SingleSelectionReportsTheUsersChangesOnly) {
  ControlHost host;
  HWND list = host.add(WC_LISTBOX, "", LBS_NOTIFY, 10, 10, 100, 100, 1);
  add(list, {"a", "b", "c", "d"});
  SendMessage(list, LB_SETCURSEL, 1, 0);
  EXPECT_TRUE(host.commands.empty());  // the program's own choice is not reported
  const int h = itemHeight(list);
  // One pixel into the third row. The first click also brings the focus, which is reported before
  // the selection change.
  ControlHost::click(list, 5, 2 * h + 1);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(host.codesFrom(1), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));
  host.clear();
  ControlHost::click(list, 5, 2 * h + 1, true);
  // The item is already selected and the list already focused, so the double click adds neither
  // LBN_SELCHANGE nor LBN_SETFOCUS.
  EXPECT_EQ(host.codesFrom(1), std::vector<int>{LBN_DBLCLK});
  host.clear();
  // Starting from item 2, Down goes to 3, Home to 0, and typing d jumps to the item beginning with
  // it, 3 again. Each step changes the selection and so reports once.
  SendMessage(list, WM_KEYDOWN, VK_DOWN, 1);
  SendMessage(list, WM_KEYDOWN, VK_HOME, 1);
  SendMessage(list, WM_CHAR, 'd', 1);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(host.codesFrom(1), (std::vector<int>{LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}));
  EXPECT_EQ(SendMessage(list, LB_SETSEL, TRUE, 0), LB_ERR);  // a single-selection list has no LB_SETSEL
  // Without LBS_NOTIFY nothing is reported.
  HWND quiet = host.add(WC_LISTBOX, "", 0, 150, 10, 100, 100, 2);
  add(quiet, {"a", "b"});
  ControlHost::click(quiet, 5, h + 1);
  EXPECT_EQ(SendMessage(quiet, LB_GETCURSEL, 0, 0), 1);
  // The click did select an item, as the line before shows, so the silence comes from the missing
  // style and not from a missed click.
  EXPECT_TRUE(host.codesFrom(2).empty());
}

TEST(ListBox, MultipleSelectionTogglesEachClickedItem) {
  ControlHost host;
  HWND list = host.add(WC_LISTBOX, "", LBS_NOTIFY | LBS_MULTIPLESEL, 10, 10, 100, 100, 1);
  add(list, {"a", "b", "c", "d"});
  const int h = itemHeight(list);
  // Clicks on items 0, 2 and 0 again turn 0 on, 2 on and 0 off, leaving only item 2 selected.
  ControlHost::click(list, 5, 1);
  ControlHost::click(list, 5, 2 * h + 1);
  ControlHost::click(list, 5, 1);
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 1);
  int items[4] = {};
  // Fills the array with the selected indexes, at most the 4 it has room for, and answers how many
  // were written.
  EXPECT_EQ(SendMessage(list, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items)), 1);
  EXPECT_EQ(items[0], 2);
  EXPECT_EQ(host.codesFrom(1).size(), 4u);  // the focus, then three changes
  // The last click was on item 0, so Down brings the focus to item 1. Nothing is selected there
  // until Space toggles it.
  SendMessage(list, WM_KEYDOWN, VK_DOWN, 1);  // moves the focus only
  EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), 1);
  SendMessage(list, WM_KEYDOWN, VK_SPACE, 1);
  EXPECT_EQ(SendMessage(list, LB_GETSEL, 1, 0), 1);
  // An index of -1 applies the change to every item at once.
  SendMessage(list, LB_SETSEL, FALSE, -1);
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 0);
  // Both ends belong to the range, so 1 to 3 selects three items.
  SendMessage(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(1, 3));
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 3);
  // LB_SETCURSEL is for single-selection lists, the reverse of the LB_SETSEL refusal there.
  EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 0, 0), LB_ERR);
}

TEST(ListBox, ExtendedSelectionUsesShiftAndControl) {
  ControlHost host;
  HWND list = host.add(WC_LISTBOX, "", LBS_NOTIFY | LBS_EXTENDEDSEL, 10, 10, 100, 120, 1);
  add(list, {"a", "b", "c", "d", "e"});
  const int h = itemHeight(list);
  // Passes the modifier as the mouse message's key flags instead of pressing a key, then pumps the
  // queue so the selection can be read straight away.
  auto clickWith = [&](int index, WPARAM keys) {
    pf::injectMouse(WM_LBUTTONDOWN, ControlHost::screenPoint(list, 5, index * h + 1), MK_LBUTTON | keys);
    pf::injectMouse(WM_LBUTTONUP, ControlHost::screenPoint(list, 5, index * h + 1), keys);
    pf::pumpUntilIdle();
  };
  auto selected = [&] {
    std::vector<int> out;
    for (int i = 0; i < 5; ++i)
      if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) out.push_back(i);
    return out;
  };
  clickWith(1, 0);
  // The plain click on 1 set the anchor, so Shift selects everything from there to 3.
  clickWith(3, MK_SHIFT);
  EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3}));
  // Ctrl toggles one item and keeps the others, which leaves a gap at 2. The plain click that
  // follows drops them all and selects only its own item.
  clickWith(2, MK_CONTROL);
  EXPECT_EQ(selected(), (std::vector<int>{1, 3}));
  clickWith(4, 0);
  EXPECT_EQ(selected(), std::vector<int>{4});
}

TEST(ListBox, OwnerDrawnItemsAreMeasuredOnceAndDrawnByTheOwner) {
  ControlHost host;
  // Must be set before the list is added, because a fixed-height owner-drawn list asks its owner
  // for the height while it is being created.
  host.itemHeight = 22;
  HWND list = host.add(WC_LISTBOX, "", LBS_OWNERDRAWFIXED | LBS_NOTIFY, 10, 10, 100, 100, 1);
  EXPECT_EQ(itemHeight(list), 22);
  // Without LBS_HASSTRINGS an item is its data.
  SendMessage(list, LB_ADDSTRING, 0, 0x1234);
  SendMessage(list, LB_ADDSTRING, 0, 0x5678);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 0x5678);
  // With no strings to compare, the search looks for the value itself and finds 0x5678 at index 1.
  EXPECT_EQ(SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), 0x5678), 1);
  SendMessage(list, LB_SETCURSEL, 1, 0);
  host.clear();
  // The whole list is made invalid and then painted once by the pump, so each of the two items is
  // expected exactly once.
  InvalidateRect(list, nullptr, TRUE);
  pf::pumpUntilIdle();
  ASSERT_EQ(host.draws.size(), 2u);
  EXPECT_EQ(host.draws[0].CtlType, static_cast<UINT>(ODT_LISTBOX));
  EXPECT_EQ(host.draws[0].itemData, 0x1234u);
  EXPECT_EQ(host.draws[0].itemState, 0u);
  EXPECT_EQ(host.draws[1].itemID, 1u);
  EXPECT_EQ(host.draws[1].itemState & ODS_SELECTED, static_cast<UINT>(ODS_SELECTED));
  // Item rectangles are in the list's client area: item 1 spans 1 * 22 to 2 * 22.
  EXPECT_EQ(host.draws[1].rcItem.top, 22);
  EXPECT_EQ(host.draws[1].rcItem.bottom, 44);
}

TEST(ListBox, ScrollsToKeepTheSelectionInView) {
  ControlHost host;
  HWND list = host.add(WC_LISTBOX, "", WS_VSCROLL, 10, 10, 100, 60, 1);
  for (int i = 0; i < 20; ++i) add(list, {"item"});
  // Counts whole rows only. With rows 12 pixels high, for example, 60 / 12 gives 5.
  const int visible = 60 / itemHeight(list);
  SendMessage(list, LB_SETCURSEL, 15, 0);
  // The list scrolls only as far as needed, so item 15 becomes the last row in view. With five
  // rows the top is 15 - 5 + 1 = 11.
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 15 - visible + 1);
  SendMessage(list, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
  SendMessage(list, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
  SendMessage(list, WM_VSCROLL, SB_BOTTOM, 0);
  // The last page stays full: the top stops at the number of items less one page, not at the last
  // item.
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 20 - visible);
  RECT r{};
  // After scrolling, rectangles count from the first visible item, so the top one begins at 0
  // although its index isn't 0.
  SendMessage(list, LB_GETITEMRECT, 20 - visible, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.top, 0);
  // The point is one pixel into the second visible row, so the answer is the top index plus one. A
  // high word of 0 in it means the point is inside the client area.
  EXPECT_EQ(SendMessage(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, itemHeight(list) + 1)), 20 - visible + 1);
}

TEST(ListBox, SelectedItemIsHighlighted) {
  ControlHost host;
  HWND list = host.add(WC_LISTBOX, "", 0, 10, 10, 100, 100, 1);
  add(list, {"a", "b"});
  SendMessage(list, LB_SETCURSEL, 1, 0);
  const int h = itemHeight(list);
  // The list starts at 10, 10 in the host, and 90 pixels in is well right of the one-letter text.
  // The highlight therefore has to cover the row's full width, and does so without the list ever
  // getting the focus.
  EXPECT_EQ(host.pixel(10 + 90, 10 + h + h / 2), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(host.pixel(10 + 90, 10 + h / 2), GetSysColor(COLOR_WINDOW));
  // Just below the last item, where the empty rest of the list keeps the window colour.
  EXPECT_EQ(host.pixel(10 + 90, 10 + 2 * h + 3), GetSysColor(COLOR_WINDOW));
}

}  // namespace
