// The user list fed from Ranklore's user managers (bound by name) as a room feeds it: the
// server's columns and their texts, the icon and experience cells, row colours, rows following
// the manager's events, insert positions, sorting by every column with the own user on top, a
// game table's users on chairs, the interfaces it takes, the focus rule and the window's end.
#include "BoxProbe.h"
#include "ChatWindows.h"
#include "ComponentHelper.h"
#include "UserItemElement.h"
#include "UserListControl.h"
#include "UserListFeeder.h"

#include <atlimage.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using panekit_test::Host;
using panekit_test::shownPixel;
using panekit_test::SkinnedTest;

// The list with its protected parts in reach.
class TestUserList : public CUserListControl {
 public:
  using CUserListControl::m_ColorUserList;
  using CUserListControl::m_SkinHeaderCtrl;

  // Sorts as a column click would, in the direction given.
  void Sort(WORD wColumn, bool bAscend) {
    // SortItems hands its callback a single caller value, so the column and direction travel in
    // these two members and must be set before the call.
    m_wSortColumn = wColumn;
    m_bSortAscend = bAscend;
    // The list view passes each row's item data to the callback, here the user pointers. The
    // target type of the argument picks the static Compare out of the two overloads.
    SortItems(&TestUserList::Compare, reinterpret_cast<DWORD_PTR>(this));
  }
  // Asks the control's own comparison about one pair without moving any row. The pointers are cast
  // to LPARAM because that is the form in which the list stores them as item data.
  int Compare(IClientUserItem* p, IClientUserItem* q, WORD wColumn, bool bAscend) {
    return SortItemData(reinterpret_cast<LPARAM>(p), reinterpret_cast<LPARAM>(q), wColumn, bAscend);
  }
  // Tells where a new row would go without inserting it, so a test can check the index first and
  // insert afterwards.
  int InsertIndexOf(IClientUserItem* pItem) { return GetInsertIndex(pItem); }

 private:
  // Static, because the list view calls a plain function pointer. The sort value must be cast back
  // to exactly the type Sort cast it from, TestUserList, to give a valid pointer.
  static int CALLBACK Compare(LPARAM l1, LPARAM l2, LPARAM lSort) {
    auto* pList = reinterpret_cast<TestUserList*>(lSort);
    return pList->SortItemData(l1, l2, pList->m_wSortColumn, pList->m_bSortAscend);
  }
  WORD m_wSortColumn = 0;
  bool m_bSortAscend = true;
};

// A user record as the room fills it from the server.
struct UserRecord {
  // The tests fill records by position, so the field order matters: in {2004, 1, "大款", "", 0, 0,
  // 3, 3, 4, 2, 0, 3} the last six values are table 3, chair 3, status 4, gender 2, member order 0
  // and VIP level 3.
  DWORD dwUserID = 0, dwGameID = 0;
  const char* pszNickName = "";
  const char* pszUnderWrite = "";
  LONGLONG lScore = 0;
  DWORD dwExperience = 0;
  // Without explicit values a user has no table and no chair, so a record given only IDs and a
  // name stands for someone walking about the room.
  WORD wTableID = INVALID_TABLE, wChairID = INVALID_CHAIR;
  BYTE cbStatus = 2, cbGender = 1, cbMemberOrder = 0, cbVipLevel = 0;
  DWORD dwWin = 0, dwLost = 0, dwDraw = 0, dwFlee = 0, dwField272 = 0;

  tagUserInfo Info() const {
    // Zeroed first, so that the fields a record doesn't carry have a fixed value instead of stack
    // contents.
    tagUserInfo UserInfo{};
    UserInfo.dwUserID = dwUserID;
    UserInfo.dwGameID = dwGameID;
    // lstrcpynA copies at most NAME_LEN - 1 bytes and adds the terminator, so a longer name is cut
    // instead of running into the next field.
    lstrcpynA(UserInfo.szNickName, pszNickName, NAME_LEN);
    lstrcpynA(UserInfo.szUnderWrite, pszUnderWrite, NAME_LEN);
    UserInfo.lScore = lScore;
    UserInfo.dwExperience = dwExperience;
    UserInfo.wTableID = wTableID;
    UserInfo.wChairID = wChairID;
    UserInfo.cbUserStatus = cbStatus;
    UserInfo.cbGender = cbGender;
    UserInfo.cbMemberOrder = cbMemberOrder;
    UserInfo.cbVipLevel = cbVipLevel;
    UserInfo.dwWinCount = dwWin;
    UserInfo.dwLostCount = dwLost;
    UserInfo.dwDrawCount = dwDraw;
    UserInfo.dwFleeCount = dwFlee;
    UserInfo.dwField272 = dwField272;
    return UserInfo;
  }
};

// One zero-filled face for all users without a custom one. It is static, so the reference stays
// valid after the call.
const tagCustomFaceInfo& NoFace() {
  static const tagCustomFaceInfo Face{};
  return Face;
}

// Own-user behaviour shows only in tests that give this ID to SetMySelfUserID and also enter a
// user carrying it.
constexpr DWORD kMySelfID = 1001;

// The columns a room's server sends, in this order after the three fixed ones.
const tagColumnItem kServerColumns[] = {
    {80, UD_NICKNAME, 0, "昵称"},        {70, UD_SCORE, 0, "桔川豆"},       {100, UD_EXPERIENCE, 0, "经验"},
    {50, UD_LEVEL_NAME, 0, "等级"},      {40, UD_TABLE, 0, "桌号"},         {50, UD_USER_ID, 0, "用户"},
    {50, UD_GAME_ID, 0, "游戏ID"},       {30, UD_WIN_COUNT, 0, "胜"},       {30, UD_LOST_COUNT, 0, "输"},
    {30, UD_DRAW_COUNT, 0, "和"},        {30, UD_FLEE_COUNT, 0, "逃"},      {50, UD_WIN_RATE, 0, "胜率"},
    {50, UD_LOST_RATE, 0, "输率"},       {50, UD_DRAW_RATE, 0, "和率"},     {50, UD_FLEE_RATE, 0, "逃率"},
    {30, UD_PLAY_COUNT, 0, "总局"},      {60, UD_UNDER_WRITE, 0, "个性签名"},
};
constexpr WORD kServerColumnCount = sizeof(kServerColumns) / sizeof(kServerColumns[0]);

// The list's column showing a data ID.
int ColumnOf(BYTE cbDataDescribe) {
  // The list puts its three fixed columns first, so the second entry here, UD_SCORE, is column 4.
  // An ID that isn't in the table gives -1.
  for (WORD i = 0; i < kServerColumnCount; ++i)
    if (kServerColumns[i].cbDataDescribe == cbDataDescribe) return 3 + i;
  return -1;
}

// Member order matters: the host outlives the list placed in it, and the feeder is built over a
// list that already exists. A user entered through plaza reaches the list as an event passed on by
// the feeder.
class UserListTest : public SkinnedTest {
 protected:
  static constexpr int kListWidth = 900, kListHeight = 360;
  // The host is 40 pixels taller than the list, which leaves a free strip below it where a test
  // can put another control.
  Host host{0, 0, kListWidth, kListHeight + 40};
  CUserItemElement element;
  TestUserList list;
  CUserListFeeder feeder{list};
  // The manager's class isn't linked in: the helper loads it at run time by module and procedure
  // name, so creation can fail and SetUp has to check it.
  ComponentHelper<IPlazaUserManager> plaza{IID_IPlazaUserManager, VER_IPlazaUserManager, RANKLORE_MODULE_NAME,
                                           PLAZA_USER_MANAGER_CREATE_PROC};
  ComponentHelper<IGameLevelName> levels{IID_IGameLevelName, VER_IGameLevelName, RANKLORE_MODULE_NAME,
                                         GAME_LEVEL_NAME_CREATE_PROC};

  void SetUp() override {
    SkinnedTest::SetUp();
    ASSERT_TRUE(plaza.CreateInstance()) << plaza.GetErrorDescribe();
    ASSERT_TRUE(levels.CreateInstance()) << levels.GetErrorDescribe();
    // The second number is the experience at which a level starts: 150 and 500 both give 熟手, and
    // 熟手 ends where 高手 begins at 1000.
    const tagUserLevel table[] = {{0, 0, "新手"}, {0, 100, "熟手"}, {0, 1000, "高手"}};
    for (const auto& level : table) levels->InsertGameLevel(level);
    // From here on the manager's user events go to the list. No user may be entered before the
    // list has its window, which is attached at the end of this function.
    ASSERT_TRUE(plaza->SetUserManagerSink(&feeder));
    // The room's list is a control of its dialog: made as a list view, then subclassed.
    HWND hList = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED |
                                LVS_SHOWSELALWAYS, 0, 0, kListWidth, kListHeight, host.GetSafeHwnd(), nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(list.SubclassWindow(hList));
  }
  void TearDown() override {
    // The sink goes first, so no event of the manager can reach a list whose window is being
    // destroyed.
    plaza->SetUserManagerSink(nullptr);
    // A test may have ended the list's window itself, so the handle is checked before it is
    // destroyed.
    if (list.GetSafeHwnd()) list.DestroyWindow();
    SkinnedTest::TearDown();
  }

  void describeServerColumns() {
    // The call gets a copy, which keeps the constant table unchanged for the expectations that
    // read it later.
    tagColumnItem columns[kServerColumnCount];
    std::memcpy(columns, kServerColumns, sizeof(columns));
    // A failed ASSERT leaves only this helper. The calling test goes on, with its failure already
    // recorded.
    ASSERT_TRUE(list.SetColumnDescribe(columns, kServerColumnCount));
  }
  // Goes through the manager instead of inserting a row directly, so each use also exercises the
  // event path. The returned pointer is the one rowOf looks for in the rows' item data.
  IClientUserItem* enter(const UserRecord& record) { return plaza->ActiveUserItem(record.Info(), NoFace()); }

  std::string text(int nRow, int nColumn) { return std::string(list.GetItemText(nRow, nColumn)); }
  // Rows move when users are inserted, removed or sorted, so tests keep the user pointer and ask
  // for its row each time. A user without a row gives -1.
  int rowOf(IClientUserItem* pItem) {
    for (int i = 0; i < list.GetItemCount(); ++i)
      if (list.GetItemData(i) == reinterpret_cast<DWORD_PTR>(pItem)) return i;
    return -1;
  }
  std::vector<std::string> nickNames() {
    std::vector<std::string> names;
    // The names come from the user objects behind the rows and not from cell texts, so this works
    // without a nickname column. Each row's user must still exist.
    for (int i = 0; i < list.GetItemCount(); ++i)
      names.push_back(reinterpret_cast<IClientUserItem*>(list.GetItemData(i))->GetNickName());
    return names;
  }
  // In the list's client coordinates. For column 0, LVIR_BOUNDS would give the whole row, so the
  // tests ask only for later columns.
  CRect cellRect(int nRow, int nColumn) {
    CRect rc;
    list.GetSubItemRect(nRow, nColumn, LVIR_BOUNDS, rc);
    return rc;
  }
  // The list sits at the host's origin without a border, so its client coordinates serve as the
  // host's without conversion.
  COLORREF listPixel(int x, int y) { return shownPixel(host.GetSafeHwnd(), x, y); }
  // Whether the list shows the canvas's block at the cell's top-left corner.
  bool cellShows(int nRow, int nColumn, const CImage& reference, int cx, int cy) {
    // Pending paint messages are handled first, otherwise the pixels could still show the state
    // before the last change.
    pf::pumpUntilIdle();
    const CRect rc = cellRect(nRow, nColumn);
    // The comparison is exact and includes the background, so the reference must be filled with
    // the row's current colour and not just any colour.
    for (int j = 0; j < cy; ++j)
      for (int i = 0; i < cx; ++i)
        if (listPixel(rc.left + i, rc.top + j) != reference.GetPixel(i, j)) return false;
    return true;
  }
  void iconReference(int nImage, COLORREF crBack, CImage& reference) {
    reference.Create(20, 16, 32);
    CDC* pDC = CDC::FromHandle(reference.GetDC());
    pDC->FillSolidRect(0, 0, 20, 16, crBack);
    // Transparent drawing leaves the filled background visible around the icon, as it has to look
    // inside a coloured row.
    CUserListControl::m_ImageUserStatus.Draw(pDC, nImage, CPoint(0, 0), ILD_TRANSPARENT);
    // Pairs with GetDC above: CImage keeps its bitmap selected into the context until the last
    // user releases it.
    reference.ReleaseDC();
  }
  // Counts the pixels that differ from the background. Tests use it to prove that a reference icon
  // shows something, since an empty reference would match an empty cell.
  static int inkOf(const CImage& image, COLORREF crBack) {
    int n = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x) n += image.GetPixel(x, y) != crBack;
    return n;
  }
  // The row's background, read where no text is drawn (the nickname cell's right end).
  COLORREF rowBack(int nRow) {
    // Three pixels in from the right edge and one below the top: the left-aligned nicknames in
    // these tests are too short to reach that point of the 80-pixel column.
    const CRect rc = cellRect(nRow, ColumnOf(UD_NICKNAME));
    return listPixel(rc.right - 3, rc.top + 1);
  }
};

TEST_F(UserListTest, SubclassingSetsUpTheFixedColumnsHeaderAndImages) {
  CHeaderCtrl* pHeader = list.GetHeaderCtrl();
  ASSERT_EQ(pHeader->GetItemCount(), 3);
  // Column 0 has no width and so stays out of sight. The two 20-pixel columns after it hold the
  // flag and the status icon.
  const int widths[] = {0, 20, 20};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMN column{};
    // Preset to a letter, so the empty title expected below must really have been written by
    // GetColumn.
    char szTitle[32] = "x";
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.pszText = szTitle;
    column.cchTextMax = sizeof(szTitle);
    ASSERT_TRUE(list.GetColumn(i, &column));
    EXPECT_EQ(column.cx, widths[i]);
    EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_CENTER);
    EXPECT_STREQ(szTitle, "");
  }
  // The shared image list: 20-pixel cells, the list's small images; the list and its background.
  ASSERT_NE(CUserListControl::m_ImageUserStatus.GetSafeHandle(), nullptr);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(CUserListControl::m_ImageUserStatus, &cx, &cy);
  EXPECT_EQ(cx, 20);
  EXPECT_GE(CUserListControl::m_ImageUserStatus.GetImageCount(), 29);
  EXPECT_EQ(list.GetImageList(LVSIL_SMALL), CUserListControl::m_ImageUserStatus.GetSafeHandle());
  EXPECT_EQ(list.GetBkColor(), RGB(229, 229, 229));
  EXPECT_EQ(list.GetExtendedStyle(), 0x462u);
  // FromHandlePermanent returns only an object attached to the handle, never a temporary one, so
  // this proves that the list's own header object has taken over the header window.
  EXPECT_EQ(CWnd::FromHandlePermanent(pHeader->GetSafeHwnd()), &list.m_SkinHeaderCtrl);
  // The header's first three dividers are locked: dragging the third does nothing.
  CRect rcItem;
  pHeader->GetItemRect(2, &rcItem);
  HDITEM item{};
  item.mask = HDI_WIDTH;
  NMHEADER track{};
  // The message goes to the list because a header notifies its parent. A TRUE answer to
  // HDN_BEGINTRACK forbids the drag, FALSE lets it start.
  track.hdr = {pHeader->GetSafeHwnd(), 0, HDN_BEGINTRACKA};
  track.iItem = 2;
  track.pitem = &item;
  EXPECT_EQ(list.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&track)), TRUE);
  // No column 3 exists yet in this list. The lock depends on the index alone, so the first divider
  // after the fixed ones is let through.
  track.iItem = 3;
  EXPECT_EQ(list.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&track)), FALSE);
  // Default colours.
  const tagColorUserList& colors = list.m_ColorUserList;
  EXPECT_EQ(colors.crSelectBK, RGB(212, 208, 200));
  EXPECT_EQ(colors.crMyselfTX, RGB(29, 56, 117));
  EXPECT_EQ(colors.crField5, RGB(131, 188, 216));
  EXPECT_EQ(colors.crField6, RGB(255, 0, 0));
  EXPECT_EQ(colors.crMasterBK, RGB(190, 220, 235));
}

TEST_F(UserListTest, AListTheControlCreatesGetsTheSameSetUp) {
  // The fixture's list is subclassed onto an existing window. This one makes its window through
  // Create, and both ways must end in the same set-up.
  TestUserList created;
  ASSERT_TRUE(created.Create(WS_CHILD | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 200, 100), &host, 9));
  EXPECT_EQ(created.GetHeaderCtrl()->GetItemCount(), 3);
  EXPECT_EQ(created.GetImageList(LVSIL_SMALL), CUserListControl::m_ImageUserStatus.GetSafeHandle());
  EXPECT_EQ(created.GetBkColor(), RGB(229, 229, 229));
  created.DestroyWindow();
}

TEST_F(UserListTest, ServerColumnsAreAddedOnceAndAtMostThirtyTwo) {
  describeServerColumns();
  CHeaderCtrl* pHeader = list.GetHeaderCtrl();
  ASSERT_EQ(pHeader->GetItemCount(), 3 + kServerColumnCount);
  for (WORD i = 0; i < kServerColumnCount; ++i) {
    LVCOLUMN column{};
    char szTitle[32] = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.pszText = szTitle;
    column.cchTextMax = sizeof(szTitle);
    ASSERT_TRUE(list.GetColumn(3 + i, &column));
    EXPECT_EQ(column.cx, kServerColumns[i].wColumnWidth);
    // The server's columns are left-aligned, unlike the three centred fixed ones.
    EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
    EXPECT_STREQ(szTitle, kServerColumns[i].szColumnName);
  }
  // A second description changes nothing.
  tagColumnItem more[2] = {{40, UD_SCORE, 0, "again"}, {40, UD_NICKNAME, 0, "again"}};
  // The repeated call still reports success. Only the unchanged count shows that its two items
  // were dropped.
  EXPECT_TRUE(list.SetColumnDescribe(more, 2));
  EXPECT_EQ(pHeader->GetItemCount(), 3 + kServerColumnCount);

  // Forty items on a fresh list make 29 columns, 32 in all; a full title of 16 bytes is kept.
  TestUserList wide;
  ASSERT_TRUE(wide.Create(WS_CHILD | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 200, 100), &host, 9));
  tagColumnItem forty[40];
  for (int i = 0; i < 40; ++i) {
    forty[i] = {10, UD_SCORE, 0, {}};
    // Fills the whole title field and leaves no terminator, so the list must bound its copy by the
    // field's length. The first item, shown in column 3, becomes sixteen times the letter a.
    std::memset(forty[i].szColumnName, 'a' + i % 26, COLUMN_TITLE_LEN);
  }
  EXPECT_TRUE(wide.SetColumnDescribe(forty, 40));
  EXPECT_EQ(wide.GetHeaderCtrl()->GetItemCount(), MAX_COLUMN);
  // Larger than a title and zeroed, so characters read past the sixteenth byte would show up in
  // the comparison.
  char szTitle[40] = {};
  LVCOLUMN column{};
  column.mask = LVCF_TEXT;
  column.pszText = szTitle;
  column.cchTextMax = sizeof(szTitle);
  wide.GetColumn(3, &column);
  EXPECT_EQ(std::string(szTitle), std::string(16, 'a'));
  wide.DestroyWindow();
  // Without a window nothing can be described.
  TestUserList windowless;
  // The same two items were accepted by a list with a window, so the refusal here comes from the
  // missing window alone.
  EXPECT_FALSE(windowless.SetColumnDescribe(more, 2));
}

TEST_F(UserListTest, CellsShowTheUsersValuesByDataID) {
  describeServerColumns();
  list.SetMySelfUserID(kMySelfID);
  UserRecord record;
  record.dwUserID = 2002;
  // As a signed 32-bit number this is 4000000000 - 4294967296 = -294967296, the text expected
  // below.
  record.dwGameID = 4000000000u;  // shown as the signed number
  record.pszNickName = "桔川老王";
  record.pszUnderWrite = "今天手气不错";
  // Too large for 32 bits, so a score cut to an int on its way to the cell would show.
  record.lScore = -123456789012LL;
  record.dwExperience = 150;
  // Table numbers count from 0 inside and from 1 on screen, so this user's cell shows 5.
  record.wTableID = 4;
  // The rates are shares of all games, fled ones included: 3 + 1 + 0 + 4 = 8, so wins give 3/8 =
  // 37.50% and flights 4/8 = 50.00%.
  record.dwWin = 3;
  record.dwLost = 1;
  record.dwDraw = 0;
  record.dwFlee = 4;
  IClientUserItem* pItem = enter(record);
  ASSERT_EQ(list.GetItemCount(), 1);
  // Two texts are empty on purpose: experience is drawn as icons, and the level name has no table
  // to come from yet.
  const struct {
    BYTE cbData;
    const char* pszText;
  } cells[] = {
      {UD_NICKNAME, "桔川老王"}, {UD_SCORE, "-123456789012"}, {UD_EXPERIENCE, ""}, {UD_LEVEL_NAME, ""},
      {UD_TABLE, "5"},           {UD_USER_ID, "2002"},        {UD_GAME_ID, "-294967296"},
      {UD_WIN_COUNT, "3"},       {UD_LOST_COUNT, "1"},        {UD_DRAW_COUNT, "0"},
      {UD_FLEE_COUNT, "4"},      {UD_WIN_RATE, "37.50%"},     {UD_LOST_RATE, "12.50%"},
      {UD_DRAW_RATE, "0.00%"},   {UD_FLEE_RATE, "50.00%"},    {UD_PLAY_COUNT, "8"},
      {UD_UNDER_WRITE, "今天手气不错"},
  };
  for (const auto& cell : cells) EXPECT_EQ(text(0, ColumnOf(cell.cbData)), cell.pszText) << int(cell.cbData);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(text(0, i), "") << "fixed column " << i;

  // The level name appears once the list has a level-name table; the table number goes with the
  // room rule's bit 0x40 and for a user without a table.
  EXPECT_TRUE(list.SetGameLevelName(levels.GetInterface()));
  // A second bit is set along with the hiding one, so the list must test the single bit and not
  // compare the whole rule.
  list.SetServerRule(SERVER_RULE_HIDE_TABLE | 0x01);
  list.UpdateDataItem(pItem);
  EXPECT_EQ(text(0, ColumnOf(UD_LEVEL_NAME)), "熟手");
  EXPECT_EQ(text(0, ColumnOf(UD_TABLE)), "");
  // With the rule cleared, an empty table cell after the next event can only come from the user
  // having no table.
  list.SetServerRule(0);
  tagUserStatus standing{INVALID_TABLE, INVALID_CHAIR, 2};
  plaza->UpdateUserItemStatus(pItem, standing);
  EXPECT_EQ(text(0, ColumnOf(UD_TABLE)), "");
  EXPECT_TRUE(list.SetGameLevelName(nullptr));
  list.UpdateDataItem(pItem);
  EXPECT_EQ(text(0, ColumnOf(UD_LEVEL_NAME)), "");
  // Rates of a user without games are 0.
  tagUserScore fresh{};
  plaza->UpdateUserItemScore(pItem, fresh);
  EXPECT_EQ(text(0, ColumnOf(UD_WIN_RATE)), "0.00%");
  EXPECT_EQ(text(0, ColumnOf(UD_PLAY_COUNT)), "0");
}

TEST_F(UserListTest, IconCellsShowTheFlagAndTheStatusOfEachUser) {
  describeServerColumns();
  list.SetMySelfUserID(kMySelfID);
  // The status icon is the status minus 2, plus 6 for gender 1: status 6 gives 10 for gender 1,
  // while status 5 gives 3 for gender 2, which counts like 0. In the flag column a friend or
  // detest mark goes before the VIP level, so user 2005 shows 13 despite VIP level 10.
  const struct {
    UserRecord record;
    BYTE cbCompanion;
    int nFlag, nStatus;
  } cases[] = {
      {{kMySelfID, 1, "自己", "", 0, 0, INVALID_TABLE, INVALID_CHAIR, 2, 1}, COMPANION_FRIEND, 12, 6},  // own: no mark
      {{2001, 1, "平民", "", 0, 0, 3, 0, 6, 1}, COMPANION_NULL, 12, 10},
      {{2002, 1, "好友", "", 0, 0, 3, 1, 3, 0}, COMPANION_FRIEND, 13, 1},
      {{2003, 1, "讨厌", "", 0, 0, 3, 2, 5, 2}, COMPANION_DETEST, 14, 3},
      {{2004, 1, "大款", "", 0, 0, 3, 3, 4, 2, 0, 3}, COMPANION_NULL, 21, 2},
      {{2005, 1, "好友大款", "", 0, 0, 3, 3, 7, 1, 0, 10}, COMPANION_FRIEND, 13, 11},
  };
  std::vector<IClientUserItem*> items;
  for (const auto& c : cases) {
    IClientUserItem* pItem = enter(c.record);
    // The companion mark isn't part of the user record. It arrives as an event of its own once the
    // row exists, so the row has to redraw its flag.
    tagUserAttrib attrib{c.cbCompanion};
    plaza->UpdateUserItemAttrib(pItem, attrib);
    items.push_back(pItem);
  }
  for (size_t i = 0; i < items.size(); ++i) {
    const int nRow = rowOf(items[i]);
    ASSERT_GE(nRow, 0);
    // Read per row, because the own user's row and VIP rows may have a background different from
    // the others.
    const COLORREF crBack = rowBack(nRow);
    CImage flag, status;
    iconReference(cases[i].nFlag, crBack, flag);
    iconReference(cases[i].nStatus, crBack, status);
    // Without this check a missing icon would pass, as a blank reference equals a blank cell.
    EXPECT_GT(inkOf(flag, crBack), 10) << "flag icon " << cases[i].nFlag << " is empty";
    EXPECT_GT(inkOf(status, crBack), 10) << "status icon " << cases[i].nStatus << " is empty";
    EXPECT_TRUE(cellShows(nRow, 1, flag, 20, 16)) << cases[i].record.pszNickName << " flag " << cases[i].nFlag;
    EXPECT_TRUE(cellShows(nRow, 2, status, 20, 16)) << cases[i].record.pszNickName << " status " << cases[i].nStatus;
  }
  // A status the image list has no cell for (status 1 of gender 0) draws nothing.
  tagUserStatus odd{INVALID_TABLE, INVALID_CHAIR, 1};
  plaza->UpdateUserItemStatus(items[2], odd);
  const int nRow = rowOf(items[2]);
  const CRect rc = cellRect(nRow, 2);
  const COLORREF crBack = rowBack(nRow);
  // The cell must be plain background over the full column width and icon height, so any stray
  // icon fails the test.
  for (int y = rc.top; y < rc.top + 16; ++y)
    for (int x = rc.left; x < rc.right; ++x) ASSERT_EQ(listPixel(x, y), crBack) << x << "," << y;
}

TEST_F(UserListTest, ExperienceCellsShowTheLevelIcons) {
  describeServerColumns();
  UserRecord record;
  record.dwUserID = 2001;
  record.pszNickName = "老手";
  record.dwExperience = 65000;  // level 23
  IClientUserItem* pItem = enter(record);
  record.dwUserID = 2002;
  record.pszNickName = "新人";
  record.dwExperience = 0;
  IClientUserItem* pNew = enter(record);
  // Draws the expected cell with the element class itself, on the row's background and at the
  // column's full width of 100. The experience is read at call time, so a new reference is needed
  // after each change.
  auto expected = [&](IClientUserItem* pUser, CImage& reference) {
    reference.Create(100, 16, 32);
    CDC* pDC = CDC::FromHandle(reference.GetDC());
    pDC->FillSolidRect(0, 0, 100, 16, rowBack(rowOf(pUser)));
    element.DrawExperience(pDC, 0, 0, pUser->GetUserExperience());
    reference.ReleaseDC();
  };
  CImage old, none;
  expected(pItem, old);
  expected(pNew, none);
  EXPECT_TRUE(cellShows(rowOf(pItem), ColumnOf(UD_EXPERIENCE), old, 100, 16));
  EXPECT_TRUE(cellShows(rowOf(pNew), ColumnOf(UD_EXPERIENCE), none, 100, 16));
  // The score event redraws the cell with the new experience.
  tagUserScore score{};
  // The other score fields stay zero, so this event also resets the user's counts and score.
  score.dwExperience = 30;
  plaza->UpdateUserItemScore(pItem, score);
  CImage level2;
  expected(pItem, level2);
  EXPECT_TRUE(cellShows(rowOf(pItem), ColumnOf(UD_EXPERIENCE), level2, 100, 16));
  // The old picture must no longer fit. Otherwise the match above could hold merely because both
  // experiences look alike.
  EXPECT_FALSE(cellShows(rowOf(pItem), ColumnOf(UD_EXPERIENCE), old, 100, 16));
}

TEST_F(UserListTest, RowsAreColouredForTheSelectionVipUsersAndTheOwnUser) {
  describeServerColumns();
  list.SetMySelfUserID(kMySelfID);
  UserRecord me{kMySelfID, 1, "自己"}, plain{2001, 2, "平民"}, vip{2002, 3, "大款"};
  vip.cbVipLevel = 2;
  IClientUserItem* pMe = enter(me);
  IClientUserItem* pPlain = enter(plain);
  IClientUserItem* pVip = enter(vip);
  // A reference to the list's live colours, not a copy: its values change as soon as
  // SetColorUserList is called below.
  const tagColorUserList& colors = list.m_ColorUserList;
  EXPECT_EQ(rowBack(rowOf(pMe)), colors.crMyselfBK);
  EXPECT_EQ(rowBack(rowOf(pPlain)), colors.crNormalBK);
  EXPECT_EQ(rowBack(rowOf(pVip)), colors.crMasterBK);
  // Below the rows: the list background.
  EXPECT_EQ(listPixel(400, kListHeight - 5), colors.crNormalBK);
  // The selection outranks the VIP colours. The row stays selected until it is cleared further
  // down, so the first check with the new colours sees its selected text.
  list.SetItemState(rowOf(pVip), LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(rowBack(rowOf(pVip)), colors.crSelectBK);

  // The text colours: each row's nickname drawn in its colour.
  auto hasTextColour = [&](IClientUserItem* pUser, COLORREF crText) {
    const CRect rc = cellRect(rowOf(pUser), ColumnOf(UD_NICKNAME));
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x)
        if (listPixel(x, y) == crText) return true;
    return false;
  };
  // Starts from the current colours, so the ones not set here, such as the VIP and selection
  // backgrounds, keep their values.
  tagColorUserList own = colors;
  own.crNormalTX = RGB(0, 120, 0);
  own.crNormalBK = RGB(250, 240, 200);
  own.crMyselfTX = RGB(0, 0, 200);
  own.crMyselfBK = RGB(200, 250, 250);
  own.crSelectTX = RGB(120, 0, 120);
  own.crMasterTX = RGB(200, 0, 0);
  EXPECT_TRUE(list.SetColorUserList(own));
  EXPECT_EQ(list.GetBkColor(), own.crNormalBK);
  EXPECT_EQ(rowBack(rowOf(pPlain)), own.crNormalBK);
  EXPECT_EQ(rowBack(rowOf(pMe)), own.crMyselfBK);
  EXPECT_EQ(listPixel(400, kListHeight - 5), own.crNormalBK);
  EXPECT_TRUE(hasTextColour(pPlain, own.crNormalTX));
  EXPECT_TRUE(hasTextColour(pMe, own.crMyselfTX));
  EXPECT_TRUE(hasTextColour(pVip, own.crSelectTX));
  list.SetItemState(rowOf(pVip), 0, LVIS_SELECTED);
  EXPECT_TRUE(hasTextColour(pVip, own.crMasterTX));
  // A VIP own user takes the VIP colours.
  pMe->GetUserInfo()->cbVipLevel = 1;
  list.UpdateDataItem(pMe);
  EXPECT_EQ(rowBack(rowOf(pMe)), own.crMasterBK);
}

TEST_F(UserListTest, RowsFollowTheManagersEvents) {
  describeServerColumns();
  list.SetMySelfUserID(kMySelfID);
  UserRecord a{2001, 11, "阿明"}, b{2002, 12, "波波"}, me{kMySelfID, 10, "自己"};
  a.lScore = 100;
  IClientUserItem* pA = enter(a);
  IClientUserItem* pB = enter(b);
  // Entered last, so row 0 comes from the own-user rule and not from the order of arrival.
  IClientUserItem* pMe = enter(me);
  ASSERT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(rowOf(pMe), 0) << "the own user goes on top";

  tagUserScore score{};
  score.lScore = 987654321;
  score.dwWinCount = 1;
  score.dwExperience = 1500;
  plaza->UpdateUserItemScore(pA, score);
  EXPECT_EQ(text(rowOf(pA), ColumnOf(UD_SCORE)), "987654321");
  EXPECT_EQ(text(rowOf(pA), ColumnOf(UD_WIN_RATE)), "100.00%");

  tagUserStatus status{7, 2, US_PLAYING};
  plaza->UpdateUserItemStatus(pB, status);
  EXPECT_EQ(text(rowOf(pB), ColumnOf(UD_TABLE)), "8");
  CImage playing;
  // Built from the user's own status and gender after the event, with the default gender 1 adding
  // 6 to the index.
  iconReference(pB->GetUserStatus() + 6 * pB->GetGender() - 2, rowBack(rowOf(pB)), playing);
  EXPECT_TRUE(cellShows(rowOf(pB), 2, playing, 20, 16));

  tagUserAttrib attrib{COMPANION_FRIEND};
  plaza->UpdateUserItemAttrib(pB, attrib);
  CImage friendFlag;
  iconReference(13, rowBack(rowOf(pB)), friendFlag);
  EXPECT_TRUE(cellShows(rowOf(pB), 1, friendFlag, 20, 16));

  tagCustomFaceInfo face{};
  // Says that the whole face buffer is used. The event has to reach the row without adding or
  // removing one, as the count below shows.
  face.dwDataSize = sizeof(face.dwCustomFace);
  EXPECT_TRUE(plaza->UpdateUserCustomFace(pB, 3, face));
  EXPECT_EQ(list.GetItemCount(), 3);

  EXPECT_TRUE(plaza->DeleteUserItem(pA));
  ASSERT_EQ(list.GetItemCount(), 2);
  // The deleted user's pointer is compared only as an address here. It must not be used to reach
  // the user any more.
  EXPECT_EQ(rowOf(pA), -1);
  EXPECT_EQ(nickNames(), (std::vector<std::string>{"自己", "波波"}));
}

TEST_F(UserListTest, NewRowsGoByTheOwnUserVipUsersAndTheSortWeight) {
  describeServerColumns();
  list.SetMySelfUserID(kMySelfID);
  // Free-standing items, so that the friend mark can be set before the row is made.
  std::vector<std::unique_ptr<ComponentHelper<IClientUserItem>>> made;
  auto item = [&](UserRecord record, BYTE cbCompanion) {
    made.push_back(std::make_unique<ComponentHelper<IClientUserItem>>(IID_IClientUserItem, VER_IClientUserItem,
                                                                      RANKLORE_MODULE_NAME,
                                                                      CLIENT_USER_ITEM_CREATE_PROC));
    // An EXPECT, because ASSERT returns without a value and can't be used in a lambda that returns
    // a pointer.
    EXPECT_TRUE(made.back()->CreateInstance());
    IClientUserItem* pItem = made.back()->GetInterface();
    *pItem->GetUserInfo() = record.Info();
    // The insert position depends on the mark, and a later change of it would not show in the
    // index returned for the insertion.
    pItem->SetUserCompanion(cbCompanion);
    return pItem;
  };
  UserRecord plain{2001, 1, "平民"}, member{2002, 1, "会员"}, vip{2003, 1, "大款"}, vipFriend{2004, 1, "好友大款"},
      me{kMySelfID, 1, "自己"}, pal{2005, 1, "好友"}, gold{2006, 1, "金牌"};
  // Each member order adds 100 to the weight and the friend mark adds 1000.
  member.cbMemberOrder = 2;  // weight 200
  gold.cbMemberOrder = 5;    // weight 500
  vip.cbVipLevel = 1;
  vipFriend.cbVipLevel = 2;
  vipFriend.cbMemberOrder = 1;  // weight 1100 with the friend mark
  // Each expected index relies on the rows made by the steps before it. When gold comes with
  // weight 500, rows 0 to 2 are the own user, the friend with 1000 and the member with 200, so it
  // goes to 2.
  const struct {
    IClientUserItem* pItem;
    int nExpected;
  } steps[] = {
      {item(plain, COMPANION_NULL), 0},     // an empty list
      {item(member, COMPANION_NULL), 0},    // weight 200 before weight 0
      {item(vip, COMPANION_NULL), 2},       // a VIP who is no friend: at the end
      {item(me, COMPANION_NULL), 0},        // the own user on top
      {item(pal, COMPANION_FRIEND), 1},     // weight 1000: before the first lighter row, the own row excepted
      {item(gold, COMPANION_DETEST), 2},    // weight 500 (a detested user has no bonus)
      {item(vipFriend, COMPANION_FRIEND), 1},  // a VIP friend goes by weight: 1100
  };
  for (const auto& step : steps) {
    // Asked before the insertion, because the row itself would change the answer.
    EXPECT_EQ(list.InsertIndexOf(step.pItem), step.nExpected) << step.pItem->GetNickName();
    list.InsertDataItem(step.pItem);
  }
  EXPECT_EQ(nickNames(), (std::vector<std::string>{"自己", "好友大款", "好友", "金牌", "会员", "平民", "大款"}));
}

// Users whose values order differently in every column (see each column's expected order).
class UserListSortTest : public UserListTest {
 protected:
  void SetUp() override {
    UserListTest::SetUp();
    describeServerColumns();
    list.SetMySelfUserID(kMySelfID);
    ASSERT_TRUE(list.SetGameLevelName(levels.GetInterface()));
    // Chosen so that counts and rates disagree: C lost more games than B (5 against 4), but of 10
    // against 7, so B has the higher loss rate. C's 0xFFFF means no table and sorts after every
    // real one.
    UserRecord a{1004, 7, "阿", "b", 100, 10, 2}, b{1005, 9, "波", "d", -20, 300, 0}, c{1002, 8, "陈", "a", 3000, 120, 0xFFFF},
        d{1003, 6, "丁", "c", 50, 5000, 5}, me{kMySelfID, 99, "我", "0", 1, 1, 1};
    a.dwWin = 3, a.dwLost = 0, a.dwDraw = 2, a.dwFlee = 1;
    b.dwWin = 1, b.dwLost = 4, b.dwDraw = 0, b.dwFlee = 2;
    c.dwWin = 2, c.dwLost = 5, c.dwDraw = 3, c.dwFlee = 0;
    d.dwWin = 0, d.dwLost = 2, d.dwDraw = 4, d.dwFlee = 3;
    for (const UserRecord* pRecord : {&d, &me, &b, &a, &c}) enter(*pRecord);
  }
  // Turns the rows into a short string from top to bottom, with M for the own user. An unknown
  // name becomes a question mark and so fails any comparison.
  std::string order() {
    std::string letters;
    for (const std::string& name : nickNames()) letters += name == "阿" ? "A" : name == "波" ? "B" : name == "陈" ? "C"
                                                        : name == "丁" ? "D" : name == "我" ? "M" : "?";
    return letters;
  }
};

TEST_F(UserListSortTest, EveryColumnSortsBothWaysWithTheOwnUserOnTop) {
  // The own user is left out of the strings, as it belongs on top either way. The level-name
  // column follows experience and not the text: B with 300 and C with 120 share one level, yet C
  // comes before B.
  const struct {
    BYTE cbData;
    const char* pszAscending;
  } columns[] = {
      {UD_USER_ID, "CDAB"},   {UD_GAME_ID, "DACB"},    {UD_TABLE, "BADC"},     {UD_EXPERIENCE, "ACBD"},
      {UD_LEVEL_NAME, "ACBD"}, {UD_WIN_COUNT, "DBCA"}, {UD_LOST_COUNT, "ADBC"}, {UD_DRAW_COUNT, "BACD"},
      {UD_FLEE_COUNT, "CABD"}, {UD_WIN_RATE, "DBCA"},  {UD_LOST_RATE, "ADCB"},  {UD_DRAW_RATE, "BCAD"},
      {UD_FLEE_RATE, "CABD"},  {UD_SCORE, "BDAC"},     {UD_PLAY_COUNT, "ABDC"}, {UD_UNDER_WRITE, "CADB"},
      {UD_NICKNAME, "ABCD"},
  };
  for (const auto& column : columns) {
    // Descending must be the exact mirror of ascending for the four others. This works only
    // because no two of them tie in a compared value.
    std::string ascending = column.pszAscending, descending(ascending.rbegin(), ascending.rend());
    list.Sort(static_cast<WORD>(ColumnOf(column.cbData)), true);
    EXPECT_EQ(order(), "M" + ascending) << "ascending by " << int(column.cbData);
    list.Sort(static_cast<WORD>(ColumnOf(column.cbData)), false);
    EXPECT_EQ(order(), "M" + descending) << "descending by " << int(column.cbData);
  }
}

TEST_F(UserListSortTest, ComparisonsFollowTheRules) {
  IClientUserItem* pMe = plaza->SearchUserByUserID(kMySelfID);
  IClientUserItem* pA = plaza->SearchUserByUserID(1004);
  IClientUserItem* pB = plaza->SearchUserByUserID(1005);
  const WORD wScore = static_cast<WORD>(ColumnOf(UD_SCORE));
  // The own user wins whatever the direction; columns without an order compare equal.
  EXPECT_EQ(list.Compare(pMe, pA, wScore, true), -1);
  EXPECT_EQ(list.Compare(pMe, pA, wScore, false), -1);
  EXPECT_EQ(list.Compare(pA, pMe, wScore, false), 1);
  // Columns 0 to 2 are the fixed ones and carry no data ID, so there is no value to compare.
  EXPECT_EQ(list.Compare(pA, pB, 0, true), 0);
  EXPECT_EQ(list.Compare(pA, pB, 1, true), 0);
  EXPECT_EQ(list.Compare(pA, pB, 2, true), 0);
  EXPECT_EQ(list.Compare(pA, pB, 200, true), 0);  // beyond the columns
  // Equal values give -1.
  EXPECT_EQ(list.Compare(pA, pA, wScore, true), -1);
  // The direction flips the result even for equal values, so 0 is never returned here and the
  // order of tied rows isn't defined by the comparison.
  EXPECT_EQ(list.Compare(pA, pA, wScore, false), 1);
}

TEST_F(UserListSortTest, NicknamesPutVipUsersByLevelAndFriendsFirst) {
  // Clears away the four sorting users and leaves only the own user, who then heads both orders
  // below.
  for (DWORD id : {1002u, 1003u, 1004u, 1005u}) plaza->DeleteUserItem(plaza->SearchUserByUserID(id));
  UserRecord v1{3001, 1, "甲"}, v2{3002, 1, "乙"}, v3{3003, 1, "丙"}, f{3004, 1, "丁"}, n1{3005, 1, "阿"}, n2{3006, 1, "波"};
  // Two users share VIP level 2, so this field decides between them: 5 comes before 9 when
  // ascending.
  v1.cbVipLevel = 2, v1.dwField272 = 5;
  v2.cbVipLevel = 2, v2.dwField272 = 9;
  v3.cbVipLevel = 1;
  for (const UserRecord* pRecord : {&n2, &v1, &f, &v3, &n1, &v2}) enter(*pRecord);
  tagUserAttrib pal{COMPANION_FRIEND};
  // The mark arrives after the row was placed, so only the sorting that follows brings the friend
  // to its position.
  plaza->UpdateUserItemAttrib(plaza->SearchUserByUserID(3004), pal);
  const WORD wNick = static_cast<WORD>(ColumnOf(UD_NICKNAME));
  list.Sort(wNick, true);
  EXPECT_EQ(nickNames(), (std::vector<std::string>{"我", "丁", "阿", "波", "丙", "甲", "乙"}));
  // VIP users follow the direction and move to the front. The friend stays ahead of the ordinary
  // users in both directions, but behind the VIP users here.
  list.Sort(wNick, false);
  EXPECT_EQ(nickNames(), (std::vector<std::string>{"我", "乙", "甲", "丙", "丁", "波", "阿"}));
  // The friend rule ignores the direction.
  IClientUserItem* pF = plaza->SearchUserByUserID(3004);
  IClientUserItem* pN = plaza->SearchUserByUserID(3005);
  EXPECT_EQ(list.Compare(pF, pN, wNick, true), -1);
  EXPECT_EQ(list.Compare(pF, pN, wNick, false), -1);
  EXPECT_EQ(list.Compare(pN, pF, wNick, false), 1);
}

TEST_F(UserListSortTest, HeaderClicksSortDescendingThenAscending) {
  CHeaderCtrl* pHeader = list.GetHeaderCtrl();
  CRect rcScore;
  // In the header's own coordinates, which is what the mouse messages sent to it need.
  pHeader->GetItemRect(ColumnOf(UD_SCORE), &rcScore);
  auto clickScore = [&] {
    const CPoint centre = rcScore.CenterPoint();
    const LPARAM lParam = MAKELPARAM(centre.x, centre.y);
    // Pressing and releasing at the same point is what the header reports to its parent as a
    // click. Moving in between, or hitting a divider, would start a drag.
    pHeader->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lParam);
    pHeader->SendMessage(WM_LBUTTONUP, 0, lParam);
    pf::pumpUntilIdle();
  };
  clickScore();
  // The first click puts the highest score first: C 3000, A 100, D 50, B -20, with the own user
  // still above them.
  EXPECT_EQ(order(), "MCADB");
  clickScore();
  EXPECT_EQ(order(), "MBDAC");
}

TEST_F(UserListTest, AGameTablesUsersOnChairs) {
  ComponentHelper<IGameUserManager> table{IID_IGameUserManager, VER_IGameUserManager, RANKLORE_MODULE_NAME,
                                          GAME_USER_MANAGER_CREATE_PROC};
  ASSERT_TRUE(table.CreateInstance()) << table.GetErrorDescribe();
  // A second feeder on the same list. The room's manager stays connected but has no users here, so
  // all the rows come from the table.
  CUserListFeeder tableFeeder(list);
  ASSERT_TRUE(table->SetUserManagerSink(&tableFeeder));
  EXPECT_TRUE(list.SetGameUserManager(table.GetInterface()));
  EXPECT_FALSE(list.SetGameUserManager(plaza.GetInterface()));  // not a game manager
  // Set again after the refused call, so that the rest of the test runs with the table's manager
  // in place.
  EXPECT_TRUE(list.SetGameUserManager(table.GetInterface()));
  describeServerColumns();
  list.SetMySelfUserID(kMySelfID);
  UserRecord me{kMySelfID, 1, "自己", "", 0, 0, 6, 0, 3, 1}, east{2001, 2, "东家", "", 0, 0, 6, 1, 6, 1},
      south{2002, 3, "南家", "", 0, 0, 6, 2, 4, 2}, watcher{2003, 4, "看客", "", 0, 0, 6, 1, US_LOOKON, 0};
  // A table's manager takes the companion mark together with the user, so the friend flag needs no
  // later event.
  IClientUserItem* pEast = table->ActiveUserItem(east.Info(), NoFace(), COMPANION_FRIEND, "老朋友");
  IClientUserItem* pMe = table->ActiveUserItem(me.Info(), NoFace(), COMPANION_NULL, "");
  IClientUserItem* pSouth = table->ActiveUserItem(south.Info(), NoFace(), COMPANION_NULL, "");
  IClientUserItem* pWatcher = table->ActiveUserItem(watcher.Info(), NoFace(), COMPANION_NULL, "");
  ASSERT_TRUE(pEast && pMe && pSouth && pWatcher);
  // East and the onlooker both have chair 1. The chair lookup must give the seated one, while the
  // onlooker is found only among those looking on.
  EXPECT_EQ(table->GetTableUserItem(1), pEast);
  EXPECT_EQ(table->EnumLookonUserItem(0), pWatcher);
  ASSERT_EQ(list.GetItemCount(), 4);
  EXPECT_EQ(nickNames(), (std::vector<std::string>{"自己", "东家", "南家", "看客"}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(text(i, ColumnOf(UD_TABLE)), "7");
  // Seated, playing, ready and looking on, each with its gender's icon; the friend's flag.
  const struct {
    // Status comes before flag here, the other way round from the icon test's table.
    IClientUserItem* pItem;
    int nStatus, nFlag;
  } icons[] = {{pMe, 7, 12}, {pEast, 10, 13}, {pSouth, 2, 12}, {pWatcher, 3, 12}};
  for (const auto& icon : icons) {
    CImage status, flag;
    iconReference(icon.nStatus, rowBack(rowOf(icon.pItem)), status);
    iconReference(icon.nFlag, rowBack(rowOf(icon.pItem)), flag);
    EXPECT_TRUE(cellShows(rowOf(icon.pItem), 2, status, 20, 16)) << icon.pItem->GetNickName();
    EXPECT_TRUE(cellShows(rowOf(icon.pItem), 1, flag, 20, 16)) << icon.pItem->GetNickName();
  }
  // The game starts for the south chair; the east user leaves; the table is reset.
  tagUserStatus playing{6, 2, US_PLAYING};
  table->UpdateUserItemStatus(pSouth, playing);
  CImage southPlaying;
  // South has gender 2, so nothing is added for the gender, unlike the gender 1 users.
  iconReference(US_PLAYING - 2, rowBack(rowOf(pSouth)), southPlaying);
  EXPECT_TRUE(cellShows(rowOf(pSouth), 2, southPlaying, 20, 16));
  EXPECT_TRUE(table->DeleteUserItem(pEast));
  EXPECT_EQ(nickNames(), (std::vector<std::string>{"自己", "南家", "看客"}));
  // The feeder was declared after the manager and is destroyed before it, so the manager must let
  // go of it first.
  table->SetUserManagerSink(nullptr);
}

TEST_F(UserListTest, InterfacesAreTakenOnlyWhenTheObjectAnswersThem) {
  ComponentHelper<IGameLevelParser> parser{IID_IGameLevelParser, VER_IGameLevelParser, RANKLORE_MODULE_NAME,
                                           GAME_LEVEL_PARSER_CREATE_PROC};
  ASSERT_TRUE(parser.CreateInstance()) << parser.GetErrorDescribe();
  EXPECT_TRUE(list.SetGameLevelParser(parser.GetInterface()));
  // The level-name object is real but doesn't answer the parser interface, so the setter has to
  // ask the object and can't just accept a non-null pointer.
  EXPECT_FALSE(list.SetGameLevelParser(levels.GetInterface()));
  // Null is a valid argument: it clears the setting and counts as success.
  EXPECT_TRUE(list.SetGameLevelParser(nullptr));
  EXPECT_FALSE(list.SetGameLevelName(parser.GetInterface()));
  EXPECT_FALSE(list.SetGameUserManager(levels.GetInterface()));
  EXPECT_TRUE(list.SetGameUserManager(nullptr));
  // A refused level-name table leaves none: the level column stays empty.
  describeServerColumns();
  UserRecord record{2001, 1, "熟手"};
  // Enough for the level 熟手, so the empty cell at the end can only mean that the list has no table
  // left.
  record.dwExperience = 500;
  EXPECT_TRUE(list.SetGameLevelName(levels.GetInterface()));
  EXPECT_FALSE(list.SetGameLevelName(parser.GetInterface()));
  enter(record);
  EXPECT_EQ(text(0, ColumnOf(UD_LEVEL_NAME)), "");
}

TEST_F(UserListTest, LosingTheFocusHidesTheUserInfoWindowUnlessItTakesIt) {
  CWnd info;
  // A popup with no owner, so it is not a child of the list and its visibility is its own.
  ASSERT_TRUE(info.CreateEx(0, AfxRegisterWndClass(0), "card", WS_POPUP | WS_VISIBLE, 600, 400, 100, 60, nullptr,
                            nullptr));
  CWnd other;
  // Placed in the strip below the list to give the focus somewhere to go that is neither the list
  // nor the card.
  ASSERT_TRUE(other.CreateEx(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, kListHeight, 100, 20, host.GetSafeHwnd(),
                             nullptr));
  list.SetUserInfoWnd(&info);
  list.SetFocus();
  info.SetFocus();  // to the card itself: it stays
  EXPECT_TRUE(info.IsWindowVisible());
  // The list needs the focus back before each check, since the rule runs only when the list loses
  // it.
  list.SetFocus();
  other.SetFocus();
  EXPECT_FALSE(info.IsWindowVisible());
  // Without a card, nothing happens.
  list.SetUserInfoWnd(nullptr);
  list.SetFocus();
  other.SetFocus();
  // The list was told to forget the card above, so it no longer refers to this window when it is
  // destroyed.
  info.DestroyWindow();
  other.DestroyWindow();
}

TEST_F(UserListTest, TheWindowsEndClearsTheListsState) {
  describeServerColumns();
  list.SetMySelfUserID(kMySelfID);
  EXPECT_TRUE(list.SetGameLevelName(levels.GetInterface()));
  // Ends only the window. The C++ object stays and is attached to a second window below, so
  // anything it failed to clear would show there.
  list.DestroyWindow();
  HWND hList = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, 0, 0,
                              kListWidth, kListHeight, host.GetSafeHwnd(), nullptr, nullptr, nullptr);
  ASSERT_TRUE(list.SubclassWindow(hList));
  EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 3);
  describeServerColumns();  // described again: the columns flag was cleared
  EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 3 + kServerColumnCount);
  // No own user and no level names any more.
  UserRecord first{2001, 1, "先来"}, me{kMySelfID, 1, "自己"};
  // Would give 熟手 if the level-name table were still set, so the empty cell below proves that it
  // is gone.
  me.dwExperience = 500;
  enter(first);
  IClientUserItem* pMe = enter(me);
  // Entered second and placed second: with the old own-user ID still in force this row would be 0.
  EXPECT_EQ(rowOf(pMe), 1);
  EXPECT_EQ(text(rowOf(pMe), ColumnOf(UD_LEVEL_NAME)), "");
}

}  // namespace
