// The face service: system faces cut out of the sheet in their normal and offline forms, custom
// faces drawn from memory and greyed, the frame states, and the component made by name.
#include "FaceFixture.h"

#include "ComponentHelper.h"
#include "FaceworkModule.h"
#include "PngImage.h"

#include <vector>

using namespace facework_test;

namespace {

// Ten columns of faces, each face two cells high (normal above offline), make 100 faces out of a
// sheet of 500 x 1000.
constexpr int kSheetColumns = 10;
constexpr int kSheetFaces = 100;

// Adds a reference copy of the sheet to the fixture, so a drawn face can be compared pixel by
// pixel with the place it was cut from.
class FaceItemControlTest : public FaceFixture {
 protected:
  // The whole face sheet drawn on white, to compare faces against.
  Canvas sheet{kSheetColumns * FACE_ITEM_CX, kSheetFaces / kSheetColumns * 2 * FACE_ITEM_CY};

  void SetUp() override {
    FaceFixture::SetUp();
    CPngImage image;
    ASSERT_TRUE(image.LoadImageA(FaceworkInstance(), CFaceItemControl::kFaceImageName));
    // The canvas is sized from the constants, not from the image. Another width would shift the
    // cells and make the comparisons below meaningless.
    ASSERT_EQ(image.GetWidth(), kSheetColumns * FACE_ITEM_CX);
    image.DrawImage(sheet.DC(), 0, 0);
  }
};

TEST_F(FaceItemControlTest, CountsSizeAndAvatarResourceComeFromTheSheet) {
  EXPECT_EQ(faces.GetFaceCount(), kSheetFaces);
  CSize size;
  faces.GetFaceItemSize(size);
  EXPECT_EQ(size, CSize(50, 50));
  tagAvatarResource resource{};
  faces.GetAvatarResource(resource);
  EXPECT_STREQ(resource.pszResource, "USER_FACE_IMAGE");
  EXPECT_EQ(resource.hResInstance, FaceworkInstance());
}

// A face takes 50 x 100 pixels, and both divisions drop the remainder: 520 x 1099 gives 10 columns
// and 10 rows, hence 100, while a height of 99 has no room for an offline twin and gives 0. The
// count depends on the two numbers alone, so no fixture is needed.
TEST(FaceSheet, CountsWholeCellsOnly) {
  struct Case {
    int nWidth, nHeight;
    WORD wFaces;
  };
  for (const Case& c : {Case{500, 1000, 100}, Case{500, 1050, 100}, Case{520, 1099, 100}, Case{500, 99, 0},
                        Case{49, 1000, 0}, Case{50, 100, 1}, Case{0, 0, 0}})
    EXPECT_EQ(FaceSheetFaceCount(c.nWidth, c.nHeight), c.wFaces) << c.nWidth << " x " << c.nHeight;
}

TEST_F(FaceItemControlTest, SystemFacesComeFromTheirCellNormalAboveOffline) {
  struct Case {
    WORD wFaceID;
    int xSource, ySource;  // the normal face; the offline one is 50 lower
  };
  // The source is x = ID % 10 * 50 and y = ID / 10 * 100, so face 13 lies at (150, 100) and face
  // 99 at (450, 900).
  for (const Case& c : {Case{0, 0, 0}, Case{13, 150, 100}, Case{99, 450, 900},
                        Case{kSheetFaces, 0, 0} /* beyond the sheet: face 0 */}) {
    Canvas normal(60, 60), offline(60, 60);
    faces.DrawFaceNormal(normal.DC(), 5, 7, c.wFaceID);
    faces.DrawFaceOffLine(offline.DC(), 5, 7, c.wFaceID);
    EXPECT_TRUE(normal.SameBlock(5, 7, sheet, c.xSource, c.ySource, 50, 50)) << c.wFaceID;
    EXPECT_TRUE(offline.SameBlock(5, 7, sheet, c.xSource, c.ySource + 50, 50, 50)) << c.wFaceID;
    // One pixel left of the face, then one right of its last row (5 + 50 = 55, 7 + 49 = 56): both
    // stay white, so nothing spills past the 50 x 50 target.
    EXPECT_EQ(normal.Pixel(4, 7), RGB(255, 255, 255));
    EXPECT_EQ(normal.Pixel(55, 56), RGB(255, 255, 255));
  }
  // The offline twin really is another picture.
  Canvas normal(50, 50), offline(50, 50);
  faces.DrawFaceNormal(normal.DC(), 0, 0, WORD(13));
  faces.DrawFaceOffLine(offline.DC(), 0, 0, WORD(13));
  EXPECT_FALSE(normal.SameBlock(0, 0, offline, 0, 0, 50, 50));
}

TEST_F(FaceItemControlTest, StretchedSystemFacesScaleTheSamePiece) {
  Canvas natural(50, 50), same(50, 50), doubled(100, 100);
  faces.DrawFaceNormal(natural.DC(), 0, 0, WORD(13));
  // Stretching to the natural size has to give the same pixels as the plain call.
  faces.DrawFaceNormal(same.DC(), 0, 0, 50, 50, WORD(13));
  faces.DrawFaceOffLine(doubled.DC(), 0, 0, 100, 100, WORD(13));
  EXPECT_TRUE(natural.SameBlock(0, 0, same, 0, 0, 50, 50));
  // The middle of the face, where neighbouring sheet pixels are alike, scales to the same colours.
  EXPECT_EQ(doubled.Pixel(49, 51), sheet.Pixel(150 + 24, 150 + 25));
  EXPECT_EQ(doubled.Pixel(2, 2), RGB(255, 255, 255));  // the cell's transparent corner
}

TEST_F(FaceItemControlTest, CustomFacesAreCopiedOpaquelyFirstPixelTopLeft) {
  std::vector<DWORD> face = PositionFace();
  // The pixel reads 0x00RRGGBB, the reverse of a COLORREF, so 0x102030 has to come out as
  // RGB(0x10, 0x20, 0x30).
  face[0] = 0xFF102030;  // the top byte is not drawn
  Canvas canvas(60, 60, RGB(9, 9, 9));
  faces.DrawFaceNormal(canvas.DC(), 3, 4, face.data());
  EXPECT_EQ(canvas.Pixel(3, 4), RGB(0x10, 0x20, 0x30));
  // Pixels run row by row from the top: index 1234 is column 34 of row 24, and 2499 is the last
  // pixel at (49, 49).
  for (int i : {1, 49, 50, 1234, 2499})
    EXPECT_EQ(canvas.Pixel(3 + i % 50, 4 + i / 50), PixelColor(face[i])) << i;
  // Just left of the face and just past its bottom right corner (3 + 50, 4 + 50) the background
  // stays.
  EXPECT_EQ(canvas.Pixel(2, 4), RGB(9, 9, 9));
  EXPECT_EQ(canvas.Pixel(53, 54), RGB(9, 9, 9));

  Canvas stretched(100, 100);
  faces.DrawFaceNormal(stretched.DC(), 0, 0, 100, 100, face.data());
  // At double size each target coordinate is halved: (99, 99) reads (49, 49), and (21, 41) reads
  // column 10 of row 20.
  EXPECT_EQ(stretched.Pixel(99, 99), PixelColor(face[2499]));
  EXPECT_EQ(stretched.Pixel(21, 41), PixelColor(face[20 * 50 + 10]));
}

TEST_F(FaceItemControlTest, OfflineCustomFacesAreGreyedByTheLuminanceWeights) {
  struct Case {
    DWORD dwPixel;
    BYTE cbGrey;
  };
  // The values fit weights of 0.30, 0.59 and 0.11 with the fraction cut off: pure red is 76.5 and
  // gives 76, green 150.45 gives 150, blue 28.05 gives 28. For 0x102030 the sum is 4.8 + 18.88 +
  // 5.28.
  const Case cases[] = {{0x00FF0000, 76},  {0x000000FF, 28}, {0x0000FF00, 150},
                        {0x00FFFFFF, 255}, {0x00000000, 0}, {0xAA102030, 28}};  // 28.96 truncated
  // Multiplying by 0x010101 repeats the grey in the three colour bytes, 28 becoming 0x1C1C1C, and
  // leaves the top byte zero, so the 0xAA of the last case must be gone.
  for (const Case& c : cases) EXPECT_EQ(OffLineFacePixel(c.dwPixel), c.cbGrey * 0x010101u) << std::hex << c.dwPixel;

  std::vector<DWORD> red(FACE_ITEM_PIXELS, 0x00FF0000);
  // Only the last pixel is blue, so its own grey at (49, 49) shows that the conversion reaches the
  // end of the array.
  red[FACE_ITEM_PIXELS - 1] = 0x000000FF;
  Canvas natural(50, 50), stretched(25, 25);
  faces.DrawFaceOffLine(natural.DC(), 0, 0, red.data());
  faces.DrawFaceOffLine(stretched.DC(), 0, 0, 25, 25, red.data());
  EXPECT_EQ(natural.Pixel(0, 0), RGB(76, 76, 76));
  EXPECT_EQ(natural.Pixel(49, 49), RGB(28, 28, 28));
  EXPECT_EQ(stretched.Pixel(10, 10), RGB(76, 76, 76));
}

TEST_F(FaceItemControlTest, FramesDrawTheirThirdOfTheSheetAroundTheFace) {
  CPngImage frames;
  ASSERT_TRUE(frames.LoadImageA(FaceworkInstance(), CFaceItemControl::kFaceFrameName));
  // The frame sheet holds three cells side by side, and the state picks the one that starts at
  // state * nCell.
  const int nCell = frames.GetWidth() / 3, nHeight = frames.GetHeight();
  Canvas sheetFrames(frames.GetWidth(), nHeight);
  frames.DrawImage(sheetFrames.DC(), 0, 0);
  for (BYTE state : {0, 1, 2}) {
    Canvas canvas(100, 100);
    faces.DrawFaceItemFrame(canvas.DC(), 20, 30, state);
    // The frame is placed 4 left of and 5 above the face position: a face at (20, 30) has its
    // frame at (16, 25).
    EXPECT_TRUE(canvas.SameBlock(16, 25, sheetFrames, state * nCell, 0, nCell, nHeight)) << int(state);
    EXPECT_EQ(canvas.Pixel(15, 25), RGB(255, 255, 255));
    EXPECT_EQ(canvas.Pixel(16 + nCell, 25), RGB(255, 255, 255));
  }
  Canvas none(100, 100);
  // State 3 has no cell on the sheet, and nothing may be drawn for it.
  faces.DrawFaceItemFrame(none.DC(), 20, 30, 3);
  EXPECT_TRUE(none.AllPixels(RGB(255, 255, 255)));
}

TEST_F(FaceItemControlTest, TheFirstInstanceIsTheProcesssOne) {
  {
    // The fixture's faces object exists already, so a later one must not take its place, and its
    // destruction at the end of the block must not clear the registration either.
    CFaceItemControl second;
    EXPECT_EQ(CFaceItemControl::GetInstance(), &faces);
  }
  EXPECT_EQ(CFaceItemControl::GetInstance(), &faces);
}

// Runs without the fixture, so the instance made by the component helper is the one GetInstance
// answers.
TEST(FaceItemComponent, IsMadeByNameAndAnswersItsInterfaces) {
  ComponentHelper<IFaceItemControl> helper(IID_IFaceItemControl, VER_IFaceItemControl, FACEWORK_MODULE_NAME,
                                           FACE_ITEM_CONTROL_CREATE_PROC);
  ASSERT_TRUE(helper.CreateInstance()) << helper.GetErrorDescribe();
  EXPECT_EQ(helper->GetFaceCount(), kSheetFaces);
  // The cast to the interface is needed before comparing, since a base class part may lie at
  // another address than the whole object.
  EXPECT_EQ(static_cast<IFaceItemControl*>(CFaceItemControl::GetInstance()), helper.GetInterface());
  EXPECT_NE(helper->QueryInterface(IID_IUnknownEx, VER_IUnknownEx), nullptr);
  // An interface asked for under a version that does not fit is answered with null, although its
  // ID is known.
  EXPECT_EQ(helper->QueryInterface(IID_IFaceItemControl, MakeInterfaceVersion(6, 2, 1, 0)), nullptr);

  ComponentHelper<IFaceItemControl> wrong(IID_IUnknownEx, MakeInterfaceVersion(7, 1, 1, 0), FACEWORK_MODULE_NAME,
                                          FACE_ITEM_CONTROL_CREATE_PROC);
  EXPECT_FALSE(wrong.CreateInstance());
}

}  // namespace
