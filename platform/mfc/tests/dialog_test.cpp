// MFC's dialogs: DoModal on the nested modal loop ended by keys, OnInitDialog and
// PreTranslateMessage ahead of the dialog manager, modeless dialogs, data exchange both ways
// and the prompts of failed checks, CScrollBar attached by DDX_Control.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../../controls/tests/test_controls.h"
#include "dialog_steps.h"
#include "pf/user.h"

namespace {

// Control IDs of template 200. DoDataExchange ties each one to a member, and the test steps use
// the same IDs to act on the controls.
constexpr int kName = 1001, kCount = 1006, kFirstChoice = 1002, kSecondChoice = 1003, kRemember = 1004, kScroll = 1005;

class CProfileDialog : public CDialog {
 public:
  CProfileDialog() : CDialog(200) {}

  CString m_name = "张三";
  int m_count = 7;
  UINT m_unsigned = 0;
  bool m_unsignedCount = false;
  int m_choice = 1;
  int m_remember = 1;
  int m_maxName = 10;
  // Has no window of its own until the first data exchange attaches it to the template's control.
  CScrollBar m_scroll;
  int m_initCalls = 0;
  bool m_swallowEnter = false;

  BOOL OnInitDialog() override {
    ++m_initCalls;
    // The base class runs the first exchange, which attaches m_scroll. Setting the scroll range
    // before this call would act on an object without a window.
    CDialog::OnInitDialog();
    m_scroll.SetScrollRange(0, 50, FALSE);
    return TRUE;
  }
  // Returning TRUE marks the message as handled, so the dialog manager never gets the Enter key
  // and cannot press the default button.
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (m_swallowEnter && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
  }

 protected:
  // Each check directly follows the transfer of its own field, because a failure reports and
  // focuses the field handled last. A failure also leaves the function at once: fields already
  // transferred keep their new values and later ones are not read.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, kName, m_name);
    DDV_MaxChars(pDX, m_name, m_maxName);
    // The same control is exchanged as signed or unsigned, so one template covers the messages of
    // both kinds of check.
    if (m_unsignedCount) {
      DDX_Text(pDX, kCount, m_unsigned);
      DDV_MinMaxUInt(pDX, m_unsigned, 1, 99);
    } else {
      DDX_Text(pDX, kCount, m_count);
      DDV_MinMaxInt(pDX, m_count, -5, 99);
    }
    // Stores the position within the group, not an ID: the first button is 0, the second 1, and -1
    // means none is checked.
    DDX_Radio(pDX, kFirstChoice, m_choice);
    DDX_Check(pDX, kRemember, m_remember);
    // Attaches the object on the first exchange; later ones find it attached and leave it alone.
    DDX_Control(pDX, kScroll, m_scroll);
  }
};

// The key goes in as input rather than straight to a window, so it passes through the dialog's
// message loop, where PreTranslateMessage can see it.
void press(UINT vk) {
  pf::injectKey(vk, true);
  pf::injectKey(vk, false);
}

// A step that waits for `ready`: the message box a check shows runs its own loop, in which
// the steps' timer keeps ticking, so a step after a box waits for the box to be over.
std::function<void(HWND)> when(std::function<bool(HWND)> ready, std::function<void(HWND)> act) {
  return [ready, act](HWND d) {
    // A step that is not ready goes back to the front of the queue, so the steps behind it cannot
    // overtake it.
    if (ready(d))
      act(d);
    else
      tq::dialogSteps().insert(tq::dialogSteps().begin(), when(ready, act));
  };
}

// How many boxes were answered: once a box's answer is given its loop ends at once.
int g_answered = 0;
// The count is cumulative from the start of the test, so the step after the second box waits for
// 2, not for 1 more.
std::function<bool(HWND)> answered(int boxes) {
  return [boxes](HWND) { return g_answered >= boxes; };
}

class Dialog : public ::testing::Test {
 protected:
  void SetUp() override {
    tq::registerTestControls();
    g_answered = 0;
    // Answers each box with OK in place of a user. The handler is global, so TearDown removes it.
    pf::setMessageBoxHandler([](const pf::MessageBoxRecord&) {
      ++g_answered;
      return IDOK;
    });
  }
  void TearDown() override { pf::setMessageBoxHandler({}); }
  INT_PTR runModal(CProfileDialog& dialog, std::vector<std::function<void(HWND)>> steps) {
    const INT_PTR result = tq::withDialogSteps("资料", std::move(steps), [&] { return dialog.DoModal(); });
    // Steps left over would mean that their checks never ran, and the test could pass without
    // them.
    EXPECT_TRUE(tq::dialogSteps().empty()) << "the dialog ended before every step ran";
    return result;
  }
  static CString text(HWND dialog, int id) {
    char buffer[64] = {};
    GetDlgItemText(dialog, id, buffer, sizeof buffer);
    return buffer;
  }
};

TEST_F(Dialog, DoModalLoadsTheControlsAndEnterSavesThemThroughOnOK) {
  CProfileDialog dialog;
  const INT_PTR result = runModal(dialog, {[](HWND d) {
                                             EXPECT_EQ(text(d, kName), CString("张三"));
                                             EXPECT_EQ(text(d, kCount), CString("7"));
                                             EXPECT_EQ(IsDlgButtonChecked(d, kSecondChoice), static_cast<UINT>(BST_CHECKED));
                                             SetDlgItemText(d, kName, "李四");
                                             // Blanks around the number are accepted, and -3 lies
                                             // within the range of -5 to 99.
                                             SetDlgItemText(d, kCount, " -3 ");
                                             CheckRadioButton(d, kFirstChoice, kSecondChoice, kFirstChoice);
                                             CheckDlgButton(d, kRemember, BST_UNCHECKED);
                                             // Enter presses the default button. OnOK then runs
                                             // the exchange in the saving direction and closes the
                                             // dialog only if that succeeds.
                                             press(VK_RETURN);
                                           }});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.m_initCalls, 1);
  EXPECT_EQ(dialog.m_name, CString("李四"));
  EXPECT_EQ(dialog.m_count, -3);
  EXPECT_EQ(dialog.m_choice, 0);
  EXPECT_EQ(dialog.m_remember, 0);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(dialog.m_scroll.m_hWnd, nullptr);  // it went with the dialog
}

TEST_F(Dialog, AFailedCheckShowsItsPromptAndKeepsTheDialogOpen) {
  CProfileDialog dialog;
  dialog.m_maxName = 2;
  // The box counter runs on across tests, so it is compared with its value at the start.
  const int boxes = pf::messageBoxCount();
  const INT_PTR result = runModal(dialog, {[](HWND d) {
                                             // Setting text directly is not held to the limit on
                                             // typed input, so three characters get in and the
                                             // check on saving has to catch them.
                                             SetDlgItemText(d, kName, "abc");
                                             // Moves the focus away from the name first; otherwise
                                             // finding it there later would not prove that the
                                             // failed check put it back.
                                             SetFocus(GetDlgItem(d, kCount));
                                             press(VK_RETURN);
                                           },
                                           when(answered(1), [boxes](HWND d) {
                                             EXPECT_EQ(pf::messageBoxCount(), boxes + 1);
                                             EXPECT_EQ(pf::lastMessageBox().text, "Please enter no more than 2 characters.");
                                             EXPECT_EQ(pf::lastMessageBox().type & MB_ICONEXCLAMATION,
                                                       static_cast<UINT>(MB_ICONEXCLAMATION));
                                             EXPECT_TRUE(IsWindowVisible(d));
                                             EXPECT_EQ(GetFocus(), GetDlgItem(d, kName));  // back on the field
                                             // "ab" has exactly the 2 characters allowed, so the
                                             // name passes and the exchange goes on to the count,
                                             // where "12x" fails as a number.
                                             SetDlgItemText(d, kName, "ab");
                                             SetDlgItemText(d, kCount, "12x");
                                             press(VK_RETURN);
                                           }),
                                           when(answered(2), [boxes](HWND d) {
                                             EXPECT_EQ(pf::messageBoxCount(), boxes + 2);
                                             EXPECT_EQ(pf::lastMessageBox().text, "Please enter an integer.");
                                             EXPECT_EQ(GetFocus(), GetDlgItem(d, kCount));
                                             // 100 is a valid integer, so this time the transfer
                                             // succeeds and the range check fails.
                                             SetDlgItemText(d, kCount, "100");
                                             press(VK_RETURN);
                                           }),
                                           when(answered(3), [](HWND) {
                                             EXPECT_EQ(pf::lastMessageBox().text,
                                                       "Please enter an integer between -5 and 99.");
                                             // Escape cancels without another exchange, so the
                                             // invalid count does not keep the dialog open.
                                             press(VK_ESCAPE);
                                           })});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.m_name, CString("ab"));  // saved before the count failed
}

TEST_F(Dialog, PreTranslateMessageSeesKeysBeforeTheDialogManager) {
  CProfileDialog dialog;
  dialog.m_swallowEnter = true;
  bool stillOpen = false;
  EXPECT_EQ(runModal(dialog, {[](HWND) { press(VK_RETURN); },
                              [&stillOpen](HWND d) {
                                // This step can only find the window visible if the Enter of the
                                // step before was swallowed. Escape is not filtered and ends the
                                // dialog.
                                stillOpen = IsWindowVisible(d) != FALSE;
                                press(VK_ESCAPE);
                              }}),
            IDCANCEL);
  EXPECT_TRUE(stillOpen);
}

TEST_F(Dialog, AModelessDialogExchangesBothWaysAndMovesTheFocus) {
  CProfileDialog dialog;
  dialog.m_unsignedCount = true;
  dialog.m_unsigned = 42;
  // Create returns after OnInitDialog has run, so the fields are loaded and the scroll bar is
  // attached without any message loop.
  ASSERT_TRUE(dialog.Create(200));
  ASSERT_NE(dialog.m_hWnd, nullptr);
  EXPECT_FALSE(dialog.IsWindowVisible());  // the template has no WS_VISIBLE
  EXPECT_EQ(text(dialog.m_hWnd, kCount), CString("42"));
  EXPECT_NE(dialog.m_scroll.m_hWnd, nullptr);
  EXPECT_EQ(dialog.m_scroll.GetScrollLimit(), 50);

  // "-1" cannot be read as an unsigned number and fails in the transfer. The "0" below can be read
  // but fails the range check, so the two give different prompts.
  SetDlgItemText(dialog.m_hWnd, kCount, "-1");
  EXPECT_FALSE(dialog.UpdateData(TRUE));
  EXPECT_EQ(pf::lastMessageBox().text, "Please enter a positive integer.");
  SetDlgItemText(dialog.m_hWnd, kCount, "0");
  EXPECT_FALSE(dialog.UpdateData(TRUE));
  EXPECT_EQ(pf::lastMessageBox().text, "Please enter an integer between 1 and 99.");
  SetDlgItemText(dialog.m_hWnd, kCount, "99");
  EXPECT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(dialog.m_unsigned, 99u);
  // -1 matches no button, so loading it clears the whole group.
  dialog.m_choice = -1;
  EXPECT_TRUE(dialog.UpdateData(FALSE));
  EXPECT_EQ(IsDlgButtonChecked(dialog.m_hWnd, kFirstChoice), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog.m_hWnd, kSecondChoice), static_cast<UINT>(BST_UNCHECKED));

  // The window was created hidden; it is shown first because the following lines move the focus
  // between its controls.
  dialog.ShowWindow(SW_SHOW);
  dialog.GotoDlgCtrl(dialog.GetDlgItem(kName));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog.m_hWnd, kName));
  dialog.NextDlgCtrl();
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog.m_hWnd, kCount));
  dialog.PrevDlgCtrl();
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog.m_hWnd, kName));
  // GetDefID packs two values: the button ID in the low word and DC_HASDEFID in the high word.
  dialog.SetDefID(IDCANCEL);
  EXPECT_EQ(dialog.GetDefID(), static_cast<DWORD>(MAKELONG(IDCANCEL, DC_HASDEFID)));
  // A modeless dialog ends only when its window is destroyed; the object lives on with a null
  // handle.
  dialog.DestroyWindow();
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}

constexpr int kKinds = 1010, kServers = 1011, kRooms = 1012;

// Covers selections in a combo box by index and by text and in a list box by index. The starting
// values name existing entries, so loading them must select something.
class CListsDialog : public CDialog {
 public:
  CListsDialog() : CDialog(201) {}
  int m_kind = 2;
  CString m_server = "localhost";
  int m_room = 1;

  // The lists are filled before the base call, because the exchange it runs selects entries. On an
  // empty list, index 2 would select nothing.
  BOOL OnInitDialog() override {
    for (const char* kind : {"斗地主", "升级", "中国象棋"})
      SendDlgItemMessage(m_hWnd, kKinds, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind));
    for (const char* server : {"127.0.0.1", "localhost"})
      SendDlgItemMessage(m_hWnd, kServers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(server));
    for (const char* room : {"新手房", "初级房", "中级房"})
      SendDlgItemMessage(m_hWnd, kRooms, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(room));
    return CDialog::OnInitDialog();
  }

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_CBIndex(pDX, kKinds, m_kind);
    DDX_CBString(pDX, kServers, m_server);
    DDX_LBIndex(pDX, kRooms, m_room);
  }
};

TEST_F(Dialog, ComboAndListSelectionsTravelBothWays) {
  CListsDialog dialog;
  ASSERT_TRUE(dialog.Create(201));
  EXPECT_EQ(SendDlgItemMessage(dialog.m_hWnd, kKinds, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendDlgItemMessage(dialog.m_hWnd, kServers, CB_GETCURSEL, 0, 0), 1);  // the item it names
  EXPECT_EQ(SendDlgItemMessage(dialog.m_hWnd, kRooms, LB_GETCURSEL, 0, 0), 1);
  SendDlgItemMessage(dialog.m_hWnd, kKinds, CB_SETCURSEL, 0, 0);
  SetDlgItemText(dialog.m_hWnd, kServers, "10.0.0.1");  // typed, no item
  // Each control now differs from its member (0 against 2, new text, 2 against 1), so the save
  // below has to change all three.
  SendDlgItemMessage(dialog.m_hWnd, kRooms, LB_SETCURSEL, 2, 0);
  ASSERT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(dialog.m_kind, 0);
  EXPECT_EQ(dialog.m_server, CString("10.0.0.1"));
  EXPECT_EQ(dialog.m_room, 2);
  // No item matches this text, so it cannot become a selection.
  dialog.m_server = "not listed";
  ASSERT_TRUE(dialog.UpdateData(FALSE));
  EXPECT_EQ(text(dialog.m_hWnd, kServers), CString("not listed"));  // kept in the edit field
  dialog.DestroyWindow();
}

}  // namespace
