// Panekit's views over outside controls, over one window: the Flash view playing a gift prop's
// movie in its layered popup over the window's chequered background. Live with a display (the
// movie plays again each time it has finished), without one a PNG screenshot whose path it
// prints.
#include "FlashControl.h"
#include "TQService.h"

#include "pf/user.h"
#include "../demo_window.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kFrameSide = 240;
constexpr int kMovieSide = 160;
constexpr char kMovie[] = "Property\\xianhua.swf";

// The owner of the Flash view: plays the movie again when it has finished, as long as it runs live.
class ReplaySink : public IFlashControlSink {
 public:
  explicit ReplaySink(CFlashControl& flash) : flash_(flash) {}
  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    QUERYINTERFACE(IFlashControlSink, Guid, dwQueryVer);
    QUERYINTERFACE_IUNKNOWNEX(IFlashControlSink, Guid, dwQueryVer);
    return nullptr;
  }
  void OnEventFlashFinish() override {
    if (live) flash_.ReplayMovie();
  }
  bool live = false;

 private:
  CFlashControl& flash_;
};

class PaneViewsFrame : public CWnd {
 public:
  BOOL create() {
    return CreateEx(0, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW)), "面板视图",
                    WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 80, 80, kFrameSide, kFrameSide, nullptr,
                    nullptr);
  }

 protected:
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    for (int y = 0; y < client.bottom; y += 20)
      for (int x = 0; x < client.right; x += 20)
        dc.FillSolidRect(x, y, 20, 20, ((x + y) / 20) % 2 ? RGB(200, 220, 240) : RGB(240, 245, 250));
  }
  afx_msg void OnDestroy() { ::PostQuitMessage(0); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaneViewsFrame, CWnd)
  ON_WM_PAINT()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

}  // namespace

int main(int argc, char** argv) {
  PaneViewsFrame frame;
  if (!frame.create()) return 1;
  CFlashControl flash;
  ReplaySink sink(flash);
  CRect client;
  frame.GetClientRect(&client);
  frame.ClientToScreen(&client);
  const CPoint corner(client.left + (client.Width() - kMovieSide) / 2, client.top + (client.Height() - kMovieSide) / 2);
  if (!flash.CreateControl(&frame, CRect(corner, CSize(kMovieSide, kMovieSide)), &sink)) {
    std::fprintf(stderr, "paneviewsdemo: the Flash view cannot be created\n");
    return 1;
  }
  char directory[MAX_PATH] = "";
  CTQService::GetWorkDirectory(directory, sizeof(directory));
  const std::string movie = std::string(directory) + "\\" + kMovie;
  if (!flash.LoadMovieFile(movie.c_str())) {
    std::fprintf(stderr, "paneviewsdemo: %s does not load\n", kMovie);
    return 1;
  }
  flash.ShowControl(SW_SHOWNA);
  flash.PlayMovie();
  sink.live = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
  if (demo::runLiveOnDisplay()) return 0;
  for (int i = 0; i < 6; ++i) pf::advanceClockAndPump(80);  // a few frames into the movie
  pf::pumpUntilIdle();
  const std::string path = argc > 1 ? argv[1] : "paneviews.png";
  const bool saved = demo::saveScreenPng("paneviewsdemo", {frame.m_hWnd, flash.GetSafeHwnd()}, path, "Flash view");
  frame.DestroyWindow();
  return saved ? 0 : 1;
}
