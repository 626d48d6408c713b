// Edits: GBK typing and editing, selection, notifications, limits, undo, the clipboard,
// password masking, number-only and read-only edits, the multi-line messages and the look.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "control_host.h"

namespace {

using tq::ControlHost;

// The byte offsets in these tests hold only if the compiler stores these literals as GBK. In UTF-8
// each would take three bytes, and a caret expected at 6 after "a中文b" would stand at 8.
const std::string kZhong = "中";  // GBK: two bytes
const std::string kWen = "文";

// Returns the text as raw bytes. GetWindowText cuts at 511 bytes plus the terminator, well above
// the 100 bytes of the longest text used here.
std::string textOf(HWND hwnd) {
  char buffer[512] = {};
  GetWindowText(hwnd, buffer, sizeof(buffer));
  return buffer;
}

// Sends one WM_CHAR per byte, as an ANSI window receives double-byte text. The loop variable is
// unsigned because a lead byte above 0x7F held in a signed char would be sign-extended into a huge
// WPARAM.
void type(HWND edit, const std::string& bytes) {
  for (unsigned char c : bytes) SendMessage(edit, WM_CHAR, c, 1);
}

// Reads the selection through the two pointers, which give full 32-bit positions, whereas the
// message's return value packs both into 16 bits each. Positions count bytes, and equal values
// mean a bare caret.
std::pair<DWORD, DWORD> selection(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {start, end};
}

// The message goes straight to the window, so no WM_CHAR is translated from it. Keys that edit
// through a character, such as backspace, must therefore be sent as WM_CHAR by the test itself.
void key(HWND edit, UINT vk) { SendMessage(edit, WM_KEYDOWN, vk, 1); }

// Gives each test a fresh host window with one focused, empty, scrolling single-line edit whose
// control id is 3, the id passed to codesFrom. Further controls are added by the tests with their
// own ids, so their notifications can be told apart.
class EditTest : public ::testing::Test {
 protected:
  ControlHost host;
  HWND edit = nullptr;
  void SetUp() override {
    // ES_AUTOHSCROLL keeps long text from being refused at the right edge. WS_EX_CLIENTEDGE adds
    // the two-pixel border that the drawing tests step over with their "+ 2".
    edit = host.add(WC_EDIT, "", ES_AUTOHSCROLL, 10, 10, 200, 20, 3, WS_EX_CLIENTEDGE);
    SetFocus(edit);
    // Taking the focus already makes the edit report EN_SETFOCUS. Dropping it here lets the tests
    // compare complete lists of codes.
    host.clear();
  }
};

TEST_F(EditTest, TypesGbkAsTwoBytesAndEditsItAsOneCharacter) {
  type(edit, "a" + kZhong + kWen + "b");
  EXPECT_EQ(textOf(edit), "a" + kZhong + kWen + "b");
  // The bytes are a at 0, 中 at 1 and 2, 文 at 3 and 4, b at 5, so the caret ends at 6.
  EXPECT_EQ(selection(edit), std::make_pair(6u, 6u));
  key(edit, VK_LEFT);
  EXPECT_EQ(selection(edit), std::make_pair(5u, 5u));
  key(edit, VK_LEFT);
  EXPECT_EQ(selection(edit), std::make_pair(3u, 3u));  // over 文 in one step
  // The caret stands at 3, so backspace has to take both bytes of 中 and leave the caret at 1.
  // Removing one byte would leave a stray lead byte that pairs up with the next one.
  SendMessage(edit, WM_CHAR, '\b', 1);
  EXPECT_EQ(textOf(edit), "a" + kWen + "b");
  EXPECT_EQ(selection(edit), std::make_pair(1u, 1u));
  key(edit, VK_DELETE);
  EXPECT_EQ(textOf(edit), "ab");
  // A position inside a character is moved to its start.
  SetWindowText(edit, (kZhong + kWen).c_str());
  // Both ends fall on second bytes: 1 lies inside 中 and goes to 0, 3 lies inside 文 and goes to 2.
  SendMessage(edit, EM_SETSEL, 1, 3);
  EXPECT_EQ(selection(edit), std::make_pair(0u, 2u));
  // End drops the selection and puts the caret at 4, which is then the fixed end for the
  // Shift+Left below.
  key(edit, VK_END);
  // WM_KEYDOWN carries no modifier state, so Shift has to be down in the injected keyboard state
  // while Left is handled. It is released again at once so that later keys don't extend the
  // selection.
  pf::injectKey(VK_SHIFT, true);
  key(edit, VK_LEFT);
  pf::injectKey(VK_SHIFT, false);
  EXPECT_EQ(selection(edit), std::make_pair(2u, 4u));
  // Typing replaces the selected bytes 2 to 4, that is 文, and leaves 中 in front of the x.
  type(edit, "x");
  EXPECT_EQ(textOf(edit), kZhong + "x");
}

TEST_F(EditTest, ReportsUpdateThenChangeForEveryEdit) {
  type(edit, "ab");
  // The order matters as well as the count: EN_UPDATE comes before EN_CHANGE for each character,
  // not once for the whole run.
  EXPECT_EQ(host.codesFrom(3), (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
  host.clear();
  type(edit, std::string(1, kZhong[0]));  // half a character changes nothing yet
  EXPECT_TRUE(host.commands.empty());
  type(edit, std::string(1, kZhong[1]));
  // The second byte completes the character, so two WM_CHAR messages give a single pair of
  // notifications.
  EXPECT_EQ(host.codesFrom(3), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  host.clear();
  SetWindowText(edit, "set");  // a single-line edit reports text set from outside too
  EXPECT_EQ(host.codesFrom(3), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  // The typing above marked the edit as modified. Setting the text from outside clears that mark
  // although it reports a change.
  EXPECT_FALSE(SendMessage(edit, EM_GETMODIFY, 0, 0));
  host.clear();
  HWND other = host.add(WC_BUTTON, "", BS_PUSHBUTTON, 0, 100, 10, 10, 4);
  // The focus needs another window to go to and come back from. The button has id 4, so whatever
  // it reports stays out of the list for id 3.
  SetFocus(other);
  SetFocus(edit);
  EXPECT_EQ(host.codesFrom(3), (std::vector<int>{EN_KILLFOCUS, EN_SETFOCUS}));
}

TEST_F(EditTest, LimitCutsInsertionsAtACharacterAndReportsMaxText) {
  // The limit counts bytes, so 5 leaves room for "abcd" and one byte more.
  SendMessage(edit, EM_LIMITTEXT, 5, 0);
  EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 5);
  type(edit, "abcd");
  host.clear();
  type(edit, kZhong);  // two bytes do not fit in the one left
  EXPECT_EQ(textOf(edit), "abcd");
  // The refused character reports EN_MAXTEXT alone, because the text did not change and no update
  // or change may follow.
  EXPECT_EQ(host.codesFrom(3), std::vector<int>{EN_MAXTEXT});
  SetWindowText(edit, "a");
  host.clear();
  SendMessage(edit, EM_SETSEL, 1, 1);
  // One byte is used and four are left for the five bytes of "中文z", so both characters go in and
  // the z is cut.
  SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>((kZhong + kWen + "z").c_str()));
  EXPECT_EQ(textOf(edit), "a" + kZhong + kWen);
  // EN_MAXTEXT comes first, then the pair for the part that did fit.
  EXPECT_EQ(host.codesFrom(3), (std::vector<int>{EN_MAXTEXT, EN_UPDATE, EN_CHANGE}));
  // A limit of 0 asks for the largest one the control allows, not for an edit that takes nothing.
  SendMessage(edit, EM_LIMITTEXT, 0, 0);
  EXPECT_GT(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFF0000);
}

// Undo keeps a single step: undoing swaps the text with the state before the last edit, so a
// second undo brings the edit back.
TEST_F(EditTest, UndoTakesBackTheLastEditAndUndoingAgainRedoesIt) {
  EXPECT_FALSE(SendMessage(edit, EM_CANUNDO, 0, 0));
  type(edit, "hello");
  // A second run of characters with no caret move or other edit in between joins the first, so the
  // undo below empties the whole edit instead of removing only this part.
  type(edit, " " + kZhong);
  EXPECT_TRUE(SendMessage(edit, EM_CANUNDO, 0, 0));
  SendMessage(edit, WM_UNDO, 0, 0);
  EXPECT_EQ(textOf(edit), "");  // one run of typing is one step
  SendMessage(edit, EM_UNDO, 0, 0);
  EXPECT_EQ(textOf(edit), "hello " + kZhong);
  SendMessage(edit, EM_SETSEL, 0, 5);
  // WM_CLEAR deletes the selected "hello" without touching the clipboard, and counts as a new step
  // of its own.
  SendMessage(edit, WM_CLEAR, 0, 0);
  EXPECT_EQ(textOf(edit), " " + kZhong);
  // Control characters arrive as WM_CHAR codes, the letter's place in the alphabet: Z is 26, or
  // 0x1A.
  SendMessage(edit, WM_CHAR, 0x1A, 1);  // Ctrl+Z
  EXPECT_EQ(textOf(edit), "hello " + kZhong);
  SendMessage(edit, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessage(edit, EM_CANUNDO, 0, 0));
  // Typing fills the undo step again. Without it the last check would pass merely because the
  // buffer had just been emptied.
  type(edit, "x");
  SetWindowText(edit, "fresh");
  EXPECT_FALSE(SendMessage(edit, EM_CANUNDO, 0, 0));
}

TEST_F(EditTest, ClipboardRoundTripAndPasswordsStayInside) {
  type(edit, "copy " + kZhong);
  // "copy " takes bytes 0 to 4, so 5 to 7 covers exactly 中.
  SendMessage(edit, EM_SETSEL, 5, 7);
  SendMessage(edit, WM_COPY, 0, 0);
  HWND second = host.add(WC_EDIT, "", ES_AUTOHSCROLL, 10, 40, 200, 20, 4);
  SendMessage(second, WM_PASTE, 0, 0);
  EXPECT_EQ(textOf(second), kZhong);
  SendMessage(edit, EM_SETSEL, 0, 4);
  SendMessage(edit, WM_CHAR, 0x18, 1);  // Ctrl+X
  EXPECT_EQ(textOf(edit), " " + kZhong);
  // An end of -1 stands for the end of the text, so the paste replaces everything instead of
  // adding to 中.
  SendMessage(second, EM_SETSEL, 0, -1);
  SendMessage(second, WM_CHAR, 0x16, 1);  // Ctrl+V
  EXPECT_EQ(textOf(second), "copy");
  // Pasting lines into a single-line edit keeps the first line.
  HWND lines = host.add(WC_EDIT, "first\r\nsecond", ES_MULTILINE, 10, 70, 200, 40, 5);
  SendMessage(lines, EM_SETSEL, 0, -1);
  SendMessage(lines, WM_COPY, 0, 0);
  // Emptied first, so that the text found afterwards can only come from the paste.
  SetWindowText(second, "");
  SendMessage(second, WM_PASTE, 0, 0);
  EXPECT_EQ(textOf(second), "first");

  // The clipboard still holds both lines copied from the multi-line edit. That known content shows
  // below whether the password edit wrote to it.
  HWND password = host.add(WC_EDIT, "", ES_PASSWORD | ES_AUTOHSCROLL, 10, 120, 200, 20, 6);
  type(password, "secret");
  SendMessage(password, EM_SETSEL, 0, -1);
  SendMessage(password, WM_COPY, 0, 0);
  // A refused cut must leave the text alone too. Deleting without copying would lose the password.
  SendMessage(password, WM_CUT, 0, 0);
  EXPECT_EQ(textOf(password), "secret");
  SetWindowText(second, "");
  SendMessage(second, WM_PASTE, 0, 0);
  EXPECT_EQ(textOf(second), "first");  // the clipboard still holds what was there
}

// The mask is checked by comparing pixels: a plain edit of the same size, at the same x, holds the
// characters the password edit should be drawing.
TEST_F(EditTest, PasswordEditShowsItsMaskCharacterPerCharacter) {
  HWND password = host.add(WC_EDIT, "", ES_PASSWORD | ES_AUTOHSCROLL, 10, 40, 100, 20, 4);
  HWND plain = host.add(WC_EDIT, "", ES_AUTOHSCROLL, 10, 70, 100, 20, 5);
  EXPECT_EQ(SendMessage(password, EM_GETPASSWORDCHAR, 0, 0), '*');
  EXPECT_EQ(SendMessage(plain, EM_GETPASSWORDCHAR, 0, 0), 0);
  // Three bytes but two characters. A mask drawn per byte would show three stars and differ from
  // the "**" beside it.
  type(password, "a" + kZhong);
  SetWindowText(plain, "**");
  // Collects the colours of the control's full width, 16 pixels down from y. Two controls at
  // different heights give equal lists when they look the same.
  auto row = [&](int y) {
    std::vector<COLORREF> out;
    for (int x = 10; x < 110; ++x)
      for (int dy = 0; dy < 16; ++dy) out.push_back(host.pixel(x, y + dy));
    return out;
  };
  // With the focus nowhere, neither edit can draw a caret or a highlighted selection, which would
  // make the pictures differ.
  SetFocus(nullptr);
  EXPECT_EQ(row(40), row(70));  // two characters, two stars
  SendMessage(password, EM_SETPASSWORDCHAR, '#', 0);
  EXPECT_EQ(SendMessage(password, EM_GETPASSWORDCHAR, 0, 0), '#');
  SetWindowText(plain, "##");
  EXPECT_EQ(row(40), row(70));
  // A mask character of 0 turns masking off: the style bit goes as well, and the real text is
  // drawn.
  SendMessage(password, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_FALSE(GetWindowLong(password, GWL_STYLE) & ES_PASSWORD);
  SetWindowText(plain, ("a" + kZhong).c_str());
  EXPECT_EQ(row(40), row(70));
}

TEST_F(EditTest, NumberAndReadOnlyEditsRefuseTyping) {
  HWND number = host.add(WC_EDIT, "", ES_NUMBER | ES_AUTOHSCROLL, 10, 40, 100, 20, 4);
  // The letter and both bytes of 中 are dropped one by one, while the digits around them are still
  // taken, giving "123".
  type(number, "1a2" + kZhong + "3");
  EXPECT_EQ(textOf(number), "123");
  HWND readOnly = host.add(WC_EDIT, "fixed", ES_READONLY | ES_AUTOHSCROLL, 10, 70, 100, 20, 5);
  // With everything selected, any accepted keystroke, cut or clear would visibly change "fixed".
  SendMessage(readOnly, EM_SETSEL, 0, -1);
  type(readOnly, "x\b");
  SendMessage(readOnly, WM_CUT, 0, 0);
  SendMessage(readOnly, WM_CLEAR, 0, 0);
  EXPECT_EQ(textOf(readOnly), "fixed");
  SendMessage(readOnly, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("set"));  // the program may
  EXPECT_EQ(textOf(readOnly), "set");
  SendMessage(readOnly, EM_SETREADONLY, FALSE, 0);
  // The replacement left the caret behind "set", so once read-only is lifted the character lands
  // at the end.
  type(readOnly, "!");
  EXPECT_EQ(textOf(readOnly), "set!");
}

// Only bounds are checked, since how many letters fit into 30 pixels depends on the font.
TEST_F(EditTest, WithoutAutoScrollTextStopsAtTheRightEdge) {
  HWND narrow = host.add(WC_EDIT, "", 0, 10, 40, 30, 20, 4);
  type(narrow, std::string(40, 'w'));
  const std::string kept = textOf(narrow);
  EXPECT_FALSE(kept.empty());
  EXPECT_LT(kept.size(), 40u);
  type(edit, std::string(100, 'w'));  // the scrolling edit takes it all
  EXPECT_EQ(textOf(edit).size(), 100u);
}

TEST_F(EditTest, MultiLineEditsBreakLinesAndAnswerTheLineMessages) {
  // The 60-pixel height holds only a few lines, which the scrolling checks further down rely on.
  // ES_WANTRETURN matters for the dialog code at the end.
  HWND m = host.add(WC_EDIT, "", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL, 10, 40, 200, 60, 4);
  SetFocus(m);
  host.clear();
  // Each return is stored as two bytes. The lines then start at 0, 5 and 12: "one" and its break
  // take 0 to 4, "中two" takes 5 to 9 and its break 10 and 11.
  type(m, "one\r" + kZhong + "two\rthree");
  EXPECT_EQ(textOf(m), "one\r\n" + kZhong + "two\r\nthree");
  EXPECT_EQ(SendMessage(m, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(m, EM_LINEINDEX, 1, 0), 5);
  // Lines count from 0, so the three lines are 0 to 2, and index 3 answers -1.
  EXPECT_EQ(SendMessage(m, EM_LINEINDEX, 3, 0), -1);
  EXPECT_EQ(SendMessage(m, EM_LINELENGTH, 6, 0), 5);
  EXPECT_EQ(SendMessage(m, EM_LINEFROMCHAR, 12, 0), 2);
  EXPECT_EQ(SendMessage(m, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 2);  // the caret's line
  // EM_GETLINE reads the buffer's size from its first WORD and overwrites it with text. The
  // answer, 5, is the number of bytes copied, and the string below is built from just those.
  char line[16] = {};
  *reinterpret_cast<WORD*>(line) = sizeof(line);
  EXPECT_EQ(SendMessage(m, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 5);
  EXPECT_EQ(std::string(line, 5), kZhong + "two");

  // Home goes to the start of the caret's own line, offset 12, right behind the break that the
  // backspace then removes.
  key(m, VK_HOME);
  SendMessage(m, WM_CHAR, '\b', 1);  // the line break goes as one
  EXPECT_EQ(textOf(m), "one\r\n" + kZhong + "twothree");
  key(m, VK_UP);
  EXPECT_EQ(SendMessage(m, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 0);
  key(m, VK_DOWN);
  key(m, VK_DOWN);
  EXPECT_EQ(SendMessage(m, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 1);

  EXPECT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  // Ten more returns bring the text to twelve lines.
  for (int i = 0; i < 10; ++i) type(m, "\rmore");
  EXPECT_GT(SendMessage(m, EM_GETFIRSTVISIBLELINE, 0, 0), 0);  // scrolled to keep the caret in view
  SendMessage(m, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  // EM_LINESCROLL moves by a number of lines from the current place. The scroll to the top just
  // before makes the result exactly 2.
  SendMessage(m, EM_LINESCROLL, 0, 2);
  EXPECT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE, 0, 0), 2);

  host.clear();
  SetWindowText(m, "a\r\nb");
  EXPECT_TRUE(host.commands.empty());  // text set from outside is not reported by multi-line edits
  // Tab and Escape stay with a dialog; Enter too, unless the edit wants returns.
  MSG enter{m, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  MSG tab{m, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  // The message passed along lets the edit answer for that one key: it claims Enter because of
  // ES_WANTRETURN, but not Tab.
  EXPECT_TRUE(SendMessage(m, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS);
  EXPECT_FALSE(SendMessage(m, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&tab)) & DLGC_WANTALLKEYS);
  HWND noReturn = host.add(WC_EDIT, "", ES_MULTILINE, 10, 110, 100, 40, 5);
  EXPECT_FALSE(SendMessage(noReturn, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS);
  // With no message given, a single-line edit answers its general flags. The exact comparison also
  // shows that it doesn't ask for all keys.
  EXPECT_EQ(SendMessage(edit, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

// Each "word " takes five bytes, so a line broken between words starts at a multiple of 5. A start
// at 4 would mean the space had moved to the next line.
TEST_F(EditTest, MultiLineEditWithoutHorizontalScrollingWrapsWords) {
  HWND m = host.add(WC_EDIT, "", ES_MULTILINE, 10, 40, 80, 200, 4);
  std::string words;
  for (int i = 0; i < 10; ++i) words += "word ";
  SetWindowText(m, words.c_str());
  const LRESULT lines = SendMessage(m, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(lines, 2);
  for (LRESULT i = 1; i < lines; ++i) {
    const LRESULT start = SendMessage(m, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
    EXPECT_EQ(start % 5, 0) << "line " << i << " starts inside a word";
  }
  // The same text and width with ES_AUTOHSCROLL gives one line, so only the missing style causes
  // the wrapping.
  HWND scrolling = host.add(WC_EDIT, "", ES_MULTILINE | ES_AUTOHSCROLL, 100, 40, 80, 200, 5);
  SetWindowText(scrolling, words.c_str());
  EXPECT_EQ(SendMessage(scrolling, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(EditTest, SelectionIsShownHighlightedWhileFocused) {
  SetWindowText(edit, "WWWW");
  SendMessage(edit, EM_SETSEL, 0, -1);
  RECT r{};
  GetWindowRect(edit, &r);
  POINT inside{r.left + 2 + 3, r.top + 2 + 6};  // inside the client edge, over the first W
  ScreenToClient(host.hwnd, &inside);
  int highlighted = 0;
  // Part of the stretch may be covered by the letter's strokes, so six neighbouring pixels are
  // counted and one in the highlight colour is enough.
  for (int dx = 0; dx < 6; ++dx) highlighted += host.pixel(inside.x + dx, inside.y) == GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_GT(highlighted, 0);
  SetFocus(nullptr);
  highlighted = 0;
  // The same pixels without the focus: the selection still exists but is no longer drawn, so none
  // may keep the highlight colour.
  for (int dx = 0; dx < 6; ++dx) highlighted += host.pixel(inside.x + dx, inside.y) == GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_EQ(highlighted, 0);
  // The sunken client edge around it.
  POINT corner{r.left, r.top};
  ScreenToClient(host.hwnd, &corner);
  // The edge is two rings, one pixel each, so the outer colour is read at the corner and the inner
  // one a pixel further in on both axes.
  EXPECT_EQ(host.pixel(corner.x, corner.y), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(host.pixel(corner.x + 1, corner.y + 1), GetSysColor(COLOR_3DDKSHADOW));
}

TEST_F(EditTest, FocusedEditShowsItsCaretBeforeTheCaretCharacter) {
  SetWindowText(edit, "ab   ");  // between spaces, where no glyph is drawn
  SendMessage(edit, EM_SETSEL, 3, 3);
  // The position comes back packed as x and y in the edit's client area. The border is added to it
  // before the point is turned into the host's coordinates.
  const LRESULT at = SendMessage(edit, EM_POSFROMCHAR, 3, 0);
  RECT r{};
  GetWindowRect(edit, &r);
  POINT caret{r.left + 2 + LOWORD(at), r.top + 2 + HIWORD(at) + 4};  // inside the client edge
  ScreenToClient(host.hwnd, &caret);
  EXPECT_EQ(host.pixel(caret.x, caret.y), GetSysColor(COLOR_WINDOWTEXT));
  // A second point five pixels lower tells a vertical stroke from a single dark pixel.
  EXPECT_EQ(host.pixel(caret.x, caret.y + 5), GetSysColor(COLOR_WINDOWTEXT));
  SetFocus(nullptr);
  EXPECT_NE(host.pixel(caret.x, caret.y + 5), GetSysColor(COLOR_WINDOWTEXT));
}

TEST_F(EditTest, MouseSetsTheCaretAndDragSelects) {
  SetWindowText(edit, "abcdefgh");
  ControlHost::click(edit, 1, 5);
  EXPECT_EQ(selection(edit), std::make_pair(0u, 0u));
  pf::injectMouse(WM_LBUTTONDOWN, ControlHost::screenPoint(edit, 1, 5), MK_LBUTTON);
  // x = 190 lies beyond the eight letters but still inside the 200-pixel edit, so the selection
  // runs to the end of the text.
  pf::injectMouse(WM_MOUSEMOVE, ControlHost::screenPoint(edit, 190, 5), MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, ControlHost::screenPoint(edit, 190, 5));
  // Injected input waits in the queue, so the selection may be read only after the messages have
  // been pumped.
  pf::pumpUntilIdle();
  EXPECT_EQ(selection(edit), std::make_pair(0u, 8u));
  SetWindowText(edit, ("ab cd" + kZhong + kWen + " ef").c_str());
  const LRESULT at = SendMessage(edit, EM_POSFROMCHAR, 6, 0);
  // Byte 6 belongs to 中, so the double click lands within "cd中文". That word takes bytes 3 to 8,
  // between the spaces at 2 and 9, and the selection's end is one past it.
  ControlHost::click(edit, LOWORD(at) + 2, 5, true);
  EXPECT_EQ(selection(edit), std::make_pair(3u, 9u));  // the word, its GBK characters included
}

}  // namespace
