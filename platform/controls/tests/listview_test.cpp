// The list view in report view and its header: columns and items, finding and sorting by data,
// owner-drawn rows with their geometry, selection, clicks, tracking a column refused, and the
// scroll bars kept through the scroll table.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "notify_parent.h"
#include "pf/user.h"
#include "scroll_recorder.h"

namespace {

// Builds a report-view list with three columns inside a parent that records what the list sends
// it: notifications in heard, owner-draw requests in drawn. The helpers wrap the list messages,
// and the tests compare the answers with those records.
class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The 300 by 200 window is wider than the three columns, so no horizontal bar is needed at
    // first. For a child window the menu argument carries the control id, 7, which comes back as
    // CtlID when rows are owner-drawn.
    list_ = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 300, 200,
                           parent_.hwnd, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_NE(list_, nullptr);
    header_ = reinterpret_cast<HWND>(SendMessage(list_, LVM_GETHEADER, 0, 0));
    const char* names[] = {"名字", "分数", "等级"};
    // Each column is 80 wide, so the columns start at 0, 80 and 160 and end at 240. The click
    // positions and rectangles in the tests are built on these numbers.
    for (int i = 0; i < 3; ++i) {
      LVCOLUMN column{LVCF_TEXT | LVCF_WIDTH, 0, 80, const_cast<LPSTR>(names[i]), 0, 0};
      ASSERT_EQ(SendMessage(list_, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column)), i);
    }
  }
  // Inserts a row with text and data and returns the index the list gave it. A negative position
  // appends, by using the present item count as the index.
  int insert(const char* text, LPARAM data, int at = -1) {
    LVITEM item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at < 0 ? static_cast<int>(SendMessage(list_, LVM_GETITEMCOUNT, 0, 0)) : at;
    item.pszText = const_cast<LPSTR>(text);
    item.lParam = data;
    return static_cast<int>(SendMessage(list_, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
  }
  // The row goes in the WPARAM and the column in iSubItem. The buffer starts zeroed, so a cell
  // that yields nothing reads as an empty string.
  std::string text(int item, int subItem) {
    char buffer[64] = {};
    LVITEM lv{};
    lv.iSubItem = subItem;
    lv.pszText = buffer;
    lv.cchTextMax = sizeof(buffer);
    SendMessage(list_, LVM_GETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
    return buffer;
  }
  void setText(int item, int subItem, const char* value) {
    LVITEM lv{};
    lv.iSubItem = subItem;
    lv.pszText = const_cast<LPSTR>(value);
    SendMessage(list_, LVM_SETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
  }
  // Looks a row up by its data and returns the index, or -1 when none matches. The start row
  // itself is skipped, which is why -1 is needed to search from row 0.
  int find(LPARAM data, int start = -1) {
    LVFINDINFO info{};
    info.flags = LVFI_PARAM;
    info.lParam = data;
    return static_cast<int>(SendMessage(list_, LVM_FINDITEM, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(&info)));
  }
  // The rectangle is input and output at once: left holds which part is wanted and top the column,
  // and both are overwritten with coordinates. A failed message marks the test as failed but lets
  // it go on.
  RECT subItemRect(int item, int subItem) {
    RECT r{LVIR_BOUNDS, subItem, 0, 0};
    EXPECT_TRUE(SendMessage(list_, LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r)));
    return r;
  }
  // Injected mouse input is placed in screen coordinates, while the tests think in the window's
  // own.
  POINT screenPoint(HWND window, int x, int y) {
    POINT p{x, y};
    ClientToScreen(window, &p);
    return p;
  }
  // Injects press and release and pumps the queue, so selection and notifications are final on
  // return. The button flag follows from the press message: anything but WM_LBUTTONDOWN counts as
  // the right button.
  void click(HWND window, int x, int y, UINT down = WM_LBUTTONDOWN, UINT up = WM_LBUTTONUP) {
    pf::injectMouse(down, screenPoint(window, x, y), down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON);
    pf::injectMouse(up, screenPoint(window, x, y));
    pf::pumpUntilIdle();
  }

  // As a member it is built before SetUp runs, so its window is there to be the list's parent.
  NotifyParent parent_;
  HWND list_ = nullptr;
  HWND header_ = nullptr;
};

TEST_F(ListViewTest, InsertsFindsAndSortsByData) {
  EXPECT_EQ(insert("b", 20), 0);
  EXPECT_EQ(insert("a", 10), 1);
  // Inserting at 0 pushes the others down: the rows are now c, b, a with data 30, 20, 10.
  EXPECT_EQ(insert("c", 30, 0), 0);  // at the front
  setText(1, 2, "二");
  EXPECT_EQ(text(1, 0), "b");
  EXPECT_EQ(text(1, 2), "二");
  EXPECT_EQ(text(1, 1), "");
  EXPECT_EQ(find(10), 2);
  // Data 20 sits in row 1 itself, so a search starting after row 1 misses it.
  EXPECT_EQ(find(20, 1), -1);  // the search starts after the start item
  EXPECT_EQ(find(99), -1);
  LVFINDINFO byText{LVFI_STRING, "A", 0, {}, 0};
  // The text search ignores case, so "A" finds the row "a" at index 2.
  EXPECT_EQ(SendMessage(list_, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&byText)), 2);

  // The third argument is the WPARAM of the sort message and turns the order round. For 30 and 20
  // with sign 1 the result is (20 - 30) * 1 = -10, so 30 comes first; with -1 it is 10 and 20
  // comes first.
  auto descending = [](LPARAM a, LPARAM b, LPARAM sign) -> int { return static_cast<int>((b - a) * sign); };
  // The unary plus turns the captureless lambda into a plain function pointer, which can then be
  // cast to an LPARAM. The rows already stand in this order, so the sort has to leave them as they
  // are.
  ASSERT_TRUE(SendMessage(list_, LVM_SORTITEMS, 1, reinterpret_cast<LPARAM>(+descending)));
  EXPECT_EQ(text(0, 0), "c");
  EXPECT_EQ(text(1, 0), "b");
  EXPECT_EQ(text(1, 2), "二");  // sub-items travel with their row
  EXPECT_EQ(text(2, 0), "a");
  ASSERT_TRUE(SendMessage(list_, LVM_SORTITEMS, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(+descending)));
  // The reversed order puts the smallest data first, so the rows are now a, b, c and the next sort
  // has real work to do.
  EXPECT_EQ(find(10), 0);
  // The comparison may read the list: each row found by its data keeps its text meanwhile.
  static HWND s_list;
  // The comparison is called through a plain function pointer and can't capture anything, so it
  // gets the list from a static variable.
  s_list = list_;
  // The comparison gets only the rows' data, so it looks up each row and reads its text through
  // messages to the list being sorted. That works only if rows and data stay matched during the
  // sort. Comparing b with a gives descending text.
  auto byFoundText = [](LPARAM a, LPARAM b, LPARAM) -> int {
    auto textOf = [](LPARAM data) {
      LVFINDINFO find{LVFI_PARAM, nullptr, data, {}, 0};
      const auto row = SendMessage(s_list, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find));
      char buffer[16] = {};
      LVITEM item{};
      item.pszText = buffer;
      item.cchTextMax = sizeof(buffer);
      SendMessage(s_list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
      return std::string(buffer);
    };
    return textOf(b).compare(textOf(a));
  };
  ASSERT_TRUE(SendMessage(list_, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(+byFoundText)));
  EXPECT_EQ(text(0, 0), "c");
  EXPECT_EQ(text(1, 0), "b");
  EXPECT_EQ(text(2, 0), "a");

  EXPECT_TRUE(SendMessage(list_, LVM_DELETEITEM, 0, 0));
  EXPECT_EQ(SendMessage(list_, LVM_GETITEMCOUNT, 0, 0), 2);
  // Two rows are left, so index 5 is out of range and must be refused.
  EXPECT_FALSE(SendMessage(list_, LVM_DELETEITEM, 5, 0));
  EXPECT_EQ(SendMessage(header_, HDM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(list_, LVM_GETCOLUMNWIDTH, 1, 0), 80);
}

TEST_F(ListViewTest, OnlyAChangeOfAShownRowIsRepainted) {
  // Far more rows than 200 pixels can show, so some of them are sure to lie outside the client
  // area.
  for (int i = 0; i < 40; ++i) insert(("row" + std::to_string(i)).c_str(), i);
  pf::pumpUntilIdle();
  // GetUpdateRect tells whether anything waits to be painted. FALSE keeps it from erasing the
  // background, so asking doesn't change the state.
  auto needsPainting = [&] {
    RECT r{};
    return GetUpdateRect(list_, &r, FALSE) != FALSE;
  };
  // The pump has painted everything by now. Without this starting point a later TRUE could be left
  // over from the inserts.
  ASSERT_FALSE(needsPainting());
  setText(1, 1, "");  // as it was
  EXPECT_FALSE(needsPainting());
  setText(1, 1, "30");
  EXPECT_TRUE(needsPainting());
  RECT update{};
  GetUpdateRect(list_, &update, FALSE);
  // The invalid area starts at the changed row and not at the top of the list, so the rows above
  // are left alone.
  EXPECT_EQ(update.top, subItemRect(1, 0).top);
  // Paints the pending row, so the next check starts clean again.
  pf::pumpUntilIdle();
  setText(35, 0, "far below");  // not in the client area
  EXPECT_FALSE(needsPainting());
  EXPECT_EQ(text(35, 0), "far below");
  // Brings row 35 fully into view, FALSE meaning that a partly visible row isn't enough. Row 0 is
  // then off the top, which tests the other side of the client area.
  SendMessage(list_, LVM_ENSUREVISIBLE, 35, FALSE);
  pf::pumpUntilIdle();
  setText(0, 0, "far above");
  EXPECT_FALSE(needsPainting());
  setText(35, 0, "shown now");
  EXPECT_TRUE(needsPainting());
}

TEST_F(ListViewTest, ColumnsAreReadAndChanged) {
  char title[16] = {};
  // The mask chooses which fields the list fills in. The same structure and title buffer are used
  // for the second read, so the values checked there must come from the changed column.
  LVCOLUMN column{LVCF_TEXT | LVCF_WIDTH | LVCF_FMT, 0, 0, title, sizeof(title), 0};
  ASSERT_TRUE(SendMessage(list_, LVM_GETCOLUMN, 1, reinterpret_cast<LPARAM>(&column)));
  EXPECT_STREQ(title, "分数");
  EXPECT_EQ(column.cx, 80);
  EXPECT_EQ(column.fmt, LVCFMT_LEFT);
  LVCOLUMN change{LVCF_TEXT | LVCF_WIDTH | LVCF_FMT, LVCFMT_CENTER, 50, const_cast<LPSTR>("积分"), 0, 0};
  ASSERT_TRUE(SendMessage(list_, LVM_SETCOLUMN, 1, reinterpret_cast<LPARAM>(&change)));
  ASSERT_TRUE(SendMessage(list_, LVM_GETCOLUMN, 1, reinterpret_cast<LPARAM>(&column)));
  EXPECT_STREQ(title, "积分");
  EXPECT_EQ(column.cx, 50);
  EXPECT_EQ(column.fmt, LVCFMT_CENTER);
  EXPECT_EQ(SendMessage(list_, LVM_GETCOLUMNWIDTH, 1, 0), 50);
  // The columns are 0 to 2, so 3 has to fail.
  EXPECT_FALSE(SendMessage(list_, LVM_GETCOLUMN, 3, reinterpret_cast<LPARAM>(&column)));
}

TEST_F(ListViewTest, OwnerDrawnRowsGetTheWholeRowAsColumnZero) {
  // The style is added to the existing list, so it has to take effect without creating the window
  // again.
  SetWindowLong(list_, GWL_STYLE, GetWindowLong(list_, GWL_STYLE) | LVS_OWNERDRAWFIXED);
  insert("one", 1);
  insert("two", 2);
  // Column 0 stands for the whole row here, 0 to 240, while the other columns give just their own
  // cell.
  const RECT row = subItemRect(1, 0);
  const RECT second = subItemRect(1, 1);
  EXPECT_EQ(row.left, 0);
  EXPECT_EQ(row.right, 240);  // three columns of 80
  EXPECT_EQ(second.left, 80);
  EXPECT_EQ(second.right, 160);
  EXPECT_EQ(second.top, row.top);
  LVITEM select{};
  // stateMask says which bits to change and state gives their new values, so both need the bit for
  // the row to become selected.
  select.state = select.stateMask = LVIS_SELECTED;
  SendMessage(list_, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&select));
  parent_.drawn.clear();
  InvalidateRect(list_, nullptr, TRUE);
  // Paints at once instead of waiting for the queue, so the requests can be read on the next line.
  UpdateWindow(list_);
  ASSERT_EQ(parent_.drawn.size(), 2u);
  const DRAWITEMSTRUCT& dis = parent_.drawn[1];
  EXPECT_EQ(dis.CtlType, static_cast<UINT>(ODT_LISTVIEW));
  EXPECT_EQ(dis.CtlID, 7u);
  EXPECT_EQ(dis.itemID, 1u);
  // itemData is the value given at insertion, 2 for this row, and not its index.
  EXPECT_EQ(dis.itemData, 2u);
  EXPECT_TRUE(dis.itemState & ODS_SELECTED);
  EXPECT_FALSE(parent_.drawn[0].itemState & ODS_SELECTED);
  EXPECT_TRUE(EqualRect(&dis.rcItem, &row));
  parent_.drawn.clear();
  // First and last row are both included, so 0 to 0 repaints one row.
  SendMessage(list_, LVM_REDRAWITEMS, 0, 0);
  UpdateWindow(list_);
  EXPECT_EQ(parent_.drawn.size(), 1u);
}

TEST_F(ListViewTest, ClicksSelectAndNotify) {
  insert("one", 1);
  insert("two", 2);
  insert("three", 3);
  // A mask of 0 in the WPARAM makes the message replace the whole extended style instead of chosen
  // bits.
  SendMessage(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, 0x462);
  EXPECT_EQ(SendMessage(list_, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), 0x462);
  const RECT row = subItemRect(1, 0);
  parent_.heard.clear();
  // x = 150 lies in column 1, which spans 80 to 160. The click must select the row although it
  // missed column 0, and must name sub-item 1.
  click(list_, 150, (row.top + row.bottom) / 2);
  EXPECT_EQ(SendMessage(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
  EXPECT_EQ(SendMessage(list_, LVM_GETITEMSTATE, 1, LVIS_FOCUSED), LVIS_FOCUSED);
  bool changed = false, clicked = false;
  // Other notifications may arrive in between, so the list is searched for the two that matter
  // rather than compared as a whole.
  for (const Notification& n : parent_.heard) {
    if (n.code == LVN_ITEMCHANGED && n.item == 1) changed = true;
    if (n.code == NM_CLICK && n.item == 1 && n.subItem == 1) clicked = true;
  }
  EXPECT_TRUE(changed);
  EXPECT_TRUE(clicked);

  // Multiple selection: Ctrl adds a row; a single-selection list keeps one.
  pf::injectKey(VK_CONTROL, true);
  const RECT third = subItemRect(2, 0);
  // The row clicked before stays selected, which makes two.
  click(list_, 10, (third.top + third.bottom) / 2);
  pf::injectKey(VK_CONTROL, false);
  EXPECT_EQ(SendMessage(list_, LVM_GETSELECTEDCOUNT, 0, 0), 2);
  // Two rows are still selected when the style changes, so the click that follows also has to
  // clear the other one.
  SetWindowLong(list_, GWL_STYLE, GetWindowLong(list_, GWL_STYLE) | LVS_SINGLESEL);
  click(list_, 10, (row.top + row.bottom) / 2);
  EXPECT_EQ(SendMessage(list_, LVM_GETSELECTEDCOUNT, 0, 0), 1);

  parent_.heard.clear();
  click(list_, 10, (third.top + third.bottom) / 2, WM_RBUTTONDOWN, WM_RBUTTONUP);
  ASSERT_FALSE(parent_.heard.empty());
  // Only the last entry is looked at, because the right click may also select the row and report
  // that first.
  EXPECT_EQ(parent_.heard.back().code, static_cast<UINT>(NM_RCLICK));
  EXPECT_EQ(parent_.heard.back().item, 2);
  // The double-click message is injected directly instead of being made from two quick clicks, so
  // the test doesn't depend on timing.
  pf::injectMouse(WM_LBUTTONDBLCLK, screenPoint(list_, 10, (row.top + row.bottom) / 2), MK_LBUTTON);
  pf::pumpUntilIdle();
  EXPECT_EQ(parent_.heard.back().code, static_cast<UINT>(NM_DBLCLK));

  LVHITTESTINFO hit{{10, (row.top + row.bottom) / 2}, 0, -1, 0};
  EXPECT_EQ(SendMessage(list_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
  EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_ONITEMLABEL));
  // y = 190 is inside the 200-pixel window but below the three rows, so no item is hit.
  hit.pt.y = 190;
  EXPECT_EQ(SendMessage(list_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
}

TEST_F(ListViewTest, ColumnClicksAndTrackingTheHeader) {
  RECT column2{};
  ASSERT_TRUE(SendMessage(header_, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&column2)));
  EXPECT_EQ(column2.left, 160);
  parent_.heard.clear();
  // x = 200 lies within column 2, which spans 160 to 240, away from its dividers.
  click(header_, 200, 5);
  ASSERT_FALSE(parent_.heard.empty());
  bool columnClick = false;
  for (const Notification& n : parent_.heard)
    if (n.code == LVN_COLUMNCLICK && n.subItem == 2) columnClick = true;
  EXPECT_TRUE(columnClick);

  // Dragging the divider after column 0: refused while the parent answers TRUE.
  parent_.answer = [](NMHDR* nm) -> LRESULT {
    // A nonzero answer to HDN_BEGINTRACKA forbids the drag, here for column 0 only. The code is
    // tested first because just the header's own notifications may be read as NMHEADER.
    return nm->code == HDN_BEGINTRACKA && reinterpret_cast<NMHEADER*>(nm)->iItem < 1;
  };
  // x = 80 is the divider itself. Had the drag been allowed, column 0 would be 120 wide.
  pf::injectMouse(WM_LBUTTONDOWN, screenPoint(header_, 80, 5), MK_LBUTTON);
  pf::injectMouse(WM_MOUSEMOVE, screenPoint(header_, 120, 5), MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, screenPoint(header_, 120, 5));
  pf::pumpUntilIdle();
  EXPECT_EQ(SendMessage(list_, LVM_GETCOLUMNWIDTH, 0, 0), 80);
  // Column 1's divider may move; HDN_ENDTRACK ends it.
  parent_.heard.clear();
  // The press is at 160, the move at 190 and the release at 200. The width becomes 80 + (200 -
  // 160) = 120, so the place of the release counts and not the last move, which would give 110.
  pf::injectMouse(WM_LBUTTONDOWN, screenPoint(header_, 160, 5), MK_LBUTTON);
  pf::injectMouse(WM_MOUSEMOVE, screenPoint(header_, 190, 5), MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, screenPoint(header_, 200, 5));
  pf::pumpUntilIdle();
  EXPECT_EQ(SendMessage(list_, LVM_GETCOLUMNWIDTH, 1, 0), 120);
  auto codes = parent_.codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), static_cast<UINT>(HDN_BEGINTRACKA)), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), static_cast<UINT>(HDN_ENDTRACKA)), codes.end());
  HDITEM item{};
  item.mask = HDI_WIDTH;
  // The header is asked as well, since list and header must agree on the width after a drag.
  ASSERT_TRUE(SendMessage(header_, HDM_GETITEM, 1, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(item.cxy, 120);
}

TEST_F(ListViewTest, ShowsRowsAndColumnsOnItsBarsThroughTheScrollTable) {
  // Created before the first insert, so that scroll calls made while the rows arrive are recorded.
  tq::ScrollRecorder recorder;
  for (int i = 0; i < 3; ++i) insert("row", i);
  EXPECT_FALSE(tq::hasBar(list_, SB_VERT));  // everything fits
  EXPECT_FALSE(tq::hasBar(list_, SB_HORZ));
  for (int i = 3; i < 40; ++i) insert("row", i);
  EXPECT_TRUE(tq::ScrollRecorder::saw("SetScrollInfo", list_, SB_VERT));
  ASSERT_TRUE(tq::hasBar(list_, SB_VERT));
  RECT client{};
  GetClientRect(list_, &client);
  // The vertical bar takes its width out of the client area.
  EXPECT_EQ(client.right, 300 - GetSystemMetrics(SM_CXVSCROLL));
  SCROLLINFO v = tq::scrollInfoOf(list_, SB_VERT);
  // The range counts rows from 0, so 40 rows end at 39. The page is the number of rows that fit,
  // the same number LVM_GETCOUNTPERPAGE answers.
  EXPECT_EQ(v.nMax, 39);
  EXPECT_EQ(static_cast<int>(v.nPage), SendMessage(list_, LVM_GETCOUNTPERPAGE, 0, 0));
  EXPECT_EQ(v.nPos, 0);

  // Columns wider than the client bring the horizontal bar, which takes height from the rows.
  const int pageBefore = static_cast<int>(v.nPage);
  // The columns now add up to 80 + 300 + 80 = 460, more than the client is wide.
  SendMessage(list_, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(300, 0));
  ASSERT_TRUE(tq::hasBar(list_, SB_HORZ));
  EXPECT_TRUE(tq::ScrollRecorder::saw("SetScrollInfo", list_, SB_HORZ));
  GetClientRect(list_, &client);
  SCROLLINFO h = tq::scrollInfoOf(list_, SB_HORZ);
  // Sideways the bar counts pixels, not rows: the range is 0 to 459 and the page is the client's
  // width.
  EXPECT_EQ(h.nMax, 80 + 300 + 80 - 1);
  EXPECT_EQ(static_cast<int>(h.nPage), client.right);
  v = tq::scrollInfoOf(list_, SB_VERT);
  EXPECT_EQ(static_cast<int>(v.nPage), SendMessage(list_, LVM_GETCOUNTPERPAGE, 0, 0));
  // Not strictly less: a row that was only partly visible may give up the height without the page
  // losing a row.
  EXPECT_LE(static_cast<int>(v.nPage), pageBefore);

  // The view scrolled to the end stays within the rows when they go.
  SendMessage(list_, WM_VSCROLL, SB_BOTTOM, 0);
  // Row 0 is deleted each time, since the rest move up. Five rows remain and fit, so the top index
  // has to fall back from the end to 0.
  for (int i = 0; i < 35; ++i) SendMessage(list_, LVM_DELETEITEM, 0, 0);
  EXPECT_FALSE(tq::hasBar(list_, SB_VERT));
  EXPECT_EQ(SendMessage(list_, LVM_GETTOPINDEX, 0, 0), 0);
  SendMessage(list_, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(80, 0));
  EXPECT_FALSE(tq::hasBar(list_, SB_HORZ));
}

TEST_F(ListViewTest, ScrollRequestsTheWheelAndTheBarMoveTheRows) {
  for (int i = 0; i < 40; ++i) insert("row", i);
  const RECT first = subItemRect(0, 0);
  // Taken while the list is unscrolled. The top of row 0 is then the lower edge of the header,
  // where each new top row must appear.
  const int headerBottom = first.top, rowHeight = first.bottom - first.top;
  const int page = static_cast<int>(SendMessage(list_, LVM_GETCOUNTPERPAGE, 0, 0));
  // Each request starts from the position the one before it left, so the order of the table
  // matters. From 0 the top goes to 1, to 1 + page, back to page, then straight to 10 and 12. Page
  // down at the end and line up at the start must not move it.
  struct Case {
    WPARAM request;
    int top;
  } cases[] = {
      {SB_LINEDOWN, 1},        {SB_PAGEDOWN, 1 + page},         {SB_LINEUP, page},
      {MAKEWPARAM(SB_THUMBTRACK, 10), 10}, {MAKEWPARAM(SB_THUMBPOSITION, 12), 12}, {SB_BOTTOM, 40 - page},
      {SB_PAGEDOWN, 40 - page}, {SB_TOP, 0},                      {SB_LINEUP, 0},
  };
  for (const Case& c : cases) {
    SendMessage(list_, WM_VSCROLL, c.request, 0);
    // For the two thumb requests the wanted row is in the high word, so only the low word, the
    // request itself, is printed when a check fails.
    EXPECT_EQ(SendMessage(list_, LVM_GETTOPINDEX, 0, 0), c.top) << LOWORD(c.request);
    EXPECT_EQ(GetScrollPos(list_, SB_VERT), c.top);
    EXPECT_EQ(subItemRect(c.top, 0).top, headerBottom);  // the top row is drawn under the header
    LVHITTESTINFO hit{{10, headerBottom + rowHeight / 2}, 0, -1, 0};
    // A point half a row below the header must hit the top row, so hit testing has to take the
    // scrolling into account too.
    EXPECT_EQ(SendMessage(list_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), c.top);
  }
  // The wheel distance is signed and sits in the high word. One notch towards the user moves three
  // rows down, from 0, where the table ended, to 3.
  SendMessage(list_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(SendMessage(list_, LVM_GETTOPINDEX, 0, 0), 3);

  // The bar's own arrow, pressed with the mouse.
  RECT onScreen{};
  GetWindowRect(list_, &onScreen);
  click(list_, 0, 0);  // focus, so the press below is the only scroll
  // Four pixels in from the lower right corner of the window. No horizontal bar is shown yet, so
  // the vertical bar's down arrow reaches right into that corner.
  const POINT downArrow{onScreen.right - 4, onScreen.bottom - 4};
  pf::injectMouse(WM_LBUTTONDOWN, downArrow, MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, downArrow);
  pf::pumpUntilIdle();
  EXPECT_EQ(SendMessage(list_, LVM_GETTOPINDEX, 0, 0), 4);

  // Sideways the cells and the header move together.
  SendMessage(list_, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(300, 0));
  // Screen rectangles of the header window before and after, because scrolling sideways moves that
  // window itself.
  RECT headerBefore{}, headerAfter{};
  GetWindowRect(header_, &headerBefore);
  SendMessage(list_, WM_HSCROLL, SB_LINERIGHT, 0);
  // The size of a sideways step isn't fixed here. It is read back from the bar, and cells and
  // header must both have moved by just that much.
  const int moved = GetScrollPos(list_, SB_HORZ);
  EXPECT_GT(moved, 0);
  EXPECT_EQ(subItemRect(4, 1).left, 80 - moved);
  GetWindowRect(header_, &headerAfter);
  EXPECT_EQ(headerAfter.left, headerBefore.left - moved);
  RECT client{};
  GetClientRect(list_, &client);
  SendMessage(list_, WM_HSCROLL, SB_RIGHT, 0);
  // The furthest position is the total width of 460 less the visible part, so no empty strip opens
  // up on the right.
  EXPECT_EQ(GetScrollPos(list_, SB_HORZ), 460 - client.right);
  EXPECT_EQ(subItemRect(4, 2).right, client.right);  // the last column ends at the client's edge
  // LVM_SCROLL takes a distance in pixels. One far too large to the left stops at 0 instead of
  // moving the columns past the edge.
  SendMessage(list_, LVM_SCROLL, static_cast<WPARAM>(-10000), 0);
  EXPECT_EQ(subItemRect(4, 0).left, 0);
}

}  // namespace
