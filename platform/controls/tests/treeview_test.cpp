// The tree view: inserting after a sibling, navigation, expansion (refused by the parent),
// selection notifications, geometry, hit-testing, item height, and the scroll bars kept through
// the scroll table.
#include <windows.h>

#include <gtest/gtest.h>

#include "notify_parent.h"
#include "pf/user.h"
#include "scroll_recorder.h"

namespace {

// Drives the tree view through window messages and injected input, against a real control whose
// parent window records notifications. SetUp builds a fresh 200 by 200 tree for each test, and the
// helpers wrap the insert, navigation and rectangle messages. Results are read back through the
// same messages, from the notification codes the parent heard and from the scroll bars. The
// parent's answer hook lets a test refuse an action. The fixed pixel values rest on the tree's
// size and its default indent of 19.
class TreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_ = CreateWindowEx(0, WC_TREEVIEW, "",
                           WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                           0, 0, 200, 200, parent_.hwnd, reinterpret_cast<HMENU>(9), nullptr, nullptr);
    ASSERT_NE(tree_, nullptr);
  }
  // The state bits double as their own mask, so TVIS_BOLD sets just that bit and the default 0
  // changes no state. A null result means the tree refused the insertion.
  HTREEITEM insert(const char* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST, LPARAM data = 0,
                   UINT state = 0) {
    TVINSERTSTRUCT in{};
    in.hParent = parent;
    in.hInsertAfter = after;
    in.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
    in.item.pszText = const_cast<LPSTR>(text);
    in.item.lParam = data;
    in.item.state = state;
    in.item.stateMask = state;
    return reinterpret_cast<HTREEITEM>(SendMessage(tree_, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
  }
  HTREEITEM next(HTREEITEM item, UINT code) {
    return reinterpret_cast<HTREEITEM>(SendMessage(tree_, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  // TVM_GETITEMRECT reads the item handle from the first bytes of the RECT that receives the
  // answer, so the handle is written there first. When the result is false, r still holds that
  // handle and is no rectangle.
  bool rect(HTREEITEM item, RECT& r, bool textOnly) {
    *reinterpret_cast<HTREEITEM*>(&r) = item;
    return SendMessage(tree_, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&r)) != 0;
  }

  NotifyParent parent_;
  HWND tree_ = nullptr;
};

TEST_F(TreeViewTest, NavigatesInsertsAfterSiblingsAndExpands) {
  HTREEITEM games = insert("游戏", TVI_ROOT, TVI_LAST, 1, TVIS_BOLD);
  HTREEITEM chess = insert("象棋", games, TVI_LAST, 2);
  // TVI_FIRST puts this ahead of chess, giving cards, chess; the next insertion then makes it
  // cards, go, chess.
  HTREEITEM cards = insert("斗地主", games, TVI_FIRST, 3);
  HTREEITEM go = insert("围棋", games, cards, 4);  // between 斗地主 and 象棋
  HTREEITEM rooms = insert("房间", TVI_ROOT, TVI_LAST, 5);
  // rooms exists but sits at the top level, so it can't mark a place under games. The refused item
  // must not be counted either, hence 5 below.
  EXPECT_EQ(insert("x", games, rooms), nullptr);  // not a sibling under that parent
  EXPECT_EQ(SendMessage(tree_, TVM_GETCOUNT, 0, 0), 5);

  EXPECT_EQ(next(nullptr, TVGN_ROOT), games);
  EXPECT_EQ(next(games, TVGN_CHILD), cards);
  EXPECT_EQ(next(cards, TVGN_NEXT), go);
  EXPECT_EQ(next(go, TVGN_NEXT), chess);
  EXPECT_EQ(next(chess, TVGN_NEXT), nullptr);
  EXPECT_EQ(next(go, TVGN_PARENT), games);
  EXPECT_EQ(next(games, TVGN_PARENT), nullptr);
  EXPECT_EQ(next(nullptr, TVGN_FIRSTVISIBLE), games);
  EXPECT_EQ(next(games, TVGN_NEXTVISIBLE), rooms);  // collapsed: its children are hidden

  RECT r{};
  // A row inside a collapsed parent has no position, so the call fails until games is expanded.
  EXPECT_FALSE(rect(go, r, false));
  ASSERT_TRUE(SendMessage(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(games)));
  EXPECT_EQ(next(games, TVGN_NEXTVISIBLE), cards);
  EXPECT_TRUE(rect(go, r, false));
  auto codes = parent_.codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), static_cast<UINT>(TVN_ITEMEXPANDINGA)), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), static_cast<UINT>(TVN_ITEMEXPANDEDA)), codes.end());

  // A nonzero answer to the "expanding" notification refuses the change, for collapsing as well as
  // for expanding. cards must therefore still follow games below.
  parent_.answer = [](NMHDR* nm) -> LRESULT { return nm->code == TVN_ITEMEXPANDINGA; };
  EXPECT_FALSE(SendMessage(tree_, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(games)));
  EXPECT_TRUE(SendMessage(tree_, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(games)) ==
              reinterpret_cast<LRESULT>(cards));
  parent_.answer = nullptr;

  TVITEM item{};
  item.mask = TVIF_STATE | TVIF_PARAM | TVIF_HANDLE | TVIF_CHILDREN;
  item.hItem = games;
  // Expanding also sets TVIS_EXPANDEDONCE. This mask keeps that bit out of the answer, so the
  // exact comparison below holds.
  item.stateMask = TVIS_BOLD | TVIS_EXPANDED;
  ASSERT_TRUE(SendMessage(tree_, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(item.state, static_cast<UINT>(TVIS_BOLD | TVIS_EXPANDED));
  EXPECT_EQ(item.lParam, 1);
  EXPECT_EQ(item.cChildren, 1);

  // Takes games and its three children, so the count falls from 5 to 1.
  EXPECT_TRUE(SendMessage(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(games)));
  EXPECT_EQ(SendMessage(tree_, TVM_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(next(nullptr, TVGN_ROOT), rooms);
  item.hItem = chess;  // gone with its parent
  EXPECT_FALSE(SendMessage(tree_, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
}

TEST_F(TreeViewTest, GeometryHitTestingAndSelectionByMouse) {
  HTREEITEM top = insert("Top");
  HTREEITEM child = insert("Child", top);
  HTREEITEM other = insert("Other");
  // A fixed height makes the row positions independent of the font: top is row 0 at 0 to 20, and
  // other is row 1 at 20 to 40 while child is folded away.
  SendMessage(tree_, TVM_SETITEMHEIGHT, 20, 0);
  EXPECT_EQ(SendMessage(tree_, TVM_GETITEMHEIGHT, 0, 0), 20);
  RECT row{}, label{};
  ASSERT_TRUE(rect(other, row, false));
  ASSERT_TRUE(rect(other, label, true));
  EXPECT_EQ(row.top, 20);
  EXPECT_EQ(row.bottom, 40);
  EXPECT_EQ(row.left, 0);
  EXPECT_EQ(row.right, 200);
  EXPECT_EQ(label.left, 19);  // one indent for the root's lines and buttons
  EXPECT_GT(label.right, label.left);

  // y 25 divided by the height of 20 gives row 1, which is other.
  TVHITTESTINFO hit{{label.left + 2, 25}, 0, nullptr};
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), other);
  EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_ONITEMLABEL));
  // x 9 lies in the button column, 0 to 19, of row 0. The hit counts as a button because top has a
  // child.
  hit.pt = POINT{9, 5};
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), top);
  EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_ONITEMBUTTON));
  hit.pt = POINT{150, 5};
  SendMessage(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_ONITEMRIGHT));
  // y 150 would be row 7, but just two rows are shown, so no item is hit although the point is
  // inside the window.
  hit.pt = POINT{20, 150};
  EXPECT_EQ(SendMessage(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
  EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_NOWHERE));

  // A click on the button expands; a click on a label selects, with NM_CLICK after.
  auto clickAt = [this](int x, int y) {
    // Injected mouse input takes screen coordinates. Pumping until idle lets the tree handle both
    // events before the test looks at the result.
    POINT p{x, y};
    ClientToScreen(tree_, &p);
    pf::injectMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
    pf::injectMouse(WM_LBUTTONUP, p);
    pf::pumpUntilIdle();
  };
  clickAt(9, 5);
  EXPECT_EQ(next(top, TVGN_NEXTVISIBLE), child);
  // Drops the notifications of the earlier steps, so that index 0 below is the first one caused by
  // the label click.
  parent_.heard.clear();
  ASSERT_TRUE(rect(child, label, true));
  clickAt(label.left + 2, (label.top + label.bottom) / 2);
  EXPECT_EQ(next(nullptr, TVGN_CARET), child);
  auto codes = parent_.codes();
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes[0], static_cast<UINT>(TVN_SELCHANGINGA));
  EXPECT_EQ(codes[1], static_cast<UINT>(TVN_SELCHANGEDA));
  EXPECT_EQ(codes[2], static_cast<UINT>(NM_CLICK));

  // Collapsing the parent moves the selection up to it; EnsureVisible opens it again.
  ASSERT_TRUE(SendMessage(tree_, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(top)));
  EXPECT_EQ(next(nullptr, TVGN_CARET), top);
  ASSERT_TRUE(SendMessage(tree_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(child)));
  EXPECT_EQ(next(top, TVGN_NEXTVISIBLE), child);
  // Keys walk the visible items.
  SetFocus(tree_);
  // Opening the branch again left the selection on top, so the first Down reaches child and the
  // second reaches other.
  pf::injectKey(VK_DOWN, true);
  pf::pumpUntilIdle();
  EXPECT_EQ(next(nullptr, TVGN_CARET), child);
  pf::injectKey(VK_DOWN, true);
  pf::pumpUntilIdle();
  EXPECT_EQ(next(nullptr, TVGN_CARET), other);
}

TEST_F(TreeViewTest, ShowsItsRowsOnItsBarsAndScrollsThemThroughTheScrollTable) {
  tq::ScrollRecorder recorder;
  HTREEITEM games = insert("游戏");
  for (int i = 0; i < 30; ++i) insert("房间", games);
  EXPECT_FALSE(tq::hasBar(tree_, SB_VERT));  // the rooms are folded away
  SendMessage(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(games));
  EXPECT_TRUE(tq::ScrollRecorder::saw("SetScrollInfo", tree_, SB_VERT));
  ASSERT_TRUE(tq::hasBar(tree_, SB_VERT));
  // The row height comes from the font here, so the page size is asked for rather than assumed.
  const int page = static_cast<int>(SendMessage(tree_, TVM_GETVISIBLECOUNT, 0, 0));
  SCROLLINFO v = tq::scrollInfoOf(tree_, SB_VERT);
  // games and its 30 children make 31 rows, numbered 0 to 30.
  EXPECT_EQ(v.nMax, 30);
  EXPECT_EQ(static_cast<int>(v.nPage), page);

  auto firstVisible = [&] { return next(nullptr, TVGN_FIRSTVISIBLE); };
  // Finds the first shown row by walking from the root and counting steps. This checks the view
  // itself, separately from the position the scroll bar reports.
  auto topRow = [&] {
    HTREEITEM shown = firstVisible();
    int row = 0;
    for (HTREEITEM i = next(nullptr, TVGN_ROOT); i && i != shown; i = next(i, TVGN_NEXTVISIBLE)) ++row;
    return row;
  };
  // The cases run in order, each starting where the last one ended. With a page of 10 the tops are
  // 1, 11, 5, 21, 21, 18 and 0: the second line down is stopped at the end, and one wheel notch
  // goes back 3 rows. The page-down figure needs 1 + page to be at most 31 - page, so a page of up
  // to 15 rows.
  struct Case {
    UINT message;
    WPARAM request;
    int top;
  } cases[] = {
      {WM_VSCROLL, SB_LINEDOWN, 1},
      {WM_VSCROLL, SB_PAGEDOWN, 1 + page},
      {WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5), 5},
      {WM_VSCROLL, SB_BOTTOM, 31 - page},
      {WM_VSCROLL, SB_LINEDOWN, 31 - page},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 28 - page},
      {WM_VSCROLL, SB_TOP, 0},
  };
  for (const Case& c : cases) {
    SendMessage(tree_, c.message, c.request, 0);
    EXPECT_EQ(topRow(), c.top) << LOWORD(c.request);
    EXPECT_EQ(GetScrollPos(tree_, SB_VERT), c.top);
  }
  SendMessage(tree_, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 4), 0);
  RECT r{};
  ASSERT_TRUE(rect(firstVisible(), r, false));
  EXPECT_EQ(r.top, 0);  // the first visible item is drawn at the top
  // x 30 is left of where a child's label starts, at 38, but a hit in the indent still names the
  // row's item.
  TVHITTESTINFO hit{{30, 2}, 0, nullptr};
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), firstVisible());

  // Folding the rows away again hides the bar and brings the view back to the top.
  SendMessage(tree_, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(games));
  // One row is left, so the largest possible top is 0 and the view has to return there.
  EXPECT_FALSE(tq::hasBar(tree_, SB_VERT));
  EXPECT_EQ(firstVisible(), games);
}

TEST_F(TreeViewTest, AWideLabelBringsTheHorizontalBarAndScrollsSideways) {
  HTREEITEM games = insert("游戏");
  EXPECT_FALSE(tq::hasBar(tree_, SB_HORZ));
  HTREEITEM wide = insert("一个很长很长的房间名字, 比这棵树的宽度还要长得多", games);
  // Hidden rows don't count towards the width, so the bar appears with the expansion and not with
  // the insertion.
  SendMessage(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(games));
  ASSERT_TRUE(tq::hasBar(tree_, SB_HORZ));
  RECT label{}, client{};
  ASSERT_TRUE(rect(wide, label, true));
  GetClientRect(tree_, &client);
  SCROLLINFO h = tq::scrollInfoOf(tree_, SB_HORZ);
  // The view isn't scrolled yet, so the label's right edge equals the content width; positions
  // count from 0, hence the minus 1.
  EXPECT_EQ(h.nMax, label.right - 1);  // the widest label's end
  EXPECT_EQ(static_cast<int>(h.nPage), client.right);

  SendMessage(tree_, WM_HSCROLL, SB_LINERIGHT, 0);
  // The test doesn't fix the size of a sideways step; it takes the distance moved and expects the
  // label to shift left by as much.
  const int moved = GetScrollPos(tree_, SB_HORZ);
  EXPECT_GT(moved, 0);
  RECT shifted{};
  ASSERT_TRUE(rect(wide, shifted, true));
  EXPECT_EQ(shifted.left, label.left - moved);
  SendMessage(tree_, WM_HSCROLL, SB_RIGHT, 0);
  ASSERT_TRUE(rect(wide, shifted, true));
  // At the far right the offset is content width minus client width. With 300 and 200 that is 100,
  // which puts the label's end at 200, the client's edge.
  EXPECT_EQ(shifted.right, client.right);
  // A shorter text gives the room back.
  TVITEM item{};
  item.mask = TVIF_TEXT;
  item.hItem = wide;
  item.pszText = const_cast<LPSTR>("短");
  SendMessage(tree_, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
  // The content now fits, so the offset must fall back to 0 as well, which the label's original
  // left edge confirms below.
  EXPECT_FALSE(tq::hasBar(tree_, SB_HORZ));
  ASSERT_TRUE(rect(wide, shifted, true));
  EXPECT_EQ(shifted.left, label.left);
}

}  // namespace
