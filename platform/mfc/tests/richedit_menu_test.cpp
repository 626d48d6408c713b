// A chat log's rich edit as the skinned one builds on CRichEditCtrl: its right-button menu
// owned by the control (items greyed while nothing is selected, the pick reaching the control's
// own map) and saving through the save dialog owned by the control, streamed out as RTF.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pf/controls.h"
#include "pf/user.h"

namespace {

enum : UINT { kClean = 1225, kSelectAll = 1226, kCopy = 1227, kDelete = 1228, kSave = 1229 };

// The control calls this with each piece of the streamed text. The cookie carries the FILE
// pointer, the count written goes back through done, and returning 0 lets the streaming continue.
DWORD CALLBACK writeFile(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
  *done = static_cast<LONG>(std::fwrite(buffer, 1, static_cast<size_t>(count), reinterpret_cast<FILE*>(cookie)));
  return 0;
}

class CLogEdit : public CRichEditCtrl {
 public:
  // Refilled at each right click before the menu is shown, so a test can still read the states
  // after the menu is gone.
  std::vector<UINT> menuStates;  // copy, select all, delete, clean, save as shown

  // Returns false only when the chosen file cannot be opened. A cancelled dialog counts as success
  // and leaves before any file is touched.
  bool Save() {
    // FALSE makes this a save dialog. The default extension is added to a name that has none, so
    // "log" becomes "log.RTF". The filter string is a label and a pattern separated by bars and
    // closed by a double bar, and the last argument makes this control the dialog's owner.
    CFileDialog dialog(FALSE, "RTF", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "信息文件(*.RTF)|*.RTF||", this);
    if (dialog.DoModal() != IDOK) return true;
    FILE* file = std::fopen(dialog.GetPathName(), "wb");
    if (!file) return false;
    // The fields are the cookie handed to writeFile, the error code starting at 0, and the
    // callback.
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(file), 0, writeFile};
    StreamOut(SF_RTF, stream);
    std::fclose(file);
    return true;
  }

 protected:
  // The menu is built anew for each click so that its greyed items follow the current selection.
  // Passing this control as the owner to TrackPopupMenu is what brings the picked command back to
  // the ON_COMMAND entries below.
  afx_msg void OnRButtonDown(UINT, CPoint point) {
    SetFocus();
    CMenu menu;
    menu.CreatePopupMenu();
    // Copy and delete need a selection to work on; the other items do not look at it.
    const UINT greyed = GetSelectionType() == SEL_EMPTY ? MF_GRAYED : 0;
    menu.AppendMenu(MF_STRING | greyed, kCopy, "复制(&C)     Ctrl+C");
    menu.AppendMenu(MF_STRING, kSelectAll, "全选(&A)     Ctrl+A");
    menu.AppendMenu(MF_STRING | greyed, kDelete, "删除(&D)");
    menu.AppendMenu(MF_STRING, kClean, "清除屏幕");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kSave, "保存信息...");
    menuStates.clear();
    // The states are read by command id, so the separator adds no entry. They must be read here
    // because the local CMenu destroys the menu when the handler returns.
    for (UINT id : {kCopy, kSelectAll, kDelete, kClean, kSave}) menuStates.push_back(menu.GetMenuState(id, MF_BYCOMMAND));
    // The mouse message gives client coordinates, while TrackPopupMenu expects screen coordinates.
    ClientToScreen(&point);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
  }
  afx_msg void OnCopy() { Copy(); }
  // The range 0 to -1 means the whole text.
  afx_msg void OnSelectAll() { SetSel(0, -1); }
  // Replacing the selection with an empty string removes it. ES_READONLY blocks the user's typing
  // but not this call.
  afx_msg void OnDelete() { ReplaceSel(""); }
  afx_msg void OnClean() {
    SetSel(0, -1);
    ReplaceSel("");
  }
  afx_msg void OnSave() { Save(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLogEdit, CRichEditCtrl)
  ON_WM_RBUTTONDOWN()
  ON_COMMAND(kCopy, OnCopy)
  ON_COMMAND(kSelectAll, OnSelectAll)
  ON_COMMAND(kDelete, OnDelete)
  ON_COMMAND(kClean, OnClean)
  ON_COMMAND(kSave, OnSave)
END_MESSAGE_MAP()

class Host : public CWnd {
 public:
  Host() { EXPECT_TRUE(CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, nullptr)); }
  ~Host() override { DestroyWindow(); }
};

// Each test gets a visible host window with a read-only rich edit holding six characters. A test
// drives the control's menu through pick() and then looks at what the control recorded or changed.
class RichEditMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AfxInitRichEdit2());
    ASSERT_TRUE(edit_.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, CRect(5, 5, 280, 180),
                             &host_, 40));
    edit_.SetOptions(ECOOP_OR, ECO_NOHIDESEL);
    // An empty selection at the end of the text turns the following ReplaceSel into an append.
    edit_.SetSel(-1, -1);
    edit_.ReplaceSel("房间里的聊天");
    host_.SetActiveWindow();
    pf::pumpUntilIdle();
  }
  void TearDown() override {
    // The handlers are installed outside the fixture and would otherwise stay in force for later
    // tests, along with whatever they captured.
    pf::setPopupMenuHandler({});
    pf::setFileDialogHandler({});
    edit_.DestroyWindow();
  }
  // A right click on the control, then the item at `position` (separators not counted) picked
  // by the keyboard: the arrows pass over separators but stop on greyed items.
  void pick(int position) {
    // The first press of the down key lands on item 0, so position + 1 presses are needed: pick(4)
    // presses five times, skips the separator and stops on save. The position is captured by value
    // because the handler stays installed after pick() has returned.
    pf::setPopupMenuHandler([position](HWND, HMENU) {
      for (int i = 0; i <= position; ++i) {
        pf::injectKey(VK_DOWN, true);
        pf::injectKey(VK_DOWN, false);
      }
      pf::injectKey(VK_RETURN, true);
      pf::injectKey(VK_RETURN, false);
    });
    POINT at{40, 10};
    ClientToScreen(edit_.m_hWnd, &at);
    pf::injectMouse(WM_RBUTTONDOWN, at, MK_RBUTTON);
    pf::injectMouse(WM_RBUTTONUP, at);
    pf::pumpUntilIdle();
  }

  // Declared before the edit control so that it is constructed first and destroyed last, as a
  // parent must be.
  Host host_;
  CLogEdit edit_;
};

TEST_F(RichEditMenu, CopyAndDeleteAreGreyedWithoutASelectionAndPicksReachTheControl) {
  edit_.SetSel(-1, -1);
  pick(1);  // select all
  ASSERT_EQ(edit_.menuStates.size(), 5u);
  EXPECT_EQ(edit_.menuStates[0] & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(edit_.menuStates[1] & MF_GRAYED, 0u);
  EXPECT_EQ(edit_.menuStates[2] & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  long start = -1, end = -1;
  edit_.GetSel(start, end);
  EXPECT_EQ(start, 0);
  // Positions count characters and not bytes, so the six Chinese characters end at 6.
  EXPECT_EQ(end, 6);
  EXPECT_EQ(GetFocus(), edit_.m_hWnd);

  pick(0);  // copy, no longer greyed with the text selected
  EXPECT_EQ(edit_.menuStates[0] & MF_GRAYED, 0u);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE text = GetClipboardData(CF_TEXT);
  ASSERT_NE(text, nullptr);
  // The clipboard still owns this memory, so the test only locks and unlocks it and does not free
  // it.
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)), "房间里的聊天");
  GlobalUnlock(text);
  CloseClipboard();
}

TEST_F(RichEditMenu, SavingAsksTheSaveDialogOwnedByTheControlAndWritesRtf) {
  char folder[] = "/tmp/richedit-save-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // The name has no extension on purpose, so that the saved file shows whether the default one was
  // added.
  const std::string wanted = std::string(folder) + "/log";
  // The request is copied out of the handler so that it can be checked once the dialog has
  // finished.
  pf::FileDialogRequest seen;
  pf::setFileDialogHandler([&](const pf::FileDialogRequest& request, pf::FileDialogAnswer& answer) {
    seen = request;
    answer.path = wanted;
    return true;
  });
  pick(4);  // save
  EXPECT_TRUE(seen.save);
  EXPECT_EQ(seen.owner, edit_.m_hWnd);
  EXPECT_EQ(seen.defaultExtension, "RTF");
  ASSERT_EQ(seen.filters.size(), 1u);
  EXPECT_EQ(seen.filters[0].first, "信息文件(*.RTF)");
  EXPECT_EQ(seen.filters[0].second, "*.RTF");
  EXPECT_FALSE(seen.readOnlyBoxShown);
  EXPECT_TRUE(seen.flags & OFN_OVERWRITEPROMPT);

  FILE* saved = std::fopen((wanted + ".RTF").c_str(), "rb");
  ASSERT_NE(saved, nullptr) << "the default extension names the file";
  char head[8] = {};
  // Five bytes go into a zeroed buffer of eight, which leaves the terminator the string comparison
  // below needs.
  EXPECT_EQ(std::fread(head, 1, 5, saved), 5u);
  std::fclose(saved);
  EXPECT_STREQ(head, "{\\rtf");

  // Cancelling writes nothing and is no failure.
  std::remove((wanted + ".RTF").c_str());
  // Answering false stands for the user cancelling, so DoModal does not return IDOK.
  pf::setFileDialogHandler([](const pf::FileDialogRequest&, pf::FileDialogAnswer&) { return false; });
  EXPECT_TRUE(edit_.Save());
  EXPECT_EQ(std::fopen((wanted + ".RTF").c_str(), "rb"), nullptr);
  rmdir(folder);
}

}  // namespace
