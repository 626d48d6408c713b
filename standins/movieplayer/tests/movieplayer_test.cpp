// The movie control hosted as the prop animations host it: OleCreate, a windowless in-place
// site that draws each new picture at once with the transparent aspect into a 32-bit image,
// the control's calls through its interface, its events, windowed activation and the
// "not installed" answer.
#include "ShockwaveFlash.h"

#include "canvas.h"
#include "movie_files.h"
#include "pf/com.h"
#include "pf/gdi.h"
#include "pf/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The movies written by these tests and the host's pictures are 8 by 8 pixels, so columns 0 to 3
// hold the coloured half and columns 4 to 7 the clear one.
constexpr int kSide = 8;

BSTR bstrOf(const std::string& text) { return pf::bstrFromAnsi(text.c_str()); }

// The site of one control: client site, windowless in-place site and event sink in one object.
class Host final : public IOleClientSite, public IOleInPlaceSiteWindowless, public IDispatch {
 public:
  // The window is made first because create() hands it to DoVerb as the parent and GetWindow gives
  // it to the control. It is a borderless popup, so its client area is the full 40 by 40 pixels,
  // five times the side of a movie.
  explicit Host(bool offerWindowless) : offerWindowless_(offerWindowless) {
    window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr, nullptr, nullptr);
  }
  // Only the window goes here. The control's interfaces are released by destroy(), which a test
  // calls while the host and its window still exist.
  ~Host() { DestroyWindow(window); }

  // The flag withholds just the windowless interface. With it off, the plain and extended in-place
  // sites are still answered, which leaves the control a windowed activation. IUnknown is reached
  // through several bases, so it is given through IOleClientSite each time to keep one identity
  // for the object.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleInPlaceSite || riid == IID_IOleWindow || riid == IID_IOleInPlaceSiteEx)
      *ppv = static_cast<IOleInPlaceSiteWindowless*>(this);
    else if (riid == IID_IOleInPlaceSiteWindowless && offerWindowless_)
      *ppv = static_cast<IOleInPlaceSiteWindowless*>(this);
    else if (riid == IID_IDispatch || riid == DIID__IShockwaveFlashEvents) *ppv = static_cast<IDispatch*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // The count is kept for checking and never deletes the host, which lives on the test's stack. It
  // starts at 1, so a balanced control brings it back to 1.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }

  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer**) override { return E_NOINTERFACE; }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE GetWindow(HWND* phwnd) override {
    *phwnd = window;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  // A control that activates through the plain in-place site passes no flags, so this counts as
  // windowed, the same entry OnInPlaceActivateEx writes without its windowless flag.
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override {
    activations.push_back("windowed");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  // The control is placed over the whole client area, 40 by 40, and not over the 8 by 8 rectangle
  // given to DoVerb. There is no frame or document window, so both pointers are null and the frame
  // information names the host's own window.
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                             LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    *frame = nullptr;
    *doc = nullptr;
    GetClientRect(window, pos);
    *clip = *pos;
    info->fMDIApp = FALSE;
    info->hwndFrame = window;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override {
    activations.push_back("deactivated");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }
  // The entry written tells a test which kind of activation the control chose. FALSE in noRedraw
  // says that the picture still has to be drawn after activation.
  HRESULT STDMETHODCALLTYPE OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) override {
    *noRedraw = FALSE;
    activations.push_back(flags & ACTIVATE_WINDOWLESS ? "windowless" : "windowed");
    return S_OK;
  }
  // Both ways of deactivating end in the same log entry, so a test need not know which site
  // interface the control used.
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivateEx(BOOL) override { return OnInPlaceDeactivate(); }
  HRESULT STDMETHODCALLTYPE RequestUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CanWindowlessActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetCapture() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetCapture(BOOL) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetFocus() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetFocus(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetDC(LPCRECT, DWORD, HDC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseDC(HDC) override { return E_NOTIMPL; }
  // The picture changed: drawn at once, and the finish rule of the prop animations applied.
  HRESULT STDMETHODCALLTYPE InvalidateRect(LPCRECT, BOOL) override {
    // The control may report a change before create() has fetched both interfaces, or while no
    // movie is loaded. Neither draws nor records anything, so drawnFrames holds frames of a loaded
    // movie only.
    if (!flash || !view) return S_OK;
    long total = 0;
    flash->get_TotalFrames(&total);
    if (total == 0) return S_OK;
    // Each draw gets a new canvas, so the picture holds the current frame alone and no pixels of
    // the one before.
    picture = std::make_unique<tq::Canvas>(kSide, kSide);
    const RECTL bounds{0, 0, kSide, kSide};
    view->Draw(DVASPECT_TRANSPARENT, -1, nullptr, nullptr, nullptr, picture->dc, &bounds, nullptr, nullptr, 0);
    // Frames count from 0, so the last of four is frame 3, where 3 + 1 >= 4 holds. If the call
    // gave no number, -1 would stay and could not pass for a last frame, since total is at least 1
    // here.
    long frame = -1;
    flash->CurrentFrame(&frame);
    drawnFrames.push_back(frame);
    if (frame + 1 >= total && !finished) {
      // The flag is set before StopPlay, so a change reported from inside that call would draw
      // again but not stop the movie a second time. A test that sets the flag itself switches this
      // rule off.
      finished = true;
      flash->StopPlay();
    }
    return S_OK;
  }
  // A changed region is treated as a change of the whole picture, because InvalidateRect ignores
  // its rectangle and redraws everything.
  HRESULT STDMETHODCALLTYPE InvalidateRgn(HRGN, BOOL erase) override { return InvalidateRect(nullptr, erase); }
  HRESULT STDMETHODCALLTYPE ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AdjustRect(LPRECT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return S_FALSE; }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // The control's events arrive here through the connection point and are only recorded, so a test
  // can compare their order and number afterwards. Events with other numbers are accepted and
  // ignored.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    if (id == DISPID_FLASHEVENT_FRAME && params->cArgs == 1) frameEvents.push_back(params->rgvarg[0].lVal);
    if (id == DISPID_FLASHEVENT_FINISH) ++finishEvents;
    if (id == DISPID_READYSTATECHANGE) readyStates.push_back(params->rgvarg[0].lVal);
    return S_OK;
  }

  // Creates the control as the prop animations do and connects this host's events.
  HRESULT create(const char* wmode) {
    // A failure here leaves the interface pointers null and returns the code unchanged. The test
    // of the missing control compares that code and then calls create() again on the same host.
    HRESULT hr = OleCreate(CLSID_ShockwaveFlash, IID_IOleObject, OLERENDER_DRAW, nullptr,
                           static_cast<IOleClientSite*>(this), nullptr, reinterpret_cast<void**>(&object));
    if (FAILED(hr)) return hr;
    // Tells the object that it is embedded in a container, as OLE expects of a host that holds an
    // object this way.
    OleSetContainedObject(object, TRUE);
    if (FAILED(hr = object->QueryInterface(IID_IShockwaveFlash, reinterpret_cast<void**>(&flash)))) return hr;
    if (FAILED(hr = object->QueryInterface(IID_IViewObjectEx, reinterpret_cast<void**>(&view)))) return hr;
    BSTR mode = bstrOf(wmode);
    // The window mode is set before DoVerb, so it is already in place when the control activates.
    flash->put_WMode(mode);
    SysFreeString(mode);
    IConnectionPointContainer* points = nullptr;
    object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points));
    points->FindConnectionPoint(DIID__IShockwaveFlashEvents, &point);
    points->Release();
    // The sink is connected before activation and before any load, so the ready state and the
    // first frame event of a movie are not missed. The cookie is what destroy() needs to
    // disconnect it.
    point->Advise(static_cast<IDispatch*>(this), &cookie);
    RECT rect{0, 0, kSide, kSide};
    // This verb makes the control ask the host for its site interfaces and activate in place, so
    // the activations log is filled by the time create() returns.
    return object->DoVerb(OLEIVERB_UIACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0, window, &rect);
  }
  HRESULT load(const std::string& path) {
    BSTR url = bstrOf(path);
    // Layer 0 is the one this control loads into. The caller owns the string and frees it after
    // the call, whether or not the load worked.
    const HRESULT hr = flash->LoadMovie(0, url);
    SysFreeString(url);
    return hr;
  }
  // The sink is disconnected first, so closing sends no events to the host. The object's own
  // reference goes last because Close still needs a living control. The pointers are then cleared,
  // which makes another call do nothing and lets create() be used again.
  void destroy() {
    if (point) {
      point->Unadvise(cookie);
      point->Release();
    }
    if (view) view->Release();
    if (flash) flash->Release();
    if (object) {
      object->Close(OLECLOSE_NOSAVE);
      object->Release();
    }
    point = nullptr;
    view = nullptr;
    flash = nullptr;
    object = nullptr;
  }

  HWND window = nullptr;
  IOleObject* object = nullptr;
  IShockwaveFlash* flash = nullptr;
  IViewObjectEx* view = nullptr;
  IConnectionPoint* point = nullptr;
  DWORD cookie = 0;
  // The host's own reference is the 1. Anything above it after destroy() would be a reference the
  // control still holds.
  ULONG refs = 1;
  // Set by the host once the last frame is drawn, or by a test beforehand to let the movie run on
  // without being stopped.
  bool finished = false;
  // The latest drawing alone, replaced at each reported change and null until the first.
  std::unique_ptr<tq::Canvas> picture;
  std::vector<long> drawnFrames;
  std::vector<long> frameEvents;
  std::vector<long> readyStates;
  // Activations and deactivations in the order they came.
  std::vector<std::string> activations;
  int finishEvents = 0;

 private:
  bool offerWindowless_;
};

// Frame f shows its own colour in the left half; the right half is see-through.
GifByteType halfFrame(int f, int x, int) {
  // The colours repeat after three frames, so frame 3 of a four-frame movie is red again like
  // frame 0.
  static const GifByteType colours[] = {tq::kRed, tq::kGreen, tq::kBlue};
  return x < kSide / 2 ? colours[f % 3] : static_cast<GifByteType>(tq::kClear);
}

// Classic GDI drawing does not keep the alpha byte of a 32-bit bitmap dependable, so it is forced
// to 255 and just the colours are compared: 0x00FF0000 and 0xFFFF0000 both read as red.
uint32_t opaque(uint32_t bgra) { return bgra | 0xFF000000u; }

// Plays one movie twice: first the host stops it on its last frame, then the movie has to end by
// itself.
TEST(MoviePlayer, PlaysItsFramesToTheFinishEvent) {
  Host host(true);
  ASSERT_EQ(host.create("transparent"), S_OK);
  EXPECT_EQ(host.activations, std::vector<std::string>{"windowless"});
  const std::string movie = tq::writeMovie("four.swf", 4, kSide, 5, halfFrame);
  ASSERT_EQ(host.load(movie), S_OK);
  long total = 0;
  host.flash->get_TotalFrames(&total);
  EXPECT_EQ(total, 4);
  // A load reports exactly one change of ready state, to 4, which is the complete state.
  EXPECT_EQ(host.readyStates, std::vector<long>{4});
  // The prop animation's start: back to the first frame, play once.
  host.flash->Rewind();
  host.flash->Play();
  // Without this the movie would start over after frame 3, as the looping test shows. The setting
  // also holds for the second run below.
  host.flash->put_Loop(VARIANT_FALSE);
  // Eight steps make 400 ms, while the three frames after the first need 150 ms. The steps left
  // over prove that no further frame follows the stop.
  for (int step = 0; step < 8; ++step) pf::advanceClockAndPump(50);
  EXPECT_EQ(host.frameEvents, (std::vector<long>{0, 1, 2, 3}));
  EXPECT_EQ(host.drawnFrames, (std::vector<long>{0, 1, 2, 3}));
  EXPECT_TRUE(host.finished);
  VARIANT_BOOL playing = VARIANT_TRUE;
  host.flash->IsPlaying(&playing);
  EXPECT_EQ(playing, VARIANT_FALSE);
  // Stopped by its host on the last frame, the movie sends no finish of its own.
  EXPECT_EQ(host.finishEvents, 0);

  // Played again without a host that stops it, it stops itself after its last frame.
  host.drawnFrames.clear();
  host.frameEvents.clear();
  // With the flag already set, the host draws each frame but never calls StopPlay, so the end has
  // to come from the movie.
  host.finished = true;
  host.flash->Rewind();
  host.flash->Play();
  // Going back to frame 0 reports it again, three steps bring frames 1 to 3, and the remaining
  // steps leave time for the finish event, which must come once and not repeat.
  for (int step = 0; step < 8; ++step) pf::advanceClockAndPump(50);
  EXPECT_EQ(host.frameEvents, (std::vector<long>{0, 1, 2, 3}));
  EXPECT_EQ(host.finishEvents, 1);
  host.destroy();
  // Only the host's own reference is left, so the control has given back each one it took on the
  // site and the sink.
  EXPECT_EQ(host.refs, 1u);
}

// Neither Play nor put_Loop is called here, so the test also shows that a loaded movie starts by
// itself and loops unless told otherwise.
TEST(MoviePlayer, LoopsUntilStopped) {
  Host host(true);
  ASSERT_EQ(host.create("transparent"), S_OK);
  ASSERT_EQ(host.load(tq::writeMovie("three.swf", 3, kSide, 5, halfFrame)), S_OK);
  // Setting this after the load is early enough, because the load draws only frame 0 of three and
  // the finish rule has not yet applied.
  host.finished = true;  // the host does not stop it
  for (int step = 0; step < 5; ++step) pf::advanceClockAndPump(50);
  // Frame 0 comes with the load and each of the five steps adds one: 1, 2, then 0 again, 1, 2.
  EXPECT_EQ(host.frameEvents, (std::vector<long>{0, 1, 2, 0, 1, 2}));
  host.flash->StopPlay();
  // In 200 ms a running movie would show four more frames, so a count still at six means it has
  // stopped.
  pf::advanceClockAndPump(200);
  EXPECT_EQ(host.frameEvents.size(), 6u);
  EXPECT_EQ(host.finishEvents, 0);
  host.destroy();
}

TEST(MoviePlayer, DrawsWithItsTransparencyOverABackground) {
  Host host(true);
  ASSERT_EQ(host.create("transparent"), S_OK);
  // For a single frame 0 + 1 >= 1 holds at once, so the finish rule is met during the load, before
  // any time has passed.
  ASSERT_EQ(host.load(tq::writeMovie("half.swf", 1, kSide, 5, halfFrame)), S_OK);
  // A one-frame movie finishes at its first draw.
  EXPECT_EQ(host.drawnFrames, std::vector<long>{0});
  EXPECT_TRUE(host.finished);
  // The transparent aspect: opaque red where the movie has colour, alpha 0 elsewhere.
  ASSERT_NE(host.picture, nullptr);
  // Values read as alpha, red, green, blue from the top byte down. Column 1 lies in the coloured
  // half and column 6 in the clear one.
  EXPECT_EQ(host.picture->at(1, 3), 0xFFFF0000u);
  EXPECT_EQ(host.picture->at(6, 3), 0x00000000u);
  // That picture composed over a blue background shows the background through.
  tq::Canvas background(kSide, kSide, 0xFF0000FFu);
  // Full constant alpha leaves the blending to each pixel's own alpha: 255 replaces the blue with
  // red, 0 keeps the blue.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(background.dc, 0, 0, kSide, kSide, host.picture->dc, 0, 0, kSide, kSide, blend);
  EXPECT_EQ(opaque(background.at(1, 3)), 0xFFFF0000u);
  EXPECT_EQ(opaque(background.at(6, 3)), 0xFF0000FFu);
  // The content aspect of a transparent movie leaves the background; of an opaque one it
  // paints the movie's background colour.
  tq::Canvas content(kSide, kSide, 0xFF0000FFu);
  const RECTL bounds{0, 0, kSide, kSide};
  host.view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, content.dc, &bounds, nullptr, nullptr, 0);
  EXPECT_EQ(opaque(content.at(6, 3)), 0xFF0000FFu);
  // The colour is set while the movie is still transparent and shows only after the change to
  // opaque.
  host.flash->put_BackgroundColor(RGB(0, 255, 0));
  BSTR mode = bstrOf("opaque");
  host.flash->put_WMode(mode);
  SysFreeString(mode);
  // Drawn into the same canvas, so the green at column 6 has to cover the blue the transparent
  // drawing left there.
  host.view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, content.dc, &bounds, nullptr, nullptr, 0);
  EXPECT_EQ(opaque(content.at(1, 3)), 0xFFFF0000u);
  EXPECT_EQ(opaque(content.at(6, 3)), 0xFF00FF00u);
  host.destroy();
}

// After one good load, three different refusals follow, and the frame count at the end shows that
// the first movie survived them.
TEST(MoviePlayer, RefusesWhatItCannotLoadAndKeepsItsMovie) {
  Host host(true);
  ASSERT_EQ(host.create("transparent"), S_OK);
  // Playing before any movie is a call the control takes; nothing is drawn.
  EXPECT_EQ(host.flash->Rewind(), S_OK);
  EXPECT_EQ(host.flash->Play(), S_OK);
  pf::advanceClockAndPump(100);
  EXPECT_TRUE(host.drawnFrames.empty());
  ASSERT_EQ(host.load(tq::writeMovie("two.swf", 2, kSide, 5, halfFrame)), S_OK);
  // The text has a movie's file name, so it is the content that gets refused and not the
  // extension.
  const std::string notAMovie = tq::testPath("text.swf");
  FILE* f = std::fopen(notAMovie.c_str(), "w");
  std::fputs("not a movie", f);
  std::fclose(f);
  EXPECT_EQ(host.load(notAMovie), E_FAIL);
  EXPECT_TRUE(FAILED(host.load(tq::testPath("missing.swf"))));
  BSTR url = bstrOf(tq::testPath("two.swf"));
  // The file is one that loaded a moment ago, which leaves the layer number, 1 instead of 0, as
  // the only reason for the refusal.
  EXPECT_EQ(host.flash->LoadMovie(1, url), E_INVALIDARG);
  SysFreeString(url);
  long total = 0;
  host.flash->get_TotalFrames(&total);
  EXPECT_EQ(total, 2);
  host.destroy();
}

// The host denies the windowless interface, so the control must create a child window of the
// host's window and paint into it.
TEST(MoviePlayer, ActivatesInAWindowOfItsOwnWithoutAWindowlessSite) {
  Host host(false);
  ASSERT_EQ(host.create("transparent"), S_OK);
  EXPECT_EQ(host.activations, std::vector<std::string>{"windowed"});
  IOleInPlaceObject* inPlace = nullptr;
  ASSERT_EQ(host.object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)), S_OK);
  HWND own = nullptr;
  EXPECT_EQ(inPlace->GetWindow(&own), S_OK);
  ASSERT_TRUE(IsWindow(own));
  EXPECT_EQ(GetParent(own), host.window);
  ASSERT_EQ(host.load(tq::writeMovie("window.swf", 1, kSide, 5, halfFrame)), S_OK);
  // Paints the window at once, so the pixels can be read without pumping messages.
  UpdateWindow(own);
  // Its window shows the frame stretched over it, on the movie's background colour (white).
  EXPECT_EQ(pf::gdi::windowSurface(host.window)->rawAt(1, 3) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pf::gdi::windowSurface(host.window)->rawAt(30, 3) & 0xFFFFFF, 0xFFFFFFu);
  // This extra reference is returned before destroy(), so the control can go away completely and
  // take its window with it.
  inPlace->Release();
  host.destroy();
  EXPECT_FALSE(IsWindow(own));
  EXPECT_EQ(host.activations, (std::vector<std::string>{"windowed", "deactivated"}));
}

// One control loads all the movies in turn, so the test also covers replacing a running movie by
// the next.
TEST(MoviePlayer, PlaysEveryGiftPropMovie) {
  const char* names[] = {"qiche.swf",  "choudan.swf", "guzhang.swf", "xiangwen.swf", "pijiu.swf",
                         "dangao.swf", "zuanjie.swf", "baoda.swf",   "zhadan.swf",   "xiangyan.swf",
                         "bieshu.swf", "zhuantou.swf", "xianhua.swf"};
  Host host(true);
  ASSERT_EQ(host.create("transparent"), S_OK);
  for (const char* name : names) {
    // Adds the movie's name to any failure message from the loop.
    SCOPED_TRACE(name);
    // Named as the game frame names them: <folder>\Property\<movie>.
    std::string path = std::string(TQ_PROP_MOVIES) + "\\" + name;
    // The configured folder may be written with forward slashes; the control gets the path with
    // backslashes throughout.
    std::replace(path.begin(), path.end(), '/', '\\');
    ASSERT_EQ(host.load(path), S_OK);
    long total = 0;
    host.flash->get_TotalFrames(&total);
    EXPECT_EQ(total, 12);
    // Each has something to show and something to see through.
    tq::Canvas picture(96, 96);
    const RECTL bounds{0, 0, 96, 96};
    // Drawn directly at 96 by 96 instead of through the host, whose own picture has only 8 pixels
    // a side.
    host.view->Draw(DVASPECT_TRANSPARENT, -1, nullptr, nullptr, nullptr, picture.dc, &bounds, nullptr, nullptr, 0);
    int opaquePixels = 0;
    // Only pixels with an alpha of 255 are counted. More than 50 and fewer than 4608 of the 9216
    // must be opaque, which rules out both an empty picture and a filled background.
    for (int i = 0; i < 96 * 96; ++i) opaquePixels += (picture.bits[i] >> 24) == 0xFF;
    EXPECT_GT(opaquePixels, 50);
    EXPECT_LT(opaquePixels, 96 * 96 / 2);
  }
  host.destroy();
}

// Checks late binding, where a caller turns names into numbers with GetIDsOfNames and then uses
// the numbers with Invoke.
TEST(MoviePlayer, NamesItsMembersForCallsByName) {
  Host host(true);
  ASSERT_EQ(host.create("transparent"), S_OK);
  // The first name is in lower case on purpose, because names are matched without regard to case.
  // The arrays are writable since the call takes non-const strings.
  wchar_t loadMovie[] = L"loadmovie", total[] = L"TotalFrames", unknown[] = L"Zoom", parameter[] = L"layer";
  LPOLESTR names[] = {loadMovie, parameter};
  DISPID ids[2] = {0, 0};
  EXPECT_EQ(host.flash->GetIDsOfNames(IID_NULL, names, 1, 0, ids), S_OK);
  EXPECT_EQ(ids[0], DISPID_FLASH_LOADMOVIE);
  // Parameter names are not known to the control. The call reports that as a failure but still
  // fills in the member's number, and the unknown entry gets DISPID_UNKNOWN.
  EXPECT_EQ(host.flash->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_FLASH_LOADMOVIE);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  LPOLESTR other[] = {unknown};
  EXPECT_EQ(host.flash->GetIDsOfNames(IID_NULL, other, 1, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
  // A member found by name is called through Invoke.
  LPOLESTR frames[] = {total};
  ASSERT_EQ(host.flash->GetIDsOfNames(IID_NULL, frames, 1, 0, ids), S_OK);
  ASSERT_EQ(host.load(tq::writeMovie("named.swf", 2, kSide, 5, halfFrame)), S_OK);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  // The number is good for reading a property only: the same number called as a method below is
  // refused as not found.
  ASSERT_EQ(host.flash->Invoke(ids[0], IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 2);
  EXPECT_EQ(host.flash->Invoke(ids[0], IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  host.destroy();
}

// The switch acts outside the host, on creation itself, so it is turned back on before the end for
// the sake of the tests that create a control later.
TEST(MoviePlayer, AnswersClassNotRegisteredWhenNotInstalled) {
  SetMoviePlayerInstalled(FALSE);
  Host host(true);
  EXPECT_EQ(host.create("transparent"), REGDB_E_CLASSNOTREG);
  IUnknown* unknown = nullptr;
  // Direct creation must give the same answer as OleCreate.
  EXPECT_EQ(CoCreateInstance(CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&unknown)),
            REGDB_E_CLASSNOTREG);
  SetMoviePlayerInstalled(TRUE);
  // The same host works after the failed attempt, which left no interface behind.
  EXPECT_EQ(host.create("transparent"), S_OK);
  host.destroy();
}

}  // namespace
