// The system look: DrawEdge and DrawFrameControl on a canvas, DefWindowProc's answer to
// WM_CTLCOLOR*, and the colour requests each control sends its parent before painting.
#include <windows.h>

#include <gtest/gtest.h>

#include "canvas.h"
#include "control_host.h"

namespace {

using tq::ControlHost;

// Checks drawing on a canvas and in live controls against GetSysColor, so that the expectations
// follow whatever system colours are set. canvasColour bridges two pixel layouts: the canvas has
// red in bits 16 to 23 and blue in the low byte, while a COLORREF has red lowest, so 0x00FF8000
// becomes RGB(255, 128, 0). The first tests call the drawing functions and DefWindowProc directly.
// The later ones use a ControlHost parent, which records the colour requests or answers them with
// its own brush and text colour.
COLORREF canvasColour(const tq::Canvas& c, int x, int y) {
  const uint32_t p = c.at(x, y);
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

TEST(SystemLook, EdgesTakeTheirRingsFromTheSystemColours) {
  // Magenta marks pixels that nothing has drawn on, so an untouched spot can be told from a
  // painted one.
  tq::Canvas canvas(20, 20, 0x00FF00FF);
  // Each row names four colours: the outer and inner rings, each with its top-left and its
  // bottom-right side. Sunken and etched edges differ from raised ones just in this assignment.
  struct Case {
    UINT edge;
    int outerLight, outerDark, innerLight, innerDark;
  } cases[] = {
      {EDGE_RAISED, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
      {EDGE_SUNKEN, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
      {EDGE_ETCHED, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
  };
  for (const Case& c : cases) {
    // Set up anew for every row because BF_ADJUST shrinks the rectangle by the two-pixel edge: 0
    // becomes 2 and 20 becomes 18.
    RECT r{0, 0, 20, 20};
    ASSERT_TRUE(DrawEdge(canvas.dc, &r, c.edge, BF_RECT | BF_ADJUST | BF_MIDDLE));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 18);
    // One sample for each ring side: the left outer column, the right outer column, the second row
    // and the last row but one. The middle pixel shows the BF_MIDDLE fill.
    EXPECT_EQ(canvasColour(canvas, 0, 5), GetSysColor(c.outerLight)) << c.edge;
    EXPECT_EQ(canvasColour(canvas, 19, 5), GetSysColor(c.outerDark)) << c.edge;
    EXPECT_EQ(canvasColour(canvas, 5, 1), GetSysColor(c.innerLight)) << c.edge;
    EXPECT_EQ(canvasColour(canvas, 5, 18), GetSysColor(c.innerDark)) << c.edge;
    EXPECT_EQ(canvasColour(canvas, 10, 10), GetSysColor(COLOR_BTNFACE)) << c.edge;
  }
  // Only the sides asked for.
  tq::Canvas part(10, 10, 0x00FF00FF);
  RECT r{0, 0, 10, 10};
  DrawEdge(part.dc, &r, BDR_RAISEDOUTER, BF_TOP);
  EXPECT_EQ(canvasColour(part, 5, 0), GetSysColor(COLOR_3DLIGHT));
  // The left column keeps its magenta because BF_TOP asked for the top side alone. The mask drops
  // the high byte, which carries no colour.
  EXPECT_EQ(part.at(0, 5) & 0xFFFFFF, 0xFF00FFu);
  EXPECT_FALSE(DrawEdge(part.dc, nullptr, EDGE_RAISED, BF_RECT));
}

TEST(SystemLook, FrameControls) {
  tq::Canvas canvas(40, 20, 0);
  RECT r{0, 0, 40, 20};
  ASSERT_TRUE(DrawFrameControl(canvas.dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH));
  EXPECT_EQ(canvasColour(canvas, 0, 0), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(canvasColour(canvas, 20, 10), GetSysColor(COLOR_BTNFACE));
  // Drawn over the first button with the same rectangle. The corner pixel turns from light to
  // shadow, which is what makes the button look pressed.
  ASSERT_TRUE(DrawFrameControl(canvas.dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED));
  EXPECT_EQ(canvasColour(canvas, 0, 0), GetSysColor(COLOR_BTNSHADOW));

  tq::Canvas arrow(16, 16, 0);
  RECT a{0, 0, 16, 16};
  ASSERT_TRUE(DrawFrameControl(arrow.dc, &a, DFC_SCROLL, DFCS_SCROLLDOWN));
  EXPECT_EQ(canvasColour(arrow, 8, 8), GetSysColor(COLOR_BTNTEXT));  // the arrow's body
  // Low and to the left, this point is beside the tip of a downward arrow, so it shows the face.
  // An arrow pointing another way could cover it.
  EXPECT_EQ(canvasColour(arrow, 3, 12), GetSysColor(COLOR_BTNFACE));
  ASSERT_TRUE(DrawFrameControl(arrow.dc, &a, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE));
  EXPECT_EQ(canvasColour(arrow, 8, 8), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_FALSE(DrawFrameControl(arrow.dc, &a, DFC_CAPTION, 0));
}

// The answer has two parts: the returned brush for the background, and the text and background
// colours set on the device context. Both are checked, since a control needs both to paint text
// that matches its background.
TEST(SystemLook, DefaultWindowProcedureAnswersTheSystemColours) {
  tq::Canvas canvas(4, 4, 0);
  HWND w = CreateWindowEx(0, WC_STATIC, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const auto hdc = reinterpret_cast<WPARAM>(canvas.dc);
  // Comparing handles works because GetSysColorBrush gives out the system's own shared brush for a
  // colour, which the caller must not delete.
  EXPECT_EQ(DefWindowProc(w, WM_CTLCOLOREDIT, hdc, 0), reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW)));
  EXPECT_EQ(GetBkColor(canvas.dc), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(GetTextColor(canvas.dc), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(DefWindowProc(w, WM_CTLCOLORSTATIC, hdc, 0), reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE)));
  // The context still held the window colour from the edit request, so this shows that each
  // request sets the colours again.
  EXPECT_EQ(GetBkColor(canvas.dc), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(DefWindowProc(w, WM_CTLCOLORBTN, hdc, 0), reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE)));
  EXPECT_EQ(DefWindowProc(w, WM_CTLCOLORLISTBOX, hdc, 0), reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW)));
  DestroyWindow(w);
}

// The message names the kind of look wanted, not the window class: check boxes, radio buttons and
// group boxes ask as statics, and so does a read-only edit.
TEST(SystemLook, EachControlAsksItsParentForItsColours) {
  ControlHost host;
  struct Case {
    const char* cls;
    DWORD style;
    UINT message;
  } cases[] = {
      {WC_BUTTON, BS_PUSHBUTTON, WM_CTLCOLORBTN},       {WC_BUTTON, BS_AUTOCHECKBOX, WM_CTLCOLORSTATIC},
      {WC_BUTTON, BS_RADIOBUTTON, WM_CTLCOLORSTATIC},   {WC_BUTTON, BS_GROUPBOX, WM_CTLCOLORSTATIC},
      {WC_STATIC, SS_LEFT, WM_CTLCOLORSTATIC},          {WC_EDIT, 0, WM_CTLCOLOREDIT},
      {WC_EDIT, ES_READONLY, WM_CTLCOLORSTATIC},        {WC_LISTBOX, 0, WM_CTLCOLORLISTBOX},
      {WC_COMBOBOX, CBS_DROPDOWNLIST, WM_CTLCOLORLISTBOX},
  };
  for (const Case& c : cases) {
    HWND control = host.add(c.cls, "x", c.style, 10, 10, 100, 40, 1);
    pf::pumpUntilIdle();
    // Drops the requests of the first paint, so that the ones examined come from the single
    // repaint forced below.
    host.clear();
    InvalidateRect(control, nullptr, TRUE);
    pf::pumpUntilIdle();
    ASSERT_FALSE(host.colourRequests.empty()) << c.cls << " " << c.style;
    EXPECT_EQ(host.colourRequests[0].first, c.message) << c.cls << " " << c.style;
    EXPECT_EQ(host.colourRequests[0].second, control);
    // Each round reuses the same id and place, so the old control must be gone before the next one
    // is added.
    DestroyWindow(control);
  }
  // A disabled edit asks as a static does.
  HWND edit = host.add(WC_EDIT, "", WS_DISABLED, 10, 10, 100, 20, 2);
  pf::pumpUntilIdle();
  host.clear();
  InvalidateRect(edit, nullptr, TRUE);
  pf::pumpUntilIdle();
  ASSERT_FALSE(host.colourRequests.empty());
  EXPECT_EQ(host.colourRequests[0].first, static_cast<UINT>(WM_CTLCOLORSTATIC));
}

TEST(SystemLook, TheParentsBrushAndTextColourPaintTheControl) {
  ControlHost host;
  HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
  host.answerBrush = green;
  host.answerText = RGB(255, 255, 0);
  HWND label = host.add(WC_STATIC, "WWWW", SS_LEFT, 10, 10, 100, 20, 1);
  HWND edit = host.add(WC_EDIT, "WWWW", ES_AUTOHSCROLL, 10, 40, 100, 20, 2);
  HWND list = host.add(WC_LISTBOX, "", 0, 10, 70, 100, 40, 3);
  // The list box gets its text as an item, since the window text is not what a list box displays.
  SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("WWWW"));
  (void)label;
  (void)edit;
  // x = 100 lies inside each control, which spans 10 to 110, and to the right of the short text,
  // so it shows pure background.
  EXPECT_EQ(host.pixel(100, 15), RGB(0, 128, 0));
  EXPECT_EQ(host.pixel(100, 45), RGB(0, 128, 0));
  EXPECT_EQ(host.pixel(100, 75), RGB(0, 128, 0));
  // The text is searched for in a 40 by 16 area at the start of each control. One yellow pixel is
  // enough, so the test does not depend on the shape of the font.
  for (int y0 : {10, 40, 70}) {
    int yellow = 0;
    for (int y = y0; y < y0 + 16; ++y)
      for (int x = 10; x < 50; ++x) yellow += host.pixel(x, y) == RGB(255, 255, 0);
    EXPECT_GT(yellow, 0) << y0;
  }
  // The brush is taken back from the host and the controls are destroyed before it is deleted, so
  // nothing can paint with a dead handle.
  host.answerBrush = nullptr;
  DestroyWindow(label);
  DestroyWindow(edit);
  DestroyWindow(list);
  DeleteObject(green);
}

}  // namespace
