// Shows a room's user list fed by the plaza user manager (Ranklore, bound by name) with the
// server's columns, the icons, experience and row colours, the name card of the chosen user and
// the chat target bar above a chat input. With a display it runs live: a click on a row shows the
// user's card and makes the user the chat target, the bar's menu offers the earlier targets,
// header clicks sort, and every second the manager reports new scores and statuses. Without one
// it saves screenshots of the window and of the bar's menu.
#include "ComponentHelper.h"
#include "FaceItemControl.h"
#include "SkinRenderManager.h"
#include "SkinResourceManager.h"
#include "UserItemElement.h"
#include "UserListControl.h"
#include "WndChatControl.h"

#include <afxwin.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pf/controls.h"
#include "pf/gdi.h"
#include "pf/user.h"
#include "../demo_window.h"

namespace {

// Builds a room window around a list, a name card and a chat bar, and fills it from fixed tables
// through the user manager. Changes go to the manager first and return through the
// IUserManagerSink methods, which alone insert, update and delete list rows. Clicking a row leads
// through OnNotify to ChooseUser, which sets both the card and the chat target. The sink must be
// set before users enter and cleared before the child windows go. A one-second timer drives the
// changes, and main stops it before taking screenshots.
constexpr UINT kListID = 100;
constexpr UINT kChatBarID = 303;
constexpr UINT kChatEditID = 102;
constexpr UINT_PTR kUpdateTimer = 1;
// EnterUsers gives this id to row 0 of kUsers, and Build tells the list that it is the own user.
constexpr DWORD kMySelfID = 10001;
// Top left corner of the card, below the list's 300 pixels. ChooseUser invalidates and Paint draws
// at this same place, so both must use these values.
constexpr int kCardX = 10, kCardY = 316;

const tagColumnItem kServerColumns[] = {
    {86, UD_NICKNAME, 0, "昵称"},   {80, UD_SCORE, 0, "桔川豆"},     {96, UD_EXPERIENCE, 0, "经验"},
    {50, UD_LEVEL_NAME, 0, "等级"}, {40, UD_TABLE, 0, "桌号"},       {64, UD_GAME_ID, 0, "游戏ID"},
    {40, UD_WIN_COUNT, 0, "胜局"},  {40, UD_LOST_COUNT, 0, "输局"},  {56, UD_WIN_RATE, 0, "胜率"},
    {56, UD_FLEE_RATE, 0, "逃率"},  {100, UD_UNDER_WRITE, 0, "个性签名"},
};

// The rows of kUsers are filled by position, so the order of the fields here must match them.
struct DemoUser {
  const char* pszNickName;
  const char* pszUnderWrite;
  LONGLONG lScore;
  DWORD dwExperience;
  WORD wTableID;
  BYTE cbStatus, cbGender, cbMemberOrder, cbVipLevel;
  DWORD dwWin, dwLost, dwFlee;
  WORD wFaceID;
};

// Row numbers matter: EnterUsers marks rows 1, 10 and 5, and main picks rows 4, 2 and 1 as chat
// targets. Rows with INVALID_TABLE are users who don't sit.
const DemoUser kUsers[] = {
    {"阿强", "今天一定赢", 125000, 4200, 2, 3, 1, 0, 0, 35, 20, 1, 3},
    {"小红", "好运连连", 88000, 900, 2, 6, 2, 2, 0, 50, 31, 0, 21},
    {"老王", "斗地主专业户", 1560000, 68000, 5, 6, 1, 0, 3, 410, 380, 9, 7},
    {"小明", "周末来玩", 3200, 40, INVALID_TABLE, 2, 1, 0, 0, 3, 5, 0, 12},
    {"张姐", "不服来战", 45600, 2500, 7, 4, 2, 1, 0, 66, 70, 2, 30},
    {"李四", "", 760, 10, 7, 5, 0, 0, 0, 1, 0, 0, 44},
    {"赵六", "输了别哭", 999999, 16000, 9, 6, 1, 0, 1, 180, 120, 4, 55},
    {"钱多多", "有钱任性", 5000000, 30000, 9, 3, 1, 3, 5, 300, 200, 11, 61},
    {"孙悟空", "七十二变", 72000, 7200, 11, 7, 1, 0, 0, 72, 72, 7, 72},
    {"周末", "只在周末上线", 15000, 600, INVALID_TABLE, 2, 2, 0, 0, 12, 18, 1, 80},
    {"吴用", "智多星", 230000, 9800, 12, 6, 1, 1, 0, 150, 90, 3, 15},
    {"郑好", "正好来一局", 8800, 300, 12, 3, 2, 0, 0, 20, 25, 0, 27},
};

// Takes part as the sink of both the manager and the chat bar. Release does nothing because the
// window is a local of main and isn't owned by those who hold the interface.
class RoomWindow : public CWnd, public IUserManagerSink, public IChatControlSink {
 public:
  CFaceItemControl m_Faces;
  CUserItemElement m_Element;
  CUserListControl m_UserList;
  CWndChatControl m_ChatControl;
  CEdit m_ChatEdit;
  CImage m_NameCard;
  ComponentHelper<IPlazaUserManager> m_Manager{IID_IPlazaUserManager, VER_IPlazaUserManager, RANKLORE_MODULE_NAME,
                                               PLAZA_USER_MANAGER_CREATE_PROC};
  ComponentHelper<IGameLevelName> m_Levels{IID_IGameLevelName, VER_IGameLevelName, RANKLORE_MODULE_NAME,
                                           GAME_LEVEL_NAME_CREATE_PROC};
  // The items as ActiveUserItem returned them, in the order of kUsers. Nothing here frees them.
  std::vector<IClientUserItem*> m_Items;
  // Timer ticks so far; ReportChanges derives its choice of users and seats from it.
  int m_nTick = 0;

  bool Build() {
    // The second instance isn't tried when the first fails. Both are needed further down, so this
    // comes before any window is made.
    if (!m_Manager.CreateInstance() || !m_Levels.CreateInstance()) {
      std::fprintf(stderr, "userlistdemo: %s%s\n", m_Manager.GetErrorDescribe(), m_Levels.GetErrorDescribe());
      return false;
    }
    // WS_CLIPCHILDREN keeps the fill in Paint, which covers the whole area below the list, from
    // drawing over the chat bar and the edit.
    if (!CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "房间用户",
                  WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 60, 60, 780, 470, nullptr, nullptr))
      return false;
    CRect client;
    GetClientRect(&client);
    // LVS_SHOWSELALWAYS keeps the chosen row marked when the focus moves to the chat edit. The
    // control is made as a plain list view and then taken over by m_UserList.
    HWND hList = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LVS_REPORT |
                                LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS | LVS_SINGLESEL, 0, 0, client.Width(), 300,
                                m_hWnd, reinterpret_cast<HMENU>(kListID), nullptr, nullptr);
    if (!hList || !m_UserList.SubclassWindow(hList)) return false;
    m_Element.SetFaceItemControl(&m_Faces);
    FillLevels();
    // The list gets a writable copy, so the constant table stays as it is.
    tagColumnItem columns[sizeof(kServerColumns) / sizeof(kServerColumns[0])];
    std::memcpy(columns, kServerColumns, sizeof(columns));
    m_UserList.SetColumnDescribe(columns, static_cast<WORD>(sizeof(columns) / sizeof(columns[0])));
    m_UserList.SetMySelfUserID(kMySelfID);
    m_UserList.SetGameLevelName(m_Levels.GetInterface());

    m_ChatControl.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(380, 330, client.Width() - 10, 354), this,
                         kChatBarID);
    m_ChatControl.SetChatControlSink(this);
    m_ChatEdit.CreateEx(WS_EX_CLIENTEDGE, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL,
                        CRect(380, 356, client.Width() - 10, 380), this, kChatEditID);
    // Must precede EnterUsers: rows are inserted only by OnUserItemActive, so users entered
    // without a sink would not show up in the list.
    m_Manager->SetUserManagerSink(static_cast<IUserManagerSink*>(this));
    EnterUsers();
    return true;
  }

  void ChooseUser(IClientUserItem* pItem) {
    // Redraws the card into m_NameCard, the image that Paint copies; the card appears with the
    // next WM_PAINT, which the invalidation below asks for.
    m_Element.ConstructNameCard(pItem, m_Levels.GetInterface(), m_NameCard);
    m_ChatControl.SetChatTargetUser(pItem);
    InvalidateRect(CRect(kCardX, kCardY, kCardX + NAME_CARD_CX, kCardY + NAME_CARD_CY), FALSE);
  }

  // Stands for a click on the bar's menu button: the high word of the parameter is 0, which is
  // BN_CLICKED.
  void OpenChatMenu() { m_ChatControl.SendMessage(WM_COMMAND, CWndChatControl::kMenuButtonID); }

  // IUserManagerSink: what the room does with its list.
  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    QUERYINTERFACE(IUserManagerSink, Guid, dwQueryVer);
    QUERYINTERFACE_IUNKNOWNEX(IUserManagerSink, Guid, dwQueryVer);
    return nullptr;
  }
  // Rows are found again by this pointer: OnNotify casts a row's item data back to it, and main
  // searches for it.
  void OnUserItemActive(IClientUserItem* pItem) override { m_UserList.InsertDataItem(pItem); }
  void OnUserItemDelete(IClientUserItem* pItem) override {
    m_UserList.DeleteDataItem(pItem);
    // The bar remembers earlier targets, so it has to drop the user as well as the list.
    m_ChatControl.DeleteUserItem(pItem);
  }
  void OnUserFaceUpdate(IClientUserItem* pItem) override { m_UserList.UpdateDataItem(pItem); }
  void OnUserItemUpdate(IClientUserItem* pItem, const tagUserAttrib&) override { m_UserList.UpdateDataItem(pItem); }
  void OnUserItemUpdate(IClientUserItem* pItem, const tagUserStatus&) override { m_UserList.UpdateDataItem(pItem); }
  void OnUserItemUpdate(IClientUserItem* pItem, const tagUserScore&) override { m_UserList.UpdateDataItem(pItem); }

  // IChatControlSink: the room keeps its chat target.
  void OnChangeChatTarget(IClientUserItem* pItem) override {
    // A null item clears the target only while there is one, so a report caused by the clearing
    // itself doesn't clear again.
    if (pItem == nullptr && m_ChatControl.GetChatTargetUserItem()) m_ChatControl.SetChatTargetUser(nullptr);
    m_ChatEdit.SetFocus();
  }

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    const auto* pHeader = reinterpret_cast<const NMHDR*>(lParam);
    if (wParam == kListID && pHeader->code == NM_CLICK) {
      const int nItem = reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem;
      // A click beside the rows gives -1 and leaves card and target alone.
      if (nItem >= 0) ChooseUser(reinterpret_cast<IClientUserItem*>(m_UserList.GetItemData(nItem)));
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      // Paint does the whole job, and its CPaintDC validates the window; without that WM_PAINT
      // would keep coming.
      case WM_PAINT: Paint(); return 0;
      case WM_TIMER:
        if (wParam == kUpdateTimer) ReportChanges();
        return 0;
      case WM_DESTROY:
        // The window gets WM_DESTROY before its children are destroyed, so after this the manager
        // can't report into a list that is going away.
        m_Manager->SetUserManagerSink(nullptr);
        break;
      default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  // Runs when the window is fully gone and posts the quit message that ends a message loop.
  void PostNcDestroy() override { PostQuitMessage(0); }

 private:
  void FillLevels() {
    const char* names[] = {"新手", "入门", "熟手", "高手", "大师", "宗师"};
    const DWORD thresholds[] = {0, 100, 1000, 5000, 20000, 60000};
    // The count must match both arrays, whose entries belong together by index. lstrcpynA cuts a
    // name that is too long and still terminates it.
    for (int i = 0; i < 6; ++i) {
      tagUserLevel level{0, thresholds[i], {}};
      lstrcpynA(level.szLevelName, names[i], sizeof(level.szLevelName));
      m_Levels->InsertGameLevel(level);
    }
    m_Levels->SetKindName("斗地主");
  }

  void EnterUsers() {
    for (size_t i = 0; i < sizeof(kUsers) / sizeof(kUsers[0]); ++i) {
      const DemoUser& u = kUsers[i];
      tagUserInfo info{};
      // Row 0 becomes 10001, row 1 becomes 20001 and row 11 becomes 20011, so the own id can't
      // occur twice.
      info.dwUserID = i == 0 ? kMySelfID : 20000 + static_cast<DWORD>(i);
      info.dwGameID = 880000 + static_cast<DWORD>(i) * 7;
      lstrcpynA(info.szNickName, u.pszNickName, NAME_LEN);
      lstrcpynA(info.szUnderWrite, u.pszUnderWrite, NAME_LEN);
      info.lScore = u.lScore;
      info.dwExperience = u.dwExperience;
      info.wTableID = u.wTableID;
      // Users who share a table are neighbours in kUsers, so the row number modulo 4 gives them
      // different chairs: rows 4 and 5, both at table 7, get chairs 0 and 1.
      info.wChairID = u.wTableID == INVALID_TABLE ? INVALID_CHAIR : static_cast<WORD>(i % 4);
      info.cbUserStatus = u.cbStatus;
      info.cbGender = u.cbGender;
      info.cbMemberOrder = u.cbMemberOrder;
      info.cbVipLevel = u.cbVipLevel;
      info.dwWinCount = u.dwWin;
      info.dwLostCount = u.dwLost;
      info.dwFleeCount = u.dwFlee;
      info.wFaceID = u.wFaceID;
      const tagCustomFaceInfo noFace{};
      m_Items.push_back(m_Manager->ActiveUserItem(info, noFace));
    }
    // Two friends and one detested user, as the friends store would mark them.
    const tagUserAttrib friendMark{COMPANION_FRIEND}, detestMark{COMPANION_DETEST};
    m_Manager->UpdateUserItemAttrib(m_Items[1], friendMark);
    m_Manager->UpdateUserItemAttrib(m_Items[10], friendMark);
    m_Manager->UpdateUserItemAttrib(m_Items[5], detestMark);
    // Started last, as ReportChanges takes a remainder by the size of m_Items and needs it filled.
    SetTimer(kUpdateTimer, 1000, nullptr);
  }

  // What a server reports every second: a game won and a user standing up or sitting down.
  void ReportChanges() {
    ++m_nTick;
    // Goes through the users in turn: tick 1 takes row 1, tick 12 comes round to row 0.
    IClientUserItem* pWinner = m_Items[static_cast<size_t>(m_nTick % static_cast<int>(m_Items.size()))];
    // The report carries totals, not differences. Values that don't change are copied from the
    // item, or they would be reported as 0.
    tagUserScore score{};
    score.lScore = pWinner->GetUserScore() + 500;
    score.lInsure = pWinner->GetUserInsure();
    score.dwWinCount = pWinner->GetUserWinCount() + 1;
    score.dwLostCount = pWinner->GetUserLostCount();
    score.dwDrawCount = pWinner->GetUserDrawCount();
    score.dwFleeCount = pWinner->GetUserFleeCount();
    score.dwExperience = pWinner->GetUserExperience() + 60;
    m_Manager->UpdateUserItemScore(pWinner, score);
    // 5 and 12 share no factor, so twelve ticks reach each of the twelve users once, in the order
    // 5, 10, 3, 8 and so on.
    IClientUserItem* pMover = m_Items[static_cast<size_t>((m_nTick * 5) % static_cast<int>(m_Items.size()))];
    const bool bSitting = pMover->GetTableID() != INVALID_TABLE;
    // A seated user stands up and gets status 2; one without a table sits down with a status from
    // 3 to 6. At tick 3, row 3 has no table and goes to table 3, chair 3, with status 3 + 3 = 6.
    const tagUserStatus status{bSitting ? static_cast<WORD>(INVALID_TABLE) : static_cast<WORD>(m_nTick % 15),
                               bSitting ? static_cast<WORD>(INVALID_CHAIR) : static_cast<WORD>(m_nTick % 4),
                               static_cast<BYTE>(bSitting ? 2 : 3 + m_nTick % 4)};
    m_Manager->UpdateUserItemStatus(pMover, status);
  }

  void Paint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // Starts at 300, the height of the list, which paints itself.
    CRect below(0, 300, client.right, client.bottom);
    dc.FillSolidRect(&below, GetSysColor(COLOR_BTNFACE));
    // Empty until ChooseUser has run for the first time.
    if (m_NameCard.IsNull()) return;
    m_NameCard.BitBlt(dc.GetSafeHdc(), kCardX, kCardY);
  }
};

}  // namespace

int main(int argc, char** argv) {
  CSkinRenderManager render;
  CSkinResourceManager resources;
  resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0});
  // Declared after the skin managers, so it is destroyed before them.
  RoomWindow room;
  if (!room.Build()) {
    std::fprintf(stderr, "userlistdemo: the room window was not made\n");
    return 1;
  }
  // The own user's friend and two others were chatted to: the bar remembers them.
  room.m_ChatControl.SetChatTargetUser(room.m_Items[4]);
  // The last target set is the current one, so row 1 must come last, through ChooseUser.
  room.m_ChatControl.SetChatTargetUser(room.m_Items[2]);
  room.ChooseUser(room.m_Items[1]);
  // Looks the row up by its item pointer, as its place in the list need not match its index in
  // m_Items.
  LVFINDINFO find{LVFI_PARAM, nullptr, reinterpret_cast<LPARAM>(room.m_Items[1]), {}, 0};
  // Selecting a row in code sends no NM_CLICK, which is why ChooseUser is called separately.
  room.m_UserList.SetItemState(room.m_UserList.FindItem(&find), LVIS_SELECTED, LVIS_SELECTED);
  if (demo::runLiveOnDisplay()) return 0;
  // Without this a tick during the pumping could change scores and seats between the screenshots.
  room.KillTimer(kUpdateTimer);
  pf::pumpUntilIdle();
  const std::string folder = argc > 1 ? argv[1] : ".";
  bool saved = demo::saveScreenshot("userlistdemo", room.GetSafeHwnd(), folder + "/userlist.png", "user list");
  // Takes the picture while the menu is open, then closes it so that OpenChatMenu can return. The
  // screenshot call stands before "&& saved" so that it runs even if the first one failed.
  pf::setPopupMenuHandler([&](HWND menuWindow, HMENU) {
    pf::pumpUntilIdle();
    saved = demo::saveScreenshot("userlistdemo", menuWindow, folder + "/userlist_menu.png", "chat target menu") && saved;
    EndMenu();
  });
  room.OpenChatMenu();
  // The handler refers to locals of main, so it is removed once the menu has been shown.
  pf::setPopupMenuHandler({});
  room.DestroyWindow();
  pf::pumpUntilIdle();
  return saved ? 0 : 1;
}
