// With the drawing engine loaded (this program lies beside it): what reaches the engine from
// each class, texts broken into lines and cut, names and paths too long for its buffers, and
// the bridge's life.
#include "BitImage.h"
#include "BitImageEx.h"
#include "DFontEx.h"
#include "Flatdraw.h"
#include "PicturaTesting.h"
#include "PngImage.h"
#include "PngImageEx.h"

#include <cstdlib>
#include <fstream>
#include <regex>

namespace {

using namespace pictura_test;
using Calls = std::vector<std::string>;

const std::string kLongName = "LONG_" + std::string(135, 'N');  // 140 characters: beyond the engine's 129

// Fixture for the tests that need a loaded engine. record.take() hands over the calls made since
// the previous take() and empties the record, so each expected list holds just what happened in
// between, and a test that wants to ignore its setup calls take() once and drops the result.
class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(record.present());
    // Asking for the bridge is what gets the engine loaded; a null here stops the test before its
    // body can pass through the GDI fallback unnoticed.
    ASSERT_NE(CFlatdraw::GetFlatdraw(), nullptr);
    record.take();
  }
  // The calls of one drawing, without the bracketing BeginDraw and EndDraw.
  template <class Draw>
  Calls whileDrawing(Draw&& drawing) {
    // BeginDraw makes the window the current one until EndDraw clears it, and an image loaded
    // without a window is drawn by the engine into that current window.
    EXPECT_TRUE(CFlatdraw::BeginDraw(window.wnd()));
    EXPECT_EQ(CFlatdraw::GetCurrentWnd(), window.wnd());
    window.draw(drawing);
    EXPECT_TRUE(CFlatdraw::EndDraw(window.wnd()));
    EXPECT_EQ(CFlatdraw::GetCurrentWnd(), nullptr);
    // The record has to be empty when whileDrawing is entered: a call left over from loading would
    // come first here, and the check for BeginDraw at the front would fail.
    Calls calls = record.take();
    EXPECT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front(), "BeginDraw wnd");
    EXPECT_EQ(calls.back(), "EndDraw wnd");
    return Calls(calls.begin() + 1, calls.end() - 1);
  }

  EngineRecord record;
  // 60 pixels wide, so the pixel at x, y is element y * 60 + x of window.pixels().
  TestWindow window{60, 60};
};

TEST_F(Engine, BitmapsLoadIntoTheEngineByNumberAndName) {
  CBitImage byNumber;
  byNumber.LoadFromResource(programModule(), 100);
  CBitImage byName;
  byName.LoadFromResource(probeModule(), "KEY_BITMAP");
  CBitImageEx bound;
  bound.LoadFromResource(window.wnd(), programModule(), 101);
  // The word after the call's name is the window: "-" for the CBitImage loads, which name none,
  // and "wnd" for the CBitImageEx load.
  EXPECT_EQ(record.take(), (Calls{"LoadBitmapById - 100", "LoadBitmapByName - KEY_BITMAP", "LoadBitmapById wnd 101"}));
  EXPECT_EQ(byName.GetWidth(), 3);  // the GDI bitmap is loaded too

  byNumber.LoadFromResource(programModule(), 101);  // the engine's copy of the old bitmap goes first
  EXPECT_EQ(record.take(), (Calls{"DestroyImage - key", "LoadBitmapById - 101"}));
  // Bitmap 101 is 10 pixels wide and bitmap 100 is 8, so the width tells which of the two is held.
  EXPECT_EQ(byNumber.GetWidth(), 10);
}

// The engine is skipped for a name or path that does not fit, yet the load still succeeds and
// later draws go through GDI or GDI+. The test loads one image for each way into that fallback,
// then draws them both outside and inside a BeginDraw pair.
TEST_F(Engine, NamesAndPathsTooLongForTheEngineSkipIt) {
  CBitImage bitmap;
  bitmap.LoadFromResource(programModule(), kLongName.c_str());
  EXPECT_EQ(bitmap.GetWidth(), 8);
  CBitImage numbered;
  numbered.LoadFromResource(programModule(), MAKEINTRESOURCE(101));  // a number in the name form
  EXPECT_EQ(numbered.GetWidth(), 10);
  // The file name alone has 134 characters, so the path passes 129 whatever directory comes before
  // it.
  const std::string path = std::string(std::getenv("TQ_TEST_HOME")) + "/" + std::string(130, 'p') + ".png";
  {
    HRSRC resource = FindResource(programModule(), "ALPHA_PNG", "PNG");
    // The stream is a temporary, destroyed at the end of the statement, so the file is written out
    // and closed before the pictures open it.
    std::ofstream(path, std::ios::binary)
        .write(static_cast<const char*>(LockResource(LoadResource(programModule(), resource))),
               SizeofResource(programModule(), resource));
  }
  CPngImage picture;
  EXPECT_TRUE(picture.LoadImageA(path.c_str()));
  CPngImageEx bound;
  EXPECT_TRUE(bound.LoadImageA(window.wnd(), path.c_str()));  // read with GDI+ instead
  // None of the four loads left a call: the long name, the number passed as a name, and the long
  // path in both picture classes.
  EXPECT_EQ(record.take(), Calls{});
  EXPECT_EQ(picture.GetWidth(), 4);  // sized, and drawn, by GDI+
  EXPECT_EQ(bound.GetWidth(), 4);
  tq::Canvas canvas(16, 16, bgr(kBackground));
  EXPECT_TRUE(bound.DrawImage(CDC::FromHandle(canvas.dc), 0, 0));
  // The mask drops the top byte; C86400 is RGB(200, 100, 0), the colour of the picture's opaque
  // first column.
  EXPECT_EQ(canvas.at(0, 0) & 0xFFFFFF, 0xC86400u);
  // A current window does not draw these images into itself: the engine holds no copy of them, so
  // the pixels must land in the canvas whose DC is passed.
  whileDrawing([&](CDC*) {
    EXPECT_TRUE(picture.DrawImage(CDC::FromHandle(canvas.dc), 4, 4));
    EXPECT_TRUE(bitmap.TransDrawImage(CDC::FromHandle(canvas.dc), 8, 8, kKey));
  });
  EXPECT_EQ(canvas.at(4, 4) & 0xFFFFFF, 0xC86400u);
  EXPECT_EQ(canvas.at(8, 8) & 0xFFFFFF, 0xC80000u);
}

TEST_F(Engine, PicturesAreSizedByTheEngine) {
  CPngImage picture;
  ASSERT_TRUE(picture.LoadImageA(programModule(), "ALPHA_PNG"));
  EXPECT_EQ(record.take(), Calls{"LoadImageFromResource - ALPHA_PNG PNG"});
  EXPECT_FALSE(picture.IsNull());
  EXPECT_EQ(picture.GetWidth(), 4);
  // The picture still holds the first load, and a held picture refuses another until DestroyImage;
  // the empty record shows that the refusal comes before any engine call.
  EXPECT_FALSE(picture.LoadImageA(probeModule(), "ALPHA_PNG"));  // refused before the engine sees it
  EXPECT_EQ(record.take(), Calls{});
  EXPECT_TRUE(picture.DestroyImage());
  // "key" means the engine held an image for this object; a destroy without one is recorded as
  // "nokey".
  EXPECT_EQ(record.take(), Calls{"DestroyImage - key"});
  EXPECT_TRUE(picture.IsNull());
  EXPECT_FALSE(picture.LoadImageA(programModule(), "NO_SUCH_PNG"));
  EXPECT_TRUE(picture.IsNull());
}

// With the engine loaded, CPngImageEx reports success for a file that does not exist, and IsNull
// turns false. The width of 0 is the sign that no picture came, so code that needs a real picture
// has to look at the size as well.
TEST_F(Engine, BoundPicturesBelieveTheLoad) {
  CPngImageEx bound;
  EXPECT_TRUE(bound.IsNull());
  EXPECT_TRUE(bound.LoadImageA(window.wnd(), "no such picture.png"));
  EXPECT_FALSE(bound.IsNull());
  EXPECT_EQ(bound.GetWidth(), 0);
  EXPECT_EQ(record.take(), Calls{"LoadImageFromFile wnd no such picture.png"});
  EXPECT_TRUE(bound.DestroyImage());
  EXPECT_TRUE(bound.IsNull());
  // DestroyImage is passed on although the engine has nothing to release, and the object is null
  // again afterwards.
  EXPECT_EQ(record.take(), Calls{"DestroyImage wnd nokey"});
}

// An image bound to a window is drawn by the engine into that window, and the DC argument is
// ignored. The canvas must therefore keep its background, while the same draws show up in the
// window's pixels.
TEST_F(Engine, BoundTwinsNeverDrawIntoTheDCGiven) {
  CBitImageEx bitmap;
  bitmap.LoadFromResource(window.wnd(), programModule(), 100);
  CPngImageEx picture;
  ASSERT_TRUE(picture.LoadImageA(window.wnd(), programModule(), "ALPHA_PNG"));
  record.take();
  tq::Canvas canvas(20, 20, bgr(kBackground));
  CDC* dc = CDC::FromHandle(canvas.dc);
  EXPECT_EQ(bitmap.BitBlt(canvas.dc, 0, 0), 1);
  EXPECT_TRUE(bitmap.TransDrawImage(dc, 0, 0, kKey));
  EXPECT_TRUE(picture.DrawImage(dc, 10, 10));
  for (uint32_t p : colours(canvas)) ASSERT_EQ(p, bgr(kBackground));
  // The plain draw passes the bitmap's full 8 by 8 size, the transparent one adds a source
  // rectangle and the key colour, and the picture passes just its position.
  EXPECT_EQ(record.take(), (Calls{"DrawImage wnd key 0,0,8,8 0,0 255", "DrawImageKey wnd key 0,0,8,8 0,0,8,8 FF00FF 255",
                                  "DrawImageAt wnd key 10,10 255"}));
  const auto shown = window.pixels();
  EXPECT_EQ(shown[0], 0xC80000u);
  // The picture was drawn at 10, 10, so its opaque first pixel is element 610.
  EXPECT_EQ(shown[10 * 60 + 10], 0xC86400u);
}

// The 10 by 10 tile over a 25 by 15 area gives columns at 0, 10 and 20 and rows at 0 and 10. The
// last column is 5 wide and the last row 5 high: edge tiles get a smaller rectangle, still taken
// from the tile's corner 0,0. The order is column by column, top to bottom.
TEST_F(Engine, TilesAreDrawnOneCallEach) {
  CBitImage tile;
  tile.LoadFromResource(programModule(), 101);
  record.take();
  const Calls calls = whileDrawing([&](CDC* dc) { EXPECT_TRUE(tile.DrawImageTile(dc, 0, 0, 25, 15)); });
  EXPECT_EQ(calls, (Calls{"DrawImage wnd key 0,0,10,10 0,0 255", "DrawImage wnd key 0,10,10,5 0,0 255",
                          "DrawImage wnd key 10,0,10,10 0,0 255", "DrawImage wnd key 10,10,10,5 0,0 255",
                          "DrawImage wnd key 20,0,5,10 0,0 255", "DrawImage wnd key 20,10,5,5 0,0 255"}));
}

// The static forms need neither an image object nor a BeginDraw pair. Pixels are 0x00RRGGBB with
// the top row first: drawn at 5, 6, the fourth of the 2 by 2 block lands at 6, 7.
TEST_F(Engine, CustomPixelsGoToTheWindow) {
  DWORD pixels[4] = {0x00112233, 0x00445566, 0x00778899, 0x00AABBCC};
  EXPECT_TRUE(CBitImage::D2DDrawCustomImage(window.wnd(), 5, 6, 2, 2, pixels, 2, 2, 255));
  EXPECT_TRUE(CBitImageEx::D2DDrawCustomImage(window.wnd(), 0, 0, 2, 2, pixels, 2, 2, 255));
  EXPECT_EQ(record.take(), (Calls{"DrawPixels wnd 5,6,2,2 2x2 255", "DrawPixels wnd 0,0,2,2 2x2 255"}));
  const auto shown = window.pixels();
  EXPECT_EQ(shown[6 * 60 + 5], 0x112233u);
  EXPECT_EQ(shown[7 * 60 + 6], 0xAABBCCu);
}

// Texts through the engine: the lines each engine call draws, the engine's font handles shown
// as F.
class EngineText : public Engine {
 protected:
  // Hides the base record's raw calls, because font handles differ from run to run and cannot be
  // written into an expected list.
  Calls take() {
    Calls calls = record.take();
    // The pattern is anchored at the start, so digits inside the drawn text stay as they are;
    // CreateFont carries no handle and passes unchanged.
    static const std::regex font("^(DrawText\\w+ \\S+|DeleteFont) \\d+");
    for (std::string& call : calls) call = std::regex_replace(call, font, "$1 F");
    return calls;
  }
  void SetUp() override {
    Engine::SetUp();
    // The 12 high font is the base of the widths below: a letter counts 6 and each byte of a
    // Chinese character 12.
    ASSERT_TRUE(font.CreateFontA(window.wnd(), "宋体", 12, 400));
    EXPECT_EQ(record.take(), Calls{"CreateFont 宋体 12 400"});
  }
  // rect is a copy, so whatever DrawTextA does to it cannot reach the next case.
  Calls lines(const char* text, RECT rect, UINT flags) {
    record.take();
    window.draw([&](CDC* dc) { font.DrawTextA(dc, text, &rect, RGB(0, 0, 0), flags); });
    return take();
  }
  // Builds the expected call for one line. Left and right are fixed at 0 and 100, so it suits only
  // rectangles of that width; the flags are in hex, 0 for DT_LEFT and 8000 for DT_END_ELLIPSIS.
  static std::string line(const std::string& text, int top, int bottom, UINT flags) {
    char tail[64];
    std::snprintf(tail, sizeof tail, " 0,%d,100,%d 000000 %X", top, bottom, flags);
    return "DrawTextRect wnd F '" + text + "'" + tail;
  }
  // A member of the derived fixture is destroyed before those of Engine, so the font goes while
  // its window and the record still exist.
  CDFontEx font;
};

TEST_F(EngineText, LinesBreakAtTheEstimatedWidth) {
  // Sixteen letters count 96 and a seventeenth would make 102, past the width of 100; the next
  // line starts 17 lower.
  EXPECT_EQ(lines("ABCDEFGHIJKLMNOPQRST", {0, 0, 100, 100}, DT_LEFT),
            (Calls{line("ABCDEFGHIJKLMNOP", 0, 100, 0), line("QRST", 17, 100, 0)}));
  EXPECT_EQ(lines("ABCDEFGHIJKLMNO", {0, 0, 100, 100}, DT_LEFT), Calls{line("ABCDEFGHIJKLMNO", 0, 100, 0)});
  // An empty text still makes one engine call.
  EXPECT_EQ(lines("", {0, 0, 100, 100}, DT_LEFT), Calls{line("", 0, 100, 0)});
  // The second line's first letter is not counted: 17 more letters fit.
  EXPECT_EQ(lines("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij", {0, 0, 100, 100}, DT_LEFT),
            (Calls{line("ABCDEFGHIJKLMNOP", 0, 100, 0), line("QRSTUVWXYZabcdefg", 17, 100, 0),
                   line("hij", 34, 100, 0)}));
}

TEST_F(EngineText, TheLastLineThatFitsEndsInAnEllipsis) {
  const UINT ellipsis = DT_END_ELLIPSIS;
  // A second line would start at 17 and end at 29, so a height of 28 leaves room for one. The
  // three dots replace the last three of its sixteen letters.
  EXPECT_EQ(lines("ABCDEFGHIJKLMNOPQRST", {0, 0, 100, 28}, ellipsis), Calls{line("ABCDEFGHIJKLM...", 0, 28, ellipsis)});
  // Without the flag the letters that do not fit are dropped with no sign.
  EXPECT_EQ(lines("ABCDEFGHIJKLMNOPQRST", {0, 0, 100, 28}, DT_LEFT), Calls{line("ABCDEFGHIJKLMNOP", 0, 28, 0)});
  // One pixel more lets the second line in; the whole text is then shown, and the flag adds no
  // dots.
  EXPECT_EQ(lines("ABCDEFGHIJKLMNOPQRST", {0, 0, 100, 29}, ellipsis),
            (Calls{line("ABCDEFGHIJKLMNOP", 0, 29, ellipsis), line("QRST", 17, 29, ellipsis)}));
}

TEST_F(EngineText, ChineseTextIsCutBetweenCharacters) {
  // Every byte of a Chinese character counts the height: "a" and three characters make 78, the
  // lead byte of the fourth 90 and its trail byte 102.
  EXPECT_EQ(lines("a一二三四五", {0, 0, 100, 100}, DT_LEFT), (Calls{line("a一二三", 0, 100, 0), line("四五", 17, 100, 0)}));
  // The ellipsis goes before the character the cut would split.
  EXPECT_EQ(lines("abc一二三四", {0, 0, 100, 20}, DT_END_ELLIPSIS), Calls{line("abc一...", 0, 20, DT_END_ELLIPSIS)});
  // Four characters count 96 and fill the line with eight bytes. Taking three bytes for the dots
  // would leave half of the third character, so two whole ones stay.
  EXPECT_EQ(lines("一二三四五六", {0, 0, 100, 20}, DT_END_ELLIPSIS), Calls{line("一二...", 0, 20, DT_END_ELLIPSIS)});
}

// The limit counts characters after conversion, not bytes: 71 characters in 141 bytes go through
// whole, while 200 letters are cut to 129.
TEST_F(EngineText, ALongTextIsCutToTheEngineBuffer) {
  std::string text;
  for (int i = 0; i < 70; ++i) text += "字";
  record.take();
  window.draw([&](CDC* dc) { font.DrawTextA(dc, ("x" + text).c_str(), 3, 4, RGB(1, 2, 3), DT_CENTER); });
  std::string cut = "x";
  // 128 characters after the "x" would fill the 129; with 70 that bound is not reached, so the
  // expected text is the whole one.
  for (int i = 0; i < 70 && i < 128; ++i) cut += "字";
  // A COLORREF keeps red in its lowest byte, so RGB(1, 2, 3) is recorded as 030201.
  EXPECT_EQ(take(), Calls{"DrawTextAt wnd F '" + cut + "' 3,4 030201 1"});

  std::string longer(200, 'y');
  // 200 letters count 1200, well within 5000, so the text stays one line and the cut comes from
  // the buffer alone.
  RECT wide{0, 0, 5000, 20};
  record.take();
  window.draw([&](CDC* dc) { font.DrawTextA(dc, longer.c_str(), &wide, RGB(0, 0, 0), DT_LEFT); });
  EXPECT_EQ(take(), Calls{"DrawTextRect wnd F '" + std::string(129, 'y') + "' 0,0,5000,20 000000 0"});
}

// Each static call with a window creates a font, draws and deletes it again, always with the same
// face, since the caller gives just size and weight. The third call has no window and leaves
// nothing in the record.
TEST_F(EngineText, StaticFormsUseATemporaryFont) {
  RECT rect{0, 0, 100, 100};
  window.draw([&](CDC* dc) {
    CDFontEx::DrawTextA(window.wnd(), dc, 14, 700, "Hi", &rect, RGB(0, 0, 0), DT_LEFT);
    CDFontEx::DrawTextA(window.wnd(), dc, 14, 700, "Hi", 1, 2, RGB(0, 0, 0), DT_LEFT);
    CDFontEx::DrawTextA(nullptr, dc, 14, 700, "Hi", 1, 2, RGB(0, 0, 0), DT_LEFT);
  });
  EXPECT_EQ(take(), (Calls{"CreateFont 宋体 14 700", "DrawTextRect wnd F 'Hi' 0,0,100,100 000000 0",
                                  "DeleteFont F", "CreateFont 宋体 14 700", "DrawTextAt wnd F 'Hi' 1,2 000000 0",
                                  "DeleteFont F"}));
  // The fixture's own font was not touched by the temporary ones and is deleted here.
  font.DeleteFont();
  EXPECT_EQ(take(), Calls{"DeleteFont F"});
}

// Last in the program: the bridge, once deleted, never loads the engine again.
TEST(EngineBridgeEnd, DeletedEngineIsNotLoadedAgain) {
  EngineRecord record;
  ASSERT_NE(CFlatdraw::GetFlatdraw(), nullptr);
  CFlatdraw::Delete();
  EXPECT_EQ(record.take(), Calls{"Release"});
  EXPECT_EQ(CFlatdraw::GetFlatdraw(), nullptr);
  EXPECT_FALSE(CFlatdraw::BeginDraw(nullptr));
  CBitImage bitmap;
  // With the bridge gone the bitmap is loaded and drawn by GDI alone: nothing is recorded, and the
  // pixels reach the canvas.
  bitmap.LoadFromResource(programModule(), 100);
  EXPECT_EQ(record.take(), Calls{});
  tq::Canvas canvas(8, 8, bgr(kBackground));
  EXPECT_TRUE(bitmap.TransDrawImage(CDC::FromHandle(canvas.dc), 0, 0, kKey));
  EXPECT_EQ(canvas.at(0, 0) & 0xFFFFFF, 0xC80000u);
}

}  // namespace
