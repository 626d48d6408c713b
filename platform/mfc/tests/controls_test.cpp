// MFC's control classes: owner-draw requests reaching DrawItem and MeasureItem of the control
// objects, reflected and parent colour handlers, subclassing template controls by ID, and the
// wrappers over the control messages.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/gdi.h"
#include "pf/user.h"

namespace {

// Reads one pixel of a top-level window, children included. Pumping first lets pending paints
// finish. The raw pixel has red in bits 16 to 23 while COLORREF keeps red in the lowest byte, so
// the channels are taken apart and rebuilt.
COLORREF shown(HWND top, int x, int y) {
  pf::pumpUntilIdle();
  const uint32_t p = pf::gdi::windowSurface(top)->rawAt(x, y);
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// The popup parent of the tests below, placed at 50, 50 on the screen: injected mouse positions
// add that offset to client coordinates. It logs what the controls report to their parent, and is
// declared first so that it outlives them.
class Host : public CWnd {
 public:
  std::vector<std::pair<HWND, UINT>> colourCalls;  // OnCtlColor's window and kind
  std::vector<int> selections;

  Host() { EXPECT_TRUE(CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "host",
                                WS_POPUP | WS_VISIBLE, 50, 50, 300, 220, nullptr, nullptr)); }
  ~Host() override { DestroyWindow(); }

 protected:
  // Logs the request and then leaves the answer to the base class, so recording does not change
  // what is painted.
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    colourCalls.push_back({pWnd->GetSafeHwnd(), nCtlColor});
    return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
  }
  // Asks the combo box for its selection while the notification is being handled, so the log holds
  // the index at that moment. The ID 30 must match both the map entry and the combo box the test
  // creates.
  afx_msg void OnComboSelChange() { selections.push_back(static_cast<int>(::SendMessage(::GetDlgItem(m_hWnd, 30), CB_GETCURSEL, 0, 0))); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Host, CWnd)
  ON_WM_CTLCOLOR()
  ON_CBN_SELCHANGE(30, OnComboSelChange)
END_MESSAGE_MAP()

class RedButton : public CButton {
 public:
  std::vector<UINT> states;
  // Keeps the state flags of each paint, then fills the whole item. The brush is a local object
  // and is deleted on return, which is fine because FillRect has finished with it.
  void DrawItem(LPDRAWITEMSTRUCT d) override {
    states.push_back(d->itemState);
    CBrush red;
    red.CreateSolidBrush(RGB(255, 0, 0));
    ::FillRect(d->hDC, &d->rcItem, static_cast<HBRUSH>(red.GetSafeHandle()));
  }
};

TEST(MfcControls, OwnerDrawnButtonDrawsThroughItsObject) {
  Host host;
  RedButton button;
  ASSERT_TRUE(button.Create("", WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 60, 40), &host, 20));
  // The mask clears bits 0, 1 and 3, the ones BS_OWNERDRAW (0x0B) sets. BS_PUSHBUTTON is 0, so the
  // type bits end up as exactly 0x0B.
  button.SetButtonStyle((button.GetButtonStyle() & 0xF4) | BS_OWNERDRAW);
  EXPECT_EQ(button.GetButtonStyle() & BS_TYPEMASK, static_cast<UINT>(BS_OWNERDRAW));
  EXPECT_EQ(shown(host, 30, 25), RGB(255, 0, 0));
  // Drops the states of the first paints, so that only those caused by the click are judged.
  button.states.clear();
  // Host origin 50 plus 20 is client point 20, 20, inside the button, which spans 10 to 60 and 10
  // to 40.
  pf::injectMouse(WM_LBUTTONDOWN, {50 + 20, 50 + 20}, MK_LBUTTON);
  pf::pumpUntilIdle();
  EXPECT_EQ(button.GetState() & BST_PUSHED, static_cast<UINT>(BST_PUSHED));
  pf::injectMouse(WM_LBUTTONUP, {50 + 20, 50 + 20});
  pf::pumpUntilIdle();
  ASSERT_FALSE(button.states.empty());
  // The pressed paint may be followed by others, so the whole log is searched for it. The last
  // paint, after the release, must show the focus without the selected flag.
  EXPECT_NE(std::find(button.states.begin(), button.states.end(), static_cast<UINT>(ODS_SELECTED | ODS_FOCUS)),
            button.states.end());
  EXPECT_EQ(button.states.back(), static_cast<UINT>(ODS_FOCUS));
}

// The brush is a member because the handler returns its handle, which is used for painting after
// the handler is over. A local brush would be deleted by then.
class GreenEdit : public CEdit {
 public:
  std::vector<UINT> kinds;
  CBrush green;
  GreenEdit() { green.CreateSolidBrush(RGB(0, 160, 0)); }

 protected:
  // Returning a brush settles the colours in the control itself. With a reflected handler, a null
  // return would pass the question on to the parent.
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) {
    kinds.push_back(nCtlColor);
    pDC->SetTextColor(RGB(255, 255, 255));
    return static_cast<HBRUSH>(green.GetSafeHandle());
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(GreenEdit, CEdit)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

TEST(MfcControls, ReflectedColourHandlerColoursItsControlAndTheParentHearsTheRest) {
  Host host;
  GreenEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 150, 30), &host, 21));
  CStatic label;
  ASSERT_TRUE(label.Create("label", WS_VISIBLE | SS_LEFT, CRect(10, 50, 150, 70), &host, 22));
  // The point lies near the right end of the empty edit, which spans 10 to 150, so it shows
  // background and no text.
  EXPECT_EQ(shown(host, 140, 20), RGB(0, 160, 0));
  ASSERT_FALSE(edit.kinds.empty());
  EXPECT_EQ(edit.kinds[0], static_cast<UINT>(CTLCOLOR_EDIT));
  // The number and order of paints are not fixed, so the whole log is scanned instead of comparing
  // it entry by entry.
  bool parentSawEdit = false, parentSawLabel = false;
  for (const auto& [hwnd, kind] : host.colourCalls) {
    parentSawEdit |= hwnd == edit.m_hWnd;
    parentSawLabel |= hwnd == label.m_hWnd && kind == CTLCOLOR_STATIC;
  }
  EXPECT_FALSE(parentSawEdit);  // the control answered for itself
  EXPECT_TRUE(parentSawLabel);
  edit.SetReadOnly(TRUE);
  // Forces another paint and with it another colour request; without one, the last entry in kinds
  // could still be CTLCOLOR_EDIT.
  edit.Invalidate();
  EXPECT_EQ(shown(host, 140, 20), RGB(0, 160, 0));
  EXPECT_EQ(edit.kinds.back(), static_cast<UINT>(CTLCOLOR_STATIC));  // a read-only edit asks as a static
}

class CountingEdit : public CEdit {
 public:
  int chars = 0;

 protected:
  // Counts the character and then passes it on. Without the base call the edit would never insert
  // it, and the text check in the test would fail.
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    ++chars;
    CEdit::OnChar(nChar, nRepCnt, nFlags);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CountingEdit, CEdit)
  ON_WM_CHAR()
END_MESSAGE_MAP()

TEST(MfcControls, SubclassingATemplateControlByItsId) {
  Host host;
  // Creates the control through the plain API, as a dialog template would, so no MFC object is
  // attached yet. For a child window the menu parameter carries the control ID, here 25.
  HWND raw = ::CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 150, 20, host.m_hWnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(25)), nullptr, nullptr);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(::GetDlgCtrlID(raw), 25);
  EXPECT_EQ(::GetDlgItem(host.m_hWnd, 25), raw);
  EXPECT_EQ(::GetDlgItem(host.m_hWnd, 26), nullptr);
  CountingEdit edit;
  // Attaches the object to the existing window. From here on its message map sees the messages
  // first, and the parent's GetDlgItem finds this very object instead of a temporary wrapper.
  ASSERT_TRUE(edit.SubclassDlgItem(25, &host));
  EXPECT_EQ(host.GetDlgItem(25), &edit);
  EXPECT_FALSE(CEdit().SubclassDlgItem(26, &host));
  // Sending WM_CHAR directly needs neither focus nor key translation. The cast to BYTE keeps a
  // char above 0x7F from being sign-extended.
  for (char c : std::string("abc")) ::SendMessage(raw, WM_CHAR, static_cast<BYTE>(c), 1);
  EXPECT_EQ(edit.chars, 3);
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, "abc");  // the class still edits behind the object's handler

  // Selects just the "b" of "abc". Replacing it with "XY" gives "aXYc", and the TRUE passed to
  // ReplaceSel makes the edit undoable, so Undo can bring "abc" back.
  edit.SetSel(1, 2);
  int start = 0, end = 0;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 2);
  edit.ReplaceSel("XY", TRUE);
  edit.GetWindowText(text);
  EXPECT_EQ(text, "aXYc");
  EXPECT_TRUE(edit.CanUndo());
  edit.Undo();
  edit.GetWindowText(text);
  EXPECT_EQ(text, "abc");
  edit.LimitText(4);
  EXPECT_EQ(edit.GetLimitText(), 4u);
  edit.SetPasswordChar('*');
  EXPECT_EQ(edit.GetPasswordChar(), '*');
  // GetLine returns the number of characters and adds no terminator, so the string is built from
  // exactly 3 of them. The password character changes the display, not the text returned.
  char line[8] = {};
  EXPECT_EQ(edit.GetLine(0, line, sizeof(line)), 3);
  EXPECT_EQ(std::string(line, 3), "abc");
  EXPECT_EQ(edit.GetLineCount(), 1);
}

class DrawnCombo : public CComboBox {
 public:
  std::vector<UINT> drawn;  // list items
  std::vector<UINT> fields;
  std::vector<UINT> measured;
  // Item ID -1 stands for the selection field and gets height 17; list items get 20. The different
  // values let the test tell which answer was used where.
  void MeasureItem(LPMEASUREITEMSTRUCT m) override {
    measured.push_back(m->itemID);
    m->itemHeight = m->itemID == static_cast<UINT>(-1) ? 17 : 20;
  }
  // A combo box sends draw requests for its field and its list through the same call;
  // ODS_COMBOBOXEDIT marks the field, and the two are logged apart.
  void DrawItem(LPDRAWITEMSTRUCT d) override { ((d->itemState & ODS_COMBOBOXEDIT) ? fields : drawn).push_back(d->itemID); }
};

class SkinnedList : public CListBox {
 public:
  std::vector<UINT> drawn;
  void DrawItem(LPDRAWITEMSTRUCT d) override { drawn.push_back(d->itemID); }
};

TEST(MfcControls, OwnerDrawnComboMeasuresAndDrawsThroughItsObjects) {
  Host host;
  DrawnCombo combo;
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, CRect(10, 10, 150, 150),
                           &host, 30));
  // The measure requests come while Create is still running, so the object must already be
  // attached by then. With fixed-height items there is one for the field and one for the items,
  // not one for each string.
  EXPECT_EQ(combo.measured, (std::vector<UINT>{static_cast<UINT>(-1), 0}));
  EXPECT_EQ(combo.GetItemHeight(-1), 17);
  EXPECT_EQ(combo.GetItemHeight(0), 20);
  combo.AddString("first");
  combo.AddString("second");
  combo.SetCurSel(1);
  CString text;
  combo.GetLBText(1, text);
  EXPECT_EQ(text, "second");
  // The list is still closed, so only the field is painted, with the current selection 1 as its
  // item.
  combo.Invalidate();
  pf::pumpUntilIdle();
  EXPECT_EQ(combo.fields.back(), 1u);  // the selection field
  EXPECT_TRUE(combo.drawn.empty());
  combo.ShowDropDown();
  pf::pumpUntilIdle();
  EXPECT_TRUE(combo.GetDroppedState());
  EXPECT_EQ(combo.drawn, (std::vector<UINT>{0, 1}));  // the list's items, as the combo box's
  combo.ShowDropDown(FALSE);

  // A list subclassed from the combo box's parts draws its own items.
  COMBOBOXINFO info{};
  // GetComboBoxInfo fails unless cbSize holds the size of the structure.
  info.cbSize = sizeof(info);
  ASSERT_TRUE(combo.GetComboBoxInfo(&info));
  SkinnedList list;
  // Once the list window has its own object, draw requests go to that object's DrawItem. The combo
  // box's log is cleared next, so staying empty proves that they no longer reach it.
  ASSERT_TRUE(list.SubclassWindow(info.hwndList));
  combo.drawn.clear();
  combo.ShowDropDown();
  pf::pumpUntilIdle();
  EXPECT_EQ(list.drawn, (std::vector<UINT>{0, 1}));
  EXPECT_TRUE(combo.drawn.empty());
  // Picking from the list reaches the parent's map.
  RECT item{};
  list.GetItemRect(0, &item);
  // A point 3 pixels inside the first item, in the list's client coordinates. The injected mouse
  // works in screen coordinates, hence the conversion.
  POINT p{item.left + 3, item.top + 3};
  list.ClientToScreen(&p);
  pf::injectMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, p);
  pf::pumpUntilIdle();
  EXPECT_EQ(host.selections, std::vector<int>{0});
  // The window belongs to the combo box. Detaching it here lets the list object, which is
  // destroyed before the combo box, go away without taking that window with it.
  list.UnsubclassWindow();
}

TEST(MfcControls, ListBoxWrappers) {
  Host host;
  CListBox list;
  // Without LBS_SORT, AddString appends in call order. Inserting "zero" at 0 then shifts "one" to
  // 1 and "two" to 2, the indexes used below.
  ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_EXTENDEDSEL, CRect(10, 10, 150, 150), &host, 31));
  int value = 7;
  EXPECT_EQ(list.AddString("one"), 0);
  EXPECT_EQ(list.AddString("two"), 1);
  EXPECT_EQ(list.InsertString(0, "zero"), 0);
  list.SetItemDataPtr(2, &value);
  EXPECT_EQ(list.GetItemDataPtr(2), &value);
  CString text;
  list.GetText(2, text);
  EXPECT_EQ(text, "two");
  EXPECT_EQ(list.GetTextLen(2), 3);
  // Both ends of the range count, so items 1 and 2 are selected. The buffer has room for 3, yet
  // the result is the number actually filled in.
  list.SelItemRange(TRUE, 1, 2);
  int selected[3] = {};
  EXPECT_EQ(list.GetSelItems(3, selected), 2);
  EXPECT_EQ(selected[0], 1);
  // Starting after -1 searches from the first item. The whole string must match but case does not
  // matter, so "ONE" finds "one".
  EXPECT_EQ(list.FindStringExact(-1, "ONE"), 1);
  BOOL outside = TRUE;
  // One pixel below the height of the first row falls in the second, index 1. The flag starts as
  // TRUE, so only the call can have cleared it.
  EXPECT_EQ(list.ItemFromPoint(CPoint(3, list.GetItemHeight(0) + 1), outside), 1u);
  EXPECT_FALSE(outside);
}

}  // namespace
