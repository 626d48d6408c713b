// Pictures, icons and cursors from resources and files.
#include "codecs.h"
#include "internal.h"

#include <atlimage.h>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace pf::gdi {
namespace {

// A bitmap resource is a DIB without its file header: the header is put back for the decoder.
HBITMAP bitmapOfPackedDib(const BYTE* data, size_t size) {
  // Only the fixed header is checked here; the decoder judges the rest.
  if (size < sizeof(BITMAPINFOHEADER)) return failWith<HBITMAP>(ERROR_RESOURCE_DATA_NOT_FOUND, nullptr);
  BITMAPINFOHEADER head{};
  std::memcpy(&head, data, sizeof(head));
  // Up to 8 bits per pixel a colour table follows, and a biClrUsed of 0 means a full one: 16
  // entries for 4 bits, 256 for 8. Deeper pictures are counted as having none.
  size_t colors = head.biBitCount <= 8 ? (head.biClrUsed ? head.biClrUsed : size_t(1) << head.biBitCount) : 0;
  // With the plain 40-byte header the three DWORD channel masks follow it. Longer headers hold the
  // masks within biSize, so adding 12 there would count them twice.
  size_t masks = head.biCompression == BI_BITFIELDS && head.biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0;
  std::vector<BYTE> file(sizeof(BITMAPFILEHEADER) + size);
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfSize = static_cast<DWORD>(file.size());
  // The pixels start after both headers, the masks and the colour table. For an 8-bit picture with
  // a full table that is 14 + 40 + 0 + 256 * 4 = 1078.
  fh.bfOffBits = static_cast<DWORD>(sizeof(fh) + head.biSize + masks + colors * sizeof(RGBQUAD));
  std::memcpy(file.data(), &fh, sizeof(fh));
  std::memcpy(file.data() + sizeof(fh), data, size);
  HBITMAP h = decodePicture(file.data(), file.size(), nullptr, nullptr);
  return h ? h : failWith<HBITMAP>(ERROR_INVALID_DATA, nullptr);
}

// The mutex guards the map, which both systemImage and systemCursorNumber use.
struct SystemImages {
  std::mutex mutex;
  std::map<std::pair<UINT, WORD>, HANDLE> images;  // by type and number
};

SystemImages& systemImages() {
  // Made on first use and never deleted, so it can be reached during static initialization and
  // still while other statics are being destroyed at exit.
  static auto* images = new SystemImages;
  return *images;
}

// The marks of the system's message icons, 5x7 cells each scaled by 3.
struct IconMark {
  WORD id;
  uint32_t disc;  // premultiplied BGRA of the shape
  uint32_t ink;   // of the mark
  bool triangle;
  const char* rows[7];
};

// All colours have alpha 0xFF, so their premultiplied and plain values are the same.
constexpr IconMark kIconMarks[] = {
    {32513, 0xFFD03030, 0xFFFFFFFF, false, {"X...X", ".X.X.", "..X..", "..X..", "..X..", ".X.X.", "X...X"}},
    {32514, 0xFF2F6FD0, 0xFFFFFFFF, false, {".XXX.", "X...X", "....X", "..XX.", "..X..", ".....", "..X.."}},
    {32515, 0xFFF0C020, 0xFF202020, true, {"..X..", "..X..", "..X..", "..X..", "..X..", ".....", "..X.."}},
    {32516, 0xFF2F6FD0, 0xFFFFFFFF, false, {"..X..", ".....", ".XX..", "..X..", "..X..", "..X..", ".XXX."}},
};

// The error, question, warning and information icons: a disc (a triangle for the warning) with
// its mark, drawn once into the icon's 32x32 picture.
void drawSystemIcon(Bitmap& icon, WORD id) {
  const IconMark* mark = nullptr;
  for (const IconMark& m : kIconMarks)
    if (m.id == id) mark = &m;
  // A number without a mark, or a picture of another size or depth, is left untouched; the loops
  // below write fixed 32x32 coordinates.
  if (!mark || icon.width != 32 || icon.height != 32 || icon.bpp != 32) return;
  for (LONG y = 0; y < 32; ++y) {
    for (LONG x = 0; x < 32; ++x) {
      // Measured from the pixel's centre to the picture's centre, so the shape is symmetric:
      // columns 15 and 16 give -0.5 and 0.5.
      const double cx = x + 0.5 - 16, cy = y + 0.5 - 16;
      // The triangle widens downwards: at y = 2 the half width is 1, which covers columns 15 and
      // 16, and at y = 30 it is 16.4, the whole row.
      const bool inside = mark->triangle ? (y >= 2 && y <= 30 && std::abs(cx) <= (y - 2) * 0.55 + 1)
                                         : (cx * cx + cy * cy <= 15.0 * 15.0);
      if (inside) icon.setRaw(x, y, mark->disc);
    }
  }
  // The scaled mark is 15 wide and 21 high. It fills columns 9 to 23, and rows 6 to 26 on the disc
  // or 10 to 30 on the triangle, where the shape is wide enough.
  const LONG left = 16 - 7, top = mark->triangle ? 10 : 6;
  for (LONG row = 0; row < 7; ++row)
    for (LONG col = 0; col < 5; ++col)
      if (mark->rows[row][col] == 'X')
        for (LONG dy = 0; dy < 3; ++dy)
          for (LONG dx = 0; dx < 3; ++dx) icon.setRaw(left + col * 3 + dx, top + row * 3 + dy, mark->ink);
}

// The system's cursors and icons: one picture per type and number, kept for the process.
HANDLE systemImage(UINT type, LPCSTR name) {
  const WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  SystemImages& s = systemImages();
  // Held while the picture is made, so two threads asking for the same image get one handle.
  std::lock_guard<std::mutex> lock(s.mutex);
  // The reference into the map stores the new handle directly. A failed creation leaves null
  // there, and the next call tries again.
  HANDLE& h = s.images[{type, id}];
  if (!h) {
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 32, 32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    h = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (auto b = bitmapOf(h)) {
      b->stock = true;
      // Cursors get no drawing: the display asks systemCursorNumber for the number and shows SDL's
      // own shape for it.
      if (type == IMAGE_ICON) drawSystemIcon(*b, id);
    }
  }
  return h;
}

// Guards g_hotSpots, which is keyed by the cursor's bitmap handle because the picture itself has
// no place for a hot spot.
std::mutex g_hotSpotMutex;
std::map<HCURSOR, POINT> g_hotSpots;

// A cursor resource is the hot spot (two little-endian WORDs, x then y) and then the picture.
HANDLE cursorOfResource(const BYTE* data, size_t size) {
  if (size < 4) return failWith<HANDLE>(ERROR_RESOURCE_DATA_NOT_FOUND, nullptr);
  // The bytes 05 00 0A 00 give the point (5, 10).
  const POINT hotSpot{data[0] | (data[1] << 8), data[2] | (data[3] << 8)};
  HBITMAP h = decodePicture(data + 4, size - 4, nullptr, nullptr);
  if (!h) return failWith<HANDLE>(ERROR_INVALID_DATA, nullptr);
  std::lock_guard<std::mutex> lock(g_hotSpotMutex);
  g_hotSpots[reinterpret_cast<HCURSOR>(h)] = hotSpot;
  return h;
}

bool isSystemImageNumber(LPCSTR name) {
  if (!IS_INTRESOURCE(name)) return false;
  const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  return id >= 32512 && id <= 32650;
}

// A missing resource returns null without setting an error here, unlike data that does not decode.
// A bitmap needs its file header rebuilt and a cursor its hot spot split off; icon data goes to
// the decoder as it is.
HANDLE moduleImage(HINSTANCE hInst, LPCSTR name, UINT type) {
  LPCSTR kind = type == IMAGE_BITMAP ? RT_BITMAP : type == IMAGE_ICON ? RT_ICON : RT_CURSOR;
  HMODULE module = reinterpret_cast<HMODULE>(hInst);
  HRSRC found = FindResourceA(module, name, kind);
  if (!found) return nullptr;
  const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  const size_t size = SizeofResource(module, found);
  if (type == IMAGE_BITMAP) return bitmapOfPackedDib(data, size);
  if (type == IMAGE_CURSOR) return cursorOfResource(data, size);
  HBITMAP h = decodePicture(data, size, nullptr, nullptr);
  return h ? h : failWith<HANDLE>(ERROR_INVALID_DATA, nullptr);
}

// LR_SHARED: a module's icon or cursor is loaded once and the same handle comes back after.
HANDLE sharedImage(HINSTANCE hInst, LPCSTR name, UINT type) {
  static std::mutex mutex;
  static std::map<std::tuple<HINSTANCE, UINT, std::string>, HANDLE> loaded;
  // Numbers and names share one map: resource 101 becomes "#101", which is also how Windows lets a
  // name spell a number. Module and type are part of the key, so equal names elsewhere do not
  // collide.
  const std::string key = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : name;
  std::lock_guard<std::mutex> lock(mutex);
  // As in systemImage, a failed load stays null in the map and is tried again on the next call.
  HANDLE& h = loaded[{hInst, type, key}];
  if (!h) {
    h = moduleImage(hInst, name, type);
    if (auto b = bitmapOf(h)) b->stock = true;  // shared: DestroyIcon and DeleteObject leave it
  }
  return h;
}

// The variable exists for its initializer, which registers the loader for system cursors during
// static initialization; the comma expression then yields true.
const bool systemCursorsGiven = (pf::setSystemCursors([](LPCSTR id) { return LoadCursorA(nullptr, id); }), true);

}  // namespace

// A handle without an entry, such as a system cursor, has its hot spot at the top left corner.
POINT cursorHotSpot(HCURSOR cursor) {
  std::lock_guard<std::mutex> lock(g_hotSpotMutex);
  auto it = g_hotSpots.find(cursor);
  return it == g_hotSpots.end() ? POINT{0, 0} : it->second;
}

// Searches by handle, the reverse of the map's key. 0 means the cursor is not one of the system's,
// and the display then builds it from its picture.
WORD systemCursorNumber(HCURSOR cursor) {
  SystemImages& s = systemImages();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (const auto& [key, handle] : s.images)
    if (key.first == IMAGE_CURSOR && handle == cursor) return key.second;
  return 0;
}

}  // namespace pf::gdi

using namespace pf::gdi;

extern "C" {

// The two unnamed parameters are the wanted size: it is ignored, and pictures keep the size they
// were stored with. The order of the cases matters, as a file comes first, then system images,
// then the shared ones.
HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int, int, UINT fuLoad) {
  if (!name || type > IMAGE_CURSOR) return failWith<HANDLE>(ERROR_INVALID_PARAMETER, nullptr);
  if (fuLoad & LR_LOADFROMFILE) {
    // A number cannot be a file path, and reading it as a string pointer would fault.
    if (IS_INTRESOURCE(name)) return failWith<HANDLE>(ERROR_INVALID_PARAMETER, nullptr);
    std::vector<BYTE> bytes;
    if (!readWholeFile(name, bytes)) return nullptr;
    HBITMAP h = decodePicture(bytes.data(), bytes.size(), nullptr, nullptr);
    return h ? h : failWith<HANDLE>(ERROR_INVALID_DATA, nullptr);
  }
  // Only without an instance do these numbers mean the system's images; a module may use the same
  // numbers for its own.
  if (!hInst && type != IMAGE_BITMAP && isSystemImageNumber(name)) return systemImage(type, name);
  // Bitmaps are not shared even with LR_SHARED: each load makes a new one.
  if ((fuLoad & LR_SHARED) && type != IMAGE_BITMAP) return sharedImage(hInst, name, type);
  return moduleImage(hInst, name, type);
}

HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
  return static_cast<HBITMAP>(LoadImageA(hInstance, lpBitmapName, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

// Asks for the shared image, so repeated calls with the same module and name give the same handle.
HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
  return static_cast<HICON>(LoadImageA(hInstance, lpIconName, IMAGE_ICON, 0, 0, LR_SHARED));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
  return static_cast<HCURSOR>(LoadImageA(hInstance, lpCursorName, IMAGE_CURSOR, 0, 0, LR_SHARED));
}

BOOL WINAPI DestroyIcon(HICON hIcon) {
  if (!bitmapOf(hIcon)) return FALSE;
  {
    std::lock_guard<std::mutex> lock(g_hotSpotMutex);
    g_hotSpots.erase(hIcon);
  }
  return DeleteObject(hIcon);
}

BOOL WINAPI DestroyCursor(HCURSOR hCursor) { return DestroyIcon(hCursor); }

BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  auto icon = bitmapOf(hIcon);
  if (!icon) return failWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  HDC source = CreateCompatibleDC(hDC);
  HGDIOBJ old = SelectObject(source, hIcon);
  // A 32-bit icon blends by its own alpha. Others carry none, so the constant 255 alone applies
  // and the picture is copied opaque.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, static_cast<BYTE>(icon->bpp == 32 ? AC_SRC_ALPHA : 0)};
  const BOOL drawn = AlphaBlend(hDC, X, Y, icon->width, icon->height, source, 0, 0, icon->width, icon->height, blend);
  // The icon is taken out of the temporary DC before that DC is deleted, so it is not left
  // selected.
  SelectObject(source, old);
  DeleteDC(source);
  return drawn;
}

}  // extern "C"

void CImage::LoadFromResource(HINSTANCE hInstance, LPCTSTR pszResourceName) {
  HBITMAP h = static_cast<HBITMAP>(LoadImageA(hInstance, pszResourceName, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  // When loading fails nothing is attached, and the image keeps what it held before. The function
  // returns nothing, so the caller has to look at the image itself.
  if (h) Attach(h);
}

void CImage::LoadFromResource(HINSTANCE hInstance, UINT nIDResource) {
  LoadFromResource(hInstance, MAKEINTRESOURCE(nIDResource));
}
