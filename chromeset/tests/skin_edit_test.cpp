// Skinned edits: colours and border rings by state from the shared record, an edit's own
// colours with their fallbacks, and the answers to the colour messages.
#include "ControlsFixture.h"

using namespace chromeset_test;

namespace {

class SkinEditTest : public ControlsDialogFixture {
 protected:
  CSkinEditAttribute& shared = CSkinEdit::m_SkinAttribute;

  // The colours the edit's WM_CTLCOLOR answer sets, and its brush.
  struct Answer {
    COLORREF text, back;
    HBRUSH brush;
  };
  Answer colourAnswer(CWnd& edit) {
    HDC hdc = ::GetDC(edit.GetSafeHwnd());
    const UINT message = edit.IsWindowEnabled() ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
    auto brush = reinterpret_cast<HBRUSH>(
        dialog.SendMessage(message, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(edit.GetSafeHwnd())));
    const Answer answer{GetTextColor(hdc), GetBkColor(hdc), brush};
    ::ReleaseDC(edit.GetSafeHwnd(), hdc);
    return answer;
  }
  static HBRUSH handleOf(CBrush& brush) { return static_cast<HBRUSH>(brush.GetSafeHandle()); }

  // The outer ring, the ring inside it and the client area's middle.
  struct Rings {
    COLORREF outer, inner, face;
  };
  Rings rings(CWnd& edit) {
    const CSize size = clientSize(edit);
    return Rings{windowPixel(edit, 0, 5), windowPixel(edit, 1, 5), clientPixel(edit, size.cx - 3, size.cy / 2)};
  }
};

TEST_F(SkinEditTest, EnabledAndDisabledEditsTakeTheSharedColoursAndRings) {
  const Rings enabled = rings(dialog.m_edShared);
  EXPECT_EQ(enabled.outer, shared.m_crEnableBorder);
  EXPECT_EQ(enabled.inner, shared.m_crEnableBK);
  EXPECT_EQ(enabled.face, shared.m_crEnableBK);
  const Answer answer = colourAnswer(dialog.m_edShared);
  EXPECT_EQ(answer.text, shared.m_crEnableText);
  EXPECT_EQ(answer.back, shared.m_crEnableBK);
  EXPECT_EQ(answer.brush, handleOf(shared.m_brEnable));

  const Rings disabled = rings(dialog.m_edDisabled);
  EXPECT_EQ(disabled.outer, GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(disabled.inner, shared.m_crDisableBK);
  EXPECT_EQ(disabled.face, shared.m_crDisableBK);
  const Answer off = colourAnswer(dialog.m_edDisabled);
  EXPECT_EQ(off.text, shared.m_crDisableText);
  EXPECT_EQ(off.back, shared.m_crDisableBK);
  EXPECT_EQ(off.brush, handleOf(shared.m_brDisable));

  // Disabling a skinned edit switches both sets once it is drawn again.
  dialog.m_edShared.EnableWindow(FALSE);
  dialog.m_edShared.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  const Rings switched = rings(dialog.m_edShared);
  EXPECT_EQ(switched.outer, shared.m_crDisableBorder);
  EXPECT_EQ(switched.face, shared.m_crDisableBK);
}

TEST_F(SkinEditTest, AnEditWithoutClientEdgeShowsNoBorder) {
  CSkinEdit plain;
  ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(240, 150, 420, 170), &dialog, 300));
  plain.SetWindowText("无边框");
  pf::pumpUntilIdle();
  const Rings r = rings(plain);
  EXPECT_EQ(r.outer, shared.m_crEnableBK);
  EXPECT_EQ(r.inner, shared.m_crEnableBK);
  plain.DestroyWindow();
}

TEST_F(SkinEditTest, OwnColoursPaintTheEditAndEachStateKeepsItsOwn) {
  CSkinEditEx& own = dialog.m_edOwnColours;
  const Rings enabled = rings(own);
  EXPECT_EQ(enabled.outer, RGB(0xC8, 0x78, 0x28));
  EXPECT_EQ(enabled.inner, RGB(0xFF, 0xF4, 0xD8));
  EXPECT_EQ(enabled.face, RGB(0xFF, 0xF4, 0xD8));
  EXPECT_EQ(colourAnswer(own).text, RGB(0x80, 0x20, 0x00));
  EXPECT_EQ(colourAnswer(own).brush, handleOf(own.m_brEnable));

  // Until its own disabled colours are set, a disabled edit uses the shared ones it copied.
  own.EnableWindow(FALSE);
  own.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  EXPECT_EQ(colourAnswer(own).brush, handleOf(shared.m_brDisable));
  EXPECT_EQ(rings(own).face, shared.m_crDisableBK);

  own.SetDisableColor(RGB(0x40, 0x40, 0x40), RGB(0xE0, 0xE0, 0xE0), RGB(0x90, 0x90, 0x90));
  const Rings disabled = rings(own);
  EXPECT_EQ(disabled.outer, RGB(0x90, 0x90, 0x90));
  EXPECT_EQ(disabled.inner, RGB(0xE0, 0xE0, 0xE0));
  EXPECT_EQ(disabled.face, RGB(0xE0, 0xE0, 0xE0));
  const Answer answer = colourAnswer(own);
  EXPECT_EQ(answer.text, RGB(0x40, 0x40, 0x40));
  EXPECT_EQ(answer.brush, handleOf(own.m_brDisable));
}

// An edit made before the shared colours exist holds none of its own: text and background
// come from the shared record until its own are set.
TEST_F(SkinEditTest, AnEditMadeBeforeTheSkinColoursFallsBackToTheSharedOnes) {
  const COLORREF savedBK = shared.m_crEnableBK, savedText = shared.m_crEnableText;
  const COLORREF savedBorder = shared.m_crEnableBorder;
  shared.m_crEnableBK = shared.m_crEnableText = shared.m_crEnableBorder = static_cast<COLORREF>(-1);
  CSkinEditEx early;
  shared.m_crEnableBK = savedBK;
  shared.m_crEnableText = savedText;
  shared.m_crEnableBorder = savedBorder;
  EXPECT_EQ(early.m_crEnableBK, static_cast<COLORREF>(-1));
  EXPECT_EQ(early.m_crEnableText, static_cast<COLORREF>(-1));
  EXPECT_EQ(early.m_brEnable.GetSafeHandle(), nullptr);

  ASSERT_TRUE(early.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(240, 150, 420, 170), &dialog, 301));
  early.ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
  pf::pumpUntilIdle();
  Answer answer = colourAnswer(early);
  EXPECT_EQ(answer.text, shared.m_crEnableText);
  EXPECT_EQ(answer.back, shared.m_crEnableBK);
  EXPECT_EQ(answer.brush, handleOf(shared.m_brEnable));
  EXPECT_EQ(rings(early).face, shared.m_crEnableBK);

  early.SetEnableColor(RGB(0, 0, 0x80), RGB(0xE8, 0xF0, 0xFF), RGB(0, 0, 0xC0));
  answer = colourAnswer(early);
  EXPECT_EQ(answer.text, RGB(0, 0, 0x80));
  EXPECT_EQ(answer.brush, handleOf(early.m_brEnable));
  EXPECT_EQ(rings(early).outer, RGB(0, 0, 0xC0));
  EXPECT_EQ(rings(early).face, RGB(0xE8, 0xF0, 0xFF));
  early.DestroyWindow();
}

}  // namespace
