// The skinned rich edit: appending with links, formats, keeping the user's selection, static and
// animated pictures, the bitmap data object, RTF files and the context menu.
#include "ChromesetModule.h"
#include "DataObject.h"
#include "Resource.h"
#include "SkinRenderManager.h"
#include "SkinMenu.h"
#include "SkinResourceManager.h"
#include "SkinRichEdit.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pf/controls.h"
#include "pf/user.h"

namespace {

// Drives the skinned rich edit in a real window: text, links and pictures are appended through its
// own methods, then read back as text ranges, character formats, an RTF stream and a count of
// objects. Scrolling is posted rather than done at once, so tests pump messages before they look
// at positions. ContextMenuTest adds a window procedure in front of the control's to see what the
// menu asks of it, and the DataObject tests need no window. Files go to the folder in
// TQ_TEST_HOME, which must be set, since a std::string cannot be built from null.
std::string tempPath(const char* name) { return std::string(std::getenv("TQ_TEST_HOME")) + "/" + name; }

// A one-pixel GIF.
std::string writeGif(const char* name) {
  static const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                       0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00,
                                       0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02,
                                       0x44, 0x01, 0x00, 0x3B};
  const std::string path = tempPath(name);
  // The temporary stream closes at the end of this statement, so the file is complete on disk when
  // its path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(kGif), sizeof(kGif));
  return path;
}

// Binary mode keeps line ends as they are, which the byte-for-byte comparisons rely on. A file
// that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The caller owns the bitmap: it is either attached to a CBitmap, which deletes it, or deleted by
// hand.
HBITMAP solidBitmap(int width, int height, COLORREF colour) {
  HDC screen = GetDC(nullptr);
  // Made from the screen's DC, because a fresh memory DC holds a monochrome bitmap and would give
  // a monochrome one here.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT r{0, 0, width, height};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  // The bitmap is selected out before the DC goes, so that the caller can select or delete it
  // freely.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

// Stream callback for StreamOut: the cookie is the address of a std::string that grows with each
// block. Reporting the full count and returning 0 lets the control go on to the next block.
DWORD CALLBACK collect(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
  reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(count));
  *done = count;
  return 0;
}

class Host : public CWnd {
 public:
  Host() {
    // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failure is only
    // recorded here.
    EXPECT_TRUE(CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 50, 50, 340, 220, nullptr, nullptr));
  }
  ~Host() override { DestroyWindow(); }
};

// The edit is declared after host, its parent window, so it is destroyed before it.
class SkinRichEditTest : public ::testing::Test {
 protected:
  CSkinRenderManager render;
  CSkinResourceManager resources;
  Host host;
  CSkinRichEdit edit;

  void SetUp() override {
    resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0});
    // Read-only stops the user's typing, but the tests still append through InsertString, and the
    // menu's delete and clear commands still change the text.
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, CRect(10, 10, 310, 190),
                            &host, 40));
    pf::pumpUntilIdle();
  }
  void TearDown() override {
    // Both handlers are kept outside the fixture and may hold references to a finished test's
    // locals, so they are cleared before the window goes.
    pf::setPopupMenuHandler({});
    pf::setFileDialogHandler({});
    edit.DestroyWindow();
    pf::pumpUntilIdle();
  }

  // Counts characters, not bytes: a double-byte character is one, and so is an inserted picture.
  // All positions in these tests are counted this way.
  LONG length() const { return edit.GetTextLengthEx(GTL_NUMCHARS); }
  std::string text(LONG from, LONG to) const {
    CString s;
    edit.GetTextRange(from, to, s);
    return std::string(s);
  }
  std::string allText() const { return text(0, length()); }
  // Reads the format of the single character at pos by selecting it, then puts the earlier
  // selection back, so that a check does not disturb the state under test.
  CHARFORMAT2 formatAt(LONG pos) {
    CHARRANGE keep{};
    edit.GetSel(keep);
    edit.SetSel(pos, pos + 1);
    CHARFORMAT2 f{};
    edit.GetSelectionCharFormat(f);
    edit.SetSel(keep);
    return f;
  }
  // The text cut where the link effect starts or stops: (piece, is a link).
  std::vector<std::pair<std::string, bool>> linkRuns() {
    std::vector<std::pair<std::string, bool>> runs;
    for (LONG p = 0; p < length(); ++p) {
      const bool link = (formatAt(p).dwEffects & CFE_LINK) != 0;
      if (runs.empty() || runs.back().second != link) runs.push_back({"", link});
      runs.back().first += text(p, p + 1);
    }
    return runs;
  }
  std::string rtf() {
    std::string out;
    // The cookie points at a local, which is sound because StreamOut returns only after its last
    // callback.
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&out), 0, collect};
    edit.StreamOut(SF_RTF, es);
    return out;
  }
  LONG objectCount() {
    IRichEditOle* ole = edit.GetIRichEditOle();
    // No interface reads as -1, so it cannot be mistaken for a control without pictures.
    // GetIRichEditOle hands out a reference of its own, hence the Release.
    const LONG n = ole ? ole->GetObjectCount() : -1;
    if (ole) ole->Release();
    return n;
  }
  void fillLines(int count) {
    for (int i = 0; i < count; ++i) edit.InsertString("一行聊天文字\r\n", RGB(0, 0, 0));
    // The scroll requests posted by the appends take effect only here.
    pf::pumpUntilIdle();
  }
};

using Runs = std::vector<std::pair<std::string, bool>>;

TEST_F(SkinRichEditTest, AddressesBecomeLinksUpToTheFirstCharacterOutsideThem) {
  struct Case {
    const char* text;
    Runs runs;
  };
  const Case cases[] = {
      {"see http://www.example.cn/a/b.html?id=3&x=%20 and more",
       {{"see ", false}, {"http://www.example.cn/a/b.html?id=3&x=%20", true}, {" and more", false}}},
      {"ends with http://", {{"ends with http://", false}}},
      {"http://my-site.cn", {{"http://my", true}, {"-site.cn", false}}},
      {"两个http://a.cn和http://b.cn", {{"两个", false}, {"http://a.cn", true}, {"和", false}, {"http://b.cn", true}}},
      // A double-byte character whose trail byte is 'h' starts no address.
      {"\xB0\x68ttp://x.cn", {{"\xB0\x68ttp://x.cn", false}}},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty control, so the runs hold nothing of the case before.
    edit.CleanScreen();
    EXPECT_TRUE(edit.InsertString(c.text, RGB(0, 0, 255)));
    EXPECT_EQ(allText(), c.text);
    EXPECT_EQ(linkRuns(), c.runs) << c.text;
  }
}

TEST_F(SkinRichEditTest, EachFormOfAppendingSetsItsFormat) {
  // The pieces are 2, 4, 2, 3 and 2 characters long and so start at 0, 2, 6, 8 and 11, the
  // positions read below.
  edit.InsertString("红字", RGB(255, 0, 0));
  edit.InsertString("白底蓝字", RGB(0, 0, 255), RGB(255, 255, 0));
  edit.InsertHyperLink("名字");
  edit.InsertHyperLink("底色名", RGB(0, 255, 0));
  edit.InsertString("后面", RGB(0, 0, 0));

  const CHARFORMAT2 red = formatAt(0);
  EXPECT_EQ(red.crTextColor, RGB(255, 0, 0));
  EXPECT_EQ(red.yOffset, 0);
  EXPECT_FALSE(red.dwEffects & CFE_LINK);
  const CHARFORMAT2 backed = formatAt(2);
  EXPECT_EQ(backed.crTextColor, RGB(0, 0, 255));
  EXPECT_EQ(backed.crBackColor, RGB(255, 255, 0));
  // The background colour counts only while the automatic-background effect is off, so both are
  // checked.
  EXPECT_FALSE(backed.dwEffects & CFE_AUTOBACKCOLOR);
  const CHARFORMAT2 link = formatAt(6);
  EXPECT_TRUE(link.dwEffects & CFE_LINK);
  EXPECT_TRUE(link.dwEffects & CFE_AUTOBACKCOLOR);
  const CHARFORMAT2 backedLink = formatAt(8);
  EXPECT_TRUE(backedLink.dwEffects & CFE_LINK);
  EXPECT_EQ(backedLink.crBackColor, RGB(0, 255, 0));
  // Text appended after a background colour has none of its own.
  const CHARFORMAT2 after = formatAt(11);
  EXPECT_FALSE(after.dwEffects & CFE_LINK);
  EXPECT_TRUE(after.dwEffects & CFE_AUTOBACKCOLOR);
  EXPECT_EQ(allText(), "红字白底蓝字名字底色名后面");

  EXPECT_TRUE(edit.CleanScreen());
  EXPECT_EQ(length(), 0);
}

TEST_F(SkinRichEditTest, AppendingKeepsTheUsersSelectionOrScrollsToTheBottom) {
  // Forty lines are far more than the 180-pixel control can show, so there is a bottom to scroll
  // to.
  fillLines(40);
  EXPECT_GT(edit.GetFirstVisibleLine(), 0);  // scrolled to the bottom by the posted requests
  SCROLLINFO bar{sizeof(bar), SIF_ALL};
  ASSERT_TRUE(::GetScrollInfo(edit.GetSafeHwnd(), SB_VERT, &bar));
  EXPECT_GT(bar.nMax, static_cast<int>(bar.nPage));
  // The bar is at its end when position plus page is one past the maximum: with a maximum of 99
  // and a page of 10, the last position is 90.
  EXPECT_EQ(bar.nPos + static_cast<int>(bar.nPage), bar.nMax + 1);

  edit.SendMessage(WM_VSCROLL, SB_TOP, 0);
  // Stands for a user who has scrolled up and marked some text; appending must leave both the mark
  // and the view alone.
  edit.SetSel(2, 5);
  // The line holds an address and plain text, so a single call appends pieces of two formats, and
  // the selection has to survive all of it.
  edit.InsertString("http://a.cn 新的一行\r\n", RGB(0, 0, 0));
  pf::pumpUntilIdle();
  long start = 0, end = 0;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 5);
  EXPECT_EQ(edit.GetFirstVisibleLine(), 0);
  ASSERT_TRUE(::GetScrollInfo(edit.GetSafeHwnd(), SB_VERT, &bar));
  EXPECT_EQ(bar.nPos, 0);

  CBitmap picture;
  picture.Attach(solidBitmap(8, 8, RGB(0, 128, 0)));
  EXPECT_TRUE(edit.InsertImage(&picture));
  pf::pumpUntilIdle();
  edit.GetSel(start, end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 5);
  EXPECT_EQ(edit.GetFirstVisibleLine(), 0);

  // With nothing selected any more, the next append follows the text to the bottom again.
  edit.SetSel(-1, -1);
  edit.InsertString("最后", RGB(0, 0, 0));
  pf::pumpUntilIdle();
  EXPECT_GT(edit.GetFirstVisibleLine(), 0);
}

TEST_F(SkinRichEditTest, BitmapsAreInsertedAsStaticPicturesAndTheInsertionReportsItsResult) {
  CBitmap picture;
  picture.Attach(solidBitmap(12, 10, RGB(0, 0, 200)));
  edit.InsertString("图", RGB(0, 0, 0));
  EXPECT_TRUE(edit.InsertImage(&picture));
  // The same CBitmap goes in twice, so an insertion leaves the caller's bitmap usable. One
  // character and two pictures make the length 3.
  EXPECT_TRUE(edit.InsertImage(&picture));
  EXPECT_EQ(objectCount(), 2);
  EXPECT_EQ(length(), 3);
  // The cast picks the overload; a plain nullptr would fit the file path version as well.
  EXPECT_FALSE(edit.InsertImage(static_cast<CBitmap*>(nullptr)));

  CDataObject empty;  // holds no picture
  EXPECT_FALSE(edit.InsertDataObject(&empty));
  EXPECT_FALSE(edit.InsertDataObject(nullptr));
  EXPECT_EQ(objectCount(), 2);

  // Without a window there is no OLE interface.
  CSkinRichEdit unmade;
  EXPECT_FALSE(unmade.InsertImage(&picture));
}

TEST_F(SkinRichEditTest, PictureFilesGoThroughTheAnimatedImageControl) {
  const std::string gif = writeGif("one.gif");
  edit.InsertString("表情", RGB(0, 0, 0));
  EXPECT_TRUE(edit.InsertImage(gif.c_str()));
  EXPECT_EQ(objectCount(), 1);
  // Two characters of text and one for the picture.
  EXPECT_EQ(length(), 3);

  // A missing or unreadable picture leaves the text as it was.
  EXPECT_FALSE(edit.InsertImage(tempPath("missing.gif").c_str()));
  // This file exists but holds no picture, so it fails at decoding, unlike the missing file above.
  std::ofstream(tempPath("garbage.gif"), std::ios::binary) << "not a picture";
  EXPECT_FALSE(edit.InsertImage(tempPath("garbage.gif").c_str()));
  EXPECT_FALSE(edit.InsertImage(static_cast<LPCTSTR>(nullptr)));
  EXPECT_EQ(objectCount(), 1);
  EXPECT_EQ(length(), 3);
}

TEST_F(SkinRichEditTest, TheLogIsSavedAsRtfAndLoadedBackIdentical) {
  edit.InsertString("［", RGB(0, 0, 0));
  edit.InsertHyperLink("小明");
  edit.InsertString("］说：看 http://example.cn/rules 吧", RGB(0, 128, 64));
  edit.InsertString("\r\n高亮", RGB(255, 255, 255), RGB(0, 90, 180));
  // Taken before saving, as the reference for both the file's bytes and the reloaded content.
  const std::string saved = rtf();
  const std::string path = tempPath("log.rtf");
  ASSERT_TRUE(edit.SaveMessage(path.c_str()));
  EXPECT_EQ(readFile(path), saved);

  edit.CleanScreen();
  ASSERT_TRUE(edit.LoadMessage(path.c_str()));
  // Comparing RTF rather than text also covers colours, backgrounds and link effects.
  EXPECT_EQ(rtf(), saved);
  // The control keeps a line break as a single carriage return, so the appended "\r\n" reads back
  // as "\r".
  EXPECT_EQ(allText(), "［小明］说：看 http://example.cn/rules 吧\r高亮");

  EXPECT_FALSE(edit.LoadMessage(nullptr));
  EXPECT_FALSE(edit.LoadMessage(tempPath("none.rtf").c_str()));
  std::ofstream(tempPath("plain.rtf"), std::ios::binary) << "not rtf at all";
  EXPECT_FALSE(edit.LoadMessage(tempPath("plain.rtf").c_str()));  // the content stays
  // The folder does not exist, so the file cannot be created.
  EXPECT_FALSE(edit.SaveMessage(tempPath("no/such/folder/log.rtf").c_str()));
  // None of the failed calls above touched the content.
  EXPECT_EQ(rtf(), saved);
}

TEST_F(SkinRichEditTest, SavingWithoutAPathAsksAndCancellingWritesNothing) {
  edit.InsertString("内容", RGB(0, 0, 0));
  std::vector<pf::FileDialogRequest> asked;
  std::string answer;
  // Plays the user in the save dialog: an empty answer is a cancel, any other text the chosen
  // path. Every request is kept for the checks below.
  pf::setFileDialogHandler([&](const pf::FileDialogRequest& request, pf::FileDialogAnswer& reply) {
    asked.push_back(request);
    if (answer.empty()) return false;
    reply.path = answer;
    return true;
  });
  // Cancelling is not a failure: the call still answers TRUE, and only the missing file shows that
  // nothing was written.
  EXPECT_TRUE(edit.SaveMessage(nullptr));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].save);
  EXPECT_EQ(asked[0].owner, edit.GetSafeHwnd());
  EXPECT_EQ(asked[0].defaultExtension, "RTF");
  ASSERT_EQ(asked[0].filters.size(), 1u);
  EXPECT_EQ(asked[0].filters[0].first, "信息文件(*.RTF)");
  EXPECT_EQ(asked[0].filters[0].second, "*.RTF");
  EXPECT_FALSE(asked[0].readOnlyBoxShown);
  EXPECT_TRUE(asked[0].flags & OFN_OVERWRITEPROMPT);
  EXPECT_FALSE(std::filesystem::exists(tempPath("chosen.rtf")));

  answer = tempPath("chosen.rtf");
  // An empty path asks just as a null one does.
  EXPECT_TRUE(edit.SaveMessage(""));
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(readFile(answer), rtf());
}

// Opens the control's context menu by mouse and notes what it offers. A window procedure has no
// object pointer, so what it records is static; that works because one control is watched at a
// time.
class ContextMenuTest : public SkinRichEditTest {
 protected:
  struct Item {
    UINT id;
    std::string text;
    bool grey;
  };
  std::vector<Item> shown;
  UINT pick = 0;

  // The items are the skin menu's own drawn ones: their texts are read from the item records
  // the menu's owner, the control, is asked to measure.
  static inline std::map<UINT, std::string> t_measuredTexts;
  static inline WNDPROC t_controlProc = nullptr;
  static inline int t_copies = 0;
  static LRESULT CALLBACK measuringProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Counted before the message is passed on, so the copy request shows without reading the
    // clipboard.
    if (message == WM_COPY) ++t_copies;
    if (message == WM_MEASUREITEM) {
      const auto* measure = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
      const auto* item = reinterpret_cast<const CSkinMenuItem*>(measure->itemData);
      // The type is checked before the downcast, since separators use another record. They leave
      // no entry, and their text is later reported as empty.
      if (measure->CtlType == ODT_MENU && item && item->m_MenuItemType == MenuItemType_String)
        t_measuredTexts[measure->itemID] = std::string(static_cast<const CSkinMenuString*>(item)->m_strString);
    }
    // Everything goes on to the control's own procedure, so watching changes nothing in its
    // behaviour.
    return CallWindowProc(t_controlProc, hwnd, message, wParam, lParam);
  }

  void SetUp() override {
    SkinRichEditTest::SetUp();
    t_copies = 0;
    // Installed after the base SetUp, which creates the window; the call returns the procedure it
    // replaces, kept for forwarding and for TearDown.
    t_controlProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(edit.GetSafeHwnd(), GWLP_WNDPROC,
                                                               reinterpret_cast<LONG_PTR>(measuringProc)));
  }
  void TearDown() override {
    // The control's procedure goes back while the window still exists; the base TearDown destroys
    // it.
    SetWindowLongPtr(edit.GetSafeHwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(t_controlProc));
    t_measuredTexts.clear();
    SkinRichEditTest::TearDown();
  }

  // Opens the menu with a right click and picks the command `pick` (none: closes it).
  void openMenu() {
    shown.clear();
    // Labels are gathered anew at each opening, or an item no longer measured would keep its old
    // text.
    t_measuredTexts.clear();
    // By the time this handler runs the menu is on screen and its items have been measured, so
    // their texts can be looked up by command.
    pf::setPopupMenuHandler([this](HWND, HMENU menu) {
      const int count = GetMenuItemCount(menu);
      int pickIndex = -1;
      for (int i = 0; i < count; ++i) {
        const UINT id = GetMenuItemID(menu, i);
        const auto measured = t_measuredTexts.find(id);
        const std::string label = measured == t_measuredTexts.end() ? "" : measured->second;
        shown.push_back({id, label, (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) != 0});
        if (id == pick) pickIndex = i;
      }
      if (pickIndex < 0) {
        // Without a pick the menu has to be closed here, or it would go on waiting for input.
        EndMenu();
        return;
      }
      RECT r{};
      GetMenuItemRect(nullptr, menu, static_cast<UINT>(pickIndex), &r);
      // The item's centre in screen coordinates, which is what injected mouse input takes.
      const POINT target{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      pf::injectMouse(WM_MOUSEMOVE, target);
      pf::injectMouse(WM_LBUTTONDOWN, target, MK_LBUTTON);
      pf::injectMouse(WM_LBUTTONUP, target);
    });
    // A point inside the 300 by 180 control, turned into screen coordinates for the click.
    POINT p{40, 40};
    edit.ClientToScreen(&p);
    pf::injectMouse(WM_RBUTTONDOWN, p, MK_RBUTTON);
    pf::injectMouse(WM_RBUTTONUP, p);
    pf::pumpUntilIdle();
  }
};

TEST_F(ContextMenuTest, CopyAndDeleteAreGreyWithAnEmptySelection) {
  edit.InsertString("一些文字", RGB(0, 0, 0));
  edit.SetSel(-1, -1);
  openMenu();
  // Five commands and the separator; asserting the count first keeps the indexing below within
  // bounds.
  ASSERT_EQ(shown.size(), 6u);
  const std::vector<std::pair<UINT, std::string>> expected = {
      {IDM_COPY_STRING, "复制(&C)     Ctrl+C"}, {IDM_SELECT_ALL, "全选(&A)     Ctrl+A"}, {IDM_DELETE_STRING, "删除(&D)"},
      {IDM_CLEAR_ALL, "清除屏幕"}, {0, ""}, {IDM_SAVE_STRING, "保存信息..."}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(shown[i].id, expected[i].first) << i;
    EXPECT_EQ(shown[i].text, expected[i].second) << i;
  }
  EXPECT_TRUE(shown[0].grey);
  EXPECT_FALSE(shown[1].grey);
  EXPECT_TRUE(shown[2].grey);
  EXPECT_FALSE(shown[3].grey);
  // The right click that opened the menu also gave the control the focus.
  EXPECT_EQ(CWnd::GetFocus(), &edit);

  edit.SetSel(0, 2);
  openMenu();
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_FALSE(shown[0].grey);
  EXPECT_FALSE(shown[2].grey);
}

TEST_F(ContextMenuTest, EachCommandDoesItsWork) {
  edit.InsertString("一些文字", RGB(0, 0, 0));
  pick = IDM_SELECT_ALL;
  openMenu();
  long start = 0, end = 0;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 4);

  // The clipboard is shared with the other tests' processes: the copy request is what is seen.
  pick = IDM_COPY_STRING;
  openMenu();
  // The copy item is available only because the selection made by the previous command is still
  // there.
  EXPECT_EQ(t_copies, 1);

  edit.SetSel(0, 2);
  pick = IDM_DELETE_STRING;
  openMenu();
  // Characters 0 and 1 were selected, so the last two of the four remain.
  EXPECT_EQ(allText(), "文字");

  pick = IDM_CLEAR_ALL;
  openMenu();
  EXPECT_EQ(length(), 0);

  edit.InsertString("要保存的", RGB(0, 0, 0));
  bool asked = false;
  // The assignment yields true and its negation false, so the handler notes that it was asked and
  // cancels in one expression.
  pf::setFileDialogHandler([&](const pf::FileDialogRequest&, pf::FileDialogAnswer&) { return !(asked = true); });
  pick = IDM_SAVE_STRING;
  openMenu();
  EXPECT_TRUE(asked);
}

TEST_F(SkinRichEditTest, SetUpOnCreationAndOnSubclassing) {
  EXPECT_EQ(edit.GetEventMask(), static_cast<DWORD>(ENM_LINK));
  // This option keeps the selection visible when the control loses the focus.
  EXPECT_TRUE(edit.GetOptions() & ECO_NOHIDESEL);
  // A result of 1 means that the control handled the cursor message itself.
  EXPECT_EQ(edit.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(edit.GetSafeHwnd()), MAKELPARAM(HTCAPTION, WM_MOUSEMOVE)), 1);

  // Created as a plain rich edit and attached afterwards: the control's setup has to run on this
  // path as well as in Create.
  HWND raw = CreateWindowEx(0, RICHEDIT_CLASSA, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 100, 60,
                            host.GetSafeHwnd(), nullptr, nullptr, nullptr);
  CSkinRichEdit subclassed;
  ASSERT_TRUE(subclassed.SubclassWindow(raw));
  EXPECT_EQ(subclassed.GetEventMask(), static_cast<DWORD>(ENM_LINK));
  EXPECT_TRUE(subclassed.GetOptions() & ECO_NOHIDESEL);
  CBitmap picture;
  picture.Attach(solidBitmap(4, 4, RGB(9, 9, 9)));
  EXPECT_TRUE(subclassed.InsertImage(&picture));
  subclassed.DestroyWindow();
  EXPECT_FALSE(subclassed.InsertImage(&picture));  // the OLE interface went with the window
}

TEST(DataObject, CarriesOneBitmapAndCountsWithoutDeletingItself) {
  CDataObject data;
  IUnknown* unknown = nullptr;
  ASSERT_EQ(data.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown, static_cast<IDataObject*>(&data));
  IDataObject* asData = nullptr;
  ASSERT_EQ(data.QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&asData)), S_OK);
  // Starts out non-null so that the check below proves a refused query resets the pointer.
  void* other = &data;
  EXPECT_EQ(data.QueryInterface(IID_IOleObject, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  // The two successful queries each added a reference, so this one is the third.
  EXPECT_EQ(data.AddRef(), 3u);
  EXPECT_EQ(data.Release(), 2u);
  EXPECT_EQ(data.Release(), 1u);
  EXPECT_EQ(data.Release(), 0u);  // the last release leaves the object to its owner
  // The count stops at 0 instead of wrapping round. The object is a local, so it could not be
  // allowed to delete itself.
  EXPECT_EQ(data.Release(), 0u);

  FORMATETC format{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
  STGMEDIUM medium{};
  // Without a bitmap there is nothing to copy, and that is reported apart from the calls that are
  // not implemented.
  EXPECT_EQ(data.GetData(&format, &medium), E_HANDLE);
  EXPECT_EQ(data.GetDataHere(&format, &medium), E_NOTIMPL);
  EXPECT_EQ(data.QueryGetData(&format), E_NOTIMPL);
  EXPECT_EQ(data.EnumFormatEtc(0, nullptr), E_NOTIMPL);
  EXPECT_EQ(data.DUnadvise(0), E_NOTIMPL);
  REOBJECT record{};
  EXPECT_FALSE(data.IntercalateReObject(record, nullptr));

  HBITMAP bitmap = solidBitmap(6, 5, RGB(200, 0, 0));
  ASSERT_TRUE(data.SetImage(bitmap));
  EXPECT_EQ(data.GetBitmap(), bitmap);
  // The first picture stays; the size check below still finds 6 by 5.
  EXPECT_FALSE(data.SetImage(bitmap));  // it holds a picture already
  ASSERT_EQ(data.GetData(&format, &medium), S_OK);
  EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_GDI));
  EXPECT_NE(medium.hBitmap, bitmap);  // a copy
  // Null means that the receiver frees the medium, which is why the test deletes the copied bitmap
  // itself.
  EXPECT_EQ(medium.pUnkForRelease, nullptr);
  BITMAP info{};
  GetObject(medium.hBitmap, sizeof(info), &info);
  EXPECT_EQ(info.bmWidth, 6);
  EXPECT_EQ(info.bmHeight, 5);
  DeleteObject(medium.hBitmap);

  ASSERT_TRUE(data.IntercalateReObject(record, nullptr));
  EXPECT_EQ(record.cbStruct, sizeof(REOBJECT));
  // The record places the object at the current selection rather than at a fixed character
  // position.
  EXPECT_EQ(record.cp, static_cast<LONG>(REO_CP_SELECTION));
  EXPECT_NE(record.poleobj, nullptr);
  EXPECT_NE(record.pstg, nullptr);
  EXPECT_EQ(record.dvaspect, static_cast<DWORD>(DVASPECT_CONTENT));
  EXPECT_EQ(record.clsid, CLSID_StaticDib);

  STGMEDIUM given{TYMED_GDI, {}, nullptr};
  // Not a real bitmap, only a value to compare: SetData keeps the very handle it is given and,
  // unlike SetImage, replaces one already held.
  given.hBitmap = reinterpret_cast<HBITMAP>(0x1234);
  EXPECT_EQ(data.SetData(&format, &given, FALSE), S_OK);
  EXPECT_EQ(data.GetBitmap(), reinterpret_cast<HBITMAP>(0x1234));
  DeleteObject(bitmap);  // the bitmap stays the caller's
}

TEST(DataObject, LoadsBitmapResourcesAndPictureFiles) {
  CDataObject fromResource;
  EXPECT_TRUE(fromResource.LoadImageA(ChromesetInstance(), MAKEINTRESOURCE(IDB_MENU_CHECK)));
  DIBSECTION section{};
  // GetObject fills a whole DIBSECTION only for a bitmap made as a DIB section; for others it
  // returns the smaller size of BITMAP.
  EXPECT_EQ(GetObject(fromResource.GetBitmap(), sizeof(section), &section), static_cast<int>(sizeof(section)));
  CDataObject missing;
  // The module has no bitmap under this number, so loading fails and the object stays empty.
  EXPECT_FALSE(missing.LoadImageA(ChromesetInstance(), MAKEINTRESOURCE(1)));
  EXPECT_EQ(missing.GetBitmap(), nullptr);

  CDataObject fromFile;
  EXPECT_TRUE(fromFile.LoadImageA(writeGif("picture.gif").c_str()));
  BITMAP info{};
  GetObject(fromFile.GetBitmap(), sizeof(info), &info);
  // The written GIF is one pixel wide, so the size shows that the file was decoded.
  EXPECT_EQ(info.bmWidth, 1);
  CDataObject noFile;
  EXPECT_FALSE(noFile.LoadImageA(tempPath("nothing.png").c_str()));
  EXPECT_FALSE(noFile.LoadImageA(static_cast<LPCTSTR>(nullptr)));
}

}  // namespace
