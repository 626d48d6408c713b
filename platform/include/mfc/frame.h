// MFC's frame window: a top-level window created over a registered class that deletes its
// object when its window goes (frames are made with new).
#pragma once

#include "mfc/wnd.h"

class CFrameWnd : public CWnd {
 public:
  static const CRect rectDefault;

  CFrameWnd() = default;

  // lpszClassName null: a class of the layer's own (CS_DBLCLKS, arrow cursor, window brush).
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                      const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCTSTR lpszMenuName = nullptr,
                      DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
  using CWnd::CreateEx;
  // Shows the frame and brings it forward.
  virtual void ActivateFrame(int nCmdShow = -1);

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void PostNcDestroy() override;

 protected:
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()
};
