// MFC's drawing classes: the handle maps behind FromHandle, CDC's own drawing members, and
// the GDI object wrappers' creation helpers.
#include <afxwin.h>

#include "pf/gdi.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// Wrappers by handle: permanent ones are the caller's objects attached to a handle; temporary
// ones are made by FromHandle and live until the handle goes or the map is emptied.
template <class Base>
struct HandleMap {
  // Guards both maps, so a lookup and the insertion that follows it form one step.
  std::mutex mutex;
  // These pointers are not owned: entries are added by Attach() and removed by Detach().
  std::unordered_map<HANDLE, Base*> permanent;
  std::unordered_map<HANDLE, std::unique_ptr<Base>> temporary;
};

// Never destroyed: wrappers may still be looked up while the process's statics go.
HandleMap<CGdiObject>& gdiMap() {
  static auto* m = new HandleMap<CGdiObject>;
  return *m;
}

HandleMap<CDC>& dcMap() {
  static auto* m = new HandleMap<CDC>;
  return *m;
}

std::unique_ptr<CGdiObject> wrapperFor(HGDIOBJ h) {
  // The wrapper's class matches the kind of object, so a caller may cast the result of
  // FromHandle() to, say, CBrush. Other kinds get the plain base class.
  switch (GetObjectType(h)) {
    case OBJ_PEN: return std::make_unique<CPen>();
    case OBJ_BRUSH: return std::make_unique<CBrush>();
    case OBJ_FONT: return std::make_unique<CFont>();
    case OBJ_BITMAP: return std::make_unique<CBitmap>();
    case OBJ_REGION: return std::make_unique<CRgn>();
    default: return std::make_unique<CGdiObject>();
  }
}

void detachAll(std::unordered_map<HANDLE, std::unique_ptr<CGdiObject>>& objects) {
  // Temporary wrappers do not own their handles. Clearing the member first keeps ~CGdiObject from
  // deleting an object that belongs to someone else.
  for (auto& [h, o] : objects) o->m_hObject = nullptr;
}

void detachAll(std::unordered_map<HANDLE, std::unique_ptr<CDC>>& objects) {
  // The same holds for device contexts, as ~CDC would delete the DC it still holds.
  for (auto& [h, o] : objects) o->m_hDC = o->m_hAttribDC = nullptr;
}

template <class Base>
void emptyTemporaries(HandleMap<Base>& map) {
  std::unordered_map<HANDLE, std::unique_ptr<Base>> gone;
  {
    std::lock_guard<std::mutex> lock(map.mutex);
    // The wrappers are moved out under the lock, then cleared and destroyed after it is released,
    // so no destructor runs while the mutex is held.
    gone.swap(map.temporary);
  }
  detachAll(gone);
}

template <class Base>
void forgetIn(HandleMap<Base>& map, HANDLE h) {
  std::unordered_map<HANDLE, std::unique_ptr<Base>> gone;
  {
    std::lock_guard<std::mutex> lock(map.mutex);
    auto it = map.temporary.find(h);
    // Finding nothing is normal, because forgetTemporaryObjects() tries both maps for one handle.
    if (it == map.temporary.end()) return;
    gone.emplace(h, std::move(it->second));
    map.temporary.erase(it);
  }
  detachAll(gone);
}

// Temporary wrappers go with their handle.
void forgetTemporaryObjects(HANDLE h) {
  forgetIn(gdiMap(), h);
  forgetIn(dcMap(), h);
}

// The variable exists for its initializer, which registers the listener during static
// initialization; the comma expression supplies the value true.
const bool g_handleGoneHeard = (pf::gdi::setHandleGoneListener(forgetTemporaryObjects), true);

}  // namespace

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject) {
  if (!hObject) return nullptr;
  auto& map = gdiMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  // An attached object takes precedence, so callers get back their own C++ object and not a second
  // wrapper.
  if (auto it = map.permanent.find(hObject); it != map.permanent.end()) return it->second;
  // The lookup creates an empty slot when there is none. Later calls return the same wrapper until
  // its handle goes or the map is emptied, so the pointer should not be stored.
  auto& slot = map.temporary[hObject];
  if (!slot) {
    slot = wrapperFor(hObject);
    slot->m_hObject = hObject;
  }
  return slot.get();
}

void PASCAL CGdiObject::DeleteTempMap() { emptyTemporaries(gdiMap()); }

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (!hObject) return FALSE;
  auto& map = gdiMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  m_hObject = hObject;
  map.permanent[hObject] = this;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (h) {
    auto& map = gdiMap();
    std::lock_guard<std::mutex> lock(map.mutex);
    // Another object may have attached the same handle since and replaced the entry, so only an
    // entry that points to this object is removed.
    if (auto it = map.permanent.find(h); it != map.permanent.end() && it->second == this) map.permanent.erase(it);
  }
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach() runs first, so the map entry is gone before the system can give the same handle value
  // to a new object.
  return ::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC) {
  LOGFONT lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  // For now the height is in tenths of a point; CreatePointFontIndirect() converts it.
  lf.lfHeight = nPointSize;
  if (lpszFaceName) lstrcpynA(lf.lfFaceName, lpszFaceName, LF_FACESIZE);
  return CreatePointFontIndirect(&lf, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC) {
  if (!lpLogFont) return FALSE;
  HDC hdc = pDC ? pDC->m_hDC : ::GetDC(nullptr);
  LOGFONT lf = *lpLogFont;
  // There are 72 points to an inch, hence 720 tenths: a 12 point font (120) at 96 dots per inch
  // gives 96 * 120 / 720 = 16 pixels.
  POINT pt{0, ::MulDiv(::GetDeviceCaps(hdc, LOGPIXELSY), lf.lfHeight, 720)};
  POINT origin{0, 0};
  ::DPtoLP(hdc, &pt, 1);
  ::DPtoLP(hdc, &origin, 1);
  // Subtracting the converted origin removes any offset of the DC's mapping, leaving a pure
  // distance. The negative sign asks for character height instead of cell height.
  lf.lfHeight = -std::abs(pt.y - origin.y);
  if (!pDC) ::ReleaseDC(nullptr, hdc);
  return CreateFontIndirect(&lf);
}

CDC::~CDC() {
  // A CDC that only borrows its DC must let go of it before this runs, as detachAll() does for
  // temporaries.
  if (m_hDC) ::DeleteDC(Detach());
}

CDC* PASCAL CDC::FromHandle(HDC hDC) {
  if (!hDC) return nullptr;
  auto& map = dcMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  if (auto it = map.permanent.find(hDC); it != map.permanent.end()) return it->second;
  auto& slot = map.temporary[hDC];
  if (!slot) {
    slot = std::make_unique<CDC>();
    slot->m_hDC = slot->m_hAttribDC = hDC;
  }
  return slot.get();
}

void PASCAL CDC::DeleteTempMap() { emptyTemporaries(dcMap()); }

BOOL CDC::Attach(HDC hDC) {
  if (!hDC) return FALSE;
  auto& map = dcMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  m_hDC = m_hAttribDC = hDC;
  map.permanent[hDC] = this;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  if (h) {
    auto& map = dcMap();
    std::lock_guard<std::mutex> lock(map.mutex);
    if (auto it = map.permanent.find(h); it != map.permanent.end() && it->second == this) map.permanent.erase(it);
  }
  m_hDC = m_hAttribDC = nullptr;
  return h;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  return ::DeleteDC(Detach());
}

CBrush* PASCAL CDC::GetHalftoneBrush() {
  // The brush is built on the first call and kept for the process. The wrapper returned is a
  // temporary one, so it lasts only until the temporary map is emptied.
  static HBRUSH brush = [] {
    WORD rows[8];
    // Even rows are 0x5555 and odd rows 0xAAAA, the same bits moved by one pixel, which makes a
    // checkerboard. Each row is a WORD because bitmap rows are padded to 16 bits.
    for (int i = 0; i < 8; ++i) rows[i] = static_cast<WORD>(0x5555 << (i & 1));
    HBITMAP pattern = ::CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH b = ::CreatePatternBrush(pattern);
    ::DeleteObject(pattern);
    return b;
  }();
  return CBrush::FromHandle(brush);
}

// The DC's background colour stays set to clr after the call.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  if (!lpRect) return;
  ::SetBkColor(m_hDC, clr);
  pf::gdi::fillSolidRect(m_hDC, *lpRect, clr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  const RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, clr);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  // The top and left edges stop one pixel short, leaving those corners to the other colour. The
  // right and bottom edges start outside and reach back by one: x 10 and cx 20 give left 30 and
  // right 29. This relies on a fill that accepts reversed edges.
  FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
  FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
  FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
  FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}
