// Skinned combo boxes: the face, border and drop-button frame by state, hover by the mouse, the
// list dropped and closed by clicks, the skinned edit and list attached, and the owner-drawn
// items of the drop-down list.
#include "ControlsFixture.h"

#include "ChromesetModule.h"
#include "Resource.h"

using namespace chromeset_test;

namespace {

constexpr int kStripFrames = 5;
enum { kNormal = 0, kDropped = 1, kHover = 3, kDisabled = 4 };

class SkinComboTest : public ControlsDialogFixture {
 protected:
  CSkinComboBoxAttribute& shared = CSkinComboBox::m_SkinAttribute;
  CSkinComboBox combo;
  int selectionChanges = 0;

  // A drop list of its own, below the dialog's controls, with three items.
  void makeCombo(DWORD kind, bool bSelect = true) {
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | kind | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             CRect(300, 150, 480, 260), &dialog, 300));
    for (const char* item : {"一", "二", "三"}) combo.AddString(item);
    if (bSelect) combo.SetCurSel(0);
    pf::pumpUntilIdle();
  }

  // The button frame as the combo box should show it: the strip's frame stretched to the button.
  COLORREF expectedButton(int nFrame, int x, int y, bool bRecolour = false) {
    CBitImage strip;
    strip.LoadFromResource(ChromesetInstance(), IDB_COMBO_BUTTON);
    if (bRecolour) CSkinRenderManager::GetInstance()->RenderImage(strip);
    const CSize size = clientSize(combo);
    const int w = shared.m_uButtonWidth, h = size.cy - 2;
    CImage target;
    target.Create(w, h, 32);
    const int nFrameWidth = strip.GetWidth() / kStripFrames;
    strip.StretchBlt(target.GetDC(), 0, 0, w, h, nFrame * nFrameWidth, 0, nFrameWidth, strip.GetHeight());
    target.ReleaseDC();
    return target.GetPixel(x, y);
  }
  // A pixel of the drop button, (x, y) from the button's top-left corner.
  COLORREF buttonPixel(int x, int y) {
    const CSize size = clientSize(combo);
    return clientPixel(combo, size.cx - shared.m_uButtonWidth - 1 + x, 1 + y);
  }
  // Compares a few points of the button with the frame.
  void expectFrame(int nFrame, bool bRecolour = false) {
    for (const POINT p : {POINT{3, 2}, POINT{8, 7}, POINT{12, 12}})
      EXPECT_EQ(buttonPixel(p.x, p.y), expectedButton(nFrame, p.x, p.y, bRecolour)) << "frame " << nFrame;
  }
  COLORREF borderPixel() { return clientPixel(combo, 30, 0); }
  COLORREF facePixel() { return clientPixel(combo, 2, 2); }
  CPoint buttonPoint() {
    const CSize size = clientSize(combo);
    return CPoint(size.cx - shared.m_uButtonWidth / 2, size.cy / 2);
  }
  HWND listOf(CComboBox& box) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    box.GetComboBoxInfo(&info);
    return info.hwndList;
  }
};

TEST_F(SkinComboTest, ADropListShowsItsFaceBorderAndButtonFrames) {
  makeCombo(CBS_DROPDOWNLIST);
  EXPECT_EQ(borderPixel(), shared.m_crEnableBorder);
  EXPECT_EQ(facePixel(), shared.m_crEnableBK);
  expectFrame(kNormal);

  // Hovering lights the button; leaving it is seen at the next tick of the hover timer.
  mouse(WM_MOUSEMOVE, combo.GetSafeHwnd(), buttonPoint().x, buttonPoint().y);
  expectFrame(kHover);
  mouse(WM_MOUSEMOVE, dialog.GetSafeHwnd(), 20, 40);
  pf::advanceClockAndPump(10);
  expectFrame(kNormal);

  combo.SetDrawBorad(false);
  EXPECT_EQ(borderPixel(), shared.m_crEnableBK);
  combo.SetDrawBorad(true);
  EXPECT_EQ(borderPixel(), shared.m_crEnableBorder);
}

TEST_F(SkinComboTest, ADisabledDropListWithoutSelectionShowsTheDialogBackground) {
  makeCombo(CBS_DROPDOWNLIST, false);
  combo.EnableWindow(FALSE);
  pf::pumpUntilIdle();
  EXPECT_EQ(facePixel(), CSkinDialog::m_SkinAttribute.m_crBackGround);
  EXPECT_EQ(borderPixel(), shared.m_crDisableBorder);
  expectFrame(kDisabled);
}

TEST_F(SkinComboTest, ClickingADropListFaceAnywhereOpensAndClosesTheList) {
  makeCombo(CBS_DROPDOWNLIST);
  click(combo.GetSafeHwnd(), 10, 5);
  EXPECT_TRUE(combo.GetDroppedState());
  EXPECT_EQ(CWnd::GetFocus(), &combo);
  expectFrame(kDropped);
  click(combo.GetSafeHwnd(), 10, 5);
  EXPECT_FALSE(combo.GetDroppedState());
  expectFrame(kHover);
  // A double click's second press toggles it as well.
  mouse(WM_LBUTTONDBLCLK, combo.GetSafeHwnd(), 10, 5, MK_LBUTTON);
  EXPECT_TRUE(combo.GetDroppedState());
  combo.ShowDropDown(FALSE);
}

TEST_F(SkinComboTest, ADropDownOpensOnlyFromItsButton) {
  CSkinComboBox& box = dialog.m_cbDropDown;
  click(box.GetSafeHwnd(), 2, 5);
  EXPECT_FALSE(box.GetDroppedState());
  const CSize size = clientSize(box);
  click(box.GetSafeHwnd(), size.cx - 5, size.cy / 2);
  EXPECT_TRUE(box.GetDroppedState());
  box.ShowDropDown(FALSE);
  EXPECT_FALSE(box.GetDroppedState());
}

TEST_F(SkinComboTest, TheEditFieldIsASkinnedEditCentredLeftOfTheButton) {
  CSkinComboBox& box = dialog.m_cbDropDown;
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(box.GetComboBoxInfo(&info));
  ASSERT_NE(info.hwndItem, nullptr);
  EXPECT_NE(dynamic_cast<CSkinEdit*>(CWnd::FromHandlePermanent(info.hwndItem)), nullptr);
  EXPECT_NE(dynamic_cast<CSkinComboBoxList*>(CWnd::FromHandlePermanent(info.hwndList)), nullptr);
  CRect rcEdit;
  ::GetWindowRect(info.hwndItem, &rcEdit);
  box.ScreenToClient(&rcEdit);
  const CSize size = clientSize(box);
  EXPECT_EQ(rcEdit, CRect(6, (size.cy - 12) / 2, size.cx - shared.m_uButtonWidth - 4, (size.cy - 12) / 2 + 12));

  // The edit keeps its text when the skin colour changes and every window redraws, children first.
  auto darkPixels = [&] {
    int dark = 0;
    for (int x = 0; x < rcEdit.Width(); ++x) {
      const COLORREF c = clientPixel(box, rcEdit.left + x, rcEdit.top + 6);
      dark += GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
    }
    return dark;
  };
  const int before = darkPixels();
  EXPECT_GT(before, 0);
  skin(120);
  EXPECT_EQ(darkPixels(), before);
}

TEST_F(SkinComboTest, TheDropDownListDrawsItsOwnerDrawnItemsAndBorder) {
  makeCombo(CBS_DROPDOWNLIST);
  // The items take the selection field's height.
  EXPECT_EQ(combo.GetItemHeight(0), combo.GetItemHeight(-1));
  combo.ShowDropDown(TRUE);
  pf::pumpUntilIdle();
  CListBox* list = dynamic_cast<CSkinComboBoxList*>(CWnd::FromHandlePermanent(listOf(combo)));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->IsWindowVisible());
  CRect rcSelected, rcOther;
  list->GetItemRect(0, &rcSelected);
  list->GetItemRect(1, &rcOther);
  CRect rcWindow;
  list->GetWindowRect(&rcWindow);
  CPoint origin(0, 0);
  list->ClientToScreen(&origin);
  const CPoint offset(origin.x - rcWindow.left, origin.y - rcWindow.top);
  HWND hList = list->GetSafeHwnd();
  EXPECT_EQ(shownPixel(hList, offset.x + 1, offset.y + rcSelected.top + 1), RGB(0x0A, 0x24, 0x6A));
  EXPECT_EQ(shownPixel(hList, offset.x + 1, offset.y + rcOther.top + 1), RGB(255, 255, 255));
  EXPECT_EQ(shownPixel(hList, 0, rcWindow.Height() / 2), shared.m_crEnableBorder);
  EXPECT_EQ(shownPixel(hList, rcWindow.Width() / 2, 0), shared.m_crEnableBorder);
  // Item text: white on the selection, black elsewhere.
  auto textPixels = [&](const CRect& rcItem, COLORREF text) {
    int n = 0;
    for (int y = rcItem.top; y < rcItem.bottom; ++y)
      for (int x = 4; x < 20; ++x) n += shownPixel(hList, offset.x + x, offset.y + y) == text;
    return n;
  };
  EXPECT_GT(textPixels(rcSelected, RGB(255, 255, 255)), 0);
  EXPECT_GT(textPixels(rcOther, RGB(0, 0, 0)), 0);

  // Picking the second item selects it and closes the list; the button shows it closed.
  const CPoint pick(rcOther.left + 10, rcOther.top + rcOther.Height() / 2);
  click(hList, pick.x, pick.y);
  EXPECT_FALSE(combo.GetDroppedState());
  EXPECT_EQ(combo.GetCurSel(), 1);
  expectFrame(kNormal);
}

TEST_F(SkinComboTest, RecolouringFollowsTheSkinHue) {
  makeCombo(CBS_DROPDOWNLIST);
  skin(120);
  expectFrame(kNormal);
  EXPECT_EQ(borderPixel(), shared.m_crEnableBorder);
  combo.SetRenderImage(true);
  pf::pumpUntilIdle();
  EXPECT_EQ(borderPixel(), CSkinRenderManager::GetInstance()->RenderColor(0.77, 0.65));
  expectFrame(kNormal, true);
  EXPECT_NE(expectedButton(kNormal, 3, 2, true), expectedButton(kNormal, 3, 2));
}

TEST_F(SkinComboTest, AButtonStripOfTheCallerSetsTheButtonWidthAndFieldHeight) {
  makeCombo(CBS_DROPDOWN);
  CSize size(24, 20);
  combo.SetButtonImage(ChromesetInstance(), IDB_COMBO_BUTTON, size);
  pf::pumpUntilIdle();
  EXPECT_EQ(combo.GetItemHeight(-1), 20);
  const CSize client = clientSize(combo);
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(combo.GetComboBoxInfo(&info));
  CRect rcEdit;
  ::GetWindowRect(info.hwndItem, &rcEdit);
  EXPECT_EQ(rcEdit.Width(), client.cx - 24 - 10);
  // The border column left of the 24-pixel button shows the strip's first column.
  CBitImage strip;
  strip.LoadFromResource(ChromesetInstance(), IDB_COMBO_BUTTON);
  EXPECT_EQ(clientPixel(combo, client.cx - 25, client.cy / 2), strip.GetPixel(0, 8));
}

}  // namespace
