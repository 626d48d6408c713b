/*
 * Keeps the current chat target and a history of earlier ones, and draws the target's name on a
 * tiled bar. Button clicks and menu choices both end in OnCommand, which changes the target or
 * tells the sink. The user items are held as bare pointers, so DeleteUserItem has to be called
 * while a leaving user's item is still valid; later history scans would otherwise read a dead
 * object.
 */
#include "WndChatControl.h"

#include "BitImage.h"
#include "ComponentHelper.h"
#include "PanekitModule.h"
#include "Resource.h"
#include "SkinMenu.h"
#include "SkinRenderManager.h"
#include "SkinResourceManager.h"

namespace {

constexpr int kButtonMargin = 3;
constexpr int kTextLeft = 22, kTextTop = 6, kTextRightGap = 40;
constexpr COLORREF kTextColor = RGB(10, 10, 10);
constexpr size_t kTextBytes = 64;

// The image can still be null afterwards, so callers check it. Rendering is skipped when the load
// failed or there is no render manager.
void LoadBarImage(CBitImage& Image) {
  Image.LoadFromResource(PanekitInstance(), IDB_CHAT_CONTROL_BACK);
  if (CSkinRenderManager* pRender = CSkinRenderManager::GetInstance(); pRender && !Image.IsNull())
    pRender->RenderImage(Image);
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndChatControl, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CWndChatControl::CWndChatControl() : m_pIChatUserItem(nullptr), m_pIChatControlSink(nullptr) {}

// Destroying the window here, while the members and this class's message map still exist, lets
// OnDestroy run normally.
CWndChatControl::~CWndChatControl() {
  if (GetSafeHwnd()) DestroyWindow();
}

DWORD CWndChatControl::GetChatTargetUserID() { return m_pIChatUserItem ? m_pIChatUserItem->GetUserID() : 0; }

// Matches by user ID, not by pointer. After a removal the index stays put, because the next entry
// has moved into the freed slot.
void CWndChatControl::RemoveHistoryUser(DWORD dwUserID, bool bFirstOnly) {
  for (INT_PTR i = 0; i < m_ChatUserItemArray.GetCount();) {
    if (m_ChatUserItemArray[i]->GetUserID() != dwUserID) {
      ++i;
      continue;
    }
    m_ChatUserItemArray.RemoveAt(i);
    if (bFirstOnly) return;
  }
}

// Choosing a user again moves them to the newest end: with history 1, 2, 3, choosing 1 gives 2, 3,
// 1. A ninth distinct user pushes out the entry at index 0. A null target clears the current one
// but keeps the history.
void CWndChatControl::SetChatTargetUser(IClientUserItem* pIClientUserItem) {
  m_pIChatUserItem = pIClientUserItem;
  if (pIClientUserItem) {
    RemoveHistoryUser(pIClientUserItem->GetUserID(), false);
    m_ChatUserItemArray.Add(pIClientUserItem);
    if (m_ChatUserItemArray.GetCount() > MAX_CHAT_TARGET) m_ChatUserItemArray.RemoveAt(0);
  }
  TellChatTarget(m_pIChatUserItem);
  RepaintNow();
}

void CWndChatControl::DeleteUserItem(IClientUserItem* pIClientUserItem) {
  if (pIClientUserItem == nullptr) return;
  // One removal is enough, since SetChatTargetUser leaves at most one entry per user ID.
  RemoveHistoryUser(pIClientUserItem->GetUserID(), true);
  if (pIClientUserItem != m_pIChatUserItem) return;
  // Cleared before the sink is told, so a sink that asks for the target during the call already
  // gets none.
  m_pIChatUserItem = nullptr;
  TellChatTarget(nullptr);
  RepaintNow();
}

void CWndChatControl::TellChatTarget(IClientUserItem* pIClientUserItem) {
  if (m_pIChatControlSink) m_pIChatControlSink->OnChangeChatTarget(pIClientUserItem);
}

void CWndChatControl::RepaintNow() {
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CWndChatControl::ShowChatMenu() {
  if (m_pIChatUserItem == nullptr || m_ChatUserItemArray.GetCount() == 0) return;
  CSkinMenu ChatMenu;
  ChatMenu.CreateMenu();
  char szText[kTextBytes] = {};
  if (m_ChatUserItemArray.GetCount() < 2) {
    ChatMenu.AppendMenu(0, "没有历史聊天对象", MF_GRAYED);
  } else {
    for (INT_PTR i = 0; i < m_ChatUserItemArray.GetCount(); ++i) {
      IClientUserItem* pIClientUserItem = m_ChatUserItemArray[i];
      // The current target is skipped but the numbering isn't closed up: the command stays base
      // plus array index, so index 2 is always 1127 and OnCommand can subtract the base to find
      // the entry.
      if (pIClientUserItem->GetUserID() == m_pIChatUserItem->GetUserID()) continue;
      FormatComponentText(szText, sizeof(szText), "与 [ %s ] 交谈", pIClientUserItem->GetNickName());
      ChatMenu.AppendMenu(kHistoryCommandBase + static_cast<UINT>(i), szText);
    }
  }
  ChatMenu.AppendSeparator();
  FormatComponentText(szText, sizeof(szText), "取消与 [ %s ] 交谈", m_pIChatUserItem->GetNickName());
  ChatMenu.AppendMenu(kCancelChatCommand, szText);
  ChatMenu.TrackPopupMenu(this);
}

BOOL CWndChatControl::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT uCommandID = LOWORD(wParam);
  // Only notifies the sink; the bar keeps its own target until the owner changes it. The cancel
  // command below clears the target itself.
  if (uCommandID == kCloseButtonID) {
    TellChatTarget(nullptr);
    return TRUE;
  }
  if (uCommandID == kMenuButtonID) {
    ShowChatMenu();
    return TRUE;
  }
  if (uCommandID == kCancelChatCommand) {
    m_pIChatUserItem = nullptr;
    TellChatTarget(nullptr);
    RepaintNow();
    return TRUE;
  }
  if (uCommandID >= kHistoryCommandBase && uCommandID < kHistoryCommandBase + MAX_CHAT_TARGET) {
    const INT_PTR nIndex = uCommandID - kHistoryCommandBase;
    // The range check above allows eight commands, but the history may hold fewer entries, so the
    // index is checked again.
    if (nIndex < m_ChatUserItemArray.GetCount()) SetChatTargetUser(m_ChatUserItemArray[nIndex]);
    return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

BOOL CWndChatControl::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style |= WS_CLIPCHILDREN;
  return CWnd::PreCreateWindow(cs);
}

int CWndChatControl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  const CRect rcButton(0, 0, 0, 0);
  m_btClose.Create("", WS_CHILD | WS_VISIBLE, rcButton, this, kCloseButtonID);
  m_btChatMenu.Create("", WS_CHILD | WS_VISIBLE, rcButton, this, kMenuButtonID);
  m_btClose.SetButtonImage(IDB_CHAT_CONTROL_CLOSE, PanekitInstance(), true, false);
  m_btChatMenu.SetButtonImage(IDB_CHAT_CONTROL_MENU, PanekitInstance(), true, false);

  CBitImage ImageBack;
  LoadBarImage(ImageBack);
  if (!ImageBack.IsNull()) {
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // The bar takes its height from the background image and keeps the width it was created with.
    SetWindowPos(nullptr, 0, 0, rcWindow.Width(), ImageBack.GetHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Laid out explicitly because no resize happens when the image is missing or the height already
  // fits.
  CRect rcClient;
  GetClientRect(&rcClient);
  RectifyControl(rcClient.Width(), rcClient.Height());
  return 0;
}

void CWndChatControl::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  RectifyControl(cx, cy);
}

void CWndChatControl::RectifyControl(int cx, int cy) {
  // Size messages can arrive before both buttons exist.
  if (m_btClose.GetSafeHwnd() == nullptr || m_btChatMenu.GetSafeHwnd() == nullptr) return;
  CRect rcMenu, rcClose;
  m_btChatMenu.GetWindowRect(&rcMenu);
  m_btClose.GetWindowRect(&rcClose);
  // Only the positions change. In a bar 300 wide and 24 high, a close button of 16 by 20 lands at
  // x 281 and y 4.
  m_btChatMenu.SetWindowPos(nullptr, kButtonMargin, cy - rcMenu.Height(), 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_btClose.SetWindowPos(nullptr, cx - kButtonMargin - rcClose.Width(), cy - rcClose.Height(), 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Reports the background as erased; OnPaint covers it with the image, which avoids a flash between
// the two.
BOOL CWndChatControl::OnEraseBkgnd(CDC*) { return TRUE; }

void CWndChatControl::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  CBitImage ImageBack;
  LoadBarImage(ImageBack);
  // The width check matters because it is the loop's step: a zero width would never end. A bar 250
  // wide with an image of 100 is tiled at 0, 100 and 200, the last copy being clipped.
  if (!ImageBack.IsNull() && ImageBack.GetWidth() > 0) {
    for (int x = 0; x < rcClient.Width(); x += ImageBack.GetWidth())
      ImageBack.BitBlt(dc.GetSafeHdc(), x, 0);
  }
  if (m_pIChatUserItem == nullptr) return;
  char szText[kTextBytes] = {};
  FormatComponentText(szText, sizeof(szText), "目标用户“%s”", m_pIChatUserItem->GetNickName());
  CFont* pOldFont = nullptr;
  if (CSkinResourceManager* pResources = CSkinResourceManager::GetInstance())
    pOldFont = dc.SelectObject(&pResources->GetDefaultFont());
  dc.SetTextColor(kTextColor);
  dc.SetBkMode(TRANSPARENT);
  CRect rcText(kTextLeft, kTextTop, rcClient.right - kTextRightGap, rcClient.bottom);
  // DT_NOPREFIX shows an ampersand in a nickname as it is instead of underlining the next letter.
  dc.DrawText(szText, -1, &rcText, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  if (pOldFont) dc.SelectObject(pOldFont);
}

void CWndChatControl::OnDestroy() {
  // The target is dropped without telling the sink, and the history is left as it is.
  m_pIChatUserItem = nullptr;
  CWnd::OnDestroy();
}
