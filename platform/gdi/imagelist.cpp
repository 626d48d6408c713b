// Image lists: the images side by side in one 32-bit bitmap, the masks in one monochrome
// bitmap of the same layout (1 = transparent), drawn through the raster operations.
#include "internal.h"

namespace pf::gdi {
namespace {

// Keeps equally sized images in slots side by side in one bitmap, with an optional mask bitmap
// laid out the same way, so slot i starts at x = i * cx in both. The exported functions resolve
// the handle through listOf, check their arguments and work on the bitmaps with BitBlt. Adding
// runs through add, where reserve makes room, store writes the pixels and count grows last.
// Drawing ANDs the mask and then ORs the image, which needs black image pixels wherever the mask
// is 1. A bitmap is held in a Selected for one scope, which must end before that bitmap is
// deleted.
class ImageList : public KernelObject {
 public:
  // Runs when the last shared pointer goes, so a call that got the list from listOf can finish
  // even if the handle is closed meanwhile.
  ~ImageList() override {
    DeleteObject(image);
    if (mask) DeleteObject(mask);
  }
  int cx = 0, cy = 0;
  UINT flags = 0;
  int grow = 4;
  // Slots 0 to count - 1 hold images; those from count up to capacity are spare room whose pixels
  // mean nothing.
  int count = 0;
  int capacity = 0;
  COLORREF background = CLR_NONE;
  HBITMAP image = nullptr;
  // Stays null without ILC_MASK; store then skips the mask step and ImageList_DrawEx copies the
  // image plainly.
  HBITMAP mask = nullptr;
};

// Sets the last error itself on a bad handle, so callers just return their failure value.
std::shared_ptr<ImageList> listOf(HIMAGELIST h) {
  auto l = lookupHandleAs<ImageList>(h);
  if (!l) SetLastError(ERROR_INVALID_HANDLE);
  return l;
}

// A memory DC holding a bitmap for the time of one operation.
class Selected {
 public:
  explicit Selected(HBITMAP b) : dc_(CreateCompatibleDC(nullptr)), old_(SelectObject(dc_, b)) {}
  // The old bitmap goes back in first: DeleteObject refuses a bitmap that is still selected into a
  // DC.
  ~Selected() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

HBITMAP newImageBitmap(int width, int height) {
  BITMAPINFO bi{};
  // The negative height makes the rows run from the top down. The pixel memory belongs to the DIB
  // section, so the bits pointer can be dropped.
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
}

bool reserve(ImageList& l, int wanted) {
  if (wanted <= l.capacity) return true;
  // Grows by at least `grow` slots to save reallocations. With capacity 4 and grow 4, wanting 5
  // gives max(5, 8) = 8 slots, while wanting 14 gives 14.
  const int capacity = std::max(wanted, l.capacity + std::max(1, l.grow));
  HBITMAP image = newImageBitmap(l.cx * capacity, l.cy);
  HBITMAP mask = (l.flags & ILC_MASK) ? CreateBitmap(l.cx * capacity, l.cy, 1, 1, nullptr) : nullptr;
  // Both new bitmaps must exist before the list is touched, so on failure it keeps its old bitmaps
  // and images.
  if (!image || ((l.flags & ILC_MASK) && !mask)) {
    if (image) DeleteObject(image);
    if (mask) DeleteObject(mask);
    return failWith(ERROR_NOT_ENOUGH_MEMORY, false);
  }
  if (l.count) {
    // These selections end with the block, which frees the old bitmaps for the DeleteObject calls
    // below.
    Selected from(l.image), to(image);
    BitBlt(to.dc(), 0, 0, l.cx * l.count, l.cy, from.dc(), 0, 0, SRCCOPY);
    if (mask) {
      Selected mfrom(l.mask), mto(mask);
      BitBlt(mto.dc(), 0, 0, l.cx * l.count, l.cy, mfrom.dc(), 0, 0, SRCCOPY);
    }
  }
  DeleteObject(l.image);
  if (l.mask) DeleteObject(l.mask);
  l.image = image;
  l.mask = mask;
  l.capacity = capacity;
  return true;
}

int imagesIn(const ImageList& l, HBITMAP bmp) {
  BITMAP bm{};
  if (!GetObject(bmp, sizeof(bm), &bm)) return 0;
  // Columns left over are ignored: a 40 pixel wide bitmap with cx 16 holds 2 images. One narrower
  // than cx gives 0, the same as a bad handle, and callers reject both.
  return bm.bmWidth / l.cx;
}

// Copies `n` images from `bmp` into slots from `first`; the mask comes from `maskBmp`, from the
// key colour (whose pixels then turn black in the list's copy), or is all opaque.
void store(ImageList& l, int first, int n, HBITMAP bmp, HBITMAP maskBmp, const COLORREF* key) {
  Selected from(bmp), to(l.image);
  BitBlt(to.dc(), first * l.cx, 0, n * l.cx, l.cy, from.dc(), 0, 0, SRCCOPY);
  if (!l.mask) return;
  Selected mto(l.mask);
  if (maskBmp) {
    Selected mfrom(maskBmp);
    BitBlt(mto.dc(), first * l.cx, 0, n * l.cx, l.cy, mfrom.dc(), 0, 0, SRCCOPY);
  } else if (key) {
    // In a blit from colour to monochrome, source pixels equal to the source DC's background
    // colour become 1 and the rest 0, which is just the mask wanted here.
    SetBkColor(from.dc(), *key);
    BitBlt(mto.dc(), first * l.cx, 0, n * l.cx, l.cy, from.dc(), 0, 0, SRCCOPY);
    // Key pixels become black, so the image can be ORed over the masked destination.
    SetTextColor(to.dc(), RGB(255, 255, 255));
    SetBkColor(to.dc(), RGB(0, 0, 0));
    BitBlt(to.dc(), first * l.cx, 0, n * l.cx, l.cy, mto.dc(), first * l.cx, 0, SRCAND);
  } else {
    // All zero bits mean opaque. The slot may hold an earlier image's mask, so it has to be
    // cleared.
    PatBlt(mto.dc(), first * l.cx, 0, n * l.cx, l.cy, BLACKNESS);
  }
}

int add(HIMAGELIST himl, HBITMAP bmp, HBITMAP maskBmp, const COLORREF* key) {
  auto l = listOf(himl);
  if (!l) return -1;
  const int n = imagesIn(*l, bmp);
  if (n <= 0) return failWith(ERROR_INVALID_PARAMETER, -1);
  if (!reserve(*l, l->count + n)) return -1;
  store(*l, l->count, n, bmp, maskBmp, key);
  const int first = l->count;
  // The count moves only after the pixels are stored, and the return value is the index of the
  // first new image.
  l->count += n;
  return first;
}

}  // namespace
}  // namespace pf::gdi

using namespace pf::gdi;

extern "C" {

HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
  if (cx <= 0 || cy <= 0 || cInitial < 0) return failWith<HIMAGELIST>(ERROR_INVALID_PARAMETER, nullptr);
  auto l = std::make_shared<ImageList>();
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  l->grow = std::max(1, cGrow);
  // A one-slot bitmap to begin with. Since capacity is still 0, the reserve below replaces it with
  // one of full size and deletes this one.
  l->image = newImageBitmap(cx, cy);
  if (!l->image) return failWith<HIMAGELIST>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  if (!reserve(*l, std::max(1, cInitial))) return nullptr;
  return static_cast<HIMAGELIST>(pf::insertHandle(l));
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) {
  if (!listOf(himl)) return FALSE;
  pf::closeHandle(himl);
  return TRUE;
}

// Without a mask the images become opaque. With one, the image should already be black where the
// mask is 1, because only the key colour path blackens pixels and drawing ORs them in.
int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
  return add(himl, hbmImage, hbmMask, nullptr);
}

int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  return add(himl, hbmImage, nullptr, &crMask);
}

BOOL WINAPI ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask) {
  auto l = listOf(himl);
  if (!l) return FALSE;
  if (i < 0 || i >= l->count || imagesIn(*l, hbmImage) < 1) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  // Takes just the first image of the bitmap, even if it is wide enough for more.
  store(*l, i, 1, hbmImage, hbmMask, nullptr);
  return TRUE;
}

// -1 removes every image.
BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i) {
  auto l = listOf(himl);
  if (!l) return FALSE;
  if (i == -1) {
    // The bitmaps and the capacity stay, so later additions reuse the room.
    l->count = 0;
    return TRUE;
  }
  if (i < 0 || i >= l->count) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  const int after = l->count - i - 1;
  if (after > 0) {
    Selected s(l->image);
    // Closes the gap by shifting the later images one slot left within the same bitmap. Removing 1
    // of 5 images moves slots 2 to 4 onto 1 to 3.
    BitBlt(s.dc(), i * l->cx, 0, after * l->cx, l->cy, s.dc(), (i + 1) * l->cx, 0, SRCCOPY);
    if (l->mask) {
      Selected m(l->mask);
      BitBlt(m.dc(), i * l->cx, 0, after * l->cx, l->cy, m.dc(), (i + 1) * l->cx, 0, SRCCOPY);
    }
  }
  --l->count;
  return TRUE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
  auto l = listOf(himl);
  return l ? l->count : 0;
}

BOOL WINAPI ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo) {
  auto l = listOf(himl);
  if (!l) return FALSE;
  // The handles given out are the list's own, not copies, and they end when reserve replaces the
  // bitmaps. For image 2 with cx 16 the rectangle spans x 32 to 48.
  if (!pImageInfo || i < 0 || i >= l->count) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  *pImageInfo = IMAGEINFO{l->image, l->mask, 0, 0, RECT{i * l->cx, 0, (i + 1) * l->cx, l->cy}};
  return TRUE;
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  auto l = listOf(himl);
  if (!l || !cx || !cy) return FALSE;
  *cx = l->cx;
  *cy = l->cy;
  return TRUE;
}

COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
  auto l = listOf(himl);
  // CLR_NONE can mean a bad handle or simply that no background was set before.
  return l ? std::exchange(l->background, clrBk) : CLR_NONE;
}

COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl) {
  auto l = listOf(himl);
  return l ? l->background : CLR_NONE;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
  return ImageList_DrawEx(himl, i, hdcDst, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, fStyle);
}

// dx, dy of 0 draw the whole image; rgbBk CLR_DEFAULT takes the list's background colour and
// CLR_NONE (or ILD_TRANSPARENT) draws through the mask.
BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy, COLORREF rgbBk,
                             COLORREF, UINT fStyle) {
  auto l = listOf(himl);
  if (!l || !dcOf(hdcDst)) return FALSE;
  if (i < 0 || i >= l->count) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  // A part larger than the image is cut to it, so the blits never reach into the neighbouring
  // slot.
  const int w = dx > 0 ? std::min(dx, l->cx) : l->cx, h = dy > 0 ? std::min(dy, l->cy) : l->cy;
  const int sx = i * l->cx;
  // These colours turn mask bits into black for 0 and white for 1 when they are blitted to a
  // colour target. The caller's colours are put back at the end.
  const COLORREF oldText = SetTextColor(hdcDst, RGB(0, 0, 0));
  const COLORREF oldBack = SetBkColor(hdcDst, RGB(255, 255, 255));
  if ((fStyle & ILD_MASK) && l->mask) {
    Selected m(l->mask);
    BitBlt(hdcDst, x, y, w, h, m.dc(), sx, 0, SRCCOPY);
  } else if (!l->mask) {
    Selected s(l->image);
    BitBlt(hdcDst, x, y, w, h, s.dc(), sx, 0, SRCCOPY);
  } else {
    const COLORREF back = rgbBk == CLR_DEFAULT ? l->background : rgbBk;
    Selected s(l->image), m(l->mask);
    // The background is filled first, so that it shows through wherever the mask is 1.
    if (!(fStyle & ILD_TRANSPARENT) && back != CLR_NONE) {
      HBRUSH brush = CreateSolidBrush(back);
      const RECT r{x, y, x + w, y + h};
      FillRect(hdcDst, &r, brush);
      DeleteObject(brush);
    }
    // The AND clears the destination under opaque pixels and keeps it elsewhere; the OR then adds
    // the image. In the other order the AND would wipe out the image just drawn.
    BitBlt(hdcDst, x, y, w, h, m.dc(), sx, 0, SRCAND);
    BitBlt(hdcDst, x, y, w, h, s.dc(), sx, 0, SRCPAINT);
  }
  SetTextColor(hdcDst, oldText);
  SetBkColor(hdcDst, oldBack);
  return TRUE;
}

}  // extern "C"
