// The animated-image control: frames composed as the GIF's disposal methods say, drawn with
// their transparency, advanced by a thread timer of the creating thread.
#include "GifAnimator.h"

#include "pf/class_registration.h"
#include "pf/gdi.h"
#include "pf/ole_object.h"
#include "pf/picture_codecs.h"
#include "pf/text.h"

#include <atomic>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Loads an image file into a list of ready-to-blend frames and shows the current one wherever the
// container asks for it. LoadFromFile replaces the frames and starts a timer if there is more than
// one. Each tick advances the frame and invalidates the window areas noted by Draw; the repaint
// then calls Draw again, which notes them anew. A static map leads from timer identifiers back to
// the controls, so a timer must be stopped before its control or its frames go away.
constexpr size_t kMaxFrames = 1000;

using Frame = pf::gdi::AnimationFrame;

// The file's contents decide the path, not its name. On failure frames may already hold bitmaps,
// which the caller has to delete.
bool decodeFile(const std::vector<BYTE>& bytes, std::vector<Frame>& frames, SIZE& size) {
  using namespace pf::gdi;
  if (sniffImageFormat(bytes.data(), bytes.size()) == ImageFormat::Gif) {
    GifPicture gif;
    if (!decodeGif(bytes.data(), bytes.size(), gif, nullptr)) return false;
    const bool ok = composeGifFrames(gif, frames, kMaxFrames);
    // The composed frames have bitmaps of their own, so the raw ones are deleted whether or not
    // composing worked.
    for (GifFrame& f : gif.frames) DeleteObject(f.bitmap);
    size = SIZE{gif.width, gif.height};
    return ok;
  }
  DecodedInfo info;
  HBITMAP picture = decodePicture(bytes.data(), bytes.size(), &info, nullptr);
  if (!picture) return false;
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  const bool ok = straightPixels(picture, info, pixels, width, height);
  DeleteObject(picture);
  if (!ok) return false;
  Frame frame;
  // Any other format becomes a single frame. Its colours are multiplied by alpha because
  // AlphaBlend expects that of a source with AC_SRC_ALPHA.
  frame.bitmap = premultipliedBitmap(pixels, width, height);
  if (!frame.bitmap) return false;
  frames.push_back(frame);
  size = SIZE{width, height};
  return true;
}

std::wstring wideOf(BSTR text) {
  std::wstring out;
  // A BSTR carries its length, so the loop goes by that and not by a terminator.
  const UINT n = SysStringLen(text);
  for (UINT i = 0; i < n; ++i) {
    char32_t c = text[i];
    // A surrogate pair becomes one character: D834 DD1E gives 0x10000 + (0x34 << 10) + 0x11E =
    // 0x1D11E. The bounds test keeps a lone surrogate at the end from reading past the string.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    out.push_back(static_cast<wchar_t>(c));
  }
  return out;
}

class GifAnimator;
// A timer without a window passes its callback nothing but an identifier, so this map is the way
// back to the control. Entries are bare pointers that hold no reference.
std::map<UINT_PTR, GifAnimator*>& timers() {
  static std::map<UINT_PTR, GifAnimator*> map;
  return map;
}

class GifAnimator final : public IGifAnimator, public pf::PlainOleObject, public IViewObject {
 public:
  ~GifAnimator() {
    stopTimer();
    for (Frame& f : frames_) DeleteObject(f.bitmap);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The interfaces sit at different addresses within the object, so each needs its own cast.
    // IUnknown always gets the same pointer, which COM requires for comparing identities.
    if (riid == IID_IUnknown || riid == IID_IGifAnimator || riid == IID_IDispatch)
      *ppv = static_cast<IGifAnimator*>(this);
    else if (riid == IID_IOleObject) *ppv = static_cast<IOleObject*>(this);
    else if (riid == IID_IViewObject) *ppv = static_cast<IViewObject*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Kept in a local because the members are gone after the delete.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // The control is driven through its interface, never by name.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE LoadFromFile(BSTR fileName) override {
    if (!fileName || SysStringLen(fileName) == 0) return E_INVALIDARG;
    const std::wstring wide = wideOf(fileName);
    const std::string path = pf::wideToAnsi(wide.c_str(), wide.size());
    std::vector<BYTE> bytes;
    if (!pf::gdi::readWholeFile(path.c_str(), bytes)) return HRESULT_FROM_WIN32(GetLastError());
    // Decoding goes into locals, so if it fails the old picture stays and its animation runs on.
    std::vector<Frame> frames;
    SIZE size{};
    if (!decodeFile(bytes, frames, size)) {
      for (Frame& f : frames) DeleteObject(f.bitmap);
      return CTL_E_INVALIDPICTURE;
    }
    // The timer stops before the old frames are freed, and current_ is reset before the new timer
    // starts, because startTimer reads that frame's delay.
    stopTimer();
    for (Frame& f : frames_) DeleteObject(f.bitmap);
    frames_ = std::move(frames);
    size_ = size;
    current_ = 0;
    startTimer();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Close(DWORD) override {
    // The frames are kept, so the control can still be drawn; it just stops moving.
    stopTimer();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_GifAnimator;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override {
    if (!size) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (frames_.empty()) return OLE_E_BLANK;
    // Converts pixels to hundredths of a millimetre at 96 per inch: 96 pixels give 2540, 48 give
    // 1270.
    size->cx = MulDiv(size_.cx, 2540, 96);
    size->cy = MulDiv(size_.cy, 2540, 96);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
    if (!status) return E_POINTER;
    *status = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdc, LPCRECTL bounds, LPCRECTL,
                                 BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!hdc || !bounds) return E_INVALIDARG;
    if (frames_.empty()) return OLE_E_BLANK;
    HDC source = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(source, frames_[current_].bitmap);
    // The constant alpha of 255 leaves transparency entirely to the frame's own pixels.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(hdc, bounds->left, bounds->top, bounds->right - bounds->left, bounds->bottom - bounds->top, source, 0,
               0, size_.cx, size_.cy, blend);
    // The bitmap must be out of the DC before it can be selected again or deleted.
    SelectObject(source, old);
    DeleteDC(source);
    if (HWND window = WindowFromDC(hdc)) {
      POINT origin{};
      GetViewportOrgEx(hdc, &origin);
      // Invalidation uses client coordinates, so the viewport origin is added: a left edge of 10
      // under an origin of 30 is noted as 40. A DC without a window, such as a memory DC, is not
      // noted.
      RECT drawn{bounds->left + origin.x, bounds->top + origin.y, bounds->right + origin.x, bounds->bottom + origin.y};
      drawnAt_.emplace_back(window, drawn);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override {
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetAdvise(DWORD, DWORD, IAdviseSink*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }

  void advance() {
    // Stopped and restarted on each step because every frame has its own delay.
    stopTimer();
    // Wraps from the last frame to the first. The list can't be empty here, since a timer runs
    // only with two or more frames.
    current_ = (current_ + 1) % frames_.size();
    // Where the frame was shown is drawn again; the drawing records the places anew.
    std::vector<std::pair<HWND, RECT>> places;
    // Taking the list out leaves drawnAt_ empty for the coming repaint; otherwise old places would
    // pile up with every frame.
    places.swap(drawnAt_);
    for (const auto& [window, rect] : places)
      if (IsWindow(window)) InvalidateRect(window, &rect, FALSE);
    startTimer();
  }

 private:
  static void CALLBACK onTimer(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = timers().find(id);
    // A timer message already queued can still arrive after KillTimer; its identifier is no longer
    // in the map, so it is ignored.
    if (it != timers().end()) it->second->advance();
  }
  void startTimer() {
    if (frames_.size() < 2) return;
    // Without a window the system chooses the identifier, which is stored for KillTimer and the
    // map.
    timer_ = SetTimer(nullptr, 0, static_cast<UINT>(frames_[current_].delayMs), onTimer);
    if (timer_) timers()[timer_] = this;
  }
  void stopTimer() {
    if (!timer_) return;
    KillTimer(nullptr, timer_);
    // Removing the entry keeps a late tick from reaching a deleted control. Zero in timer_ means
    // no timer, so calling this twice does no harm.
    timers().erase(timer_);
    timer_ = 0;
  }

  std::atomic<ULONG> refs_{1};
  std::vector<Frame> frames_;
  SIZE size_{};
  // Index of the frame shown; below frames_.size() whenever there are frames.
  size_t current_ = 0;
  UINT_PTR timer_ = 0;
  // Windows and client areas drawn to since the last advance.
  std::vector<std::pair<HWND, RECT>> drawnAt_;
};

pf::ClassRegistration<GifAnimator, IGifAnimator> registration(CLSID_GifAnimator);

}  // namespace
