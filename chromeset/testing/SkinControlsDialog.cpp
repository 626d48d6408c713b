/*
 * Builds and runs a dialog with one working set of skinned controls. OnInitDialog first attaches
 * the control members to the template's windows, then fills them, and only then moves everything
 * to its place. The lower half is laid out from a single number, the splitter's left edge:
 * LayoutPanes turns it into rectangles at start-up and again after each completed drag. The player
 * list holds pointers into m_Players and asks ConstructString for the text of a cell. The
 * notification handlers also count their calls in public members.
 */
#include "SkinControlsDialog.h"

#include <cstdio>

BEGIN_MESSAGE_MAP(CSkinControlsDialog, CSkinTestDialog)
  ON_STN_CLICKED(IDC_SKIN_LINK, OnLinkClicked)
  ON_NOTIFY(TCN_SELCHANGE, IDC_SKIN_TAB, OnPageChanged)
END_MESSAGE_MAP()

void CPlayerListCtrl::ConstructString(void* pItemData, WORD wColumnIndex, LPSTR pszString, WORD wMaxCount) {
  const auto* pPlayer = static_cast<const tagDemoPlayer*>(pItemData);
  const std::string* fields[] = {&pPlayer->strName, &pPlayer->strScore, &pPlayer->strLevel, &pPlayer->strNickName};
  // The order of the fields must match the column titles in FillPlayers. Text longer than
  // wMaxCount - 1 characters is cut and still terminated; a column index of 4 or more leaves the
  // buffer untouched.
  if (wColumnIndex < 4) lstrcpynA(pszString, fields[wColumnIndex]->c_str(), wMaxCount);
}

CRect CSkinControlsDialog::ControlRect(UINT nID) {
  switch (nID) {
    case IDOK: return CRect(540, 425, 610, 450);
    case IDC_SKIN_EDIT: return CRect(240, 60, 420, 82);
    case IDC_SKIN_EDIT_EX: return CRect(240, 92, 420, 114);
    case IDC_SKIN_EDIT_OFF: return CRect(240, 124, 420, 146);
    case IDC_SKIN_COMBO: return CRect(440, 60, 620, 82);
    case IDC_SKIN_COMBO_LIST: return CRect(440, 92, 620, 114);
    case IDC_SKIN_LINK: return CRect(440, 128, 440, 128);  // sized to its text
    default: return CRect();
  }
}

// With the splitter at 250 the tab control spans x 20 to 246 and the right pane 260 to 620: the
// bar is 6 wide, with a gap of 4 on either side.
void CSkinControlsDialog::PaneRects(int nSplitterLeft, CRect& rcTab, CRect& rcRightPane) {
  rcTab.SetRect(20, kPanesTop, nSplitterLeft - 4, kPanesBottom);
  rcRightPane.SetRect(nSplitterLeft + kSplitterWidth + 4, kPanesTop, 620, kPanesBottom);
}

// For a pane from 180 to 410 the notes take 180 to 252 and the list 260 to 410, so the list alone
// absorbs a change in the pane's height.
void CSkinControlsDialog::RightPaneRects(const CRect& rcRightPane, CRect& rcNotes, CRect& rcPlayers) {
  rcNotes.SetRect(rcRightPane.left, rcRightPane.top, rcRightPane.right, rcRightPane.top + kNotesHeight);
  rcPlayers.SetRect(rcRightPane.left, rcNotes.bottom + kPaneGap, rcRightPane.right, rcRightPane.bottom);
}

BOOL CSkinControlsDialog::OnInitDialog() {
  // The base class places the OK button and sizes the dialog for its own smaller layout; the moves
  // further down override both, so they have to come after this call.
  CSkinTestDialog::OnInitDialog();
  m_edShared.SubclassDlgItem(IDC_SKIN_EDIT, this);
  m_edOwnColours.SubclassDlgItem(IDC_SKIN_EDIT_EX, this);
  m_edOwnColours.SetEnableColor(RGB(0x80, 0x20, 0x00), RGB(0xFF, 0xF4, 0xD8), RGB(0xC8, 0x78, 0x28));
  m_edDisabled.SubclassDlgItem(IDC_SKIN_EDIT_OFF, this);
  m_cbDropDown.SubclassDlgItem(IDC_SKIN_COMBO, this);
  m_cbDropList.SubclassDlgItem(IDC_SKIN_COMBO_LIST, this);
  m_cbDropList.SetRenderImage(true);
  m_lkHomePage.SubclassDlgItem(IDC_SKIN_LINK, this);
  m_tbPages.SubclassDlgItem(IDC_SKIN_TAB, this);
  m_spPanes.SubclassDlgItem(IDC_SKIN_SPLITTER, this);
  // The range applies to the bar's centre, so its left edge stops about 3 pixels, half its width,
  // before these values.
  m_spPanes.SetSplitterRange(kSplitterMin, kSplitterMax);
  m_spPanes.SetSplitterEvent(this);
  m_edNotes.SubclassDlgItem(IDC_SKIN_NOTES, this);
  m_sbNotes.InitScroolBar(&m_edNotes);
  m_lsPlayers.SubclassDlgItem(IDC_SKIN_PLAYERS, this);
  FillControls();
  FillPlayers();

  for (UINT nID : {UINT{IDOK}, IDC_SKIN_EDIT, IDC_SKIN_EDIT_EX, IDC_SKIN_EDIT_OFF, IDC_SKIN_COMBO, IDC_SKIN_COMBO_LIST}) {
    const CRect rc = ControlRect(nID);
    GetDlgItem(static_cast<int>(nID))->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
  }
  const CRect rcLink = ControlRect(IDC_SKIN_LINK);
  // Only the position is set: the rectangle in the table is empty, and applying its size would
  // collapse the link.
  m_lkHomePage.SetWindowPos(nullptr, rcLink.left, rcLink.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  m_spPanes.MoveWindow(kSplitterLeft, kPanesTop, kSplitterWidth, kPanesBottom - kPanesTop);
  LayoutPanes(kSplitterLeft);
  MoveWindow(40, 40, kWidth, kHeight);
  // FALSE tells the dialog manager not to set the default focus.
  return FALSE;
}

void CSkinControlsDialog::FillControls() {
  for (const char* pszServer : {"电信一区", "网通一区", "教育网"}) m_cbDropDown.AddString(pszServer);
  m_cbDropDown.SetCurSel(0);
  for (const char* pszGame : {"斗地主", "象棋", "围棋", "升级"}) m_cbDropList.AddString(pszGame);
  m_cbDropList.SetCurSel(1);
  const char* const kPages[] = {"大厅", "好友", "设置"};
  for (int i = 0; i < 3; ++i) m_tbPages.InsertItem(i, kPages[i]);
  m_tbPages.SetCurSel(0);
  m_edNotes.SetWindowText(
      "欢迎来到游戏大厅。\r\n拖动左边的分隔条改变两边的宽度。\r\n点列头给玩家排序。\r\n"
      "这里和下面的列表都用皮肤滚动条。\r\n第五行\r\n第六行\r\n第七行\r\n第八行");
}

void CSkinControlsDialog::FillPlayers() {
  static const char* const kTitles[] = {"名字", "分数", "等级", "昵称"};
  for (int i = 0; i < 4; ++i) m_lsPlayers.InsertColumn(i, kTitles[i], LVCFMT_LEFT, kColumnWidths[i]);
  m_lsPlayers.HeaderCtrl().SetLockCount(1);
  static const char* const kLevels[] = {"新手", "熟手", "高手", "大师"};
  m_Players.resize(kPlayerCount);
  for (int i = 0; i < kPlayerCount; ++i) {
    char szName[32], szScore[16], szNick[32];
    std::snprintf(szName, sizeof(szName), "玩家%02d", i + 1);
    // The scores wrap at 1000, so they do not simply rise with the row: row 27 gets 999 and row 28
    // gets 36.
    std::snprintf(szScore, sizeof(szScore), "%d", (i * 37) % 1000);
    std::snprintf(szNick, sizeof(szNick), "牌友%c%d", 'A' + i % 26, i);
    m_Players[static_cast<size_t>(i)] = {szName, szScore, kLevels[i % 4], szNick};
  }
  // The list is given addresses of vector elements, so this runs only after the vector has its
  // full size. Resizing m_Players later could move the elements and leave the rows with dangling
  // pointers.
  for (tagDemoPlayer& player : m_Players) m_lsPlayers.InsertDataItem(&player);
  m_lsPlayers.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
}

void CSkinControlsDialog::LayoutPanes(int nSplitterLeft) {
  CRect rcTab, rcRightPane;
  PaneRects(nSplitterLeft, rcTab, rcRightPane);
  m_tbPages.MoveWindow(&rcTab);
  CRect rcNotes, rcPlayers;
  RightPaneRects(rcRightPane, rcNotes, rcPlayers);
  m_edNotes.MoveWindow(&rcNotes);
  m_lsPlayers.MoveWindow(&rcPlayers);
}

// The reported point is ignored; the bar's real window rectangle is read instead, so the panes
// line up with where the bar now stands.
VOID CSkinControlsDialog::OnSplitterEvent(UINT, INT, INT) {
  ++m_nSplitterEvents;
  CRect rcSplitter;
  m_spPanes.GetWindowRect(&rcSplitter);
  ScreenToClient(&rcSplitter);
  LayoutPanes(rcSplitter.left);
}

void CSkinControlsDialog::OnLinkClicked() {
  ++m_nLinkClicks;
  m_lkHomePage.SetVisited(true);
}

void CSkinControlsDialog::OnPageChanged(NMHDR*, LRESULT* pResult) {
  ++m_nPageChanges;
  *pResult = 0;
}
