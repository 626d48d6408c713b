// The Flash view over a background window: a prop movie played once to its finish, the owner's
// sink told on that draw and the view showing nothing after it; the movie's own colours and
// see-through parts on screen; a movie that stalls on one frame; calls before a movie and a
// second creation; and the movie player missing, with its download page offered once.
#include "BoxProbe.h"
#include "FlashControl.h"
#include "ShockwaveFlash.h"
#include "TQService.h"
#include "movie_files.h"
#include "own_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pf/compose.h"
#include "pf/paint.h"
#include "pf/shell.h"
#include "pf/user.h"

namespace {

using namespace panekit_test;

constexpr COLORREF kBackground = RGB(0, 0, 200);
constexpr int kPropSide = 96;  // the gift movies' stage
constexpr int kPropFrames = 12;
constexpr int kPropFrameMs = 80;
// The written movies' frames last 5 s, far longer than a step takes in real time (the layer's
// clock also flows with it), so each step of the tests below reaches exactly the next frame.
constexpr int kLongFrame = 500;  // hundredths
constexpr int kLongFrameMs = kLongFrame * 10;

class CFinishRecorder : public IFlashControlSink {
 public:
  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    QUERYINTERFACE(IFlashControlSink, Guid, dwQueryVer);
    QUERYINTERFACE_IUNKNOWNEX(IFlashControlSink, Guid, dwQueryVer);
    return nullptr;
  }
  void OnEventFlashFinish() override { ++m_nFinished; }
  int m_nFinished = 0;
};

// Reaches the view's site, to repaint it as the control does when its picture has not moved on.
class CProbedFlashControl : public CFlashControl {
 public:
  CFlashActiveX& Site() { return m_FlashActiveX; }
};

// Frame f shows its colour in the left half; the right half is see-through.
GifByteType HalfFrame(int nFrame, int x, int) {
  static const GifByteType cbColours[] = {tq::kRed, tq::kGreen, tq::kBlue};
  return x < 4 ? cbColours[nFrame % 3] : static_cast<GifByteType>(tq::kClear);
}

std::string WorkPath(const char* pszName) {
  char szDirectory[MAX_PATH] = "";
  CTQService::GetWorkDirectory(szDirectory, sizeof(szDirectory));
  return std::string(szDirectory) + "\\" + pszName;
}

class FlashView : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA WndClass{};
    WndClass.lpfnWndProc = DefWindowProcA;
    WndClass.hInstance = GetModuleHandle(nullptr);
    static const HBRUSH s_hBackground = CreateSolidBrush(kBackground);  // the class's, for the process
    WndClass.hbrBackground = s_hBackground;
    WndClass.lpszClassName = "FlashViewBackground";
    RegisterClassA(&WndClass);
    m_hBackground = CreateWindowA("FlashViewBackground", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr,
                                  nullptr, WndClass.hInstance, nullptr);
    ASSERT_NE(m_hBackground, nullptr);
    m_Parent.Attach(m_hBackground);
    pf::pumpUntilIdle();
  }
  void TearDown() override {
    m_Parent.Detach();
    DestroyWindow(m_hBackground);
    pf::pumpUntilIdle();
  }

  // The view over the background at (120, 120) in screen coordinates, shown.
  void CreateView(CFlashControl& Flash, int nSide) {
    ASSERT_TRUE(Flash.CreateControl(&m_Parent, CRect(120, 120, 120 + nSide, 120 + nSide), &m_Sink));
    Flash.ShowControl(SW_SHOWNA);
  }

  // What the screen shows over the view's rectangle: its pixels (straight alpha) over the
  // background window's.
  struct Screen {
    std::shared_ptr<pf::gdi::Bitmap> background, view;
    COLORREF At(int x, int y) const {
      const uint32_t under = background->rawAt(x + 20, y + 20);
      const uint32_t over = view->rawAt(x, y);
      const uint32_t alpha = over >> 24;
      auto channel = [&](int nShift) {
        const uint32_t top = (over >> nShift) & 0xFF, bottom = (under >> nShift) & 0xFF;
        return static_cast<BYTE>((top * alpha + bottom * (255 - alpha) + 127) / 255);
      };
      return RGB(channel(16), channel(8), channel(0));
    }
  };
  Screen ShownOver(HWND hView) {
    pf::pumpUntilIdle();
    return Screen{pf::composeWindow(m_hBackground), pf::composeWindow(hView)};
  }
  COLORREF ShownAt(HWND hView, int x, int y) { return ShownOver(hView).At(x, y); }

  // How many pixels of the view show the background unchanged, and how many show the movie.
  std::pair<int, int> CountShown(HWND hView, int nSide) {
    const Screen Shown = ShownOver(hView);
    int nBackground = 0, nMovie = 0;
    for (int y = 0; y < nSide; ++y)
      for (int x = 0; x < nSide; ++x) ++(Shown.At(x, y) == kBackground ? nBackground : nMovie);
    return {nBackground, nMovie};
  }

  HWND m_hBackground = nullptr;
  CWnd m_Parent;
  CFinishRecorder m_Sink;
};

TEST_F(FlashView, PlaysAPropMovieOnceToItsFinishOverTheBackground) {
  CFlashControl Flash;
  CreateView(Flash, kPropSide);
  const HWND hView = Flash.GetSafeHwnd();
  EXPECT_EQ(GetWindow(hView, GW_OWNER), m_hBackground);
  char szClass[32] = {};
  GetClassNameA(hView, szClass, sizeof(szClass));
  EXPECT_STREQ(szClass, CFlashActiveX::kWindowClass);
  EXPECT_TRUE(GetWindowLong(hView, GWL_EXSTYLE) & WS_EX_LAYERED);
  // A second creation on the same view makes nothing.
  EXPECT_FALSE(Flash.CreateControl(&m_Parent, CRect(0, 0, 10, 10), &m_Sink));
  EXPECT_EQ(Flash.GetSafeHwnd(), hView);

  ASSERT_TRUE(Flash.LoadMovieFile(WorkPath("Property\\xianhua.swf").c_str()));
  Flash.PlayMovie();
  for (int nFrame = 1; nFrame < kPropFrames / 2; ++nFrame) pf::advanceClockAndPump(kPropFrameMs);
  const auto [nBackground, nMovie] = CountShown(hView, kPropSide);
  EXPECT_GT(nBackground, 0) << "the movie's see-through parts show the window under it";
  EXPECT_GT(nMovie, 0) << "the movie's picture shows over the window";
  EXPECT_EQ(m_Sink.m_nFinished, 0);

  for (int nFrame = kPropFrames / 2; nFrame < kPropFrames; ++nFrame) pf::advanceClockAndPump(kPropFrameMs);
  EXPECT_EQ(m_Sink.m_nFinished, 1) << "told on the draw of the last frame";
  EXPECT_TRUE(IsWindowVisible(hView));
  EXPECT_EQ(CountShown(hView, kPropSide).second, 0) << "a finished view shows nothing";
  // Stopped: no further frame, no further finish.
  for (int nStep = 0; nStep < 4; ++nStep) pf::advanceClockAndPump(kPropFrameMs);
  EXPECT_EQ(m_Sink.m_nFinished, 1);

  // Played again, it shows and finishes again.
  Flash.ReplayMovie();
  pf::advanceClockAndPump(kPropFrameMs);
  EXPECT_GT(CountShown(hView, kPropSide).second, 0);
  for (int nFrame = 1; nFrame < kPropFrames; ++nFrame) pf::advanceClockAndPump(kPropFrameMs);
  EXPECT_EQ(m_Sink.m_nFinished, 2);
}

TEST_F(FlashView, ShowsTheMoviesColoursAndSeeThroughParts) {
  constexpr int kSide = 40;  // the 8-pixel movie stretched five times
  CFlashControl Flash;
  CreateView(Flash, kSide);
  ASSERT_TRUE(Flash.LoadMovieFile(tq::writeMovie("half.swf", 4, 8, kLongFrame, HalfFrame).c_str()));
  Flash.PlayMovie();
  pf::advanceClockAndPump(kLongFrameMs);  // frame 1: green on the left
  const HWND hView = Flash.GetSafeHwnd();
  EXPECT_EQ(ShownAt(hView, 2, 20), RGB(0, 255, 0));
  EXPECT_EQ(ShownAt(hView, 17, 2), RGB(0, 255, 0));
  EXPECT_EQ(ShownAt(hView, 22, 20), kBackground);
  EXPECT_EQ(ShownAt(hView, 38, 38), kBackground);
  pf::advanceClockAndPump(kLongFrameMs);  // frame 2: blue
  EXPECT_EQ(ShownAt(hView, 2, 20), RGB(0, 0, 255));
  pf::advanceClockAndPump(kLongFrameMs);  // frame 3, the last: finished, nothing shown
  EXPECT_EQ(m_Sink.m_nFinished, 1);
  EXPECT_EQ(ShownAt(hView, 2, 20), kBackground);

  // Moved and resized, the next picture fills the new size at the new place.
  Flash.SetPosition(130, 130, 20, 20, SWP_NOACTIVATE);
  RECT rcView;
  GetWindowRect(hView, &rcView);
  EXPECT_EQ(rcView.left, 130);
  EXPECT_EQ(rcView.right - rcView.left, 20);
}

TEST_F(FlashView, AStalledMovieFinishesAfterTwentyDrawsWithoutProgress) {
  CProbedFlashControl Flash;
  CreateView(Flash, 40);
  const HWND hView = Flash.GetSafeHwnd();
  // Before any movie: the control is asked to play, nothing is drawn.
  Flash.PlayMovie();
  EXPECT_EQ(Flash.Site().InvalidateRect(nullptr, FALSE), S_OK);
  pf::advanceClockAndPump(100);
  EXPECT_EQ(m_Sink.m_nFinished, 0);
  EXPECT_FALSE(pf::layeredAttributes(hView)->set) << "nothing was drawn into the view";

  ASSERT_TRUE(Flash.LoadMovieFile(tq::writeMovie("stall.swf", 4, 8, kLongFrame, HalfFrame).c_str()));
  Flash.PlayMovie();
  pf::advanceClockAndPump(kLongFrameMs);  // frame 1
  Flash.StopMovie();            // the movie hangs on frame 1 while the control keeps repainting
  for (int nDraw = 1; nDraw < CFlashActiveX::kStallDraws; ++nDraw) Flash.Site().InvalidateRect(nullptr, FALSE);
  EXPECT_EQ(m_Sink.m_nFinished, 0);
  EXPECT_EQ(ShownAt(hView, 2, 20), RGB(0, 255, 0));
  Flash.Site().InvalidateRect(nullptr, FALSE);
  EXPECT_EQ(m_Sink.m_nFinished, 1) << "finished on the twentieth draw without progress";
  EXPECT_EQ(ShownAt(hView, 2, 20), kBackground);
  // The counters are not reset: every further draw of the same frame finishes again.
  Flash.Site().InvalidateRect(nullptr, FALSE);
  EXPECT_EQ(m_Sink.m_nFinished, 2);

  // A movie that does not load leaves the one before (and its frame count).
  EXPECT_FALSE(Flash.LoadMovieFile(tq::testPath("missing.swf").c_str()));
  EXPECT_FALSE(Flash.LoadMovieFile(""));
}

TEST_F(FlashView, AOneFrameMovieFinishesAtItsFirstDraw) {
  CProbedFlashControl Flash;
  CreateView(Flash, 40);
  ASSERT_TRUE(Flash.LoadMovieFile(tq::writeMovie("one.swf", 1, 8, kLongFrame, HalfFrame).c_str()));
  Flash.PlayMovie();
  Flash.Site().InvalidateRect(nullptr, FALSE);
  EXPECT_EQ(m_Sink.m_nFinished, 1);
  EXPECT_EQ(ShownAt(Flash.GetSafeHwnd(), 2, 20), kBackground);
}

// The movie player missing: creation fails once with the download prompt, leaving no window.
class FlashNotInstalled : public FlashView {
 protected:
  void SetUp() override {
    FlashView::SetUp();
    SetMoviePlayerInstalled(FALSE);
    pf::setWebOpener([this](const std::string& strUrl) {
      m_Opened.push_back(strUrl);
      return true;
    });
  }
  void TearDown() override {
    pf::setWebOpener({});
    SetMoviePlayerInstalled(TRUE);
    FlashView::TearDown();
  }
  void WriteDownloadPage(const char* pszPage) {
    ASSERT_TRUE(WritePrivateProfileStringA("Web", "FlashPlayerPage", pszPage, WorkPath("ServerInfo.INI").c_str()));
  }
  // Creates a view while the steps answer any box.
  BOOL CreateWithSteps(CFlashControl& Flash, std::deque<StepRunner::Step> Steps) {
    m_Runner.Start(std::move(Steps));
    const BOOL bCreated = Flash.CreateControl(&m_Parent, CRect(120, 120, 160, 160), &m_Sink);
    m_Runner.Stop();
    return bCreated;
  }

  CSkinRenderManager m_Render;
  CSkinResourceManager m_Resources;
  StepRunner m_Runner;
  std::vector<std::string> m_Opened;
};

TEST_F(FlashNotInstalled, CreationAnswersClassNotRegistered) {
  IUnknown* pUnknown = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&pUnknown)),
            REGDB_E_CLASSNOTREG);
}

TEST_F(FlashNotInstalled, OffersTheDownloadPageOnceAndLeavesNoWindow) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  m_Resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0});
  WriteDownloadPage("https://127.0.0.1/player/");
  CFlashControl Flash;
  SeenBox Box;
  EXPECT_FALSE(CreateWithSteps(Flash, {AnswerBox(&Box, IDOK)}));
  EXPECT_EQ(m_Runner.Left(), 0u) << "the prompt did not show";
  EXPECT_EQ(Box.title, "系统提示");
  EXPECT_EQ(Box.text, "您的FLASH播放器版本过低，为了正常使用功能，请您下载最新的Flash插件。点击确定最新的Flash插件 ");
  EXPECT_EQ(Box.type & 0x0F, static_cast<UINT>(MB_OKCANCEL));
  EXPECT_EQ(Box.seconds, 30u);
  EXPECT_EQ(m_Opened, std::vector<std::string>{"https://127.0.0.1/player/"});
  EXPECT_EQ(Flash.GetSafeHwnd(), nullptr);
  // Every later call does nothing.
  EXPECT_FALSE(Flash.LoadMovieFile(WorkPath("Property\\xianhua.swf").c_str()));
  Flash.PlayMovie();
  Flash.ReplayMovie();
  Flash.StopMovie();
  Flash.SetPosition(0, 0, 10, 10, 0);
  Flash.ShowControl(SW_SHOW);

  // Not offered a second time in the process.
  CFlashControl Second;
  EXPECT_FALSE(CreateWithSteps(Second, {AnswerBox(nullptr, IDOK)}));
  EXPECT_EQ(m_Runner.Left(), 1u) << "the prompt showed again";
  EXPECT_EQ(m_Opened.size(), 1u);
}

TEST_F(FlashNotInstalled, OpensNoDownloadPageThatIsNoWebAddress) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  m_Resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0});
  WriteDownloadPage("file:///etc/passwd");
  CFlashControl Flash;
  EXPECT_FALSE(CreateWithSteps(Flash, {AnswerBox(nullptr, IDOK)}));
  EXPECT_EQ(m_Runner.Left(), 0u);
  EXPECT_TRUE(m_Opened.empty());
}

TEST_F(FlashNotInstalled, OpensNothingWhenTheUserCancels) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  m_Resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0});
  WriteDownloadPage("https://127.0.0.1/player/");
  CFlashControl Flash;
  EXPECT_FALSE(CreateWithSteps(Flash, {AnswerBox(nullptr, IDCANCEL)}));
  EXPECT_EQ(m_Runner.Left(), 0u);
  EXPECT_TRUE(m_Opened.empty());
}

}  // namespace
