// Shows the prop bar as a room and a table show it, over a server's prop list, and the buy
// dialog it opens. The window stands in for the host: it keeps the bar pieces in its own
// resources, has an own user with 5 000 in the bank and buys for the players "小红" and "老王".
// With a display it runs live (scroll, hover, click a gift, buy; each purchase is printed).
// Without one it saves the bars with a hovered gift and the buy dialog opened from it.
#include "ComponentHelper.h"
#include "DlgPropertyBuy.h"
#include "IClientUserItem.h"
#include "Resource.h"
#include "SkinRenderManager.h"
#include "SkinResourceManager.h"
#include "TrinketryCtrl.h"
#include "TrinketryManager.h"

#include <afxwin.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pf/user.h"
#include "../demo_window.h"

namespace {

constexpr char kProgram[] = "propbardemo";
constexpr UINT kRoomBarID = 100;
constexpr UINT kTableBarID = 101;

// A room's list: gifts of both areas, a score card, the loudspeakers (never on the bar) and a
// gift offered only at tables.
std::vector<tagPropertyInfo> ServerList() {
  std::vector<tagPropertyInfo> List;
  auto Add = [&List](WORD wPropertyID, LONGLONG lPrice, WORD wArea) {
    tagPropertyInfo Info{};
    Info.wPropertyID = wPropertyID;
    Info.wIssueArea = wArea;
    Info.lPropertyPrice = lPrice;
    List.push_back(Info);
  };
  const WORD wBoth = PROPERTY_AREA_ROOM | PROPERTY_AREA_TABLE;
  for (WORD wGift : {1, 3, 4, 5, 6, 7, 9, 10, 11, 13}) Add(wGift, 100 * wGift, wBoth);
  Add(12, 50, PROPERTY_AREA_TABLE);
  Add(8, 80, PROPERTY_AREA_TABLE);
  Add(14, 2000, PROPERTY_AREA_ROOM | 1);
  Add(18, 500, wBoth);
  Add(19, 3000, wBoth);
  return List;
}

class PropHost : public CWnd, public ITrinketrySink {
 public:
  CTrinketryCtrl m_RoomBar;
  CTrinketryCtrl m_TableBar;

  bool Build() {
    if (!m_User.CreateInstance()) return false;
    tagUserInfo* pUserInfo = m_User->GetUserInfo();
    std::strcpy(pUserInfo->szNickName, "阿强");
    pUserInfo->lInsure = 5000;
    if (!CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "道具栏",
                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 560, 200, nullptr, nullptr))
      return false;
    std::vector<tagPropertyInfo> List = ServerList();
    const HINSTANCE hHost = GetModuleHandle(nullptr);
    if (!m_RoomBar.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 530, 76), this, kRoomBarID) ||
        !m_TableBar.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 90, 440, 146), this, kTableBarID))
      return false;
    m_RoomBar.SetPropertyResource(tagPropertyResource{344, 345, 346, 343, hHost, 56, 40, 7, 21});
    m_TableBar.SetPropertyResource(tagPropertyResource{2076, 2077, 2078, 2081, hHost, 48, 40, 4, 9});
    for (CTrinketryCtrl* pBar : {&m_RoomBar, &m_TableBar}) pBar->SetTrinketrySink(static_cast<ITrinketrySink*>(this));
    m_RoomBar.SetTrinketryInfo(List.data(), static_cast<BYTE>(List.size()), PROPERTY_AREA_ROOM);
    m_TableBar.SetTrinketryInfo(List.data(), static_cast<BYTE>(List.size()), PROPERTY_AREA_TABLE);
    m_TableBar.SetPropertyFreeCount(2);
    return true;
  }

  // ITrinketrySink
  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    QUERYINTERFACE(ITrinketrySink, Guid, dwQueryVer);
    QUERYINTERFACE_IUNKNOWNEX(ITrinketrySink, Guid, dwQueryVer);
    return nullptr;
  }
  bool OnEventBuyProperty(LPCTSTR pszNickName, WORD wItemCount, WORD wPropertyID) override {
    std::printf("buy: prop %u x %u for %s\n", wPropertyID, wItemCount, pszNickName);
    std::fflush(stdout);
    return true;
  }
  IClientUserItem* OnQueryClientUserItem() override { return m_User.GetInterface(); }
  bool OnEventBuyPropertyPrep(LPCTSTR pszNickName, WORD, LPTSTR pszMessage) override {
    if (std::strcmp(pszNickName, "小红") == 0 || std::strcmp(pszNickName, "老王") == 0) return true;
    lstrcpyn(pszMessage, "您指定的使用对象不在本房间中或不存在！", 128);
    return false;
  }

 protected:
  void PostNcDestroy() override { PostQuitMessage(0); }

 private:
  ComponentHelper<IClientUserItem> m_User{IID_IClientUserItem, VER_IClientUserItem, RANKLORE_MODULE_NAME,
                                          CLIENT_USER_ITEM_CREATE_PROC};
};

// The mouse to a point of a bar (and down and up there when clicking).
void MouseAt(CWnd& Bar, CPoint Point, bool bClick) {
  Bar.ClientToScreen(&Point);
  pf::injectMouse(WM_MOUSEMOVE, Point);
  if (bClick) {
    pf::injectMouse(WM_LBUTTONDOWN, Point, MK_LBUTTON);
    pf::injectMouse(WM_LBUTTONUP, Point);
  }
  pf::pumpUntilIdle();
}

int Screenshots(PropHost& Host, const std::string& folder) {
  CTrinketryCtrl& Bar = Host.m_RoomBar;
  const CPoint Cake(Bar.SlotMargin() + 56 * 4 + 20, 40);  // the fifth gift
  MouseAt(Bar, Cake, false);
  bool bSaved = demo::saveScreenshot(kProgram, Host.GetSafeHwnd(), folder + "/propbar.png", "prop bars, a gift hovered");
  MouseAt(Bar, Cake, true);
  CDlgPropertyBuy* pDialog = CDlgPropertyBuy::GetInstance();
  if (!pDialog || !pDialog->GetSafeHwnd()) {
    std::fprintf(stderr, "%s: the buy dialog did not open\n", kProgram);
    return 1;
  }
  pDialog->SetDlgItemText(IDC_BUY_NICKNAME, "小红");
  pf::pumpUntilIdle();
  bSaved = demo::saveScreenPng(kProgram, {pDialog->GetSafeHwnd()}, folder + "/propbuy.png", "buy dialog") && bSaved;
  pDialog->DestroyWindow();
  // At the table the day's free uses stand in for the price.
  CTrinketryCtrl& Table = Host.m_TableBar;
  MouseAt(Table, CPoint(Table.SlotMargin() + 48 + 20, 25), true);
  if (pDialog->GetSafeHwnd()) {
    bSaved = demo::saveScreenPng(kProgram, {pDialog->GetSafeHwnd()}, folder + "/propbuy_free.png",
                                 "buy dialog with free uses") && bSaved;
    pDialog->DestroyWindow();
  }
  return bSaved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CSkinRenderManager Render;
  CSkinResourceManager Resources;
  Resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0});
  CTrinketryManager Manager;
  CDlgPropertyBuy Dialog;  // the process's buy dialog
  PropHost Host;
  if (!Host.Build()) {
    std::fprintf(stderr, "%s: the prop bars were not made\n", kProgram);
    return 1;
  }
  if (demo::runLiveOnDisplay()) return 0;
  pf::pumpUntilIdle();
  const int nResult = Screenshots(Host, argc > 1 ? argv[1] : ".");
  Host.DestroyWindow();
  pf::pumpUntilIdle();
  return nResult;
}
