// The face view, the grid of faces and the face picker: painting, geometry and scrolling, the
// hovered and clicked face, the offered count, and the picker made by name returning a face.
#include <vector>

#include "ComponentHelper.h"
#include "FaceFixture.h"
#include "FaceItemSelectWnd.h"
#include "FaceItemView.h"
#include "FaceSelectControl.h"
#include "FaceworkModule.h"
#include "Resource.h"

using namespace facework_test;

namespace {

// A cell is 62 pixels: the 50 of a face and 6 on each side, which is why DrawCell places the face
// at (6, 6).
constexpr int kCell = CFaceItemSelectWnd::kItemSize;

// Keeps each reported face in order, so a test can tell a missing report from a doubled one.
class RecordingSelectSink : public IFaceItemSelectEvent {
 public:
  void OnEventFaceSelect(WORD wFaceID) override { m_Faces.push_back(wFaceID); }
  std::vector<WORD> m_Faces;
};

// One cell as the grid draws it, on its own canvas.
void DrawCell(CFaceItemControl& faces, Canvas& canvas, WORD wFaceID, BYTE cbState) {
  // Background, frame and face go on in this order, since later drawing covers earlier. The result
  // is compared pixel by pixel with the window.
  canvas.DC()->FillSolidRect(0, 0, kCell, kCell, CFaceItemSelectWnd::kBackColor);
  faces.DrawFaceItemFrame(canvas.DC(), 6, 6, cbState);
  faces.DrawFaceNormal(canvas.DC(), 6, 6, wFaceID);
}

// SetUp makes only the host and attaches the sink. Each test calls MakeGrid for the client size it
// needs, as columns, margin and scroll range follow from that size.
class FaceGridTest : public FaceFixture {
 protected:
  CWnd host;
  CFaceItemSelectWnd grid;
  RecordingSelectSink sink;

  void SetUp() override {
    FaceFixture::SetUp();
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 500, nullptr, nullptr));
    grid.SetFaceItemSelectEvent(&sink);
  }
  void TearDown() override {
    host.DestroyWindow();
    FaceFixture::TearDown();
  }
  // A grid whose client area is cx x cy.
  void MakeGrid(int cx, int cy) {
    // The vertical scroll bar takes its width out of the client area, so it is added to the window
    // here; the check at the end confirms that exactly cx x cy remains.
    const int nBar = GetSystemMetrics(SM_CXVSCROLL);
    grid.SetAllowItemFull();  // before the window: its scroll bar shows from the start
    ASSERT_TRUE(
        grid.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL, CRect(0, 0, cx + nBar, cy), &host, 100));
    CRect rcClient;
    grid.GetClientRect(&rcClient);
    ASSERT_EQ(rcClient.Size(), CSize(cx, cy));
    pf::pumpUntilIdle();
  }
  SCROLLINFO ScrollInfo() {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(grid.GetSafeHwnd(), SB_VERT, &info);
    return info;
  }
  // The rectangle already includes the scroll position, so a centre has to be fetched again after
  // scrolling.
  CPoint CellCentre(WORD wFaceID) { return grid.FaceItemRect(wFaceID).CenterPoint(); }
};

TEST_F(FaceGridTest, ColumnsMarginAndHeightFollowTheWidth) {
  struct Case {
    int cx;
    int nColumns, nMargin, nRows, nHeight;
  };
  // Columns are cx / 62, the margin is half of what is left, rows are 100 / columns rounded up,
  // and the height is rows * 62 plus 10 above and below. For 500: 8 columns take 496, the margin
  // is 2, 13 rows give 806 + 20 = 826. For 123 the spare 61 halves to 30.
  for (const Case& c : {Case{310, 5, 0, 20, 1260}, Case{320, 5, 5, 20, 1260}, Case{62, 1, 0, 100, 6220},
                        Case{123, 1, 30, 100, 6220}, Case{500, 8, 2, 13, 826}}) {
    MakeGrid(c.cx, 400);
    EXPECT_EQ(grid.GetColumnCount(), c.nColumns) << c.cx;
    EXPECT_EQ(grid.GetLeftMargin(), c.nMargin) << c.cx;
    EXPECT_EQ(grid.GetRowCount(), c.nRows) << c.cx;
    EXPECT_EQ(grid.GetTotalHeight(), c.nHeight) << c.cx;
    const SCROLLINFO info = ScrollInfo();
    EXPECT_EQ(info.nMax, c.nHeight);
    EXPECT_EQ(info.nPage, 400u);
    // The face whose ID equals the column count is the first of the second row, so it starts at
    // the left margin and one cell below the top space of 10.
    EXPECT_EQ(grid.FaceItemRect(c.nColumns), CRect(c.nMargin, 10 + kCell, c.nMargin + kCell, 10 + 2 * kCell));
    // The same grid object is created again for the next width, which requires its window to be
    // gone.
    grid.DestroyWindow();
  }
}

TEST_F(FaceGridTest, ScrollingStaysWithinTheFaces) {
  MakeGrid(310, 400);
  // Injected keys go to the window with the focus, so the grid has to have it first.
  grid.SetFocus();
  auto key = [](UINT vk) {
    pf::injectKey(vk, true);
    pf::injectKey(vk, false);
    pf::pumpUntilIdle();
  };
  struct Step {
    UINT vk;
    int nPosition;
  };
  // The furthest position is 1260 - 400 = 860. An arrow key moves 10 and a page is the client
  // height of 400, with the space bar paging down too. From 810 the next page would reach 1210 and
  // stops at 860; going up from 0 stays at 0.
  for (const Step& step :
       {Step{VK_DOWN, 10}, Step{VK_NEXT, 410}, Step{VK_SPACE, 810}, Step{VK_NEXT, 860}, Step{VK_UP, 850},
        Step{VK_PRIOR, 450}, Step{VK_HOME, 0}, Step{VK_UP, 0}, Step{VK_END, 860}}) {
    key(step.vk);
    EXPECT_EQ(grid.GetScrollPosition(), step.nPosition) << step.vk;
    EXPECT_EQ(ScrollInfo().nPos, step.nPosition);
  }
  // A thumb message carries its position in the high word, and the grid has to follow while the
  // thumb is still being dragged.
  grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 300), 0);
  EXPECT_EQ(grid.GetScrollPosition(), 300);
  for (int i = 0; i < 3; ++i) {
    // A wheel delta of -120 is one notch towards the user and sits in the high word. Each notch
    // scrolls 24, so three of them lead from 300 to 372.
    pf::injectMouse(WM_MOUSEWHEEL, CPoint(100, 100), MAKEWPARAM(0, static_cast<WORD>(-120)));
    pf::pumpUntilIdle();
  }
  EXPECT_EQ(grid.GetScrollPosition(), 300 + 3 * 24);
  // Fifty notches would add 1200 to 372; the position has to stop at 860 even when they are
  // handled in one run.
  for (int i = 0; i < 50; ++i) pf::injectMouse(WM_MOUSEWHEEL, CPoint(100, 100), MAKEWPARAM(0, static_cast<WORD>(-120)));
  pf::pumpUntilIdle();
  EXPECT_EQ(grid.GetScrollPosition(), 860);

  // The cells follow the position: face 0 has gone above, the last row shows at the bottom.
  Canvas cell(kCell, kCell);
  DrawCell(faces, cell, 99, 0);
  // Face 99 is column 4 of row 19. Its top is 19 * 62 + 10 - 860 = 328 and its bottom 390, which
  // leaves the bottom space of 10 in the client height of 400.
  const CPoint at = grid.FaceItemRect(99).TopLeft();
  EXPECT_EQ(at, CPoint(4 * kCell, 19 * kCell + 10 - 860));
  EXPECT_TRUE(ShownBlockIs(host.GetSafeHwnd(), at.x, at.y, cell, 0, 0, kCell, kCell));
}

TEST_F(FaceGridTest, TheHoveredFaceIsFramedAndAClickReportsIt) {
  // A width of 320 leaves a margin of 5, wide enough to point at without touching a face. Face 6
  // is the second cell of the second row, at (67, 72).
  MakeGrid(320, 400);
  Canvas plain(kCell, kCell), hovered(kCell, kCell);
  // The two pictures differ only in the frame state: 0 at rest, 1 under the mouse.
  DrawCell(faces, plain, 6, 0);
  DrawCell(faces, hovered, 6, 1);
  const CRect rc = grid.FaceItemRect(6);
  EXPECT_TRUE(ShownBlockIs(host.GetSafeHwnd(), rc.left, rc.top, plain, 0, 0, kCell, kCell));
  EXPECT_EQ(shownPixel(host.GetSafeHwnd(), 2, 5), CFaceItemSelectWnd::kBackColor);  // the margin

  const CPoint centre = CellCentre(6);
  mouse(WM_MOUSEMOVE, grid.GetSafeHwnd(), centre.x, centre.y);
  EXPECT_EQ(grid.GetSelectFace(), 6);
  EXPECT_EQ(GetCursor(), LoadCursor(FaceworkInstance(), MAKEINTRESOURCE(IDC_FACE_SELECT_CURSOR)));
  EXPECT_TRUE(ShownBlockIs(host.GetSafeHwnd(), rc.left, rc.top, hovered, 0, 0, kCell, kCell));
  click(grid.GetSafeHwnd(), centre.x, centre.y);
  // Moving over the face reports nothing; the one entry comes from the click.
  EXPECT_EQ(sink.m_Faces, std::vector<WORD>{6});

  mouse(WM_MOUSEMOVE, grid.GetSafeHwnd(), 2, 100);  // the margin: no face
  EXPECT_EQ(grid.GetSelectFace(), INVALID_FACE_ITEM);
  // Leaving the face has to repaint its cell, or the hover frame would stay on the screen.
  EXPECT_TRUE(ShownBlockIs(host.GetSafeHwnd(), rc.left, rc.top, plain, 0, 0, kCell, kCell));
  // Neither the side margin nor the space above the first row belongs to a face, so the count of
  // reports stays at one.
  click(grid.GetSafeHwnd(), 2, 100);
  click(grid.GetSafeHwnd(), 100, 5);  // above the first row
  EXPECT_EQ(sink.m_Faces.size(), 1u);
}

TEST_F(FaceGridTest, OnlyTheOfferedFacesShowAndCount) {
  MakeGrid(310, 400);
  // An offer larger than the sheet is cut down to the 100 faces there are.
  grid.SetAllowItemCount(500);
  EXPECT_EQ(grid.GetFaceCount(), 100);
  const CPoint face9 = CellCentre(9);
  mouse(WM_MOUSEMOVE, grid.GetSafeHwnd(), face9.x, face9.y);
  EXPECT_EQ(grid.GetSelectFace(), 9);

  grid.SetAllowItemCount(7);  // rows of 5 and 2: the hovered face 9 is gone
  EXPECT_EQ(grid.GetFaceCount(), 7);
  EXPECT_EQ(grid.GetRowCount(), 2);
  EXPECT_EQ(grid.GetTotalHeight(), 2 * kCell + 20);
  // The selection has to be dropped together with the face. Otherwise a click without a new mouse
  // move could still report face 9.
  EXPECT_EQ(grid.GetSelectFace(), INVALID_FACE_ITEM);
  click(grid.GetSafeHwnd(), face9.x, face9.y);  // below the last face of the partial row
  // FaceItemRect gives the place of a face from its number even if that face is not offered. Face
  // 8 would be the fourth cell of the second row, which is now bare background.
  const CPoint face8 = CellCentre(8);
  click(grid.GetSafeHwnd(), face8.x, face8.y);
  EXPECT_TRUE(sink.m_Faces.empty());
  EXPECT_EQ(shownPixel(host.GetSafeHwnd(), face8.x, face8.y), CFaceItemSelectWnd::kBackColor);
  // With seven faces offered the IDs run from 0 to 6, so face 6 is the last one that may still
  // answer.
  const CPoint face6 = CellCentre(6);
  click(grid.GetSafeHwnd(), face6.x, face6.y);
  EXPECT_EQ(sink.m_Faces, std::vector<WORD>{6});
}

// The view is 70 x 70, so a face of 50 is centred at (10, 10). Each check builds the expected
// picture with the same face service and compares the whole view with it.
class FaceViewTest : public FaceFixture {
 protected:
  CWnd host;
  CFaceItemView view;

  void SetUp() override {
    FaceFixture::SetUp();
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    ASSERT_TRUE(view.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 70, 70), &host));
    pf::pumpUntilIdle();
  }
  void TearDown() override {
    host.DestroyWindow();
    FaceFixture::TearDown();
  }
  // The view as it should look, drawn on a canvas.
  void Expected(Canvas& canvas, COLORREF crBack, WORD wFaceID, DWORD* pdwCustom) {
    // Custom pixels take precedence over a system face, and with neither the frame stands alone on
    // the background. The frame goes on last, over the face, unlike in a grid cell.
    canvas.DC()->FillSolidRect(0, 0, 70, 70, crBack);
    if (pdwCustom != nullptr)
      faces.DrawFaceNormal(canvas.DC(), 10, 10, pdwCustom);
    else if (wFaceID != INVALID_SYSTEM_FACE)
      faces.DrawFaceNormal(canvas.DC(), 10, 10, wFaceID);
    faces.DrawFaceItemFrame(canvas.DC(), 10, 10, 1);
  }
  bool Shows(Canvas& canvas) { return ShownBlockIs(host.GetSafeHwnd(), 0, 0, canvas, 0, 0, 70, 70); }
};

TEST_F(FaceViewTest, ShowsOneFaceCentredInItsFrame) {
  Canvas empty(70, 70);
  Expected(empty, CFaceItemView::kDefaultBackColor, INVALID_SYSTEM_FACE, nullptr);
  EXPECT_TRUE(Shows(empty));

  view.SetSystemFace(13);
  Canvas system(70, 70);
  Expected(system, CFaceItemView::kDefaultBackColor, 13, nullptr);
  EXPECT_TRUE(Shows(system));

  std::vector<DWORD> custom = PositionFace();
  view.SetCustomFace(5, custom.data());
  // The two kinds of face exclude each other: setting a custom one resets the system ID, and
  // setting a system face further down resets the custom ID.
  EXPECT_EQ(view.GetSystemFace(), INVALID_SYSTEM_FACE);
  Canvas customShown(70, 70);
  Expected(customShown, CFaceItemView::kDefaultBackColor, INVALID_SYSTEM_FACE, custom.data());
  EXPECT_TRUE(Shows(customShown));

  // The same custom face ID again changes nothing, even with other pixels.
  std::vector<DWORD> other(FACE_ITEM_PIXELS, 0x00FF00FF);
  view.SetCustomFace(5, other.data());
  EXPECT_TRUE(Shows(customShown));

  // A new background makes the view draw again, and the first pixels must still come out. This
  // also shows that the refused array was not taken up behind an unchanged picture.
  view.SetControlColor(RGB(10, 20, 30));
  Canvas coloured(70, 70);
  Expected(coloured, RGB(10, 20, 30), INVALID_SYSTEM_FACE, custom.data());
  EXPECT_TRUE(Shows(coloured));

  view.SetSystemFace(2);
  EXPECT_EQ(view.GetCustomID(), INVALID_CUSTOM_FACE);
  Canvas back(70, 70);
  // The background colour is kept apart from the face and outlasts the change back to a system
  // face.
  Expected(back, RGB(10, 20, 30), 2, nullptr);
  EXPECT_TRUE(Shows(back));
}

class FacePickerTest : public FaceFixture {
 protected:
  ComponentHelper<IFaceSelectControl> picker{IID_IFaceSelectControl, VER_IFaceSelectControl, "Facework.dll",
                                             FACE_SELECT_CONTROL_CREATE_PROC};
  void SetUp() override {
    FaceFixture::SetUp();
    ASSERT_TRUE(picker.CreateInstance()) << picker.GetErrorDescribe();
  }
  static CFaceItemSelectWnd* Grid(HWND hDialog) {
    // FromHandlePermanent answers only for a window with a lasting CWnd object attached and gives
    // null otherwise. The static_cast relies on the control with this ID being a
    // CFaceItemSelectWnd.
    return static_cast<CFaceItemSelectWnd*>(CWnd::FromHandlePermanent(GetDlgItem(hDialog, IDC_FACE_SELECT_WND)));
  }
  static bool ClickFace(HWND hDialog, WORD wFaceID) {
    CFaceItemSelectWnd* pGrid = Grid(hDialog);
    // False tells the step runner that the grid is not there, where going on would use a null
    // pointer.
    if (pGrid == nullptr) return false;
    const CPoint centre = pGrid->FaceItemRect(wFaceID).CenterPoint();
    click(pGrid->GetSafeHwnd(), centre.x, centre.y);
    return true;
  }
};

TEST_F(FacePickerTest, AClickedFaceEndsThePickerWithThatFace) {
  // The start value 0xABCD is far beyond the 100 faces, so the result shows whether the picker
  // wrote to it.
  WORD wFaceID = 0xABCD;
  const HINSTANCE hResourceBefore = AfxGetResourceHandle();
  CRect rcGrid, rcDialog;
  WORD wOffered = 0;
  StepRunner steps;
  // SelectFaceItem is modal, so what can only be seen while the dialog is open is measured inside
  // a step. The captured locals outlive the steps, which finish before that call returns. The
  // first step also demands that the grid has the focus, so the keyboard scrolls it at once.
  steps.Start({OnWindow(CFaceSelectControl::kTitle,
                        [&](HWND hDialog) {
                          GetWindowRect(GetDlgItem(hDialog, IDC_FACE_SELECT_WND), &rcGrid);
                          GetWindowRect(hDialog, &rcDialog);
                          wOffered = Grid(hDialog)->GetFaceCount();
                          return GetFocus() == GetDlgItem(hDialog, IDC_FACE_SELECT_WND);
                        }),
               OnWindow(CFaceSelectControl::kTitle, [](HWND hDialog) { return ClickFace(hDialog, 13); })});
  EXPECT_TRUE(picker->SelectFaceItem(wFaceID));
  EXPECT_TRUE(steps.Done());
  EXPECT_EQ(wFaceID, 13);
  EXPECT_EQ(wOffered, 100);
  // Inside the skin frame's borders.
  const tagEncircleInfo& frame = CSkinDialog::m_SkinAttribute.m_EncircleInfoFrame;
  // With the four distances equal to the four borders, the grid fills the inside of the frame
  // completely.
  EXPECT_EQ(rcGrid.left - rcDialog.left, frame.nLBorder);
  EXPECT_EQ(rcGrid.top - rcDialog.top, frame.nTBorder);
  EXPECT_EQ(rcDialog.right - rcGrid.right, frame.nRBorder);
  EXPECT_EQ(rcDialog.bottom - rcGrid.bottom, frame.nBBorder);
  // The handle is a setting shared with the rest of the program, so the picker has to leave it as
  // it found it.
  EXPECT_EQ(AfxGetResourceHandle(), hResourceBefore);
}

TEST_F(FacePickerTest, AnyOtherEndingChoosesNothingAndTheOfferHolds) {
  // The offer is made before the dialog exists, so the picker has to keep it and pass it on to the
  // grid it creates.
  picker->SetAllowItemCount(3);
  WORD wFaceID = 0xABCD;
  WORD wOffered = 0;
  StepRunner steps;
  steps.Start({OnWindow(CFaceSelectControl::kTitle,
                        [&](HWND hDialog) {
                          wOffered = Grid(hDialog)->GetFaceCount();
                          // Face 4 is beyond the offered 0 to 2. The click must not end the
                          // dialog, as the second step still needs it open to close it.
                          return ClickFace(hDialog, 4);  // not offered
                        }),
               OnWindow(CFaceSelectControl::kTitle, [](HWND hDialog) {
                 PostMessage(hDialog, WM_CLOSE, 0, 0);
                 return true;
               })});
  EXPECT_FALSE(picker->SelectFaceItem(wFaceID));
  EXPECT_TRUE(steps.Done());
  EXPECT_EQ(wOffered, 3);
  // A picker closed without a choice leaves the caller's variable untouched, so callers have to
  // look at the return value first.
  EXPECT_EQ(wFaceID, 0xABCD);

  // The picker can be run again.
  picker->SetAllowItemFull();
  StepRunner again;
  again.Start({OnWindow(CFaceSelectControl::kTitle, [](HWND hDialog) { return ClickFace(hDialog, 8); })});
  EXPECT_TRUE(picker->SelectFaceItem(wFaceID));
  EXPECT_EQ(wFaceID, 8);
}

}  // namespace
