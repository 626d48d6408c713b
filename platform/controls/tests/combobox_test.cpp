// Combo boxes: their parts (GetComboBoxInfo), the CB_* messages, dropping the list and picking
// from it with the mouse and the keys, the order of the notifications, selection changes kept
// apart from typed changes, owner-drawn items, and the look.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "control_host.h"

namespace {

using tq::ControlHost;

// Works combo boxes through messages, keys and mouse input, and checks the notification codes
// their parent records along with the selection, the text and the pixels. Small helpers fill a
// combo box, read its text and fetch its parts; the edit and list handles from infoOf let a test
// act on the inner windows directly. The DropDown fixture serves the tests that open the list.
// Most tests clear the host's record before the step they examine, because focus changes and
// earlier steps leave codes of their own.
void add(HWND combo, std::initializer_list<const char*> items) {
  for (const char* item : items) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
}

// Returns an empty string when there is no text, because the buffer starts zeroed. Text beyond 127
// characters is cut off to leave room for the terminating null.
std::string textOf(HWND hwnd) {
  char buffer[128] = {};
  GetWindowText(hwnd, buffer, sizeof(buffer));
  return buffer;
}

// cbSize has to be filled in before the call, which refuses a structure of the wrong size. A
// failure is recorded but does not stop the test, and the caller then gets whatever the structure
// holds.
COMBOBOXINFO infoOf(HWND combo) {
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  EXPECT_TRUE(GetComboBoxInfo(combo, &info));
  return info;
}

// The three kinds differ in which parts exist: simple has an edit and a list that is always shown,
// drop-down has an edit and a hidden list, and a drop-down list has no edit window.
TEST(ComboBox, PartsOfEachKind) {
  ControlHost host;
  HWND simple = host.add(WC_COMBOBOX, "", CBS_SIMPLE, 10, 10, 100, 120, 1);
  HWND dropDown = host.add(WC_COMBOBOX, "", CBS_DROPDOWN, 120, 10, 100, 120, 2);
  HWND dropList = host.add(WC_COMBOBOX, "", CBS_DROPDOWNLIST, 230, 10, 80, 120, 3);

  const COMBOBOXINFO s = infoOf(simple), d = infoOf(dropDown), l = infoOf(dropList);
  EXPECT_EQ(s.hwndCombo, simple);
  EXPECT_NE(s.hwndItem, nullptr);
  EXPECT_EQ(GetParent(s.hwndList), simple);
  EXPECT_TRUE(IsWindowVisible(s.hwndList));
  // A simple combo box has nothing to drop, so its button is reported as invisible instead of
  // being left out.
  EXPECT_EQ(s.stateButton, static_cast<DWORD>(STATE_SYSTEM_INVISIBLE));
  EXPECT_NE(d.hwndItem, nullptr);
  EXPECT_EQ(GetParent(d.hwndItem), dropDown);
  EXPECT_FALSE(GetWindowLong(d.hwndList, GWL_STYLE) & WS_CHILD);  // a popup list
  EXPECT_FALSE(IsWindowVisible(d.hwndList));
  // The list is no child, yet GetParent still leads to the combo box, because for a popup window
  // it answers with the owner.
  EXPECT_EQ(GetParent(d.hwndList), dropDown);
  EXPECT_EQ(l.hwndItem, nullptr);  // a drop-down list draws its own field
  EXPECT_EQ(l.rcButton.right - l.rcButton.left, GetSystemMetrics(SM_CXVSCROLL));

  // A drop-down combo box is as tall as its field; the rest was the list's height.
  RECT r{};
  GetWindowRect(dropDown, &r);
  // The field is its item height plus 6 pixels, so the 120 passed at creation does not show in the
  // window's height. The simple combo box below keeps all 120, as its list is part of the window.
  EXPECT_EQ(r.bottom - r.top, SendMessage(dropDown, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0) + 6);
  GetWindowRect(simple, &r);
  EXPECT_EQ(r.bottom - r.top, 120);
  COMBOBOXINFO wrong{};
  wrong.cbSize = 3;
  EXPECT_FALSE(GetComboBoxInfo(dropDown, &wrong));
  // The structure is wrong here and the window is no combo box either; the call must fail in both
  // cases.
  EXPECT_FALSE(GetComboBoxInfo(host.hwnd, &wrong));
}

// Walks through the list messages on one combo box, where each step relies on the order left by
// the one before, so inserting a step shifts the indexes that follow.
TEST(ComboBox, MessagesOnTheList) {
  ControlHost host;
  HWND combo = host.add(WC_COMBOBOX, "", CBS_DROPDOWN | CBS_SORT, 10, 10, 100, 120, 1);
  add(combo, {"pear", "apple", "fig"});
  EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 3);
  // CB_INSERTSTRING ignores CBS_SORT and puts the item where it is told. The sorted apple, fig,
  // pear become zz, apple, fig, pear, with indexes 0 to 3.
  EXPECT_EQ(SendMessage(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zz")), 0);
  char text[16] = {};
  SendMessage(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "apple");
  EXPECT_EQ(SendMessage(combo, CB_GETLBTEXTLEN, 1, 0), 5);
  // Starting at -1 searches from the first item. The search matches the start of an item without
  // regard to case, so FI finds fig at 2, while the exact search for fi finds nothing.
  EXPECT_EQ(SendMessage(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("FI")), 2);
  EXPECT_EQ(SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("fi")), CB_ERR);
  SendMessage(combo, CB_SETITEMDATA, 2, 77);
  EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 2, 0), 77);
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 3, 0), 3);
  EXPECT_EQ(textOf(combo), "pear");
  EXPECT_EQ(SendMessage(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ap")), 1);
  EXPECT_EQ(textOf(combo), "apple");
  EXPECT_EQ(SendMessage(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("x")), CB_ERR);
  // The search that failed left the earlier selection, apple at 1, in place.
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  // Clearing the selection with -1 returns CB_ERR even though it works; the emptied text is the
  // real proof.
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0), CB_ERR);
  EXPECT_EQ(textOf(combo), "");
  // The return value is the number of items left, not the index that was removed.
  EXPECT_EQ(SendMessage(combo, CB_DELETESTRING, 0, 0), 3);
  EXPECT_TRUE(host.codesFrom(1).empty());  // the program's changes are not reported

  SendMessage(combo, CB_LIMITTEXT, 3, 0);
  HWND edit = infoOf(combo).hwndItem;
  SetFocus(edit);
  // Sent to the edit, since that is where typing arrives. The cast to BYTE keeps a character above
  // 127 from turning into a negative value.
  for (char c : std::string("abcdef")) SendMessage(edit, WM_CHAR, static_cast<BYTE>(c), 1);
  EXPECT_EQ(textOf(combo), "abc");
  // Both ends travel in one parameter, start in the low word and end in the high word, whereas
  // CB_GETEDITSEL returns them through two pointers.
  SendMessage(combo, CB_SETEDITSEL, 0, MAKELPARAM(1, 2));
  DWORD start = 0, end = 0;
  SendMessage(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 2u);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 0);

  HWND list = host.add(WC_COMBOBOX, "", CBS_DROPDOWNLIST, 150, 10, 100, 120, 2);
  add(list, {"one", "two"});
  // There is no edit and so no text selection to ask for, hence the error.
  EXPECT_EQ(SendMessage(list, CB_GETEDITSEL, 0, 0), CB_ERR);
  EXPECT_TRUE(SetWindowText(list, "two"));  // a drop-down list selects the item named
  EXPECT_EQ(SendMessage(list, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(textOf(list), "two");
  EXPECT_EQ(GetWindowTextLength(list), 3);
}

// Sets up a drop-down list with alpha, beta, gamma and delta at indexes 0 to 3 and nothing
// selected, on a host large enough to leave room beside and below the list.
class DropDown : public ::testing::Test {
 protected:
  ControlHost host{320, 300};
  HWND combo = nullptr;
  HWND list = nullptr;
  int itemHeight = 0;
  // The items go in before the height is read, and the record is cleared last so that tests see
  // just their own notifications.
  void SetUp() override {
    combo = host.add(WC_COMBOBOX, "", CBS_DROPDOWNLIST, 10, 10, 120, 150, 4);
    add(combo, {"alpha", "beta", "gamma", "delta"});
    list = infoOf(combo).hwndList;
    itemHeight = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
    host.clear();
  }
  // Clicks three pixels inside the button's corner. The rectangle is relative to the combo box,
  // which is also what click() expects.
  void clickButton() {
    const RECT button = infoOf(combo).rcButton;
    ControlHost::click(combo, button.left + 3, button.top + 3);
  }
};

TEST_F(DropDown, PickingAnItemWithTheMouse) {
  clickButton();
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
  EXPECT_TRUE(IsWindowVisible(list));
  RECT c{}, l{};
  GetWindowRect(combo, &c);
  GetWindowRect(list, &l);
  // The list opens directly below the field with its left edge in line, where a screen comparison
  // needs no conversion.
  EXPECT_EQ(l.top, c.bottom);
  EXPECT_EQ(l.left, c.left);
  // While it is open the list holds the capture, so it also sees presses made outside itself and
  // can close on them.
  EXPECT_EQ(GetCapture(), list);
  EXPECT_EQ(host.codesFrom(4), (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN}));
  host.clear();
  // Hovering highlights without reporting; the click picks.
  pf::injectMouse(WM_MOUSEMOVE, ControlHost::screenPoint(list, 5, itemHeight + 2));
  pf::pumpUntilIdle();
  EXPECT_TRUE(host.commands.empty());
  // Rows count from zero, so two item heights plus two pixels fall in the third row, gamma at
  // index 2.
  ControlHost::click(list, 5, 2 * itemHeight + 2);
  // The selection change comes first, then the accepted end, then the closing. A parent that reads
  // the selection on CBN_SELCHANGE already depends on this order.
  EXPECT_EQ(host.codesFrom(4), (std::vector<int>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(textOf(combo), "gamma");
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  // Picking the item already selected reports no change.
  host.clear();
  clickButton();
  ControlHost::click(list, 5, 2 * itemHeight + 2);
  // CBN_SETFOCUS is missing this time because the combo box kept the focus after the first pick.
  EXPECT_EQ(host.codesFrom(4), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP}));
}

// Hovering moves the highlight to delta at index 3, so the test can show that cancelling returns
// to beta at 1 and does not keep the highlighted row.
TEST_F(DropDown, PressingOutsideTheListCancels) {
  SendMessage(combo, CB_SETCURSEL, 1, 0);
  clickButton();
  host.clear();
  pf::injectMouse(WM_MOUSEMOVE, ControlHost::screenPoint(list, 5, 3 * itemHeight + 2));
  pf::pumpUntilIdle();
  // The point is to the right of the 120-wide combo box and its list, and still inside the host
  // window.
  pf::injectMouse(WM_LBUTTONDOWN, ControlHost::screenPoint(host.hwnd, 300, 280), MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, ControlHost::screenPoint(host.hwnd, 300, 280));
  pf::pumpUntilIdle();
  EXPECT_EQ(host.codesFrom(4), (std::vector<int>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);  // the selection from before the drop
  EXPECT_FALSE(IsWindowVisible(list));
}

// Covers keys with the list closed and open. Closed, each move reports a change at once; open, the
// choice must also be accepted with Enter or given up with Escape.
TEST_F(DropDown, KeysMoveTheSelectionAndEndTheList) {
  SetFocus(combo);
  host.clear();
  // With nothing selected the first Down goes to index 0 and the second to 1, which makes two
  // changes.
  SendMessage(combo, WM_KEYDOWN, VK_DOWN, 1);
  SendMessage(combo, WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(host.codesFrom(4), (std::vector<int>{CBN_SELCHANGE, CBN_SELCHANGE}));
  host.clear();
  SendMessage(combo, WM_CHAR, 'd', 1);
  EXPECT_EQ(textOf(combo), "delta");
  SendMessage(combo, WM_KEYDOWN, VK_F4, 1);
  EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  // A dialog passes the key along when it asks for the dialog code. While the list is open the
  // combo box claims Enter, which would otherwise press the default button.
  MSG enter{combo, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  EXPECT_TRUE(SendMessage(combo, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS);
  // Moves from delta at 3 up to gamma at 2, so the text checked afterwards shows that Enter
  // accepted the moved selection.
  SendMessage(combo, WM_KEYDOWN, VK_UP, 1);
  SendMessage(combo, WM_KEYDOWN, VK_RETURN, 1);
  // The record covers the typed d, F4, Up and Enter: one change, the drop, a second change, then
  // the two codes that end the list.
  EXPECT_EQ(host.codesFrom(4), (std::vector<int>{CBN_SELCHANGE, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  EXPECT_EQ(textOf(combo), "gamma");
  // Once the list is closed, Enter belongs to the dialog again.
  EXPECT_FALSE(SendMessage(combo, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS);
  host.clear();
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  SendMessage(combo, WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_EQ(host.codesFrom(4), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

// A parent may treat typing and picking differently, so an item copied into the edit must not look
// like typed text, even though the edit's content changes.
TEST(ComboBox, SelectionChangesAreKeptApartFromTypedChanges) {
  ControlHost host;
  HWND combo = host.add(WC_COMBOBOX, "", CBS_DROPDOWN | CBS_AUTOHSCROLL, 10, 10, 120, 150, 5);
  add(combo, {"red", "green"});
  HWND edit = infoOf(combo).hwndItem;
  // The combo box hands the focus on to its edit, so later checks have to compare with the edit's
  // handle.
  SetFocus(combo);
  EXPECT_EQ(GetFocus(), edit);
  host.clear();
  SendMessage(edit, WM_CHAR, 'x', 1);
  EXPECT_EQ(host.codesFrom(5), (std::vector<int>{CBN_EDITUPDATE, CBN_EDITCHANGE}));
  host.clear();
  SendMessage(edit, WM_KEYDOWN, VK_DOWN, 1);  // the edit leaves the arrows to its combo box
  // The text changes to red, yet neither edit code appears: the change of the edit's text is
  // covered by CBN_SELCHANGE alone.
  EXPECT_EQ(host.codesFrom(5), std::vector<int>{CBN_SELCHANGE});
  EXPECT_EQ(textOf(combo), "red");
  DWORD start = 0, end = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // The whole copied word is selected, from 0 to 3 for red, so the next typed character replaces
  // it.
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(0u, 3u));
  host.clear();
  SetWindowText(combo, "typed by the program");
  EXPECT_TRUE(host.codesFrom(5).empty());
  // The edit's own notifications reach the owner only as the combo box's.
  for (const auto& n : host.commands) EXPECT_NE(n.from, edit);
}

// The list of a simple combo box is always visible, so one click picks without any drop or close
// codes.
TEST(ComboBox, SimpleComboBoxPicksFromItsOwnList) {
  ControlHost host;
  HWND combo = host.add(WC_COMBOBOX, "", CBS_SIMPLE, 10, 10, 120, 150, 6);
  add(combo, {"one", "two", "three"});
  HWND list = infoOf(combo).hwndList;
  const int h = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
  host.clear();
  ControlHost::click(list, 5, h + 2);
  EXPECT_EQ(textOf(combo), "two");
  EXPECT_EQ(GetFocus(), infoOf(combo).hwndItem);  // the focus stays in the edit
  const std::vector<int> codes = host.codesFrom(6);
  ASSERT_FALSE(codes.empty());
  // Codes for gaining the focus may come first, so just the last one is fixed here.
  EXPECT_EQ(codes.back(), CBN_SELCHANGE);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_EDITCHANGE), 0);
  host.clear();
  ControlHost::click(list, 5, h + 2, true);
  EXPECT_EQ(host.codesFrom(6).back(), CBN_DBLCLK);
}

TEST(ComboBox, OwnerDrawnFixedItems) {
  ControlHost host;
  // The heights are set before the combo box is added, because an owner-drawn one asks its parent
  // for them while it is being created: once for the field and once for the items.
  host.fieldHeight = 18;
  host.itemHeight = 24;
  HWND combo = host.add(WC_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 10, 10, 120, 150, 7);
  EXPECT_EQ(SendMessage(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 18);
  EXPECT_EQ(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0), 24);
  add(combo, {"first", "second"});
  SendMessage(combo, CB_SETCURSEL, 1, 0);
  host.clear();
  InvalidateRect(combo, nullptr, TRUE);
  pf::pumpUntilIdle();
  // The list is closed, so repainting produces a single draw, that of the field showing the
  // selected item.
  ASSERT_EQ(host.draws.size(), 1u);
  EXPECT_EQ(host.draws[0].CtlType, static_cast<UINT>(ODT_COMBOBOX));
  EXPECT_EQ(host.draws[0].itemID, 1u);
  EXPECT_EQ(host.draws[0].itemState & ODS_COMBOBOXEDIT, static_cast<UINT>(ODS_COMBOBOXEDIT));
  EXPECT_EQ(host.draws[0].hwndItem, combo);
  host.clear();
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  pf::pumpUntilIdle();
  std::vector<UINT> items;
  // Field and list items arrive through the same request and both name the combo box as the item's
  // window. ODS_COMBOBOXEDIT is what tells them apart.
  for (const auto& d : host.draws)
    if (!(d.itemState & ODS_COMBOBOXEDIT)) {
      items.push_back(d.itemID);
      EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_COMBOBOX));
      EXPECT_EQ(d.CtlID, 7u);
      EXPECT_EQ(d.hwndItem, combo);
      EXPECT_EQ(d.rcItem.bottom - d.rcItem.top, 24);
    }
  EXPECT_EQ(items, (std::vector<UINT>{0, 1}));
  SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
  // Closing the list by message leaves the selection as it was.
  EXPECT_EQ(textOf(combo), "second");
  SendMessage(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 30);
  RECT r{};
  GetWindowRect(combo, &r);
  // The new field height takes effect at once: 30 plus the same 6 pixels of border makes 36.
  EXPECT_EQ(r.bottom - r.top, 36);
  // Items kept as data only have no text.
  HWND data = host.add(WC_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 150, 10, 120, 150, 8);
  // Without CBS_HASSTRINGS the parameter is stored as the item's data and never read as a pointer,
  // so a plain number is valid here and comes back unchanged.
  SendMessage(data, CB_ADDSTRING, 0, 0x4142);
  SendMessage(data, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(SendMessage(data, CB_GETITEMDATA, 0, 0), 0x4142);
  EXPECT_EQ(GetWindowTextLength(data), 0);
  EXPECT_EQ(textOf(data), "");
}

TEST(ComboBox, LookOfADropDownList) {
  ControlHost host;
  HWND combo = host.add(WC_COMBOBOX, "", CBS_DROPDOWNLIST, 10, 10, 120, 150, 8);
  add(combo, {"shown"});
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  const COMBOBOXINFO info = infoOf(combo);
  // The sunken edge, the window-coloured field and the raised button with its arrow.
  EXPECT_EQ(host.pixel(10, 10), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(host.pixel(11, 11), GetSysColor(COLOR_3DDKSHADOW));
  // The rectangles are relative to the combo box, which stands at (10, 10), so 10 is added to
  // reach host coordinates. The point is near the field's right end, clear of the short text.
  EXPECT_EQ(host.pixel(10 + info.rcItem.right - 2, 10 + info.rcItem.top + 1), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(host.pixel(10 + info.rcButton.left, 10 + info.rcButton.top), GetSysColor(COLOR_3DLIGHT));
  const int cx = 10 + (info.rcButton.left + info.rcButton.right) / 2, cy = 10 + (info.rcButton.top + info.rcButton.bottom) / 2;
  // The middle of the button falls on the arrow itself.
  EXPECT_EQ(host.pixel(cx, cy), GetSysColor(COLOR_BTNTEXT));
  SetFocus(combo);
  // With the focus and a closed list, the field is painted in the selection colour, which shows
  // the user where the keys will go.
  EXPECT_EQ(host.pixel(10 + info.rcItem.right - 2, 10 + info.rcItem.top + 2), GetSysColor(COLOR_HIGHLIGHT));
}

}  // namespace
