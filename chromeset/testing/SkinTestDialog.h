// The skinned test dialog of the tests, the benchmark and the demo: the frame, logo, outlined
// title and title buttons of CSkinDialog over its layered companion, a skinned push button
// recoloured with the skin colour, a framed panel drawn with the built-in bitmap frame, and a
// skin menu on the right button whose items (or the S key) change the skin colour live.
#pragma once

#include "EncircleBMP.h"
#include "SkinButton.h"
#include "SkinDialog.h"
#include "SkinMenu.h"

#include <afxwin.h>

#include <functional>

inline constexpr UINT IDD_SKIN_TEST = 100;
inline constexpr UINT IDD_SKIN_NO_BUTTONS = 101;
inline constexpr UINT IDD_SKIN_CLOSE_ONLY = 102;
inline constexpr UINT IDM_SKIN_FIRST = 40001;  // one command per entry of kSkinHues
inline constexpr WORD kSkinHues[] = {203, 120, 30, 300};
inline constexpr int kSkinHueCount = sizeof(kSkinHues) / sizeof(kSkinHues[0]);

class CSkinTestDialog : public CSkinDialog {
 public:
  explicit CSkinTestDialog(UINT nIDTemplate = IDD_SKIN_TEST, CWnd* pParentWnd = nullptr)
      : CSkinDialog(nIDTemplate, pParentWnd) {}

  static constexpr int kWidth = 400, kHeight = 300;
  static CRect PanelRect() { return CRect(20, 60, 220, 160); }
  static CRect ButtonRect() { return CRect(260, 200, 330, 225); }

  BOOL OnInitDialog() override;
  void OnDrawClientArea(CDC* pDC, int nWidth, int nHeight) override;

  // Builds the skin menu and tracks it at a screen point; its commands reach this dialog.
  void ShowSkinMenu(CPoint ptScreen);
  // Hands the skin colour of kSkinHues[nIndex] to the skin resources.
  void ApplySkin(int nIndex);

  WORD FadeLevel(int nButton) const { return m_wFadeLevel[nButton]; }
  BYTE ButtonState(int nButton) const { return m_cbButtonState[nButton]; }
  BYTE HotButton() const { return m_cbNowHotIndex; }
  const RECT& TitleButtonRect(int nButton) const { return m_rcButton[nButton]; }
  CSkinLayered& Layered() { return m_SkinLayered; }

  CSkinButton m_btOk;
  CSkinMenu m_SkinMenu;
  int m_nSkinIndex = 0;
  int m_nCloseCount = 0;
  std::function<void()> m_OnClose;  // what WM_CLOSE does besides counting; destroys when empty

 protected:
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnClose();
  afx_msg void OnSkinCommand(UINT nID);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override {}
  void OnCancel() override {}

  DECLARE_MESSAGE_MAP()

 private:
  CEncircleBMP m_Panel;
};
