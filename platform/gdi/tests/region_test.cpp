// Regions and clipping: combining, shapes, hit tests, window regions and the hit-testing
// they change, clip regions and rectangles on DCs, and the window DCs' reach.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The region's pixels inside a box, as rows of '#' and '.'.
std::string picture(HRGN rgn, int w, int h) {
  // Rows run top to bottom and each ends in a newline, so a w x h picture has h * (w + 1)
  // characters and compares as one string.
  std::string out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out += PtInRegion(rgn, x, y) ? '#' : '.';
    out += '\n';
  }
  return out;
}

// The expected result is the kind of region CombineRgn reports, not a success flag, and the
// picture shows the 4 x 4 box that holds both squares.
struct CombineCase {
  int mode;
  int result;
  const char* picture;
};

class Combine : public ::testing::TestWithParam<CombineCase> {};

TEST_P(Combine, OverlappingSquares) {
  const CombineCase& c = GetParam();
  // The squares cover 0 to 2 and 1 to 3 on both axes and overlap in 1 to 2. CombineRgn needs an
  // existing region to write to, so out starts as an empty one.
  HRGN a = CreateRectRgn(0, 0, 3, 3), b = CreateRectRgn(1, 1, 4, 4), out = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.result);
  EXPECT_EQ(picture(out, 4, 4), c.picture);
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(out);
}

// For RGN_XOR, row 1 has columns 0 to 2 from a and 1 to 3 from b, so only the unshared columns 0
// and 3 remain: "#..#". RGN_COPY takes a alone and ignores b. Results that are one rectangle
// report SIMPLEREGION, the others COMPLEXREGION.
INSTANTIATE_TEST_SUITE_P(Modes, Combine,
                         ::testing::Values(CombineCase{RGN_AND, SIMPLEREGION, "....\n.##.\n.##.\n....\n"},
                                           CombineCase{RGN_OR, COMPLEXREGION, "###.\n####\n####\n.###\n"},
                                           CombineCase{RGN_XOR, COMPLEXREGION, "###.\n#..#\n#..#\n.###\n"},
                                           CombineCase{RGN_DIFF, COMPLEXREGION, "###.\n#...\n#...\n....\n"},
                                           CombineCase{RGN_COPY, SIMPLEREGION, "###.\n###.\n###.\n....\n"}));

TEST(Region, EqualSetsCompareEqualWhateverTheirHistory) {
  HRGN left = CreateRectRgn(0, 0, 2, 4), right = CreateRectRgn(2, 0, 4, 4), whole = CreateRectRgn(0, 0, 4, 4);
  HRGN joined = CreateRectRgn(0, 0, 0, 0);
  // Two abutting halves must merge into one rectangle, otherwise this would report COMPLEXREGION
  // and a region's make-up would depend on how it was built.
  EXPECT_EQ(CombineRgn(joined, left, right, RGN_OR), SIMPLEREGION);
  EXPECT_TRUE(EqualRgn(joined, whole));
  RECT box{};
  EXPECT_EQ(GetRgnBox(joined, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 4);
  // The 4 x 4 square now covers x 10 to 13 and y 20 to 23, so (13, 23) is its last pixel.
  EXPECT_EQ(OffsetRgn(joined, 10, 20), SIMPLEREGION);
  EXPECT_TRUE(PtInRegion(joined, 13, 23));
  EXPECT_FALSE(PtInRegion(joined, 14, 23));  // right and bottom edges are outside
  // The first rectangle starts at x = 14, just where the region ends, so they share an edge but no
  // pixel. The second is the single pixel (12, 22).
  RECT touching{14, 20, 20, 30}, inside{12, 22, 13, 23};
  EXPECT_FALSE(RectInRegion(joined, &touching));
  EXPECT_TRUE(RectInRegion(joined, &inside));
  // A region minus itself is empty but still a valid handle: NULLREGION is a result, while ERROR
  // below means the call failed on a handle that names no region.
  EXPECT_EQ(CombineRgn(joined, left, left, RGN_DIFF), NULLREGION);
  EXPECT_EQ(GetRgnBox(joined, &box), NULLREGION);
  EXPECT_EQ(CombineRgn(joined, left, reinterpret_cast<HRGN>(0x7FFFFF0), RGN_AND), ERROR);
  for (HRGN r : {left, right, whole, joined}) DeleteObject(r);
}

TEST(Region, RoundRectangleAndEllipseCutTheCorners) {
  // The 6 x 6 corner ellipse gives corners of radius 3. Points (0, 4) and (5, 0) lie on the
  // straight parts of the left and top edges, so they stay inside, and the bounding box keeps the
  // full 10 x 8.
  HRGN round = CreateRoundRectRgn(0, 0, 10, 8, 6, 6);
  EXPECT_FALSE(PtInRegion(round, 0, 0));
  EXPECT_FALSE(PtInRegion(round, 9, 7));
  EXPECT_TRUE(PtInRegion(round, 0, 4));
  EXPECT_TRUE(PtInRegion(round, 5, 0));
  RECT box{};
  GetRgnBox(round, &box);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 10);
  EXPECT_EQ(box.bottom, 8);
  HRGN ellipse = CreateEllipticRgn(0, 0, 5, 5);
  EXPECT_EQ(picture(ellipse, 5, 5), ".###.\n#####\n#####\n#####\n.###.\n");
  // The slanted edge is the line x + y = 4. Pixel (3, 0) has its centre at (3.5, 0.5), exactly on
  // that line, so row 0 ends after column 2.
  const POINT triangle[] = {{0, 0}, {4, 0}, {0, 4}};
  HRGN poly = CreatePolygonRgn(triangle, 3, ALTERNATE);
  // Pixel centres on the slanted right edge are outside, as with every right edge.
  EXPECT_EQ(picture(poly, 4, 4), "###.\n##..\n#...\n....\n");
  for (HRGN r : {round, ellipse, poly}) DeleteObject(r);
}

// A memory DC on a 6 x 6 bitmap whose pixels the tests read straight from memory, so they see what
// was drawn without going through the clip again.
class Clip : public ::testing::Test {
 protected:
  void SetUp() override {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    // The negative height makes the bitmap top-down, so row y starts at bits[y * 6]; 32-bit rows
    // need no padding.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 6, -6, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    old = SelectObject(dc, bitmap);
    brush = CreateSolidBrush(RGB(0, 0, 255));
  }
  void TearDown() override {
    // The bitmap has to leave the DC before it is deleted, since GDI does not delete a bitmap that
    // is still selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteObject(brush);
    DeleteDC(dc);
  }
  std::string painted() {
    std::string out;
    for (int y = 0; y < 6; ++y) {
      // A new DIB section starts zeroed, so a non-zero value marks a pixel that was drawn on.
      for (int x = 0; x < 6; ++x) out += bits[y * 6 + x] ? '#' : '.';
      out += '\n';
    }
    return out;
  }
  void fillAll() {
    // The rectangle reaches past the bitmap on all sides, also when a test moves the origin by 3,
    // so only the clip decides what is painted.
    RECT all{-10, -10, 20, 20};
    FillRect(dc, &all, brush);
  }
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  HBRUSH brush = nullptr;
  uint32_t* bits = nullptr;
};

TEST_F(Clip, RectanglesAndRegionsLimitDrawing) {
  // Taking the 2 to 4 square out of the 1 to 5 square leaves a ring one pixel wide. The clip box
  // is still the ring's outer bounds, 1 to 5.
  EXPECT_EQ(IntersectClipRect(dc, 1, 1, 5, 5), SIMPLEREGION);
  EXPECT_EQ(ExcludeClipRect(dc, 2, 2, 4, 4), COMPLEXREGION);
  fillAll();
  EXPECT_EQ(painted(), "......\n.####.\n.#..#.\n.#..#.\n.####.\n......\n");
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.bottom, 5);
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  // The return value tells whether the DC has a clip region at all: 1 with a copy in got, 0 once
  // SelectClipRgn with null has removed it.
  EXPECT_EQ(GetClipRgn(dc, got), 1);
  EXPECT_FALSE(PtInRegion(got, 2, 2));
  EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
  EXPECT_EQ(GetClipRgn(dc, got), 0);
  DeleteObject(got);
}

TEST_F(Clip, ClipRegionsAreInDeviceCoordinatesAndSavedWithTheDC) {
  HRGN rgn = CreateRectRgn(0, 0, 2, 2);
  const int saved = SaveDC(dc);
  // With the origin at (3, 3), logical is device minus 3. The region keeps device 0 to 2, which
  // GetClipBox reports as -3 to -1, and the fill lands in the bitmap's top left corner.
  SetViewportOrgEx(dc, 3, 3, nullptr);
  EXPECT_EQ(SelectClipRgn(dc, rgn), SIMPLEREGION);
  RECT box{};
  GetClipBox(dc, &box);  // logical coordinates
  EXPECT_EQ(box.left, -3);
  EXPECT_EQ(box.right, -1);
  fillAll();
  EXPECT_EQ(painted(), "##....\n##....\n......\n......\n......\n......\n");
  // Combining the clip with the same region by XOR leaves nothing, which is an empty clip and not
  // the absence of one.
  EXPECT_EQ(ExtSelectClipRgn(dc, rgn, RGN_XOR), NULLREGION);
  // Restoring brings back both the origin and the unclipped state, so the box is the whole bitmap
  // again, 6 wide. It also uses up the saved level, which is why restoring level 1 afterwards
  // fails.
  ASSERT_TRUE(RestoreDC(dc, saved));
  POINT org{};
  GetViewportOrgEx(dc, &org);
  EXPECT_EQ(org.x, 0);
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 6);
  EXPECT_FALSE(RestoreDC(dc, 1));
  DeleteObject(rgn);
}

TEST_F(Clip, RegionsPaintFrameAndInvert) {
  HRGN rgn = CreateRectRgn(0, 0, 5, 4);
  // The frame is 2 wide on the vertical sides and 1 high on the horizontal ones. In the 5 x 4
  // region that leaves only column 2 of rows 1 and 2 unpainted.
  ASSERT_TRUE(FrameRgn(dc, rgn, brush, 2, 1));
  EXPECT_EQ(painted(), "#####.\n##.##.\n##.##.\n#####.\n......\n......\n");
  HRGN corner = CreateRectRgn(4, 4, 6, 6);
  ASSERT_TRUE(FillRgn(dc, corner, brush));
  ASSERT_TRUE(InvertRgn(dc, corner));
  // The blue fill leaves 0x000000FF in the pixel, and inverting all 32 bits gives 0xFFFFFF00.
  EXPECT_EQ(bits[5 * 6 + 5], 0xFFFFFF00u);  // DSTINVERT inverts every bit, alpha included
  DeleteObject(rgn);
  DeleteObject(corner);
}

// Draws nothing of its own, so the pixels read back come from the tests' own drawing.
LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class WindowDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "TqGdiPlain";
    RegisterClass(&wc);
    // A popup without a border, so client and window coordinates agree and client (0, 0) is screen
    // (100, 50). The child covers x 10 to 17 and y 5 to 10 of it.
    top = CreateWindowEx(0, "TqGdiPlain", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 50, 40, 30, nullptr,
                         nullptr, nullptr, nullptr);
    child = CreateWindowEx(0, "TqGdiPlain", "", WS_CHILD | WS_VISIBLE, 10, 5, 8, 6, top, nullptr, nullptr, nullptr);
  }
  // Destroying the parent destroys the child with it.
  void TearDown() override { DestroyWindow(top); }
  HWND top = nullptr;
  HWND child = nullptr;
};

TEST_F(WindowDrawing, WindowRegionsDecideHitTestsAndBelongToTheWindow) {
  POINT inside{100 + 2, 50 + 15}, corner{100, 50};
  EXPECT_EQ(WindowFromPoint(corner), top);
  // The region is in window coordinates. Its corners have radius 5, which cuts off (0, 0) but
  // keeps (2, 15), halfway down the left side.
  HRGN round = CreateRoundRectRgn(0, 0, 41, 31, 10, 10);
  EXPECT_EQ(SetWindowRgn(top, round, FALSE), 1);
  EXPECT_EQ(GetObjectType(round), 0u);  // the window owns it now
  EXPECT_NE(WindowFromPoint(corner), top);
  EXPECT_EQ(WindowFromPoint(inside), top);
  // GetWindowRgn copies into a region the caller made, so this one is the test's to delete, unlike
  // round.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(top, copy), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(copy, 0, 0));
  // A null region gives the window its full rectangle back. GetWindowRgn then reports ERROR
  // because there is no region to copy.
  EXPECT_EQ(SetWindowRgn(top, nullptr, FALSE), 1);
  EXPECT_EQ(GetWindowRgn(top, copy), ERROR);
  EXPECT_EQ(WindowFromPoint(corner), top);
  DeleteObject(copy);
}

TEST_F(WindowDrawing, ChildDCsDrawIntoTheTopLevelSurfaceWithinTheirOwnArea) {
  HDC dc = GetDC(child);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(WindowFromDC(dc), child);
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 8);
  EXPECT_EQ(box.bottom, 6);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // Larger than both windows in each direction, so the fills stop only where the DC's clip does.
  RECT big{-100, -100, 100, 100};
  FillRect(dc, &big, red);
  EXPECT_EQ(ReleaseDC(child, dc), 1);
  // WS_CLIPCHILDREN: the child's pixels are outside the parent's DC, which cannot paint over them.
  HDC parentDC = GetDC(top);
  EXPECT_EQ(GetPixel(parentDC, 10, 5), CLR_INVALID);
  // Next to the child's left edge: still black, so the child's red fill did not spill into the
  // parent.
  EXPECT_EQ(GetPixel(parentDC, 9, 5), RGB(0, 0, 0));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(parentDC, &big, blue);
  EXPECT_EQ(GetPixel(parentDC, 9, 5), RGB(0, 0, 255));
  ReleaseDC(top, parentDC);
  HDC windowDC = GetWindowDC(child);
  // The child's pixel is still red after the parent was filled blue.
  EXPECT_EQ(GetPixel(windowDC, 0, 0), RGB(255, 0, 0));
  ReleaseDC(child, windowDC);
  // Moving the window keeps what was drawn at the top left.
  MoveWindow(top, 100, 50, 60, 40, FALSE);
  parentDC = GetDC(top);
  EXPECT_EQ(GetPixel(parentDC, 0, 0), RGB(0, 0, 255));
  // The last pixel of the enlarged 60 x 40 area, which the old 40 x 30 surface did not have,
  // starts out black.
  EXPECT_EQ(GetPixel(parentDC, 59, 39), RGB(0, 0, 0));
  ReleaseDC(top, parentDC);
  DeleteObject(red);
  DeleteObject(blue);
}

TEST_F(WindowDrawing, BeginPaintClipsToTheUpdateRectangleAndValidates) {
  // A newly shown window can have its whole area waiting for a paint. Clearing that first makes
  // the invalidated part the entire update area.
  ValidateRect(top, nullptr);
  RECT part{2, 3, 6, 7};
  InvalidateRect(top, &part, TRUE);
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(top, &ps);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(ps.hdc, dc);
  EXPECT_EQ(ps.rcPaint.left, 2);
  EXPECT_EQ(ps.rcPaint.bottom, 7);
  RECT box{};
  // The DC is clipped to the same rectangle that rcPaint reports.
  GetClipBox(dc, &box);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.bottom, 7);
  EXPECT_TRUE(EndPaint(top, &ps));
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(top, &update, FALSE));
  // A handle that names no window gives a null DC and sets the last error.
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x7FFFFF0)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
