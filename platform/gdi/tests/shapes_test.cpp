// Pens, brushes and shapes on a few pixels: lines without their last point, styled and wide
// pens, rectangles with and without a pen, ellipses, round rectangles, polygons, the binary
// ROPs, hatched and pattern brushes, frames and focus rectangles.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A small 32-bit canvas that pictures its pixels as characters: '.' black, '#' white, 'r' red,
// 'b' blue, '?' anything else.
class Shapes : public ::testing::Test {
 protected:
  static constexpr int kSize = 8;
  void SetUp() override {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    // The negative height puts row 0 first in memory, so pixel (x, y) is bits[y * kSize + x].
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kSize, -kSize, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    old = SelectObject(dc, bitmap);
  }
  void TearDown() override {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // A smaller w or h pictures the top left part. Row n starts at character n * (w + 1), which the
  // tests use with substr to skip rows.
  std::string rows(int w = kSize, int h = kSize) const {
    std::string out;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // The top byte is masked off so that it cannot affect the match. Pixels are 0xRRGGBB while
        // COLORREF keeps red in the low byte, so RGB(255, 0, 0) reads back as 0xFF0000.
        const uint32_t v = bits[y * kSize + x] & 0xFFFFFF;
        out += v == 0 ? '.' : v == 0xFFFFFF ? '#' : v == 0xFF0000 ? 'r' : v == 0x0000FF ? 'b' : '?';
      }
      out += '\n';
    }
    return out;
  }
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* bits = nullptr;
};

TEST_F(Shapes, LinesLeaveOutTheirLastPointAndMoveThePosition) {
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, red);
  MoveToEx(dc, 0, 0, nullptr);
  // This line paints columns 0 to 3. The next starts at (4, 0) and paints down to (4, 2), so the
  // joint is filled while the very last point, (4, 3), stays black although the position moves
  // there.
  LineTo(dc, 4, 0);
  LineTo(dc, 4, 3);
  POINT pos{};
  GetCurrentPositionEx(dc, &pos);
  EXPECT_EQ(pos.x, 4);
  EXPECT_EQ(pos.y, 3);
  MoveToEx(dc, 0, 2, nullptr);
  // Paints (0, 2), (1, 3) and (2, 4), and leaves out (3, 5).
  LineTo(dc, 3, 5);  // a diagonal
  EXPECT_EQ(rows(6, 6), "rrrrr.\n....r.\nr...r.\n.r....\n..r...\n......\n");
  SelectObject(dc, oldPen);
  DeleteObject(red);
}

TEST_F(Shapes, StyledPensDrawGapsInTheBackgroundColourWhenOpaque) {
  HPEN dot = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, dot);
  SetBkColor(dc, RGB(0, 0, 255));
  MoveToEx(dc, 0, 0, nullptr);
  // The dots are three pixels on and three off. In opaque mode the gap at columns 3 to 5 takes the
  // background colour; in transparent mode, on the next row, it keeps the black that was there.
  LineTo(dc, 8, 0);
  SetBkMode(dc, TRANSPARENT);
  MoveToEx(dc, 0, 1, nullptr);
  LineTo(dc, 8, 1);
  EXPECT_EQ(rows(8, 2), "rrrbbbrr\nrrr...rr\n");
  // Three pixels wide, the line along y = 5 covers rows 4 to 6, and its rounded start reaches back
  // to column 1.
  HPEN wide = CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
  SelectObject(dc, wide);
  MoveToEx(dc, 2, 5, nullptr);
  LineTo(dc, 5, 5);
  EXPECT_EQ(rows(8, 8).substr(4 * 9), ".#####..\n.#####..\n.#####..\n........\n");
  HPEN none = CreatePen(PS_NULL, 1, 0);
  SelectObject(dc, none);
  LineTo(dc, 0, 0);
  EXPECT_EQ(bits[0] & 0xFFFFFF, 0xFF0000u);
  // The first selected pen goes back in, which frees all three of the test's pens for deletion.
  SelectObject(dc, oldPen);
  for (HPEN p : {dot, wide, none}) DeleteObject(p);
}

TEST_F(Shapes, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ oldPen = SelectObject(dc, red);
  HGDIOBJ oldBrush = SelectObject(dc, blue);
  // Right and bottom are exclusive: the outline runs along 0 and 3 and the brush fills the 2 x 2
  // pixels between.
  Rectangle(dc, 0, 0, 4, 4);
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 4, 4, 8, 8);  // without a pen one pixel smaller to the right and bottom
  EXPECT_EQ(rows(), "rrrr....\nrbbr....\nrbbr....\nrrrr....\n....bbb.\n....bbb.\n....bbb.\n........\n");
  // The null brush leaves the inside alone, but a 2 x 2 rectangle is all outline, so the white pen
  // covers the blue completely.
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  SelectObject(dc, GetStockObject(WHITE_PEN));
  Rectangle(dc, 1, 1, 3, 3);
  EXPECT_EQ(rows(4, 4), "rrrr\nr##r\nr##r\nrrrr\n");
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(red);
  DeleteObject(blue);
}

TEST_F(Shapes, EllipseRoundRectAndPolygon) {
  SelectObject(dc, GetStockObject(WHITE_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // The outline takes the outermost pixels of the 5 x 5 box, and the black brush fills the inside,
  // which looks the same as the untouched canvas.
  Ellipse(dc, 0, 0, 5, 5);
  EXPECT_EQ(rows(5, 5), ".###.\n#...#\n#...#\n#...#\n.###.\n");
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ oldBrush = SelectObject(dc, red);
  SelectObject(dc, GetStockObject(NULL_PEN));
  RoundRect(dc, 0, 5, 8, 8, 6, 6);
  EXPECT_EQ(rows().substr(5 * 9), ".rrrrrr.\nrrrrrrrr\n.rrrrrr.\n");
  SelectObject(dc, GetStockObject(BLACK_PEN));
  // Polygon joins the last point to the first by itself. The right side at x = 8 falls off the
  // canvas, so the checks look at the black top edge, columns 5 to 7 of row 0, and at one red
  // pixel inside.
  const POINT square[] = {{5, 0}, {8, 0}, {8, 3}, {5, 3}};
  Polygon(dc, square, 4);
  EXPECT_EQ(rows(8, 4).substr(5, 3), "...");
  EXPECT_EQ(bits[1 * kSize + 6] & 0xFFFFFF, 0xFF0000u);
  SelectObject(dc, oldBrush);
  DeleteObject(red);
}

TEST_F(Shapes, BinaryRopsCombinePenAndDestination) {
  RECT all{0, 0, kSize, kSize};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &all, red);
  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ oldPen = SelectObject(dc, white);
  // SetROP2 returns the mode it replaces, here the default of a new DC.
  EXPECT_EQ(SetROP2(dc, R2_XORPEN), R2_COPYPEN);
  MoveToEx(dc, 0, 0, nullptr);
  // Each LineTo goes on where the last one ended, so every mode gets two pixels of the red row:
  // XOR 0 and 1, NOT 2 and 3, NOP 4 and 5, MASKPEN 6 and 7. White AND red is red, so the last two
  // look untouched too.
  LineTo(dc, 2, 0);
  SetROP2(dc, R2_NOT);
  LineTo(dc, 4, 0);
  SetROP2(dc, R2_NOP);
  LineTo(dc, 6, 0);
  SetROP2(dc, R2_MASKPEN);
  LineTo(dc, 8, 0);
  EXPECT_EQ(rows(8, 1), "????rrrr\n");
  // 0xFFFFFF XOR 0xFF0000 is 0x00FFFF, a colour rows() has no letter for, hence the '?'.
  EXPECT_EQ(bits[0] & 0xFFFFFF, 0x00FFFFu);  // white XOR red
  EXPECT_EQ(bits[2] & 0xFFFFFF, 0x00FFFFu);  // NOT red
  // 0 is not a valid mode, and the call reports failure with 0.
  EXPECT_EQ(SetROP2(dc, 0), 0);
  SelectObject(dc, oldPen);
  DeleteObject(white);
  DeleteObject(red);
}

TEST_F(Shapes, HatchedAndPatternBrushesFollowTheBrushOrigin) {
  // The hatch repeats every 8 pixels with its line in the last column. With the brush origin moved
  // to 3, the line falls on (7 + 3) mod 8 = 2.
  HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, RGB(255, 0, 0));
  SetBkColor(dc, RGB(0, 0, 255));
  RECT row{0, 0, 8, 1};
  FillRect(dc, &row, hatch);
  EXPECT_EQ(rows(8, 1), "bbbbbbbr\n");
  SetBkMode(dc, TRANSPARENT);
  SetBrushOrgEx(dc, 3, 0, nullptr);
  // Transparent mode leaves the gaps as they are, so the row is blacked out first to keep the
  // earlier blue from showing.
  PatBlt(dc, 0, 0, 8, 1, BLACKNESS);
  HGDIOBJ oldBrush = SelectObject(dc, hatch);
  PatBlt(dc, 0, 0, 8, 1, PATCOPY);
  EXPECT_EQ(rows(8, 1), "..r.....\n");
  SelectObject(dc, oldBrush);
  SetBrushOrgEx(dc, 0, 0, nullptr);

  // A monochrome pattern paints 0 bits in the text colour and 1 bits in the background colour.
  const BYTE checker[4] = {0xAA, 0, 0x55, 0};
  // Each bitmap row takes two bytes, of which only the top two bits count: 0xAA gives 1, 0 and
  // 0x55 gives 0, 1. The square starts at the even row 2, so its first row is the pattern's first,
  // "#r#r".
  HBITMAP pattern = CreateBitmap(2, 2, 1, 1, checker);
  HBRUSH patterned = CreatePatternBrush(pattern);
  DeleteObject(pattern);  // the brush keeps its own copy
  SetTextColor(dc, RGB(255, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  RECT square{0, 2, 4, 4};
  FillRect(dc, &square, patterned);
  EXPECT_EQ(rows(4, 4).substr(2 * 5), "#r#r\nr#r#\n");
  LOGBRUSH lb{};
  EXPECT_EQ(GetObject(patterned, sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
  EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_PATTERN));
  DeleteObject(patterned);
  DeleteObject(hatch);
}

TEST_F(Shapes, FrameInvertAndFocusRectangles) {
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RECT r{0, 0, 4, 3};
  // The frame is one pixel thick and lies inside the rectangle, leaving only (1, 1) and (2, 1)
  // black; inverting swaps the two parts and does not touch column 4.
  EXPECT_EQ(FrameRect(dc, &r, white), 1);
  EXPECT_EQ(rows(5, 3), "####.\n#..#.\n####.\n");
  EXPECT_TRUE(InvertRect(dc, &r));
  EXPECT_EQ(rows(5, 3), ".....\n.##..\n.....\n");
  RECT f{0, 4, 4, 7};
  EXPECT_TRUE(DrawFocusRect(dc, &f));
  // Along the border, the pixels whose x + y is even are inverted: (0, 4) and (2, 4), then (3, 5),
  // then (0, 6) and (2, 6).
  EXPECT_EQ(rows(4, 8).substr(4 * 5), "#.#.\n...#\n#.#.\n....\n");
  EXPECT_TRUE(DrawFocusRect(dc, &f));  // a second call takes it away
  EXPECT_EQ(rows(4, 8).substr(4 * 5), "....\n....\n....\n....\n");
  // A system colour's index plus one stands for its brush.
  RECT one{7, 7, 8, 8};
  FillRect(dc, &one, reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1)));
  // Index 63 is 7 * 8 + 7, the bottom right pixel.
  EXPECT_EQ(bits[63] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  LOGBRUSH lb{};
  GetObject(GetSysColorBrush(COLOR_BTNFACE), sizeof(lb), &lb);
  EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_BTNFACE));
}

TEST_F(Shapes, ObjectsReportWhatTheyWereMadeWith) {
  HPEN pen = CreatePen(PS_DOT, 0, RGB(1, 2, 3));
  LOGPEN lp{};
  EXPECT_EQ(GetObject(pen, sizeof(lp), &lp), static_cast<int>(sizeof(lp)));
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DOT));
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));
  EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
  HGDIOBJ previous = SelectObject(dc, pen);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
  // Selecting the previous pen hands back the test's own one. Only then can it be deleted, and the
  // second delete fails because the handle no longer names an object.
  EXPECT_EQ(SelectObject(dc, previous), pen);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // stock objects stay
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), static_cast<DWORD>(OBJ_PEN));
  EXPECT_FALSE(DeleteObject(bitmap));                    // still selected
  // Neither 42 as a pen style nor 9 as a hatch style exists, so no object is made.
  EXPECT_EQ(CreatePen(42, 1, 0), nullptr);
  EXPECT_EQ(CreateHatchBrush(9, 0), nullptr);

  LOGFONT lf{};
  // A negative height asks for the height of the characters, a positive one for that of the whole
  // cell.
  lf.lfHeight = -12;
  lstrcpyA(lf.lfFaceName, "宋体");
  HFONT font = CreateFontIndirect(&lf);
  LOGFONT back{};
  EXPECT_EQ(GetObject(font, sizeof(back), &back), static_cast<int>(sizeof(back)));
  EXPECT_STREQ(back.lfFaceName, "宋体");
  // Without a buffer, GetObject returns the size it would need.
  EXPECT_EQ(GetObject(font, 0, nullptr), static_cast<int>(sizeof(LOGFONT)));
  GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof(back), &back);
  EXPECT_EQ(back.lfHeight, -12);
  DeleteObject(font);
}

}  // namespace
