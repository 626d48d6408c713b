// Every draw form gives the same pixels in a window whether the drawing engine is absent (GDI
// and GDI+ draw into the window's DC) or present (this program is built beside the engine,
// which then draws into the window's surface). The reference of each case is the same draw with
// GDI into a canvas, outside any engine drawing.
#include "BitImage.h"
#include "BitImageEx.h"
#include "Flatdraw.h"
#include "PicturaTesting.h"
#include "PngImage.h"
#include "PngImageEx.h"

#include <functional>

#ifndef PICTURA_ENGINE_PRESENT
// The default is the build without the engine; the one beside the engine has to define this as
// nonzero.
#define PICTURA_ENGINE_PRESENT 0
#endif

namespace {

using namespace pictura_test;

// The window and the reference canvas share this size, so their pixel lists can be compared
// element by element.
constexpr int kWidth = 48;
constexpr int kHeight = 40;
constexpr bool kEngine = PICTURA_ENGINE_PRESENT != 0;

// One draw and the engine call it should lead to. The draw returns the method's own success, which
// compare() checks for the reference.
template <class Image>
struct DrawCase {
  const char* name;
  // Matched as a prefix of the recorded text. The space at the end of "DrawImage " keeps it from
  // matching DrawImageAt, DrawImageKey or DrawImageStretch.
  const char* engineCall;  // the engine slot the draw goes through
  std::function<bool(Image&, CDC*)> draw;
};

// The bound bitmaps' test pairs its own draws with these by position, so a case added or moved
// here has to be added or moved there. Two cases cross the window's edge: at (40, 35) the 8 × 8
// bitmap fits across but keeps only 5 of its rows, and at (-3, 36) it loses 3 columns and 4 rows.
const DrawCase<CBitImage> kBitmapCases[] = {
    {"BitBlt part", "DrawImage ", [](CBitImage& i, CDC* dc) { return i.BitBlt(dc->GetSafeHdc(), 3, 4, 6, 5, 1, 1) != 0; }},
    {"BitBlt whole, clipped", "DrawImage ", [](CBitImage& i, CDC* dc) { return i.BitBlt(dc->GetSafeHdc(), 40, 35) != 0; }},
    {"BitBlt with another ROP copies", "DrawImage ",
     [](CBitImage& i, CDC* dc) { return i.BitBlt(dc->GetSafeHdc(), 5, 5, SRCINVERT) != 0; }},
    {"TransDrawImage", "DrawImageKey", [](CBitImage& i, CDC* dc) { return i.TransDrawImage(dc, 2, 2, 8, 8, 0, 0, kKey); }},
    {"TransDrawImage whole", "DrawImageKey", [](CBitImage& i, CDC* dc) { return i.TransDrawImage(dc, 20, 3, kKey); }},
    {"TransDrawImage stretched", "DrawImageKey",
     [](CBitImage& i, CDC* dc) { return i.TransDrawImage(dc, 5, 12, 16, 12, 0, 0, 8, 8, kKey); }},
    {"TransDrawImage across the edge", "DrawImageKey",
     [](CBitImage& i, CDC* dc) { return i.TransDrawImage(dc, -3, 36, 8, 8, 0, 0, kKey); }},
    {"AlphaDrawImage 128", "DrawImage ", [](CBitImage& i, CDC* dc) { return i.AlphaDrawImage(dc, 1, 1, 8, 8, 0, 0, 128); }},
    {"AlphaDrawImage whole 0", "DrawImage ", [](CBitImage& i, CDC* dc) { return i.AlphaDrawImage(dc, 1, 1, 0); }},
    {"AlphaDrawImage stretched", "DrawImageStretch",
     [](CBitImage& i, CDC* dc) { return i.AlphaDrawImage(dc, 10, 10, 12, 4, 2, 0, 6, 8, 77); }},
    {"BlendDrawImage", "DrawImageKey",
     [](CBitImage& i, CDC* dc) { return i.BlendDrawImage(dc, 30, 20, 8, 8, 0, 0, kKey, 128); }},
    {"BlendDrawImage whole", "DrawImageKey", [](CBitImage& i, CDC* dc) { return i.BlendDrawImage(dc, 7, 30, kKey, 255); }},
    {"BlendDrawImage stretched", "DrawImageKey",
     [](CBitImage& i, CDC* dc) { return i.BlendDrawImage(dc, 0, 20, 24, 16, 0, 0, 8, 8, kKey, 200); }},
    {"DrawImageTile", "DrawImage ", [](CBitImage& i, CDC* dc) { return i.DrawImageTile(dc, 2, 3, 25, 15); }},
};

// Paired by position with the draws in the bound pictures' test. The picture is 4 pixels wide, so
// the stretched cases enlarge it 4 times and 3 times across.
const DrawCase<CPngImage> kPictureCases[] = {
    {"DrawImage whole", "DrawImageAt", [](CPngImage& i, CDC* dc) { return i.DrawImage(dc, 3, 3); }},
    {"DrawImage part", "DrawImage ", [](CPngImage& i, CDC* dc) { return i.DrawImage(dc, 10, 2, 3, 2, 1, 1); }},
    {"DrawImage stretched", "DrawImageStretch",
     [](CPngImage& i, CDC* dc) { return i.DrawImage(dc, 0, 10, 16, 8, 0, 0, 4, 4); }},
    {"AlphaDrawImage 128", "DrawImage ",
     [](CPngImage& i, CDC* dc) { return i.AlphaDrawImage(dc, 20, 20, 4, 4, 0, 0, 128); }},
    {"AlphaDrawImage stretched", "DrawImageStretch",
     [](CPngImage& i, CDC* dc) { return i.AlphaDrawImage(dc, 30, 5, 12, 12, 0, 0, 4, 4, 90); }},
};

// Each test gets a freshly loaded bitmap and picture, a window and the engine's record. Its tests
// feed their tables of cases to compare(), which does the drawing and the checks.
class DrawForms : public ::testing::Test {
 protected:
  void SetUp() override {
    bitmap.LoadFromResource(programModule(), 100);
    ASSERT_FALSE(bitmap.IsNull());
    ASSERT_TRUE(picture.LoadImageA(programModule(), "ALPHA_PNG"));
    // Without these two checks a program meant to run with the engine could fail to find it, draw
    // everything with GDI and still match the reference pixels.
    ASSERT_EQ(record.present(), kEngine);
    ASSERT_EQ(CFlatdraw::GetFlatdraw() != nullptr, kEngine);
  }

  // The same draw into a canvas with GDI (outside engine drawing) and into the window while
  // it is drawn through the engine; returns the calls the engine saw.
  template <class Image, class WindowImage>
  std::vector<std::string> compare(const DrawCase<Image>& c, Image& reference, WindowImage& shown,
                                   const std::function<bool(WindowImage&, CDC*)>& drawShown) {
    // The reference is drawn before BeginDraw, so it goes into the canvas through its DC even when
    // the engine is loaded.
    tq::Canvas canvas(kWidth, kHeight, bgr(kBackground));
    EXPECT_TRUE(c.draw(reference, CDC::FromHandle(canvas.dc))) << c.name;
    window.clear();
    // Throws away the calls recorded by loads, earlier cases and the reference draw, so that the
    // take below returns only this case's.
    record.take();
    // Both BeginDraw and EndDraw have to report false without the engine and true with it.
    EXPECT_EQ(CFlatdraw::BeginDraw(window.wnd()), kEngine);
    // The DC lives only inside draw(), so it is released again before EndDraw.
    window.draw([&](CDC* dc) { EXPECT_TRUE(drawShown(shown, dc)) << c.name; });
    EXPECT_EQ(CFlatdraw::EndDraw(window.wnd()), kEngine);
    // The window is read only after EndDraw, when the drawing through the engine is over.
    EXPECT_EQ(window.pixels(), colours(canvas)) << c.name;
    std::vector<std::string> calls = record.take();
    if (kEngine) {
      bool reached = false;
      // With position 0, rfind can match only at the very start, so this is a prefix test. The
      // text also has to contain " key ", and one such call among those recorded is enough.
      for (const std::string& call : calls) reached |= call.rfind(c.engineCall, 0) == 0 && call.find(" key ") != std::string::npos;
      EXPECT_TRUE(reached) << c.name << ": no " << c.engineCall << " with a loaded image";
    }
    return calls;
  }

  // Members are destroyed in reverse order, so the record, declared first, goes last and keeps its
  // hold on the engine's module until the picture, the bitmap and the window are gone.
  EngineRecord record;
  TestWindow window{kWidth, kHeight};
  CBitImage bitmap;
  CPngImage picture;
};

TEST_F(DrawForms, BitmapsDrawTheSameWithAndWithoutTheEngine) {
  for (const auto& c : kBitmapCases) compare(c, bitmap, bitmap, c.draw);
}

TEST_F(DrawForms, PicturesDrawTheSameWithAndWithoutTheEngine) {
  for (const auto& c : kPictureCases) compare(c, picture, picture, c.draw);
}

// The reference is still the unbound bitmap drawn with GDI; only the draw into the window uses the
// bound one.
TEST_F(DrawForms, BoundBitmapsDrawTheSameIntoTheirWindow) {
  CBitImageEx bound;
  bound.LoadFromResource(window.wnd(), programModule(), 100);
  ASSERT_FALSE(bound.IsNull());
  // The bound twin's form of each case, by name.
  const std::function<bool(CBitImageEx&, CDC*)> forms[] = {
      [](CBitImageEx& i, CDC* dc) { return i.BitBlt(dc->GetSafeHdc(), 3, 4, 6, 5, 1, 1) != 0; },
      [](CBitImageEx& i, CDC* dc) { return i.BitBlt(dc->GetSafeHdc(), 40, 35) != 0; },
      [](CBitImageEx& i, CDC* dc) { return i.BitBlt(dc->GetSafeHdc(), 5, 5, SRCINVERT) != 0; },
      [](CBitImageEx& i, CDC* dc) { return i.TransDrawImage(dc, 2, 2, 8, 8, 0, 0, kKey); },
      [](CBitImageEx& i, CDC* dc) { return i.TransDrawImage(dc, 20, 3, kKey); },
      [](CBitImageEx& i, CDC* dc) { return i.TransDrawImage(dc, 5, 12, 16, 12, 0, 0, 8, 8, kKey); },
      [](CBitImageEx& i, CDC* dc) { return i.TransDrawImage(dc, -3, 36, 8, 8, 0, 0, kKey); },
      [](CBitImageEx& i, CDC* dc) { return i.AlphaDrawImage(dc, 1, 1, 8, 8, 0, 0, 128); },
      [](CBitImageEx& i, CDC* dc) { return i.AlphaDrawImage(dc, 1, 1, 0); },
      [](CBitImageEx& i, CDC* dc) { return i.AlphaDrawImage(dc, 10, 10, 12, 4, 2, 0, 6, 8, 77); },
      [](CBitImageEx& i, CDC* dc) { return i.BlendDrawImage(dc, 30, 20, 8, 8, 0, 0, kKey, 128); },
      [](CBitImageEx& i, CDC* dc) { return i.BlendDrawImage(dc, 7, 30, kKey, 255); },
      [](CBitImageEx& i, CDC* dc) { return i.BlendDrawImage(dc, 0, 20, 24, 16, 0, 0, 8, 8, kKey, 200); },
      [](CBitImageEx& i, CDC* dc) { return i.DrawImageTile(dc, 2, 3, 25, 15); },
  };
  // This compares only the counts. That each form has the same numbers as the case at its index is
  // up to whoever edits the lists.
  static_assert(std::size(forms) == std::size(kBitmapCases));
  for (size_t i = 0; i < std::size(forms); ++i) compare(kBitmapCases[i], bitmap, bound, forms[i]);
}

TEST_F(DrawForms, BoundPicturesDrawTheSameIntoTheirWindow) {
  CPngImageEx bound;
  // Loaded with the window that compare() draws into, since the engine draws a bound picture by
  // its window and not by the DC.
  ASSERT_TRUE(bound.LoadImageA(window.wnd(), programModule(), "ALPHA_PNG"));
  EXPECT_EQ(bound.GetWidth(), 4);
  const std::function<bool(CPngImageEx&, CDC*)> forms[] = {
      [](CPngImageEx& i, CDC* dc) { return i.DrawImage(dc, 3, 3); },
      [](CPngImageEx& i, CDC* dc) { return i.DrawImage(dc, 10, 2, 3, 2, 1, 1); },
      [](CPngImageEx& i, CDC* dc) { return i.DrawImage(dc, 0, 10, 16, 8, 0, 0, 4, 4); },
      [](CPngImageEx& i, CDC* dc) { return i.AlphaDrawImage(dc, 20, 20, 4, 4, 0, 0, 128); },
      [](CPngImageEx& i, CDC* dc) { return i.AlphaDrawImage(dc, 30, 5, 12, 12, 0, 0, 4, 4, 90); },
  };
  // As with the bitmaps, only the counts are checked; the order has to be kept by hand.
  static_assert(std::size(forms) == std::size(kPictureCases));
  for (size_t i = 0; i < std::size(forms); ++i) compare(kPictureCases[i], picture, bound, forms[i]);
}

// There is no BeginDraw here, so the draws have to land in the canvas even when the engine is
// loaded.
TEST_F(DrawForms, OutsideEngineDrawingBitmapsAndPicturesUseTheDC) {
  tq::Canvas canvas(kWidth, kHeight, bgr(kBackground));
  record.take();
  EXPECT_TRUE(bitmap.TransDrawImage(CDC::FromHandle(canvas.dc), 0, 0, kKey));
  EXPECT_TRUE(picture.DrawImage(CDC::FromHandle(canvas.dc), 20, 0));
  EXPECT_EQ(canvas.at(0, 0) & 0xFFFFFF, bgr(RGB(200, 0, 0)));
  // The picture's first pixel has to arrive unmixed with the grey behind it.
  EXPECT_EQ(canvas.at(20, 0) & 0xFFFFFF, bgr(RGB(200, 100, 0)));
  // Calls of other kinds may be in the record; only one whose text contains "Draw" fails the test.
  for (const std::string& call : record.take()) EXPECT_EQ(call.find("Draw"), std::string::npos) << call;
}

}  // namespace
