// The "ComboBox" class: a selection field (its own edit for CBS_SIMPLE and CBS_DROPDOWN, drawn
// by the combo box for CBS_DROPDOWNLIST) over a list (a child for CBS_SIMPLE, a drop-down
// "ComboLBox" popup otherwise), the CB_* messages and the CBN_* notifications.
//
// A selection the user makes from the list reports CBN_SELCHANGE; text typed into the edit
// reports CBN_EDITUPDATE and CBN_EDITCHANGE; the text the combo box puts into its edit for a
// selection reports neither. Picking an item from the dropped list reports CBN_SELCHANGE (when
// the selection changed), CBN_SELENDOK and CBN_CLOSEUP; dismissing it reports
// CBN_SELENDCANCEL and CBN_CLOSEUP.
#include "internal.h"

#include <algorithm>
#include <vector>

namespace pf::controls {
namespace {

// Joins a field and a list box into one control: items and the current selection live in the list,
// and most CB_* messages are passed on to it as LB_* messages. Selections made by the user go
// through userSelected, which updates the field and compares with `announced` to decide on
// CBN_SELCHANGE; selections set by the program update `announced` silently. dropDown and closeUp
// bracket the time the popup is open and remember the selection to restore if it is dismissed.
// Heights follow a fixed order: measure finds them, fitHeight resizes the window and placeChildren
// lays out the edit and list.
constexpr int kEditId = 1001;
constexpr int kListId = 1000;
constexpr int kBorder = 2;  // the sunken edge inside the combo box

struct Combo {
  HFONT font = nullptr;
  HWND edit = nullptr;
  HWND list = nullptr;
  int fieldHeight = 0;    // CB_GETITEMHEIGHT(-1)
  int droppedHeight = 0;  // the list's height when dropped
  int droppedWidth = 0;   // 0: the combo box's width
  bool dropped = false;
  bool focused = false;
  // The button was pressed here and not yet let go. It is drawn sunken only while the list is
  // dropped as well.
  bool buttonDown = false;
  // The selection when the list opened, put back when the list is dismissed; -1 stands for none.
  int selectionAtDrop = -1;
  int announced = -1;          // the selection the owner last heard of
  bool fillingEdit = false;    // the combo box itself is setting the edit's text
};

// The two low bits form a number (CBS_SIMPLE 1, CBS_DROPDOWN 2, CBS_DROPDOWNLIST 3), so kinds are
// compared with ==.
DWORD kindOf(HWND hwnd) { return styleOf(hwnd) & 3; }
bool isOwnerDrawn(HWND hwnd) { return styleOf(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE); }
int buttonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

RECT clientRect(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}

RECT buttonRect(HWND hwnd) {
  const RECT c = clientRect(hwnd);
  // With a client area of 120 by 24 and a scroll bar width of 17, the button spans x from 101 to
  // 118 and y from 2 to 22.
  return RECT{c.right - kBorder - buttonWidth(), kBorder, c.right - kBorder, c.bottom - kBorder};
}

// The selection field: inside the edge, left of the button (the whole width for CBS_SIMPLE).
RECT fieldRect(HWND hwnd, const Combo& c) {
  const RECT client = clientRect(hwnd);
  // A simple combo box has its list below in the same window, so the field's height comes from
  // fieldHeight and not from the client area.
  if (kindOf(hwnd) == CBS_SIMPLE) return RECT{kBorder, kBorder, client.right - kBorder, kBorder + c.fieldHeight + 2};
  return RECT{kBorder + 1, kBorder + 1, buttonRect(hwnd).left - 1, client.bottom - kBorder - 1};
}

int currentSelection(const Combo& c) { return static_cast<int>(SendMessage(c.list, LB_GETCURSEL, 0, 0)); }

// An item's text; none for owner-drawn items kept as data only.
std::string itemText(const Combo& c, int index) {
  // For such items LB_GETTEXT would deliver the item's data value instead of characters.
  if ((GetWindowLong(c.list, GWL_STYLE) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) &&
      !(GetWindowLong(c.list, GWL_STYLE) & LBS_HASSTRINGS))
    return {};
  const LRESULT length = SendMessage(c.list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  // LB_GETTEXT also writes a terminating zero, so the buffer has one character more than the
  // length and is cut back afterwards.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessage(c.list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

void notify(HWND hwnd, int code) { notifyParent(hwnd, code); }

// The edit shows the selected item, selected whole, without reporting an edit change.
void showSelection(HWND hwnd, Combo& c) {
  if (c.edit) {
    const int index = currentSelection(c);
    // The edit sends EN_UPDATE and EN_CHANGE while SetWindowText runs. The flag lets
    // onChildCommand tell them from the user's typing.
    c.fillingEdit = true;
    SetWindowText(c.edit, index >= 0 ? itemText(c, index).c_str() : "");
    SendMessage(c.edit, EM_SETSEL, 0, -1);
    c.fillingEdit = false;
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

// A selection the user made: shown, and reported once.
void userSelected(HWND hwnd, Combo& c) {
  showSelection(hwnd, c);
  const int index = currentSelection(c);
  // Several paths can arrive here for the same selection, for example an arrow key in the open
  // list and then closing it. Comparing with the last one announced keeps the report to one.
  if (index == c.announced) return;
  // Updated before the owner is told: its handler may set another selection, and a later
  // assignment here would overwrite the newer value.
  c.announced = index;
  notify(hwnd, CBN_SELCHANGE);
}

void placeChildren(HWND hwnd, Combo& c) {
  const RECT field = fieldRect(hwnd, c);
  if (c.edit)
    SetWindowPos(c.edit, nullptr, field.left, field.top, field.right - field.left, field.bottom - field.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  if (kindOf(hwnd) == CBS_SIMPLE && c.list) {
    const RECT client = clientRect(hwnd);
    SetWindowPos(c.list, nullptr, 0, field.bottom + kBorder, client.right,
                 std::max(0, static_cast<int>(client.bottom - field.bottom - kBorder)), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// A drop-down combo box is as tall as its field; the rest of its creation height is the list's.
void fitHeight(HWND hwnd, Combo& c) {
  if (kindOf(hwnd) == CBS_SIMPLE) return;
  RECT window{};
  GetWindowRect(hwnd, &window);
  const RECT client = clientRect(hwnd);
  // The frame is what the window has beyond its client area, and it has to be added back because
  // SetWindowPos takes the outer height.
  const int frame = (window.bottom - window.top) - client.bottom;
  // A field height of 18 gives 18 + 2 * 3 = 24 without a frame. fieldRect takes the same three
  // pixels off at top and bottom, which leaves the field its 18.
  const int height = c.fieldHeight + 2 * (kBorder + 1) + frame;
  SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void measure(HWND hwnd, Combo& c) {
  const int text = lineHeight(hwnd, c.font);
  // This is the default for a field drawn here, one pixel above and below the text. An owner-drawn
  // combo box offers it to its owner as a suggestion.
  c.fieldHeight = text + 2;
  int itemHeight = text;
  if (isOwnerDrawn(hwnd)) {
    HWND parent = notifyTarget(hwnd);
    const auto id = static_cast<UINT>(GetDlgCtrlID(hwnd));
    const RECT client = clientRect(hwnd);
    // The owner is asked twice, with item number -1 for the selection field and 0 for a list item.
    // Without an owner to ask, the suggested heights stand.
    MEASUREITEMSTRUCT field{ODT_COMBOBOX, id, static_cast<UINT>(-1), static_cast<UINT>(client.right),
                            static_cast<UINT>(c.fieldHeight), 0};
    MEASUREITEMSTRUCT item{ODT_COMBOBOX, id, 0, static_cast<UINT>(client.right), static_cast<UINT>(itemHeight), 0};
    if (parent) {
      SendMessage(parent, WM_MEASUREITEM, id, reinterpret_cast<LPARAM>(&field));
      SendMessage(parent, WM_MEASUREITEM, id, reinterpret_cast<LPARAM>(&item));
    }
    // The owner's answer is kept between 1 and 255, the range CB_SETITEMHEIGHT accepts. A zero
    // height would break the divisions and layout that rely on it.
    c.fieldHeight = static_cast<int>(std::clamp<UINT>(field.itemHeight, 1, 255));
    itemHeight = static_cast<int>(std::clamp<UINT>(item.itemHeight, 1, 255));
  }
  if (c.list) SendMessage(c.list, LB_SETITEMHEIGHT, 0, MAKELPARAM(itemHeight, 0));
}

DWORD listStyle(HWND hwnd) {
  const DWORD style = styleOf(hwnd);
  // LBS_NOTIFY makes the list send the LBN_* codes on which onChildCommand depends.
  DWORD list = LBS_COMBOBOX | LBS_NOTIFY | WS_BORDER;
  if (style & CBS_OWNERDRAWFIXED) list |= LBS_OWNERDRAWFIXED;
  if (style & CBS_OWNERDRAWVARIABLE) list |= LBS_OWNERDRAWVARIABLE;
  if (style & CBS_HASSTRINGS) list |= LBS_HASSTRINGS;
  if (style & CBS_SORT) list |= LBS_SORT;
  if (style & WS_VSCROLL) list |= WS_VSCROLL;  // the bar belongs to the list
  return list;
}

bool create(HWND hwnd, Combo& c, const CREATESTRUCT& cs) {
  const DWORD kind = kindOf(hwnd);
  HINSTANCE instance = cs.hInstance;
  if (kind == CBS_SIMPLE) {
    c.list = CreateWindowEx(0, WC_LISTBOX, "", WS_CHILD | WS_VISIBLE | listStyle(hwnd), 0, 0, 0, 0, hwnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance, nullptr);
  } else {
    c.list = CreateWindowEx(WS_EX_TOOLWINDOW, WC_COMBOLBOX, "", WS_POPUP | listStyle(hwnd), 0, 0, 0, 0, hwnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance, nullptr);
    // The list reports to the combo box itself, not to the combo box's top-level window.
    if (c.list) SetWindowLongPtr(c.list, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(hwnd));
  }
  if (!c.list) return false;
  if (styleOf(hwnd) & (WS_VSCROLL | WS_HSCROLL)) {
    // The scroll bar bits leave the combo box only after listStyle has copied WS_VSCROLL to the
    // list above. Removing them earlier would lose the list's bar.
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(styleOf(hwnd) & ~(WS_VSCROLL | WS_HSCROLL)));
    // A style change affecting the frame shows only after SWP_FRAMECHANGED has the frame worked
    // out again.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (kind != CBS_DROPDOWNLIST) {
    DWORD editStyle = WS_CHILD | WS_VISIBLE;
    if (styleOf(hwnd) & CBS_AUTOHSCROLL) editStyle |= ES_AUTOHSCROLL;
    c.edit = CreateWindowEx(0, WC_EDIT, "", editStyle, 0, 0, 0, 0, hwnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), instance, nullptr);
    if (!c.edit) return false;
  }
  // The list and edit must exist by now: measure sets the list's item height and placeChildren
  // moves both.
  measure(hwnd, c);
  RECT window{};
  GetWindowRect(hwnd, &window);
  fitHeight(hwnd, c);
  RECT fitted{};
  GetWindowRect(hwnd, &fitted);
  // What the fitted window gave up becomes the list's height: created 200 high and fitted to 24,
  // it leaves 176. If the creation height was too small, the list gets at least the field's
  // height.
  c.droppedHeight = std::max(c.fieldHeight, static_cast<int>(cs.cy - (fitted.bottom - fitted.top)));
  placeChildren(hwnd, c);
  return true;
}

void dropDown(HWND hwnd, Combo& c) {
  if (c.dropped || kindOf(hwnd) == CBS_SIMPLE) return;
  notify(hwnd, CBN_DROPDOWN);
  // The owner may fill the list or destroy the combo box while handling CBN_DROPDOWN. For that
  // reason the window is checked, and the count and selection are read only after the
  // notification.
  if (!IsWindow(hwnd) || !c.list) return;
  c.selectionAtDrop = currentSelection(c);
  RECT window{};
  GetWindowRect(hwnd, &window);
  const int items = static_cast<int>(SendMessage(c.list, LB_GETCOUNT, 0, 0));
  const int itemHeight = static_cast<int>(SendMessage(c.list, LB_GETITEMHEIGHT, 0, 0));
  // The list is no taller than its items need, plus its border. With items of 16 and a limit of
  // 176, five items give 82 and thirty give 176. An empty list counts as one item, 18.
  const int height = std::min(c.droppedHeight, std::max(1, items) * itemHeight + 2);
  const int width = std::max(c.droppedWidth, static_cast<int>(window.right - window.left));
  int top = window.bottom;
  // A list that would cross the bottom of the screen opens above the combo box. On a screen 768
  // high, a bottom edge of 700 and a height of 82 reach 782, so it is moved up.
  if (top + height > GetSystemMetrics(SM_CYSCREEN)) top = window.top - height;
  SetWindowPos(c.list, HWND_TOP, window.left, top, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  if (c.selectionAtDrop >= 0) SendMessage(c.list, LB_SETTOPINDEX, static_cast<WPARAM>(c.selectionAtDrop), 0);
  c.dropped = true;
  // With the capture, the list also receives clicks made outside it.
  SetCapture(c.list);
  InvalidateRect(hwnd, nullptr, FALSE);
}

void closeUp(HWND hwnd, Combo& c, bool picked) {
  if (!c.dropped) return;
  // Cleared first, so that a nested closeUp, for example through a focus change during the steps
  // below, returns at once and the closing is reported once.
  c.dropped = false;
  c.buttonDown = false;
  if (GetCapture() == c.list) ReleaseCapture();
  ShowWindow(c.list, SW_HIDE);
  if (picked) {
    // The selection is reported before CBN_SELENDOK and CBN_CLOSEUP, so the owner knows the final
    // item when it hears that the list has closed.
    userSelected(hwnd, c);
    notify(hwnd, CBN_SELENDOK);
  } else {
    // Arrow keys may already have moved and announced the selection while the list was open. If it
    // went from 2 to 5, this puts 2 back and userSelected reports the change again.
    SendMessage(c.list, LB_SETCURSEL, static_cast<WPARAM>(c.selectionAtDrop), 0);
    userSelected(hwnd, c);
    notify(hwnd, CBN_SELENDCANCEL);
  }
  notify(hwnd, CBN_CLOSEUP);
  InvalidateRect(hwnd, nullptr, FALSE);
}

void moveSelection(HWND hwnd, Combo& c, int target) {
  const int items = static_cast<int>(SendMessage(c.list, LB_GETCOUNT, 0, 0));
  if (items == 0) return;
  // Targets past either end stop at the first or last item, so callers may pass current - page
  // without checking. The empty list has to be ruled out before, since clamp needs a valid range.
  target = std::clamp(target, 0, items - 1);
  SendMessage(c.list, LB_SETCURSEL, static_cast<WPARAM>(target), 0);
  userSelected(hwnd, c);
}

bool onKeyDown(HWND hwnd, Combo& c, WPARAM vk) {
  const int current = currentSelection(c);
  // The number of items that fit the full drop height: 176 / 16 = 11. Both max calls matter, the
  // inner one against division by zero and the outer one so that a page key moves at least one
  // item.
  const int page = std::max(1, c.droppedHeight / std::max(1, static_cast<int>(SendMessage(c.list, LB_GETITEMHEIGHT, 0, 0))));
  switch (vk) {
    case VK_F4:
      if (c.dropped)
        closeUp(hwnd, c, true);
      else
        dropDown(hwnd, c);
      return true;
    // Without a selection (-1) Up chooses the first item, and Down gets there too, by -1 + 1 = 0.
    case VK_UP: moveSelection(hwnd, c, current < 0 ? 0 : current - 1); return true;
    case VK_DOWN: moveSelection(hwnd, c, current + 1); return true;
    case VK_PRIOR: moveSelection(hwnd, c, current - page); return true;
    case VK_NEXT: moveSelection(hwnd, c, current + page); return true;
    case VK_HOME:
      // With an edit these keys are left unhandled here, since Home and End move the caret in
      // text.
      if (c.edit) return false;
      moveSelection(hwnd, c, 0);
      return true;
    case VK_END:
      if (c.edit) return false;
      moveSelection(hwnd, c, static_cast<int>(SendMessage(c.list, LB_GETCOUNT, 0, 0)) - 1);
      return true;
    case VK_RETURN:
      // Enter and Escape are used only while the list is open. Otherwise they are reported as
      // unhandled.
      if (!c.dropped) return false;
      closeUp(hwnd, c, true);
      return true;
    case VK_ESCAPE:
      if (!c.dropped) return false;
      closeUp(hwnd, c, false);
      return true;
    default: return false;
  }
}

void drawField(HWND hwnd, Combo& c, HDC hdc) {
  const RECT field = fieldRect(hwnd, c);
  const int index = currentSelection(c);
  // While the list is open the highlight belongs to the item there, so the field is drawn plain.
  const bool highlighted = c.focused && !c.dropped;
  if (isOwnerDrawn(hwnd)) {
    // With nothing selected the owner still gets a draw request, with item number -1 and data 0,
    // so that it can paint the empty field.
    const auto data = index >= 0 ? static_cast<ULONG_PTR>(SendMessage(c.list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0)) : 0;
    drawByOwner(hwnd, hdc, ODT_COMBOBOX, static_cast<UINT>(index), ODA_DRAWENTIRE,
                ODS_COMBOBOXEDIT | (highlighted ? ODS_SELECTED | ODS_FOCUS : 0), field, data);
    return;
  }
  HBRUSH brush = controlBrush(hwnd, hdc, WM_CTLCOLORLISTBOX);
  // The text colour is read after controlBrush, because the owner may set it in the device context
  // while answering that colour message.
  COLORREF textColour = IsWindowEnabled(hwnd) ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
  FillRect(hdc, &field, highlighted ? GetSysColorBrush(COLOR_HIGHLIGHT) : brush);
  if (highlighted) textColour = GetSysColor(COLOR_HIGHLIGHTTEXT);
  if (index >= 0) {
    const std::string text = itemText(c, index);
    RECT r = field;
    r.left += 2;
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, textColour);
    // DT_NOPREFIX shows an ampersand in an item as it is instead of underlining the next letter.
    DrawText(hdc, text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  }
  if (highlighted) DrawFocusRect(hdc, &field);
}

void paint(HWND hwnd, Combo& c) {
  PaintDC dc(hwnd, c.font);
  HDC hdc = dc.get();
  if (!hdc) return;
  RECT client = dc.client();
  if (kindOf(hwnd) == CBS_SIMPLE) {
    FillRect(hdc, &client, controlBrush(hwnd, hdc, WM_CTLCOLORSTATIC));
    // Only the field gets the sunken edge here, since the list below is a window with its own
    // border. Growing the field by kBorder puts the edge just outside the edit.
    RECT edge = fieldRect(hwnd, c);
    InflateRect(&edge, kBorder, kBorder);
    DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT);
  } else {
    RECT inner = client;
    DrawEdge(hdc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillRect(hdc, &inner, controlBrush(hwnd, hdc, c.edit ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX));
    // With an edit, the child window paints the text itself.
    if (!c.edit) drawField(hwnd, c, hdc);
    RECT button = buttonRect(hwnd);
    DrawFrameControl(hdc, &button, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (c.buttonDown && c.dropped ? DFCS_PUSHED : 0) | (IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE));
  }
}

LRESULT comboBoxInfo(HWND hwnd, Combo& c, COMBOBOXINFO* info) {
  // The caller has to fill in cbSize first. A different size means another structure layout, and
  // nothing is written to it.
  if (!info || info->cbSize != sizeof(COMBOBOXINFO)) return FALSE;
  info->rcItem = fieldRect(hwnd, c);
  const bool simple = kindOf(hwnd) == CBS_SIMPLE;
  info->rcButton = simple ? RECT{} : buttonRect(hwnd);
  info->stateButton = simple ? STATE_SYSTEM_INVISIBLE : (c.dropped ? STATE_SYSTEM_PRESSED : 0);
  info->hwndCombo = hwnd;
  info->hwndItem = c.edit;
  info->hwndList = c.list;
  return TRUE;
}

// Notifications of the edit and the list, told to the owner in the combo box's terms.
LRESULT onChildCommand(HWND hwnd, Combo& c, WPARAM wParam, LPARAM lParam) {
  const HWND from = reinterpret_cast<HWND>(lParam);
  const int code = HIWORD(wParam);
  // The second test matters for a CBS_DROPDOWNLIST: its edit is null, and a command without a
  // sender window would otherwise match it.
  if (from == c.edit && c.edit) {
    switch (code) {
      case EN_UPDATE:
        if (!c.fillingEdit) notify(hwnd, CBN_EDITUPDATE);
        break;
      case EN_CHANGE:
        if (!c.fillingEdit) notify(hwnd, CBN_EDITCHANGE);
        break;
      case EN_SETFOCUS:
        // The focus may go back and forth between the combo box and its edit. `focused` covers the
        // pair, so the owner hears CBN_SETFOCUS once.
        if (!c.focused) {
          c.focused = true;
          notify(hwnd, CBN_SETFOCUS);
        }
        break;
      case EN_KILLFOCUS: {
        HWND now = GetFocus();
        // Focus moving to the combo box itself is not a loss, because WM_SETFOCUS there hands it
        // straight back to the edit.
        if (now != hwnd && c.focused) {
          closeUp(hwnd, c, false);
          c.focused = false;
          notify(hwnd, CBN_KILLFOCUS);
        }
        break;
      }
      default: break;
    }
  } else if (from == c.list && c.list) {
    if (code == LBN_SELCHANGE) userSelected(hwnd, c);
    if (code == LBN_DBLCLK) notify(hwnd, CBN_DBLCLK);
  }
  return 0;
}

// An owner-drawn list item reaches the combo box's owner as the combo box's own.
LRESULT forwardDrawItem(HWND hwnd, LPARAM lParam) {
  // The changes are made to a copy, so the list's own structure stays as the list filled it in.
  auto dis = *reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
  dis.CtlType = ODT_COMBOBOX;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  dis.hwndItem = hwnd;
  HWND parent = notifyTarget(hwnd);
  return parent ? SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis)) : FALSE;
}

LRESULT setText(HWND hwnd, Combo& c, LPCSTR text) {
  if (c.edit) {
    // With an edit the text is simply set. The list's selection stays as it is, and the owner gets
    // no edit notification.
    c.fillingEdit = true;
    SetWindowText(c.edit, text);
    c.fillingEdit = false;
    return TRUE;
  }
  // Without an edit the text has to be an existing item. Starting at -1 searches from the first
  // one, and no match leaves the selection alone.
  const int found = static_cast<int>(SendMessage(c.list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
  if (found < 0) return CB_ERR;
  SendMessage(c.list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
  // Recorded as announced because the program made this selection, so no CBN_SELCHANGE follows.
  c.announced = found;
  showSelection(hwnd, c);
  return TRUE;
}

LRESULT getText(const Combo& c, WPARAM size, LPARAM buffer) {
  if (c.edit) return SendMessage(c.edit, WM_GETTEXT, size, buffer);
  const int index = currentSelection(c);
  const std::string text = index >= 0 ? itemText(c, index) : std::string();
  if (size == 0 || !buffer) return 0;
  // The size includes the terminating zero: an 8-character text with a size of 5 yields 4
  // characters, and 4 is returned.
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(reinterpret_cast<char*>(buffer), text.data(), n);
  reinterpret_cast<char*>(buffer)[n] = 0;
  return static_cast<LRESULT>(n);
}

LRESULT comboMessage(HWND hwnd, Combo& c, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case CB_ADDSTRING: return SendMessage(c.list, LB_ADDSTRING, 0, lParam);
    case CB_INSERTSTRING: return SendMessage(c.list, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
      const LRESULT left = SendMessage(c.list, LB_DELETESTRING, wParam, lParam);
      // Deleting an item can remove the selection or shift its number, so the announced value is
      // read afresh. A stale one could suppress or add a CBN_SELCHANGE later.
      c.announced = currentSelection(c);
      InvalidateRect(hwnd, nullptr, FALSE);
      return left;
    }
    case CB_RESETCONTENT:
      SendMessage(c.list, LB_RESETCONTENT, 0, 0);
      c.announced = -1;
      showSelection(hwnd, c);
      return CB_OKAY;
    case CB_GETCOUNT: return SendMessage(c.list, LB_GETCOUNT, 0, 0);
    case CB_GETLBTEXT: return SendMessage(c.list, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return SendMessage(c.list, LB_GETTEXTLEN, wParam, lParam);
    case CB_GETITEMDATA: return SendMessage(c.list, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA: return SendMessage(c.list, LB_SETITEMDATA, wParam, lParam);
    case CB_FINDSTRING: return SendMessage(c.list, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return SendMessage(c.list, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_GETTOPINDEX: return SendMessage(c.list, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX: return SendMessage(c.list, LB_SETTOPINDEX, wParam, 0);
    case CB_GETCURSEL: return currentSelection(c);
    case CB_SETCURSEL: {
      const LRESULT r = SendMessage(c.list, LB_SETCURSEL, wParam, 0);
      c.announced = currentSelection(c);
      showSelection(hwnd, c);
      // An index of -1 clears the selection, and CB_ERR is its regular answer, not a sign of
      // failure.
      return static_cast<int>(wParam) < 0 ? CB_ERR : r;
    }
    case CB_SELECTSTRING: {
      const LRESULT found = SendMessage(c.list, LB_FINDSTRING, wParam, lParam);
      if (found < 0) return CB_ERR;
      SendMessage(c.list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
      c.announced = static_cast<int>(found);
      showSelection(hwnd, c);
      return found;
    }
    case CB_GETEDITSEL: return c.edit ? SendMessage(c.edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
      if (!c.edit) return CB_ERR;
      // The halves are widened as signed numbers so that -1 survives. Start 0 with end -1 selects
      // the whole text, which 65535 would not express.
      SendMessage(c.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                  static_cast<LPARAM>(static_cast<short>(HIWORD(lParam))));
      return TRUE;
    case CB_LIMITTEXT:
      if (c.edit) SendMessage(c.edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_SHOWDROPDOWN:
      if (wParam)
        dropDown(hwnd, c);
      else
        closeUp(hwnd, c, true);
      return TRUE;
    case CB_GETDROPPEDSTATE: return c.dropped;
    case CB_GETDROPPEDCONTROLRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return CB_ERR;
      GetWindowRect(hwnd, r);
      // The rectangle is computed from the full drop height directly below the combo box, whether
      // the list is open or not. A bottom edge at 50 with a drop height of 176 gives 50 to 226.
      r->top = r->bottom;
      r->bottom = r->top + c.droppedHeight;
      r->right = r->left + std::max(c.droppedWidth, static_cast<int>(r->right - r->left));
      return TRUE;
    }
    case CB_SETITEMHEIGHT: {
      const int height = static_cast<int>(lParam);
      if (height <= 0 || height > 255) return CB_ERR;
      // Index -1 means the selection field and the rest go to the list. Changing the field alters
      // the window's own height, so the refit and new layout are needed only there.
      if (static_cast<int>(wParam) >= 0) return SendMessage(c.list, LB_SETITEMHEIGHT, 0, MAKELPARAM(height, 0));
      c.fieldHeight = height;
      fitHeight(hwnd, c);
      placeChildren(hwnd, c);
      InvalidateRect(hwnd, nullptr, TRUE);
      return CB_OKAY;
    }
    case CB_GETITEMHEIGHT:
      return static_cast<int>(wParam) < 0 ? c.fieldHeight : SendMessage(c.list, LB_GETITEMHEIGHT, 0, 0);
    case CB_GETDROPPEDWIDTH: return std::max(c.droppedWidth, static_cast<int>(clientRect(hwnd).right));
    case CB_SETDROPPEDWIDTH:
      c.droppedWidth = static_cast<int>(wParam);
      // The width is a minimum: a value below the combo box's own width has no visible effect, and
      // 0 goes back to that width.
      return std::max(c.droppedWidth, static_cast<int>(clientRect(hwnd).right));
    case CB_GETCOMBOBOXINFO: return comboBoxInfo(hwnd, c, reinterpret_cast<COMBOBOXINFO*>(lParam));
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

bool onButton(HWND hwnd, LPARAM lParam) {
  // Without an edit there is nothing to click into, so the whole combo box acts as the button.
  if (kindOf(hwnd) == CBS_DROPDOWNLIST) return true;
  const RECT button = buttonRect(hwnd);
  return PtInRect(&button, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
}

LRESULT CALLBACK comboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Combo* c = stateFor<Combo>(hwnd, msg);
  if (!c) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    // A missing list or edit makes the creation fail, since -1 from WM_CREATE stops the window
    // from being made.
    case WM_CREATE: return create(hwnd, *c, *reinterpret_cast<CREATESTRUCT*>(lParam)) ? 0 : -1;
    case WM_DESTROY:
      // A child list is destroyed together with the combo box. The popup is no child and is
      // destroyed here.
      if (c->list && !(GetWindowLong(c->list, GWL_STYLE) & WS_CHILD)) DestroyWindow(c->list);
      c->list = nullptr;
      return 0;
    case WM_NCDESTROY:
      deleteState<Combo>(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_PAINT: paint(hwnd, *c); return 0;
    // paint fills the background itself, so erasing beforehand would only cause flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_SIZE: placeChildren(hwnd, *c); return 0;
    case WM_SETFONT:
      c->font = reinterpret_cast<HFONT>(wParam);
      if (c->edit) SendMessage(c->edit, WM_SETFONT, wParam, lParam);
      if (c->list) SendMessage(c->list, WM_SETFONT, wParam, lParam);
      // Owner-drawn combo boxes keep the heights their owner gave. Otherwise the new font changes
      // the line height, and the three steps must run in this order because each uses the result
      // of the one before.
      if (!isOwnerDrawn(hwnd)) {
        measure(hwnd, *c);
        fitHeight(hwnd, *c);
        placeChildren(hwnd, *c);
      }
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c->font);
    case WM_SETTEXT: return setText(hwnd, *c, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT: return getText(*c, wParam, lParam);
    case WM_GETTEXTLENGTH: {
      if (c->edit) return GetWindowTextLength(c->edit);
      const int index = currentSelection(*c);
      return index >= 0 ? static_cast<LRESULT>(itemText(*c, index).size()) : 0;
    }
    case WM_ENABLE:
      if (c->edit) EnableWindow(c->edit, static_cast<BOOL>(wParam));
      if (c->list) EnableWindow(c->list, static_cast<BOOL>(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      const auto* m = reinterpret_cast<const MSG*>(lParam);
      // While the list is open, Enter and Escape close it. Claiming them keeps a dialog from
      // pressing its default or cancel button instead.
      if (c->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS:
      if (c->edit) {
        // The edit's EN_SETFOCUS sets `focused` and notifies the owner, so neither is done here.
        SetFocus(c->edit);
        SendMessage(c->edit, EM_SETSEL, 0, -1);
        return 0;
      }
      c->focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      notify(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // Passing the focus on to the edit is part of gaining it and must not close the list or
      // report a loss.
      if (c->edit && reinterpret_cast<HWND>(wParam) == c->edit) return 0;
      closeUp(hwnd, *c, false);
      if (c->focused) {
        c->focused = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        notify(hwnd, CBN_KILLFOCUS);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (GetFocus() != (c->edit ? c->edit : hwnd)) SetFocus(hwnd);
      if (kindOf(hwnd) != CBS_SIMPLE && onButton(hwnd, lParam)) {
        // Set before the list opens or closes: closeUp clears it again, while after dropDown it
        // stays and draws the button sunken until the mouse is released.
        c->buttonDown = true;
        if (c->dropped)
          closeUp(hwnd, *c, true);
        else
          dropDown(hwnd, *c);
      }
      return 0;
    case WM_LBUTTONUP:
      if (c->buttonDown) {
        c->buttonDown = false;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_KEYDOWN:
      if (!onKeyDown(hwnd, *c, wParam)) return DefWindowProc(hwnd, msg, wParam, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt with Up or Down does the same as F4, opening the list or accepting the selection in an
      // open one.
      if (wParam == VK_DOWN || wParam == VK_UP) return onKeyDown(hwnd, *c, VK_F4), 0;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_CHAR:
      if (!c->edit && wParam >= 0x20) {
        const char prefix[2] = {static_cast<char>(wParam), 0};
        // The search starts after the current item and wraps round, so typing the same letter
        // repeatedly steps through the items that begin with it. Control characters are kept out
        // by the test for 0x20.
        const LRESULT found = SendMessage(c->list, LB_FINDSTRING, static_cast<WPARAM>(currentSelection(*c)),
                                          reinterpret_cast<LPARAM>(prefix));
        if (found >= 0) moveSelection(hwnd, *c, static_cast<int>(found));
      }
      return 0;
    case WM_MOUSEWHEEL:
      if (c->dropped) return SendMessage(c->list, msg, wParam, lParam);
      // Turning the wheel forward moves up: from item 5, a value of 240 gives 5 - 2 = 3. The word
      // is read as signed because turning backward gives negative values.
      moveSelection(hwnd, *c, currentSelection(*c) - static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA);
      return 0;
    case WM_COMMAND: return onChildCommand(hwnd, *c, wParam, lParam);
    case WM_DRAWITEM: return forwardDrawItem(hwnd, lParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      if (HWND parent = notifyTarget(hwnd)) {
        // The owner colours the edit and list as if they were its own children. Without a brush
        // from it, the default colours apply.
        if (LRESULT brush = SendMessage(parent, msg, wParam, lParam)) return brush;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    default:
      // The CB_* messages form one number range, and those comboMessage does not list still reach
      // DefWindowProc from there.
      if (msg >= CB_GETEDITSEL && msg <= CB_GETCOMBOBOXINFO) return comboMessage(hwnd, *c, msg, wParam, lParam);
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// Double clicks are asked for because the second of two quick clicks arrives as WM_LBUTTONDBLCLK,
// which comboProc treats like a press.
const bool g_registered = registerControlClass(WC_COMBOBOX, comboProc, CS_DBLCLKS, IDC_ARROW);

}  // namespace

// Lets code outside this namespace scope end the drop-down, by a pick or a dismissal. A window
// without combo box state is ignored, and closeUp ignores a list that is not open.
void comboListDone(HWND combo, bool picked) {
  if (Combo* c = stateOf<Combo>(combo)) closeUp(combo, *c, picked);
}

}  // namespace pf::controls

extern "C" BOOL WINAPI GetComboBoxInfo(HWND hwndCombo, PCOMBOBOXINFO pcbi) {
  char name[16] = {};
  // The class is checked because another window would read the message number differently. The
  // 16-byte buffer suffices: a longer class name is cut off but still cannot equal the short name
  // compared with.
  if (!pcbi || pcbi->cbSize != sizeof(COMBOBOXINFO) || !GetClassName(hwndCombo, name, sizeof(name)) ||
      lstrcmpiA(name, WC_COMBOBOX) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return static_cast<BOOL>(SendMessage(hwndCombo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(pcbi)));
}
