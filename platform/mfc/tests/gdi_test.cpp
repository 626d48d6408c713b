// MFC's drawing classes: the handle maps behind FromHandle, CDC's own drawing members, the
// object wrappers, the window DCs and CImageList.
#include <afxwin.h>

#include <gtest/gtest.h>

namespace {

// A memory DC over a 32-bit top-down DIB section.
struct MemoryCanvas {
  CDC dc;
  CBitmap bitmap;
  // The bitmap that was in the DC before, kept so that the destructor can put it back.
  CBitmap* old = nullptr;
  uint32_t* bits = nullptr;
  int width;

  MemoryCanvas(int w, int h) : width(w) {
    BITMAPINFO bi{};
    // The negative height puts the top row first in memory. At 32 bits a pixel the rows have no
    // padding, so pixel (x, y) is simply bits[y * width + x].
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    // Attach makes the CBitmap the owner of the section. The pixel memory belongs to the bitmap,
    // so bits is valid only as long as it lives.
    bitmap.Attach(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0));
    bits = static_cast<uint32_t*>(p);
    dc.CreateCompatibleDC(nullptr);
    old = dc.SelectObject(&bitmap);
  }
  // Takes the bitmap out of the DC before the members are destroyed, since GDI does not delete a
  // bitmap properly while it is selected.
  ~MemoryCanvas() { dc.SelectObject(old); }
  // Drops the unused top byte. Pixels read as 0xRRGGBB while a COLORREF is 0xBBGGRR, so RGB(0, 0,
  // 255) appears here as 0x0000FF.
  uint32_t at(int x, int y) const { return bits[y * width + x] & 0xFFFFFF; }
};

TEST(MfcGdi, FromHandleGivesTheAttachedObjectOrATemporaryOne) {
  CDC owned;
  ASSERT_TRUE(owned.CreateCompatibleDC(nullptr));
  EXPECT_EQ(CDC::FromHandle(owned.m_hDC), &owned);
  HDC raw = CreateCompatibleDC(nullptr);
  CDC* temp = CDC::FromHandle(raw);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->GetSafeHdc(), raw);
  // Asking again for the same handle finds the same temporary wrapper and does not make a second
  // one.
  EXPECT_EQ(CDC::FromHandle(raw), temp);
  DeleteDC(raw);  // the temporary wrapper goes with its handle, without deleting anything
  EXPECT_EQ(CDC::FromHandle(nullptr), nullptr);

  CPen pen(PS_SOLID, 1, RGB(1, 2, 3));
  CPen* previous = owned.SelectObject(&pen);
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(previous->m_hObject, GetStockObject(BLACK_PEN));  // a temporary wrapper of the stock pen
  // Puts the old pen back, so the new one is no longer selected when it is deleted below.
  EXPECT_EQ(owned.SelectObject(previous), &pen);
  LOGPEN lp{};
  EXPECT_EQ(pen.GetLogPen(&lp), static_cast<int>(sizeof(lp)));
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  // After Detach the CPen no longer owns the handle, so the test deletes it itself.
  HGDIOBJ handle = pen.Detach();
  EXPECT_EQ(pen.m_hObject, nullptr);
  EXPECT_TRUE(DeleteObject(handle));
  owned.DeleteDC();
  EXPECT_EQ(owned.m_hDC, nullptr);
}

TEST(MfcGdi, FillSolidRectAndDraw3dRectLeaveTheBackgroundColourSet) {
  MemoryCanvas c(4, 4);
  c.dc.FillSolidRect(0, 0, 4, 4, RGB(0, 0, 255));
  EXPECT_EQ(c.dc.GetBkColor(), RGB(0, 0, 255));
  EXPECT_EQ(c.at(3, 3), 0x0000FFu);
  c.dc.Draw3dRect(0, 0, 4, 4, RGB(255, 255, 255), RGB(255, 0, 0));
  EXPECT_EQ(c.at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(c.at(2, 0), 0xFFFFFFu);
  EXPECT_EQ(c.at(3, 0), 0xFF0000u);  // the top right pixel belongs to the bottom-right colour
  EXPECT_EQ(c.at(0, 3), 0xFF0000u);
  EXPECT_EQ(c.at(3, 3), 0xFF0000u);
  EXPECT_EQ(c.at(1, 1), 0x0000FFu);
  // The background is left in the bottom-right colour, the one drawn last.
  EXPECT_EQ(c.dc.GetBkColor(), RGB(255, 0, 0));

  CBrush* halftone = CDC::GetHalftoneBrush();
  ASSERT_NE(halftone, nullptr);
  // The halftone brush takes its two colours from the DC, so they are set to black and white
  // first. The pattern alternates like a chessboard: neighbours differ, diagonal pixels agree.
  c.dc.SetTextColor(RGB(0, 0, 0));
  c.dc.SetBkColor(RGB(255, 255, 255));
  RECT r{0, 0, 2, 2};
  c.dc.FillRect(&r, halftone);
  EXPECT_NE(c.at(0, 0), c.at(1, 0));
  EXPECT_EQ(c.at(0, 0), c.at(1, 1));
}

TEST(MfcGdi, PointFontsAreSizedForTheScreen) {
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(90, "宋体"));
  LOGFONT lf{};
  font.GetLogFont(&lf);
  // The size is given in tenths of a point: 90 is 9 points, and 9 * 96 / 72 makes 12 pixels at 96
  // dpi. The minus sign asks for character height instead of cell height.
  EXPECT_EQ(lf.lfHeight, -12);
  EXPECT_STREQ(lf.lfFaceName, "宋体");
  MemoryCanvas c(1, 1);
  CFont* old = c.dc.SelectObject(&font);
  EXPECT_EQ(c.dc.GetCurrentFont(), &font);
  c.dc.SelectObject(old);
}

TEST(MfcGdi, RegionsAndClipping) {
  CRgn a, b, both;
  a.CreateRectRgn(0, 0, 4, 4);
  b.CreateEllipticRgn(2, 2, 6, 6);
  // CombineRgn needs an existing region as its target, so an empty one is created first; the same
  // holds for copy below.
  both.CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(both.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
  // The rectangle ends before 4 on both axes, so (4, 4) can only come from the ellipse. (5, 0)
  // lies in neither shape.
  EXPECT_TRUE(both.PtInRegion(4, 4));
  EXPECT_FALSE(both.PtInRegion(5, 0));
  CRgn copy;
  copy.CreateRectRgn(0, 0, 0, 0);
  copy.CopyRgn(&both);
  EXPECT_TRUE(copy.EqualRgn(&both));
  MemoryCanvas c(6, 6);
  EXPECT_EQ(c.dc.SelectClipRgn(&a), SIMPLEREGION);
  CRect box;
  c.dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(0, 0, 4, 4));
  // Cuts the top-left 2×2 corner out of the 4×4 clip. The fill that follows covers the whole
  // canvas, yet only the remaining L shape turns red, and (0, 0) and (5, 5) keep the initial 0.
  c.dc.ExcludeClipRect(CRect(0, 0, 2, 2));
  c.dc.FillSolidRect(CRect(0, 0, 6, 6), RGB(255, 0, 0));
  EXPECT_EQ(c.at(0, 0), 0u);
  EXPECT_EQ(c.at(3, 3), 0xFF0000u);
  EXPECT_EQ(c.at(5, 5), 0u);
  // Returns the previous origin, which is (0, 0) in a new DC.
  CPoint old = c.dc.SetViewportOrg(1, 1);
  EXPECT_EQ(old, CPoint(0, 0));
  EXPECT_EQ(c.dc.GetViewportOrg(), CPoint(1, 1));
}

TEST(MfcGdi, ImageListsAddDrawReplaceAndRemove) {
  // Two 2×1 images side by side: red with a magenta pixel, then blue.
  MemoryCanvas strip(4, 1);
  strip.bits[0] = 0x00FF0000;
  strip.bits[1] = 0x00FF00FF;
  strip.bits[2] = strip.bits[3] = 0x000000FF;
  // Takes the strip out of its DC before the image list reads it, as a bitmap should not be
  // selected while another DC works with it.
  CBitmap* stripBitmap = strip.dc.SelectObject(strip.old);
  CImageList list;
  ASSERT_TRUE(list.Create(2, 1, ILC_COLOR32 | ILC_MASK, 1, 1));
  // The strip is 4 pixels wide and an image 2, so one call adds two images. The result is the
  // index of the first, and magenta becomes the transparent key.
  EXPECT_EQ(list.Add(stripBitmap, RGB(255, 0, 255)), 0);
  EXPECT_EQ(list.GetImageCount(), 2);
  IMAGEINFO info{};
  ASSERT_TRUE(list.GetImageInfo(1, &info));
  // Images lie side by side, so image 1 starts at 1 * 2 = 2.
  EXPECT_EQ(info.rcImage.left, 2);
  EXPECT_NE(info.hbmMask, nullptr);

  MemoryCanvas dst(2, 1);
  dst.dc.FillSolidRect(0, 0, 2, 1, RGB(0, 255, 0));
  ASSERT_TRUE(list.Draw(&dst.dc, 0, CPoint(0, 0), ILD_NORMAL));
  EXPECT_EQ(dst.at(0, 0), 0xFF0000u);
  EXPECT_EQ(dst.at(1, 0), 0x00FF00u);  // no background colour: the key pixel shows through
  // Returns the earlier colour, CLR_NONE. From now on a normal draw fills the key pixel with
  // black, and only ILD_TRANSPARENT still lets the green through.
  EXPECT_EQ(list.SetBkColor(RGB(0, 0, 0)), CLR_NONE);
  ASSERT_TRUE(list.Draw(&dst.dc, 0, CPoint(0, 0), ILD_NORMAL));
  EXPECT_EQ(dst.at(1, 0), 0u);
  dst.dc.FillSolidRect(0, 0, 2, 1, RGB(0, 255, 0));
  ASSERT_TRUE(list.Draw(&dst.dc, 0, CPoint(0, 0), ILD_TRANSPARENT));
  EXPECT_EQ(dst.at(1, 0), 0x00FF00u);

  // The images behind the removed one move down, so blue is now image 0 and index 1 is out of
  // range.
  ASSERT_TRUE(list.Remove(0));
  EXPECT_EQ(list.GetImageCount(), 1);
  ASSERT_TRUE(list.Draw(&dst.dc, 0, CPoint(0, 0), ILD_NORMAL));
  EXPECT_EQ(dst.at(1, 0), 0x0000FFu);
  EXPECT_FALSE(list.Draw(&dst.dc, 1, CPoint(0, 0), ILD_NORMAL));
  EXPECT_TRUE(list.Replace(0, stripBitmap, nullptr));
  ASSERT_TRUE(list.Draw(&dst.dc, 0, CPoint(0, 0), ILD_NORMAL));
  EXPECT_EQ(dst.at(0, 0), 0xFF0000u);
  // Selects the strip again, so that the canvas destructor finds it in the DC as it expects.
  strip.dc.SelectObject(stripBitmap);
}

// Erases in blue and paints in red, so the colour of a pixel tells which handler touched it last.
class Painted : public CWnd {
 public:
  HDC erased = nullptr;

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
    erased = pDC->GetSafeHdc();
    CRect r;
    GetClientRect(&r);
    pDC->FillSolidRect(&r, RGB(0, 0, 255));
    // TRUE reports the background as erased, so no default erasing follows.
    return TRUE;
  }
  afx_msg void OnPaint() {
    // Constructing the CPaintDC begins the paint, which sends WM_ERASEBKGND first. The blue is
    // therefore in place before the red is drawn over it, and rcPaint limits the red to the update
    // rectangle.
    CPaintDC dc(this);
    dc.FillSolidRect(&dc.m_ps.rcPaint, RGB(255, 0, 0));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Painted, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(MfcGdi, WindowDCsAndPaintingThroughTheMessageMap) {
  Painted wnd;
  ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
  // A newly shown window is invalid as a whole. Validating it first leaves just the 4×4 rectangle
  // to be painted.
  wnd.ValidateRect(nullptr);
  wnd.InvalidateRect(CRect(0, 0, 4, 4));
  wnd.UpdateWindow();
  EXPECT_NE(wnd.erased, nullptr);
  {
    CClientDC dc(&wnd);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 0, 0));  // painted over the erased background
    EXPECT_EQ(dc.GetPixel(3, 3), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(4, 4), RGB(0, 0, 0));  // outside the update rectangle nothing was drawn
    dc.SetPixel(5, 5, RGB(1, 2, 3));
  }
  // A popup without a border has its client area at the window's own corner, so (5, 5) means the
  // same pixel in both kinds of DC.
  CWindowDC whole(&wnd);
  EXPECT_EQ(whole.GetPixel(5, 5), RGB(1, 2, 3));
  EXPECT_EQ(whole.GetWindow(), &wnd);
  wnd.DestroyWindow();
}

}  // namespace
