// The skinned controls dialog at two skin colours: what follows the skin hue (the recoloured
// combo box's border and button, the splitter, the list's header pieces) and what keeps its
// fixed colours (edits, the other combo box, the hyperlink, the tab control, the list's rows,
// the scroll bars drawn from their strip); the skinned bars scroll the notes and the list.
#include "ControlsFixture.h"

#include "ChromesetModule.h"
#include "Resource.h"
#include "SkinScrollEngine.h"

#include <functional>
#include <string>
#include <vector>

using namespace chromeset_test;

namespace {

class SkinControlsDialogTest : public ControlsDialogFixture {
 protected:
  // One point of a control and the colour it should show at the current skin colour.
  struct Probe {
    std::string name;
    std::function<COLORREF()> shown;
    std::function<COLORREF()> expected;
  };

  static COLORREF skinColour(double s, double b) { return CSkinRenderManager::GetInstance()->RenderColor(s, b); }
  // The drop-button strip's pixel in the middle of frame 0, recoloured at the current skin colour.
  static COLORREF buttonMiddle(bool bRecolour, int x, int y) {
    CBitImage strip;
    strip.LoadFromResource(ChromesetInstance(), IDB_COMBO_BUTTON);
    if (bRecolour) CSkinRenderManager::GetInstance()->RenderImage(strip);
    return strip.GetPixel(x, y);
  }

  std::vector<Probe> probes() {
    CSkinEditAttribute& edit = CSkinEdit::m_SkinAttribute;
    CSkinComboBoxAttribute& combo = CSkinComboBox::m_SkinAttribute;
    const CSize list = clientSize(dialog.m_cbDropList), drop = clientSize(dialog.m_cbDropDown);
    // The button's first column is the strip's first column, one row maps onto the strip's row.
    const int listButton = list.cx - combo.m_uButtonWidth - 1, dropButton = drop.cx - combo.m_uButtonWidth - 1;
    return {
        {"edit border", [=, this] { return windowPixel(dialog.m_edShared, 0, 5); }, [&] { return edit.m_crEnableBorder; }},
        {"edit face", [=, this] { return clientPixel(dialog.m_edShared, clientSize(dialog.m_edShared).cx - 3, 5); },
         [&] { return edit.m_crEnableBK; }},
        {"own-colour edit border", [=, this] { return windowPixel(dialog.m_edOwnColours, 0, 5); },
         [] { return RGB(0xC8, 0x78, 0x28); }},
        {"disabled edit face", [=, this] { return clientPixel(dialog.m_edDisabled, clientSize(dialog.m_edDisabled).cx - 3, 5); },
         [&] { return edit.m_crDisableBK; }},
        {"recoloured combo border", [=, this] { return clientPixel(dialog.m_cbDropList, 30, 0); },
         [] { return skinColour(0.77, 0.65); }},
        {"recoloured combo button", [=, this] { return clientPixel(dialog.m_cbDropList, listButton, 1); },
         [] { return buttonMiddle(true, 0, 0); }},
        {"plain combo border", [=, this] { return clientPixel(dialog.m_cbDropDown, 30, 0); },
         [&] { return combo.m_crEnableBorder; }},
        {"plain combo button", [=, this] { return clientPixel(dialog.m_cbDropDown, dropButton, 1); },
         [] { return buttonMiddle(false, 0, 0); }},
        {"hyperlink background", [=, this] { return clientPixel(dialog.m_lkHomePage, 0, 0); },
         [] { return CSkinHyperLink::m_SkinAttribute.m_crBackColor; }},
        {"splitter", [=, this] { return clientPixel(dialog.m_spPanes, 2, 20); }, [] { return skinColour(0.99, 0.42); }},
        {"tab page frame", [=, this] { return clientPixel(dialog.m_tbPages, 0, 100); }, [] { return RGB(0x91, 0xA8, 0xB7); }},
        {"tab page", [=, this] { return clientPixel(dialog.m_tbPages, 50, 100); }, [] { return RGB(250, 250, 250); }},
    };
  }

  std::vector<COLORREF> checkAll() {
    std::vector<COLORREF> seen;
    for (const Probe& probe : probes()) {
      SCOPED_TRACE(probe.name);
      seen.push_back(probe.shown());
      EXPECT_EQ(seen.back(), probe.expected());
    }
    return seen;
  }
};

TEST_F(SkinControlsDialogTest, TheControlsShowTheirColoursAtTwoSkinColours) {
  const std::vector<COLORREF> atDefault = checkAll();
  skin(120);
  const std::vector<COLORREF> atGreen = checkAll();
  const std::vector<Probe> all = probes();
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(all[i].name);
    const bool followsSkin = all[i].name == "recoloured combo border" || all[i].name == "recoloured combo button" ||
                             all[i].name == "splitter";
    EXPECT_EQ(atDefault[i] != atGreen[i], followsSkin);
  }
}

}  // namespace

namespace {

// A pixel of the scroll-bar strip's cell (column, row).
COLORREF stripCell(int nColumn, int nRow, int x, int y) {
  return CSkinScrollBar::m_SkinAttribute.m_SkinImage.GetPixel(nColumn * 16 + x, nRow * 16 + y);
}

TEST_F(SkinControlsDialogTest, TheListItsHeaderAndTheSkinnedBarsAtTwoSkinColours) {
  CPlayerListCtrl& list = dialog.m_lsPlayers;
  ASSERT_EQ(list.GetItemCount(), CSkinControlsDialog::kPlayerCount);
  ASSERT_TRUE(SkinSB_IsValid(list.GetSafeHwnd()));
  ASSERT_TRUE(SkinSB_IsValid(dialog.m_edNotes.GetSafeHwnd()));
  CRect row1, row2, item1;
  ASSERT_TRUE(list.GetItemRect(1, &row1, LVIR_BOUNDS));
  ASSERT_TRUE(list.GetItemRect(2, &row2, LVIR_BOUNDS));
  list.HeaderCtrl().GetItemRect(1, &item1);
  const int pastText = CSkinControlsDialog::kColumnWidths[0] - 4;
  const CSize listSize = placeOf(list).Size(), notesSize = placeOf(dialog.m_edNotes).Size();
  for (WORD hue : {DEFAULT_SKIN_HUE, WORD{120}}) {
    SCOPED_TRACE(hue);
    skin(hue);
    EXPECT_EQ(clientPixel(list, pastText, row1.CenterPoint().y), RGB(0xE5, 0xF9, 0xFF));
    EXPECT_EQ(clientPixel(list, pastText, row2.CenterPoint().y), RGB(0xD4, 0xD0, 0xC8));  // selected
    EXPECT_EQ(clientPixel(list.HeaderCtrl(), item1.left + 4, 0), bitmapPixel(IDB_HEADER_M, 3, 0, hue));
    EXPECT_EQ(clientPixel(list.HeaderCtrl(), item1.left, 3), bitmapPixel(IDB_HEADER_L, 0, 3, hue));
    // Both bars at the right edges: the up arrow, and a thumb at the top of the track.
    for (CWnd* pControl : {static_cast<CWnd*>(&list), static_cast<CWnd*>(&dialog.m_edNotes)}) {
      const int barX = (pControl == &list ? listSize.cx : notesSize.cx) - 16;
      EXPECT_EQ(windowPixel(*pControl, barX + 3, 3), stripCell(0, 0, 3, 3));
      EXPECT_EQ(windowPixel(*pControl, barX + 7, 16 + 3), stripCell(8, 0, 7, 3));
    }
  }
  EXPECT_NE(bitmapPixel(IDB_HEADER_M, 3, 0, 120), bitmapPixel(IDB_HEADER_M, 3, 0));
}

TEST_F(SkinControlsDialogTest, TheSkinnedBarsScrollTheNotesAndTheList) {
  CRect rcNotes, rcList;
  dialog.m_edNotes.GetWindowRect(&rcNotes);
  dialog.m_lsPlayers.GetWindowRect(&rcList);
  clickAt(POINT{rcNotes.right - 8, rcNotes.bottom - 8});
  EXPECT_EQ(dialog.m_edNotes.GetFirstVisibleLine(), 1);
  const tagSkinSBLayout layout = skinsb::LayoutOf(*skinsb::StateOf(dialog.m_lsPlayers.GetSafeHwnd()), SB_VERT);
  const POINT thumb{rcList.right - 8, layout.nThumbStart + 2};
  dragAt(thumb, POINT{thumb.x, rcList.bottom + 40});
  const int last = CSkinControlsDialog::kPlayerCount - dialog.m_lsPlayers.GetCountPerPage();
  EXPECT_EQ(dialog.m_lsPlayers.GetTopIndex(), last);
  EXPECT_EQ(GetScrollPos(dialog.m_lsPlayers.GetSafeHwnd(), SB_VERT), last);
}

}  // namespace
