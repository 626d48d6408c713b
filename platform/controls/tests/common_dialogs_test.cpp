// The layer's own file and colour dialogs and message box, driven as a person would: the
// folder's entries of the chosen type, folders opened by a double click, a missing file refused,
// the question before replacing a file, the read-only box; colours picked by a click and typed,
// shown in the preview; a box's buttons, its default one and Escape.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "dialog_steps.h"
#include "pf/controls.h"
#include "pf/gdi.h"
#include "pf/path.h"
#include "pf/user.h"

namespace {

// The controls as Windows numbers them in its own dialogs.
enum : int {
  kReadOnlyBox = 0x0410,  // chx1
  kEntries = 0x0460,      // lst1
  kTypes = 0x0470,        // cmb1
  kName = 0x0480,         // edt1
  kRed = 706,
  kGreen = 707,
  kBlue = 708,
  kPreview = 709,
  kOpenFull = 719,
  // The basic colours are a run of ids: a cell is addressed as this base plus its index, so 720 +
  // 8 = 728 is the one the colour test clicks for red.
  kFirstBasicColour = 720,
};

// No window is named, so the key goes wherever the focus is; steps that care set the focus first.
void press(UINT vk) {
  pf::injectKey(vk, true);
  pf::injectKey(vk, false);
}

// Takes the whole window rectangle, frame included, in the screen coordinates that injectMouse is
// given. Halves are cut off: edges at 100 and 141 give 120.
POINT centreOnScreen(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The move comes first so that the pointer is over the control when the button goes down. A double
// click keeps the order Windows has: down, up, double click, up.
void click(HWND hwnd, bool twice = false) {
  const POINT at = centreOnScreen(hwnd);
  pf::injectMouse(WM_MOUSEMOVE, at);
  pf::injectMouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, at);
  if (twice) {
    pf::injectMouse(WM_LBUTTONDBLCLK, at, MK_LBUTTON);
    pf::injectMouse(WM_LBUTTONUP, at);
  }
}

// Reads the list through messages, in the order shown, so an index into the result is also the
// index openEntry takes. If the list answers LB_ERR, which is -1, the loop does not run and the
// result is empty.
std::vector<std::string> entries(HWND dialog) {
  std::vector<std::string> out;
  HWND list = GetDlgItem(dialog, kEntries);
  const auto count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // LB_GETTEXT is told no buffer size, so this array must hold the longest entry with its
    // terminator.
    char text[MAX_PATH] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

// A double click on a list entry, through the mouse at the entry's place.
void openEntry(HWND dialog, int index) {
  HWND list = GetDlgItem(dialog, kEntries);
  RECT item{};
  // The rectangle comes in the list's client coordinates and has to go through ClientToScreen
  // before it can be a mouse position. The entry must be scrolled into view, or the point falls
  // outside the list.
  SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  ClientToScreen(list, &at);
  pf::injectMouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, at);
  pf::injectMouse(WM_LBUTTONDBLCLK, at, MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, at);
}

// Puts the name in whole instead of key by key, then presses Enter from the name field, which sets
// off the dialog's default button.
void type(HWND dialog, const char* name) {
  SetDlgItemTextA(dialog, kName, name);
  SetFocus(GetDlgItem(dialog, kName));
  press(VK_RETURN);
}

// A step that waits while the dialog is disabled: a message box it shows runs a loop of its
// own, in which the steps' timer keeps ticking.
tq::DialogStep afterBox(tq::DialogStep step) {
  // While the dialog is disabled the step puts itself back at the front of the queue, so it is
  // tried again later and the steps behind it keep their order. The step is captured by value
  // because the lambda outlives this call.
  return [step](HWND dialog) {
    if (IsWindowEnabled(dialog)) step(dialog);
    else tq::dialogSteps().insert(tq::dialogSteps().begin(), afterBox(step));
  };
}

// `show` must run the dialog to its end and return its answer, which is passed through. The
// leftover check is an EXPECT because gtest's ASSERT macros need a function returning void.
template <class Show>
auto driven(const std::string& title, std::vector<tq::DialogStep> steps, Show show) {
  const auto result = tq::withDialogSteps(title, std::move(steps), show);
  EXPECT_TRUE(tq::dialogSteps().empty()) << "the dialog ended before every step ran";
  return result;
}

// Sends the common file dialog calls to pf::layerFileDialog and gives each test a fresh folder
// with known entries.
class LayerFileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::setFileDialogHandler(pf::layerFileDialog);
    // The process id keeps test programs that run at the same time out of each other's folders.
    host_ = std::filesystem::temp_directory_path() / ("tqfiles." + std::to_string(getpid()));
    std::filesystem::create_directories(host_ / "sub");
    // The folders must exist by now, since ofstream creates none. The extension is written in both
    // cases, so a filter that minds case would drop c.rtf.
    for (const char* name : {"a.RTF", "b.txt", "c.rtf", "sub/inner.RTF"}) std::ofstream(host_ / name) << "x";
    // The dialog takes a path in the system's form, not the host's; host_ is kept for the
    // clean-up.
    ASSERT_TRUE(pf::systemPathFromHost(host_.string(), folder_));
  }
  void TearDown() override {
    pf::setFileDialogHandler({});
    // Takes back the answer a test set, so that it does not carry over into later tests.
    pf::setMessageBoxAnswer(0);
    std::filesystem::remove_all(host_);
  }
  // The structure points into the fixture, at file_ and folder_, and owns nothing. file_ is both
  // the name offered at the start and the place the answer is written.
  OPENFILENAMEA request(DWORD flags) {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof(ofn);
    // Pairs of label and pattern, each ended by a null, with one more null after the last pair.
    // nFilterIndex counts pairs from 1: 1 is *.RTF, 2 is *.*.
    ofn.lpstrFilter = "信息文件(*.RTF)\0*.RTF\0全部文件(*.*)\0*.*\0\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file_;
    ofn.nMaxFile = sizeof(file_);
    ofn.lpstrInitialDir = folder_.c_str();
    // Added to a typed name that has no extension: "inner" becomes inner.RTF and "new" becomes
    // new.RTF.
    ofn.lpstrDefExt = "RTF";
    ofn.Flags = flags;
    return ofn;
  }
  std::string result() const { return file_; }

  std::filesystem::path host_;
  std::string folder_;
  char file_[MAX_PATH] = {};
};

TEST_F(LayerFileDialog, OpensFoldersFiltersByTypeRefusesAMissingFileAndAnswersThePick) {
  OPENFILENAMEA ofn = request(OFN_FILEMUSTEXIST);
  // The steps fill these by reference while the dialog runs; they are compared once it has ended.
  std::vector<std::string> first, allTypes, inside;
  bool readOnlyShown = false;
  const BOOL picked = driven(
      "打开",
      {[&](HWND d) {
         first = entries(d);
         readOnlyShown = IsWindowVisible(GetDlgItem(d, kReadOnlyBox));
         SetFocus(GetDlgItem(d, kTypes));
         press(VK_DOWN);  // the second type: every file
       },
       [&](HWND d) {
         allTypes = entries(d);
         // Entry 0 is [..], so the folder is entry 1.
         openEntry(d, 1);  // [sub]
       },
       [&](HWND d) {
         inside = entries(d);
         type(d, "nothing");  // no such file: said, and the dialog stays
       },
       afterBox([&](HWND d) {
         EXPECT_NE(pf::lastMessageBox().text.find("找不到文件"), std::string::npos);
         // Needs the dialog enabled again, hence afterBox. The tick comes back as OFN_READONLY in
         // the flags.
         click(GetDlgItem(d, kReadOnlyBox));
       }),
       [&](HWND d) { type(d, "inner"); }},
      [&] { return GetOpenFileNameA(&ofn); });
  ASSERT_TRUE(picked);
  // Folders come before files, and c.rtf passes the *.RTF filter although its case differs.
  EXPECT_EQ(first, (std::vector<std::string>{"[..]", "[sub]", "a.RTF", "c.rtf"}));
  EXPECT_TRUE(readOnlyShown);
  EXPECT_EQ(allTypes, (std::vector<std::string>{"[..]", "[sub]", "a.RTF", "b.txt", "c.rtf"}));
  EXPECT_EQ(inside, (std::vector<std::string>{"[..]", "inner.RTF"}));
  const std::string expected = folder_ + "\\sub\\inner.RTF";
  EXPECT_EQ(result(), expected);
  // The index of the type chosen in the dialog is written back: it started at 1 and the Down key
  // made it 2.
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  // The offset is where the bare name starts in the full path: the length less the 9 characters of
  // inner.RTF.
  EXPECT_EQ(ofn.nFileOffset, expected.size() - std::string("inner.RTF").size());
  EXPECT_TRUE(ofn.Flags & OFN_READONLY);
}

TEST_F(LayerFileDialog, SaveAsksBeforeReplacingAndShowsTheDialogAgainOnNo) {
  // The question is answered No, so the first Enter saves nothing and the second step finds the
  // dialog still up.
  pf::setMessageBoxAnswer(IDNO);
  OPENFILENAMEA ofn = request(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY);
  std::string nameShownAgain;
  // Starts as the opposite of what is expected, so the check also fails if the step never ran.
  bool readOnlyShown = true;
  const BOOL saved = driven("另存为",
                            {[&](HWND d) {
                               // Asks whether the box exists at all, where the test above asks
                               // whether it is visible.
                               readOnlyShown = GetDlgItem(d, kReadOnlyBox) != nullptr;
                               type(d, "a");  // a.RTF is there
                             },
                             [&](HWND d) {
                               char shown[MAX_PATH] = {};
                               GetDlgItemTextA(d, kName, shown, sizeof(shown));
                               nameShownAgain = shown;
                               type(d, "new");
                             }},
                            [&] { return GetSaveFileNameA(&ofn); });
  ASSERT_TRUE(saved);
  EXPECT_FALSE(readOnlyShown);
  // new.RTF is not there and raises no question, so the last record is still the one about a.RTF.
  EXPECT_EQ(pf::lastMessageBox().type, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
  // The field shows the name as completed, with its default extension, not the "a" that was typed.
  EXPECT_EQ(nameShownAgain, "a.RTF");
  EXPECT_EQ(result(), folder_ + "\\new.RTF");

  // Escape cancels, and a cancel is no error.
  EXPECT_FALSE(driven("另存为", {[](HWND) { press(VK_ESCAPE); }}, [&] { return GetSaveFileNameA(&ofn); }));
  // A cancel and a failure both return FALSE; only this code tells them apart, and 0 means a
  // cancel.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

class LayerColorDialog : public ::testing::Test {
 protected:
  void SetUp() override { pf::setColorDialogHandler(pf::layerColorDialog); }
  void TearDown() override { pf::setColorDialogHandler({}); }
  // The pixel shown at the centre of a control of the dialog.
  static COLORREF pixelAt(HWND dialog, HWND control) {
    // The surface starts at the window's top-left corner, frame included, so the window's own
    // origin is taken off the screen point.
    const POINT at = centreOnScreen(control);
    RECT window{};
    GetWindowRect(dialog, &window);
    auto surface = pf::gdi::windowSurface(dialog);
    // CLR_INVALID has its top byte set, so no RGB value equals it and a missing surface fails the
    // comparison.
    if (!surface) return CLR_INVALID;
    const uint32_t p = surface->rawAt(at.x - window.left, at.y - window.top);
    // The raw pixel has red in its high byte and COLORREF has it in the low one: 0xFF8000 becomes
    // RGB(255, 128, 0).
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
};

TEST_F(LayerColorDialog, ABasicColourClickedAndAChannelTypedMakeTheChoiceShownInThePreview) {
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof(cc);
  // No channel here equals an expected one, so the final colour cannot be left over from the
  // start.
  cc.rgbResult = RGB(1, 2, 3);
  cc.Flags = CC_RGBINIT;
  bool channelsHidden = false;
  UINT redShown = 0;
  COLORREF previewed = 0;
  const BOOL chosen = driven("颜色",
                             {[&](HWND d) {
                                channelsHidden = !IsWindowVisible(GetDlgItem(d, kRed));
                                click(GetDlgItem(d, kFirstBasicColour + 8));  // pure red
                              },
                              [&](HWND d) {
                                redShown = GetDlgItemInt(d, kRed, nullptr, FALSE);
                                click(GetDlgItem(d, kOpenFull));
                              },
                              [&](HWND d) {
                                EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, kGreen)));
                                // Setting the text is enough for the dialog to take the new
                                // channel: the red (255, 0, 0) becomes (255, 128, 0).
                                SetDlgItemTextA(d, kGreen, "128");
                              },
                              [&](HWND d) {
                                // Lets the preview repaint first; the surface would otherwise
                                // still hold the colour from before the change.
                                pf::pumpUntilIdle();
                                previewed = pixelAt(d, GetDlgItem(d, kPreview));
                                press(VK_RETURN);
                              }},
                             [&] { return ChooseColorA(&cc); });
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(channelsHidden);
  EXPECT_EQ(redShown, 255u);
  EXPECT_EQ(previewed, RGB(255, 128, 0));
  EXPECT_EQ(cc.rgbResult, RGB(255, 128, 0));
}

TEST_F(LayerColorDialog, FullOpenShowsTheStartingChannelsAndPreventFullOpenKeepsThemShut) {
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof(cc);
  cc.rgbResult = RGB(10, 20, 30);
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  std::vector<UINT> channels;
  EXPECT_FALSE(driven("颜色",
                      {[&](HWND d) {
                         // Hidden fields are left out, so a closed part gives a shorter list and
                         // fails the comparison with three channels.
                         for (int id : {kRed, kGreen, kBlue})
                           if (IsWindowVisible(GetDlgItem(d, id))) channels.push_back(GetDlgItemInt(d, id, nullptr, FALSE));
                         press(VK_ESCAPE);
                       }},
                      [&] { return ChooseColorA(&cc); }));
  EXPECT_EQ(channels, (std::vector<UINT>{10, 20, 30}));
  EXPECT_EQ(cc.rgbResult, RGB(10, 20, 30));  // a cancel leaves the colour

  cc.Flags = CC_RGBINIT | CC_PREVENTFULLOPEN;
  bool canOpen = true;
  EXPECT_FALSE(driven("颜色",
                      {[&](HWND d) {
                         canOpen = IsWindowEnabled(GetDlgItem(d, kOpenFull));
                         press(VK_ESCAPE);
                       }},
                      [&] { return ChooseColorA(&cc); }));
  EXPECT_FALSE(canOpen);
}

// Installs no handler, because the test calls pf::layerMessageBox directly.
class LayerMessageBox : public ::testing::Test {};

TEST_F(LayerMessageBox, TheKindsButtonsTheDefaultOneAndEscapeAsWindowsHasThem) {
  struct Case {
    UINT type;
    std::vector<int> buttons;  // present, in order
    int focused;
    int afterEscape;  // 0: Escape leaves the box up
    int answer;       // what Enter on the focused button gives
  } cases[] = {
      {MB_OK, {IDOK}, IDOK, IDOK, IDOK},
      {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK, IDCANCEL, IDOK},
      {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, 0, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL, IDCANCEL, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, {IDABORT, IDRETRY, IDIGNORE}, IDRETRY, 0, IDRETRY},
  };
  for (const Case& c : cases) {
    const pf::MessageBoxRecord box{nullptr, "new.RTF 已存在。\n要替换它吗?", "另存为", c.type};
    std::vector<int> present;
    int focused = 0;
    std::string text;
    // Calls withDialogSteps itself, since driven expects an empty queue and here Enter is left
    // over whenever Escape closes the box.
    const int answer = tq::withDialogSteps("另存为",
                              {[&](HWND d) {
                                 for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
                                   if (GetDlgItem(d, id)) present.push_back(id);
                                 focused = GetDlgCtrlID(GetFocus());
                                 char shown[128] = {};
                                 // Takes the first Static child as the text; none of the cases
                                 // asks for an icon.
                                 GetWindowTextA(FindWindowEx(d, nullptr, "Static", nullptr), shown, sizeof(shown));
                                 text = shown;
                                 press(VK_ESCAPE);
                               },
                               [&](HWND) { press(VK_RETURN); }},
                              [&] { return pf::layerMessageBox(box); });
    // Both lists are sorted, so what is compared is which buttons exist, not how they are placed.
    std::sort(present.begin(), present.end());
    std::vector<int> expected = c.buttons;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(present, expected) << c.type;
    EXPECT_EQ(focused, c.focused) << c.type;
    EXPECT_EQ(text, box.text);
    // With MB_OKCANCEL Escape already gives IDCANCEL. With MB_YESNO it does nothing, and Enter
    // then gives the focused IDNO.
    EXPECT_EQ(answer, c.afterEscape ? c.afterEscape : c.answer) << c.type;
    EXPECT_EQ(tq::dialogSteps().size(), c.afterEscape ? 1u : 0u);  // Escape ended it before Enter
    // A leftover Enter step would otherwise still be queued when the next case starts.
    tq::dialogSteps().clear();
  }
}

}  // namespace
