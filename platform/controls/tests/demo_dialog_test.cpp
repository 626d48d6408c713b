// The controls demo's dialog, made from its template, as it shows on screen: the dialog's
// face, each control's look in the system colours and the scroll bar's parts.
#include <windows.h>

#include <gtest/gtest.h>

#include "pf/compose.h"
#include "pf/user.h"

namespace {

// As the demo's: the first control takes the focus.
INT_PTR CALLBACK focusFirst(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

class DemoDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_ = CreateDialogParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(1), nullptr, focusFirst, 0);
    ASSERT_NE(dialog_, nullptr);
    HWND rooms = GetDlgItem(dialog_, 110);
    for (const char* room : {"新手房", "初级房"}) SendMessage(rooms, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(room));
    SendMessage(rooms, LB_SETCURSEL, 1, 0);
    CheckDlgButton(dialog_, 105, BST_CHECKED);
    SCROLLINFO volume{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
    SetScrollInfo(GetDlgItem(dialog_, 112), SB_CTL, &volume, TRUE);
    ShowWindow(dialog_, SW_SHOW);
    pf::pumpUntilIdle();
    shown_ = pf::composeWindow(dialog_);
    ASSERT_NE(shown_, nullptr);
    GetWindowRect(dialog_, &window_);
  }
  void TearDown() override { DestroyWindow(dialog_); }

  // The colour shown at a point of a control, from its top-left corner.
  COLORREF at(int id, int dx, int dy) const {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog_, id), &r);
    return colourAt(r.left - window_.left + dx, r.top - window_.top + dy);
  }
  COLORREF fromRight(int id, int dx, int dy) const {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog_, id), &r);
    return colourAt(r.right - window_.left - 1 - dx, r.top - window_.top + dy);
  }
  COLORREF colourAt(int x, int y) const {
    const uint32_t p = shown_->rawAt(x, y);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

  HWND dialog_ = nullptr;
  RECT window_{};
  std::shared_ptr<pf::gdi::Bitmap> shown_;
};

TEST_F(DemoDialog, EachControlShowsInTheSystemLook) {
  RECT client{};
  GetClientRect(dialog_, &client);
  POINT corner{client.right - 3, client.bottom - 3};
  ClientToScreen(dialog_, &corner);
  EXPECT_EQ(colourAt(corner.x - window_.left, corner.y - window_.top), GetSysColor(COLOR_BTNFACE));  // the dialog's face
  EXPECT_EQ(fromRight(101, 4, 5), GetSysColor(COLOR_WINDOW));    // inside the edit's client edge
  EXPECT_EQ(at(101, 0, 0), GetSysColor(COLOR_BTNSHADOW));        // the client edge itself
  EXPECT_EQ(at(1, 0, 0), GetSysColor(COLOR_WINDOWFRAME));        // the default button's dark ring
  EXPECT_EQ(fromRight(1, 4, 4), GetSysColor(COLOR_BTNFACE));     // and its face
  EXPECT_EQ(at(110, 4, 4), GetSysColor(COLOR_WINDOW));           // the list's first item
  RECT list{};
  GetClientRect(GetDlgItem(dialog_, 110), &list);
  SetLastError(0);
  const int itemHeight = static_cast<int>(SendDlgItemMessage(dialog_, 110, LB_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(at(110, list.right - 4, 2 + itemHeight + itemHeight / 2), GetSysColor(COLOR_HIGHLIGHT));  // the selected one
  // The horizontal scroll bar: arrow buttons at both ends in the face colour, the thumb at the
  // start beside the left arrow, the track after it.
  RECT bar{};
  GetClientRect(GetDlgItem(dialog_, 112), &bar);
  const int middle = bar.bottom / 2;
  EXPECT_EQ(at(112, 2, 2), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(fromRight(112, 2, 2), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(at(112, bar.right - 30, middle), GetSysColor(COLOR_SCROLLBAR));
  EXPECT_EQ(at(112, 16 + 4, middle), GetSysColor(COLOR_BTNFACE));
}

}  // namespace
