// The skinned list: rows inserted, found, updated, deleted and sorted by their data pointers,
// column clicks sorting by mouse, locked columns, the skinned header and rows drawn in the skin's
// colours at two skin colours, and the skinned scroll bar attached.
#include "SkinFixture.h"
#include "SkinListCtrl.h"
#include "SkinScrollEngine.h"

#include <string>
#include <vector>

#include "Resource.h"

using namespace chromeset_test;

namespace {

struct Player {
  std::string name, score, level, nick;
};

class TestList : public CSkinListCtrl {
 public:
  using CSkinListCtrl::m_bAscendSort;
  using CSkinListCtrl::m_SkinHeaderCtrl;
  using CSkinListCtrl::m_SkinScrollBar;

 protected:
  void ConstructString(void* pItemData, WORD wColumnIndex, LPSTR pszString, WORD wMaxCount) override {
    const auto* p = static_cast<const Player*>(pItemData);
    const std::string* fields[] = {&p->name, &p->score, &p->level, &p->nick};
    if (wColumnIndex < 4) lstrcpynA(pszString, fields[wColumnIndex]->c_str(), wMaxCount);
  }
};

class CHost : public CWnd {};

constexpr int kListX = 10, kListY = 10, kListW = 360, kListH = 200;
const int kWidths[] = {80, 60, 70, 90};

class SkinListTest : public SkinFixture {
 protected:
  CHost host;
  TestList list;
  Player a{"alpha", "30", "b", "zed"}, b{"bravo", "10", "c", "kay"}, c{"charlie", "20", "a", "may"};

  void SetUp() override {
    SkinFixture::SetUp();
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LVS_REPORT | LVS_OWNERDRAWFIXED,
                            CRect(kListX, kListY, kListX + kListW, kListY + kListH), &host, 7));
  }
  void TearDown() override {
    host.DestroyWindow();
    SkinFixture::TearDown();
  }
  void addColumns() {
    const char* titles[] = {"名字", "分数", "等级", "昵称"};
    for (int i = 0; i < 4; ++i) list.InsertColumn(i, titles[i], LVCFMT_LEFT, kWidths[i]);
  }
  std::vector<std::string> column(int nColumn) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetItemCount(); ++i) out.push_back(std::string(list.GetItemText(i, nColumn)));
    return out;
  }
  HWND header() { return list.GetHeaderCtrl()->GetSafeHwnd(); }
  void clickHeader(int x) { click(header(), x, 8); }
  void dragHeader(int from, int to) {
    mouse(WM_MOUSEMOVE, header(), from, 8);
    mouse(WM_LBUTTONDOWN, header(), from, 8, MK_LBUTTON);
    mouse(WM_MOUSEMOVE, header(), to, 8, MK_LBUTTON);
    mouse(WM_LBUTTONUP, header(), to, 8);
  }
  // A pixel of the host at a point of the list's client area.
  COLORREF listPixel(int x, int y) {
    POINT p{x, y};
    MapWindowPoints(list.GetSafeHwnd(), host.GetSafeHwnd(), &p, 1);
    return shownPixel(host.GetSafeHwnd(), p.x, p.y);
  }
};

TEST_F(SkinListTest, CreationSkinsTheListItsHeaderAndItsScrollBar) {
  EXPECT_TRUE(SkinSB_IsValid(list.GetSafeHwnd()));
  EXPECT_EQ(list.GetExtendedStyle(), 0x462u);
  EXPECT_EQ(list.GetBkColor(), CSkinListCtrl::m_SkinAttribute.m_crListBK);
  EXPECT_EQ(list.GetTextBkColor(), CSkinListCtrl::m_SkinAttribute.m_crListBK);
  EXPECT_EQ(list.GetTextColor(), CSkinListCtrl::m_SkinAttribute.m_crListTX);
  EXPECT_EQ(list.m_SkinHeaderCtrl.GetSafeHwnd(), header());
  EXPECT_EQ(CWnd::FromHandlePermanent(header()), &list.m_SkinHeaderCtrl);
  // The header's font: 13 points of 宋体 by default, then what SetItemHeight asks for.
  LOGFONT lf{};
  auto headerFont = [&] {
    HFONT font = reinterpret_cast<HFONT>(::SendMessage(header(), WM_GETFONT, 0, 0));
    EXPECT_TRUE(font);
    GetObject(font, sizeof(lf), &lf);
    return lf.lfHeight;
  };
  EXPECT_EQ(headerFont(), -MulDiv(13, 96, 72));
  auto headerHeight = [&] {
    CRect rc;
    list.m_SkinHeaderCtrl.GetWindowRect(&rc);
    return rc.Height();
  };
  list.InsertColumn(0, "名字", LVCFMT_LEFT, 80);  // the list lays its header out again
  const int height13 = headerHeight();
  list.m_SkinHeaderCtrl.SetItemHeight(180);
  EXPECT_EQ(headerFont(), -MulDiv(18, 96, 72));
  list.InsertColumn(1, "分数", LVCFMT_LEFT, 60);
  EXPECT_GT(headerHeight(), height13);  // the header's height follows its font

  // An existing list view subclassed by the class is skinned the same way.
  HWND raw = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 100, 100, host.GetSafeHwnd(),
                            nullptr, nullptr, nullptr);
  TestList subclassed;
  ASSERT_TRUE(subclassed.SubclassWindow(raw));
  EXPECT_TRUE(SkinSB_IsValid(raw));
  EXPECT_EQ(subclassed.GetExtendedStyle(), 0x462u);
  EXPECT_EQ(CWnd::FromHandlePermanent(subclassed.GetHeaderCtrl()->GetSafeHwnd()), &subclassed.m_SkinHeaderCtrl);
  subclassed.DestroyWindow();
}

TEST_F(SkinListTest, RowsAreInsertedFoundUpdatedAndDeletedByTheirData) {
  list.InsertDataItem(&a);  // no columns yet: nothing
  EXPECT_EQ(list.GetItemCount(), 0);
  addColumns();
  list.InsertDataItem(nullptr);
  EXPECT_EQ(list.GetItemCount(), 0);
  list.InsertDataItem(&a);
  list.InsertDataItem(&b);
  list.InsertDataItem(&a);  // the same data twice: two rows
  ASSERT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(column(0), (std::vector<std::string>{"alpha", "bravo", "alpha"}));
  EXPECT_EQ(column(3), (std::vector<std::string>{"zed", "kay", "zed"}));
  EXPECT_EQ(list.GetItemData(1), reinterpret_cast<DWORD_PTR>(&b));

  a.score = "99";
  list.UpdateDataItem(&a);  // the first row of a
  EXPECT_EQ(column(1), (std::vector<std::string>{"99", "10", "30"}));
  list.UpdateDataItem(&c);  // no row: nothing
  EXPECT_EQ(list.GetItemCount(), 3);
  list.DeleteDataItem(&a);
  EXPECT_EQ(column(1), (std::vector<std::string>{"10", "30"}));
  list.DeleteDataItem(&c);
  EXPECT_EQ(list.GetItemCount(), 2);
}

TEST_F(SkinListTest, ColumnClicksSortDescendingFirstAndThenReverse) {
  addColumns();
  for (Player* p : {&a, &b, &c}) list.InsertDataItem(p);
  clickHeader(kWidths[0] + kWidths[1] + 10);  // column 2: descending
  EXPECT_EQ(column(2), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_TRUE(list.m_bAscendSort);
  clickHeader(10);  // column 0: ascending
  EXPECT_EQ(column(0), (std::vector<std::string>{"alpha", "bravo", "charlie"}));
  clickHeader(10);  // column 0 again: descending
  EXPECT_EQ(column(0), (std::vector<std::string>{"charlie", "bravo", "alpha"}));
  // By the nickname column, in the current direction (ascending), which stays.
  list.SortListByNickName();
  EXPECT_EQ(column(3), (std::vector<std::string>{"kay", "may", "zed"}));
  list.SortListByNickName();
  EXPECT_EQ(column(3), (std::vector<std::string>{"kay", "may", "zed"}));
  EXPECT_TRUE(list.m_bAscendSort);
  // Rows keep their data through the sorts.
  EXPECT_EQ(list.GetItemData(0), reinterpret_cast<DWORD_PTR>(&b));
}

TEST_F(SkinListTest, LockedColumnsCannotBeResized) {
  addColumns();
  list.m_SkinHeaderCtrl.SetLockCount(2);
  dragHeader(kWidths[0], kWidths[0] + 30);
  EXPECT_EQ(list.GetColumnWidth(0), kWidths[0]);
  const int divider1 = kWidths[0] + kWidths[1];
  dragHeader(divider1, divider1 + 30);
  EXPECT_EQ(list.GetColumnWidth(1), kWidths[1]);
  const int divider2 = divider1 + kWidths[2];
  dragHeader(divider2, divider2 + 30);
  EXPECT_EQ(list.GetColumnWidth(2), kWidths[2] + 30);
  list.m_SkinHeaderCtrl.SetLockCount(0);
  dragHeader(kWidths[0], kWidths[0] + 20);
  EXPECT_EQ(list.GetColumnWidth(0), kWidths[0] + 20);
}

TEST_F(SkinListTest, TheRowsAreOnTheSkinnedBarAndItsThumbScrollsThem) {
  addColumns();
  std::vector<Player> many(60, a);
  for (Player& p : many) list.InsertDataItem(&p);
  pf::pumpUntilIdle();
  const int perPage = list.GetCountPerPage();
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(list.GetSafeHwnd(), SB_VERT, &si));
  EXPECT_EQ(si.nMax, 59);
  EXPECT_EQ(si.nPage, static_cast<UINT>(perPage));
  EXPECT_TRUE(list.GetStyle() & WS_VSCROLL);

  // The skinned down arrow moves one row; dragging the thumb to the end shows the last page.
  CRect rcList;
  list.GetWindowRect(&rcList);
  const POINT arrow{rcList.right - 8, rcList.bottom - 8};
  clickAt(arrow);
  EXPECT_EQ(list.GetTopIndex(), 1);
  EXPECT_EQ(GetScrollPos(list.GetSafeHwnd(), SB_VERT), 1);
  const tagSkinSBLayout layout = skinsb::LayoutOf(*skinsb::StateOf(list.GetSafeHwnd()), SB_VERT);
  const POINT thumb{rcList.right - 8, (layout.nThumbStart + layout.nThumbEnd) / 2};
  dragAt(thumb, POINT{thumb.x, rcList.bottom + 50});
  EXPECT_EQ(list.GetTopIndex(), 60 - perPage);
  EXPECT_EQ(GetScrollPos(list.GetSafeHwnd(), SB_VERT), 60 - perPage);
}

TEST_F(SkinListTest, RowsAndHeaderAreDrawnInTheSkinsColours) {
  addColumns();
  for (Player* p : {&a, &b, &c}) list.InsertDataItem(p);
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  list.Invalidate();
  list.UpdateWindow();
  CRect row0, row1, row2;
  ASSERT_TRUE(list.GetItemRect(0, &row0, LVIR_BOUNDS));
  ASSERT_TRUE(list.GetItemRect(1, &row1, LVIR_BOUNDS));
  ASSERT_TRUE(list.GetItemRect(2, &row2, LVIR_BOUNDS));
  const int right = kWidths[0] + kWidths[1] + kWidths[2] + kWidths[3] - 4;  // past every cell's text
  EXPECT_EQ(listPixel(right, row0.CenterPoint().y), RGB(0xE5, 0xF9, 0xFF));
  EXPECT_EQ(listPixel(right, row1.CenterPoint().y), RGB(0xD4, 0xD0, 0xC8));
  EXPECT_EQ(listPixel(right, row2.CenterPoint().y), RGB(0xE5, 0xF9, 0xFF));
  // Below the last row the list's background; the cell text starts 5 pixels in.
  const COLORREF background = CSkinListCtrl::m_SkinAttribute.m_crListBK;
  EXPECT_EQ(listPixel(20, row2.bottom + 10), background);
  bool inked = false;
  for (int x = row0.left; x < row0.left + 5; ++x)
    for (int y = row0.top; y < row0.bottom; ++y) inked = inked || listPixel(x, y) != RGB(0xE5, 0xF9, 0xFF);
  EXPECT_FALSE(inked);

  // The header: the middle piece stretched behind each item, the edge pieces at its ends.
  CRect item1;
  list.m_SkinHeaderCtrl.GetItemRect(1, &item1);
  auto headerPixel = [&](int x, int y) {
    POINT p{x, y};
    MapWindowPoints(header(), host.GetSafeHwnd(), &p, 1);
    return shownPixel(host.GetSafeHwnd(), p.x, p.y);
  };
  const int height = item1.Height();
  const COLORREF middleTop = CSkinListCtrl::m_SkinAttribute.m_SkinImageM.GetPixel(3, 0);
  EXPECT_EQ(headerPixel(item1.left, 2), CSkinListCtrl::m_SkinAttribute.m_SkinImageL.GetPixel(0, 2 * 20 / height));
  EXPECT_EQ(headerPixel(item1.right - 1, 2), CSkinListCtrl::m_SkinAttribute.m_SkinImageR.GetPixel(0, 2 * 20 / height));
  EXPECT_EQ(headerPixel(item1.left + 4, 0), middleTop);
  EXPECT_EQ(middleTop, bitmapPixel(IDB_HEADER_M, 3, 0));
  const int pastColumns = kWidths[0] + kWidths[1] + kWidths[2] + kWidths[3] + 10;  // no item there
  EXPECT_EQ(headerPixel(pastColumns, 0), middleTop);

  // Another skin colour recolours the header pieces and the header is drawn again.
  skin(120);
  EXPECT_EQ(headerPixel(item1.left + 4, 0), bitmapPixel(IDB_HEADER_M, 3, 0, 120));
  EXPECT_NE(bitmapPixel(IDB_HEADER_M, 3, 0, 120), middleTop);
  EXPECT_EQ(listPixel(right, row0.CenterPoint().y), RGB(0xE5, 0xF9, 0xFF));
}

}  // namespace
