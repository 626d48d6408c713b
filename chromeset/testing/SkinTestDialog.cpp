/*
 * Gives a skinned dialog its test behaviour: a recoloured OK button, a framed panel and a choice
 * of skin colours. The menu commands and the S key both end in ApplySkin, which records the index
 * and passes the hue to the resource manager. That index also decides which menu item is checked
 * the next time the menu is built.
 */
#include "SkinTestDialog.h"

#include "SkinResourceManager.h"

BEGIN_MESSAGE_MAP(CSkinTestDialog, CSkinDialog)
  ON_WM_RBUTTONUP()
  ON_WM_CLOSE()
  ON_COMMAND_RANGE(IDM_SKIN_FIRST, IDM_SKIN_FIRST + kSkinHueCount - 1, OnSkinCommand)
END_MESSAGE_MAP()

BOOL CSkinTestDialog::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  m_Panel.InitDefaultResource();
  m_btOk.SubclassDlgItem(IDOK, this);
  m_btOk.SetRenderImage(true);
  const CRect rcButton = ButtonRect();
  m_btOk.MoveWindow(rcButton.left, rcButton.top, rcButton.Width(), rcButton.Height());
  MoveWindow(40, 40, kWidth, kHeight);
  return FALSE;
}

void CSkinTestDialog::OnDrawClientArea(CDC* pDC, int, int) {
  CRect rcPanel = PanelRect();
  m_Panel.DrawEncircleFrame(pDC, rcPanel, true);
  pDC->SetTextColor(m_SkinAttribute.m_crControlText);
  pDC->TextOut(rcPanel.left + 8, rcPanel.top + 40, TEXT("右键菜单或 S 键换肤"));
}

void CSkinTestDialog::ShowSkinMenu(CPoint ptScreen) {
  static const char* const kNames[kSkinHueCount] = {"天蓝", "翠绿", "橙黄", "紫红"};
  // The menu is rebuilt each time it is shown; without this the old items would remain and their
  // check mark could be out of date.
  m_SkinMenu.DestroyMenu();
  m_SkinMenu.CreateMenu();
  for (int i = 0; i < kSkinHueCount; ++i) {
    m_SkinMenu.AppendMenu(IDM_SKIN_FIRST + i, kNames[i]);
    if (i == 1) m_SkinMenu.AppendSeparator();
  }
  m_SkinMenu.CheckMenuItem(IDM_SKIN_FIRST + m_nSkinIndex, MF_BYCOMMAND | MF_CHECKED);
  m_SkinMenu.TrackPopupMenu(ptScreen.x, ptScreen.y, this);
}

void CSkinTestDialog::ApplySkin(int nIndex) {
  m_nSkinIndex = nIndex;
  // Without a resource manager the index still changes, but no colour is applied.
  if (CSkinResourceManager* pManager = CSkinResourceManager::GetInstance())
    pManager->SetSkinResource(tagSkinRenderInfo{kSkinHues[nIndex], 0.0, 0.0});
}

void CSkinTestDialog::OnRButtonUp(UINT, CPoint point) {
  ClientToScreen(&point);
  ShowSkinMenu(point);
}

void CSkinTestDialog::OnClose() {
  ++m_nCloseCount;
  // A callback replaces the destruction, so the window stays open unless the callback closes it.
  if (m_OnClose)
    m_OnClose();
  else
    DestroyWindow();
}

// Command 40003, for example, gives index 2, which is hue 30.
void CSkinTestDialog::OnSkinCommand(UINT nID) { ApplySkin(static_cast<int>(nID - IDM_SKIN_FIRST)); }

BOOL CSkinTestDialog::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == 'S') {
    ApplySkin((m_nSkinIndex + 1) % kSkinHueCount);
    // The key press is consumed here, so the focused control does not receive it.
    return TRUE;
  }
  return CSkinDialog::PreTranslateMessage(pMsg);
}
