// The movie control: a movie's frames played on a thread timer, drawn windowless through its
// view object or into a child window of its own, its events through a connection point.
#include "ShockwaveFlash.h"

#include "pf/class_registration.h"
#include "pf/com.h"
#include "pf/connection_point.h"
#include "pf/dispatch_members.h"
#include "pf/ole_object.h"
#include "pf/picture_codecs.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace {

// Upper limit handed to the frame composer, since each composed frame costs a bitmap of its own.
constexpr size_t kMaxFrames = 2000;
// The answer of get_ReadyState at all times, even before a movie is loaded, and the value sent
// with the ready-state event after a load.
constexpr long kReadyStateLoaded = 4;
constexpr long kVersion = 0x000A0000;  // 10.0
constexpr COLORREF kDefaultBackground = RGB(255, 255, 255);
constexpr char kWindowClass[] = "MoviePlayerWindow";

std::u16string unitsOf(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

// Compares ignoring the case of ASCII letters only. The cast to unsigned char keeps a byte above
// 127 from being sign-extended before it is compared with a UTF-16 unit.
bool sameNoCase(const std::u16string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
    char d = b[i];
    if (d >= 'A' && d <= 'Z') d = static_cast<char>(d + 32);
    if (c != static_cast<unsigned char>(d)) return false;
  }
  return true;
}

// A file path from the movie's address: a path as it stands, or a file: URL's path.
std::string pathOf(BSTR url) {
  std::string path = pf::ansiFromBstr(url, SysStringLen(url));
  for (const char* prefix : {"file:///", "file://"})
    if (path.rfind(prefix, 0) == 0) return path.substr(std::strlen(prefix));
  return path;
}

// A loaded movie and the owner of its frame bitmaps, which the destructor deletes. Copying is
// forbidden because two copies would delete the same bitmaps.
struct Movie {
  std::vector<pf::gdi::AnimationFrame> frames;
  SIZE size{};
  std::u16string url;

  Movie() = default;
  Movie(const Movie&) = delete;
  Movie& operator=(const Movie&) = delete;
  Movie(Movie&& other) noexcept { *this = std::move(other); }
  // Swaps instead of clearing, so the source ends up with the target's former frames and frees
  // them when it is destroyed. LoadMovie gets rid of the old movie this way.
  Movie& operator=(Movie&& other) noexcept {
    std::swap(frames, other.frames);
    std::swap(size, other.size);
    std::swap(url, other.url);
    return *this;
  }
  ~Movie() {
    for (auto& f : frames) DeleteObject(f.bitmap);
  }
};

// Reads, checks and decodes a GIF into the given movie, which should start empty. The size and
// address are set only on success; frames left by a failed composition are freed by the movie's
// destructor.
HRESULT loadMovie(BSTR url, Movie& movie) {
  std::vector<BYTE> bytes;
  if (!pf::gdi::readWholeFile(pathOf(url).c_str(), bytes)) return HRESULT_FROM_WIN32(GetLastError());
  // The format is judged by the file's bytes, not by its extension.
  if (pf::gdi::sniffImageFormat(bytes.data(), bytes.size()) != pf::gdi::ImageFormat::Gif) return E_FAIL;
  pf::gdi::GifPicture gif;
  if (!pf::gdi::decodeGif(bytes.data(), bytes.size(), gif, nullptr)) return E_FAIL;
  const bool ok = pf::gdi::composeGifFrames(gif, movie.frames, kMaxFrames);
  // The decoder's own bitmaps are needed only as input for the composed frames, so they are
  // deleted here whether composing succeeded or not.
  for (pf::gdi::GifFrame& f : gif.frames) DeleteObject(f.bitmap);
  if (!ok) return E_FAIL;
  movie.size = SIZE{gif.width, gif.height};
  movie.url = unitsOf(url);
  return S_OK;
}

class MoviePlayer;
// Maps the id of each running timer to its player, since a timer callback without a window is
// given nothing but the id. The pointers hold no reference; stopTimer, which the destructor also
// calls, removes the entry before the player goes. There is no lock, so players must be used from
// one thread.
std::map<UINT_PTR, MoviePlayer*>& timers() {
  static std::map<UINT_PTR, MoviePlayer*> map;
  return map;
}

// One argument of an Invoke call in its call order, converted.
HRESULT argumentOf(DISPPARAMS* params, UINT index, VARTYPE vt, VARIANT& out) {
  if (!params || index >= params->cArgs) return DISP_E_BADPARAMCOUNT;
  VariantInit(&out);
  // DISPPARAMS stores arguments last first. For LoadMovie(0, url) cArgs is 2, so index 0 reads
  // rgvarg[1], the layer, and index 1 reads rgvarg[0], the address. The result is a converted copy
  // that the caller must clear if it holds a string.
  return VariantChangeType(&out, &params->rgvarg[params->cArgs - 1 - index], 0, vt);
}

// Plays a movie for an OLE container. LoadMovie fills movie_ and starts the timer, tick moves
// current_ on, and showFrame fires the frame event and asks for a redraw, which comes back through
// paintWindow when there is a child window or through Draw when the container paints. The dispatch
// methods lead to the same getters, setters and methods as the direct interface.
class MoviePlayer final : public IShockwaveFlash,
                          public pf::PlainOleObject,
                          public IOleInPlaceObjectWindowless,
                          public IViewObjectEx,
                          public pf::EventSource {
 public:
  MoviePlayer() : EventSource(DIID__IShockwaveFlashEvents) {}
  ~MoviePlayer() {
    stopTimer();
    deactivate();
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Several bases derive from IUnknown, so a plain cast would be ambiguous. IUnknown is always
    // answered through the same base, as COM requires for comparing the identity of objects.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IShockwaveFlash)
      *ppv = static_cast<IShockwaveFlash*>(this);
    else if (riid == IID_IOleObject) *ppv = static_cast<IOleObject*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject || riid == IID_IOleInPlaceObjectWindowless)
      *ppv = static_cast<IOleInPlaceObjectWindowless*>(this);
    else if (riid == IID_IViewObject || riid == IID_IViewObject2 || riid == IID_IViewObjectEx)
      *ppv = static_cast<IViewObjectEx*>(this);
    else if (riid == IID_IConnectionPointContainer) *ppv = static_cast<IConnectionPointContainer*>(this);
    else if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2)
      *ppv = static_cast<IProvideClassInfo2*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the member no longer exists after the delete.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: every member by its DISPID.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT*) override;

  // IShockwaveFlash
  HRESULT STDMETHODCALLTYPE get_ReadyState(long* state) override { return answer(state, kReadyStateLoaded); }
  // Frame counts come from the composed frames, so the answer is 0 until a movie is loaded.
  HRESULT STDMETHODCALLTYPE get_TotalFrames(long* n) override {
    return answer(n, static_cast<long>(movie_.frames.size()));
  }
  HRESULT STDMETHODCALLTYPE get_Playing(VARIANT_BOOL* playing) override { return IsPlaying(playing); }
  // Any nonzero value starts playing, not just VARIANT_TRUE.
  HRESULT STDMETHODCALLTYPE put_Playing(VARIANT_BOOL playing) override { return playing ? Play() : StopPlay(); }
  HRESULT STDMETHODCALLTYPE get_Quality(int* q) override { return answer(q, quality_); }
  HRESULT STDMETHODCALLTYPE put_Quality(int q) override {
    quality_ = q;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ScaleMode(int*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ScaleMode(int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AlignMode(int*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AlignMode(int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_BackgroundColor(long* color) override { return answer(color, long{background_}); }
  HRESULT STDMETHODCALLTYPE put_BackgroundColor(long color) override {
    background_ = static_cast<COLORREF>(color);
    invalidate();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Loop(VARIANT_BOOL* loop) override {
    return answer(loop, static_cast<VARIANT_BOOL>(loop_ ? VARIANT_TRUE : VARIANT_FALSE));
  }
  HRESULT STDMETHODCALLTYPE put_Loop(VARIANT_BOOL loop) override {
    loop_ = loop != VARIANT_FALSE;
    return S_OK;
  }
  // Gives back the address as it was passed to LoadMovie, with any file: prefix, in a new string
  // the caller frees. Before a load it is an empty string.
  HRESULT STDMETHODCALLTYPE get_Movie(BSTR* path) override {
    if (!path) return E_POINTER;
    *path = SysAllocStringLen(movie_.url.data(), static_cast<UINT>(movie_.url.size()));
    return *path ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE put_Movie(BSTR path) override { return LoadMovie(0, path); }
  HRESULT STDMETHODCALLTYPE get_FrameNum(long* frame) override { return CurrentFrame(frame); }
  HRESULT STDMETHODCALLTYPE put_FrameNum(long frame) override { return GotoFrame(frame); }
  HRESULT STDMETHODCALLTYPE SetZoomRect(long, long, long, long) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Zoom(int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Pan(long, long, int) override { return E_NOTIMPL; }
  // Without a movie this succeeds and does nothing, so playing_ stays false. Calling it while
  // playing starts the current frame's delay afresh.
  HRESULT STDMETHODCALLTYPE Play() override {
    if (movie_.frames.empty()) return S_OK;
    playing_ = true;
    startTimer();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stop() override { return StopPlay(); }
  // Stepping past either end is left to the clamping in GotoFrame: Back on frame 0 asks for -1,
  // gets 0 and changes nothing.
  HRESULT STDMETHODCALLTYPE Back() override { return GotoFrame(static_cast<long>(current_) - 1); }
  HRESULT STDMETHODCALLTYPE Forward() override { return GotoFrame(static_cast<long>(current_) + 1); }
  HRESULT STDMETHODCALLTYPE Rewind() override { return GotoFrame(0); }
  HRESULT STDMETHODCALLTYPE StopPlay() override {
    playing_ = false;
    stopTimer();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GotoFrame(long frame) override {
    if (movie_.frames.empty()) return S_OK;
    const size_t last = movie_.frames.size() - 1;
    // Frame numbers count from zero and are clamped: in a movie of three frames, -5 goes to 0 and
    // 10 goes to 2. The sign is tested before the cast, which would turn a negative number into a
    // huge one.
    const size_t to = frame < 0 ? 0 : std::min(static_cast<size_t>(frame), last);
    // Going to the frame already shown fires no event and leaves its delay running.
    if (to == current_) return S_OK;
    current_ = to;
    // Restarts the timer so that the new frame gets its own full delay rather than the rest of the
    // old one. It comes before showFrame so that a sink that stops the movie has a timer to stop.
    if (playing_) startTimer();
    showFrame();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CurrentFrame(long* frame) override { return answer(frame, static_cast<long>(current_)); }
  HRESULT STDMETHODCALLTYPE IsPlaying(VARIANT_BOOL* playing) override {
    return answer(playing, static_cast<VARIANT_BOOL>(playing_ ? VARIANT_TRUE : VARIANT_FALSE));
  }
  // Loading is finished by the time LoadMovie returns, so there is nothing between 0 and 100 to
  // report.
  HRESULT STDMETHODCALLTYPE PercentLoaded(long* percent) override {
    return answer(percent, movie_.frames.empty() ? 0L : 100L);
  }
  HRESULT STDMETHODCALLTYPE FrameLoaded(long frame, VARIANT_BOOL* loaded) override {
    const bool in = frame >= 0 && static_cast<size_t>(frame) < movie_.frames.size();
    return answer(loaded, static_cast<VARIANT_BOOL>(in ? VARIANT_TRUE : VARIANT_FALSE));
  }
  HRESULT STDMETHODCALLTYPE FlashVersion(long* version) override { return answer(version, kVersion); }
  HRESULT STDMETHODCALLTYPE get_WMode(BSTR* mode) override { return answerText(mode, wmode_); }
  HRESULT STDMETHODCALLTYPE put_WMode(BSTR mode) override;
  HRESULT STDMETHODCALLTYPE get_SAlign(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_SAlign(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Menu(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Menu(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Base(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Base(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Scale(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Scale(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_DeviceFont(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_DeviceFont(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_EmbedMovie(VARIANT_BOOL* embed) override {
    return answer(embed, static_cast<VARIANT_BOOL>(embed_ ? VARIANT_TRUE : VARIANT_FALSE));
  }
  HRESULT STDMETHODCALLTYPE put_EmbedMovie(VARIANT_BOOL embed) override {
    embed_ = embed != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BGColor(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_BGColor(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Quality2(BSTR* q) override { return answerText(q, quality2_); }
  HRESULT STDMETHODCALLTYPE put_Quality2(BSTR q) override {
    quality2_ = unitsOf(q);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE LoadMovie(int layer, BSTR url) override;

  // IOleObject
  HRESULT STDMETHODCALLTYPE Close(DWORD) override {
    StopPlay();
    deactivate();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* activeSite, LONG, HWND parent,
                                   LPCRECT rect) override;
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_ShockwaveFlash;
    return S_OK;
  }
  // The extent is only stored and reported back for every aspect; drawing uses the rectangle it is
  // given or rect_.
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override {
    if (!size) return E_POINTER;
    extent_ = *size;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL* size) override {
    if (!size) return E_POINTER;
    *size = extent_;
    return S_OK;
  }
  // Asks the container to set the client site before anything else and to keep the control active
  // while it is visible.
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
    if (!status) return E_POINTER;
    *status = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;
    return S_OK;
  }

  // IOleInPlaceObjectWindowless
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = window_;
    return window_ ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
    deactivate();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
  // A child window is moved and repainted by the system; without one the site is asked to draw the
  // control again. The clip rectangle is not used.
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT pos, LPCRECT) override {
    if (!pos) return E_INVALIDARG;
    rect_ = *pos;
    if (window_) MoveWindow(window_, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top, TRUE);
    else invalidate();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
  // The movie takes no input of its own.
  HRESULT STDMETHODCALLTYPE OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT* result) override {
    if (result) *result = 0;
    // S_FALSE tells the site that the message was not handled, so its default handling goes on.
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget** target) override {
    if (target) *target = nullptr;
    return E_NOTIMPL;
  }

  // IViewObjectEx
  HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdc, LPCRECTL bounds, LPCRECTL,
                                 BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override;
  HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override {
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetAdvise(DWORD, DWORD, IAdviseSink*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD, LONG, DVTARGETDEVICE*, LPSIZEL size) override {
    if (!size) return E_POINTER;
    *size = extent_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRect(DWORD, LPRECTL rect) override {
    if (!rect) return E_POINTER;
    *rect = RECTL{rect_.left, rect_.top, rect_.right, rect_.bottom};
    return S_OK;
  }
  // Must agree with the choice Draw makes: only the transparent mode leaves out the background,
  // and every other mode fills its whole rectangle.
  HRESULT STDMETHODCALLTYPE GetViewStatus(DWORD* status) override {
    if (!status) return E_POINTER;
    *status = transparentMode() ? VIEWSTATUS_DVASPECTTRANSPARENT : VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryHitPoint(DWORD, LPCRECT, POINT, LONG, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryHitRect(DWORD, LPCRECT, LPCRECT, LONG, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*, LPSIZEL) override {
    return E_NOTIMPL;
  }

  void tick();
  void paintWindow();

 private:
  template <class T, class V>
  static HRESULT answer(T* out, V value) {
    if (!out) return E_POINTER;
    *out = static_cast<T>(value);
    return S_OK;
  }
  static HRESULT answerText(BSTR* out, const std::u16string& text) {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  bool transparentMode() const { return sameNoCase(wmode_, "transparent"); }
  // Any text other than these two modes, including an empty one, means a child window.
  bool windowlessMode() const { return transparentMode() || sameNoCase(wmode_, "opaque"); }

  HRESULT invokeProperty(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
  HRESULT invokeMethod(DISPID id, DISPPARAMS* params, VARIANT* result);
  HRESULT activate(IOleClientSite* site, HWND parent, LPCRECT rect);
  void deactivate();
  HRESULT createWindow(HWND parent);
  void drawFrame(HDC hdc, const RECT& bounds, bool withBackground);
  void invalidate();
  void showFrame();
  void fire(DISPID id, long value);
  void fire(DISPID id);
  void startTimer();
  void stopTimer();

  std::atomic<ULONG> refs_{1};
  // Non-null is the test for being active throughout the class. It owns one reference, which
  // deactivate releases.
  IOleInPlaceSite* inPlaceSite_ = nullptr;  // while active; a windowless site when windowless_
  bool windowless_ = false;
  HWND window_ = nullptr;
  // Kept after activation so that put_WMode can activate again under the same parent.
  HWND parent_ = nullptr;
  // Position within the parent window; also the area Draw falls back on when it is given no
  // bounds.
  RECT rect_{};
  SIZEL extent_{};
  Movie movie_;
  // Index from zero into the frames. It must stay below their number whenever there are any,
  // because drawFrame and startTimer index with it unchecked.
  size_t current_ = 0;
  bool playing_ = false;
  bool loop_ = true;
  bool embed_ = false;
  // This and quality2_ are only remembered for their getters; drawing doesn't look at them.
  int quality_ = 1;
  std::u16string quality2_ = u"High";
  std::u16string wmode_ = u"Window";
  COLORREF background_ = kDefaultBackground;
  // Zero when no timer runs; otherwise also a key in timers().
  UINT_PTR timer_ = 0;
};

HRESULT MoviePlayer::LoadMovie(int layer, BSTR url) {
  if (layer != 0) return E_INVALIDARG;
  if (!url || SysStringLen(url) == 0) return E_INVALIDARG;
  Movie movie;
  // The new movie is loaded into a local first, so a failure leaves the old one in place and still
  // playing.
  if (HRESULT hr = loadMovie(url, movie); FAILED(hr)) return hr;
  stopTimer();
  // The old frames move into the local and are deleted when this method returns. current_ has to
  // be reset with them, since the new movie may have fewer frames.
  movie_ = std::move(movie);
  current_ = 0;
  playing_ = true;
  AddRef();  // a sink may let go of the control while it is told
  fire(DISPID_READYSTATECHANGE, kReadyStateLoaded);
  fire(DISPID_FLASHEVENT_PROGRESS, 100);
  // A sink may have stopped the movie during the two events, so the flag is read again instead of
  // starting the timer regardless.
  if (playing_) startTimer();
  showFrame();
  Release();
  return S_OK;
}

HRESULT MoviePlayer::put_WMode(BSTR mode) {
  const bool wasWindowless = windowlessMode();
  wmode_ = unitsOf(mode);
  // Only a change between windowed and windowless needs a new activation. Going from Window to
  // opaque does; going from opaque to transparent keeps the same kind of activation.
  if (!inPlaceSite_ || wasWindowless == windowlessMode()) return S_OK;
  // An active control takes the new mode at once: it activates again in it.
  IOleClientSite* site = site_;
  const HWND parent = parent_;
  const RECT rect = rect_;
  // Needed before activate, which returns at once while inPlaceSite_ is set.
  deactivate();
  return activate(site, parent, &rect);
}

HRESULT MoviePlayer::DoVerb(LONG verb, LPMSG, IOleClientSite* activeSite, LONG, HWND parent, LPCRECT rect) {
  switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE: {
      // Activating an active control does nothing and succeeds, so a show verb after a hide gets
      // as far as ShowWindow below. The site passed with the verb is preferred to the stored one.
      if (HRESULT hr = activate(activeSite ? activeSite : site_, parent, rect); FAILED(hr)) return hr;
      if (verb == OLEIVERB_UIACTIVATE && inPlaceSite_) inPlaceSite_->OnUIActivate();
      // Shows the window without taking the activation from the window the user is working in.
      if (window_) ShowWindow(window_, SW_SHOWNA);
      return S_OK;
    }
    case OLEIVERB_HIDE:
      if (window_) ShowWindow(window_, SW_HIDE);
      return S_OK;
    default: return OLEOBJ_S_INVALIDVERB;
  }
}

// Activates in place: picks the kind of site, asks its permission, tells it, learns the parent and
// position, then creates the child window if one is needed. The reference on the chosen site
// passes to inPlaceSite_.
HRESULT MoviePlayer::activate(IOleClientSite* site, HWND parent, LPCRECT rect) {
  if (inPlaceSite_) return S_OK;
  if (!site) return E_UNEXPECTED;
  IOleInPlaceSiteWindowless* windowlessSite = nullptr;
  IOleInPlaceSite* inPlace = nullptr;
  // Windowless activation needs both the mode and a site that agrees. If the site lacks the
  // interface or refuses, the control falls back to a child window, even in a windowless mode.
  if (windowlessMode() &&
      SUCCEEDED(site->QueryInterface(IID_IOleInPlaceSiteWindowless, reinterpret_cast<void**>(&windowlessSite)))) {
    if (windowlessSite->CanWindowlessActivate() == S_OK) inPlace = windowlessSite;
    else windowlessSite->Release();
  }
  // Records what was really agreed, which can differ from windowlessMode(); later casts of the
  // site rely on it.
  windowless_ = inPlace != nullptr;
  if (!inPlace && FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace))))
    return E_NOINTERFACE;
  if (inPlace->CanInPlaceActivate() != S_OK) {
    inPlace->Release();
    return E_FAIL;
  }
  if (windowless_) {
    BOOL noRedraw = FALSE;
    static_cast<IOleInPlaceSiteWindowless*>(inPlace)->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS);
  } else {
    inPlace->OnInPlaceActivate();
  }
  HWND host = nullptr;
  if (FAILED(inPlace->GetWindow(&host))) host = nullptr;
  // The site's own window is preferred; the parent passed with the verb is used only if the site
  // gives none.
  parent_ = host ? host : parent;
  IOleInPlaceFrame* frame = nullptr;
  IOleInPlaceUIWindow* document = nullptr;
  RECT pos{}, clip{};
  OLEINPLACEFRAMEINFO info{sizeof(OLEINPLACEFRAMEINFO), FALSE, nullptr, nullptr, 0};
  // The position from the site wins over the one passed with the verb. With neither, the last
  // known rectangle stays.
  if (SUCCEEDED(inPlace->GetWindowContext(&frame, &document, &pos, &clip, &info))) rect_ = pos;
  else if (rect) rect_ = *rect;
  // The site returns these two with a reference each; only the rectangles were wanted.
  if (frame) frame->Release();
  if (document) document->Release();
  // Set before the window is created so that, if that fails, deactivate finds the control active,
  // tells the site and releases it.
  inPlaceSite_ = inPlace;
  if (!windowless_ && FAILED(createWindow(parent_))) {
    deactivate();
    return E_FAIL;
  }
  invalidate();
  return S_OK;
}

// Undoes activate and does nothing if the control is inactive, so Close, InPlaceDeactivate and the
// destructor may each call it.
void MoviePlayer::deactivate() {
  if (!inPlaceSite_) return;
  IOleInPlaceSite* site = inPlaceSite_;
  // Cleared before anything is called, so a nested call made while the window goes or the site is
  // told returns at the top.
  inPlaceSite_ = nullptr;
  if (window_) {
    HWND window = window_;
    window_ = nullptr;
    // Cuts the link to the player first, so messages sent while the window is destroyed go to the
    // default handling. The parent may already have destroyed the window, hence the check below.
    SetWindowLongPtr(window, GWLP_USERDATA, 0);
    if (IsWindow(window)) DestroyWindow(window);
  }
  // The end of activity is reported through the same interface as its start, so windowless_ may
  // only be reset after this.
  if (windowless_) static_cast<IOleInPlaceSiteWindowless*>(site)->OnInPlaceDeactivateEx(TRUE);
  else site->OnInPlaceDeactivate();
  site->Release();
  windowless_ = false;
}

// Finds the player through the window's user data, which is zero during creation and again during
// destruction; then only default handling takes place.
LRESULT CALLBACK movieWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* player = reinterpret_cast<MoviePlayer*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (player && message == WM_PAINT) {
    player->paintWindow();
    return 0;
  }
  // Claims the background is erased, because painting fills the whole client area anyway and
  // erasing first would flicker.
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

HRESULT MoviePlayer::createWindow(HWND parent) {
  if (!parent) return E_FAIL;
  // The window class is registered once, on first use, and the outcome is remembered: after a
  // failure every later call fails too.
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = movieWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kWindowClass;
    return RegisterClassA(&wc) != 0;
  }();
  if (!registered) return E_FAIL;
  window_ = CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect_.left, rect_.top,
                            rect_.right - rect_.left, rect_.bottom - rect_.top, parent, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
  if (!window_) return E_FAIL;
  // Messages sent during creation did not reach the player; the invalidate at the end of activate
  // asks for a paint that does.
  SetWindowLongPtr(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return S_OK;
}

void MoviePlayer::paintWindow() {
  PAINTSTRUCT ps;
  // BeginPaint also marks the area as painted; without it the system would keep sending WM_PAINT.
  HDC hdc = BeginPaint(window_, &ps);
  RECT client{};
  GetClientRect(window_, &client);
  drawFrame(hdc, client, true);
  EndPaint(window_, &ps);
}

// The current frame stretched over the bounds; the background colour under it unless the
// movie is drawn with its transparency.
void MoviePlayer::drawFrame(HDC hdc, const RECT& bounds, bool withBackground) {
  if (withBackground) {
    HBRUSH brush = CreateSolidBrush(background_);
    FillRect(hdc, &bounds, brush);
    DeleteObject(brush);
  }
  // With no movie the background, if asked for, is all that is drawn.
  if (movie_.frames.empty()) return;
  HDC source = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(source, movie_.frames[current_].bitmap);
  // Uses each pixel's own alpha, which AlphaBlend expects to be already multiplied into the
  // colours; the constant 255 leaves it unchanged.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(hdc, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, source, 0, 0,
             movie_.size.cx, movie_.size.cy, blend);
  // The frame's bitmap must be out of the device context before that is deleted, so that it can be
  // selected or deleted later.
  SelectObject(source, old);
  DeleteDC(source);
}

HRESULT MoviePlayer::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdc, LPCRECTL bounds, LPCRECTL,
                          BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
  if (aspect != DVASPECT_CONTENT && aspect != DVASPECT_TRANSPARENT && aspect != DVASPECT_OPAQUE)
    return DV_E_DVASPECT;
  if (!hdc) return E_INVALIDARG;
  // A container may leave out the bounds for a control that is active in place; its current
  // rectangle is used then.
  const RECT area = bounds ? RECT{bounds->left, bounds->top, bounds->right, bounds->bottom} : rect_;
  // The opaque aspect always fills the background and the transparent one never does. The content
  // aspect follows the mode, so it fills for Window and opaque but not for transparent.
  const bool withBackground = aspect == DVASPECT_OPAQUE || (aspect == DVASPECT_CONTENT && !transparentMode());
  drawFrame(hdc, area, withBackground);
  return S_OK;
}

// Asks for the whole control to be drawn again, through its window or through the windowless site.
// An inactive control has nobody to ask.
void MoviePlayer::invalidate() {
  if (!inPlaceSite_) return;
  if (window_) InvalidateRect(window_, nullptr, FALSE);
  else if (windowless_) static_cast<IOleInPlaceSiteWindowless*>(inPlaceSite_)->InvalidateRect(nullptr, FALSE);
}

// Tells the sinks and the site about the frame now current.
void MoviePlayer::showFrame() {
  // A sink may release the last outside reference during the event; this one keeps the object
  // alive until the redraw has been asked for.
  AddRef();
  fire(DISPID_FLASHEVENT_FRAME, static_cast<long>(current_));
  invalidate();
  Release();
}

void MoviePlayer::fire(DISPID id, long value) {
  VARIANT argument;
  VariantInit(&argument);
  // A plain integer variant owns nothing, so it needs no clearing after the call.
  argument.vt = VT_I4;
  argument.lVal = static_cast<LONG>(value);
  events().fire(id, {argument});
}

void MoviePlayer::fire(DISPID id) { events().fire(id); }

// Moves on by one frame when the current frame's delay is over. With three frames, index 2 goes
// back to 0 if the movie loops; otherwise it stays on 2, playing ends and the finish event is
// fired.
void MoviePlayer::tick() {
  // A system timer repeats at a fixed interval, but each frame has its own delay, so the timer is
  // stopped and set anew for every frame.
  stopTimer();
  if (!playing_ || movie_.frames.empty()) return;
  if (current_ + 1 < movie_.frames.size()) {
    ++current_;
  } else if (loop_) {
    current_ = 0;
  } else {
    playing_ = false;
    AddRef();
    fire(DISPID_FLASHEVENT_FINISH);
    Release();
    return;
  }
  // Started before the sinks are told, so that a StopPlay from the frame event ends this timer.
  // The other way round, the timer would start after the stop.
  startTimer();
  showFrame();
}

void CALLBACK onMovieTimer(HWND, UINT, UINT_PTR id, DWORD) {
  // A timer message may still be waiting when its timer is killed; its id is then no longer in the
  // map and it is ignored. The iterator must not be used after tick, which erases the entry.
  auto it = timers().find(id);
  if (it != timers().end()) it->second->tick();
}

void MoviePlayer::startTimer() {
  stopTimer();
  if (movie_.frames.empty()) return;
  // Without a window the system chooses the id. If it returns zero no timer was made, nothing goes
  // into the map and the movie stays on its frame.
  timer_ = SetTimer(nullptr, 0, static_cast<UINT>(movie_.frames[current_].delayMs), onMovieTimer);
  if (timer_) timers()[timer_] = this;
}

// Kills the timer and removes its map entry together, so that a late message can't reach this
// player. Calling it with no timer running does nothing.
void MoviePlayer::stopTimer() {
  if (!timer_) return;
  KillTimer(nullptr, timer_);
  timers().erase(timer_);
  timer_ = 0;
}

// The members Invoke answers, by name.
constexpr pf::DispatchMember kMembers[] = {
    {"ReadyState", DISPID_FLASH_READYSTATE},   {"TotalFrames", DISPID_FLASH_TOTALFRAMES},
    {"Playing", DISPID_FLASH_PLAYING},         {"Quality", DISPID_FLASH_QUALITY},
    {"BackgroundColor", DISPID_FLASH_BACKGROUNDCOLOR}, {"Loop", DISPID_FLASH_LOOP},
    {"Movie", DISPID_FLASH_MOVIE},             {"FrameNum", DISPID_FLASH_FRAMENUM},
    {"Play", DISPID_FLASH_PLAY},               {"Stop", DISPID_FLASH_STOP},
    {"Back", DISPID_FLASH_BACK},               {"Forward", DISPID_FLASH_FORWARD},
    {"Rewind", DISPID_FLASH_REWIND},           {"StopPlay", DISPID_FLASH_STOPPLAY},
    {"GotoFrame", DISPID_FLASH_GOTOFRAME},     {"CurrentFrame", DISPID_FLASH_CURRENTFRAME},
    {"IsPlaying", DISPID_FLASH_ISPLAYING},     {"PercentLoaded", DISPID_FLASH_PERCENTLOADED},
    {"FrameLoaded", DISPID_FLASH_FRAMELOADED}, {"FlashVersion", DISPID_FLASH_FLASHVERSION},
    {"WMode", DISPID_FLASH_WMODE},             {"EmbedMovie", DISPID_FLASH_EMBEDMOVIE},
    {"Quality2", DISPID_FLASH_QUALITY2},       {"LoadMovie", DISPID_FLASH_LOADMOVIE},
};

// Looks the names up in kMembers. A new scriptable member needs an entry there and a case in
// invokeProperty or invokeMethod.
HRESULT MoviePlayer::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  return pf::idsOfMembers(kMembers, names, count, ids);
}

HRESULT MoviePlayer::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                            UINT*) {
  if (flags & (DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT)) {
    const HRESULT hr = invokeProperty(id, flags, params, result);
    // Script callers often pass the method and property-get flags together. GotoFrame called so is
    // unknown to invokeProperty and goes on to invokeMethod, while any other property result, even
    // an error, is final.
    if (hr != DISP_E_MEMBERNOTFOUND || !(flags & DISPATCH_METHOD)) return hr;
  }
  return (flags & DISPATCH_METHOD) ? invokeMethod(id, params, result) : DISP_E_MEMBERNOTFOUND;
}

// Results of property reads and methods that answer something: the value is read by reference,
// after the call that fills it.
HRESULT longResult(VARIANT* result, HRESULT hr, const long& value) {
  if (SUCCEEDED(hr) && result) {
    result->vt = VT_I4;
    result->lVal = static_cast<LONG>(value);
  }
  return hr;
}
HRESULT intResult(VARIANT* result, HRESULT hr, const int& value) {
  if (SUCCEEDED(hr) && result) {
    result->vt = VT_I4;
    result->lVal = value;
  }
  return hr;
}
HRESULT boolResult(VARIANT* result, HRESULT hr, const VARIANT_BOOL& value) {
  if (SUCCEEDED(hr) && result) {
    result->vt = VT_BOOL;
    result->boolVal = value;
  }
  return hr;
}
// Ownership of the string passes to the result. If there is no result to take it, or the getter
// failed, it is freed here; freeing a null string is allowed.
HRESULT textResult(VARIANT* result, HRESULT hr, const BSTR& value) {
  if (SUCCEEDED(hr) && result) {
    result->vt = VT_BSTR;
    result->bstrVal = value;
  } else {
    SysFreeString(value);
  }
  return hr;
}

HRESULT MoviePlayer::invokeProperty(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {
  long n = 0;
  VARIANT_BOOL b = 0;
  BSTR text = nullptr;
  int i = 0;
  // A read is served first, so if both property flags are set the value is not written.
  if (flags & DISPATCH_PROPERTYGET) {
    switch (id) {
      case DISPID_FLASH_READYSTATE: return longResult(result, get_ReadyState(&n), n);
      case DISPID_FLASH_TOTALFRAMES: return longResult(result, get_TotalFrames(&n), n);
      case DISPID_FLASH_PLAYING: return boolResult(result, get_Playing(&b), b);
      case DISPID_FLASH_QUALITY: return intResult(result, get_Quality(&i), i);
      case DISPID_FLASH_BACKGROUNDCOLOR: return longResult(result, get_BackgroundColor(&n), n);
      case DISPID_FLASH_LOOP: return boolResult(result, get_Loop(&b), b);
      case DISPID_FLASH_MOVIE: return textResult(result, get_Movie(&text), text);
      case DISPID_FLASH_FRAMENUM: return longResult(result, get_FrameNum(&n), n);
      case DISPID_FLASH_WMODE: return textResult(result, get_WMode(&text), text);
      case DISPID_FLASH_EMBEDMOVIE: return boolResult(result, get_EmbedMovie(&b), b);
      case DISPID_FLASH_QUALITY2: return textResult(result, get_Quality2(&text), text);
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }
  VARIANT value;
  // The new value of a property is the call's first argument, converted to the type its setter
  // takes.
  auto take = [&](VARTYPE vt) { return argumentOf(params, 0, vt, value); };
  HRESULT hr = S_OK;
  switch (id) {
    case DISPID_FLASH_PLAYING:
      if (SUCCEEDED(hr = take(VT_BOOL))) hr = put_Playing(value.boolVal);
      break;
    case DISPID_FLASH_QUALITY:
      if (SUCCEEDED(hr = take(VT_I4))) hr = put_Quality(value.lVal);
      break;
    case DISPID_FLASH_BACKGROUNDCOLOR:
      if (SUCCEEDED(hr = take(VT_I4))) hr = put_BackgroundColor(value.lVal);
      break;
    case DISPID_FLASH_LOOP:
      if (SUCCEEDED(hr = take(VT_BOOL))) hr = put_Loop(value.boolVal);
      break;
    case DISPID_FLASH_MOVIE:
      // Setting this property loads the movie, so the caller gets load errors such as a missing
      // file as the result of Invoke.
      if (SUCCEEDED(hr = take(VT_BSTR))) hr = put_Movie(value.bstrVal);
      break;
    case DISPID_FLASH_FRAMENUM:
      if (SUCCEEDED(hr = take(VT_I4))) hr = put_FrameNum(value.lVal);
      break;
    case DISPID_FLASH_WMODE:
      if (SUCCEEDED(hr = take(VT_BSTR))) hr = put_WMode(value.bstrVal);
      break;
    case DISPID_FLASH_EMBEDMOVIE:
      if (SUCCEEDED(hr = take(VT_BOOL))) hr = put_EmbedMovie(value.boolVal);
      break;
    case DISPID_FLASH_QUALITY2:
      if (SUCCEEDED(hr = take(VT_BSTR))) hr = put_Quality2(value.bstrVal);
      break;
    default: return DISP_E_MEMBERNOTFOUND;
  }
  VariantClear(&value);
  return hr;
}

// Checks the exact number of arguments, converts them and calls the method. A null params counts
// as no arguments, which is enough for the methods that take none.
HRESULT MoviePlayer::invokeMethod(DISPID id, DISPPARAMS* params, VARIANT* result) {
  const UINT count = params ? params->cArgs : 0;
  long n = 0;
  VARIANT_BOOL b = 0;
  VARIANT first, second;
  VariantInit(&first);
  VariantInit(&second);
  HRESULT hr = S_OK;
  auto needs = [&](UINT wanted) { return count == wanted ? S_OK : DISP_E_BADPARAMCOUNT; };
  switch (id) {
    case DISPID_FLASH_PLAY: return FAILED(hr = needs(0)) ? hr : Play();
    case DISPID_FLASH_STOP: return FAILED(hr = needs(0)) ? hr : Stop();
    case DISPID_FLASH_BACK: return FAILED(hr = needs(0)) ? hr : Back();
    case DISPID_FLASH_FORWARD: return FAILED(hr = needs(0)) ? hr : Forward();
    case DISPID_FLASH_REWIND: return FAILED(hr = needs(0)) ? hr : Rewind();
    case DISPID_FLASH_STOPPLAY: return FAILED(hr = needs(0)) ? hr : StopPlay();
    case DISPID_FLASH_CURRENTFRAME: return FAILED(hr = needs(0)) ? hr : longResult(result, CurrentFrame(&n), n);
    case DISPID_FLASH_ISPLAYING: return FAILED(hr = needs(0)) ? hr : boolResult(result, IsPlaying(&b), b);
    case DISPID_FLASH_PERCENTLOADED: return FAILED(hr = needs(0)) ? hr : longResult(result, PercentLoaded(&n), n);
    case DISPID_FLASH_FLASHVERSION: return FAILED(hr = needs(0)) ? hr : longResult(result, FlashVersion(&n), n);
    case DISPID_FLASH_GOTOFRAME:
      // An integer variant holds no memory, so this one is never cleared.
      if (FAILED(hr = needs(1)) || FAILED(hr = argumentOf(params, 0, VT_I4, first))) return hr;
      return GotoFrame(first.lVal);
    case DISPID_FLASH_FRAMELOADED:
      if (FAILED(hr = needs(1)) || FAILED(hr = argumentOf(params, 0, VT_I4, first))) return hr;
      return boolResult(result, FrameLoaded(first.lVal, &b), b);
    case DISPID_FLASH_LOADMOVIE:
      // Takes the layer, then the address. The string is the last to be converted, so no earlier
      // failure leaves one to free.
      if (FAILED(hr = needs(2)) || FAILED(hr = argumentOf(params, 0, VT_I4, first)) ||
          FAILED(hr = argumentOf(params, 1, VT_BSTR, second)))
        return hr;
      hr = LoadMovie(first.lVal, second.bstrVal);
      // LoadMovie copies the address into the movie, so the converted string is freed here, after
      // success or failure.
      VariantClear(&second);
      return hr;
    default: return DISP_E_MEMBERNOTFOUND;
  }
}

pf::ClassRegistration<MoviePlayer, IShockwaveFlash> registration(CLSID_ShockwaveFlash);

}  // namespace

// Has C linkage and stands outside the unnamed namespace so that other modules can reach the
// registration, which is local to this file. Any nonzero value installs the class and zero takes
// it out.
extern "C" void WINAPI SetMoviePlayerInstalled(BOOL installed) { registration.install(installed != FALSE); }
