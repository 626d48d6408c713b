// The thin bar above a chat input that shows to whom the next chat line goes. It remembers the
// last eight chat targets: its menu button offers them for a quick switch and offers to drop the
// current target; its close button asks the owner to end the targeted chat. Every change is
// reported to the owner.
#pragma once

#include "IClientUserItem.h"
#include "SkinButton.h"
#include "TQArray.h"

#include <afxwin.h>

struct IChatControlSink {
  // The new chat target, NULL for none.
  virtual void OnChangeChatTarget(IClientUserItem* pIClientUserItem) = 0;

 protected:
  ~IChatControlSink() = default;
};

#define MAX_CHAT_TARGET 8

class CWndChatControl : public CWnd {
 public:
  CWndChatControl();
  ~CWndChatControl() override;

  void SetChatControlSink(IChatControlSink* pIChatControlSink) { m_pIChatControlSink = pIChatControlSink; }
  void SetChatTargetUser(IClientUserItem* pIClientUserItem);
  IClientUserItem* GetChatTargetUserItem() { return m_pIChatUserItem; }
  // The target's user ID, 0 for none.
  DWORD GetChatTargetUserID();
  // A user left.
  void DeleteUserItem(IClientUserItem* pIClientUserItem);

  static constexpr UINT kCloseButtonID = 100;
  static constexpr UINT kMenuButtonID = 101;
  static constexpr UINT kCancelChatCommand = 1124;
  static constexpr UINT kHistoryCommandBase = 1125;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The bar repaints alone at every change: its buttons are kept out of its painting.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 protected:
  CSkinButton m_btClose;
  CSkinButton m_btChatMenu;
  CTQArray<IClientUserItem*> m_ChatUserItemArray;  // oldest first
  IClientUserItem* m_pIChatUserItem;
  IChatControlSink* m_pIChatControlSink;

 private:
  void TellChatTarget(IClientUserItem* pIClientUserItem);
  void RepaintNow();
  // The menu button at the left, the close button at the right, both on the bottom edge.
  void RectifyControl(int cx, int cy);
  void ShowChatMenu();
  void RemoveHistoryUser(DWORD dwUserID, bool bFirstOnly);
};
