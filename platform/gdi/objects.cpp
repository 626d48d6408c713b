// GDI objects behind handles: lookups, stock objects, selection into DCs, deletion,
// GetObject, pens, brushes, fonts, palettes and the system colours.
#include "internal.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace pf::gdi {
namespace {

// Turns GDI handles into typed objects and creates, selects, queries and deletes them. Creation
// functions fill a log structure and insert the object to get a handle, while the stock objects
// are built together on first use and marked so that DeleteObject leaves them alone. A DC's state
// holds a handle and a shared pointer for each selected object, and swapSelected changes the two
// together. Pens, brushes, fonts and palettes may therefore be deleted while selected, but a
// bitmap records the DC it is in and must be taken out first. Lookups that fail here set
// ERROR_INVALID_HANDLE.
template <class T>
std::shared_ptr<T> objectOf(HGDIOBJ h) {
  auto o = pf::lookupHandleAs<T>(h);
  if (!o) SetLastError(ERROR_INVALID_HANDLE);
  return o;
}

// The defaults of a desktop of this era, so that controls drawn with them look as expected.
constexpr std::array<COLORREF, 31> kSysColors = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(51, 153, 255),  RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(67, 78, 84),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(51, 153, 255),
    RGB(240, 240, 240)};

// The mark is set before the object gets its handle, so it can't be looked up as an ordinary,
// deletable one.
template <class T>
HGDIOBJ insertStock(std::shared_ptr<T> o) {
  o->stock = true;
  return insertObject(o);
}

HGDIOBJ stockBrush(UINT style, COLORREF color) {
  auto b = std::make_shared<Brush>();
  b->log = LOGBRUSH{style, color, 0};
  return insertStock(b);
}

HGDIOBJ stockPen(UINT style, COLORREF color) {
  auto p = std::make_shared<Pen>();
  p->log = LOGPEN{style, POINT{1, 0}, color};
  return insertStock(p);
}

// A positive height is the cell height and a negative one the character height, as in LOGFONT.
// Both kinds are used in the table below.
HGDIOBJ stockFont(LONG height, LONG weight, BYTE charset, BYTE pitch, const char* face) {
  auto f = std::make_shared<Font>();
  f->log.lfHeight = height;
  f->log.lfWeight = weight;
  f->log.lfCharSet = charset;
  f->log.lfPitchAndFamily = pitch;
  std::strncpy(f->log.lfFaceName, face, LF_FACESIZE - 1);
  return insertStock(f);
}

// Handles for the whole process. `objects` is indexed by the GetStockObject constants, of which
// DC_PEN is the highest, and `sysBrushes` by the system colour index.
struct StockObjects {
  std::array<HGDIOBJ, DC_PEN + 1> objects{};
  std::array<HGDIOBJ, kSysColors.size()> sysBrushes{};
  HBITMAP defaultBitmap = nullptr;

  StockObjects() {
    objects[WHITE_BRUSH] = stockBrush(BS_SOLID, RGB(255, 255, 255));
    objects[LTGRAY_BRUSH] = stockBrush(BS_SOLID, RGB(192, 192, 192));
    objects[GRAY_BRUSH] = stockBrush(BS_SOLID, RGB(128, 128, 128));
    objects[DKGRAY_BRUSH] = stockBrush(BS_SOLID, RGB(64, 64, 64));
    objects[BLACK_BRUSH] = stockBrush(BS_SOLID, RGB(0, 0, 0));
    objects[NULL_BRUSH] = stockBrush(BS_NULL, 0);
    objects[WHITE_PEN] = stockPen(PS_SOLID, RGB(255, 255, 255));
    objects[BLACK_PEN] = stockPen(PS_SOLID, RGB(0, 0, 0));
    objects[NULL_PEN] = stockPen(PS_NULL, 0);
    // The GUI font of a Chinese desktop is 宋体 at 9 points; the older stock fonts are fixed faces.
    objects[OEM_FIXED_FONT] = stockFont(12, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, "Terminal");
    objects[ANSI_FIXED_FONT] = stockFont(12, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Courier");
    objects[ANSI_VAR_FONT] = stockFont(12, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    objects[SYSTEM_FONT] = stockFont(16, FW_BOLD, GB2312_CHARSET, VARIABLE_PITCH | FF_SWISS, "System");
    objects[DEVICE_DEFAULT_FONT] = stockFont(16, FW_NORMAL, GB2312_CHARSET, VARIABLE_PITCH | FF_SWISS, "System");
    objects[SYSTEM_FIXED_FONT] = stockFont(16, FW_NORMAL, GB2312_CHARSET, FIXED_PITCH | FF_MODERN, "Fixedsys");
    objects[DEFAULT_GUI_FONT] = stockFont(-12, FW_NORMAL, GB2312_CHARSET, DEFAULT_PITCH, "宋体");
    auto palette = std::make_shared<Palette>();
    static constexpr BYTE kVga[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                         {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                         {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                         {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    // The fourth member of an entry is its flags, not a colour channel, and stays 0.
    for (const auto& c : kVga) palette->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
    objects[DEFAULT_PALETTE] = insertStock(palette);
    auto dcBrush = std::make_shared<Brush>();
    dcBrush->log = LOGBRUSH{BS_SOLID, RGB(255, 255, 255), 0};
    // The flag makes currentBrush use the DC's own brush colour; the white above is what GetObject
    // reports.
    dcBrush->dcBrush = true;
    objects[DC_BRUSH] = insertStock(dcBrush);
    auto dcPen = std::make_shared<Pen>();
    dcPen->log = LOGPEN{PS_SOLID, POINT{1, 0}, RGB(0, 0, 0)};
    dcPen->dcPen = true;
    objects[DC_PEN] = insertStock(dcPen);
    for (size_t i = 0; i < kSysColors.size(); ++i) sysBrushes[i] = stockBrush(BS_SOLID, kSysColors[i]);
    // Being stock, this one pixel monochrome bitmap may sit in many memory DCs at once, which
    // SelectObject refuses for others.
    auto bitmap = Bitmap::create(1, 1, 1, true, false);
    defaultBitmap = static_cast<HBITMAP>(insertStock(bitmap));
  }
};

// The local static is built once, on the first call, even when threads race for it. The
// StockObjects constructor must not call stock() itself, since that would re-enter the
// initialisation.
StockObjects& stock() {
  static StockObjects s;
  return s;
}

// A null buffer asks for the size needed. A short one gets the leading bytes: for a LOGPEN of 16
// bytes, c = 4 copies the style alone and returns 4.
template <class T>
int copyOut(const T& value, int c, LPVOID pv) {
  if (!pv) return sizeof(T);
  if (c <= 0) return 0;
  const int n = std::min<int>(c, sizeof(T));
  std::memcpy(pv, &value, static_cast<size_t>(n));
  return n;
}

BITMAP bitmapRecord(const Bitmap& b) {
  // The pixel pointer is given for DIB sections alone; other bitmaps report null.
  return BITMAP{0, b.width, b.height, b.stride, 1, b.bpp, b.dibSection ? b.bits : nullptr};
}

int bitmapObject(const Bitmap& b, int c, LPVOID pv) {
  // A DIB section answers with the long record when asked for the size or given enough room. A
  // buffer of just a BITMAP, such as imagesIn passes, gets the short record below.
  if (b.dibSection && (!pv || c >= static_cast<int>(sizeof(DIBSECTION)))) {
    DIBSECTION ds{};
    ds.dsBm = bitmapRecord(b);
    ds.dsBmih = b.header;
    // The masks tell where red, green and blue lie: 5-6-5 bits or 5-5-5 with the top bit unused.
    // The temporary arrays live until the memcpy statement ends, so their data pointers are good
    // for the copy.
    if (b.bpp == 16)
      std::memcpy(ds.dsBitfields, b.rgb565 ? std::array<DWORD, 3>{0xF800, 0x07E0, 0x001F}.data()
                                           : std::array<DWORD, 3>{0x7C00, 0x03E0, 0x001F}.data(),
                  sizeof(ds.dsBitfields));
    if (b.bpp == 32) ds.dsBitfields[0] = 0xFF0000, ds.dsBitfields[1] = 0xFF00, ds.dsBitfields[2] = 0xFF;
    return copyOut(ds, c, pv);
  }
  return copyOut(bitmapRecord(b), c, pv);
}

// Returns the previous handle, which the caller selects again to restore the DC. Dropping the old
// shared pointer frees that object if its handle was already closed and nothing else holds it.
template <class T>
HGDIOBJ swapSelected(std::shared_ptr<T>& slot, HGDIOBJ& slotHandle, std::shared_ptr<T> object, HGDIOBJ handle) {
  HGDIOBJ old = slotHandle;
  slot = std::move(object);
  slotHandle = handle;
  return old;
}

// Atomic because it may be set on one thread while another deletes an object.
std::atomic<HandleGoneListener> g_handleGoneListener{nullptr};

}  // namespace

void setHandleGoneListener(HandleGoneListener listener) { g_handleGoneListener = listener; }

void tellHandleGone(HANDLE h) {
  // Loaded once into a local, so the pointer tested is the one called even if the listener is
  // cleared in between.
  if (HandleGoneListener listener = g_handleGoneListener.load()) listener(h);
}

HGDIOBJ insertObject(std::shared_ptr<GdiObject> object) { return insertHandle(std::move(object)); }

HBITMAP defaultBitmapHandle() { return stock().defaultBitmap; }

std::shared_ptr<DeviceContext> dcOf(HDC hdc) { return objectOf<DeviceContext>(hdc); }
std::shared_ptr<Bitmap> bitmapOf(HGDIOBJ h) { return objectOf<Bitmap>(h); }
std::shared_ptr<Pen> penOf(HGDIOBJ h) { return objectOf<Pen>(h); }
std::shared_ptr<Font> fontOf(HGDIOBJ h) { return objectOf<Font>(h); }
std::shared_ptr<Region> regionOf(HGDIOBJ h) { return objectOf<Region>(h); }

std::shared_ptr<Brush> brushOf(HGDIOBJ h) {
  // A window class or FillRect may name a system colour as its index plus one.
  const uintptr_t value = reinterpret_cast<uintptr_t>(h);
  // For instance COLOR_WINDOW + 1 is 6 and picks entry 5, white. Values 1 to 31 are taken as
  // colours, so a real brush handle must not fall in that range.
  if (value >= 1 && value <= kSysColors.size()) return pf::lookupHandleAs<Brush>(stock().sysBrushes[value - 1]);
  return objectOf<Brush>(h);
}

std::shared_ptr<Brush> currentBrush(const DeviceContext& dc) {
  // Ordinary brushes are returned as they are, and so is a null one, which callers have to expect.
  if (!dc.state.brush || !dc.state.brush->dcBrush) return dc.state.brush;
  // A fresh brush takes the colour as it is now; a later change of the DC's brush colour does not
  // reach it. It has no handle and ends with its last shared pointer.
  auto b = std::make_shared<Brush>();
  b->log = LOGBRUSH{BS_SOLID, dc.state.dcBrushColor, 0};
  return b;
}

// A new DC holds the default objects.
void selectDefaults(DcState& s) {
  StockObjects& st = stock();
  s.penHandle = st.objects[BLACK_PEN];
  s.pen = pf::lookupHandleAs<Pen>(s.penHandle);
  s.brushHandle = st.objects[WHITE_BRUSH];
  s.brush = pf::lookupHandleAs<Brush>(s.brushHandle);
  s.fontHandle = st.objects[SYSTEM_FONT];
  s.font = pf::lookupHandleAs<Font>(s.fontHandle);
  s.paletteHandle = st.objects[DEFAULT_PALETTE];
  s.palette = pf::lookupHandleAs<Palette>(s.paletteHandle);
}

}  // namespace pf::gdi

using namespace pf::gdi;

extern "C" {

HGDIOBJ WINAPI GetStockObject(int i) {
  // The stock numbers have a gap at 9, whose entry stays null and is refused like an index out of
  // range.
  if (i < 0 || i > DC_PEN || !stock().objects[i]) return nullptr;
  return stock().objects[i];
}

DWORD WINAPI GetSysColor(int nIndex) {
  // An index out of range gives 0, which can't be told from black; GetSysColorBrush returns null
  // in that case.
  if (nIndex < 0 || nIndex >= static_cast<int>(kSysColors.size())) return 0;
  return kSysColors[nIndex];
}

HBRUSH WINAPI GetSysColorBrush(int nIndex) {
  if (nIndex < 0 || nIndex >= static_cast<int>(kSysColors.size())) return nullptr;
  return static_cast<HBRUSH>(stock().sysBrushes[nIndex]);
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  auto o = pf::lookupHandleAs<GdiObject>(h);
  if (!o) return failWith<DWORD>(ERROR_INVALID_HANDLE, 0);
  // The type field holds the OBJ_ constants themselves, so it needs no translation.
  return o->type;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  auto dc = dcOf(hdc);
  if (!dc) return nullptr;
  auto o = pf::lookupHandleAs<GdiObject>(h);
  if (!o) return failWith<HGDIOBJ>(ERROR_INVALID_HANDLE, nullptr);
  DcState& s = dc->state;
  // The type tag alone justifies the static casts below, so an object must carry the tag that
  // matches its class.
  switch (o->type) {
    case OBJ_PEN: return swapSelected(s.pen, s.penHandle, std::static_pointer_cast<Pen>(o), h);
    case OBJ_BRUSH: return swapSelected(s.brush, s.brushHandle, std::static_pointer_cast<Brush>(o), h);
    case OBJ_FONT: return swapSelected(s.font, s.fontHandle, std::static_pointer_cast<Font>(o), h);
    case OBJ_PAL: return swapSelected(s.palette, s.paletteHandle, std::static_pointer_cast<Palette>(o), h);
    case OBJ_REGION: {
      const int result = SelectClipRgn(hdc, static_cast<HRGN>(h));
      // A region returns no previous handle but the kind of clip region that results, as a small
      // number cast to a handle. It must not be selected back or deleted.
      return result == ERROR ? HGDI_ERROR : reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(result));
    }
    case OBJ_BITMAP: {
      auto b = std::static_pointer_cast<Bitmap>(o);
      // Other DCs draw on a surface that can't be swapped for a bitmap.
      if (dc->kind != DeviceContext::Kind::Memory) return failWith<HGDIOBJ>(ERROR_INVALID_PARAMETER, nullptr);
      // A bitmap lives in one DC at a time; the shared default bitmap is the exception.
      if (b->selectedInto && b->selectedInto != hdc && !b->stock) return failWith<HGDIOBJ>(ERROR_INVALID_PARAMETER, nullptr);
      // The old bitmap is released before the new one is claimed. If both are the same bitmap, the
      // other order would leave it selected but marked as free.
      if (s.bitmap && !s.bitmap->stock) s.bitmap->selectedInto = nullptr;
      if (!b->stock) b->selectedInto = hdc;
      return swapSelected(s.bitmap, s.bitmapHandle, b, h);
    }
    default: return failWith<HGDIOBJ>(ERROR_INVALID_PARAMETER, nullptr);
  }
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  auto dc = dcOf(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->state.penHandle;
    case OBJ_BRUSH: return dc->state.brushHandle;
    case OBJ_FONT: return dc->state.fontHandle;
    case OBJ_PAL: return dc->state.paletteHandle;
    // For a DC that isn't a memory DC this is null without an error being set.
    case OBJ_BITMAP: return dc->kind == DeviceContext::Kind::Memory ? dc->state.bitmapHandle : nullptr;
    default: return failWith<HGDIOBJ>(ERROR_INVALID_PARAMETER, nullptr);
  }
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  auto o = pf::lookupHandleAs<GdiObject>(ho);
  // DCs have handles too but are ended by DeleteDC or ReleaseDC, so they are turned away here.
  if (!o || o->type == OBJ_DC || o->type == OBJ_MEMDC) return failWith(ERROR_INVALID_HANDLE, FALSE);
  // Deleting a stock object reports success and does nothing, so callers may delete whatever brush
  // or pen they were given.
  if (o->stock) return TRUE;
  // A bitmap in a DC is refused and its handle stays good; select another one into the DC first.
  if (o->type == OBJ_BITMAP && std::static_pointer_cast<Bitmap>(o)->selectedInto) return FALSE;
  // A pen, brush or font still selected stays alive in its DC until replaced.
  pf::closeHandle(ho);
  // The listener is told after the handle is closed, so it can use the value as a key but not look
  // the object up.
  tellHandleGone(ho);
  return TRUE;
}

// The record depends on the object's type. Types without one, such as regions, return 0 and set no
// error.
int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
  auto o = pf::lookupHandleAs<GdiObject>(h);
  if (!o) return failWith(ERROR_INVALID_HANDLE, 0);
  switch (o->type) {
    case OBJ_PEN: {
      auto p = std::static_pointer_cast<Pen>(o);
      return copyOut(p->log, c, pv);
    }
    case OBJ_BRUSH: {
      auto b = std::static_pointer_cast<Brush>(o);
      return copyOut(b->log, c, pv);
    }
    case OBJ_FONT: return copyOut(std::static_pointer_cast<Font>(o)->log, c, pv);
    // For a palette the record is just the number of entries as a WORD; GetPaletteEntries reads
    // the colours.
    case OBJ_PAL: return copyOut(static_cast<WORD>(std::static_pointer_cast<Palette>(o)->entries.size()), c, pv);
    case OBJ_BITMAP: return bitmapObject(*std::static_pointer_cast<Bitmap>(o), c, pv);
    default: return 0;
  }
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) return failWith<HPEN>(ERROR_INVALID_PARAMETER, nullptr);
  auto p = std::make_shared<Pen>();
  // A negative width is stored as 0. The y member of the width is unused.
  p->log = LOGPEN{static_cast<UINT>(iStyle), POINT{std::max(cWidth, 0), 0}, color};
  return static_cast<HPEN>(insertObject(p));
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen) {
  if (!plpen) return failWith<HPEN>(ERROR_INVALID_PARAMETER, nullptr);
  return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<Brush>();
  b->log = LOGBRUSH{BS_SOLID, color, 0};
  return static_cast<HBRUSH>(insertObject(b));
}

HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
  // Rejects unknown hatches here, so the stored number stays within the six standard patterns.
  if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) return failWith<HBRUSH>(ERROR_INVALID_PARAMETER, nullptr);
  auto b = std::make_shared<Brush>();
  b->log = LOGBRUSH{BS_HATCHED, color, static_cast<ULONG_PTR>(iHatch)};
  return static_cast<HBRUSH>(insertObject(b));
}

HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
  auto src = bitmapOf(hbm);
  if (!src) return nullptr;
  // The brush keeps its own copy: the bitmap may be deleted or changed afterwards.
  auto copy = Bitmap::create(src->width, src->height, src->bpp, true, src->dibSection);
  if (!copy) return failWith<HBRUSH>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  // The colour table and the 16-bit layout must go along, or the copied raw pixels would mean
  // other colours.
  copy->colors = src->colors;
  copy->rgb565 = src->rgb565;
  // Copies the source's full stride for each row, so the copy, made with the same width and depth,
  // must have rows at least as long.
  for (LONG y = 0; y < src->height; ++y) std::memcpy(copy->row(y), src->row(y), static_cast<size_t>(src->stride));
  auto b = std::make_shared<Brush>();
  // The handle is kept for GetObject to report and may be stale by then; the pixels are in
  // `pattern`.
  b->log = LOGBRUSH{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(hbm)};
  b->pattern = copy;
  return static_cast<HBRUSH>(insertObject(b));
}

// lbHatch changes its meaning with the style: a hatch number for BS_HATCHED, a bitmap handle for
// BS_PATTERN. Styles not listed fail, among them the DIB patterns.
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush) {
  if (!plbrush) return failWith<HBRUSH>(ERROR_INVALID_PARAMETER, nullptr);
  switch (plbrush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(plbrush->lbColor);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(plbrush->lbHatch), plbrush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
    case BS_NULL: {
      auto b = std::make_shared<Brush>();
      b->log = LOGBRUSH{BS_NULL, 0, 0};
      return static_cast<HBRUSH>(insertObject(b));
    }
    default: return failWith<HBRUSH>(ERROR_INVALID_PARAMETER, nullptr);
  }
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf) {
  if (!lplf) return failWith<HFONT>(ERROR_INVALID_PARAMETER, nullptr);
  auto f = std::make_shared<Font>();
  f->log = *lplf;
  // The caller's array may be filled to the last byte, so the terminator is forced; a name keeps
  // at most 31 bytes.
  f->log.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(insertObject(f));
}

HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                         DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                         DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName) {
  // Zeroed first, so the face name is empty if none is given and stays terminated when strncpy
  // fills 31 bytes.
  LOGFONTA lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  // The DWORD arguments from here on keep their low byte, since the LOGFONT fields are bytes.
  lf.lfItalic = static_cast<BYTE>(bItalic);
  lf.lfUnderline = static_cast<BYTE>(bUnderline);
  lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut);
  lf.lfCharSet = static_cast<BYTE>(iCharSet);
  lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  lf.lfQuality = static_cast<BYTE>(iQuality);
  lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  if (pszFaceName) std::strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal) {
  if (!plpal || plpal->palNumEntries == 0) return failWith<HPALETTE>(ERROR_INVALID_PARAMETER, nullptr);
  auto p = std::make_shared<Palette>();
  // The entries follow the header in memory, so the caller must have allocated as many as
  // palNumEntries says.
  p->entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
  return static_cast<HPALETTE>(insertObject(p));
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL) {
  auto dc = dcOf(hdc);
  auto p = pf::lookupHandleAs<Palette>(hPal);
  // The DC is checked first, so a call with two bad handles fails on the DC. The flag for a
  // background palette is ignored.
  if (!dc) return nullptr;
  if (!p) return failWith<HPALETTE>(ERROR_INVALID_HANDLE, nullptr);
  return static_cast<HPALETTE>(swapSelected(dc->state.palette, dc->state.paletteHandle, p, hPal));
}

// A true-colour display maps nothing.
UINT WINAPI RealizePalette(HDC hdc) { return dcOf(hdc) ? 0 : GDI_ERROR; }

UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  auto p = pf::lookupHandleAs<Palette>(hpal);
  if (!p) return failWith<UINT>(ERROR_INVALID_HANDLE, 0);
  // A null buffer asks for the total number of entries, whatever the start index.
  if (!pPalEntries) return static_cast<UINT>(p->entries.size());
  // Also keeps the subtraction below from wrapping around. With 16 entries, start 10 and 20
  // wanted, 6 are copied and 6 is returned.
  if (iStart >= p->entries.size()) return 0;
  const UINT n = std::min<UINT>(cEntries, static_cast<UINT>(p->entries.size()) - iStart);
  std::memcpy(pPalEntries, p->entries.data() + iStart, n * sizeof(PALETTEENTRY));
  return n;
}

}  // extern "C"
