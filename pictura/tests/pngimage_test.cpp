// PNG pictures with GDI+ (no drawing engine), and the ANSI-to-UTF-16 helpers of the engine calls.
#include "AnsiToWide.h"
#include "PicturaTesting.h"
#include "PngImage.h"
#include "PngImageEx.h"

#include <cstdlib>
#include <fstream>

namespace {

using namespace pictura_test;

// The alpha picture (4 × 4, columns of alpha 255, 128, 0, 255 over RGB(200, 100, 0)) as a file.
std::string pictureFile() {
  // The resource bytes belong to the loaded module and are not freed here.
  HRSRC resource = FindResource(programModule(), "ALPHA_PNG", "PNG");
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(programModule(), resource)));
  const std::string path = std::string(std::getenv("TQ_TEST_HOME")) + "/alpha.png";
  // The file is written anew on each call and closed at the end of the statement, so the caller
  // can open the path at once.
  std::ofstream(path, std::ios::binary).write(bytes, SizeofResource(programModule(), resource));
  return path;
}

TEST(Pictures, LoadFromAFileAndAResource) {
  CPngImage file;
  EXPECT_TRUE(file.IsNull());
  EXPECT_EQ(file.GetWidth(), 0);
  ASSERT_TRUE(file.LoadImageA(pictureFile().c_str()));
  EXPECT_FALSE(file.IsNull());
  EXPECT_EQ(file.GetWidth(), 4);
  EXPECT_EQ(file.GetHeight(), 4);

  CPngImage theirs;
  // Both modules hold a picture named ALPHA_PNG; the width of 2 instead of 4 shows that the module
  // passed in is the one searched.
  ASSERT_TRUE(theirs.LoadImageA(probeModule(), "ALPHA_PNG"));
  EXPECT_EQ(theirs.GetWidth(), 2);
  CPngImage missing;
  EXPECT_FALSE(missing.LoadImageA(programModule(), "NO_SUCH_PNG"));
  EXPECT_TRUE(missing.IsNull());
  EXPECT_FALSE(missing.LoadImageA("no such file.png"));
  EXPECT_EQ(missing.GetHeight(), 0);
  tq::Canvas canvas(4, 4);
  // Drawing without a picture returns false, so callers need no IsNull check first.
  EXPECT_FALSE(missing.DrawImage(CDC::FromHandle(canvas.dc), 0, 0));
  EXPECT_FALSE(missing.AlphaDrawImage(CDC::FromHandle(canvas.dc), 0, 0, 4, 4, 0, 0, 9));
}

// A load over a held picture fails and leaves the old one in place, so code that swaps pictures
// has to call DestroyImage first. The bound class keeps the same rule, here across a resource load
// and a file load.
TEST(Pictures, AHeldPictureRefusesASecondLoadUntilDestroyed) {
  CPngImage image;
  ASSERT_TRUE(image.LoadImageA(programModule(), "ALPHA_PNG"));
  EXPECT_FALSE(image.LoadImageA(probeModule(), "ALPHA_PNG"));
  EXPECT_EQ(image.GetWidth(), 4);  // the old picture is kept
  EXPECT_TRUE(image.DestroyImage());
  EXPECT_TRUE(image.IsNull());
  ASSERT_TRUE(image.LoadImageA(probeModule(), "ALPHA_PNG"));
  EXPECT_EQ(image.GetWidth(), 2);

  CPngImageEx bound;
  // Without the engine the bound class accepts a null window.
  ASSERT_TRUE(bound.LoadImageA(nullptr, programModule(), "ALPHA_PNG"));
  EXPECT_FALSE(bound.LoadImageA(nullptr, pictureFile().c_str()));
  EXPECT_EQ(bound.GetHeight(), 4);
}

TEST(Pictures, AlphaDrawsMatchTheirPlainForms) {
  CPngImage image;
  ASSERT_TRUE(image.LoadImageA(programModule(), "ALPHA_PNG"));
  // Each draw gets a fresh canvas with the same background, so two results can be compared pixel
  // by pixel.
  auto draw = [&](auto&& how) {
    tq::Canvas canvas(8, 8, bgr(kBackground));
    EXPECT_TRUE(how(CDC::FromHandle(canvas.dc)));
    return colours(canvas);
  };
  const auto plain = draw([&](CDC* dc) { return image.DrawImage(dc, 2, 2); });
  // The picture's corner is at 2, 2 on a canvas 8 wide, so its columns 0 to 3 are canvas columns 2
  // to 5.
  EXPECT_EQ(plain[2 * 8 + 2], 0xC86400u);          // opaque column
  EXPECT_EQ(plain[2 * 8 + 4], bgr(kBackground));   // transparent column
  EXPECT_NE(plain[2 * 8 + 3], bgr(kBackground));   // half transparent
  EXPECT_EQ(draw([&](CDC* dc) { return image.AlphaDrawImage(dc, 2, 2, 255); }), plain);
  const auto none = draw([&](CDC* dc) { return image.AlphaDrawImage(dc, 2, 2, 0); });
  for (uint32_t p : none) EXPECT_EQ(p, bgr(kBackground));
  // The form without a source size takes the destination's, 4 by 4 here, and so equals the longer
  // form.
  EXPECT_EQ(draw([&](CDC* dc) { return image.AlphaDrawImage(dc, 1, 1, 4, 4, 0, 0, 4, 4, 140); }),
            draw([&](CDC* dc) { return image.AlphaDrawImage(dc, 1, 1, 4, 4, 0, 0, 140); }));
  const auto part = draw([&](CDC* dc) { return image.DrawImage(dc, 0, 0, 1, 4, 3, 0); });
  EXPECT_EQ(part[0], 0xC86400u);  // the source column 3 at the destination column 0
  EXPECT_EQ(part[1], bgr(kBackground));
  // Stretched from 4 to 8, each source column covers two: column 1 shows the opaque source column
  // 0, and column 5 the transparent column 2.
  const auto stretched = draw([&](CDC* dc) { return image.DrawImage(dc, 0, 0, 8, 8, 0, 0, 4, 4); });
  EXPECT_EQ(stretched[1], 0xC86400u);
  EXPECT_EQ(stretched[5], bgr(kBackground));
}

TEST(Pictures, BoundTwinWorksWithGdiplusWithoutTheEngine) {
  CPngImageEx bound;
  EXPECT_TRUE(bound.IsNull());
  ASSERT_TRUE(bound.LoadImageA(nullptr, pictureFile().c_str()));
  tq::Canvas canvas(8, 8, bgr(kBackground));
  // Without the engine the DC passed in is the target, the opposite of what the bound class does
  // when the engine draws for it.
  EXPECT_TRUE(bound.DrawImage(CDC::FromHandle(canvas.dc), 0, 0));
  EXPECT_EQ(canvas.at(0, 0) & 0xFFFFFF, 0xC86400u);
  EXPECT_TRUE(bound.DestroyImage());
  EXPECT_TRUE(bound.IsNull());
  EXPECT_FALSE(bound.LoadImageA(nullptr, programModule(), "NO_SUCH_PNG"));
}

// Reads up to the first zero, so the comparisons also depend on the text in the buffer being
// terminated.
std::u16string bufferText(const D2DCHAR* buffer) { return std::u16string(buffer); }

TEST(WideText, AnsiTextsConvertWithTheirCharacters) {
  EXPECT_EQ(AnsiToWide("PNG"), L"PNG");
  // The two characters must come out as two UTF-16 units, not one for each byte.
  EXPECT_EQ(AnsiToWide("宋体"), L"\u5B8B\u4F53");
  EXPECT_EQ(AnsiToWide(nullptr), L"");
  // A resource number travels in the pointer itself and points at no text, so it has to be
  // recognised before anything is read through it.
  EXPECT_EQ(AnsiToWide(MAKEINTRESOURCE(100)), L"");

  D2DCHAR buffer[D2D_BUFFER_CHARS] = {};
  EXPECT_TRUE(AnsiToWideBuffer("a宋体", buffer));
  EXPECT_EQ(bufferText(buffer), u"a\u5B8B\u4F53");
  // 130 units of two bytes: 129 characters and the final zero.
  static_assert(sizeof(buffer) == 260);
}

TEST(WideText, TextsLongerThanTheBufferAreRefusedOrCutOnACharacter) {
  const std::string fits(129, 'x');
  D2DCHAR buffer[D2D_BUFFER_CHARS] = {};
  EXPECT_TRUE(AnsiToWideBuffer(fits.c_str(), buffer));
  EXPECT_EQ(bufferText(buffer).size(), 129u);
  EXPECT_EQ(buffer[D2D_BUFFER_CHARS - 1], 0);

  D2DCHAR refused[D2D_BUFFER_CHARS] = {};
  // By default one character too many refuses the whole text, so a shortened name can never be
  // looked up in place of the real one.
  EXPECT_FALSE(AnsiToWideBuffer((fits + "y").c_str(), refused));
  EXPECT_EQ(refused[0], 0);  // nothing written
  EXPECT_FALSE(AnsiToWideBuffer(MAKEINTRESOURCE(100), refused));

  std::string chinese;
  for (int i = 0; i < 130; ++i) chinese += "宋";
  D2DCHAR cut[D2D_BUFFER_CHARS] = {};
  // With the third argument true the text is cut instead. 131 characters are shortened to 129, the
  // "x" and 128 Chinese ones, and the call still returns true.
  EXPECT_TRUE(AnsiToWideBuffer(("x" + chinese).c_str(), cut, true));
  EXPECT_EQ(bufferText(cut), u"x" + std::u16string(128, u'\u5B8B'));
}

}  // namespace
