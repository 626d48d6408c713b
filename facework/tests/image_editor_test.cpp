// The crop editor: fitting a picture and centring the frame, drawing under the veil, the grips
// by mouse (edges, corners, moving), turning, the crop read back at 50 x 50 from BMP, PNG and
// JPEG files, and an empty window.
#include "FaceFixture.h"
#include "ImageEditorControl.h"
#include "PictureFiles.h"

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

using namespace facework_test;

namespace {

namespace fs = std::filesystem;

// Keeps each notice as a pair (bLoadImage, bOperateImage) in order of arrival, so a test can check
// both how many came and what they said: a good load gives (true, false), a file that fails to
// load (false, false).
class RecordingEditorSink : public IImageEditorEvent {
 public:
  void OnEventImageChange(bool bLoadImage, bool bOperateImage) override { m_Events.emplace_back(bLoadImage, bOperateImage); }
  std::vector<std::pair<bool, bool>> m_Events;
};

// Opens the protected source picture to the tests by reference, so the turning test reads the very
// pixels the editor holds.
class InspectedEditor : public CImageEditorControl {
 public:
  CImage& Source() { return m_ImageSource; }
};

class ImageEditorTest : public FaceFixture {
 protected:
  CWnd host;
  InspectedEditor editor;
  RecordingEditorSink sink;

  void SetUp() override {
    FaceFixture::SetUp();
    // A bare popup has no border or caption, so host, editor and mouse points share one origin and
    // the numbers in the tests apply to all three.
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
    ASSERT_TRUE(editor.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 300), &host, 200));
    editor.SetImageEditorEvent(&sink);
  }
  void TearDown() override {
    // Takes the editor's window down with it, since a child window is destroyed with its parent,
    // and does so before the fixture's own clean-up.
    host.DestroyWindow();
    FaceFixture::TearDown();
  }
  // An ASSERT that fails in here leaves only this helper, and the calling test runs on.
  void Load(int nWidth, int nHeight) {
    CImage picture;
    MakeQuadrants(picture, nWidth, nHeight);
    ASSERT_TRUE(editor.LoadEditImage(picture));
    EXPECT_TRUE(picture.IsNull());  // taken over
  }
  // Presses at one point and releases at another. The move before the press puts the mouse on the
  // grip with no button held; the move after it carries MK_LBUTTON and does the dragging.
  void Drag(CPoint from, CPoint to) {
    HWND hwnd = editor.GetSafeHwnd();
    mouse(WM_MOUSEMOVE, hwnd, from.x, from.y);
    mouse(WM_LBUTTONDOWN, hwnd, from.x, from.y, MK_LBUTTON);
    mouse(WM_MOUSEMOVE, hwnd, to.x, to.y, MK_LBUTTON);
    mouse(WM_LBUTTONUP, hwnd, to.x, to.y);
  }
  // Reads from the host window, which the editor covers from (0, 0), so x and y are editor
  // coordinates as well.
  COLORREF Shown(int x, int y) { return shownPixel(host.GetSafeHwnd(), x, y); }
};

TEST_F(ImageEditorTest, APictureIsFittedAndTheFrameCentred) {
  EXPECT_TRUE(editor.IsNull());
  Load(400, 300);
  EXPECT_FALSE(editor.IsNull());
  // The smaller of 300 / 400 = 0.75 and 300 / 300 = 1 wins, so the whole picture fits the window.
  EXPECT_DOUBLE_EQ(editor.GetImageScale(), 0.75);
  EXPECT_EQ(editor.GetDisplaySize(), CSize(300, 225));
  // The side is four fifths of the shorter displayed side, 225 * 0.8 = 180, set around the
  // window's centre: 150 - 90 = 60 and 150 + 90 = 240.
  EXPECT_EQ(editor.GetCropFrame(), CRect(60, 60, 240, 240));
  EXPECT_EQ(sink.m_Events, (std::vector<std::pair<bool, bool>>{{true, false}}));
  // Displayed from y = 37: white above, the picture below.
  EXPECT_EQ(Shown(150, 36), RGB(255, 255, 255));
  // The picture's top row is (300 - 225) / 2 = 37, rounded down; the sample lies two rows below
  // it.
  EXPECT_NE(Shown(2, 39), RGB(255, 255, 255));

  CImage empty;
  // An empty picture is refused without a notice, so the count stays at the one from the first
  // load. A file that fails to load does send one.
  EXPECT_FALSE(editor.LoadEditImage(empty));
  EXPECT_EQ(sink.m_Events.size(), 1u);
}

TEST_F(ImageEditorTest, TheFrameShowsThePictureUnveiledWithGripsAndGuideLines) {
  Load(300, 300);  // scale 1: frame (30, 30)-(270, 270)
  // The pixel positions below are worked out from this frame, so the test stops here if it
  // differs.
  ASSERT_EQ(editor.GetCropFrame(), CRect(30, 30, 270, 270));
  EXPECT_EQ(Shown(100, 100), kQuadrants[0]);                      // inside: unveiled
  const COLORREF veiled = Shown(10, 100);                           // outside: under the veil
  EXPECT_LT(GetRValue(veiled), GetRValue(kQuadrants[0]));
  EXPECT_EQ(Shown(30, 100), CImageEditorControl::kFrameColor);     // the frame's left side
  // The right side of a CRect is exclusive, so the frame's last column is 269, not 270.
  EXPECT_EQ(Shown(269, 200), CImageEditorControl::kFrameColor);    // its right side
  // Two pixels outside the corner at (30, 30): the grip reaches beyond the frame.
  EXPECT_EQ(Shown(28, 28), CImageEditorControl::kFrameColor);      // the top-left grip
  EXPECT_EQ(Shown(150, 270), CImageEditorControl::kFrameColor);    // the bottom middle grip

  // Counts the pixels in the guide line's colour down one column, a third of the way across the
  // frame: 30 + 240 / 3 = 110. Rows 32 to 267 keep clear of the frame's own top and bottom lines.
  auto guidePixels = [&] {
    // Lets pending painting finish first; otherwise the count could come from the picture as it
    // was before the guide lines were switched.
    pf::pumpUntilIdle();
    auto surface = pf::gdi::windowSurface(host.GetSafeHwnd());
    int n = 0;
    for (int y = 32; y < 268; ++y) {
      const uint32_t p = surface->rawAt(30 + 80, y);
      // The surface holds red in bits 16 to 23 while a COLORREF holds it in the lowest byte, so
      // the channels are taken apart and put together again before comparing.
      n += RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) == CImageEditorControl::kVLineColor;
    }
    return n;
  };
  EXPECT_TRUE(editor.GetVLineStatus());
  const int nDots = guidePixels();
  EXPECT_GT(nDots, 40);
  EXPECT_LT(nDots, 236);  // dotted, not solid
  editor.SetVLineStatus(false);
  EXPECT_EQ(guidePixels(), 0);
}

TEST_F(ImageEditorTest, TheCursorTellsTheGripUnderIt) {
  Load(400, 300);  // frame (60, 60)-(240, 240)
  struct Case {
    CPoint point;
    LPCTSTR cursor;
  };
  // The points lie up to three pixels from the frame's lines, and (240, 240) is already outside
  // the half-open rectangle, yet each still counts as a grip. Opposite corners share a cursor.
  const Case cases[] = {{{61, 61}, IDC_SIZENWSE},  {{240, 240}, IDC_SIZENWSE}, {{239, 62}, IDC_SIZENESW},
                        {{62, 238}, IDC_SIZENESW}, {{150, 63}, IDC_SIZENS},    {{150, 237}, IDC_SIZENS},
                        {{63, 150}, IDC_SIZEWE},   {{237, 150}, IDC_SIZEWE},   {{150, 150}, IDC_SIZEALL}};
  for (const Case& c : cases) {
    mouse(WM_MOUSEMOVE, editor.GetSafeHwnd(), c.point.x, c.point.y);
    // Comparing handles works because LoadCursor returns the same shared handle each time for a
    // system cursor.
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, c.cursor)) << c.point.x << "," << c.point.y;
  }
}

TEST_F(ImageEditorTest, GripsResizeTheSquareInsideThePicture) {
  struct Case {
    const char* name;
    CPoint from, to;
    CRect frame;
  };
  // An edge grip holds the opposite edge and spreads the new side evenly about the middle of the
  // other axis. With the left edge at 100 the side is 240 - 100 = 140, so the frame runs from 150
  // - 70 = 80 to 150 + 70 = 220. A corner grip holds the opposite corner: for the bottom-left one,
  // (240, 60) leaves 262 - 60 = 202 downwards, so the left side stops at 240 - 202 = 38.
  const Case cases[] = {
      // The right edge past the picture: stopped at X1, then by the height of [37, 262].
      {"right edge", {240, 150}, {1000, 150}, {60, 38, 284, 262}},
      {"left edge", {60, 150}, {100, 150}, {100, 80, 240, 220}},
      {"bottom edge", {150, 240}, {150, 250}, {55, 60, 245, 250}},
      // Past the top: from the anchor (150, 240) up to Y0, half of the odd side on each hand.
      {"top edge past the picture", {150, 60}, {150, 0}, {49, 37, 251, 240}},
      // The top-left corner dragged across its anchor (240, 240): flipped, square, stopped at Y1.
      {"corner across", {61, 61}, {280, 250}, {240, 240, 262, 262}},
      {"bottom-left corner", {60, 240}, {20, 280}, {38, 60, 240, 262}},
      {"moved right to the edge", {150, 150}, {250, 150}, {120, 60, 300, 240}},
      {"moved up to the edge", {150, 150}, {150, 50}, {60, 37, 240, 217}},
  };
  for (const Case& c : cases) {
    // Loading again puts the frame back to (60, 60)-(240, 240), where every case starts; its
    // notice is then cleared so that only the drag's is counted.
    Load(400, 300);
    sink.m_Events.clear();
    Drag(c.from, c.to);
    EXPECT_EQ(editor.GetCropFrame(), c.frame) << c.name;
    const CRect frame = editor.GetCropFrame();
    // An odd side cannot be halved evenly: the top edge case is 240 - 37 = 203 high but 2 * 101 =
    // 202 wide.
    EXPECT_LE(std::abs(frame.Width() - frame.Height()), 1) << c.name;
    EXPECT_GE(frame.top, 37) << c.name;
    EXPECT_LE(frame.bottom, 262) << c.name;
    EXPECT_EQ(sink.m_Events, (std::vector<std::pair<bool, bool>>{{true, false}})) << c.name;
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

// Each pixel's colour names its place, red for the column and green for the row, so a swapped or
// mirrored pixel shows up. Unequal sides also reveal a turn that forgets to exchange width and
// height.
TEST_F(ImageEditorTest, TurningMapsEveryPixelAndRefitsThePicture) {
  CImage picture;
  ASSERT_TRUE(picture.Create(3, 2, 32));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) picture.SetPixel(x, y, RGB(10 + 40 * x, 100 + 50 * y, 7));
  ASSERT_TRUE(editor.LoadEditImage(picture));
  editor.SetRoundImage(1);  // clockwise: (row i, column j) -> (row j, column H - 1 - i)
  ASSERT_EQ(editor.GetImageSize(), CSize(2, 3));
  // For example the pixel at row 0, column 2, coloured (90, 100, 7), must land at x = 2 - 1 - 0 =
  // 1, y = 2.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(editor.Source().GetPixel(2 - 1 - i, j), RGB(10 + 40 * j, 100 + 50 * i, 7));
  editor.SetRoundImage(0);  // and back
  ASSERT_EQ(editor.GetImageSize(), CSize(3, 2));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(editor.Source().GetPixel(x, y), RGB(10 + 40 * x, 100 + 50 * y, 7));
  editor.SetRoundImage(0);  // counter-clockwise: (row i, column j) -> (row W - 1 - j, column i)
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(editor.Source().GetPixel(i, 3 - 1 - j), RGB(10 + 40 * j, 100 + 50 * i, 7));

  Load(400, 300);
  sink.m_Events.clear();
  // Moves the frame off centre, to (110, 60)-(290, 240), so that finding it at (60, 60) afterwards
  // proves the turn set it anew.
  Drag({150, 150}, {200, 150});
  editor.SetRoundImage(1);
  EXPECT_EQ(editor.GetImageSize(), CSize(300, 400));
  EXPECT_EQ(editor.GetDisplaySize(), CSize(225, 300));
  EXPECT_EQ(editor.GetCropFrame(), CRect(60, 60, 240, 240));
  EXPECT_EQ(sink.m_Events.back(), std::make_pair(true, false));
}

TEST_F(ImageEditorTest, PictureFilesAreCroppedAndRenderedAtFaceSize) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("facework_editor_" + std::to_string(getpid()));
  fs::create_directories(folder);
  CImage picture;
  MakeQuadrants(picture, 300, 300);
  struct Case {
    std::string file;
    int nTolerance;
  };
  // BMP and PNG keep colours exactly, so they allow no difference; JPEG is lossy. The last name
  // tries the long extension in capitals.
  const Case cases[] = {{"q.bmp", 0}, {"q.png", 0}, {"q.jpg", 12}, {"Q.JPEG", 12}};
  ASSERT_EQ(picture.Save((folder / "q.bmp").c_str()), S_OK);
  ASSERT_EQ(picture.Save((folder / "q.png").c_str()), S_OK);
  ASSERT_TRUE(WriteJpeg((folder / "q.jpg").string(), 300, 300));
  ASSERT_TRUE(WriteJpeg((folder / "Q.JPEG").string(), 300, 300));
  for (const Case& c : cases) {
    ASSERT_TRUE(editor.LoadEditImage((folder / c.file).c_str())) << c.file;
    Canvas face(50, 50);
    editor.DrawEditImage(face.DC(), 0, 0, 50, 50);
    // q counts the quadrants row by row, so q = 2 is read at (10, 40), bottom left. The samples
    // lie 15 pixels from the middle lines, well away from blended colours.
    for (int q = 0; q < 4; ++q)
      EXPECT_TRUE(Near(face.Pixel(q % 2 ? 40 : 10, q / 2 ? 40 : 10), kQuadrants[q], c.nTolerance)) << c.file << " " << q;
  }
  // A turned crop: the top-left quadrant now shows what was bottom-left.
  editor.SetRoundImage(1);
  // The editor still holds the last file of the loop, a JPEG, hence the tolerance of 12 below.
  Canvas turned(50, 50);
  editor.DrawEditImage(turned.DC(), 0, 0, 50, 50);
  EXPECT_TRUE(Near(turned.Pixel(10, 10), kQuadrants[2], 12));
  EXPECT_TRUE(Near(turned.Pixel(40, 40), kQuadrants[1], 12));

  // A file that is not a picture leaves the editor as it was and says so.
  std::ofstream(folder / "bad.png") << "not a picture";
  sink.m_Events.clear();
  EXPECT_FALSE(editor.LoadEditImage((folder / "bad.png").c_str()));
  EXPECT_FALSE(editor.LoadEditImage((folder / "missing.bmp").c_str()));
  // One notice for the file that cannot be decoded and one for the file that is not there.
  EXPECT_EQ(sink.m_Events, (std::vector<std::pair<bool, bool>>{{false, false}, {false, false}}));
  EXPECT_EQ(editor.GetImageSize(), CSize(300, 300));
  fs::remove_all(folder);
}

TEST_F(ImageEditorTest, DestroyingThePictureEmptiesTheEditor) {
  Load(400, 300);
  EXPECT_TRUE(editor.DestoryImage());
  EXPECT_TRUE(editor.IsNull());
  EXPECT_EQ(editor.GetCropFrame(), CRect(0, 0, 0, 0));
  // With no picture the scale goes back to 1, not 0.
  EXPECT_DOUBLE_EQ(editor.GetImageScale(), 1.0);
  EXPECT_EQ(editor.GetDisplaySize(), CSize(0, 0));
  Canvas face(50, 50);
  editor.DrawEditImage(face.DC(), 0, 0, 50, 50);
  EXPECT_TRUE(face.AllPixels(RGB(255, 255, 255)));
  EXPECT_EQ(Shown(150, 150), RGB(255, 255, 255));
}

TEST_F(ImageEditorTest, AnEmptyWindowDrawsNoCrop) {
  // Shrinks the window before loading: the load still succeeds, but the picture is displayed at 0
  // x 0 and there is no area to crop from.
  editor.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOZORDER);
  Load(400, 300);
  EXPECT_EQ(editor.GetDisplaySize(), CSize(0, 0));
  Canvas face(50, 50);
  editor.DrawEditImage(face.DC(), 0, 0, 50, 50);
  EXPECT_TRUE(face.AllPixels(RGB(255, 255, 255)));
  editor.SetRoundImage(1);
  // Nothing is compared from here on; turning and painting with no area only have to run through.
  editor.RedrawWindow();
  pf::pumpUntilIdle();
}

}  // namespace
