// The emoticon table (loading, codes, finding codes in text) and the picker (size, place, hover,
// pick by mouse, closing). Tests with a table of their own run in a folder of their own.
#include "ChatWindows.h"
#include "ExpressionControl.h"
#include "ExpressionManager.h"
#include "PanekitModule.h"
#include "Resource.h"
#include "TQService.h"
#include "RichEditMessage.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "own_folder.h"
#include "pf/gdi.h"
#include "pf/user.h"

namespace {

namespace fs = std::filesystem;

fs::path programFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// The shipped emoticons lie in the build's bin folder, where the libraries are.
fs::path shippedExpressions() {
  // The library may lie beside the program as a link; canonical follows it to the real file, so
  // the shipped pictures are found from a test's own folder too. It throws when the library is
  // missing.
  return fs::canonical(programFolder() / "libPanekit.so").parent_path() / "res" / "Expression";
}

// A table of its own beside the program: the INI lines (GBK) and the pictures of the indexes given,
// each a copy of a shipped one.
void writeTable(const std::vector<std::string>& lines, const std::vector<int>& pictures) {
  // The stream is binary so that the line ends stay as given, and it closes when the function
  // returns, so the table is complete before a manager loads it. An index left out of pictures
  // gets no GIF file here, which is how tests make a missing picture.
  const fs::path folder = programFolder() / "res" / "Expression";
  fs::create_directories(folder);
  std::ofstream ini(folder / "Expression.INI", std::ios::binary);
  ini << "[Expression]\r\n";
  for (const std::string& line : lines) ini << line << "\r\n";
  char name[16];
  for (int index : pictures) {
    std::snprintf(name, sizeof(name), "%03d.GIF", index);
    fs::copy_file(shippedExpressions() / "000.GIF", folder / name, fs::copy_options::overwrite_existing);
  }
}

// The prefix names the kind of code and the digits the emoticon: EN007=e7 is the English code of
// emoticon 7.
std::vector<std::string> englishCodes(int count) {
  std::vector<std::string> lines;
  char line[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof(line), "EN%03d=e%d", i, i);
    lines.push_back(line);
  }
  return lines;
}

TEST(ExpressionManager, LoadsTheShippedTableOnceAsTheProcesssManager) {
  EXPECT_EQ(CExpressionManager::GetInstance(), nullptr);
  {
    // The inner scope ends both managers, so that the last line can check that the registration
    // goes with the first one. The second manager leaves it alone because one is registered
    // already.
    CExpressionManager manager;
    CExpressionManager second;  // not the registered one
    EXPECT_EQ(CExpressionManager::GetInstance(), &manager);
    EXPECT_TRUE(manager.LoadExpression());
    ASSERT_EQ(manager.GetExpressionCount(), 24);
    EXPECT_EQ(manager.GetExpressionItem(24), nullptr);
    for (WORD i = 0; i < 24; ++i) {
      CExpression* item = manager.GetExpressionItem(i);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->GetIndex(), i);
      EXPECT_FALSE(item->GetExpressionImage().IsNull()) << i;
      EXPECT_EQ(item->GetExpressionImage().GetWidth(), 24);
      EXPECT_GE(item->GetExpressionImage().GetFrameCount(), 2) << i;
    }
    const tagExpressionInfo& smile = manager.GetExpressionItem(0)->GetExpressionInfo();
    EXPECT_STREQ(smile.szExpression[0], "微笑");
    EXPECT_STREQ(smile.szExpression[1], "smile");
    EXPECT_STREQ(smile.szExpression[2], "wx");
    // Lengths count bytes in GBK, where a Chinese character takes two: two characters give 4.
    EXPECT_EQ(smile.nLength[0], 4);
    EXPECT_EQ(smile.nLength[1], 5);
    EXPECT_EQ(smile.nLength[2], 2);

    char path[MAX_PATH] = "";
    EXPECT_TRUE(manager.GetExpressionItem(7)->GetExpressionPath(path, sizeof(path)));
    char work[MAX_PATH] = "";
    CTQService::GetWorkDirectory(work, sizeof(work));
    EXPECT_EQ(std::string(path), std::string(work) + "\\res\\Expression\\007.GIF");
    char shortPath[8] = "";
    manager.GetExpressionItem(7)->GetExpressionPath(shortPath, sizeof(shortPath));
    EXPECT_EQ(std::string(shortPath), std::string(work).substr(0, 7));

    // A loaded emoticon takes no other codes.
    tagExpressionInfo other{};
    EXPECT_FALSE(manager.GetExpressionItem(0)->SetExpressionInfo(3, other));
    EXPECT_EQ(manager.GetExpressionItem(0)->GetIndex(), 0);
  }
  EXPECT_EQ(CExpressionManager::GetInstance(), nullptr);
}

TEST(ExpressionManager, FindsTheFirstCodeByPositionThenIndexThenKind) {
  // Outside a folder of its own the test is only started again in one, and returns; the table
  // below is thus written where no other test reads it.
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  // Ten lines give eight emoticons, because CN and EN lines with the same digits fill one entry.
  // Several codes begin alike (ab and abc, cd and cde, q and qq), and index 5 is left out of the
  // picture list.
  writeTable({"EN000=e0", "CN001=笑", "EN001=cde", "CN002=cd", "EN003=ab", "CN004=q", "EN004=qq", "EN005=miss",
              "PY006=abcdefghij", "EN007=abc"},
             {0, 1, 2, 3, 4, 6, 7});
  CExpressionManager manager;
  manager.LoadExpression();
  ASSERT_EQ(manager.GetExpressionCount(), 8);
  // A code keeps its first 7 characters.
  EXPECT_STREQ(manager.GetExpressionItem(6)->GetExpressionInfo().szExpression[2], "abcdefg");
  EXPECT_EQ(manager.GetExpressionItem(6)->GetExpressionInfo().nLength[2], 7);
  // A missing picture keeps the emoticon in the table.
  EXPECT_TRUE(manager.GetExpressionItem(5)->GetExpressionImage().IsNull());

  // start is the byte offset of the slash, and length counts the slash with the code. For "看/笑了"
  // the first character takes two bytes, so start is 2, and the slash with a two-byte code gives
  // 3.
  struct Case {
    const char* text;
    bool found;
    INT start, length;
    WORD index;
  };
  // The earliest slash with a known code wins; a slash without one is passed over, as /zz at 2 is
  // before /miss at 6. At one slash the lower emoticon index is taken, and within an emoticon the
  // Chinese code comes before the English.
  const Case cases[] = {
      {"/abc", true, 0, 3, 3},          // ab (3) before abc (7): the lower index, no longest match
      {"hello /abcd!", true, 6, 3, 3},
      {"/cde", true, 0, 4, 1},          // emoticon 1's English code before emoticon 2's Chinese one
      {"/qq", true, 0, 2, 4},           // the Chinese code before the English one
      {"看/笑了", true, 2, 3, 1},
      {"x /zz /miss", true, 6, 5, 5},   // matched although its picture is missing
      {"/abcdefg", true, 0, 3, 3},
      {"/e", false, 0, 0, 0},
      {"tail/", false, 0, 0, 0},
      {"/", false, 0, 0, 0},
      {"", false, 0, 0, 0},
      {"no codes", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The numbers start at 5 so that a failed search is seen to reset them to 0 and not merely
    // leave them alone.
    tagTranslateResult result{5, 5, nullptr};
    EXPECT_EQ(manager.TranslateString(c.text, result), c.found) << c.text;
    EXPECT_EQ(result.nStartPos, c.start) << c.text;
    EXPECT_EQ(result.nDescribeLen, c.length) << c.text;
    if (c.found) {
      ASSERT_NE(result.pExpressionItem, nullptr);
      EXPECT_EQ(result.pExpressionItem->GetIndex(), c.index) << c.text;
    } else {
      EXPECT_EQ(result.pExpressionItem, nullptr) << c.text;
    }
  }
  tagTranslateResult result{};
  EXPECT_FALSE(manager.TranslateString(nullptr, result));
}

TEST(ExpressionManager, AnEmptyOrMissingTableGivesNoEmoticons) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  CExpressionManager manager;
  // Loading reports success even though there is no table; the count, not the result, tells that
  // nothing is there.
  EXPECT_TRUE(manager.LoadExpression());
  EXPECT_EQ(manager.GetExpressionCount(), 0);
  tagTranslateResult result{};
  EXPECT_FALSE(manager.TranslateString("/wx", result));
}

struct Host : panekit_test::Host {
  Host() : panekit_test::Host(100, 300, 200, 100) {}
};

struct Picks : IExpressionSink {
  std::vector<std::pair<WORD, std::string>> picked;
  void OnExpressionSelect(CExpression* pExpression, tagExpressionInfo* pInfo) override {
    picked.push_back({pExpression->GetIndex(), pInfo->szExpression[1]});
  }
};

using panekit_test::shownPixel;

void moveTo(HWND window, int x, int y) {
  POINT p{x, y};
  ClientToScreen(window, &p);
  pf::injectMouse(WM_MOUSEMOVE, p);
  pf::pumpUntilIdle();
}

CRect windowRect(CWnd& wnd) {
  CRect r;
  wnd.GetWindowRect(&r);
  return r;
}

// The picker over a table of the given size, shown at a point.
void expectPickerSize(int emoticons, int rows) {
  writeTable(englishCodes(emoticons), {});
  CExpressionManager manager;
  manager.LoadExpression();
  ASSERT_EQ(manager.GetExpressionCount(), emoticons);
  Host host;
  Picks sink;
  CExpressionControl picker;
  picker.ShowExpression(&host, 40, 500, &sink);
  ASSERT_NE(picker.GetSafeHwnd(), nullptr);
  // The given point is the lower left corner. The width is ten cells of 31 plus 10, so 320, and
  // the height follows the rows: 42 emoticons need 5, giving 165 and a top of 335; 100 stop at 8
  // rows, giving 258 and a top of 242.
  EXPECT_EQ(windowRect(picker), CRect(40, 500 - (rows * 31 + 10), 360, 500));
}

TEST(ExpressionControl, FortyTwoEmoticonsAreAllShown) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  expectPickerSize(42, 5);
}

TEST(ExpressionControl, AHundredEmoticonsShowTheFirstEighty) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  expectPickerSize(100, 8);
}

class PickerTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the picker goes before the sink, its owner window
  // and the emoticons it shows.
  CExpressionManager manager;
  Host host;
  Picks sink;
  CExpressionControl picker;

  void SetUp() override {
    manager.LoadExpression();
    ASSERT_EQ(manager.GetExpressionCount(), 24);
  }
  void TearDown() override { pf::pumpUntilIdle(); }
};

TEST_F(PickerTest, ShowsOnceAtItsPointAndKeepsOnTheScreen) {
  picker.ShowExpression(&host, 100, 400, nullptr);
  EXPECT_EQ(picker.GetSafeHwnd(), nullptr);

  picker.ShowExpression(&host, 100, 400, &sink);
  ASSERT_NE(picker.GetSafeHwnd(), nullptr);
  EXPECT_TRUE(picker.IsWindowVisible());
  EXPECT_EQ(::GetWindow(picker.GetSafeHwnd(), GW_OWNER), host.GetSafeHwnd());
  EXPECT_EQ(windowRect(picker), CRect(100, 400 - 103, 420, 400));
  picker.ShowExpression(&host, 0, 200, &sink);  // shown already: stays
  EXPECT_EQ(windowRect(picker).left, 100);
  picker.DestroyWindow();

  const int screen = GetSystemMetrics(SM_CXSCREEN);
  // At this x the right edge, 320 further on, meets the screen's edge exactly, so the picker is
  // not moved.
  picker.ShowExpression(&host, screen - 320, 400, &sink);
  EXPECT_EQ(windowRect(picker).left, screen - 320);
  picker.DestroyWindow();
  picker.ShowExpression(&host, screen - 321, 400, &sink);
  EXPECT_EQ(windowRect(picker).left, screen - 321);
  picker.DestroyWindow();
}

TEST_F(PickerTest, DrawsTheCellsAndFramesTheHoveredOne) {
  picker.ShowExpression(&host, 100, 400, &sink);
  HWND window = picker.GetSafeHwnd();
  const COLORREF frame = RGB(0, 75, 151), back = RGB(250, 250, 250), face = RGB(255, 214, 60);
  EXPECT_EQ(shownPixel(window, 0, 50), frame);  // the border
  EXPECT_EQ(shownPixel(window, 2, 50), back);
  // Cell k is drawn at 5 + 31k with its first frame at (3, 3) inside: the face's middle.
  EXPECT_EQ(shownPixel(window, 5 + 31 * 3 + 3 + 12, 5 + 31 * 1 + 3 + 12), face);
  EXPECT_EQ(shownPixel(window, 5 + 31 * 2, 20), back);  // no frame before hovering

  // The hover rule counts from 8: x = 67 is in the cell drawn at 67, and is still cell 1.
  moveTo(window, 8 + 31 * 2 + 1, 20);
  EXPECT_EQ(shownPixel(window, 5 + 31 * 2, 20), frame);
  EXPECT_EQ(shownPixel(window, 5 + 31 * 2 + 30, 20), frame);
  EXPECT_EQ(GetCursor(), LoadCursor(PanekitInstance(), MAKEINTRESOURCE(IDC_EXPRESSION_HAND)));

  // The point is (133, 40): (133 - 8) / 31 = 4 and (40 - 8) / 31 = 1, so 1 * 10 + 4 = 14. The
  // frame must leave cell 2 as it appears here.
  moveTo(window, 8 + 31 * 4 + 1, 8 + 31 + 1);  // cell 14
  EXPECT_EQ(shownPixel(window, 5 + 31 * 2, 20), back);
  EXPECT_EQ(shownPixel(window, 5 + 31 * 4, 5 + 31 + 15), frame);

  moveTo(window, 6, 6);  // before the hover rule's origin: none
  EXPECT_EQ(shownPixel(window, 5 + 31 * 4, 5 + 31 + 15), back);
  // Row 2 holds only cells 20 to 23; the empty place after them must not be framed.
  moveTo(window, 8 + 31 * 5, 8 + 31 * 2 + 1);  // cell 25 is past the 24 emoticons
  EXPECT_EQ(shownPixel(window, 5 + 31 * 5, 5 + 31 * 2 + 15), back);
}

TEST_F(PickerTest, APressOverACellReportsItAndCloses) {
  picker.ShowExpression(&host, 100, 400, &sink);
  HWND window = picker.GetSafeHwnd();
  POINT p{8 + 31 * 7 + 10, 8 + 31 + 10};  // cell 17
  ClientToScreen(window, &p);
  pf::injectMouse(WM_MOUSEMOVE, p);
  pf::injectMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, p);
  pf::pumpUntilIdle();
  ASSERT_EQ(sink.picked.size(), 1u);
  EXPECT_EQ(sink.picked[0].first, 17);
  EXPECT_EQ(sink.picked[0].second, "fight");
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(picker.GetSafeHwnd(), nullptr);

  // A press outside the cells picks nothing; losing the focus closes.
  picker.ShowExpression(&host, 100, 400, &sink);
  window = picker.GetSafeHwnd();
  // Both coordinates are below 8, where the cells begin, so the press counts as outside and leaves
  // the picker open.
  POINT corner{2, 2};
  ClientToScreen(window, &corner);
  pf::injectMouse(WM_LBUTTONDOWN, corner, MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, corner);
  pf::pumpUntilIdle();
  EXPECT_EQ(sink.picked.size(), 1u);
  EXPECT_TRUE(IsWindow(window));
  host.SetFocus();
  pf::pumpUntilIdle();
  EXPECT_FALSE(IsWindow(window));
}

TEST(ChatLogEmoticons, AMissingPictureTakesItsCodeOutOfTheText) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  writeTable({"EN000=ok", "EN001=gone"}, {0});
  CExpressionManager manager;
  manager.LoadExpression();
  Host host;
  // The control is made with the plain API call and then attached to log, so log handles its
  // messages from there on.
  HWND raw = CreateWindowEx(0, RICHEDIT_CLASSA, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 180, 80,
                            host.GetSafeHwnd(), nullptr, nullptr, nullptr);
  CRichEditMessage log;
  ASSERT_TRUE(log.SubclassWindow(raw));
  log.SetExpressionManager(&manager, RGB(255, 255, 255));
  EXPECT_TRUE(log.TranslateInsertString("a/gone b/ok", RGB(0, 0, 0)));
  CString text;
  log.GetTextRange(0, log.GetTextLengthEx(GTL_NUMCHARS), text);
  // /gone is found but has no picture, so it vanishes and leaves "a b"; /ok becomes an embedded
  // picture, which reads back as one character, shown here as a question mark.
  EXPECT_EQ(text, CString("a b?"));
  log.DestroyWindow();
}

}  // namespace
