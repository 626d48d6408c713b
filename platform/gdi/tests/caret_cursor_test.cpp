// The caret drawn into its window and blinking on the layer's clock, and cursors: the system's
// and a module's with its hot spot, chosen through WM_SETCURSOR as DefWindowProc does.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "pf/gdi.h"
#include "pf/user.h"

namespace {

// CaretProc reads this on each WM_SETCURSOR, and SetUp clears it because a global outlives the
// fixture of a single test.
bool g_parentChoosesCursor = false;
std::vector<std::pair<HWND, WPARAM>> g_setCursor;  // the window asked and the window under the mouse

// Both test classes share this procedure. It logs before it decides, so a request that a parent
// refuses is still recorded. For a child window DefWindowProc passes the message to the parent
// first, which nests a second call here and puts the child's entry ahead of the parent's.
LRESULT CALLBACK CaretProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETCURSOR) {
    g_setCursor.emplace_back(hwnd, wParam);
    if (g_parentChoosesCursor && !(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) return TRUE;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class CaretAndCursor : public ::testing::Test {
 protected:
  void SetUp() override {
    g_parentChoosesCursor = false;
    g_setCursor.clear();
    // The zeroed structure leaves TqCaret without a class cursor; only TqFinger gets one. Later
    // tests register the same names again, which fails and leaves the first registration in force,
    // so the result is not checked.
    WNDCLASS wc{};
    wc.lpfnWndProc = CaretProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "TqCaret";
    RegisterClass(&wc);
    wc.hCursor = finger_;
    wc.lpszClassName = "TqFinger";
    RegisterClass(&wc);
    // A popup without a frame has its client area at the window's corner, so client (x, y) is
    // screen (100 + x, 100 + y) in the mouse tests.
    top_ = CreateWindowEx(0, "TqCaret", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr, nullptr, nullptr);
    // The white background must be painted before a test reads pixels.
    pf::pumpUntilIdle();
  }
  void TearDown() override {
    if (IsWindow(top_)) DestroyWindow(top_);
    pf::pumpUntilIdle();
  }
  // Coordinates are in top_'s client area, also when the pixel shown there belongs to a child.
  COLORREF at(int x, int y) {
    HDC dc = GetDC(top_);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(top_, dc);
    return c;
  }
  HCURSOR finger_ = LoadCursor(GetModuleHandleA(nullptr), MAKEINTRESOURCE(3010));
  HWND top_ = nullptr;
};

TEST_F(CaretAndCursor, TheCaretInvertsItsRectangleAndBlinks) {
  // Two by ten pixels at (5, 5) cover x 5 to 6 and y 5 to 14. So (6, 14) is the last pixel inside,
  // while (7, 5) and (5, 15) lie just outside.
  ASSERT_TRUE(CreateCaret(top_, nullptr, 2, 10));
  ASSERT_TRUE(SetCaretPos(5, 5));
  EXPECT_EQ(at(5, 5), kWhite) << "a new caret is hidden";
  ASSERT_TRUE(ShowCaret(top_));
  EXPECT_EQ(at(5, 5), kBlack);
  EXPECT_EQ(at(6, 14), kBlack);
  EXPECT_EQ(at(7, 5), kWhite);
  EXPECT_EQ(at(5, 15), kWhite);
  const UINT blink = GetCaretBlinkTime();
  pf::advanceClockAndPump(blink);
  EXPECT_EQ(at(5, 5), kWhite);
  pf::advanceClockAndPump(blink);
  EXPECT_EQ(at(5, 5), kBlack);
  POINT pos{};
  EXPECT_TRUE(GetCaretPos(&pos));
  EXPECT_EQ(pos.x, 5);
  EXPECT_EQ(pos.y, 5);

  // Hiding nests; a hidden caret does not blink.
  EXPECT_TRUE(HideCaret(top_));
  // Null stands for whichever window owns the caret. It is the second hide, so the first ShowCaret
  // below still leaves the caret invisible.
  EXPECT_TRUE(HideCaret(nullptr));
  EXPECT_EQ(at(5, 5), kWhite);
  pf::advanceClockAndPump(blink);
  EXPECT_EQ(at(5, 5), kWhite);
  EXPECT_TRUE(ShowCaret(top_));
  EXPECT_EQ(at(5, 5), kWhite);
  EXPECT_TRUE(ShowCaret(top_));
  EXPECT_EQ(at(5, 5), kBlack);

  // Moving takes it along, shown; painting the window leaves it shown once, not inverted twice.
  EXPECT_TRUE(SetCaretPos(20, 5));
  EXPECT_EQ(at(5, 5), kWhite);
  EXPECT_EQ(at(20, 5), kBlack);
  InvalidateRect(top_, nullptr, TRUE);
  UpdateWindow(top_);
  EXPECT_EQ(at(20, 5), kBlack);
  pf::advanceClockAndPump(blink);
  EXPECT_EQ(at(20, 5), kWhite);

  // The blink time outlives the caret, so the value saved in blink is put back afterwards.
  EXPECT_TRUE(SetCaretBlinkTime(200));
  EXPECT_EQ(GetCaretBlinkTime(), 200u);
  EXPECT_TRUE(SetCaretBlinkTime(blink));
  EXPECT_FALSE(ShowCaret(GetDesktopWindow()));  // not the caret's window
  EXPECT_TRUE(DestroyCaret());
  EXPECT_FALSE(GetCaretPos(&pos));
  EXPECT_FALSE(DestroyCaret());
}

TEST_F(CaretAndCursor, TheCaretGoesWithItsWindow) {
  HWND child = CreateWindowEx(0, "TqCaret", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 30, top_, nullptr, nullptr, nullptr);
  // The bitmap handle 1 is the Win32 convention for a grey caret, not a real bitmap.
  ASSERT_TRUE(CreateCaret(child, reinterpret_cast<HBITMAP>(1), 3, 8));
  EXPECT_TRUE(ShowCaret(child));
  EXPECT_NE(at(10, 10), kWhite);  // grey inverted
  // Destroying the owner must end the caret as well: its position can no longer be read, and the
  // dead handle cannot own a new one.
  DestroyWindow(child);
  POINT pos{};
  EXPECT_FALSE(GetCaretPos(&pos));
  EXPECT_FALSE(CreateCaret(child, nullptr, 1, 1));
}

TEST_F(CaretAndCursor, CursorsComeFromTheSystemAndFromModulesWithTheirHotSpots) {
  ASSERT_NE(finger_, nullptr);
  const POINT hot = pf::gdi::cursorHotSpot(finger_);
  EXPECT_EQ(hot.x, 5);
  EXPECT_EQ(hot.y, 1);
  BITMAP picture{};
  ASSERT_TRUE(GetObject(finger_, sizeof(picture), &picture));
  EXPECT_EQ(picture.bmWidth, 16);
  // Loading again gives the same cursor; it stays when destroyed, being shared.
  EXPECT_EQ(LoadCursor(GetModuleHandleA(nullptr), MAKEINTRESOURCE(3010)), finger_);
  DestroyCursor(finger_);
  EXPECT_TRUE(GetObject(finger_, sizeof(picture), &picture));
  EXPECT_EQ(LoadCursor(GetModuleHandleA(nullptr), MAKEINTRESOURCE(3011)), nullptr);

  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), arrow);
  EXPECT_NE(static_cast<HICON>(arrow), LoadIcon(nullptr, IDI_APPLICATION));  // the same number, another picture
  // 32512 is the resource number behind IDC_ARROW. A module's cursor has no system number and
  // gives 0.
  EXPECT_EQ(pf::gdi::systemCursorNumber(arrow), 32512);
  EXPECT_EQ(pf::gdi::systemCursorNumber(finger_), 0);

  EXPECT_EQ(SetCursor(arrow), GetCursor());
  // SetCursor returns the cursor it replaces, and null leaves none.
  EXPECT_EQ(SetCursor(nullptr), arrow);
  EXPECT_EQ(GetCursor(), nullptr);
}

TEST_F(CaretAndCursor, SetCursorAsksTheParentFirstThenShowsTheClassCursor) {
  HWND child = CreateWindowEx(0, "TqFinger", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 30, top_, nullptr, nullptr, nullptr);
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  SetCursor(arrow);
  g_setCursor.clear();
  // The child covers screen x 110 to 159 and y 110 to 139, so (120, 120) falls inside it.
  pf::injectMouse(WM_MOUSEMOVE, POINT{120, 120});
  EXPECT_EQ(GetCursor(), finger_);
  ASSERT_EQ(g_setCursor.size(), 2u);
  EXPECT_EQ(g_setCursor[0], std::make_pair(child, reinterpret_cast<WPARAM>(child)));
  EXPECT_EQ(g_setCursor[1], std::make_pair(top_, reinterpret_cast<WPARAM>(child)));

  // A parent that chooses keeps the child's class cursor away.
  g_parentChoosesCursor = true;
  // Starting from the arrow tells the outcomes apart: finger_ would appear if the child's class
  // cursor were still applied.
  SetCursor(arrow);
  pf::injectMouse(WM_MOUSEMOVE, POINT{121, 120});
  EXPECT_EQ(GetCursor(), arrow);
  g_parentChoosesCursor = false;

  // A class without a cursor leaves it as it is; the frame shows the system's arrows.
  SetCursor(finger_);
  // This point is inside top_ but right of and below the child, so TqCaret's missing class cursor
  // decides.
  pf::injectMouse(WM_MOUSEMOVE, POINT{250, 150});
  EXPECT_EQ(GetCursor(), finger_);
  HWND sizable = CreateWindowEx(0, "TqCaret", "", WS_POPUP | WS_VISIBLE | WS_THICKFRAME | WS_CAPTION, 400, 400, 200, 100,
                                nullptr, nullptr, nullptr, nullptr);
  // The window spans x 400 to 599 and y 400 to 499. One pixel in from the left edge at mid height
  // hits the left border; (450, 401) hits the top border and (450, 410) the caption.
  pf::injectMouse(WM_MOUSEMOVE, POINT{401, 450});
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZEWE));
  pf::injectMouse(WM_MOUSEMOVE, POINT{450, 401});
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZENS));
  pf::injectMouse(WM_MOUSEMOVE, POINT{450, 410});
  EXPECT_EQ(GetCursor(), arrow);  // the caption
  // TearDown knows only top_, so this window has to be destroyed here.
  DestroyWindow(sizable);
  pf::pumpUntilIdle();
}

}  // namespace
