// The chat log: every kind of line with its texts, colours, links, icons and emoticons read back
// from the control, what one of each looks like, keeping the user's selection, name clicks, RTF
// files, and many icons released with the log.
#include "ChatWindows.h"
#include "ExpressionManager.h"
#include "RichEditMessage.h"
#include "SkinScrollBar.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "pf/gdi.h"
#include "pf/user.h"

namespace {

// Writes lines into a real rich edit window through CRichEditMessage and reads back text, formats,
// indents, objects and shown pixels. The fixture loads the emoticons, subclasses the log onto the
// window and gives it the emoticon manager before a line is written. Helpers find a piece of text
// as a character position and read the format there, putting the selection back afterwards.
// Embedded pictures read as "?", so expected texts show their places while the object count shows
// how many are real. Drawing tests pump until the window is painted and then count pixels.
constexpr COLORREF kGrey = RGB(125, 125, 125);
constexpr COLORREF kBlack = RGB(0, 0, 0);

struct Host : panekit_test::Host {
  Host() : panekit_test::Host(40, 40, 520, 400) {}
};

// Records the clicked name together with the mouse message that reported it.
struct LinkSink : IRichEditMessageSink {
  std::vector<std::pair<std::string, UINT>> links;
  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    // The macro returns the interface when the id and version match; otherwise control falls
    // through to the null at the end.
    QUERYINTERFACE(IRichEditMessageSink, Guid, dwQueryVer);
    QUERYINTERFACE_IUNKNOWNEX(IRichEditMessageSink, Guid, dwQueryVer);
    return nullptr;
  }
  bool OnEventStringLink(LPCTSTR pszString, UINT uMessage) override {
    links.push_back({pszString, uMessage});
    return true;
  }
};

// Answers nothing but IUnknownEx.
struct Stranger : IUnknownEx {
  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    QUERYINTERFACE_IUNKNOWNEX(IUnknownEx, Guid, dwQueryVer);
    return nullptr;
  }
};

// Receives the log's RTF in pieces and appends each to the string behind the cookie. It must
// report the whole piece as taken and return 0, or the streaming would stop early.
DWORD CALLBACK collect(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
  reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(count));
  *done = count;
  return 0;
}

class ChatLogTest : public ::testing::Test {
 protected:
  // Declared before the log so that it is destroyed after it: the log works with this manager's
  // emoticons.
  CExpressionManager manager;
  Host host;
  CRichEditMessage log;

  void SetUp() override {
    manager.LoadExpression();
    // Tests take emoticons by index, up to 12, so a failed load must stop here.
    ASSERT_EQ(manager.GetExpressionCount(), 24);
    // Read-only holds for the user's typing; the log still writes its own lines.
    HWND raw = CreateWindowEx(0, RICHEDIT_CLASSA, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY,
                              10, 10, 480, 340, host.GetSafeHwnd(), reinterpret_cast<HMENU>(5), nullptr, nullptr);
    ASSERT_TRUE(log.SubclassWindow(raw));
    // The colour is the one put behind the icons, and the call comes before the first line is
    // written.
    log.SetExpressionManager(&manager, RGB(255, 255, 255));
    pf::pumpUntilIdle();
  }
  void TearDown() override {
    log.DestroyWindow();
    pf::pumpUntilIdle();
  }

  // Counts characters, not bytes: a Chinese character is one, the same unit that selections and
  // text ranges use.
  LONG length() const { return log.GetTextLengthEx(GTL_NUMCHARS); }
  std::string text(LONG from, LONG to) const {
    CString s;
    log.GetTextRange(from, to, s);
    return std::string(s);
  }
  std::string allText() const { return text(0, length()); }
  // The position of the n-th occurrence of a piece of text (positions count characters).
  LONG find(const std::string& piece, int occurrence = 0) const {
    const std::string all = allText();
    size_t at = std::string::npos;
    for (int i = 0, from = 0; i <= occurrence; ++i, from = static_cast<int>(at) + 1) {
      at = all.find(piece, static_cast<size_t>(from));
      if (at == std::string::npos) return -1;
    }
    // The search above works on bytes, so the result is turned into characters: a byte of 0x81 or
    // more begins a two-byte character. In "［小明］" the name is at byte 2 but at position 1.
    LONG chars = 0;
    for (size_t i = 0; i < at; ++i, ++chars)
      if (static_cast<unsigned char>(all[i]) >= 0x81) ++i;
    return chars;
  }
  // Selects one character to read its format, then restores the selection, because the selection
  // is itself something the tests check.
  CHARFORMAT2 formatAt(LONG pos) {
    CHARRANGE keep{};
    log.GetSel(keep);
    log.SetSel(pos, pos + 1);
    CHARFORMAT2 f{};
    log.GetSelectionCharFormat(f);
    log.SetSel(keep);
    return f;
  }
  // Reads the paragraph's first indent, in twips, through an empty selection placed in it, and
  // puts the user's selection back.
  LONG indentAt(LONG pos) {
    CHARRANGE keep{};
    log.GetSel(keep);
    log.SetSel(pos, pos);
    PARAFORMAT p{};
    log.GetParaFormat(p);
    log.SetSel(keep);
    return p.dxStartIndent;
  }
  // GetIRichEditOle hands out a reference that must be released. Without the interface the result
  // is -1, so a check for 0 objects cannot pass by accident.
  LONG objectCount() {
    IRichEditOle* ole = log.GetIRichEditOle();
    const LONG n = ole ? ole->GetObjectCount() : -1;
    if (ole) ole->Release();
    return n;
  }
  // An embedded object comes out of the text as "?", and so does a typed question mark, so this
  // means something only where the text has none.
  bool isObject(LONG pos) { return text(pos, pos + 1) == "?"; }
  // Looks at the first character of the piece only; a colour change further along would not show.
  void expectColour(const std::string& piece, COLORREF colour, int occurrence = 0) {
    const LONG at = find(piece, occurrence);
    ASSERT_GE(at, 0) << piece;
    EXPECT_EQ(formatAt(at).crTextColor, colour) << piece;
  }
  // Also checks that the link does not begin too early. The name therefore cannot be the log's
  // first character, since the one before it is read.
  void expectLink(const std::string& name, int occurrence = 0) {
    const LONG at = find(name, occurrence);
    ASSERT_GE(at, 0) << name;
    EXPECT_TRUE(formatAt(at).dwEffects & CFE_LINK) << name;
    EXPECT_FALSE(formatAt(at - 1).dwEffects & CFE_LINK) << name;  // the bracket before it
  }
  std::string path(WORD index) {
    char buffer[MAX_PATH] = "";
    manager.GetExpressionItem(index)->GetExpressionPath(buffer, sizeof(buffer));
    return buffer;
  }
};

TEST_F(ChatLogTest, EnteringLeavingAndPlainLines) {
  EXPECT_TRUE(log.InsertUserEnter("小明"));
  EXPECT_TRUE(log.InsertUserLeave("小红"));
  EXPECT_TRUE(log.InsertUserOffLine("老王"));
  EXPECT_TRUE(log.InsertNormalString("普通消息 http://a.cn/x 完"));
  EXPECT_TRUE(log.InsertCustomString("自定义", RGB(0, 0, 255)));
  EXPECT_TRUE(log.InsertCustomString("带底色", RGB(255, 255, 255), RGB(0, 90, 180)));
  // A null name leaves out the brackets as well, so only the words of the line are written.
  EXPECT_TRUE(log.InsertUserEnter(nullptr));
  // No line break before the first line.
  EXPECT_EQ(allText(),
            "［小明］进来了\r［小红］离开了\r［老王］断线了，请耐心等候！\r普通消息 http://a.cn/x 完\r自定义\r带底色\r进来了");
  expectColour("［", kBlack);
  expectColour("］", kBlack);
  expectLink("小明");
  expectLink("小红");
  expectColour("进来了", kGrey);
  expectColour("离开了", kGrey);
  expectColour("断线了", RGB(255, 128, 0));
  expectColour("普通消息", kBlack);
  EXPECT_TRUE(formatAt(find("http://a.cn/x")).dwEffects & CFE_LINK);
  EXPECT_EQ(formatAt(find("\r")).crTextColor, kGrey);  // the line breaks
  expectColour("自定义", RGB(0, 0, 255));
  const CHARFORMAT2 backed = formatAt(find("带底色"));
  EXPECT_EQ(backed.crTextColor, RGB(255, 255, 255));
  EXPECT_EQ(backed.crBackColor, RGB(0, 90, 180));
  EXPECT_FALSE(backed.dwEffects & CFE_AUTOBACKCOLOR);
  // The entering line written after the one with a background is back to the automatic colour, so
  // a custom background does not run on.
  EXPECT_TRUE(formatAt(find("进来了", 1)).dwEffects & CFE_AUTOBACKCOLOR);
  EXPECT_EQ(objectCount(), 0);
}

TEST_F(ChatLogTest, SystemPromptAndNoticeLinesHaveTheirIconsAndRaisedRedText) {
  EXPECT_TRUE(log.InsertSystemString("系统"));
  EXPECT_TRUE(log.InsertPromptString("提示"));
  EXPECT_TRUE(log.InsertAfficheString("公告"));
  EXPECT_EQ(allText(), "?系统\r?提示\r?公告");
  EXPECT_EQ(objectCount(), 3);
  // The text beside the icons is raised by 90 twips, that is 4.5 points, while the line break
  // after it is not.
  for (const char* piece : {"系统", "提示", "公告"}) {
    const CHARFORMAT2 f = formatAt(find(piece));
    EXPECT_EQ(f.crTextColor, RGB(255, 0, 0)) << piece;
    EXPECT_EQ(f.yOffset, 90) << piece;
  }
  EXPECT_EQ(formatAt(find("\r")).yOffset, 0);
}

TEST_F(ChatLogTest, ChatLinesWriteNamesAndTurnCodesIntoEmoticons) {
  // The log knows a code by its letters or by its Chinese name, and a code needs no space after
  // it: "/微笑打牌" becomes a picture followed by "打牌".
  EXPECT_TRUE(log.InsertUserChat("小明", "大家好/wx今晚/微笑打牌", RGB(0, 128, 0)));
  EXPECT_TRUE(log.InsertUserChat("小红", "小明", "好啊/ku", RGB(0, 0, 200)));
  EXPECT_TRUE(log.InsertUserChat("阿强", "/wx/dx/smile", RGB(0, 0, 0)));
  // "/e" is no code and the last slash has nothing after it, so both stay as typed.
  EXPECT_TRUE(log.InsertUserChat("老王", "/e 不是表情/", RGB(0, 0, 0)));
  EXPECT_EQ(allText(), "［小明］说：大家好?今晚?打牌\r［小红］对［小明］说：好啊?\r［阿强］说：???\r［老王］说：/e 不是表情/");
  // Two codes in the first line, one in the second, three in a row in the third and none in the
  // fourth.
  EXPECT_EQ(objectCount(), 6);
  expectLink("小明");
  expectLink("小红");
  expectLink("小明", 1);
  expectColour("说：", kGrey);
  expectColour("对", kGrey);
  expectColour("大家好", RGB(0, 128, 0));
  expectColour("打牌", RGB(0, 128, 0));
  expectColour("好啊", RGB(0, 0, 200));
  EXPECT_TRUE(isObject(find("今晚") - 1));

  // The text before a code is written whole, however long.
  const std::string longText = std::string(200, 'a') + "/wx" + std::string(50, 'b');
  log.InsertUserChat("长", longText.c_str(), RGB(0, 0, 0));
  // The 200 letters before the code and the 50 after it must both arrive uncut.
  EXPECT_EQ(text(find("aaa"), length()), std::string(200, 'a') + "?" + std::string(50, 'b'));
}

TEST_F(ChatLogTest, EmoticonLinesAndLoudspeakers) {
  EXPECT_FALSE(log.InsertExpression("小明", ""));
  EXPECT_FALSE(log.InsertExpression("小明", nullptr));
  EXPECT_FALSE(log.InsertExpression("小明", "小红", ""));
  EXPECT_FALSE(log.InsertExpression("小明", "小红", nullptr));
  // A refused emoticon line writes nothing at all, not even the name before it.
  EXPECT_EQ(length(), 0);

  EXPECT_TRUE(log.InsertExpression("小明", path(11).c_str()));
  EXPECT_TRUE(log.InsertExpression("小明", "小红", path(12).c_str()));
  EXPECT_TRUE(log.InsertUserTrumpet("老王", "有人吗/ku", RGB(160, 0, 160)));
  EXPECT_TRUE(log.InsertUserTyphon("管理员", "维护", RGB(200, 0, 0)));
  EXPECT_EQ(allText(), "［小明］说：?\r［小明］对［小红］说：?\r［老王］发小喇叭 ?说：有人吗?\r［管理员］发大喇叭 ?说：维护");
  // One picture for each of the two emoticon lines, an icon and an emoticon in the small
  // loudspeaker line, and one icon in the large one.
  EXPECT_EQ(objectCount(), 5);
  expectColour("发小喇叭 ", kGrey);
  expectColour("发大喇叭 ", kGrey);
  expectColour("有人吗", RGB(160, 0, 160));
  expectColour("维护", RGB(200, 0, 0));
  // A path that names no file is refused as well.
  EXPECT_FALSE(log.InsertExpression("小明", "no\\such\\file.GIF"));
}

TEST_F(ChatLogTest, WhispersHaveATimeHeaderAndAnIndentedBody) {
  const SYSTEMTIME at{2026, 12, 0, 27, 21, 5, 9, 0};
  EXPECT_TRUE(log.InsertUserEnter("小明"));
  // The flag picks the colour of the header, blue for false and green for true; the body keeps the
  // colour it is given.
  EXPECT_TRUE(log.InsertWhisperChat("小红", "悄悄话/wx", RGB(128, 0, 128), false, at));
  EXPECT_TRUE(log.InsertWhisperChat("阿强", "好的", RGB(0, 0, 0), true, at));
  EXPECT_TRUE(log.InsertUserLeave("小明"));
  // Each whisper is a header line, a body line and an empty line, which is why two breaks come
  // before the next header.
  EXPECT_EQ(allText(), "［小明］进来了\r小红 [ 21:05:09 ]\r悄悄话?\r\r阿强 [ 21:05:09 ]\r好的\r\r［小明］离开了");
  expectColour("小红 [", RGB(0, 0, 255));
  expectColour("阿强 [", RGB(0, 128, 64));
  expectColour("悄悄话", RGB(128, 0, 128));
  EXPECT_EQ(indentAt(find("小红 [")), 0);
  EXPECT_EQ(indentAt(find("悄悄话")), 200);
  EXPECT_EQ(indentAt(find("好的")), 200);
  // The indent must not run on into the ordinary line that follows the whispers.
  EXPECT_EQ(indentAt(find("离开了")), 0);

  // With the current time, and the image form.
  EXPECT_TRUE(log.InsertWhisperChat("小红", "现在", RGB(0, 0, 0), false));
  EXPECT_TRUE(log.InsertExpression("阿强", path(3).c_str(), true));
  EXPECT_EQ(indentAt(find("现在")), 200);
  const LONG header = find("阿强 [", 1);
  ASSERT_GE(header, 0);
  // Fifteen characters are 17 bytes here, because each of the name's two characters takes two. The
  // name fills bytes 0 to 3, " [ " 4 to 6, the time 7 to 14 and " ]" the rest. The current time
  // cannot be foreseen, so only this shape is checked.
  const std::string line = text(header, header + 15);  // "阿强 [ hh:mm:ss ]"
  ASSERT_EQ(line.size(), 17u) << line;
  EXPECT_EQ(line.substr(4, 3), " [ ");
  EXPECT_EQ(line.substr(15), " ]");
  EXPECT_EQ(text(header + 15, header + 16), "\r");
  EXPECT_TRUE(isObject(header + 16));
  EXPECT_EQ(indentAt(header + 16), 200);
  // The end of the log is already without indent, ready for an ordinary line.
  EXPECT_EQ(indentAt(length()), 0);
}

TEST_F(ChatLogTest, LinesWrittenWhileTheUserSelectsKeepTheSelectionAndTheView) {
  // Enough lines to overflow the window; with nothing selected the view follows the newest one.
  for (int i = 0; i < 40; ++i) log.InsertUserChat("小明", "一行又一行", kBlack);
  pf::pumpUntilIdle();
  EXPECT_GT(log.GetFirstVisibleLine(), 0);
  log.SendMessage(WM_VSCROLL, SB_TOP, 0);
  // Stands for a user who has scrolled up and is selecting text while lines go on arriving.
  log.SetSel(1, 3);
  const SYSTEMTIME at{2026, 12, 0, 27, 21, 5, 9, 0};
  // The lines below go through different ways of writing, with indent, picture, icon and emoticon,
  // since each of them could move the selection or the view.
  log.InsertWhisperChat("小红", "悄悄话/wx", RGB(128, 0, 128), false, at);
  log.InsertExpression("小红", path(1).c_str(), false);
  log.InsertSystemString("系统");
  log.InsertUserTrumpet("老王", "喇叭/ku", kBlack);
  pf::pumpUntilIdle();
  long start = 0, end = 0;
  log.GetSel(start, end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 3);
  EXPECT_EQ(log.GetFirstVisibleLine(), 0);

  // Dropping the selection lets the next line pull the view down to the end again.
  log.SetSel(-1, -1);
  log.InsertWhisperChat("小红", "再来", kBlack, false, at);
  pf::pumpUntilIdle();
  EXPECT_GT(log.GetFirstVisibleLine(), 0);
}

TEST_F(ChatLogTest, TheLogScrollsOnItsSkinnedBar) {
  const HWND hwnd = log.GetSafeHwnd();
  EXPECT_TRUE(SkinSB_IsValid(hwnd));
  for (int i = 0; i < 40; ++i) log.InsertUserChat("小明", "一行又一行", kBlack);
  pf::pumpUntilIdle();
  SCROLLINFO info{sizeof(info), SIF_ALL};
  ASSERT_TRUE(::GetScrollInfo(hwnd, SB_VERT, &info));
  // A range larger than the page means there is something to scroll; a position above 0 shows that
  // the bar followed the new lines.
  EXPECT_GT(info.nMax - info.nMin + 1, static_cast<int>(info.nPage));
  EXPECT_GT(info.nPos, 0);

  log.SendMessage(WM_VSCROLL, SB_TOP, 0);
  pf::pumpUntilIdle();
  ASSERT_TRUE(::GetScrollInfo(hwnd, SB_VERT, &info));
  EXPECT_EQ(info.nPos, 0);
  EXPECT_EQ(log.GetFirstVisibleLine(), 0);
}

TEST_F(ChatLogTest, InterfacesAndNameClicks) {
  EXPECT_EQ(log.QueryInterface(IID_IStringMessage, VER_IStringMessage), static_cast<IStringMessage*>(&log));
  // The cast goes through IStringMessage because the pointer must equal that base's IUnknownEx
  // exactly.
  EXPECT_EQ(log.QueryInterface(IID_IUnknownEx, VER_IUnknownEx), static_cast<IUnknownEx*>(static_cast<IStringMessage*>(&log)));
  EXPECT_EQ(log.QueryInterface(IID_IRichEditMessageSink, VER_IRichEditMessageSink), nullptr);
  // Without this mask the control would send its parent no link notices, and clicks on names would
  // go unheard.
  EXPECT_EQ(log.GetEventMask(), static_cast<DWORD>(ENM_LINK));
  EXPECT_TRUE(log.GetOptions() & ECO_AUTOWORDSELECTION);
  EXPECT_TRUE(log.GetOptions() & ECO_NOHIDESEL);

  // Written through the interface, as the room does.
  IStringMessage* messages = &log;
  messages->InsertUserChat("小明", "点我的名字", kBlack);
  messages->InsertUserEnter("小红");
  Stranger stranger;
  // The sink is asked for its interface when it is set, so an object without it is refused at
  // once.
  EXPECT_FALSE(log.SetRichEditMessageSink(&stranger));
  LinkSink sink;
  ASSERT_TRUE(log.SetRichEditMessageSink(&sink));
  // Finds the name's position in the window, goes a few pixels into its first character and
  // injects a full click in screen coordinates.
  auto clickOn = [&](const char* name) {
    const CPoint at = log.GetCharPos(find(name));
    POINT p{at.x + 3, at.y + 5};
    log.ClientToScreen(&p);
    pf::injectMouse(WM_MOUSEMOVE, p);
    pf::injectMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
    pf::injectMouse(WM_LBUTTONUP, p);
    pf::pumpUntilIdle();
  };
  clickOn("小红");
  ASSERT_EQ(sink.links.size(), 1u);
  EXPECT_EQ(sink.links[0].first, "小红");
  // A click sends a move, a press and a release, but the sink hears of it once, on the press.
  EXPECT_EQ(sink.links[0].second, static_cast<UINT>(WM_LBUTTONDOWN));
  clickOn("点我");  // not a link
  EXPECT_EQ(sink.links.size(), 1u);

  // Null is accepted and removes the sink; the name is still a link, but its click reaches nobody.
  EXPECT_TRUE(log.SetRichEditMessageSink(nullptr));
  clickOn("小明");
  EXPECT_EQ(sink.links.size(), 1u);
}

TEST_F(ChatLogTest, TheLogIsSavedToRtfAndLoadedBackIdentical) {
  const SYSTEMTIME at{2026, 12, 0, 27, 8, 0, 1, 0};
  log.InsertUserEnter("小明");
  log.InsertUserChat("小明", "小红", "看 http://example.cn/rules 吧", RGB(0, 128, 64));
  log.InsertSystemString("系统提示");
  log.InsertWhisperChat("小红", "悄悄话", RGB(128, 0, 128), false, at);
  log.InsertCustomString("底色", RGB(255, 255, 255), RGB(0, 90, 180));
  // Streams the whole log out as RTF, so one string comparison covers text, colours, links,
  // indents and icons.
  auto rtf = [&] {
    std::string out;
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&out), 0, collect};
    log.StreamOut(SF_RTF, es);
    return out;
  };
  const std::string saved = rtf();
  // The folder comes from TQ_TEST_HOME, so the test needs that variable set.
  const std::string file = std::string(std::getenv("TQ_TEST_HOME")) + "/chat.rtf";
  ASSERT_TRUE(log.SaveMessage(file.c_str()));
  // Emptied first, so that what is compared afterwards can only come from the file.
  log.CleanScreen();
  EXPECT_EQ(length(), 0);
  ASSERT_TRUE(log.LoadMessage(file.c_str()));
  EXPECT_EQ(rtf(), saved);
  // Opened as binary so that line ends are compared byte for byte.
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), saved);
}

// How often a colour shows inside a rectangle of the log's client area.
int countColour(HWND top, CWnd& log, const CRect& area, COLORREF colour) {
  // Pending paint messages are handled first; otherwise old pixels would be counted.
  pf::pumpUntilIdle();
  CPoint origin(0, 0);
  // Pixels are read relative to the top window's corner, frame included, so the log's client
  // origin is turned into screen coordinates and the window's corner is subtracted.
  log.ClientToScreen(&origin);
  CRect window;
  GetWindowRect(top, &window);
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      count += panekit_test::shownPixel(top, origin.x - window.left + x, origin.y - window.top + y) == colour;
  return count;
}

TEST_F(ChatLogTest, OneOfEachLineIsDrawnWithItsIconsColoursAndEmoticons) {
  const COLORREF iconBack = RGB(250, 240, 200);
  // A colour used nowhere else in the picture, set before the lines are written, so that the
  // filled-in corners of an icon can be told from the log's white.
  log.SetExpressionManager(&manager, iconBack);
  log.InsertSystemString("系统");                               // line 0: red disc icon, red text
  log.InsertUserChat("小明", "/wx", RGB(0, 0, 255));            // line 1: an emoticon
  log.InsertUserTrumpet("老王", "喇叭", RGB(0, 160, 0));         // line 2: the small loudspeaker
  log.InsertCustomString("底色", RGB(255, 255, 255), RGB(0, 90, 180));
  pf::pumpUntilIdle();
  HWND top = host.GetSafeHwnd();
  // Covers the space between two positions on one line, 26 pixels high so that an icon fits in.
  auto lineArea = [&](LONG from, LONG to) {
    const CPoint a = log.GetCharPos(from), b = log.GetCharPos(to);
    return CRect(a.x, a.y, b.x + 1, b.y + 26);
  };
  const CRect systemIcon = lineArea(0, 1);
  // The counts are lower limits, not exact numbers, so small differences in drawing do not matter.
  EXPECT_GT(countColour(top, log, systemIcon, RGB(200, 30, 30)), 60);  // the icon's disc
  EXPECT_GT(countColour(top, log, systemIcon, iconBack), 10);          // its magenta corners
  // Magenta marks the transparent part of the icon, so none of it may be left on the screen.
  EXPECT_EQ(countColour(top, log, systemIcon, RGB(255, 0, 255)), 0);
  EXPECT_GT(countColour(top, log, lineArea(1, find("\r")), RGB(255, 0, 0)), 10);  // the red text
  // Skips the two characters of "说：" to reach the emoticon.
  const LONG emoticon = find("说：") + 2;
  EXPECT_GT(countColour(top, log, lineArea(emoticon, emoticon + 1), RGB(255, 214, 60)), 100);  // the face
  // The piece is five characters with its space, so the icon comes right after it. "说：" takes the
  // next two places and the spoken text begins at +3.
  const LONG trumpet = find("发小喇叭 ") + 5;
  EXPECT_GT(countColour(top, log, lineArea(trumpet, trumpet + 1), RGB(90, 160, 230)), 10);
  EXPECT_GT(countColour(top, log, lineArea(trumpet + 3, find("\r", 2)), RGB(0, 160, 0)), 10);
  EXPECT_GT(countColour(top, log, lineArea(find("底色"), length()), RGB(0, 90, 180)), 100);
}

TEST(ChatLog, ManyIconsAndEmoticonsAreReleasedWithTheLog) {
  CExpressionManager manager;
  manager.LoadExpression();
  Host host;
  {
    // The inner scope ends the log while the emoticon manager and the host window still exist.
    CRichEditMessage log;
    HWND raw = CreateWindowEx(0, RICHEDIT_CLASSA, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 300, 200,
                              host.GetSafeHwnd(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(log.SubclassWindow(raw));
    log.SetExpressionManager(&manager, RGB(255, 255, 255));
    for (int i = 0; i < 150; ++i) {
      log.InsertSystemString("系统");
      log.InsertPromptString("提示");
      log.InsertUserTyphon("管理员", "/wx", RGB(0, 0, 0));
    }
    pf::pumpUntilIdle();
    IRichEditOle* ole = log.GetIRichEditOle();
    ASSERT_NE(ole, nullptr);
    // Each round adds four objects, one for the system line, one for the prompt, and an icon and
    // an emoticon for the loudspeaker: 150 * 4 = 600.
    EXPECT_EQ(ole->GetObjectCount(), 600);
    // The test's own reference is given back before the window goes, so it keeps nothing of the
    // control alive.
    ole->Release();
    log.DestroyWindow();
  }
  // Messages left over from the destruction are handled here, after the log object is gone.
  pf::pumpUntilIdle();
}

}  // namespace
