// What Panekit's window tests share: the skin managers at the default skin colour, steps run
// from inside modal loops, and a look into the open message box (its title, text and type) so
// that a test can answer it.
#pragma once

#include "Information.h"
#include "SkinRenderManager.h"
#include "SkinResourceManager.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "pf/gdi.h"
#include "pf/user.h"

namespace panekit_test {

// Reads the box's own members: a pointer to a member named through a class derived from the box
// reaches the box's protected data.
struct BoxView : CInformation {
  static std::string Text(CInformation* pBox) { return static_cast<LPCTSTR>(pBox->*(&BoxView::m_strString)); }
  static std::string Title(CInformation* pBox) { return static_cast<LPCTSTR>(pBox->*(&BoxView::m_strCaption)); }
  static UINT Type(CInformation* pBox) { return pBox->*(&BoxView::m_uType); }
  static UINT Seconds(CInformation* pBox) { return pBox->*(&BoxView::m_nElapse); }
  static CRect TextRect(CInformation* pBox) { return pBox->*(&BoxView::m_rcString); }
};

// The message box showing on this thread, or null.
inline CInformation* OpenBox() {
  HWND hActive = GetActiveWindow();
  if (!hActive || !IsWindowVisible(hActive)) return nullptr;
  return dynamic_cast<CInformation*>(CWnd::FromHandlePermanent(hActive));
}

inline std::string WindowText(HWND hWnd) {
  char szText[256] = {};
  GetWindowText(hWnd, szText, sizeof(szText));
  return szText;
}

// A child's rectangle in its parent's client coordinates.
inline CRect RectInParent(HWND hParent, HWND hChild) {
  CRect rc;
  GetWindowRect(hChild, &rc);
  ScreenToClient(hParent, reinterpret_cast<POINT*>(&rc.left));
  ScreenToClient(hParent, reinterpret_cast<POINT*>(&rc.right));
  return rc;
}

// A pixel of what a top-level window shows, at a point of its window rectangle.
inline COLORREF ShownPixel(HWND hWnd, int x, int y) {
  pf::pumpUntilIdle();
  auto surface = pf::gdi::windowSurface(hWnd);
  if (!surface || x < 0 || y < 0 || x >= surface->width || y >= surface->height) return CLR_INVALID;
  const uint32_t p = surface->rawAt(x, y);
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

inline void PressKey(UINT vk) {
  pf::injectKey(vk, true);
  pf::injectKey(vk, false);
}

inline void ClickAt(HWND hWnd, int x, int y) {
  POINT pt{x, y};
  ClientToScreen(hWnd, &pt);
  pf::injectMouse(WM_MOUSEMOVE, pt);
  pf::injectMouse(WM_LBUTTONDOWN, pt, MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, pt);
}

// Steps run one a timer tick from whatever loop is running (a dialog's or a box's); a step that
// returns false runs again at the next tick (it waits for something).
class StepRunner {
 public:
  using Step = std::function<bool()>;

  StepRunner() { s_pRunner = this; }
  ~StepRunner() {
    Stop();
    s_pRunner = nullptr;
  }
  StepRunner(const StepRunner&) = delete;
  StepRunner& operator=(const StepRunner&) = delete;

  void Start(std::deque<Step> steps) {
    m_Steps = std::move(steps);
    if (!m_uTimer) m_uTimer = SetTimer(nullptr, 0, 5, &StepRunner::OnTick);
  }
  void Stop() {
    if (m_uTimer) KillTimer(nullptr, m_uTimer);
    m_uTimer = 0;
  }
  bool Done() const { return m_Steps.empty(); }
  size_t Left() const { return m_Steps.size(); }

  // Inside a step, for a call that opens a box and waits in its loop: meanwhile the ticks run the
  // steps after this one (which answer the box). Elsewhere a step that pumps runs no other step.
  static void WhileStepsRun(const std::function<void()>& call) {
    StepRunner* pRunner = s_pRunner;
    const bool bRunning = pRunner && pRunner->m_bRunning;
    if (pRunner) pRunner->m_bRunning = false;
    call();
    if (pRunner) pRunner->m_bRunning = bRunning;
  }

 private:
  // A step is taken off before it runs, so that the steps after it can run while it waits.
  static void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
    StepRunner* pRunner = s_pRunner;
    if (!pRunner || pRunner->m_bRunning || pRunner->m_Steps.empty()) return;
    Step step = pRunner->m_Steps.front();
    pRunner->m_Steps.pop_front();
    pRunner->m_bRunning = true;
    const bool bDone = step();
    pRunner->m_bRunning = false;
    if (!bDone) pRunner->m_Steps.push_front(step);
  }

  std::deque<Step> m_Steps;
  UINT_PTR m_uTimer = 0;
  bool m_bRunning = false;
  static inline StepRunner* s_pRunner = nullptr;
};

// A box that showed: what a step read from it before answering.
struct SeenBox {
  std::string title;
  std::string text;
  UINT type = 0;
  UINT seconds = 0;
};

// A step waiting for a box, recording it and answering with the command given.
inline StepRunner::Step AnswerBox(SeenBox* pSeen, UINT uCommand) {
  return [pSeen, uCommand] {
    CInformation* pBox = OpenBox();
    if (!pBox) return false;
    if (pSeen) *pSeen = SeenBox{BoxView::Title(pBox), BoxView::Text(pBox), BoxView::Type(pBox), BoxView::Seconds(pBox)};
    pBox->PostMessage(WM_COMMAND, MAKEWPARAM(uCommand, BN_CLICKED), 0);
    return true;
  };
}

// Runs a dialog modally with the steps; the result is the dialog's.
inline INT_PTR RunModal(StepRunner& runner, CDialog& dialog, std::deque<StepRunner::Step> steps) {
  runner.Start(std::move(steps));
  const INT_PTR nResult = dialog.DoModal();
  runner.Stop();
  EXPECT_EQ(runner.Left(), 0u) << "the dialog ended before every step ran";
  return nResult;
}

class SkinnedTest : public ::testing::Test {
 protected:
  CSkinRenderManager m_Render;
  CSkinResourceManager m_Resources;

  void SetUp() override { m_Resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0}); }
  void TearDown() override { pf::pumpUntilIdle(); }
};

}  // namespace panekit_test
