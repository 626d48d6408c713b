// Dialogs from templates: layout in dialog units of the mapped font (plain and extended
// templates), WM_INITDIALOG's focus, modal dialogs answered by keys and clicks, the tab order,
// groups, mnemonics and the default button, pages, and the item helpers.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "pf/kernel.h"
#include "pf/user.h"
#include "dialog_steps.h"
#include "test_controls.h"

namespace {

// kPageButton is above 65535 on purpose: only an extended template's 32-bit ids can hold it.
constexpr int kEdit = 1001, kRadioA = 1002, kRadioB = 1003, kRadioC = 1004, kScroll = 1005, kPageButton = 70000;

// The lParam of the latest WM_INITDIALOG, by which the tests see that their creation parameter
// arrived.
LPARAM g_initParam = 0;
// Returned from WM_INITDIALOG: true lets the dialog manager focus the first tab stop, false says
// the procedure has set the focus itself.
bool g_initSetsFocus = true;

// Ends the dialog with the id of OK or Cancel and leaves everything else to the default handling
// by returning FALSE. Enter, Escape, clicks and closing therefore all show up as the result of one
// path, WM_COMMAND.
INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      g_initParam = lParam;
      if (!g_initSetsFocus) SetFocus(GetDlgItem(dialog, IDCANCEL));
      return g_initSetsFocus;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

HINSTANCE program() { return GetModuleHandle(nullptr); }

// Gives the control's place in the dialog's client coordinates, as the template states it.
// MapWindowPoints treats the rectangle as two points and converts both corners from the screen.
RECT childRect(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

POINT centreOnScreen(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Down and up are injected in the same step, which is enough for a plain key; modifiers go through
// hold and release.
void press(UINT vk) {
  pf::injectKey(vk, true);
  pf::injectKey(vk, false);
}

// A modifier goes down and up in steps of its own, so that the key between sees it held.
std::function<void(HWND)> hold(UINT modifier) {
  // Captured by value, because the step runs after this function has returned.
  return [modifier](HWND) { pf::injectKey(modifier, true); };
}
std::function<void(HWND)> release(UINT modifier) {
  return [modifier](HWND) { pf::injectKey(modifier, false); };
}

// Lets a test look at the handle after the modal loop has ended, to see that the window is gone.
HWND g_modal = nullptr;

// Gives each test a visible, active owner window, so that disabling, enabling and activating the
// owner around a modal dialog can be checked.
class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    tq::registerTestControls();
    // Set back for every test, since one of them turns it off.
    g_initSetsFocus = true;
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "TqDialogOwner";
    // The class stays registered after the first test, so later calls find it there and their
    // result is not looked at.
    RegisterClass(&wc);
    owner_ = CreateWindowEx(0, "TqDialogOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    SetActiveWindow(owner_);
    pf::pumpUntilIdle();
  }
  void TearDown() override { DestroyWindow(owner_); }

  // Runs the test dialog modally with `script` run inside; the last dialog it ran is g_modal.
  INT_PTR runModal(std::vector<tq::DialogStep> script) {
    // Placed before the caller's steps, so g_modal is set even if the first of them ends the
    // dialog.
    script.insert(script.begin(), [](HWND dialog) { g_modal = dialog; });
    // The steps find the dialog by its title, so this text must equal the caption of template 100.
    const INT_PTR result = tq::withDialogSteps("测试对话框", std::move(script), [&] {
      return DialogBoxParam(program(), MAKEINTRESOURCE(100), owner_, TestDialogProc, 0);
    });
    EXPECT_TRUE(tq::dialogSteps().empty()) << "the dialog ended before every step ran";
    return result;
  }

  // The creation parameter 77 is what the layout test expects in g_initParam. The caller destroys
  // the dialog.
  HWND modeless(int id = 100, HWND parent = nullptr) {
    HWND dialog = CreateDialogParam(program(), MAKEINTRESOURCE(id), parent ? parent : owner_, TestDialogProc, 77);
    pf::pumpUntilIdle();
    return dialog;
  }

  HWND owner_ = nullptr;
};

TEST_F(Dialogs, TemplatesAreLaidOutInTheBaseUnitsOfTheMappedFont) {
  HWND dialog = modeless();
  ASSERT_NE(dialog, nullptr);
  auto font = reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  LOGFONT lf{};
  GetObject(font, sizeof lf, &lf);
  // 9 points are 9 * 96 / 72 = 12 pixels; the minus sign asks for character height rather than
  // cell height.
  EXPECT_EQ(lf.lfHeight, -12);  // 9 points at 96 dots an inch
  EXPECT_STREQ(lf.lfFaceName, "宋体");
  // 宋体 is drawn with WenQuanYi Zen Hei Sharp, whose 12-pixel face is 6 wide on average and
  // 16 high: the base units.
  RECT units{0, 0, 4, 8};
  // 4 by 8 dialog units are exactly one base unit each way, so the mapped rectangle is the base
  // units themselves.
  ASSERT_TRUE(MapDialogRect(dialog, &units));
  EXPECT_EQ(units.right, 6);
  EXPECT_EQ(units.bottom, 16);
  RECT client{};
  GetClientRect(dialog, &client);
  // In pixels the client area is 200 * 6 / 4 = 300 wide and 100 * 16 / 8 = 200 high.
  EXPECT_EQ(client.right, MulDiv(200, 6, 4));
  EXPECT_EQ(client.bottom, MulDiv(100, 16, 8));
  const RECT edit = childRect(dialog, kEdit);
  // The edit runs from (50, 7) to (150, 19) in dialog units, which is (75, 14) to (225, 38) in
  // pixels.
  EXPECT_EQ(edit.left, MulDiv(50, 6, 4));
  EXPECT_EQ(edit.top, MulDiv(7, 16, 8));
  EXPECT_EQ(edit.right, MulDiv(150, 6, 4));
  EXPECT_EQ(edit.bottom, MulDiv(19, 16, 8));
  // The controls are given the dialog's own font handle, not a copy.
  EXPECT_EQ(SendMessage(GetDlgItem(dialog, kEdit), WM_GETFONT, 0, 0), SendMessage(dialog, WM_GETFONT, 0, 0));
  char title[64] = {};
  GetWindowText(dialog, title, sizeof title);
  EXPECT_STREQ(title, "测试对话框");
  EXPECT_TRUE(GetWindowLong(dialog, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  EXPECT_EQ(g_initParam, 77);
  DestroyWindow(dialog);
}

TEST_F(Dialogs, AnExtendedTemplateCarriesItsFontWeightItalicCharsetAndDwordIds) {
  HWND page = modeless(101);
  ASSERT_NE(page, nullptr);
  LOGFONT lf{};
  GetObject(reinterpret_cast<HFONT>(SendMessage(page, WM_GETFONT, 0, 0)), sizeof lf, &lf);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfCharSet, 134);
  EXPECT_TRUE(GetWindowLong(page, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);  // DS_CONTROL
  EXPECT_TRUE(GetWindowLong(page, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  // Found by its full id; cut to 16 bits, 70000 would be 4464 and this lookup would fail.
  HWND button = GetDlgItem(page, kPageButton);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(GetWindowLong(button, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_EQ(GetWindowTextLength(GetDlgItem(page, 7)), 0);  // a numbered title is no text
  DestroyWindow(page);
}

TEST_F(Dialogs, WithoutAFontTheSystemBaseUnitsApply) {
  HWND dialog = modeless(102);
  ASSERT_NE(dialog, nullptr);
  // Width is in the low word and height in the high word.
  const LONG system = GetDialogBaseUnits();
  RECT units{0, 0, 4, 8};
  MapDialogRect(dialog, &units);
  EXPECT_EQ(units.right, LOWORD(system));
  EXPECT_EQ(units.bottom, HIWORD(system));
  // No font handle means the control or dialog draws with the system font.
  EXPECT_EQ(SendMessage(dialog, WM_GETFONT, 0, 0), 0);
  DestroyWindow(dialog);
  RECT r{};
  EXPECT_FALSE(MapDialogRect(owner_, &r));  // not a dialog
}

TEST_F(Dialogs, AnIndirectTemplateInMemoryMakesTheSameDialog) {
  // A plain template with one button, built as Windows lays it out.
  alignas(4) BYTE bytes[128] = {};
  // The array is aligned to 4 bytes because a template has to start on a DWORD boundary. Its
  // variable part follows the header as 16-bit words in a fixed order: menu, class, title, point
  // size, face.
  auto* header = reinterpret_cast<DLGTEMPLATE*>(bytes);
  *header = DLGTEMPLATE{WS_POPUP | DS_SETFONT, 0, 1, 0, 0, 100, 50};
  WORD* w = reinterpret_cast<WORD*>(bytes + sizeof(DLGTEMPLATE));
  *w++ = 0;  // menu
  *w++ = 0;  // class
  *w++ = 'T';
  *w++ = 0;                             // title
  *w++ = 9;                             // points
  for (char c : std::string("宋体")) (void)c;
  const wchar_t face[] = L"\u5b8b\u4f53";
  // The loop runs over the whole array, so the terminating zero is copied as well. Both
  // characters, 0x5B8B and 0x4F53, fit into one 16-bit word each.
  for (wchar_t c : face) *w++ = static_cast<WORD>(c);
  auto* at = reinterpret_cast<BYTE*>(w);
  // Each item starts on a DWORD boundary. An address that is 2 past one gets 2 bytes of padding;
  // the outer remainder turns 4 into 0 for one already aligned.
  at += (4 - reinterpret_cast<uintptr_t>(at) % 4) % 4;
  *reinterpret_cast<DLGITEMTEMPLATE*>(at) = DLGITEMTEMPLATE{WS_TABSTOP, 0, 10, 10, 40, 14, IDOK};
  w = reinterpret_cast<WORD*>(at + sizeof(DLGITEMTEMPLATE));
  // The class is given by name, as a zero-terminated string; the title and the creation data size
  // follow it.
  const char* cls = "TestButton";
  while (*cls) *w++ = static_cast<WORD>(*cls++);
  *w++ = 0;
  *w++ = 'O';
  *w++ = 'K';
  *w++ = 0;
  *w++ = 0;  // no creation data
  HWND dialog = CreateDialogIndirectParam(program(), header, owner_, TestDialogProc, 5);
  ASSERT_NE(dialog, nullptr);
  // 10 units are 15 pixels, the same base units as for the dialog from the resource.
  EXPECT_EQ(childRect(dialog, IDOK).left, MulDiv(10, 6, 4));
  char text[8] = {};
  GetDlgItemText(dialog, IDOK, text, sizeof text);
  EXPECT_STREQ(text, "OK");
  EXPECT_EQ(g_initParam, 5);
  DestroyWindow(dialog);
}

TEST_F(Dialogs, InitDialogGivesTheFirstTabStopTheFocusUnlessItSetsItItself) {
  HWND dialog = modeless();
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kEdit));
  SetDlgItemText(dialog, kEdit, "abc");
  // Moves the focus off the edit first, so the message below has a real change to make.
  SetFocus(GetDlgItem(dialog, IDOK));
  // With TRUE as lParam, wParam is the handle of the control to focus; with FALSE it would only
  // mean next or previous.
  SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kEdit)), TRUE);
  // 9 is neither expected value, so the checks show that EM_GETSEL wrote both.
  DWORD start = 9, end = 9;
  SendDlgItemMessage(dialog, kEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);  // its text selected
  EXPECT_EQ(end, 3u);
  DestroyWindow(dialog);
  // Must be set before the dialog is made, because WM_INITDIALOG is handled during creation.
  g_initSetsFocus = false;
  dialog = modeless();
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDCANCEL));
  DestroyWindow(dialog);
}

TEST_F(Dialogs, AModalDialogEndsWithThePressedId) {
  EXPECT_EQ(runModal({[](HWND) { press(VK_RETURN); }}), IDOK);
  // After the end the owner is enabled and active again, and the dialog window itself is
  // destroyed.
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ(GetActiveWindow(), owner_);
  EXPECT_FALSE(IsWindow(g_modal));
  EXPECT_EQ(runModal({[](HWND) { press(VK_ESCAPE); }}), IDCANCEL);
  EXPECT_EQ(runModal({[this](HWND d) {
              // For as long as the dialog runs, its owner takes no input.
              EXPECT_FALSE(IsWindowEnabled(owner_));
              const POINT at = centreOnScreen(GetDlgItem(d, IDCANCEL));
              pf::injectMouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
              pf::injectMouse(WM_LBUTTONUP, at);
            }}),
            IDCANCEL);
  // TestDialogProc has no case for WM_CLOSE; the default handling turns it into the Cancel
  // command.
  EXPECT_EQ(runModal({[](HWND d) { SendMessage(d, WM_CLOSE, 0, 0); }}), IDCANCEL);
}

TEST_F(Dialogs, TabMovesTheDefaultLookWithTheFocusAndEnterPressesTheFocusedButton) {
  // Shows that the step with the checks really ran, apart from the result.
  bool checked = false;
  EXPECT_EQ(runModal({[](HWND) { press(VK_TAB); },
                      [](HWND) { press(VK_TAB); },
                      [&checked](HWND d) {
                        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDCANCEL));
                        // The low four bits of the style hold the button's kind. The focused push
                        // button takes the default look and OK loses it.
                        EXPECT_EQ(GetWindowLong(GetDlgItem(d, IDOK), GWL_STYLE) & 0x0F, BS_PUSHBUTTON);
                        EXPECT_EQ(GetWindowLong(GetDlgItem(d, IDCANCEL), GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
                        checked = true;
                        press(VK_RETURN);
                      }}),
            IDCANCEL);
  EXPECT_TRUE(checked);
  // Leaving the buttons gives the default look back to the default button.
  EXPECT_EQ(runModal({[](HWND) { press(VK_TAB); },
                      hold(VK_SHIFT), [](HWND) { press(VK_TAB); }, release(VK_SHIFT),
                      [](HWND d) {
                        EXPECT_EQ(GetFocus(), GetDlgItem(d, kEdit));
                        EXPECT_EQ(GetWindowLong(GetDlgItem(d, IDOK), GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
                        SendMessage(d, DM_SETDEFID, IDCANCEL, 0);
                        // The answer carries the id in its low word and the DC_HASDEFID mark in
                        // its high word.
                        EXPECT_EQ(SendMessage(d, DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
                        EXPECT_EQ(GetWindowLong(GetDlgItem(d, IDOK), GWL_STYLE) & 0x0F, BS_PUSHBUTTON);
                        // The focus is in the edit, so Enter goes to the default button, which is
                        // now Cancel.
                        press(VK_RETURN);
                      }}),
            IDCANCEL);
}

TEST_F(Dialogs, ArrowsMoveWithinAGroupCheckingRadioButtonsAndMnemonicsJump) {
  // The focus starts on the edit, the first tab stop, so going backwards wraps to the last one,
  // the checked group's first radio button.
  EXPECT_EQ(runModal({hold(VK_SHIFT), [](HWND) { press(VK_TAB); }, release(VK_SHIFT),  // back round to the radio
                      [](HWND d) {
                        EXPECT_EQ(GetFocus(), GetDlgItem(d, kRadioA));
                        press(VK_DOWN);
                      },
                      [](HWND d) {
                        EXPECT_EQ(GetFocus(), GetDlgItem(d, kRadioB));
                        EXPECT_EQ(IsDlgButtonChecked(d, kRadioB), static_cast<UINT>(BST_CHECKED));
                        // From B the first press goes to A and the second wraps to C.
                        press(VK_UP);
                        press(VK_UP);  // wraps round the group to the last one
                      },
                      [](HWND d) {
                        EXPECT_EQ(GetFocus(), GetDlgItem(d, kRadioC));
                      },
                      hold(VK_MENU), [](HWND) { press('N'); },  // the label's mnemonic moves to the edit after it
                      release(VK_MENU),
                      [](HWND d) {
                        EXPECT_EQ(GetFocus(), GetDlgItem(d, kEdit));
                        // Leaves the edit, since there the next letter would count as text.
                        SetFocus(GetDlgItem(d, kRadioC));
                        press('B');  // a plain letter away from an edit is a mnemonic too
                      },
                      [](HWND d) {
                        EXPECT_EQ(GetFocus(), GetDlgItem(d, kRadioB));
                        SetFocus(GetDlgItem(d, kEdit));
                        press('B');  // in the edit it is typed
                      },
                      [](HWND d) {
                        char text[8] = {};
                        GetDlgItemText(d, kEdit, text, sizeof text);
                        // Only one letter, and in lower case because Shift is not held: the
                        // earlier B acted as a mnemonic and was not typed.
                        EXPECT_STREQ(text, "b");
                        press(VK_ESCAPE);
                      }}),
            IDCANCEL);
}

TEST_F(Dialogs, TabAndGroupOrderFollowTheTemplateAndEnterPages) {
  HWND dialog = modeless();
  auto item = [dialog](int id) { return GetDlgItem(dialog, id); };
  EXPECT_EQ(GetNextDlgTabItem(dialog, item(kEdit), FALSE), item(IDOK));
  EXPECT_EQ(GetNextDlgTabItem(dialog, item(IDCANCEL), FALSE), item(kRadioA));
  EXPECT_EQ(GetNextDlgTabItem(dialog, item(kRadioA), FALSE), item(kEdit));  // round again
  // Without a starting control the search begins at the first tab stop.
  EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), item(kEdit));
  EXPECT_EQ(GetNextDlgTabItem(dialog, item(kEdit), TRUE), item(kRadioA));
  EXPECT_EQ(GetNextDlgGroupItem(dialog, item(kRadioC), FALSE), item(kRadioA));
  EXPECT_EQ(GetNextDlgGroupItem(dialog, item(kRadioA), TRUE), item(kRadioC));
  EXPECT_EQ(GetNextDlgGroupItem(dialog, item(kScroll), FALSE), item(kScroll));  // a group of one
  EnableWindow(item(IDOK), FALSE);
  EXPECT_EQ(GetNextDlgTabItem(dialog, item(kEdit), FALSE), item(IDCANCEL));  // disabled controls are skipped
  // Enabled again so that the page checks below see the full tab order.
  EnableWindow(item(IDOK), TRUE);

  // The page is a child of the dialog and a control parent, so the tab search goes into it and
  // comes out again: radio A, the page's button, then the edit.
  HWND page = modeless(101, dialog);
  ASSERT_NE(page, nullptr);
  ShowWindow(page, SW_SHOW);
  HWND pageButton = GetDlgItem(page, kPageButton);
  EXPECT_EQ(GetNextDlgTabItem(dialog, item(kRadioA), FALSE), pageButton);
  EXPECT_EQ(GetNextDlgTabItem(dialog, pageButton, FALSE), item(kEdit));
  // A hidden page is passed over together with the controls in it.
  ShowWindow(page, SW_HIDE);
  EXPECT_EQ(GetNextDlgTabItem(dialog, item(kRadioA), FALSE), item(kEdit));
  // Destroying the dialog takes its child page along.
  DestroyWindow(dialog);
}

TEST_F(Dialogs, ItemHelpersReadAndWriteTextsNumbersAndChecks) {
  HWND dialog = modeless();
  struct Case {
    const char* text;
    BOOL isSigned;
    BOOL translated;
    UINT value;
  };
  const Case cases[] = {
      {"  -12", TRUE, TRUE, static_cast<UINT>(-12)}, {"-12", FALSE, FALSE, 0}, {"4294967295", FALSE, TRUE, 4294967295u},
      {"4294967295", TRUE, FALSE, 0},                {"12x", TRUE, FALSE, 0},  {"", FALSE, FALSE, 0},
      {"-2147483648", TRUE, TRUE, 0x80000000u},      {"2147483648", TRUE, FALSE, 0},
  };
  for (const Case& c : cases) {
    SetDlgItemText(dialog, kEdit, c.text);
    // 2 is neither TRUE nor FALSE, so the check below proves that the call wrote the flag.
    BOOL translated = 2;
    // Leading spaces are skipped, while a trailing letter, an empty text, a minus sign in an
    // unsigned read and a value out of range are refused with 0. Signed reading takes -2147483648
    // but not 2147483648, one above the largest.
    EXPECT_EQ(GetDlgItemInt(dialog, kEdit, &translated, c.isSigned), c.value) << c.text;
    EXPECT_EQ(translated, c.translated) << c.text;
  }
  char text[16] = {};
  SetDlgItemInt(dialog, kEdit, static_cast<UINT>(-5), TRUE);
  GetDlgItemText(dialog, kEdit, text, sizeof text);
  EXPECT_STREQ(text, "-5");
  // The same bits read as unsigned: 4294967296 - 5 = 4294967291.
  SetDlgItemInt(dialog, kEdit, static_cast<UINT>(-5), FALSE);
  GetDlgItemText(dialog, kEdit, text, sizeof text);
  EXPECT_STREQ(text, "4294967291");
  // A missing control gives length 0 and also empties the buffer, which still held the last
  // number.
  EXPECT_EQ(GetDlgItemText(dialog, 4242, text, sizeof text), 0u);
  EXPECT_STREQ(text, "");

  // Checked first, so the next call has a button in the group to clear.
  CheckDlgButton(dialog, kRadioA, BST_CHECKED);
  CheckRadioButton(dialog, kRadioA, kRadioC, kRadioC);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kRadioA), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, kRadioC), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(SendDlgItemMessage(dialog, 4242, BM_GETCHECK, 0, 0), 0);
  EXPECT_FALSE(CheckDlgButton(dialog, 4242, BST_CHECKED));

  EXPECT_TRUE(EndDialog(dialog, 9));  // a modeless dialog is only hidden
  EXPECT_FALSE(IsWindowVisible(dialog));
  EXPECT_TRUE(IsWindow(dialog));
  DestroyWindow(dialog);
  // The owner is an ordinary window, and EndDialog refuses it.
  EXPECT_FALSE(EndDialog(owner_, 1));
}

constexpr UINT kAsked = WM_APP + 1;
constexpr COLORREF kBackground = RGB(10, 200, 30);
// Made and deleted by the test below; the procedure only hands it out.
HBRUSH g_background = nullptr;

// Shows both ways a dialog procedure answers: an ordinary message leaves its result in
// DWLP_MSGRESULT and returns TRUE, while WM_CTLCOLORDLG returns the brush itself.
INT_PTR CALLBACK AnsweringProc(HWND dialog, UINT msg, WPARAM, LPARAM) {
  switch (msg) {
    case kAsked: SetWindowLongPtr(dialog, DWLP_MSGRESULT, 1234); return TRUE;
    case WM_CTLCOLORDLG: return reinterpret_cast<INT_PTR>(g_background);
    default: return FALSE;
  }
}

TEST_F(Dialogs, TheDialogProcedureAnswersThroughDwlpMsgResultAndPaintsTheBackground) {
  g_background = CreateSolidBrush(kBackground);
  HWND dialog = CreateDialogParam(program(), MAKEINTRESOURCE(102), owner_, AnsweringProc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetWindowLongPtr(dialog, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(AnsweringProc));
  // The sender gets the stored 1234, not the TRUE the procedure returned.
  EXPECT_EQ(SendMessage(dialog, kAsked, 0, 0), 1234);
  EXPECT_EQ(SendMessage(dialog, WM_CTLCOLORDLG, 0, reinterpret_cast<LPARAM>(dialog)), reinterpret_cast<LRESULT>(g_background));
  ShowWindow(dialog, SW_SHOW);
  // Paints at once, so the pixel read below already shows the background.
  UpdateWindow(dialog);
  HDC hdc = GetDC(dialog);
  EXPECT_EQ(GetPixel(hdc, 2, 2), kBackground);  // the brush WM_CTLCOLORDLG gave
  ReleaseDC(dialog, hdc);
  // The dialog goes before the brush, since it paints with it as long as it exists.
  DestroyWindow(dialog);
  DeleteObject(g_background);
}

}  // namespace
