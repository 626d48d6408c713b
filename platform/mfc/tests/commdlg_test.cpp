// CFileDialog and CColorDialog answered by the test: filters, the default extension, the
// question before replacing a file, and the colour's start and result.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pf/controls.h"
#include "pf/path.h"
#include "pf/user.h"

namespace {

TEST(CFileDialogTest, OpenAnswersTheChosenFileAndSeesTheFilters) {
  pf::FileDialogRequest seen;
  // The handler plays the user: it copies the request for later checks, fills in the answer and
  // returns true for OK. It captures seen by reference, so it must be replaced before seen goes
  // out of scope.
  pf::setFileDialogHandler([&seen](const pf::FileDialogRequest& request, pf::FileDialogAnswer& answer) {
    seen = request;
    answer.path = "\\photos\\face.png";
    answer.filterIndex = 1;
    return true;
  });
  // The filter string holds pairs of description and pattern split by '|' and closed by "||", so
  // this one yields a single filter.
  CFileDialog open(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "图像文件（*.BMP *.PNG *.JPG）|*.BMP;*.PNG;*JPG||");
  ASSERT_EQ(open.DoModal(), IDOK);
  EXPECT_FALSE(seen.save);
  EXPECT_FALSE(seen.readOnlyBoxShown);
  ASSERT_EQ(seen.filters.size(), 1u);
  EXPECT_EQ(seen.filters[0].first, "图像文件（*.BMP *.PNG *.JPG）");
  EXPECT_EQ(seen.filters[0].second, "*.BMP;*.PNG;*JPG");
  EXPECT_EQ(open.GetPathName(), "\\photos\\face.png");
  EXPECT_EQ(open.GetFileName(), "face.png");
  EXPECT_EQ(open.GetFileExt(), "png");
  EXPECT_EQ(open.GetFileTitle(), "face");

  // Returning false is a cancel, not an error, which is why CommDlgExtendedError stays 0.
  pf::setFileDialogHandler([](const pf::FileDialogRequest&, pf::FileDialogAnswer&) { return false; });
  EXPECT_EQ(open.DoModal(), IDCANCEL);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  // An empty handler removes the test's answer, which also keeps the handler from leaking into
  // later tests.
  pf::setFileDialogHandler({});
  EXPECT_EQ(open.DoModal(), IDCANCEL);  // nobody answers headless
}

TEST(CFileDialogTest, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
  // The process ID in the name keeps test runs that go on at the same time out of each other's
  // folder.
  const auto folder = std::filesystem::temp_directory_path() / ("tqsave." + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "log.RTF") << "old";
  std::string base;
  // The dialog answers with system paths, so the host's temporary folder is converted before the
  // handler builds file names on it.
  ASSERT_TRUE(pf::systemPathFromHost(folder.string(), base));
  int asked = 0;
  pf::setFileDialogHandler([&](const pf::FileDialogRequest& request, pf::FileDialogAnswer& answer) {
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.defaultExtension, "RTF");
    // First round: "\log" becomes log.RTF, which exists, so the question appears and IDNO sends
    // the user back to the dialog. Second round: "\new" becomes new.RTF, which does not exist, so
    // it is accepted. That makes asked 2.
    answer.path = base + (++asked == 1 ? "\\log" : "\\new");  // the first exists once ".RTF" is added
    return true;
  });
  pf::setMessageBoxAnswer(IDNO);
  CFileDialog save(FALSE, "RTF", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "信息文件(*.RTF)|*.RTF||");
  ASSERT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(pf::lastMessageBox().type, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
  EXPECT_EQ(save.GetFileName(), "new.RTF");

  // With the counter back at 0 the handler offers "\log" again. IDYES accepts the replacement in
  // the first round, so asked ends at 1.
  asked = 0;
  pf::setMessageBoxAnswer(IDYES);
  ASSERT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(save.GetFileName(), "log.RTF");
  // The message box answer and the dialog handler are global to the process, so both are reset for
  // the tests that follow.
  pf::setMessageBoxAnswer(0);
  pf::setFileDialogHandler({});
  std::filesystem::remove_all(folder);
}

TEST(CColorDialogTest, StartsAtTheInitialColourFullOpenAndAnswersTheChoice) {
  pf::ColorDialogRequest seen;
  pf::setColorDialogHandler([&seen](const pf::ColorDialogRequest& request, COLORREF& colour) {
    seen = request;
    colour = RGB(10, 20, 30);
    return true;
  });
  CColorDialog dialog(RGB(1, 2, 3), CC_FULLOPEN);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(seen.fullOpen);
  EXPECT_EQ(seen.initial, RGB(1, 2, 3));
  EXPECT_EQ(dialog.GetColor(), RGB(10, 20, 30));
  // A cancelled run must leave the colour of the last accepted one, so GetColor still gives 10,
  // 20, 30.
  pf::setColorDialogHandler([](const pf::ColorDialogRequest&, COLORREF&) { return false; });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.GetColor(), RGB(10, 20, 30));
  pf::setColorDialogHandler({});
}

}  // namespace
