// The password control and its soft keyboard: the control's parts, stored and typed passwords,
// the change notice to the parent, the border; the keyboard's layout and hit test, clicks that
// type (Shift, Caps Lock and their real states), Backspace, a press released elsewhere, the real
// keys it swallows, and its closing by its key and on losing the focus.
#include "BoxProbe.h"
#include "PasswordControl.h"
#include "Resource.h"

#include <gtest/gtest.h>

#include <set>
#include <string>


namespace {

// Drives the password control and its soft keyboard through real windows: mouse and key input is
// injected and pumped, and results are read from the edit's text, window rectangles and shown
// pixels. The fixture makes a host window with a placeholder, subclasses the control onto it and
// lets tests open the keyboard through the control's button. The keyboard rotates its rows at
// random, so tests ask the same keyboard's KeyChar what a key should type instead of expecting
// fixed letters. Caps Lock is state outside the windows, so it is switched off before and after
// each test.
constexpr UINT kPlaceholder = 1059;

// A top-level window holding the placeholder the control is subclassed onto.
class CHostWnd : public CWnd {
 public:
  int m_nChanges = 0;
  HWND m_hLastChange = nullptr;

 protected:
  // Counts the control's change notices. They carry the placeholder's id, which subclassing leaves
  // as it was, and lParam must be the control's handle, not that of the edit inside it.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kPlaceholder && HIWORD(wParam) == EN_CHANGE) {
      ++m_nChanges;
      m_hLastChange = reinterpret_cast<HWND>(lParam);
      return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
  }
};

std::string Text(CWnd& wnd) {
  CString text;
  wnd.GetWindowText(text);
  return static_cast<LPCTSTR>(text);
}

class Password : public panekit_test::SkinnedTest {
 protected:
  void SetUp() override {
    SkinnedTest::SetUp();
    // Caps Lock decides the case of typed letters, so each test starts with it off whatever ran
    // before.
    pf::setKeyToggled(VK_CAPITAL, false);
    ASSERT_TRUE(m_Host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 300),
                                nullptr, 0));
    // The placeholder is made 30 pixels high on purpose: the control is expected to cut itself to
    // 24.
    HWND hPlaceholder = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 20, 30, 200, 30, m_Host.GetSafeHwnd(),
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPlaceholder)), nullptr, nullptr);
    ASSERT_TRUE(m_Control.SubclassWindow(hPlaceholder));
    // The host must be active for the control and keyboard to take the focus; activating it again
    // later is also how a test takes the focus away.
    m_Host.SetActiveWindow();
    pf::pumpUntilIdle();
  }
  void TearDown() override {
    // Destroying the host takes the control's window with it while the skin is still loaded; the
    // base class's TearDown comes last.
    m_Host.DestroyWindow();
    pf::setKeyToggled(VK_CAPITAL, false);
    SkinnedTest::TearDown();
  }

  CEdit& Edit() { return m_Control.GetPasswordEdit(); }
  CPasswordKeyboard& Keyboard() { return m_Control.GetPasswordKeyboard(); }

  void OpenKeyboard() {
    // Sends the notice the button would send when clicked, so opening goes through the control's
    // own command handling.
    m_Control.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PASSWORD_KEYBOARD, BN_CLICKED),
                          reinterpret_cast<LPARAM>(m_Control.GetDlgItem(IDC_PASSWORD_KEYBOARD)->GetSafeHwnd()));
    pf::pumpUntilIdle();
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(Keyboard().IsWindowVisible());
  }
  // Takes a point in the keyboard's client area and injects it in screen coordinates. The button
  // flag is set only for the press, and the queue is emptied before the next step so that each
  // message has taken effect.
  void Mouse(UINT uMessage, CPoint ptClient) {
    CPoint pt(ptClient);
    Keyboard().ClientToScreen(&pt);
    pf::injectMouse(uMessage, pt, uMessage == WM_LBUTTONDOWN ? MK_LBUTTON : 0);
    pf::pumpUntilIdle();
  }
  void ClickKey(CPoint ptClient) { PressAndRelease(ptClient, ptClient); }
  // Moves before the press and again before the release, as a real mouse does, so that the two can
  // lie on different keys.
  void PressAndRelease(CPoint ptDown, CPoint ptUp) {
    Mouse(WM_MOUSEMOVE, ptDown);
    Mouse(WM_LBUTTONDOWN, ptDown);
    Mouse(WM_MOUSEMOVE, ptUp);
    Mouse(WM_LBUTTONUP, ptUp);
  }
  // The middle of character key i of row r.
  CPoint CharKey(int nRow, int nColumn) { return Keyboard().CharKeyOrigin(nRow, nColumn) + CPoint(12, 12); }
  // Special keys differ in size, so their middle is taken from their rectangle.
  CPoint SpecialKey(WORD wKey) { return Keyboard().SpecialKeyRect(wKey).CenterPoint(); }

  CHostWnd m_Host;
  CPasswordControl m_Control;
};

TEST_F(Password, TheControlMakesItsMaskedEditAndKeyboardButtonAndTakesTwentyFourPixels) {
  CRect rcControl;
  m_Control.GetClientRect(&rcControl);
  EXPECT_EQ(rcControl.Width(), 200);
  EXPECT_EQ(rcControl.Height(), 24);
  EXPECT_TRUE(Edit().GetStyle() & ES_PASSWORD);
  EXPECT_TRUE(Edit().GetStyle() & ES_AUTOHSCROLL);
  EXPECT_EQ(Edit().GetLimitText(), 32u);
  // The 18 pixel button runs from 180 to 198, which leaves 2 pixels of the control's 200 at the
  // right and 3 between it and the edit's end at 177.
  EXPECT_EQ(panekit_test::RectInParent(m_Control.GetSafeHwnd(), Edit().GetSafeHwnd()), CRect(4, 4, 177, 16));
  const CRect rcButton = panekit_test::RectInParent(m_Control.GetSafeHwnd(), m_Control.GetDlgItem(IDC_PASSWORD_KEYBOARD)->GetSafeHwnd());
  EXPECT_EQ(rcButton.TopLeft(), CPoint(180, 3));
  EXPECT_EQ(rcButton.Size(), CSize(18, 18));  // one frame of the button's strip
}

TEST_F(Password, AStoredPasswordStaysUntilOneIsTypedAndTheParentHearsEveryChange) {
  // Room for the limit of 32 characters and the NUL.
  char szPassword[33] = {};
  EXPECT_STREQ(m_Control.GetUserPassword(szPassword), "");
  m_Control.SetUserPassword("6D2DC2DA3411A71CDB8D34B27902490B");
  // The edit holds eight asterisks in place of the stored text, so its length gives nothing away;
  // GetUserPassword hands back the stored text until something is typed.
  EXPECT_EQ(Text(Edit()), "********");
  EXPECT_TRUE(m_Control.IsFalsityPassword());
  EXPECT_FALSE(m_Control.IsModifyPassword());
  EXPECT_STREQ(m_Control.GetUserPassword(szPassword), "6D2DC2DA3411A71CDB8D34B27902490B");

  const int nChanges = m_Host.m_nChanges;
  m_Control.SetFocus();  // the edit, all selected: typing replaces the asterisks
  EXPECT_EQ(GetFocus(), Edit().GetSafeHwnd());
  Edit().SendMessage(WM_CHAR, 'x', 0);
  EXPECT_TRUE(m_Control.IsModifyPassword());
  EXPECT_FALSE(m_Control.IsFalsityPassword());
  // Asks only for more notices than before, since replacing a selection may change the text more
  // than once.
  EXPECT_GT(m_Host.m_nChanges, nChanges);
  EXPECT_EQ(m_Host.m_hLastChange, m_Control.GetSafeHwnd());
  EXPECT_STREQ(m_Control.GetUserPassword(szPassword), "x");
  EXPECT_FALSE(m_Control.IsModifyPassword());  // read once
  // Reading clears the modified flag but not the text, so a second read gives the same password.
  EXPECT_STREQ(m_Control.GetUserPassword(szPassword), "x");

  m_Control.SetUserPassword("");
  EXPECT_EQ(Text(Edit()), "");
  // A stored text is kept to 32 characters.
  m_Control.SetUserPassword(std::string(40, 'A').c_str());
  EXPECT_EQ(std::string(m_Control.GetUserPassword(szPassword)), std::string(32, 'A'));
}

TEST_F(Password, TheBorderFollowsTheFlagAndTheEnabledState) {
  const CRect rc = panekit_test::RectInParent(m_Host.GetSafeHwnd(), m_Control.GetSafeHwnd());
  // Reads a shown pixel at a position counted from the control's corner. Column 0 is the border,
  // column 1 lies just inside it, and (2, 20) is below the edit, where the control paints its own
  // background.
  auto pixel = [&](int x, int y) { return panekit_test::ShownPixel(m_Host.GetSafeHwnd(), rc.left + x, rc.top + y); };
  const CSkinEditAttribute& edit = CSkinEdit::m_SkinAttribute;
  EXPECT_EQ(pixel(0, 10), edit.m_crEnableBorder);
  EXPECT_EQ(pixel(1, 10), edit.m_crEnableBK);
  EXPECT_EQ(pixel(2, 20), edit.m_crEnableBK);
  m_Control.SetDrawBorad(false);
  // Without the border the outer column takes the background colour.
  EXPECT_EQ(pixel(0, 10), edit.m_crEnableBK);
  m_Control.SetDrawBorad(true);
  m_Control.EnableWindow(FALSE);
  m_Control.Invalidate();
  EXPECT_EQ(pixel(0, 10), edit.m_crDisableBorder);
  EXPECT_EQ(pixel(1, 10), edit.m_crDisableBK);
  // When disabled, the area around the edit takes the dialog's background, while the column beside
  // the border keeps the edit's disabled one.
  EXPECT_EQ(pixel(2, 20), CSkinDialog::m_SkinAttribute.m_crBackGround);
}

TEST_F(Password, TheKeyboardOpensBelowTheControlOverAStoredPasswordEmptied) {
  m_Control.SetUserPassword("6D2DC2DA3411A71CDB8D34B27902490B");
  OpenKeyboard();
  // The asterisks only stand for the stored password, so they must go before keys are clicked;
  // otherwise the new characters would be added to them.
  EXPECT_EQ(Text(Edit()), "");
  EXPECT_FALSE(m_Control.IsFalsityPassword());
  CRect rcControl, rcKeyboard, rcClient;
  m_Control.GetWindowRect(&rcControl);
  Keyboard().GetWindowRect(&rcKeyboard);
  Keyboard().GetClientRect(&rcClient);
  EXPECT_EQ(rcKeyboard.TopLeft(), CPoint(rcControl.left, rcControl.bottom));
  EXPECT_EQ(rcClient.Size(), CSize(390, 121));
  // Its frame is one pixel in the edits' border colour.
  EXPECT_EQ(rcKeyboard.Size(), CSize(392, 123));
  EXPECT_EQ(panekit_test::ShownPixel(Keyboard().GetSafeHwnd(), 0, 60), CSkinEdit::m_SkinAttribute.m_crEnableBorder);
}

TEST_F(Password, TheHitTestFindsCharacterAndSpecialKeysAndNothingInTheGaps) {
  OpenKeyboard();
  struct Case {
    CPoint point;
    // A hit on a character key gives its column and row; a special key gives its code and row 4; a
    // miss gives 0xFFFF for both. Keys start at 8 + 28 * column and 8 + 27 * row. The point (290,
    // 40) falls in column 282 / 28 = 10 of row 1, which has only ten keys, so Shift gets the hit.
    WORD column, row;
  } cases[] = {
      {{8, 8}, 0, 0},          {{7, 8}, 0xFFFF, 0xFFFF},   {{8, 7}, 0xFFFF, 0xFFFF},
      {{33, 32}, 0, 0},        // the pixel after a key still counts (remainder not above the size)
      {{8, 33}, 0xFFFF, 0xFFFF},  // between rows
      {{8 + 28 * 10 + 2, 8}, 10, 0},  {{8, 8 + 27 * 3}, 0, 3},  {{8, 8 + 27 * 4}, 0xFFFF, 0xFFFF},
      {{8 + 28 * 12, 62}, 12, 2},     {{8 + 28 * 13 + 2, 62}, 0xFFFF, 0xFFFF},  // past row 2's keys
      {{320, 10}, KEY_BACKSPACE, 4},  {{290, 40}, KEY_SHIFT, 4}, {{335, 40}, KEY_CAPS, 4},
      {{378, 10}, KEY_CLOSE, 4},      {{8 + 28 * 9 + 27, 40}, 0xFFFF, 0xFFFF},  // a column gap beside no special key
  };
  for (const Case& c : cases) {
    WORD wColumn = 0, wRow = 0;
    Keyboard().HitTest(c.point, wColumn, wRow);
    EXPECT_EQ(wColumn, c.column) << c.point.x << "," << c.point.y;
    EXPECT_EQ(wRow, c.row) << c.point.x << "," << c.point.y;
  }
  // The wide keys follow on from the short rows: Backspace starts at 8 + 28 * 11 = 316, after row
  // 0's eleven keys, and Shift at 8 + 28 * 10 = 288, after row 1's ten.
  EXPECT_EQ(Keyboard().SpecialKeyRect(KEY_BACKSPACE), CRect(316, 8, 369, 32));
  EXPECT_EQ(Keyboard().SpecialKeyRect(KEY_SHIFT), CRect(288, 35, 327, 59));
  EXPECT_EQ(Keyboard().SpecialKeyRect(KEY_CAPS), CRect(330, 35, 369, 59));
  EXPECT_EQ(Keyboard().SpecialKeyRect(KEY_CLOSE), CRect(374, 8, 385, 19));
}

TEST_F(Password, EachRowIsRotatedWithinItsKeys) {
  const char* rows[][2] = {{"`1234567890", "~!@#$%^&*()"},
                           {"-=[]\\;',./", "_+{}|:\"<>?"},
                           {"abcdefghijklm", "ABCDEFGHIJKLM"},
                           {"nopqrstuvwxyz", "NOPQRSTUVWXYZ"}};
  // No window is needed: the rotation is set when the object is made.
  CPasswordKeyboard keyboard;
  for (int r = 0; r < 4; ++r) {
    const int nCount = keyboard.GetRowKeyCount(r);
    ASSERT_EQ(nCount, static_cast<int>(std::strlen(rows[r][0])));
    EXPECT_LT(keyboard.GetRotation(r), nCount);
    for (int i = 0; i < nCount; ++i) {
      // Both the plain and the shifted text turn by the same amount, so a pair stays on one key.
      // With a rotation of 3, key 11 of row 2 shows character (11 + 3) % 13 = 1, "b".
      EXPECT_EQ(keyboard.KeyChar(r, i, false), rows[r][0][(i + keyboard.GetRotation(r)) % nCount]);
      EXPECT_EQ(keyboard.KeyChar(r, i, true), rows[r][1][(i + keyboard.GetRotation(r)) % nCount]);
    }
  }
  // Over many keyboards every rotation of a row turns up.
  std::set<int> rotations;
  // If the 13 rotations are equally likely, the chance that 400 keyboards miss one is about 13 *
  // (12 / 13)^400, below one in a trillion.
  for (int n = 0; n < 400; ++n) rotations.insert(CPasswordKeyboard().GetRotation(2));
  EXPECT_EQ(rotations.size(), 13u);
}

TEST_F(Password, ClicksTypeTheCharacterOfTheShiftAndCapsLockStatesAndBackspaceDeletes) {
  OpenKeyboard();
  CPasswordKeyboard& k = Keyboard();
  ClickKey(CharKey(2, 0));
  ClickKey(CharKey(0, 1));
  // Expected texts come from the same keyboard object, as another one would be rotated
  // differently.
  std::string expected = {k.KeyChar(2, 0, false), k.KeyChar(0, 1, false)};
  EXPECT_EQ(Text(Edit()), expected);
  // The soft Shift: one shifted character, then Shift follows the real key again.
  ClickKey(SpecialKey(KEY_SHIFT));
  EXPECT_TRUE(k.GetShiftStatus());
  ClickKey(CharKey(1, 3));
  EXPECT_FALSE(k.GetShiftStatus());
  expected += k.KeyChar(1, 3, true);
  EXPECT_EQ(Text(Edit()), expected);
  // Caps Lock on, Shift off: letters upper case, digits as they are; with Shift too: lower case.
  pf::setKeyToggled(VK_CAPITAL, true);
  // Setting the toggle state sends no key message, so the keyboard is closed and opened again to
  // take it up.
  Keyboard().ShowWindow(SW_HIDE);
  OpenKeyboard();
  EXPECT_TRUE(k.GetCapsLockStatus());
  ClickKey(CharKey(3, 4));
  ClickKey(CharKey(0, 5));
  // Letters follow Shift or Caps Lock but not both, while digits and signs follow Shift alone:
  // Caps Lock gives the shifted letter, the plain digit, and with Shift the plain letter.
  expected += k.KeyChar(3, 4, true);
  expected += k.KeyChar(0, 5, false);
  ClickKey(SpecialKey(KEY_SHIFT));
  ClickKey(CharKey(2, 6));
  expected += k.KeyChar(2, 6, false);
  EXPECT_EQ(Text(Edit()), expected);
  ClickKey(SpecialKey(KEY_BACKSPACE));
  expected.pop_back();
  EXPECT_EQ(Text(Edit()), expected);
  EXPECT_TRUE(m_Control.IsModifyPassword());
}

TEST_F(Password, APressReleasedOnAnotherKeyTypesNothing) {
  OpenKeyboard();
  PressAndRelease(CharKey(2, 0), CharKey(2, 1));
  // (2, 2) lies in the margin before the first key at 8, so this release is on no key.
  PressAndRelease(CharKey(2, 0), CPoint(2, 2));
  EXPECT_EQ(Text(Edit()), "");
  // One character from a full click shows that the abandoned presses left no key held down.
  ClickKey(CharKey(2, 1));
  EXPECT_EQ(Text(Edit()).size(), 1u);
}

TEST_F(Password, TheCapsKeyTogglesTheRealCapsLockAndTheKeyboardFollowsIt) {
  OpenKeyboard();
  // The low bit of GetKeyState is the toggle state; the high bit would tell only whether the key
  // is down.
  ASSERT_FALSE(GetKeyState(VK_CAPITAL) & 1);
  ClickKey(SpecialKey(KEY_CAPS));
  EXPECT_TRUE(GetKeyState(VK_CAPITAL) & 1);
  EXPECT_TRUE(Keyboard().GetCapsLockStatus());
  ClickKey(CharKey(2, 2));
  EXPECT_EQ(Text(Edit()), std::string(1, Keyboard().KeyChar(2, 2, true)));
  ClickKey(SpecialKey(KEY_CAPS));
  EXPECT_FALSE(GetKeyState(VK_CAPITAL) & 1);
  EXPECT_FALSE(Keyboard().GetCapsLockStatus());
}

TEST_F(Password, RealKeysAreSwallowedAndShiftIsFollowed) {
  OpenKeyboard();
  // The open keyboard holds the focus, so real keys go to it and not to the edit.
  ASSERT_EQ(GetFocus(), Keyboard().GetSafeHwnd());
  panekit_test::PressKey('A');
  pf::pumpUntilIdle();
  EXPECT_EQ(Text(Edit()), "");
  // Press and release are pumped separately, since both in one go would show only the final Shift
  // state.
  pf::injectKey(VK_SHIFT, true);
  pf::pumpUntilIdle();
  EXPECT_TRUE(Keyboard().GetShiftStatus());
  pf::injectKey(VK_SHIFT, false);
  pf::pumpUntilIdle();
  EXPECT_FALSE(Keyboard().GetShiftStatus());
  EXPECT_TRUE(Keyboard().IsWindowVisible());
}

TEST_F(Password, TheCloseKeyAndLosingTheFocusCloseTheKeyboard) {
  OpenKeyboard();
  ClickKey(SpecialKey(KEY_CLOSE));
  EXPECT_FALSE(Keyboard().IsWindowVisible());
  // Closing by its key hands the focus back to the edit, so typing can go on there.
  EXPECT_EQ(GetFocus(), Edit().GetSafeHwnd());
  OpenKeyboard();
  // Activating the host takes the focus from the keyboard, which must close without its key.
  m_Host.SetActiveWindow();
  pf::pumpUntilIdle();
  EXPECT_FALSE(Keyboard().IsWindowVisible());
}

}  // namespace
