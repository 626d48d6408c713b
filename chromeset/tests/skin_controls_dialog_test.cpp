// The skinned controls dialog at two skin colours: what follows the skin hue (the recoloured
// combo box's border and button, the splitter) and what keeps its fixed colours (edits, the
// other combo box, the hyperlink, the tab control).
#include "ControlsFixture.h"

#include "ChromesetModule.h"
#include "Resource.h"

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
