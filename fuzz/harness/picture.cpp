// Pictures (PNG, JPEG, BMP, GIF) as files and downloads arrive: loaded through CImage from a
// stream, through the OLE picture loader and drawn, and through GDI+.
#include <afxwin.h>
#include <atlimage.h>
#include <gdiplus.h>
#include <olectl.h>

#include "fuzz_support.h"

namespace {

// Each of the three loaders gets its own stream over the same bytes and draws what it decodes onto
// one shared 8 by 8 canvas. A loader that rejects the input just returns, so the others still run.
// GDI+ is started once per process, before the first image is built, and stays up between inputs.
IStream* StreamOf(const uint8_t* data, size_t size) {
  IStream* stream = nullptr;
  // TRUE ties the memory block to the stream, so the last Release frees both.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return nullptr;
  stream->Write(data, static_cast<ULONG>(size), nullptr);
  LARGE_INTEGER zero{};
  // Writing leaves the position at the end, where a loader would find nothing to read.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return stream;
}

// A small 32-bit canvas to draw on.
struct Canvas {
  Canvas() {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, 8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  HBITMAP bitmap;
  HDC dc;
  HGDIOBJ old;
};

void LoadWithCImage(const uint8_t* data, size_t size, Canvas& canvas) {
  IStream* stream = StreamOf(data, size);
  if (!stream) return;
  CImage image;
  if (SUCCEEDED(image.Load(stream)) && !image.IsNull()) {
    image.Draw(canvas.dc, 0, 0, 8, 8);
    image.GetPixel(image.GetWidth() - 1, image.GetHeight() - 1);
  }
  stream->Release();
}

void LoadWithOle(const uint8_t* data, size_t size, Canvas& canvas) {
  IStream* stream = StreamOf(data, size);
  if (!stream) return;
  IPicture* picture = nullptr;
  if (SUCCEEDED(OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture, reinterpret_cast<void**>(&picture)))) {
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    picture->get_Width(&w);
    picture->get_Height(&h);
    // HIMETRIC heights run upwards, so the source starts at h and extends by -h.
    picture->Render(canvas.dc, 0, 0, 8, 8, 0, h, w, -h, nullptr);
    // The added 1 keeps the source size from being zero: h = 2 gives -(0) - 1 = -1.
    picture->Render(canvas.dc, 0, 0, 3, 5, w / 2, h / 3, w / 2 + 1, -(h / 3) - 1, nullptr);
    picture->Release();
  }
  stream->Release();
}

void LoadWithGdiplus(const uint8_t* data, size_t size, Canvas& canvas) {
  IStream* stream = StreamOf(data, size);
  if (!stream) return;
  {
    Gdiplus::Image image(stream);
    if (image.GetLastStatus() == Gdiplus::Ok) {
      Gdiplus::Graphics graphics(canvas.dc);
      graphics.DrawImage(&image, 0, 0, 8, 8);
    }
  }
  stream->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ULONG_PTR token = [] {
    ULONG_PTR started = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&started, &input, nullptr);
    return started;
  }();
  (void)token;
  Canvas canvas;
  LoadWithCImage(data, size, canvas);
  LoadWithOle(data, size, canvas);
  LoadWithGdiplus(data, size, canvas);
  return 0;
}
