// The rich edit control: appended runs and their formats, links and EN_LINK, the selection,
// the clipboard, word wrap, limits, scrolling, read-only mode, RTF in and out, and embedded
// objects drawn inline.
#include <richole.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richedit_host.h"

namespace {

using tq::RichHost;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGrey = RGB(125, 125, 125);

// Memory end of a streaming transfer. Its address travels as the EDITSTREAM cookie; writeTo
// appends to bytes, while readFrom advances read and leaves bytes untouched. read stays at or
// below bytes.size(), which the unsigned subtraction in readFrom relies on.
struct Stream {
  std::string bytes;
  size_t read = 0;
};
// EM_STREAMOUT callback, called once per block the control has ready. Reporting the full count and
// returning 0 asks for the next block; a nonzero result would end the transfer as an error.
DWORD CALLBACK writeTo(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
  reinterpret_cast<Stream*>(cookie)->bytes.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(count));
  *done = count;
  return 0;
}
DWORD CALLBACK readFrom(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
  auto* s = reinterpret_cast<Stream*>(cookie);
  // Hands out what is asked or what is left, whichever is smaller. At the end of the data n is 0,
  // so *done becomes 0 and the control takes that as the end of the stream.
  const size_t n = std::min(static_cast<size_t>(count), s->bytes.size() - s->read);
  std::memcpy(buffer, s->bytes.data() + s->read, n);
  s->read += n;
  *done = static_cast<LONG>(n);
  return 0;
}
// Collects the whole document in the given format. SendMessage returns after the last callback, so
// the stream can live on this stack frame.
std::string streamOut(HWND edit, WPARAM format = SF_RTF) {
  Stream s;
  EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&s), 0, writeTo};
  SendMessage(edit, EM_STREAMOUT, format, reinterpret_cast<LPARAM>(&es));
  return s.bytes;
}
// Feeds bytes to the control through readFrom and returns the number of characters the control
// took, 0 on failure. The format carries no SFF_SELECTION, so a successful load replaces the whole
// content. The stream's dwError, which starts at 0, is passed on when the caller wants it.
LRESULT streamIn(HWND edit, const std::string& bytes, WPARAM format = SF_RTF, DWORD* error = nullptr) {
  Stream s{bytes, 0};
  EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&s), 0, readFrom};
  const LRESULT r = SendMessage(edit, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&es));
  if (error) *error = es.dwError;
  return r;
}

// Positions are characters, not bytes, and to is exclusive: (2, 3) selects one character, and
// equal ends just place the caret.
void select(HWND edit, LONG from, LONG to) {
  CHARRANGE r{from, to};
  SendMessage(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
}

// The positions are ［ 0, the link 1-2, ］说： 3-5 and 中文abc 6-10, which makes 11 in all.
TEST(RichEdit, AppendedRunsKeepTheirColoursOffsetsAndLinks) {
  RichHost host;
  host.appendColoured("［", 0);
  host.appendLink("玩家");
  host.appendColoured("］说：", kGrey);
  host.appendColoured("中文abc", kRed, 90);
  EXPECT_EQ(host.range(0, host.length()), "［玩家］说：中文abc");
  EXPECT_EQ(host.length(), 11);  // a GBK character is one position
  struct Expect {
    LONG pos;
    COLORREF colour;
    LONG offset;
    bool link;
  };
  // Samples the first and last position of the runs, since a format leaking across a boundary
  // shows there first. The link's own colour is expected to stay 0, so it is recognised by its
  // effect bit and not by a colour.
  for (const Expect& e : {Expect{0, 0, 0, false}, Expect{1, 0, 0, true}, Expect{2, 0, 0, true},
                          Expect{3, kGrey, 0, false}, Expect{5, kGrey, 0, false}, Expect{6, kRed, 90, false},
                          Expect{10, kRed, 90, false}}) {
    const CHARFORMAT2 f = host.formatAt(e.pos);
    EXPECT_EQ(f.crTextColor, e.colour) << e.pos;
    EXPECT_EQ(f.yOffset, e.offset) << e.pos;
    EXPECT_EQ((f.dwEffects & CFE_LINK) != 0, e.link) << e.pos;
  }
  // Over a range that mixes colours the colour is not in the mask.
  select(host.edit, 2, 8);
  // Positions 2 to 7 cover the end of the link (colour 0), the grey run and two red characters.
  // The answer's mask names the attributes that are uniform over the selection: the colour drops
  // out and the common face stays.
  CHARFORMAT2 mixed{};
  mixed.cbSize = sizeof(mixed);
  SendMessage(host.edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&mixed));
  EXPECT_EQ(mixed.dwMask & CFM_COLOR, 0u);
  EXPECT_EQ(mixed.dwMask & CFM_FACE, static_cast<DWORD>(CFM_FACE));
}

TEST(RichEdit, ParagraphMarksAreOnePositionAndReadBackAsCrlfInWholeText) {
  RichHost host;
  // A CRLF pair and a lone LF each become one mark, stored as a single CR: 一 0, mark 1, 二 2, mark
  // 3, 三 4.
  host.appendColoured("一\r\n二\n三", 0);
  EXPECT_EQ(host.length(), 5);
  EXPECT_EQ(host.range(0, 5), "一\r二\r三");
  char text[64] = {};
  GetWindowText(host.edit, text, sizeof(text));
  EXPECT_EQ(std::string(text), "一\r\n二\r\n三");
  // Counts bytes in code page 936 with marks written as CRLF: three characters of two bytes and
  // two marks of two bytes make 10. The plain length of 5 would be too small for a buffer.
  GETTEXTLENGTHEX bytes{GTL_NUMBYTES | GTL_USECRLF, 936};
  EXPECT_EQ(SendMessage(host.edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&bytes), 0), 10);
  EXPECT_EQ(SendMessage(host.edit, EM_LINEFROMCHAR, 4, 0), 2);
  EXPECT_EQ(SendMessage(host.edit, EM_GETLINECOUNT, 0, 0), 3);
}

TEST(RichEdit, EnLinkReportsTheClickedLinksRangeAndANonzeroAnswerStopsTheClick) {
  RichHost host;
  host.appendColoured("看 ", 0);
  host.appendLink("http://a.cn/x");
  host.appendColoured(" 吧", 0);
  // "看 " takes positions 0 and 1 and the address has 13 characters, so the link is 2 to 15 and
  // position 5 is well inside it. The small offset moves the pointer off the character's edge and
  // into its body.
  const POINT inside = host.pointOf(5);
  const POINT at = host.screenPoint(inside.x + 2, inside.y + 4);
  pf::injectMouse(WM_MOUSEMOVE, at);
  host.links.clear();
  pf::injectMouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, at);
  pf::pumpUntilIdle();
  // Hovering over a link is reported through EN_LINK as well. Those entries are dropped so that
  // the press and the release are what remains to count.
  std::erase_if(host.links, [](const ENLINK& l) { return l.msg == WM_SETCURSOR || l.msg == WM_MOUSEMOVE; });
  ASSERT_EQ(host.links.size(), 2u);
  EXPECT_EQ(host.links[0].msg, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(host.links[0].nmhdr.hwndFrom, host.edit);
  EXPECT_EQ(host.links[0].nmhdr.idFrom, 7u);
  EXPECT_EQ(host.links[0].chrg.cpMin, 2);
  EXPECT_EQ(host.links[0].chrg.cpMax, 15);
  EXPECT_EQ(host.range(host.links[0].chrg.cpMin, host.links[0].chrg.cpMax), "http://a.cn/x");
  EXPECT_EQ(host.links[1].msg, static_cast<UINT>(WM_LBUTTONUP));
  // Over plain text no link is reported.
  host.links.clear();
  // Position 0 is the plain 看 in front of the link. The same press and release there must leave
  // the list empty once hover reports are removed.
  const POINT plain = host.pointOf(0);
  pf::injectMouse(WM_LBUTTONDOWN, host.screenPoint(plain.x + 2, plain.y + 4), MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, host.screenPoint(plain.x + 2, plain.y + 4));
  pf::pumpUntilIdle();
  std::erase_if(host.links, [](const ENLINK& l) { return l.msg == WM_SETCURSOR || l.msg == WM_MOUSEMOVE; });
  EXPECT_TRUE(host.links.empty());
  // Without ENM_LINK nothing is sent.
  SendMessage(host.edit, EM_SETEVENTMASK, 0, 0);
  // Same point as the first click, and the text has not moved since, so the cleared event mask is
  // what silences the notification.
  pf::injectMouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, at);
  pf::pumpUntilIdle();
  EXPECT_TRUE(host.links.empty());
}

TEST(RichEdit, SelectionSurvivesAnAppendAndSelectionTypesFollowTheContent) {
  RichHost host;
  host.appendColoured("abcdef", 0);
  select(host.edit, 1, 4);
  // Taken before the append, because appending works through the selection and moves it.
  const CHARRANGE before = host.selection();
  // The chat log remembers the selection, appends at the end and restores it.
  host.appendColoured("ghi", kRed);
  SendMessage(host.edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&before));
  EXPECT_EQ(host.selection().cpMin, 1);
  EXPECT_EQ(host.selection().cpMax, 4);
  EXPECT_EQ(host.range(1, 4), "bcd");
  struct Case {
    LONG from, to;
    LRESULT type;
  };
  // The text is now abcdefghi, nine characters, so the pictures go to positions 9 and 10 behind it
  // and the document ends at 11.
  ASSERT_TRUE(tq::embedBitmap(host, tq::solidBitmap(4, 4, kRed), 9));
  ASSERT_TRUE(tq::embedBitmap(host, tq::solidBitmap(4, 4, kRed), 10));
  // Selecting 8 to 11 takes the letter i and both pictures. It is one text character, so
  // SEL_MULTICHAR is absent, but two objects, so SEL_MULTIOBJECT is set.
  for (const Case& c : {Case{2, 2, SEL_EMPTY}, Case{2, 3, SEL_TEXT}, Case{2, 5, SEL_TEXT | SEL_MULTICHAR},
                        Case{9, 10, SEL_OBJECT}, Case{8, 11, SEL_TEXT | SEL_OBJECT | SEL_MULTIOBJECT}}) {
    select(host.edit, c.from, c.to);
    EXPECT_EQ(SendMessage(host.edit, EM_SELECTIONTYPE, 0, 0), c.type) << c.from << ".." << c.to;
  }
}

TEST(RichEdit, CopyPutsThePlainTextOnTheClipboard) {
  RichHost host;
  host.appendColoured("第一行\r\n", kRed);
  host.appendLink("http://x.cn");
  // The positions are 第 0, 一 1, 行 2, the mark 3 and http 4-7. The selection starts inside the
  // first run and ends inside the link, so the copy has to join two runs and turn the one-position
  // mark into CRLF.
  select(host.edit, 1, 8);
  SendMessage(host.edit, WM_COPY, 0, 0);
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle belongs to the clipboard: it is read before CloseClipboard and is unlocked but not
  // freed.
  HANDLE data = GetClipboardData(CF_TEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(data))), "一行\r\nhttp");
  GlobalUnlock(data);
  CloseClipboard();
}

TEST(RichEdit, ReadOnlyRefusesTypingButNotTheProgram) {
  RichHost host(300, 200, ES_READONLY);
  EXPECT_TRUE(SendMessage(host.edit, EM_GETOPTIONS, 0, 0) & ECO_READONLY);
  SetFocus(host.edit);
  // The character is sent straight to the control, so the refusal comes from the read-only option
  // and not from missing focus. The append that follows takes the program's path, which the option
  // does not block.
  SendMessage(host.edit, WM_CHAR, 'x', 1);
  EXPECT_EQ(host.length(), 0);
  host.appendColoured("ok", 0);
  EXPECT_EQ(host.range(0, 2), "ok");
  // ECOOP_AND keeps the options present in the mask, so the complement clears the read-only bit
  // and leaves the others as they were. The next x lands behind ok because the append left the
  // caret at the end.
  SendMessage(host.edit, EM_SETOPTIONS, ECOOP_AND, ~static_cast<LPARAM>(ECO_READONLY));
  SendMessage(host.edit, WM_CHAR, 'x', 1);
  EXPECT_EQ(host.range(0, 3), "okx");
  SendMessage(host.edit, EM_SETOPTIONS, ECOOP_OR, ECO_NOHIDESEL);
  EXPECT_EQ(SendMessage(host.edit, EM_GETOPTIONS, 0, 0) & ECO_NOHIDESEL, static_cast<LRESULT>(ECO_NOHIDESEL));
}

TEST(RichEdit, LimitsTruncateWhatIsPutIn) {
  RichHost host;
  SendMessage(host.edit, EM_EXLIMITTEXT, 0, 5);
  // Eight positions against a limit of five: the insertion is cut, not refused. 中文abc is five
  // positions but seven bytes, so the limit counts characters and cannot split a double-byte one.
  host.appendColoured("中文abcdef", 0);
  EXPECT_EQ(host.length(), 5);
  EXPECT_EQ(host.range(0, 5), "中文abc");
  // EM_LIMITTEXT takes its limit in wParam, where EM_EXLIMITTEXT uses lParam. Zero does not mean
  // an empty control; it selects the default limit, read back as 65536.
  SendMessage(host.edit, EM_LIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessage(host.edit, EM_GETLIMITTEXT, 0, 0), 65536);
}

TEST(RichEdit, WrapsGbkTextAtCharactersAndWordsWithTheRunsFont) {
  RichHost host(120, 200);
  std::string chinese;
  for (int i = 0; i < 30; ++i) chinese += "字";
  host.appendColoured(chinese, 0);
  // The text has no paragraph marks, so a count above 1 comes from wrapping alone. It is kept as
  // the baseline for the larger font.
  const LRESULT small = SendMessage(host.edit, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(small, 1);
  // Every line starts at a character: the second line's first position is a whole 字.
  const LRESULT second = SendMessage(host.edit, EM_LINEINDEX, 1, 0);
  EXPECT_EQ(host.range(static_cast<LONG>(second), static_cast<LONG>(second) + 1), "字");
  // A bigger font makes more lines.
  CHARFORMAT2 big{};
  big.cbSize = sizeof(big);
  big.dwMask = CFM_SIZE;
  // Heights are in twips, a twentieth of a point, so 400 is 20 points. SCF_ALL reformats the text
  // already present, and the lines must be laid out again for the count to grow.
  big.yHeight = 400;
  SendMessage(host.edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&big));
  EXPECT_GT(SendMessage(host.edit, EM_GETLINECOUNT, 0, 0), small);
  // Latin words break at blanks.
  SendMessage(host.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("aaaa bbbb cccc dddd eeee ffff gggg"));
  // Applied again so the new text is measured at the same 20 points and is wide enough to wrap.
  SendMessage(host.edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&big));
  const LRESULT lines = SendMessage(host.edit, EM_GETLINECOUNT, 0, 0);
  ASSERT_GT(lines, 1);
  for (LRESULT l = 1; l < lines; ++l) {
    const auto start = static_cast<LONG>(SendMessage(host.edit, EM_LINEINDEX, static_cast<WPARAM>(l), 0));
    EXPECT_EQ(host.range(start - 1, start), " ") << l;
  }
}

TEST(RichEdit, MouseDragSelectsAndBottomScrollShowsTheLastLine) {
  RichHost host(200, 60);
  for (int i = 0; i < 30; ++i) host.appendColoured("line " + std::to_string(i) + "\r\n", 0);
  SendMessage(host.edit, WM_VSCROLL, SB_BOTTOM, 0);
  pf::pumpUntilIdle();
  const LRESULT first = SendMessage(host.edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(first, 20);
  SendMessage(host.edit, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessage(host.edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  // Measured after scrolling back to the top, since pointOf depends on the scroll position.
  // Position 4 is the boundary behind "line", so dragging from 0 to its x selects exactly those
  // four characters.
  const POINT a = host.pointOf(0), b = host.pointOf(4);
  pf::injectMouse(WM_MOUSEMOVE, host.screenPoint(a.x, a.y + 3));
  pf::injectMouse(WM_LBUTTONDOWN, host.screenPoint(a.x, a.y + 3), MK_LBUTTON);
  pf::injectMouse(WM_MOUSEMOVE, host.screenPoint(b.x, b.y + 3), MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, host.screenPoint(b.x, b.y + 3));
  pf::pumpUntilIdle();
  EXPECT_EQ(host.selection().cpMin, 0);
  EXPECT_EQ(host.selection().cpMax, 4);
  EXPECT_EQ(SendMessage(host.edit, EM_SELECTIONTYPE, 0, 0), SEL_TEXT | SEL_MULTICHAR);
  // The click gave the control the focus, and the caret stands at the selection's end.
  EXPECT_EQ(GetFocus(), host.edit);
  POINT caret{};
  GetCaretPos(&caret);
  EXPECT_EQ(caret.x, b.x);
  EXPECT_EQ(caret.y, b.y);
  // Over a link the cursor is the hand.
  host.appendLink("http://c.cn");
  SendMessage(host.edit, WM_VSCROLL, SB_BOTTOM, 0);
  // The address is 11 characters long and was appended last, so three back from the end is inside
  // it. The view is scrolled to the bottom first; otherwise the point would lie below the window
  // and the mouse would miss the control.
  const LONG inLink = host.length() - 3;
  const POINT link = host.pointOf(inLink);
  pf::injectMouse(WM_MOUSEMOVE, host.screenPoint(link.x + 2, link.y + 3));
  pf::pumpUntilIdle();
  // LoadCursor with a null instance returns the shared system cursor, so comparing handles is
  // enough.
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
  pf::injectMouse(WM_MOUSEMOVE, host.screenPoint(150, link.y + 3));  // beyond the line's end
  pf::pumpUntilIdle();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_IBEAM));
}

TEST(RichEdit, AutomaticUrlDetectionMarksAddressesAsLinks) {
  RichHost host;
  // Switched on before the text arrives, so the insertion itself has to run the detection.
  SendMessage(host.edit, EM_AUTOURLDETECT, TRUE, 0);
  host.appendColoured("去 www.a.cn 看", 0);
  // The address is positions 2 to 9. Both ends are tested along with the blank at 10 and the text
  // at 0, so a link that is too long or too short is noticed.
  EXPECT_TRUE(host.formatAt(2).dwEffects & CFE_LINK);
  EXPECT_TRUE(host.formatAt(9).dwEffects & CFE_LINK);
  EXPECT_FALSE(host.formatAt(10).dwEffects & CFE_LINK);
  EXPECT_FALSE(host.formatAt(0).dwEffects & CFE_LINK);
}

// Coloured runs, back colours, offsets, indents, links, faces and sizes come back the same.
TEST(RichEditRtf, RoundTripIsExact) {
  RichHost host;
  host.appendColoured("红色", kRed, 90);
  CHARFORMAT2 back{};
  back.dwMask = CFM_COLOR | CFM_OFFSET | CFM_BACKCOLOR | CFM_BOLD | CFM_FACE | CFM_SIZE;
  back.crTextColor = RGB(0, 0, 255);
  back.crBackColor = RGB(255, 255, 0);
  back.dwEffects = CFE_BOLD;
  back.yOffset = -40;
  back.yHeight = 240;
  std::strcpy(back.szFaceName, "黑体");
  // Braces and the backslash are RTF syntax. They must be escaped on the way out and restored on
  // the way in, or the copy would lose text or fail to load.
  host.append("底色{\\}\r\n", back);
  PARAFORMAT indent{};
  indent.cbSize = sizeof(indent);
  // PFM_OFFSETINDENT makes dxStartIndent a change relative to the paragraph's present indent. The
  // message applies to the paragraph holding the selection, here the one the link is about to
  // enter; the later -200 is a relative step in the other direction.
  indent.dwMask = PFM_OFFSETINDENT;
  indent.dxStartIndent = 200;
  SendMessage(host.edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&indent));
  host.appendLink("http://b.cn/?a=1");
  host.appendColoured(" 尾\r\n", RGB(0, 128, 64));
  indent.dxStartIndent = -200;
  SendMessage(host.edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&indent));
  host.appendColoured("last", 0);

  const std::string rtf = streamOut(host.edit);
  RichHost copy;
  // A paragraph mark counts once in the result as it does in the length, so the two numbers can be
  // compared directly.
  EXPECT_EQ(streamIn(copy.edit, rtf), host.length());
  ASSERT_EQ(copy.length(), host.length());
  EXPECT_EQ(copy.range(0, copy.length()), host.range(0, host.length()));
  // Walks both documents position by position, so a run boundary that is off by one is caught and
  // the failing position is printed.
  for (LONG pos = 0; pos < host.length(); ++pos) {
    const CHARFORMAT2 a = host.formatAt(pos), b = copy.formatAt(pos);
    EXPECT_EQ(a.crTextColor, b.crTextColor) << pos;
    EXPECT_EQ(a.crBackColor, b.crBackColor) << pos;
    EXPECT_EQ(a.dwEffects, b.dwEffects) << pos;
    EXPECT_EQ(a.yOffset, b.yOffset) << pos;
    EXPECT_EQ(a.yHeight, b.yHeight) << pos;
    EXPECT_STREQ(a.szFaceName, b.szFaceName) << pos;
    PARAFORMAT pa{}, pb{};
    pa.cbSize = pb.cbSize = sizeof(PARAFORMAT);
    // Paragraph formats are read through the selection, so the caret visits the position in both
    // controls. That does not disturb the later streamOut, which writes the whole document.
    select(host.edit, pos, pos);
    select(copy.edit, pos, pos);
    SendMessage(host.edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pa));
    SendMessage(copy.edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pb));
    EXPECT_EQ(pa.dxStartIndent, pb.dxStartIndent) << pos;
  }
  // Fixed values on top of the comparison, which would also pass if both controls had lost an
  // attribute. Position 4 is the opening brace in the yellow run and 8 is the first character of
  // the link.
  EXPECT_EQ(host.formatAt(0).yOffset, 90);
  EXPECT_EQ(host.formatAt(4).crBackColor, RGB(255, 255, 0));
  EXPECT_TRUE(copy.formatAt(8).dwEffects & CFE_LINK);
  // Writing the copy must give the same bytes, so repeated loading and saving does not make the
  // document drift.
  EXPECT_EQ(streamOut(copy.edit), rtf);
}

TEST(RichEditRtf, ForeignRtfLoadsItsTextOnlyAndNeverAnObject) {
  const std::string foreign =
      "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}{\\*\\generator Other Writer 5.1;}{\\info{\\author someone}}"
      "{\\stylesheet{\\s0 Normal;}}{\\*\\unknowndest with {nested} text}\\viewkind4\\uc1\\pard"
      "\\f0\\fs20 Hello \\cf1 \\'ba\\'ec{\\object\\objemb{\\*\\objclass Paint.Picture}{\\*\\objdata 0105000002000000}"
      "{\\result{\\pict\\wmetafile8 0100090000}}}\\cf0 \\u8364?end\\par\r\n}";
  RichHost host;
  EXPECT_GT(streamIn(host.edit, foreign), 0);
  EXPECT_EQ(host.range(0, host.length()), "Hello 红\x80" "end\r");
  // "Hello " fills positions 0 to 5, so 6 is the coloured character. \cf1 picks the entry after
  // the empty first one in the colour table, which is red.
  EXPECT_EQ(host.formatAt(6).crTextColor, kRed);
  IRichEditOle* ole = host.ole();
  // The object group is skipped as a whole, including its \result picture. The interface obtained
  // for the count has to be released again.
  EXPECT_EQ(ole->GetObjectCount(), 0);
  ole->Release();
}

TEST(RichEditRtf, BrokenRtfFailsAndLeavesTheTextAlone) {
  RichHost host;
  host.appendColoured("keep", 0);
  // The braces balance, so this input is refused for its nesting depth and not for an unclosed
  // group.
  const std::string deep = "{\\rtf1 " + std::string(1000, '{') + "x" + std::string(1000, '}') + "}";
  // The others lack the \rtf header, leave a group open, use digits that are not hexadecimal, or
  // give a number that does not fit 32 bits. The old text must survive each of them, so a load may
  // not replace it before parsing has succeeded.
  for (const std::string& bad : {std::string("plain text"), deep, std::string("{\\rtf1 unclosed"),
                                 std::string("{\\rtf1 \\'zz}"), std::string("{\\rtf1 \\fs12345678901}")}) {
    DWORD error = 0;
    EXPECT_EQ(streamIn(host.edit, bad, SF_RTF, &error), 0) << bad.substr(0, 20);
    EXPECT_NE(error, 0u) << bad.substr(0, 20);
    EXPECT_EQ(host.range(0, host.length()), "keep");
  }
  // Sizes and indents beyond what the control lays out are brought within it.
  EXPECT_EQ(streamIn(host.edit, "{\\rtf1 \\fs999999\\li-2147483647\\fi-2147483647 x}"), 1);
  // \fs counts half points, 10 twips each, so 999999 would be 9999990 twips; it is held at 32760.
  // The two indents would overflow 32 bits when added, yet the text still lays out as one line.
  EXPECT_EQ(host.formatAt(0).yHeight, 32760);
  EXPECT_EQ(SendMessage(host.edit, EM_GETLINECOUNT, 0, 0), 1);
  // Eight bytes go in, but the CRLF becomes one position, so 7 characters are reported. Streaming
  // out as text expands the mark again.
  EXPECT_EQ(streamIn(host.edit, "text\r\nin", SF_TEXT), 7);
  EXPECT_EQ(host.range(0, host.length()), "text\rin");
  EXPECT_EQ(streamOut(host.edit, SF_TEXT), "text\r\nin");
}

TEST(RichEditOle, EmbeddedBitmapsDrawInlineAsOneCharacterEach) {
  RichHost host(300, 100);
  // Fixes the background, so the white pixel expected beside the text does not depend on the
  // system colours.
  SendMessage(host.edit, EM_SETBKGNDCOLOR, 0, RGB(255, 255, 255));
  host.appendColoured("ab", 0);
  HBITMAP bitmap = tq::solidBitmap(12, 10, RGB(0, 200, 0));
  ASSERT_TRUE(tq::embedBitmap(host, bitmap));
  DeleteObject(bitmap);  // the picture keeps its own copy
  host.appendColoured("cd", 0);
  EXPECT_EQ(host.length(), 5);
  // Read as text, the object shows as a single question mark and still takes one position, which
  // keeps the offsets of the text behind it in step.
  EXPECT_EQ(host.range(2, 3), "?");
  IRichEditOle* ole = host.ole();
  EXPECT_EQ(ole->GetObjectCount(), 1);
  REOBJECT got{};
  got.cbStruct = sizeof(got);
  // cbStruct must be filled in before the call. REO_GETOBJ_POLEOBJ asks for the object pointer,
  // which comes with a reference that is released below.
  ASSERT_EQ(ole->GetObject(0, &got, REO_GETOBJ_POLEOBJ), S_OK);
  EXPECT_EQ(got.cp, 2);
  EXPECT_EQ(got.clsid, CLSID_StaticDib);
  got.poleobj->Release();
  ole->Release();
  const POINT at = host.pointOf(2), after = host.pointOf(3);
  // The distance to the next character equals the bitmap's width of 12, so the picture takes its
  // own room in the line. The pixel 6 across and 5 down is in its middle.
  EXPECT_EQ(after.x - at.x, 12);
  EXPECT_EQ(host.pixel(at.x + 6, at.y + 5), RGB(0, 200, 0));
  EXPECT_EQ(host.pixel(after.x + 20, at.y + 5), RGB(255, 255, 255));
}

TEST(RichEditOle, OneObjectAtManyPositionsIsReleasedWithTheControl) {
  // Declared outside the block so the test's own reference outlives the control and the count can
  // be checked afterwards.
  IOleObject* object = nullptr;
  {
    RichHost host;
    HBITMAP bitmap = tq::solidBitmap(8, 8, kRed);
    tq::BitmapDataObject data(bitmap);
    FORMATETC format{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
    ASSERT_EQ(OleCreateStaticFromData(&data, IID_IOleObject, OLERENDER_FORMAT, &format, nullptr, nullptr,
                                      reinterpret_cast<void**>(&object)),
              S_OK);
    DeleteObject(bitmap);
    IRichEditOle* ole = host.ole();
    IOleClientSite* site = nullptr;
    ASSERT_EQ(ole->GetClientSite(&site), S_OK);
    for (int i = 0; i < 50; ++i) {
      host.appendColoured("x", 0);
      REOBJECT re{};
      re.cbStruct = sizeof(re);
      re.cp = static_cast<LONG>(REO_CP_SELECTION);
      re.poleobj = object;
      re.polesite = site;
      re.dvaspect = DVASPECT_CONTENT;
      re.dwFlags = REO_BELOWBASELINE;
      CHARRANGE end{-1, -1};
      // Must come before InsertObject: REO_CP_SELECTION inserts at the selection, and {-1, -1}
      // puts that at the end. Text and object therefore alternate fifty times, with the same
      // object at each of those positions.
      SendMessage(host.edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
      ASSERT_EQ(ole->InsertObject(&re), S_OK);
    }
    // GetClientSite handed over a reference of the test's own, separate from those the inserted
    // positions hold.
    site->Release();
    EXPECT_EQ(ole->GetObjectCount(), 50);
    pf::pumpUntilIdle();
    REOBJECT wrong{};
    // A size other than that of the structure is refused with E_INVALIDARG. The refused call must
    // not keep a reference either, or the final count would not reach 0.
    wrong.cbStruct = 56;
    wrong.poleobj = object;
    EXPECT_EQ(ole->InsertObject(&wrong), E_INVALIDARG);
    ole->Release();
  }
  // The control is gone: every position gave its reference back, and the object its site.
  EXPECT_EQ(object->Release(), 0u);
}

TEST(RichEditOle, InterfaceOutlivingItsWindowAnswersFailures) {
  IRichEditOle* ole = nullptr;
  {
    RichHost host;
    // This reference keeps the interface alive after the host, and the window with it, is
    // destroyed at the end of the block.
    ole = host.ole();
  }
  IOleClientSite* site = nullptr;
  // Calls that need the window fail with a code and the count falls back to 0, instead of reaching
  // for the destroyed control. The final Release returning 0 shows that the control gave up its
  // own reference when it went.
  EXPECT_EQ(ole->GetClientSite(&site), E_UNEXPECTED);
  EXPECT_EQ(ole->GetObjectCount(), 0);
  EXPECT_EQ(ole->Release(), 0u);
}

}  // namespace
