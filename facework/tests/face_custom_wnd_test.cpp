// The custom face page: its layout, a picture file chosen in the open dialog and a camera
// snapshot loaded into the editor and read back at 50 x 50, the turning and guide-line buttons,
// the message box for a file that is no picture, and dropping the picture.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CaptureDriverScript.h"
#include "FaceFixture.h"
#include "FaceItemCustomWnd.h"
#include "PictureFiles.h"
#include "Resource.h"
#include "pf/controls.h"

using namespace facework_test;

namespace {

namespace fs = std::filesystem;

// The page sits as a child at 0,0 of a visible popup host of the same 420 x 340, so page
// coordinates equal host coordinates when shownPixel reads the host. Tests set answer, press a
// button and then look at requests and at the page.
class FaceCustomWndTest : public FaceFixture {
 protected:
  CWnd host;
  CFaceItemCustomWnd page;
  // The process ID in the name keeps test processes running side by side out of each other's
  // files.
  fs::path folder = fs::temp_directory_path() / ("facework_page_" + std::to_string(getpid()));
  std::vector<pf::FileDialogRequest> requests;
  std::string answer;  // the path the open dialog answers, empty to cancel

  void SetUp() override {
    FaceFixture::SetUp();
    fs::create_directories(folder);
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 420, 340, nullptr, nullptr));
    ASSERT_TRUE(page.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 420, 340), &host, 300));
    // The handler captures this and stands in for the real dialog. It records each request, and
    // returning false for an empty answer plays the user's cancel.
    pf::setFileDialogHandler([this](const pf::FileDialogRequest& request, pf::FileDialogAnswer& result) {
      requests.push_back(request);
      result.path = answer;
      return !answer.empty();
    });
    pf::pumpUntilIdle();
  }
  void TearDown() override {
    // The handler holds a pointer to this fixture, so it has to go before the fixture does.
    pf::setFileDialogHandler({});
    // The driver script is not part of the fixture. Setting it back keeps a scripted still picture
    // from reaching the next test.
    CaptureDriverScriptNoDevice();
    host.DestroyWindow();
    fs::remove_all(folder);
    FaceFixture::TearDown();
  }
  CWnd& Item(int nID) { return *page.GetDlgItem(nID); }
  bool Visible(int nID) { return Item(nID).IsWindowVisible() != FALSE; }
  CRect ItemRect(int nID) {
    CRect rc;
    Item(nID).GetWindowRect(&rc);
    page.ScreenToClient(&rc);
    return rc;
  }
  void Press(int nID) {
    CRect rc;
    Item(nID).GetClientRect(&rc);
    click(Item(nID).GetSafeHwnd(), rc.Width() / 2, rc.Height() / 2);
  }
  // The picture is 240 x 160 and not square, so a quarter turn shows in its size as well as in its
  // colours.
  std::string PictureFile() {
    CImage picture;
    MakeQuadrants(picture, 240, 160);
    const fs::path path = folder / "face.png";
    EXPECT_EQ(picture.Save(path.c_str()), S_OK);
    return path.string();
  }
  // The four quadrants of the crop rendered at face size, as seen from its corners.
  bool CropShows(const COLORREF (&colours)[4], int nTolerance = 0) {
    // Colours are given as top left, top right, bottom left, bottom right: q % 2 picks the column
    // and q / 2 the row, so q = 2 samples (8, 42). The points lie well inside their quadrants,
    // away from the seams at 25 where scaling may blend.
    Canvas face(50, 50);
    page.DrawEditImage(face.DC(), 0, 0, 50, 50);
    for (int q = 0; q < 4; ++q)
      if (!Near(face.Pixel(q % 2 ? 42 : 8, q / 2 ? 42 : 8), colours[q], nTolerance)) return false;
    return true;
  }
};

TEST_F(FaceCustomWndTest, StartsWithTheTwoSourcesAndTheGuideTexts) {
  for (int nID : {IDC_FACE_TURN_LEFT, IDC_FACE_TURN_RIGHT, IDC_FACE_SHOW_VLINE, IDC_FACE_IMAGE_EDITOR})
    EXPECT_FALSE(Visible(nID)) << nID;
  EXPECT_TRUE(Visible(IDC_FACE_LOAD_PICTURE));
  EXPECT_TRUE(Visible(IDC_FACE_CAMERA));
  EXPECT_TRUE(page.IsNull());

  const CRect load = ItemRect(IDC_FACE_LOAD_PICTURE), camera = ItemRect(IDC_FACE_CAMERA);
  EXPECT_EQ(load.TopLeft(), CPoint(15, 8));
  EXPECT_EQ(load.Size(), CSize(96, 28));  // one frame of the strip
  // The load button ends at 15 + 96 = 111, and a gap of 10 puts the camera button at 121.
  EXPECT_EQ(camera.TopLeft(), CPoint(96 + 25, 8));
  const CRect left = ItemRect(IDC_FACE_TURN_LEFT), right = ItemRect(IDC_FACE_TURN_RIGHT),
              lines = ItemRect(IDC_FACE_SHOW_VLINE);
  // Three buttons of 28 and two gaps of 5 take 94 pixels, centred in 420: the first starts at (420
  // - 94) / 2 = 163, the others at 196 and 229. The last ends at 257, which leaves 163 on the
  // right as well.
  EXPECT_EQ(left, CRect((420 - 3 * 28 - 10) / 2, 340 - 27, (420 - 3 * 28 - 10) / 2 + 28, 340 - 27 + 22));
  EXPECT_EQ(right.left, left.right + 5);
  EXPECT_EQ(lines.left, right.right + 5);
  // The editor runs from 46 to 308, which leaves 5 pixels above the button row at 313.
  EXPECT_EQ(ItemRect(IDC_FACE_IMAGE_EDITOR), CRect(8, 28 + 18, 420 - 8, 28 + 18 + 340 - 28 - 22 - 28));

  // The background picture, and the first guide text on it.
  EXPECT_NE(shownPixel(host.GetSafeHwnd(), 31, 71), CSkinDialog::m_SkinAttribute.m_crBackGround);
  bool bText = false;
  // Which pixels a glyph covers depends on the font, so a small area is searched for one pixel of
  // the exact text colour, ending at the first hit.
  for (int x = 60; x < 120 && !bText; ++x)
    for (int y = 150; y < 165 && !bText; ++y)
      bText = shownPixel(host.GetSafeHwnd(), x, y) == CSkinDialog::m_SkinAttribute.m_crControlText;
  EXPECT_TRUE(bText);
}

TEST_F(FaceCustomWndTest, APictureFileIsLoadedTurnedAndCropped) {
  answer = PictureFile();
  Press(IDC_FACE_LOAD_PICTURE);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].save);
  EXPECT_EQ(requests[0].filters,
            (std::vector<std::pair<std::string, std::string>>{{"图像文件（*.BMP *.PNG *.JPG）", "*.BMP;*.PNG;*JPG"}}));
  EXPECT_FALSE(page.IsNull());
  for (int nID : {IDC_FACE_TURN_LEFT, IDC_FACE_TURN_RIGHT, IDC_FACE_SHOW_VLINE, IDC_FACE_IMAGE_EDITOR})
    EXPECT_TRUE(Visible(nID)) << nID;
  EXPECT_TRUE(CropShows(kQuadrants));

  Press(IDC_FACE_TURN_RIGHT);
  EXPECT_EQ(page.GetImageEditor().GetImageSize(), CSize(160, 240));
  // Turned clockwise, the old bottom left (2) comes to the top left and the old top left (0) to
  // the top right.
  EXPECT_TRUE(CropShows({kQuadrants[2], kQuadrants[0], kQuadrants[3], kQuadrants[1]}));
  // The first left turn undoes the right turn and the second goes a quarter further, so the old
  // top right (1) ends at the top left.
  Press(IDC_FACE_TURN_LEFT);
  Press(IDC_FACE_TURN_LEFT);
  EXPECT_TRUE(CropShows({kQuadrants[1], kQuadrants[3], kQuadrants[0], kQuadrants[2]}));

  // The guide lines are on once a picture is loaded, and the button toggles them.
  EXPECT_TRUE(page.GetImageEditor().GetVLineStatus());
  Press(IDC_FACE_SHOW_VLINE);
  EXPECT_FALSE(page.GetImageEditor().GetVLineStatus());

  answer.clear();  // cancelled: nothing changes
  Press(IDC_FACE_LOAD_PICTURE);
  EXPECT_FALSE(page.IsNull());
  EXPECT_TRUE(Visible(IDC_FACE_IMAGE_EDITOR));

  page.DestoryImage();
  EXPECT_TRUE(page.IsNull());
  for (int nID : {IDC_FACE_TURN_LEFT, IDC_FACE_TURN_RIGHT, IDC_FACE_SHOW_VLINE, IDC_FACE_IMAGE_EDITOR})
    EXPECT_FALSE(Visible(nID)) << nID;
}

TEST_F(FaceCustomWndTest, AFileThatIsNoPictureIsSaidInTheMessageBox) {
  // A good picture goes in first, so the hidden controls at the end show that a failed load also
  // takes the earlier picture off the page.
  answer = PictureFile();
  Press(IDC_FACE_LOAD_PICTURE);
  ASSERT_TRUE(Visible(IDC_FACE_IMAGE_EDITOR));

  answer = (folder / "broken.png").string();
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // page opens the file.
  std::ofstream(answer) << "no picture here";
  panekit_test::SeenBox box;
  StepRunner steps;
  // The message box is modal and holds up Press until it is answered, so the answering step has to
  // be set up beforehand.
  steps.Start({panekit_test::AnswerBox(&box, IDOK)});
  Press(IDC_FACE_LOAD_PICTURE);
  EXPECT_TRUE(steps.Done());
  EXPECT_EQ(box.title, "系统提示");
  EXPECT_EQ(box.text, CFaceItemCustomWnd::kLoadFailed);
  // The mask 0xF0 keeps the icon bits of the box type and leaves its button bits out of the
  // comparison.
  EXPECT_EQ(box.type & 0xF0u, static_cast<UINT>(MB_ICONSTOP));
  for (int nID : {IDC_FACE_TURN_LEFT, IDC_FACE_TURN_RIGHT, IDC_FACE_SHOW_VLINE, IDC_FACE_IMAGE_EDITOR})
    EXPECT_FALSE(Visible(nID)) << nID;
}

TEST_F(FaceCustomWndTest, ACameraSnapshotIsCroppedAtFaceSize) {
  // Bitmap rows are padded to a multiple of four bytes. Here 80 * 3 = 240 already fits; a width of
  // 81 would give 243, rounded up to 244.
  constexpr int kWidth = 80, kHeight = 60, kStride = (kWidth * 3 + 3) & ~3;
  std::vector<BYTE> rows(static_cast<size_t>(kStride) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const COLORREF c = QuadrantColor(x, y, kWidth, kHeight);
      // Rows are stored bottom up: the top line y = 0 goes to row 59, at byte 240 * 59 = 14160 of
      // 14400. Within a pixel the order is blue, green, red.
      BYTE* p = &rows[static_cast<size_t>(kStride) * (kHeight - 1 - y) + 3 * x];
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  CaptureDriverScriptStill(kWidth, kHeight, rows.data(), static_cast<DWORD>(rows.size()));
  StepRunner steps;
  // Both steps wait for the same dialog title, and their order matters: the snapshot is taken
  // first, then OK accepts it.
  steps.Start({OnWindow("视频拍摄", [](HWND hDialog) { return ClickItem(hDialog, IDC_CAMERA_TAKE); }),
               OnWindow("视频拍摄", [](HWND hDialog) { return ClickItem(hDialog, IDOK); })});
  Press(IDC_FACE_CAMERA);
  EXPECT_TRUE(steps.Done());
  EXPECT_FALSE(page.IsNull());
  EXPECT_EQ(page.GetImageEditor().GetImageSize(), CSize(kWidth, kHeight));
  for (int nID : {IDC_FACE_TURN_LEFT, IDC_FACE_TURN_RIGHT, IDC_FACE_SHOW_VLINE, IDC_FACE_IMAGE_EDITOR}) {
    EXPECT_TRUE(Visible(nID)) << nID;
    EXPECT_TRUE(Item(nID).IsWindowEnabled()) << nID;
  }
  // An upright result also proves the row order was respected; a flipped picture would show
  // quadrants 2, 3, 0, 1.
  EXPECT_TRUE(CropShows(kQuadrants));
  Press(IDC_FACE_TURN_LEFT);
  EXPECT_TRUE(CropShows({kQuadrants[1], kQuadrants[3], kQuadrants[0], kQuadrants[2]}));
}

TEST_F(FaceCustomWndTest, AClosedCameraLeavesThePageAsItWas) {
  CaptureDriverScriptNoDevice();
  StepRunner steps;
  // The close is posted, not sent, so the step returns before the dialog handles it and goes away.
  steps.Start({OnWindow("视频拍摄", [](HWND hDialog) { return PostMessage(hDialog, WM_CLOSE, 0, 0) != FALSE; })});
  Press(IDC_FACE_CAMERA);
  EXPECT_TRUE(steps.Done());
  EXPECT_TRUE(page.IsNull());
  EXPECT_FALSE(Visible(IDC_FACE_IMAGE_EDITOR));
}

}  // namespace
