// The movie control inside MFC's control container: created by class ID in a window, driven by
// InvokeHelper, GetProperty and SetProperty, its events reaching the window's event sink map,
// windowed and windowless, sites made by a program's own occ manager with an interface added
// through an interface map, and the control that is not installed.
#include "ShockwaveFlash.h"

#include <afxdisp.h>

#include "movie_files.h"
#include "pf/gdi.h"
#include "pf/user.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The one ID shared by CreateControl, the event sink map and FindItem. Events are routed to
// MovieHost by this number, so a control created under another ID would play without any handler
// being called.
constexpr UINT kMovieId = 100;
constexpr int kSide = 8;
// As a COLORREF this is 0xFF0000, blue in the high byte, while the surfaces read below hold red
// there, so the same blue is compared as 0x0000FF.
constexpr COLORREF kHostColour = RGB(0, 0, 255);

// A host window painting itself blue, recording the movie's events.
class MovieHost : public CWnd {
 public:
  std::vector<long> frames;
  std::vector<long> readyStates;
  int finishes = 0;
  bool destroyInHandler = false;
  // Not owned. createMovie points it at the fixture's control before creation, so it is ready for
  // OnFinish.
  CWnd* movie = nullptr;

  BOOL create() {
    return CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr);
  }

 protected:
  afx_msg void OnPaint() {
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    HBRUSH brush = ::CreateSolidBrush(kHostColour);
    ::FillRect(hdc, &ps.rcPaint, brush);
    ::DeleteObject(brush);
    ::EndPaint(m_hWnd, &ps);
  }
  // The sink map declares this argument as VTS_I4, which has to agree with the long taken here.
  afx_msg void OnFrame(long frame) { frames.push_back(frame); }
  afx_msg void OnFinish() {
    ++finishes;
    // Runs while the control is still inside its own event call. The finish is counted first, so
    // the test can see it after the control is gone.
    if (destroyInHandler && movie) movie->DestroyWindow();
  }
  afx_msg void OnReadyStateChange(long state) { readyStates.push_back(state); }
  DECLARE_MESSAGE_MAP()
  DECLARE_EVENTSINK_MAP()
};

BEGIN_MESSAGE_MAP(MovieHost, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(MovieHost, CWnd)
  ON_EVENT(MovieHost, kMovieId, DISPID_FLASHEVENT_FRAME, OnFrame, VTS_I4)
  ON_EVENT(MovieHost, kMovieId, DISPID_FLASHEVENT_FINISH, OnFinish, VTS_NONE)
  ON_EVENT(MovieHost, kMovieId, DISPID_READYSTATECHANGE, OnReadyStateChange, VTS_I4)
END_EVENTSINK_MAP()

// An interface a program's sites add to theirs, as the lobby adds its document host handler.
inline constexpr IID IID_ITestHostHandler = {0x5A1D0C11, 0x2B3C, 0x4D5E, {0x8F, 0x90, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}};
struct ITestHostHandler : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetHostFlags(DWORD* flags) = 0;

 protected:
  // Protected, so a holder of the interface cannot delete through it and has to use Release.
  ~ITestHostHandler() = default;
};

// A state of its own, compared only by address, so the test can tell whether a call really ran
// under the site's module.
AFX_MODULE_STATE g_siteModule{nullptr, nullptr};
AFX_MODULE_STATE* g_stateSeen = nullptr;

class HostSite : public COleControlSite {
 public:
  explicit HostSite(COleControlContainer* container) : COleControlSite(container) { m_pModuleState = &g_siteModule; }

 protected:
  // The handler is an object embedded in the site, not a separate allocation. It has no reference
  // count of its own, and its IUnknown methods forward to the site.
  DECLARE_INTERFACE_MAP()
  BEGIN_INTERFACE_PART(HostHandler, ITestHostHandler)
    STDMETHOD(GetHostFlags)(DWORD* flags) override;
  END_INTERFACE_PART(HostHandler)
};

// Naming COleControlSite as the base lets identifiers not listed here go on to the site's own
// interfaces.
BEGIN_INTERFACE_MAP(HostSite, COleControlSite)
  INTERFACE_PART(HostSite, IID_ITestHostHandler, HostHandler)
END_INTERFACE_MAP()

STDMETHODIMP_(ULONG) HostSite::XHostHandler::AddRef() {
  // Finds the site by subtracting the embedded part's offset from this. The form with the trailing
  // underscore leaves the module state alone, which is enough for plain forwarding.
  METHOD_PROLOGUE_EX_(HostSite, HostHandler)
  return pThis->ExternalAddRef();
}
STDMETHODIMP_(ULONG) HostSite::XHostHandler::Release() {
  METHOD_PROLOGUE_EX_(HostSite, HostHandler)
  return pThis->ExternalRelease();
}
// Asking the site rather than answering here keeps one COM identity: the handler and the site's
// other interfaces lead to each other.
STDMETHODIMP HostSite::XHostHandler::QueryInterface(REFIID iid, LPVOID* ppvObj) {
  METHOD_PROLOGUE_EX_(HostSite, HostHandler)
  return static_cast<HRESULT>(pThis->ExternalQueryInterface(&iid, ppvObj));
}
STDMETHODIMP HostSite::XHostHandler::GetHostFlags(DWORD* flags) {
  // Without the trailing underscore the macro also makes the site's m_pModuleState current until
  // the method returns, so the state recorded next is g_siteModule.
  METHOD_PROLOGUE_EX(HostSite, HostHandler)
  g_stateSeen = AfxGetModuleState();
  *flags = 4;
  return S_OK;
}

class HostOccManager : public COccManager {
 public:
  int sitesMade = 0;
  COleControlSite* CreateSite(COleControlContainer* container) override {
    ++sitesMade;
    // No pointer is kept here; the new site belongs to the caller.
    return new HostSite(container);
  }
};

class ControlContainer : public testing::Test {
 protected:
  void SetUp() override {
    AfxEnableControlContainer(&occ);
    ASSERT_TRUE(host.create());
    // Three frames of 5 hundredths, so 50 ms each. Columns 0 to 3 take kRed + f, giving red, green
    // and blue for frames 0, 1 and 2; columns 4 to 7 are transparent.
    movieFile = tq::writeMovie("container.swf", 3, kSide, 5, [](int f, int x, int) -> GifByteType {
      return x < kSide / 2 ? static_cast<GifByteType>(tq::kRed + f) : static_cast<GifByteType>(tq::kClear);
    });
  }
  // The host goes first, while the manager that made its sites is still in place. The second call
  // then puts back the default manager, since occ dies with the fixture.
  void TearDown() override {
    host.DestroyWindow();
    AfxEnableControlContainer();
  }
  BOOL createMovie() {
    host.movie = &movie;
    return movie.CreateControl(CLSID_ShockwaveFlash, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &host, kMovieId);
  }
  void loadMovie() {
    movie.InvokeHelper(DISPID_FLASH_LOADMOVIE, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I4 VTS_BSTR, 0,
                       movieFile.c_str());
  }

  // Declared first so that it is destroyed last, after the control and the host that used it.
  HostOccManager occ;
  MovieHost host;
  CWnd movie;
  std::string movieFile;
};

TEST_F(ControlContainer, DrivesAWindowedControlAndReceivesItsEvents) {
  ASSERT_TRUE(createMovie());
  EXPECT_EQ(occ.sitesMade, 1);
  ASSERT_NE(movie.m_pCtrlSite, nullptr);
  ASSERT_TRUE(::IsWindow(movie.m_hWnd));
  EXPECT_EQ(::GetParent(movie.m_hWnd), host.m_hWnd);
  EXPECT_EQ(movie.GetDlgCtrlID(), static_cast<int>(kMovieId));
  EXPECT_FALSE(movie.m_pCtrlSite->IsWindowlessActive());
  EXPECT_EQ(host.m_pCtrlCont->FindItem(kMovieId), movie.m_pCtrlSite);

  loadMovie();
  // Checked before any message is pumped: the event arrives during the LoadMovie call itself.
  EXPECT_EQ(host.readyStates, std::vector<long>{4});
  LONG total = 0;
  movie.GetProperty(DISPID_FLASH_TOTALFRAMES, VT_I4, &total);
  EXPECT_EQ(total, 3);
  CString mode;
  movie.GetProperty(DISPID_FLASH_WMODE, VT_BSTR, &mode);
  EXPECT_STREQ(mode, "Window");
  // A looping movie would start over after frame 2 and OnFinish would not be sent.
  movie.SetProperty(DISPID_FLASH_LOOP, VT_BOOL, FALSE);
  BOOL loop = TRUE;
  movie.GetProperty(DISPID_FLASH_LOOP, VT_BOOL, &loop);
  EXPECT_FALSE(loop);
  // Loading already reported frame 0. Steps of 50 ms bring frames 1 and 2 and then the end; the
  // spare steps show that nothing further is reported.
  for (int step = 0; step < 5; ++step) pf::advanceClockAndPump(50);
  EXPECT_EQ(host.frames, (std::vector<long>{0, 1, 2}));
  EXPECT_EQ(host.finishes, 1);
  LONG frame = -1;
  movie.InvokeHelper(DISPID_FLASH_CURRENTFRAME, DISPATCH_METHOD, VT_I4, &frame, VTS_NONE);
  EXPECT_EQ(frame, 2);
  BOOL playing = TRUE;
  movie.InvokeHelper(DISPID_FLASH_ISPLAYING, DISPATCH_METHOD, VT_BOOL, &playing, VTS_NONE);
  EXPECT_FALSE(playing);
  // The control's window shows the last frame (blue) over the movie's white background.
  ::UpdateWindow(movie.m_hWnd);
  EXPECT_EQ(pf::gdi::windowSurface(host.m_hWnd)->rawAt(2, 2) & 0xFFFFFF, 0x0000FFu);
  // The host is blue like the last frame, so this white pixel in the movie's clear half is what
  // shows the control's own window being drawn.
  EXPECT_EQ(pf::gdi::windowSurface(host.m_hWnd)->rawAt(15, 2) & 0xFFFFFF, 0xFFFFFFu);

  // A failed call is an exception the caller catches; the control keeps its movie.
  bool caught = false;
  try {
    movie.InvokeHelper(DISPID_FLASH_LOADMOVIE, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I4 VTS_BSTR, 0,
                       tq::testPath("missing.swf").c_str());
  } catch (COleDispatchException* e) {
    caught = true;
    EXPECT_TRUE(FAILED(e->m_scError));
    // MFC exceptions caught by pointer are released by the catcher through Delete.
    e->Delete();
  }
  EXPECT_TRUE(caught);
  movie.GetProperty(DISPID_FLASH_TOTALFRAMES, VT_I4, &total);
  EXPECT_EQ(total, 3);

  // Saved because DestroyWindow clears m_hWnd, and the handle is still needed to ask whether the
  // window exists.
  const HWND own = movie.m_hWnd;
  EXPECT_TRUE(movie.DestroyWindow());
  EXPECT_EQ(movie.m_pCtrlSite, nullptr);
  EXPECT_EQ(movie.m_hWnd, nullptr);
  EXPECT_FALSE(::IsWindow(own));
  EXPECT_EQ(host.m_pCtrlCont->FindItem(kMovieId), nullptr);
}

TEST_F(ControlContainer, DrawsAWindowlessControlWithItsTransparencyOverTheWindow) {
  ASSERT_TRUE(createMovie());
  // The control was created windowed; changing the mode makes it activate again without a window,
  // so m_hWnd becomes null and its pixels land on the host's surface.
  movie.SetProperty(DISPID_FLASH_WMODE, VT_BSTR, "Transparent");
  ASSERT_TRUE(movie.m_pCtrlSite->IsWindowlessActive());
  EXPECT_NE(movie.m_pCtrlSite->m_pWindowlessObject, nullptr);
  EXPECT_EQ(movie.m_hWnd, nullptr);
  loadMovie();
  ::UpdateWindow(host.m_hWnd);
  auto surface = pf::gdi::windowSurface(host.m_hWnd);
  // The movie's left half (red) over the window; its clear half and outside it the window's blue.
  EXPECT_EQ(surface->rawAt(2, 2) & 0xFFFFFF, 0xFF0000u);
  // Column 15 is inside the 20 pixel control but in its clear half, while (30, 30) lies outside
  // the control altogether.
  EXPECT_EQ(surface->rawAt(15, 2) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(surface->rawAt(30, 30) & 0xFFFFFF, 0x0000FFu);
  // One frame delay, which moves the movie from red frame 0 to green frame 1.
  pf::advanceClockAndPump(50);
  ::UpdateWindow(host.m_hWnd);
  EXPECT_EQ(host.frames, (std::vector<long>{0, 1}));
  EXPECT_EQ(pf::gdi::windowSurface(host.m_hWnd)->rawAt(2, 2) & 0xFFFFFF, 0x00FF00u);
  // Hidden, it is no longer drawn.
  movie.m_pCtrlSite->ShowWindow(SW_HIDE);
  ::UpdateWindow(host.m_hWnd);
  EXPECT_EQ(pf::gdi::windowSurface(host.m_hWnd)->rawAt(2, 2) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(ControlContainer, ProgramSitesAddInterfacesAndSwitchModuleState) {
  ASSERT_TRUE(createMovie());
  IOleObject* object = nullptr;
  ASSERT_EQ(movie.GetControlUnknown()->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
  IOleClientSite* site = nullptr;
  // Goes the way a control would: from its IOleObject to the client site it was given, then by
  // QueryInterface to the added handler.
  ASSERT_EQ(object->GetClientSite(&site), S_OK);
  ITestHostHandler* handler = nullptr;
  ASSERT_EQ(site->QueryInterface(IID_ITestHostHandler, reinterpret_cast<void**>(&handler)), S_OK);
  IOleInPlaceSiteWindowless* inPlace = nullptr;
  EXPECT_EQ(site->QueryInterface(IID_IOleInPlaceSiteWindowless, reinterpret_cast<void**>(&inPlace)), S_OK);
  IUnknown* unknown = nullptr;
  EXPECT_EQ(handler->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  void* other = nullptr;
  EXPECT_EQ(handler->QueryInterface(IID_IStorage, &other), E_NOINTERFACE);
  AFX_MODULE_STATE* before = AfxGetModuleState();
  DWORD flags = 0;
  EXPECT_EQ(handler->GetHostFlags(&flags), S_OK);
  EXPECT_EQ(flags, 4u);
  EXPECT_EQ(g_stateSeen, &g_siteModule);
  // The switch lasts only for the call, so the caller's module state is back afterwards.
  EXPECT_EQ(AfxGetModuleState(), before);
  // Each successful query above added a reference to the site or the control. They are given back
  // before the host is destroyed.
  unknown->Release();
  inPlace->Release();
  handler->Release();
  site->Release();
  object->Release();
  // Destroying the host destroys its controls and their sites.
  host.DestroyWindow();
  EXPECT_EQ(movie.m_pCtrlSite, nullptr);
  EXPECT_EQ(movie.m_hWnd, nullptr);
}

TEST_F(ControlContainer, AHandlerMayDestroyTheControlThatSentTheEvent) {
  ASSERT_TRUE(createMovie());
  host.destroyInHandler = true;
  loadMovie();
  movie.SetProperty(DISPID_FLASH_LOOP, VT_BOOL, FALSE);
  // Pumping goes on after the handler has destroyed the control, so a timer or event left behind
  // would show up here.
  for (int step = 0; step < 5; ++step) pf::advanceClockAndPump(50);
  EXPECT_EQ(host.finishes, 1);
  EXPECT_EQ(movie.m_pCtrlSite, nullptr);
}

TEST_F(ControlContainer, FailsWhenTheControlIsNotInstalled) {
  SetMoviePlayerInstalled(FALSE);
  EXPECT_FALSE(createMovie());
  // The switch is global to the library, so it is restored before the checks, for the creation
  // below and for later tests.
  SetMoviePlayerInstalled(TRUE);
  EXPECT_EQ(movie.m_pCtrlSite, nullptr);
  EXPECT_EQ(movie.m_hWnd, nullptr);
  ASSERT_NE(host.m_pCtrlCont, nullptr);
  EXPECT_TRUE(host.m_pCtrlCont->m_sites.empty());
  // The default manager makes MFC's own sites.
  AfxEnableControlContainer();
  EXPECT_TRUE(createMovie());
  // The one site counted comes from the failed attempt. The second creation used the default
  // manager, so the count stays at 1.
  EXPECT_EQ(occ.sitesMade, 1);
}

}  // namespace
