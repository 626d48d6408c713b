// MFC windows over the non-client area and painting: a skinned window answering HTCAPTION
// from its hit test is dragged through CWnd's default WM_NCLBUTTONDOWN, OnGetMinMaxInfo
// limits sizing, and CWnd's region and lock calls reach the update region.
#include <afxwin.h>

#include <gtest/gtest.h>

#include "pf/paint.h"
#include "pf/user.h"

namespace {

class Skinned : public CWnd {
 public:
  int ncDowns = 0;
  bool nowLocked = false;

 protected:
  afx_msg LRESULT OnNcHitTest(CPoint point) {
    LRESULT hit = CWnd::OnNcHitTest(point);
    return hit == HTCLIENT ? HTCAPTION : hit;  // the whole face drags the window
  }
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point) {
    ++ncDowns;
    CWnd::OnNcLButtonDown(nHitTest, point);
  }
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* mmi) { mmi->ptMinTrackSize = CPoint(150, 120); }
  afx_msg void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params) {
    CWnd::OnNcCalcSize(calcValidRects, params);
    params->rgrc[0].top += 10;  // a skinned title strip of 10 pixels
  }
  afx_msg LRESULT OnEnterSizeMove(WPARAM, LPARAM) {
    pf::injectMouse(WM_MOUSEMOVE, {140, 135}, MK_LBUTTON);
    pf::injectMouse(WM_LBUTTONUP, {140, 135});
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Skinned, CWnd)
  ON_WM_NCHITTEST()
  ON_WM_NCLBUTTONDOWN()
  ON_WM_GETMINMAXINFO()
  ON_WM_NCCALCSIZE()
  ON_MESSAGE(WM_ENTERSIZEMOVE, OnEnterSizeMove)
END_MESSAGE_MAP()

TEST(MfcNonClient, SkinnedFaceDragsTheWindowAndRegionsReachTheUpdateRegion) {
  Skinned wnd;
  ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE | WS_THICKFRAME, 100, 100, 200, 150,
                           nullptr, nullptr));
  pf::pumpUntilIdle();
  CRect client;
  wnd.GetClientRect(&client);
  EXPECT_EQ(client.Height(), 150 - 2 * GetSystemMetrics(SM_CYFRAME) - 10);
  pf::injectMouse(WM_LBUTTONDOWN, {120, 130}, MK_LBUTTON);
  pf::pumpUntilIdle();
  EXPECT_EQ(wnd.ncDowns, 1);
  CRect r;
  wnd.GetWindowRect(&r);
  EXPECT_EQ(r.TopLeft(), CPoint(120, 105));
  wnd.SetWindowPos(nullptr, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER);
  wnd.GetWindowRect(&r);
  EXPECT_EQ(r.Size(), CSize(150, 120));

  CRgn part, got;
  part.CreateRectRgn(0, 0, 5, 5);
  got.CreateRectRgn(0, 0, 0, 0);
  pf::pumpUntilIdle();
  wnd.RedrawWindow(nullptr, &part, RDW_INVALIDATE);
  EXPECT_EQ(wnd.GetUpdateRgn(&got), SIMPLEREGION);
  EXPECT_TRUE(got.EqualRgn(&part));
  wnd.ValidateRgn(nullptr);
  EXPECT_EQ(wnd.GetUpdateRgn(&got), NULLREGION);
  EXPECT_TRUE(wnd.LockWindowUpdate());
  EXPECT_EQ(pf::lockedWindow(), wnd.m_hWnd);
  wnd.UnlockWindowUpdate();
  EXPECT_NE(wnd.GetUpdateRgn(&got), NULLREGION);  // unlocking repaints the window
  wnd.DestroyWindow();
}

}  // namespace
