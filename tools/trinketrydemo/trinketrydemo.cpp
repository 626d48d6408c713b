// Shows Trinketry's windows in a room-like host window that owns the props of a server's list:
// the loudspeaker dialog (kind, note, the count the bank pays for in the title, the colour and
// the emoticon picker). With a display it runs live: the host's button opens the dialog, a
// confirmed loudspeaker is printed with its colour. Without one it saves screenshots of the
// dialog with a coloured message and with the emoticon picker open.
#include "ComponentHelper.h"
#include "DlgTrumpetItem.h"
#include "ExpressionManager.h"
#include "IClientUserItem.h"
#include "Resource.h"
#include "SkinRenderManager.h"
#include "SkinResourceManager.h"
#include "TrinketryManager.h"

#include <afxwin.h>

#include <cstdio>
#include <string>

#include "../demo_window.h"
#include "pf/controls.h"
#include "pf/user.h"

namespace {

constexpr char kProgram[] = "trinketrydemo";
constexpr UINT kTrumpetButtonID = 100;

// The props a room's server sells: every prop, the loudspeakers among them.
void FillServerPropList(CTrinketryManager& manager) {
  for (WORD wPropertyID = 1; wPropertyID <= 26; ++wPropertyID) {
    tagPropertyInfo info{};
    info.wPropertyID = wPropertyID;
    info.wIssueArea = PROPERTY_AREA_ROOM | PROPERTY_AREA_TABLE;
    info.lPropertyPrice = wPropertyID == PROPERTY_ID_TYPHON ? 20000 : 500 * wPropertyID;
    manager.CreatePropertyItem(info);
  }
}

class RoomWindow : public CWnd, public ITrinketryUseSink {
 public:
  CDlgTrumpetItem m_TrumpetItem;
  CButton m_TrumpetButton;

  bool Build(IClientUserItem* pOwnUser) {
    m_pOwnUser = pOwnUser;
    if (!CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "游戏房间",
                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 720, 540, nullptr, nullptr))
      return false;
    m_TrumpetButton.Create("喇叭", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(12, 12, 92, 40), this,
                           kTrumpetButtonID);
    m_TrumpetItem.SetGameTrumpetSink(static_cast<ITrinketryUseSink*>(this));
    return true;
  }

  void ShowTrumpet() { m_TrumpetItem.ShowTrumpetWindow(this, m_pOwnUser); }

  // ITrinketryUseSink: the room would build its loudspeaker request from these.
  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    QUERYINTERFACE(ITrinketryUseSink, Guid, dwQueryVer);
    QUERYINTERFACE_IUNKNOWNEX(ITrinketryUseSink, Guid, dwQueryVer);
    return nullptr;
  }
  bool OnEventUseProperty(WORD wPropertyID) override {
    char szContent[256];
    m_TrumpetItem.GetTrumpetContent(szContent);
    const COLORREF crColor = m_TrumpetItem.GetTrumpetColor();
    std::printf("%s: loudspeaker %u in #%02X%02X%02X: %s\n", kProgram, wPropertyID, GetRValue(crColor),
                GetGValue(crColor), GetBValue(crColor), szContent);
    std::fflush(stdout);
    return true;
  }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kTrumpetButtonID) {
      ShowTrumpet();
      return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
  }
  void PostNcDestroy() override { PostQuitMessage(0); }

 private:
  IClientUserItem* m_pOwnUser = nullptr;
};

bool TrumpetScreenshots(RoomWindow& room, const std::string& folder) {
  CDlgTrumpetItem& dialog = room.m_TrumpetItem;
  if (!dialog.GetSafeHwnd()) {
    std::fprintf(stderr, "%s: the loudspeaker dialog was not made\n", kProgram);
    return false;
  }
  // A message in red, picked in the colour dialog (answered here, as nobody sees it).
  pf::setColorDialogHandler([](const pf::ColorDialogRequest&, COLORREF& chosen) {
    chosen = RGB(200, 0, 0);
    return true;
  });
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRUMPET_COLOR, BN_CLICKED), 0);
  pf::setColorDialogHandler({});
  dialog.SetDlgItemText(IDC_TRUMPET_CONTENT, "今晚八点三号桌斗地主，欢迎大家来玩！/wx");
  pf::pumpUntilIdle();
  bool bSaved = demo::saveScreenshot(kProgram, dialog.GetSafeHwnd(), folder + "/trumpet.png", "loudspeaker dialog");
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRUMPET_EXPRESSION, BN_CLICKED), 0);
  pf::pumpUntilIdle();
  HWND hPicker = GetActiveWindow();
  bSaved = hPicker && hPicker != dialog.GetSafeHwnd() &&
           demo::saveScreenPng(kProgram, {dialog.GetSafeHwnd(), hPicker}, folder + "/trumpet_expression.png",
                               "loudspeaker dialog with the emoticon picker") &&
           bSaved;
  return bSaved;
}

}  // namespace

int main(int argc, char** argv) {
  CSkinRenderManager render;
  CSkinResourceManager resources;
  resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0});
  CExpressionManager expressions;
  expressions.LoadExpression();
  CTrinketryManager trinketry;
  FillServerPropList(trinketry);

  ComponentHelper<IClientUserItem> user(IID_IClientUserItem, VER_IClientUserItem, RANKLORE_MODULE_NAME,
                                        CLIENT_USER_ITEM_CREATE_PROC);
  if (!user.CreateInstance()) {
    std::fprintf(stderr, "%s: no user item: %s\n", kProgram, user.GetErrorDescribe());
    return 1;
  }
  lstrcpyn(user->GetUserInfo()->szNickName, "阿强", sizeof(user->GetUserInfo()->szNickName));
  user->GetUserInfo()->lInsure = 52000;

  RoomWindow room;
  if (!room.Build(user.GetInterface())) {
    std::fprintf(stderr, "%s: the room window was not made\n", kProgram);
    return 1;
  }
  room.ShowTrumpet();
  if (demo::runLiveOnDisplay()) return 0;
  const bool bSaved = TrumpetScreenshots(room, argc > 1 ? argv[1] : ".");
  room.DestroyWindow();
  pf::pumpUntilIdle();
  return bSaved ? 0 : 1;
}
