// The skinned controls dialog of the tests and the demo: the skinned test dialog holding one of
// each skinned control. Above, skinned edits (shared colours, own colours, disabled) and combo
// boxes (a drop-down with an edit field and an owner-drawn drop list) beside a hyperlink; below,
// a tab control and a pane to its right, divided by a splitter that resizes both when it is
// dragged. The right pane holds a skinned edit with a skinned scroll bar above a report list
// of players with its skinned header and scroll bars. Every control's place comes from
// ControlRect, PaneRects and RightPaneRects, so further controls join the table and the panes.
#pragma once

#include "SkinComboBox.h"
#include "SkinEdit.h"
#include "SkinHyperLink.h"
#include "SkinListCtrl.h"
#include "SkinScrollBar.h"
#include "SkinSplitter.h"
#include "SkinTabCtrl.h"
#include "SkinTestDialog.h"

#include <string>
#include <vector>

inline constexpr UINT IDD_SKIN_CONTROLS = 103;
inline constexpr UINT IDC_SKIN_EDIT = 200;
inline constexpr UINT IDC_SKIN_EDIT_EX = 201;
inline constexpr UINT IDC_SKIN_EDIT_OFF = 202;
inline constexpr UINT IDC_SKIN_COMBO = 203;
inline constexpr UINT IDC_SKIN_COMBO_LIST = 204;
inline constexpr UINT IDC_SKIN_LINK = 205;
inline constexpr UINT IDC_SKIN_TAB = 206;
inline constexpr UINT IDC_SKIN_SPLITTER = 207;
inline constexpr UINT IDC_SKIN_NOTES = 208;
inline constexpr UINT IDC_SKIN_PLAYERS = 209;

struct tagDemoPlayer {
  std::string strName, strScore, strLevel, strNickName;
};

// The players' rows: name, score, level and nickname columns.
class CPlayerListCtrl : public CSkinListCtrl {
 public:
  CSkinHeaderCtrl& HeaderCtrl() { return m_SkinHeaderCtrl; }

 protected:
  void ConstructString(void* pItemData, WORD wColumnIndex, LPSTR pszString, WORD wMaxCount) override;
};

class CSkinControlsDialog : public CSkinTestDialog, public ISplitterEvent {
 public:
  CSkinControlsDialog() : CSkinTestDialog(IDD_SKIN_CONTROLS) {}

  static constexpr int kWidth = 640, kHeight = 460;
  // The splitter's place before any drag, and the range its centre is kept in.
  static constexpr int kSplitterLeft = 250, kSplitterWidth = 6;
  static constexpr int kSplitterMin = 120, kSplitterMax = 520;
  // Where a control of the upper part sits (client coordinates); empty for the panes' controls.
  static CRect ControlRect(UINT nID);
  // The rows of the lower part.
  static constexpr int kPanesTop = 180, kPanesBottom = 410;

  BOOL OnInitDialog() override;
  VOID OnSplitterEvent(UINT uControlID, INT nXPos, INT nYPos) override;

  // The tab control left of the splitter and the pane right of it, for a splitter at this left.
  static void PaneRects(int nSplitterLeft, CRect& rcTab, CRect& rcRightPane);
  // The notes edit above the player list within the right pane.
  static void RightPaneRects(const CRect& rcRightPane, CRect& rcNotes, CRect& rcPlayers);
  static constexpr int kNotesHeight = 72, kPaneGap = 8;
  static constexpr int kPlayerCount = 40;
  static constexpr int kColumnWidths[] = {90, 60, 60, 110};

  CSkinEdit m_edShared;
  CSkinEditEx m_edOwnColours;
  CSkinEdit m_edDisabled;
  CSkinComboBox m_cbDropDown;
  CSkinComboBox m_cbDropList;
  CSkinHyperLink m_lkHomePage;
  CSkinTabCtrl m_tbPages;
  CSkinSplitter m_spPanes;
  CSkinEdit m_edNotes;
  CSkinScrollBar m_sbNotes;
  CPlayerListCtrl m_lsPlayers;
  std::vector<tagDemoPlayer> m_Players;

  int m_nLinkClicks = 0;
  int m_nPageChanges = 0;
  int m_nSplitterEvents = 0;

 protected:
  afx_msg void OnLinkClicked();
  afx_msg void OnPageChanged(NMHDR* pNMHDR, LRESULT* pResult);

  DECLARE_MESSAGE_MAP()

 private:
  void FillControls();
  void FillPlayers();
  void LayoutPanes(int nSplitterLeft);
};
